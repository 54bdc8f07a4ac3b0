"""The Python module against zorval-tides: the same requests give the same values, to the last
digit the program prints; heights at any instants agree with the water at an instant; times
keep their instant through zones; refusals carry the program's messages; threads agree.

Run by CTest (python_module) with PYTHONPATH at the build's python/ folder and ZORVAL_TIDES
naming the program; by hand:
    PYTHONPATH=build/python ZORVAL_TIDES=build/zorval-tides python3 -m pytest python/tests
"""

import concurrent.futures
import csv
import datetime
import io
import json
import math
import os
import re
import subprocess
import zoneinfo

import numpy as np
import pandas as pd
import pytest

import zorval

ROOT = os.environ.get("ZORVAL_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
PROGRAM = os.environ.get("ZORVAL_TIDES", os.path.join(ROOT, "build", "zorval-tides"))
SEATTLE_FILE = os.path.join(ROOT, "data", "stations", "noaa", "9447130.json")


def run(*args, ok=True):
    """zorval-tides' answer (standard output), or its message (standard error) when ok is False."""
    done = subprocess.run([PROGRAM, *args], capture_output=True, text=True, timeout=120)
    if ok:
        assert done.returncode == 0, done.stderr
        return done.stdout
    assert done.returncode == 2, done.stdout
    return done.stderr.strip().removeprefix("zorval-tides: ")


def rows(text):
    return list(csv.DictReader(io.StringIO(text)))


def hundredths(value):
    """A value to 0.01 as the program writes it: halves away from 0, never "-0.00"."""
    scaled = value * 100.0
    whole = math.trunc(scaled)
    rest = scaled - whole
    if rest >= 0.5:
        whole += 1
    if rest <= -0.5:
        whole -= 1
    sign = "-" if whole < 0 else ""
    return "%s%d.%02d" % (sign, abs(whole) // 100, abs(whole) % 100)


def shown(instant, like):
    """An instant as the program shows it, rounded to the minute, at the offset of `like`
    (one of the program's times, "2027-01-01T00:46-08:00")."""
    offset = like[-6:]
    minutes = (1 if offset[0] == "+" else -1) * (int(offset[1:3]) * 60 + int(offset[4:6]))
    seconds = instant.value / 1e9
    minute = math.floor((seconds + 30.0) / 60.0) + minutes
    text = datetime.datetime(1970, 1, 1) + datetime.timedelta(minutes=minute)
    return text.strftime("%Y-%m-%dT%H:%M") + offset


@pytest.fixture(scope="module")
def seattle():
    return zorval.station("Seattle")


@pytest.fixture(scope="module")
def harmonics_file(tmp_path_factory):
    """A user's own constants: Seattle's file under another name and id."""
    with open(SEATTLE_FILE) as f:
        station = json.load(f)
    station["name"] = "My Gauge"
    station["id"] = "mine/gauge-1"
    path = tmp_path_factory.mktemp("harmonics") / "gauge.json"
    path.write_text(json.dumps(station))
    return str(path)


# (what, station as zorval.station or from_json takes it, the program's station options,
#  extremes' keywords, the program's options for them)
TIDE_CASES = [
    ("reference, chart datum, its own feet", "noaa/9447130", ["--id", "noaa/9447130"], {}, []),
    ("reference by name, metres above MSL", "Seattle", ["--station", "Seattle"], {"units": "m", "datum": "MSL"},
     ["--units", "m", "--datum", "MSL"]),
    ("reference, node factors moving continuously", "Seattle", ["--station", "Seattle"], {"nodal": "continuous"},
     ["--nodal", "continuous"]),
    ("subordinate", "noaa/9447110", ["--id", "noaa/9447110"], {}, []),
    ("a European reference in metres", "Brest", ["--station", "Brest"], {}, []),
    ("user constants", "file", ["--harmonics", "FILE"], {"units": "m"}, ["--units", "m"]),
]


def station_of(which, harmonics_file):
    if which == "file":
        return zorval.Station.from_json(harmonics_file)
    return zorval.station(which)


def options(given, harmonics_file):
    return [harmonics_file if o == "FILE" else o for o in given]


@pytest.mark.parametrize("what,which,where,keywords,flags", TIDE_CASES, ids=[c[0] for c in TIDE_CASES])
def test_extremes_are_the_programs(what, which, where, keywords, flags, harmonics_file):
    st = station_of(which, harmonics_file)
    expected = rows(run("predict", *options(where, harmonics_file), "--from", "2027-01-01", "--to", "2027-01-31",
                        "--format", "csv", *flags))
    got = st.extremes("2027-01-01", "2027-01-31", **keywords)
    assert len(expected) > 50
    assert len(got) == len(expected)
    for row, (time, event) in zip(expected, got.iterrows()):
        assert (shown(time, row["time"]), event["type"], hundredths(event["height"])) == (
            row["time"], row["type"], row["height"])
    assert (got.attrs["units"], got.attrs["datum"]) == (expected[0]["unit"], expected[0]["datum"])
    stated = json.loads(run("predict", *options(where, harmonics_file), "--from", "2027-01-01", "--days", "1",
                            "--format", "json", *flags))
    assert got.attrs["nodal"] == stated["nodal"]
    assert got.index.tz is not None and str(got.index.tz) == "UTC"


# (what, station id, the program's options for its current)
CURRENT_CASES = [
    ("current reference, knots", "noaa/PUG1515", [], {}),
    ("current reference, metres a second", "noaa/PUG1515", ["--units", "m/s"], {"units": "m/s"}),
    ("current reference, node factors moving continuously", "noaa/PUG1515", ["--nodal", "continuous"],
     {"nodal": "continuous"}),
    ("current subordinate", "noaa/PCT1701", [], {}),
]


@pytest.mark.parametrize("what,station_id,flags,keywords", CURRENT_CASES, ids=[c[0] for c in CURRENT_CASES])
def test_current_events_are_the_programs(what, station_id, flags, keywords):
    st = zorval.station(station_id)
    assert st.kind == "current"
    expected = rows(run("predict", "--id", station_id, "--from", "2027-03-01", "--days", "10", "--format", "csv",
                        "--time", "utc", *flags))
    got = st.extremes(pd.Timestamp("2027-03-01", tz="UTC"), "2027-03-11T00:00Z", **keywords)
    assert len(expected) > 20 and len(got) == len(expected)
    for row, (time, event) in zip(expected, got.iterrows()):
        direction = "" if math.isnan(event["direction"]) else "%d" % round(event["direction"])
        assert (shown(time, row["time"]), event["type"], hundredths(event["speed"]), direction) == (
            row["time"], row["type"], row["speed"], row["direction"])
    assert got.attrs["units"] == expected[0]["unit"]
    stated = json.loads(run("predict", "--id", station_id, "--days", "1", "--format", "json", *flags))
    assert got.attrs["nodal"] == stated["nodal"]


@pytest.mark.parametrize("which,where", [("Seattle", ["--station", "Seattle"]), ("file", ["--harmonics", "FILE"])])
def test_heights_at_steps_are_the_programs_interval(which, where, harmonics_file):
    st = station_of(which, harmonics_file)
    expected = rows(run("predict", *options(where, harmonics_file), "--from", "2027-06-01", "--days", "3",
                        "--interval", "10", "--time", "utc", "--format", "csv"))
    times = pd.date_range("2027-06-01", periods=len(expected), freq="10min", tz="UTC")
    got = st.heights(times)
    assert len(expected) == 3 * 144
    assert [hundredths(h) for h in got] == [row["height"] for row in expected]
    assert [shown(t, row["time"]) for t, row in zip(got.index, expected)] == [row["time"] for row in expected]


def test_at_is_the_programs(seattle):
    expected = rows(run("at", "2027-01-01T12:00", "--station", "Seattle", "--format", "csv"))[0]
    got = seattle.at("2027-01-01T12:00-08:00")
    assert (hundredths(got["height"]), got["state"], hundredths(got["rate_per_hour"]), got["units"], got["datum"]) == (
        expected["height"], expected["state"], expected["rate_per_hour"], expected["unit"], expected["datum"])
    assert got["previous_high"]["time"] < got["time"] < got["next_low"]["time"]


def test_level_windows_are_the_programs(seattle):
    text = run("predict", "--station", "Seattle", "--from", "2027-01-01", "--days", "5", "--level", "4",
               "--time", "utc", "--format", "json")
    answer = json.loads(text)
    expected = sorted([{**w, "state": "below"} for w in answer["below"]] + [{**w, "state": "above"} for w in answer["above"]],
                      key=lambda w: w["start"])
    windows = seattle.level_windows(4, pd.Timestamp("2027-01-01", tz="UTC"), "2027-01-06T00:00Z")
    assert len(expected) >= 6
    assert [(shown(w["start"], e["start"]), shown(w["end"], e["end"]), w["state"]) for (_, w), e in
            zip(windows.iterrows(), expected)] == [(e["start"], e["end"], e["state"]) for e in expected]
    assert len(windows) == len(expected)
    assert (windows["duration"] > pd.Timedelta(0)).all()


def test_search_and_nearest_are_the_programs():
    expected = rows(run("search", "Seattle", "--format", "csv"))
    got = zorval.search("Seattle")
    assert list(got["id"]) == [row["source_id"] for row in expected]
    expected = rows(run("search", "--near", "47.6,-122.3", "--count", "5", "--kind", "current", "--format", "csv"))
    got = zorval.nearest(47.6, -122.3, kind="current", count=5)
    assert list(got["id"]) == [row["source_id"] for row in expected]
    assert [("%.1f" % d) for d in got["distance_km"]] == [row["distance_km"] for row in expected]


def test_sky_is_the_programs():
    text = run("predict", "--station", "Seattle", "--from", "2027-01-01", "--days", "2", "--sun", "--moon",
               "--time", "utc", "--format", "csv")
    expected = [row for row in rows(text) if row["type"] in ("sunrise", "sunset", "moonrise", "moonset")]
    st = zorval.station("Seattle")
    got = zorval.sky(st.latitude, st.longitude, "2027-01-01", "2027-01-02")
    got = got[got["type"].isin(["sunrise", "sunset", "moonrise", "moonset"])]
    assert len(expected) >= 6
    assert [(shown(t, row["time"]), kind) for (t, kind), row in zip(got["type"].items(), expected)] == [
        (row["time"], row["type"]) for row in expected]
    phases = zorval.sky(0.0, 0.0, "2027-01-01", "2027-01-31")
    assert phases["type"].isin(["new moon", "first quarter", "full moon", "third quarter"]).sum() == 4


def test_heights_are_at_at_any_instants(seattle):
    # Scattered instants (not in order, across spans) and evenly spaced ones, each against at.
    rng = np.random.default_rng(30)
    start = pd.Timestamp("2027-01-01", tz="UTC").value
    scattered = pd.DatetimeIndex(rng.integers(start, start + 365 * 86400 * 10**9, 200).view("datetime64[ns]"), tz="UTC")
    even = pd.date_range("2027-05-01", periods=200, freq="17min", tz="UTC")
    for times in (scattered, even):
        for nodal in (None, "continuous"):
            got = seattle.heights(times, nodal=nodal)
            assert list(got.index) == list(times)
            for t in times[::10]:
                assert got[t] == pytest.approx(seattle.at(t, nodal=nodal)["height"], abs=1e-9)
    current = zorval.station("noaa/PUG1515")
    velocities = current.heights(scattered[:20])
    for t, v in velocities.items():
        assert v == pytest.approx(current.at(t)["velocity"], abs=1e-9)


def test_heights_take_every_form_of_array(seattle):
    times = pd.date_range("2027-02-01", periods=5, freq="h", tz="UTC")
    reference = seattle.heights(times).to_numpy()
    forms = [
        times.tz_convert("America/Los_Angeles"),
        times.tz_localize(None).to_numpy(),                  # numpy datetime64: UTC
        list(times.to_pydatetime()),
        [t.isoformat() for t in times.tz_convert("Europe/Paris")],
        pd.Series(times),
    ]
    for form in forms:
        np.testing.assert_array_equal(seattle.heights(form).to_numpy(), reference)
    assert len(seattle.heights(pd.DatetimeIndex([], tz="UTC"))) == 0


def test_times_keep_their_instant_through_zones(seattle):
    # A bare date is 0 h of that day in the station's standard time (UTC-8 at Seattle).
    reference = seattle.extremes("2027-01-01", "2027-01-03")
    la = zoneinfo.ZoneInfo("America/Los_Angeles")
    same_range = [
        ("2027-01-01T00:00-08:00", "2027-01-04T00:00-08:00"),
        (pd.Timestamp("2027-01-01 08:00", tz="UTC"), pd.Timestamp("2027-01-04 08:00", tz="UTC")),
        (datetime.datetime(2027, 1, 1, tzinfo=la), datetime.datetime(2027, 1, 4, tzinfo=la)),
        (np.datetime64("2027-01-01T08:00"), np.datetime64("2027-01-04T08:00")),
        (datetime.date(2027, 1, 1), datetime.date(2027, 1, 3)),
        ("2027-01-01T09:00+01:00", "2027-01-04T08:00Z"),
    ]
    for start, end in same_range:
        pd.testing.assert_frame_equal(seattle.extremes(start, end), reference)
    # The answer's UTC instants shown in the station's zone and back are the same instants.
    local = reference.tz_convert("America/Los_Angeles")
    assert (local.index.tz_convert("UTC") == reference.index).all()
    first = rows(run("predict", "--station", "Seattle", "--from", "2027-01-01", "--days", "1", "--time", "local",
                     "--format", "csv"))[0]["time"]
    assert local.index[0].round("min").strftime("%Y-%m-%dT%H:%M") == first[:16]


def error_of(call):
    with pytest.raises(Exception) as caught:
        call()
    return caught.type, str(caught.value)


def as_keywords(message):
    """The program's message with its options named as the module's keywords: --from and --to
    are start and end, --units is units."""
    message = re.sub(r"--from\b", "start", message)
    message = re.sub(r"--to\b", "end", message)
    return re.sub(r"--([a-z][a-z-]*)", r"\1", message)


def test_refusals_carry_the_programs_messages(seattle):
    # The same fault given to the program and to the module: the same message.
    west_point = zorval.station("noaa/PUG1515")
    day = pd.date_range("2027-01-01", periods=3, freq="h", tz="UTC")
    cases = [
        (lambda: zorval.station("Nowhere Such Place"), LookupError, ["predict", "--station", "Nowhere Such Place"]),
        (lambda: zorval.station("noaa/0000000"), LookupError, ["predict", "--id", "noaa/0000000"]),
        (lambda: seattle.extremes("2027-01-01", "2027-01-02", datum="XYZ"), ValueError,
         ["predict", "--station", "Seattle", "--datum", "XYZ", "--from", "2027-01-01"]),
        (lambda: zorval.station("noaa/9447110").heights(day), ValueError, ["at", "2027-01-01T00:00", "--id", "noaa/9447110"]),
        (lambda: seattle.extremes("2027-02-30", "2027-03-02"), ValueError, ["predict", "--station", "Seattle", "--from", "2027-02-30"]),
        (lambda: seattle.extremes("2027-01-05", "2027-01-01"), ValueError,
         ["predict", "--station", "Seattle", "--from", "2027-01-05", "--to", "2027-01-01"]),
        (lambda: seattle.extremes("2027-01-01", "2038-01-01"), ValueError,
         ["predict", "--station", "Seattle", "--from", "2027-01-01", "--to", "2038-01-01"]),
        (lambda: seattle.extremes("soon", "2027-01-01"), ValueError, ["predict", "--station", "Seattle", "--from", "soon"]),
        (lambda: seattle.extremes("2027-01-01", "2027-01-02", units="furlongs"), ValueError,
         ["predict", "--station", "Seattle", "--units", "furlongs"]),
        (lambda: seattle.heights(day, nodal="monthly"), ValueError, ["predict", "--station", "Seattle", "--nodal", "monthly"]),
        (lambda: seattle.level_windows("abc", "2027-01-01", "2027-01-02"), ValueError,
         ["predict", "--station", "Seattle", "--level", "abc"]),
        (lambda: west_point.extremes("2027-01-01", "2027-01-02", datum="MLLW"), ValueError,
         ["predict", "--id", "noaa/PUG1515", "--datum", "MLLW"]),
        (lambda: west_point.at("2027-01-01T00:00Z", units="ft"), ValueError, ["predict", "--id", "noaa/PUG1515", "--units", "ft"]),
        (lambda: west_point.level_windows(2, "2027-01-01", "2027-01-02"), ValueError,
         ["predict", "--id", "noaa/PUG1515", "--level", "2"]),
    ]
    for call, kind, program in cases:
        assert error_of(call) == (kind, as_keywords(run(*program, ok=False))), program


def test_malformed_station_objects_carry_the_readers_messages(tmp_path):
    with open(SEATTLE_FILE) as f:
        good = json.load(f)
    cases = [
        ("no name", {k: v for k, v in good.items() if k != "name"}),
        ("unknown constituent", {**good, "harmonic_constituents": [{"name": "XYZ9", "amplitude": 1, "phase": 0}]}),
        ("latitude a text", {**good, "latitude": "north"}),
    ]
    for what, station in cases:
        path = tmp_path / (what.replace(" ", "_") + ".json")
        path.write_text(json.dumps(station))
        expected = run("predict", "--harmonics", str(path), "--from", "2027-01-01", ok=False)
        assert error_of(lambda: zorval.Station.from_json(str(path))) == (ValueError, expected), what
        kind, message = error_of(lambda: zorval.Station.from_json(station))
        assert kind is ValueError and message == expected.replace(str(path), "the station dict"), what
    assert error_of(lambda: zorval.Station.from_json(str(tmp_path / "missing.json")))[0] is FileNotFoundError


def test_bad_times_are_refused_with_what_to_give(seattle):
    cases = [
        (lambda: seattle.extremes("2027-01-01T12:00", "2027-01-02"), ValueError, "America/Los_Angeles"),
        (lambda: seattle.extremes(datetime.datetime(2027, 1, 1, 12), "2027-01-02"), ValueError, "2027-01-01T12:00-08:00"),
        (lambda: seattle.at(pd.Timestamp("2027-01-01 06:00")), ValueError, "without a zone"),
        (lambda: seattle.heights(pd.date_range("2027-01-01", periods=3, freq="h")), ValueError, "tz_localize"),
        (lambda: seattle.heights(pd.DatetimeIndex(["2027-01-01T00:00Z", None])), ValueError, "times[1] is not a time"),
        (lambda: seattle.heights(np.array(["2027-01-01", "NaT"], dtype="datetime64[ns]")), ValueError, "not a time"),
        (lambda: seattle.at(pd.NaT), ValueError, "not a time"),
        (lambda: zorval.station("Seattle", kind="current"), LookupError, ""),
        (lambda: zorval.search("Seattle", kind="bird"), ValueError, "kind must be tide or current"),
    ]
    for call, kind, words in cases:
        caught, message = error_of(call)
        assert issubclass(caught, kind) and words in message, message


def test_an_ambiguous_name_lists_its_stations():
    kind, message = error_of(lambda: zorval.station("Point"))
    assert kind is LookupError
    expected = run("predict", "--station", "Point", ok=False)
    assert message.splitlines()[0] == expected.splitlines()[0]
    assert len(message.splitlines()) > 2


def test_records_carry_what_the_catalogue_says(seattle):
    assert (seattle.name, seattle.id, seattle.kind, seattle.type, seattle.zone) == (
        "Seattle", "noaa/9447130", "tide", "reference", "America/Los_Angeles")
    assert seattle.licence and seattle.source and "MLLW" in seattle.datums and seattle.chart_datum == "MLLW"
    assert zorval.station("noaa/9447110").reference == "noaa/9447130"
    current = zorval.station("noaa/PUG1515")
    assert current.kind == "current" and current.flood_direction is not None


def test_eight_threads_give_the_same_heights(seattle):
    rng = np.random.default_rng(8)
    start = pd.Timestamp("2027-01-01", tz="UTC").value
    batches = [pd.DatetimeIndex(rng.integers(start, start + 400 * 86400 * 10**9, 20000).view("datetime64[ns]"), tz="UTC")
               for _ in range(8)]
    alone = [seattle.heights(b).to_numpy() for b in batches]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        for _ in range(3):
            together = list(pool.map(lambda b: seattle.heights(b).to_numpy(), batches))
            for a, b in zip(alone, together):
                np.testing.assert_array_equal(a, b)


def test_analyse_gives_the_programs_constants_and_a_station_that_predicts():
    """zorval.analyse on Honolulu's 2010 year gives the constants zorval-tides analyse prints, and its
    station file predicts as a station of one's own."""
    asc = os.path.join(ROOT, "tests", "analysis", "utide", "HNL2010.asc")
    days, mm = np.loadtxt(asc, unpack=True)
    index = pd.to_datetime(np.round((days - 113225.0) * 86400.0) + 1262304000.0, unit="s", utc=True)  # days since 1700
    heights = pd.Series(mm / 1000.0, index=index)
    heights.iloc[100] = np.nan
    fit = zorval.analyse(heights, name="Honolulu gauge", zone="Pacific/Honolulu")
    assert fit.attrs["missing"] == 1 and fit.attrs["observations"] == 8759
    assert len(fit) == 59 and fit.index[0] == "M2"
    table = run("analyse", asc)
    m2 = next(line for line in table.splitlines() if line.startswith("  M2 "))
    assert abs(float(m2.split()[2]) - fit.loc["M2", "amplitude"]) < 1e-4
    assert abs(float(m2.split()[4]) - fit.loc["M2", "phase"]) < 0.05
    own = zorval.Station.from_json(json.loads(fit.attrs["station_json"]))
    assert own.name == "Honolulu gauge"
    at = own.heights(pd.DatetimeIndex(["2010-06-01T00:00Z"]), datum="MSL")
    assert abs(at.iloc[0]) < 0.6
    with pytest.raises(ValueError, match="no zone"):
        zorval.analyse(pd.Series([1.0, 2.0], index=pd.DatetimeIndex(["2010-01-01", "2010-01-02"])))
    with pytest.raises(ValueError, match="1 observation"):
        zorval.analyse(heights.iloc[:1])


def test_the_readme_example_runs():
    matplotlib = pytest.importorskip("matplotlib", reason="python3-matplotlib is not installed")
    matplotlib.use("Agg")
    readme = open(os.path.join(ROOT, "README.md"), encoding="utf-8").read()
    section = readme[readme.index("## Python: `import zorval`"):]
    section = section[:section.index("\n## ")]
    example = section[section.index("```python\n") + len("```python\n"):]
    example = example[:example.index("```")]
    scope = {}
    exec(compile(example, "README.md", "exec"), scope)
    assert len(scope["heights"]) == 7 * 240 + 1 and len(scope["extremes"]) >= 24
    assert scope["ax"].get_ylabel() == "ft above MLLW"
