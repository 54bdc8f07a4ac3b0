#!/usr/bin/env python3
"""The Python module's speed: Seattle's heights at 1,000,000 instants in one call, and a year of
its highs and lows, each against a plain numpy sum of the same constituents (the floor a Python
user would write: f and V + u held at one instant, one vectorised cosine a constituent).

    PYTHONPATH=build/python python3 bench/python_heights.py [--repeat N]

Prints the median wall time of N runs of each (default 5), the module's and numpy's taken in
turn so that a loaded machine slows both alike, and the ratio.
"""
import argparse
import statistics
import time

import numpy as np
import pandas as pd

import zorval


def medians(ours, theirs, repeat):
    """Median seconds of each of two calls, run in turn."""
    times = ([], [])
    for _ in range(repeat):
        for run, kept in zip((ours, theirs), times):
            start = time.perf_counter()
            run()
            kept.append(time.perf_counter() - start)
    return statistics.median(times[0]), statistics.median(times[1])


def numpy_sum(terms, seconds):
    """Height (metres above the chart datum) at each instant: mean + sum of f A cos(speed t + phase)."""
    hours = (seconds - terms["start"]) / 3600.0
    height = np.full(hours.shape, terms["mean"])
    for a, phase, speed in zip(terms["amplitude"], terms["phase"], terms["speed"]):
        height += a * np.cos(speed * hours + phase)
    return height


def numpy_extremes(terms, seconds):
    """Highs and lows the plain way: heights every minute, the turning points of the series."""
    h = numpy_sum(terms, seconds)
    d = np.diff(h)
    turning = np.flatnonzero(np.sign(d[1:]) != np.sign(d[:-1])) + 1
    return seconds[turning], h[turning]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    seattle = zorval.station("Seattle")
    core = seattle._core
    count = 1_000_000
    even = pd.date_range("2027-01-01", periods=count, freq="30s", tz="UTC")
    rng = np.random.default_rng(2027)
    scattered = pd.DatetimeIndex(np.sort(rng.integers(even[0].value, even[-1].value, count)).view("datetime64[ns]"),
                                 tz="UTC")
    terms = core._terms(even[count // 2].value / 1e9)
    seconds = even.asi8 / 1e9
    scattered_seconds = scattered.asi8 / 1e9
    rows = []

    rows.append(("heights, 1,000,000 instants 30 s apart",
                 *medians(lambda: seattle.heights(even, units="m"), lambda: numpy_sum(terms, seconds), args.repeat)))
    rows.append(("heights, 1,000,000 instants at random",
                 *medians(lambda: seattle.heights(scattered, units="m"), lambda: numpy_sum(terms, scattered_seconds),
                          args.repeat)))
    # The two agree to the difference of holding f and u at one instant (a few mm).
    gap = np.max(np.abs(seattle.heights(even, units="m").to_numpy() - numpy_sum(terms, seconds)))

    minutes = pd.date_range("2027-01-01", "2028-01-01", freq="1min", tz="UTC", inclusive="left").asi8 / 1e9
    rows.append(("a year of highs and lows (numpy: minute heights' turning points)",
                 *medians(lambda: seattle.extremes("2027-01-01", "2027-12-31"), lambda: numpy_extremes(terms, minutes),
                          args.repeat)))

    print("%-66s %10s %10s %7s" % ("", "zorval", "numpy", "ratio"))
    for name, ours, theirs in rows:
        print("%-66s %8.1f ms %8.1f ms %6.1fx" % (name, ours * 1e3, theirs * 1e3, theirs / ours))
    print("largest difference of the numpy sum from the module's heights: %.4f m" % gap)


if __name__ == "__main__":
    main()
