#!/usr/bin/env python3
"""Checks the EQ scene of the GUI demo against scipy.signal.sosfreqz.

    check_eq_response.py DEMO PNG

Runs DEMO --scene eq --png PNG and reads from its standard error the plot rectangle, the sample
rate, the gain axis, the six bands (type, frequency, gain, Q, order) and every point the curve
graphs handed to the drawer. The sections of each band are built here from the Audio EQ
Cookbook formulas, their response is taken with sosfreqz at each pixel column's frequency, and
every painted row must lie within half a pixel of the row of that response: for the whole EQ
and for each band's own curve. In the picture, the whole EQ's stroke must be lit on its row.
"""
import math
import subprocess
import sys

import numpy as np
from PIL import Image
from scipy.signal import sosfreqz

PEAK, LOW_SHELF, HIGH_SHELF, HIGH_PASS, LOW_PASS = 0, 2, 3, 5, 4
X_MIN, X_MAX = math.log10(20), math.log10(20000)


def section(kind, hertz, gain, q, rate):
    """One biquad of the cookbook, normalised, as an sos row."""
    a_gain = 10 ** (gain / 40)
    w0 = 2 * math.pi * hertz / rate
    cos, alpha = math.cos(w0), math.sin(w0) / (2 * q)
    root = 2 * math.sqrt(a_gain) * alpha
    if kind == PEAK:
        b = [1 + alpha * a_gain, -2 * cos, 1 - alpha * a_gain]
        a = [1 + alpha / a_gain, -2 * cos, 1 - alpha / a_gain]
    elif kind == LOW_SHELF:
        A = a_gain
        b = [A * ((A + 1) - (A - 1) * cos + root), 2 * A * ((A - 1) - (A + 1) * cos), A * ((A + 1) - (A - 1) * cos - root)]
        a = [(A + 1) + (A - 1) * cos + root, -2 * ((A - 1) + (A + 1) * cos), (A + 1) + (A - 1) * cos - root]
    elif kind == HIGH_SHELF:
        A = a_gain
        b = [A * ((A + 1) + (A - 1) * cos + root), -2 * A * ((A - 1) + (A + 1) * cos), A * ((A + 1) + (A - 1) * cos - root)]
        a = [(A + 1) - (A - 1) * cos + root, 2 * ((A - 1) - (A + 1) * cos), (A + 1) - (A - 1) * cos - root]
    elif kind == HIGH_PASS:
        b = [(1 + cos) / 2, -(1 + cos), (1 + cos) / 2]
        a = [1 + alpha, -2 * cos, 1 - alpha]
    elif kind == LOW_PASS:
        b = [(1 - cos) / 2, 1 - cos, (1 - cos) / 2]
        a = [1 + alpha, -2 * cos, 1 - alpha]
    else:
        sys.exit(f"band type {kind} is not one this check designs")
    return [v / a[0] for v in b] + [1.0] + [v / a[0] for v in a[1:]]


def band_sections(kind, hertz, gain, q, order, rate):
    hertz = max(min(hertz, rate / 2 - 1), 20)
    # A pass type runs order + 1 equal sections; the peaks and shelves here have no harmonics.
    count = order + 1 if kind in (LOW_PASS, HIGH_PASS) else 1
    return [section(kind, hertz, gain, q, rate)] * count


def main(demo, png):
    run = subprocess.run([demo, "--scene", "eq", "--png", png], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"the demo failed: {run.stderr}")
    bands, curves = [], {}
    for line in run.stderr.splitlines():
        words = line.split()
        if not words:
            continue
        if words[0] == "plot":
            left, top, right, bottom = (int(v) for v in words[1:])
        elif words[0] == "rate":
            rate = float(words[1])
        elif words[0] == "gain":
            gain_min, gain_max = float(words[1]), float(words[2])
        elif words[0] == "origin":
            ox, oy = int(words[1]), int(words[2])
        elif words[0] == "band":
            bands.append((int(words[2]), float(words[3]), float(words[4]), float(words[5]), int(words[6])))
        elif words[0] in ("whole", "band-curve"):
            curves.setdefault((words[0], int(words[1])), []).append((float(words[2]), float(words[3])))
    if len(bands) != 6:
        sys.exit(f"the scene reported {len(bands)} bands, not 6")

    def expected_rows(columns, sos):
        px = np.asarray(columns) + ox
        x = X_MIN + (px - left) * (X_MAX - X_MIN) / (right - left)
        _, h = sosfreqz(np.asarray(sos), worN=10 ** x, fs=rate)
        db = np.clip(20 * np.log10(np.maximum(np.abs(h), 1e-10)), gain_min, gain_max)
        return (db - gain_min) * (top - bottom) / (gain_max - gain_min) + bottom - oy, db

    errors = []
    wanted = [("whole", 0, [s for b in bands for s in band_sections(*b, rate)])]
    wanted += [("band-curve", i, band_sections(*b, rate)) for i, b in enumerate(bands)]
    whole = None
    for kind, index, sos in wanted:
        points = curves.get((kind, index), [])
        if len(points) != right - left + 1:
            errors.append(f"{kind} {index}: {len(points)} points for a plot of {right - left + 1} columns")
            continue
        columns, rows = zip(*points)
        expected, db = expected_rows(columns, sos)
        worst = np.max(np.abs(np.asarray(rows) - expected))
        if worst > 0.5:
            at = int(np.argmax(np.abs(np.asarray(rows) - expected)))
            errors.append(f"{kind} {index}: a row {worst:.3f} pixels off at column {columns[at]}")
        if kind == "whole":
            whole = (columns, expected)
            if np.max(np.abs(db)) < 5:
                errors.append("the whole EQ is nearly flat: the check would prove little")

    # The stroke of the whole EQ is drawn where its points say.
    if whole is not None:
        image = Image.open(png).convert("RGB")
        columns, expected = whole
        # The band handles, their rings and their width bars are drawn over the curves.
        handles = []
        for kind, hertz, gain, _, _ in bands:
            hx = left + (math.log10(hertz) - X_MIN) * (right - left) / (X_MAX - X_MIN)
            hy = bottom + (gain - gain_min) * (top - bottom) / (gain_max - gain_min)
            handles.append((hx, hy))
        dark = checked = 0
        for c, y in zip(columns, expected):
            x, row = int(c) + ox, int(round(y)) + oy
            if any(abs(x - hx) <= 18 and abs(row - hy) <= 18 or abs(x - hx) <= 62 and abs(row - hy) <= 5
                   for hx, hy in handles):
                continue
            checked += 1
            if max(sum(image.getpixel((x, r))) for r in range(max(top, row - 1), min(bottom, row + 1) + 1)) < 450:
                dark += 1
        if dark > 0:
            errors.append(f"{dark} of {checked} columns show no stroke on the whole EQ's row")

    if errors:
        sys.exit("\n".join(errors))
    print(f"the EQ curves match sosfreqz within half a pixel over {right - left + 1} columns")


if __name__ == "__main__":
    main(*sys.argv[1:3])
