#!/usr/bin/env python3
"""Checks the analyzer scene of the GUI demo with Pillow.

    check_analyzer_scene.py DEMO PNG

Runs DEMO --scene analyzer --png PNG and reads the plot rectangles and the peak-label count it
reports. The curve of a 1 kHz and a 5 kHz sine is centred at the 1 kHz place of the 20 Hz to
20 kHz logarithmic axis and has two peak labels; the bar display shows bars about a thirtieth
of the plot wide with gaps between them; the sonogram of a rising tone has its brightest
column further right on every lower row, since the oldest row is at the top; each display has
its decibel labels in the band right of its plot. Exits 0 when
the picture shows that.
"""
import math
import subprocess
import sys

from PIL import Image


def brightness(pixel):
    return sum(pixel[:3])


def rect(lines, name):
    line = next(l for l in lines if l.startswith(name + " "))
    return [int(v) for v in line.split()[1:5]]


def coloured(image, x, y):
    # The curves and bars are coloured; the grid, the axes and the labels are grey.
    r, g, b = image.getpixel((x, y))[:3]
    return max(r, g, b) - min(r, g, b) > 40


def main(demo, png):
    run = subprocess.run([demo, "--scene", "analyzer", "--png", png], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"the demo failed: {run.stderr}")
    lines = run.stderr.splitlines()
    image = Image.open(png).convert("RGB")
    errors = []

    # The curve: the 1 kHz hump, symmetric on the logarithmic axis, is centred at 1 kHz (well
    # below the labels at the plot's top).
    left, top, right, bottom = rect(lines, "curves")
    y = top + (bottom - top) * 2 // 5
    hump = []
    for x in range(left + 1, right):
        if coloured(image, x, y):
            if hump and x - hump[-1] > 3:
                break
            hump.append(x)
    expected = left + math.log10(1000 / 20) / 3 * (right - left)
    centre = (hump[0] + hump[-1]) / 2 if hump else None
    if centre is None or abs(centre - expected) > 6:
        errors.append(f"the curve's first hump at row {y} is centred at {centre}, not at x = {expected:.1f}")
    labels = next((int(l.split()[2]) for l in lines if l.startswith("peak labels")), -1)
    if labels != 2:
        errors.append(f"{labels} peak labels instead of 2")

    # The bars: runs of lit columns across the middle of the plot.
    left, top, right, bottom = rect(lines, "bars")
    y = (top + bottom) // 2
    runs = []
    for x in range(left + 1, right):
        on = coloured(image, x, y)
        if on and runs and runs[-1][1] == x - 1:
            runs[-1][1] = x
        elif on:
            runs.append([x, x])
    width = (right - left) / 30
    if len(runs) < 6 or any(not width - 3 <= r[1] - r[0] + 1 <= width + 1 for r in runs):
        errors.append(f"the bars at row {y} are {runs}, not separate bars {width:.1f} pixels wide")

    # The sonogram: the brightest column moves right from the top row down.
    left, top, right, bottom = rect(lines, "sonogram")
    peaks = []
    for y in range(top + 8, bottom - 8, 12):
        row = [brightness(image.getpixel((x, y))) for x in range(left + 2, right - 1)]
        peaks.append(left + 2 + row.index(max(row)))
    if any(b < a for a, b in zip(peaks, peaks[1:])) or peaks[-1] - peaks[0] < (right - left) // 2:
        errors.append(f"the sonogram's brightest columns from the top down are {peaks}")

    # Every display carries the decibel labels in the band right of its plot: light text on
    # several separate rows.
    for name in ("curves", "bars", "sonogram"):
        left, top, right, bottom = rect(lines, name)
        lit = [y for y in range(top, bottom + 1)
               if any(brightness(image.getpixel((x, y))) > 300 for x in range(right + 4, image.width))]
        rows = sum(1 for a, b in zip([None] + lit, lit) if a is None or b - a > 1)
        if rows < 4:
            errors.append(f"the {name} display has {rows} label rows right of its plot, not the decibel scale")

    if errors:
        sys.exit("\n".join(errors))


if __name__ == "__main__":
    main(*sys.argv[1:3])
