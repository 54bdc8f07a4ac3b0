"""ZORVAL's tide predictions in Python, answered in pandas.

The same calls as the command line ``zorval-tides``, on the continuous harmonic model and the
station catalogue installed with it, offline::

    import zorval
    seattle = zorval.station("Seattle")
    seattle.extremes("2027-01-01", "2027-01-08")     # DataFrame: type, height
    seattle.heights(pandas.date_range("2027-01-01", periods=240, freq="6min", tz="UTC"))

Times
    ``start`` and ``end`` take what pandas takes: strings, ``datetime``, ``Timestamp``,
    ``numpy.datetime64`` (numpy's are UTC), with a zone or an offset. A bare date
    ("2027-01-01" or a ``datetime.date``) is that day in the station's standard time, as on the
    command line; an ``end`` date runs to the end of that day. A time of day without a zone is
    refused with a message naming the station's zone. Answers are indexed by tz-aware UTC
    ``DatetimeIndex``; ``df.tz_convert(st.zone)`` shows them in the station's local time.

Errors
    ``ValueError`` for a request the command line refuses (its message), ``LookupError`` for a
    name or id no station has, ``OSError`` for a catalogue or file that cannot be read.

The catalogue is the one installed with the module (or the build's); set the environment
variable ``ZORVAL_DATA`` or call :func:`set_data` for another.
"""

from __future__ import annotations

import datetime as _dt
import json as _json
import os as _os
import re as _re

import numpy as _np
import pandas as _pd

from . import _zorval
from ._location import DATA as _DATA

__all__ = ["Station", "station", "search", "nearest", "sky", "set_data", "analyse"]

_data_override: str | None = None
_DATE = _re.compile(r"\d{4}-\d{2}-\d{2}")
_MAX_FILE_BYTES = 1 << 20  # a station file's bound, as the command line reads one


def set_data(folder: str | _os.PathLike | None) -> None:
    """Use the catalogue in ``folder`` (None: the default again)."""
    global _data_override
    _data_override = None if folder is None else _os.fspath(folder)


def _data() -> str:
    if _data_override is not None:
        return _data_override
    if _os.environ.get("ZORVAL_DATA"):
        return _os.environ["ZORVAL_DATA"]
    if _os.path.isabs(_DATA):
        return _DATA
    return _os.path.normpath(_os.path.join(_os.path.dirname(__file__), _DATA))


def _offset_text(minutes: int) -> str:
    sign = "-" if minutes < 0 else "+"
    return "%s%02d:%02d" % (sign, abs(minutes) // 60, abs(minutes) % 60)


def _seconds(ts: _pd.Timestamp) -> float:
    return ts.value / 1e9


def _timestamp(value, core, name: str):
    """A zoned Timestamp of a time, or a text for zorval-tides' own reading (a bare date, or what
    pandas cannot read: the program's refusal then names it)."""
    if isinstance(value, str):
        text = value.strip()
        if _DATE.fullmatch(text):
            return text
        try:
            ts = _pd.Timestamp(text)
        except (ValueError, TypeError):
            return text
    elif isinstance(value, _dt.datetime):
        ts = _pd.Timestamp(value)
    elif isinstance(value, _dt.date):
        return value.isoformat()
    elif isinstance(value, _np.datetime64):
        ts = _pd.Timestamp(value)
        if ts is not _pd.NaT:
            ts = ts.tz_localize("UTC")  # numpy's times are UTC
    else:
        raise TypeError("%s must be a date or a time (str, datetime, Timestamp, numpy.datetime64), not %s"
                        % (name, type(value).__name__))
    if ts is _pd.NaT:
        raise ValueError("%s is not a time (NaT)" % name)
    if ts.tzinfo is None:
        raise ValueError(_naive_message(core, name, value, ts))
    return ts


def _bound(value, core, name: str):
    """A range's start or end as zorval-tides' --from and --to take it, and for an instant its
    seconds since 1970 UTC (the text holds whole seconds)."""
    ts = _timestamp(value, core, name)
    if isinstance(ts, str):
        return ts, None
    return ts.tz_convert("UTC").floor("s").strftime("%Y-%m-%dT%H:%M:%SZ"), _seconds(ts)


def _instant(value, core, name: str) -> float:
    """Seconds since 1970 UTC of a time (a bare date: 0 h of that day in the station's standard
    time)."""
    ts = _timestamp(value, core, name)
    if isinstance(ts, str):
        return core.day_start(ts, name)
    return _seconds(ts)


def _naive_message(core, name: str, value, ts: _pd.Timestamp) -> str:
    record = core.record()
    shown = ts.strftime("%Y-%m-%dT%H:%M")
    zone = record["zone"] or "UTC"
    offset = _offset_text(core.standard_offset(_seconds(ts.tz_localize("UTC"))))
    return ('%s "%s" is a time of day without a zone: give one, e.g. "%s%s" (%s standard time) or "%sZ" (UTC)'
            % (name, value, shown, offset, zone, shown))


def _utc_index(seconds) -> _pd.DatetimeIndex:
    ns = _np.round(_np.asarray(seconds, dtype=float) * 1e9).astype("int64")
    return _pd.DatetimeIndex(ns.view("datetime64[ns]"), name="time").tz_localize("UTC")


def _utc(seconds: float) -> _pd.Timestamp:
    return _pd.Timestamp(int(round(seconds * 1e9)), unit="ns", tz="UTC")


def _times_index(times, core) -> _pd.DatetimeIndex:
    """A UTC DatetimeIndex of any array of instants (refusing those without a zone)."""
    if isinstance(times, _np.ndarray) and _np.issubdtype(times.dtype, _np.datetime64):
        index = _pd.DatetimeIndex(times.ravel()).tz_localize("UTC")  # numpy's times are UTC
    elif isinstance(times, _pd.DatetimeIndex):
        index = times
    elif isinstance(times, _pd.Series) and isinstance(times.dtype, _pd.DatetimeTZDtype):
        index = _pd.DatetimeIndex(times)
    else:
        if isinstance(times, (str, _dt.datetime, _np.datetime64)):
            times = [times]
        values = list(times) if not isinstance(times, _pd.Series) else list(times.values)
        if values and all(isinstance(v, _np.datetime64) for v in values):
            return _times_index(_np.array(values), core)
        try:
            index = _pd.DatetimeIndex(_pd.to_datetime(values))
        except (ValueError, TypeError) as error:
            if "tz" not in str(error).lower() and "offset" not in str(error).lower():
                raise ValueError("times must be instants: %s" % error) from None
            # Mixed zones: each to UTC (every one must have a zone).
            for position, v in enumerate(values):
                ts = _pd.Timestamp(v)
                if ts is not _pd.NaT and ts.tzinfo is None:
                    raise ValueError(_naive_message(core, "times[%d]" % position, v, ts)) from None
            index = _pd.DatetimeIndex(_pd.to_datetime(values, utc=True))
    if index.hasnans:
        position = int(_np.flatnonzero(index.isna())[0])
        raise ValueError("times[%d] is not a time (NaT)" % position)
    if index.tz is None:
        if len(index) == 0:
            return index.tz_localize("UTC")
        raise ValueError(_naive_message(core, "times", str(index[0]), index[0]) +
                         "; a naive DatetimeIndex takes one with .tz_localize(zone)")
    return index.tz_convert("UTC")


def _event(d):
    if d is None:
        return None
    out = dict(d)
    out["time"] = _utc(d["time"])
    return out


class Station:
    """A tide or current station: its record and its predictions.

    Made by :func:`station` (the catalogue's) or :meth:`Station.from_json` (your own
    constants). Attributes: ``name``, ``id``, ``kind`` ("tide" or "current"), ``type``
    ("reference" or "subordinate"), ``latitude``, ``longitude``, ``zone``, ``datums`` (name ->
    metres above the station datum), ``chart_datum``, ``source``, ``licence``, ``region``,
    ``country``, ``reference`` (a subordinate's), and ``record`` (all of them as a dict).
    """

    def __init__(self, core):
        self._core = core
        self.record = core.record()
        for key, value in self.record.items():
            setattr(self, key, value)

    def __repr__(self) -> str:
        return "zorval.Station(%r, id=%r, kind=%r, type=%r)" % (self.name, self.id, self.kind, self.type)

    @classmethod
    def from_json(cls, path_or_dict) -> "Station":
        """A station of your own: one station object in the tide database's shape (as
        ``zorval-tides --harmonics FILE`` takes), a file's path or the object as a dict."""
        if isinstance(path_or_dict, dict):
            text, name = _json.dumps(path_or_dict), "the station dict"
        elif isinstance(path_or_dict, (str, _os.PathLike)):
            name = _os.fspath(path_or_dict)
            with open(name, "rb") as f:
                raw = f.read(_MAX_FILE_BYTES + 1)
            if len(raw) > _MAX_FILE_BYTES:
                raise ValueError("%s: larger than 1 MB, more than a station file holds" % name)
            text = raw.decode("utf-8", errors="replace")
        else:
            raise TypeError("from_json takes a path or a dict, not %s" % type(path_or_dict).__name__)
        return cls(_zorval.station_of_json(text, name, _data()))

    def extremes(self, start, end, *, datum=None, units=None, nodal=None) -> _pd.DataFrame:
        """The highs and lows of [start, end) (a current station: its slacks, maxima and minima).

        Returns a DataFrame indexed by UTC time with columns ``type`` ("high"/"low") and
        ``height`` (in ``units``, "ft" or "m", default the station's own, above ``datum``,
        default its chart datum); a current station's
        columns are ``type``, ``speed``, ``direction`` (degrees true) and ``velocity`` (flood
        positive), in "kn" or "m/s". ``nodal`` "year" (NOAA's node factors held over each
        calendar year) or "continuous" overrides the convention of the station's source.
        ``df.attrs`` holds the station, datum, units and nodal convention.
        An event belongs to the range by its minute, as on the command line.
        """
        (start, exact_start), (end, exact_end) = _bound(start, self._core, "start"), _bound(end, self._core, "end")
        answer = self._core.extremes(start, end, exact_start, exact_end, datum, units, nodal)
        frame = answer.pop("frame")
        index = _utc_index(answer.pop("time"))
        if self.kind == "current":
            columns = ["type", "speed", "direction", "velocity"]
        else:
            columns = ["type", "height"]
        df = _pd.DataFrame({c: answer[c] for c in columns}, index=index)
        df.attrs.update(self._attrs(frame))
        return df

    def heights(self, times, *, datum=None, units=None, nodal=None) -> _pd.Series:
        """The heights at any instants (a current station: velocities, knots or m/s, flood
        positive), computed in one call: ``times`` is a DatetimeIndex, a numpy datetime64 array
        (UTC), a Series of datetimes, or a list of datetimes, Timestamps or strings with zones.
        Returns a Series indexed by the instants in UTC."""
        index = _times_index(times, self._core)
        values, frame = self._core.heights(index.asi8, datum, units, nodal)
        series = _pd.Series(values, index=index.rename("time"),
                            name="velocity" if self.kind == "current" else "height")
        series.attrs.update(self._attrs(frame))
        return series

    def at(self, time, *, datum=None, units=None, nodal=None) -> dict:
        """The water at one instant: ``height``, ``rate_per_hour``, ``state`` ("rising" or
        "falling") and the ``previous_high``, ``previous_low``, ``next_high``, ``next_low`` (dicts
        of time, type, height; None beyond two days); a current station: ``velocity``,
        ``speed``, ``direction``, ``state`` and ``next_slack``. Times are UTC Timestamps."""
        answer = self._core.at(_instant(time, self._core, "time"), datum, units, nodal)
        frame = answer.pop("frame")
        answer["time"] = _utc(answer["time"])
        for key in ("previous_high", "previous_low", "next_high", "next_low", "next_slack"):
            if key in answer:
                answer[key] = _event(answer[key])
        answer.update(self._attrs(frame))
        return answer

    def level_windows(self, level, start, end, *, datum=None, units=None, nodal=None) -> _pd.DataFrame:
        """The stretches of [start, end) the water stays below or above ``level`` (in ``units``
        above ``datum``): one row a stretch from one crossing to the next, with ``start``,
        ``end`` (UTC), ``state`` ("below" or "above") and ``duration``."""
        (start, exact_start), (end, exact_end) = _bound(start, self._core, "start"), _bound(end, self._core, "end")
        answer = self._core.level_windows(repr(level) if isinstance(level, float) else str(level), start, end,
                                          exact_start, exact_end, datum, units, nodal)
        df = _pd.DataFrame({"start": _utc_index(answer["start"]), "end": _utc_index(answer["end"]),
                            "state": answer["state"]})
        df["duration"] = df["end"] - df["start"]
        df.attrs.update(self._attrs(answer["frame"]))
        df.attrs["level"] = level
        return df

    def _attrs(self, frame: dict) -> dict:
        attrs = {"station": self.name, "id": self.id}
        attrs.update(frame)
        return attrs


def station(id_or_name: str, kind: str | None = None) -> Station:
    """The catalogue's station of a source id ("noaa/9447130") or a name: its exact name, or
    words matching it alone (an ambiguous name raises LookupError listing the stations it could
    mean). ``kind`` "tide" or "current" narrows a name to that kind."""
    return Station(_zorval.station(id_or_name, kind, _data()))


def _stations(rows) -> _pd.DataFrame:
    return _pd.DataFrame(rows)


def search(text: str, kind: str | None = None) -> _pd.DataFrame:
    """The stations a text names, best first, as ``zorval-tides search`` lists them: columns
    name, id, kind, type, reference, latitude, longitude, zone, datum, region, country, licence."""
    return _stations(_zorval.search(text, kind, _data()))


def nearest(lat: float, lon: float, kind: str | None = None, count: int = 10) -> _pd.DataFrame:
    """The ``count`` stations nearest a position (degrees north and east), nearest first, with
    ``distance_km``; of one kind when given."""
    return _stations(_zorval.nearest(float(lat), float(lon), kind, int(count), _data()))


class _UtcDays:
    """The core of a place without a station: bare dates are UTC days."""

    def day_start(self, text: str, name: str) -> float:
        try:
            day = _dt.date.fromisoformat(text)
        except ValueError:
            raise ValueError('%s must be YYYY-MM-DD or YYYY-MM-DDTHH:MM, not "%s"' % (name, text)) from None
        return _seconds(_pd.Timestamp(day.isoformat(), tz="UTC"))

    def record(self) -> dict:
        return {"zone": "UTC"}

    def standard_offset(self, instant: float) -> int:
        return 0


def _sky_end(end, days) -> float:
    ts = _timestamp(end, days, "end")
    return days.day_start(ts, "end") + 86400.0 if isinstance(ts, str) else _seconds(ts)


def sky(lat: float, lon: float, start, end) -> _pd.DataFrame:
    """The sun's and the moon's events at a place over [start, end): sunrise, sunset, the civil,
    nautical and astronomical dawns and dusks, moonrise, moonset and the moon's principal phases,
    as a DataFrame indexed by UTC time with a column ``type``. Bare dates are UTC days here
    (a place has no station's zone)."""
    days = _UtcDays()
    answer = _zorval.sky(float(lat), float(lon), _instant(start, days, "start"), _sky_end(end, days))
    df = _pd.DataFrame({"type": answer["type"]}, index=_utc_index(answer["time"]))
    df = df.sort_index(kind="stable")
    df.attrs.update({"latitude": float(lat), "longitude": float(lon)})
    return df


def analyse(heights: _pd.Series, *, rayleigh: float = 1.0, constituents=None, infer=None, method: str = "ols",
            trend: bool = True, white: bool = False, nodal: str = "continuous", name: str = "my gauge",
            id: str = "local/my-gauge", lat: float = 0.0, lon: float = 0.0, zone: str = "UTC") -> _pd.DataFrame:
    """A harmonic analysis of observed heights, as ``zorval-tides analyse`` makes it.

    ``heights``: a Series of metres indexed by tz-aware times (or numpy datetime64, UTC); NaN
    values are left out and counted. Constituents by the Rayleigh criterion (``rayleigh``) or
    as named (``constituents``, most important first); ``infer`` a list of
    "NAME:REF:RATIO:PHASE"; ``method`` "ols" or "irls"; ``nodal`` "continuous" or "year".

    Returns a DataFrame indexed by constituent (amplitude and amplitude_ci in metres, phase and
    phase_ci in degrees, snr, speed in degrees an hour, inferred_from); its ``attrs`` hold the
    mean, trend_per_year, residual_rms, variance_explained, warnings, the method and intervals,
    and ``station_json``: the station file, which ``Station.from_json(json.loads(...))`` reads.
    """
    if not isinstance(heights, _pd.Series):
        raise TypeError("analyse takes a pandas Series of heights indexed by time, not %s" % type(heights).__name__)
    index = heights.index
    if not isinstance(index, _pd.DatetimeIndex):
        raise TypeError("analyse takes heights indexed by time (a DatetimeIndex), not by %s" % type(index).__name__)
    if index.tz is None:
        raise ValueError("the heights' times have no zone: give a tz-aware index (index.tz_localize(\"UTC\") where "
                         "they are UTC)")
    seconds = _np.asarray((index - _pd.Timestamp(0, tz="UTC")).total_seconds(), dtype=_np.float64)
    options = {
        "rayleigh": float(rayleigh), "constituents": list(constituents or []), "infer": list(infer or []),
        "method": method, "trend": bool(trend), "white": bool(white), "nodal": nodal, "name": name, "id": id,
        "lat": float(lat), "lon": float(lon), "zone": zone,
    }
    d = _zorval.analyse(seconds.tolist(), _np.asarray(heights, dtype=_np.float64).tolist(), options)
    frame = _pd.DataFrame(d["constituents"]).set_index("name")
    for key in ("mean", "trend_per_year", "observations", "missing", "residual_rms", "variance_explained", "selection",
                "method", "intervals", "nodal", "warnings", "station_json"):
        frame.attrs[key] = d[key]
    frame.attrs["reference_time"] = _utc(d["reference_time"])
    return frame
