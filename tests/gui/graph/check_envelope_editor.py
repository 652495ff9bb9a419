#!/usr/bin/env python3
"""Checks the envelope-editor scene of the GUI demo pixel by pixel with Pillow.

    check_envelope_editor.py DEMO PNG

Runs DEMO --scene envelope-editor --png PNG and reads the plot rectangle it reports. Without a
scale the editor draws its own grid and labels: a 300-pixel plot has 39 grid columns at
left + i * 300 / 40 (every fourth one brighter), and the X labels stand every 60 pixels, the
first at the left edge and the last at the right edge. Exits 0 when the picture shows that.
"""
import subprocess
import sys

from PIL import Image


def brightness(pixel):
    return sum(pixel[:3])


def main(demo, png):
    run = subprocess.run([demo, "--scene", "envelope-editor", "--png", png], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"the demo failed: {run.stderr}")
    plot = next(line for line in run.stderr.splitlines() if line.startswith("plot "))
    left, top, right, bottom = (int(v) for v in plot.split()[1:])
    width = right - left + 1
    if width != 300:
        sys.exit(f"the plot is {width} pixels wide, not 300")
    image = Image.open(png).convert("RGB")
    errors = []

    # A row above the curve, below the markers' tags and between two horizontal grid lines:
    # grid columns are brighter than the pixels two to either side.
    y = min(range(top + 35, top + 60), key=lambda row: brightness(image.getpixel((left + 3, row))))
    majors, minors = [], []
    for i in range(1, 40):
        x = left + i * width // 40
        here = brightness(image.getpixel((x, y)))
        sides = max(brightness(image.getpixel((x - 2, y))), brightness(image.getpixel((x + 2, y))))
        if here <= sides:
            errors.append(f"no grid column at x = {x} (grid line {i})")
        if not 90 <= x <= 160:  # outside the markers and the selected range
            (majors if i % 4 == 0 else minors).append(here)
    if majors and minors and min(majors) <= max(minors):
        errors.append(f"major grid columns {majors} are not brighter than minor ones {minors}")

    # The X labels: clusters of bright columns in the band below the plot.
    background = brightness(image.getpixel((left + 3, bottom + 3)))
    lit = []
    for x in range(left - 20, right + 20):
        if any(brightness(image.getpixel((x, row))) > background + 150 for row in range(bottom + 2, bottom + 14)):
            lit.append(x)
    groups = []
    for x in lit:
        if groups and x - groups[-1][1] <= 3:
            groups[-1][1] = x
        else:
            groups.append([x, x])
    if len(groups) != 6:
        errors.append(f"{len(groups)} X labels instead of 6: {groups}")
    else:
        if abs(groups[0][0] - left) > 3:
            errors.append(f"the first label starts at {groups[0][0]}, the plot at {left}")
        if abs(groups[-1][1] - right) > 3:
            errors.append(f"the last label ends at {groups[-1][1]}, the plot at {right}")
        for k, (a, b) in enumerate(groups[1:5], start=1):
            centre = (a + b) / 2
            if abs(centre - (left + 60 * k)) > 3:
                errors.append(f"label {k} is centred at {centre}, not {left + 60 * k}")
    if errors:
        sys.exit("\n".join(errors))
    print(f"39 grid columns and 6 labels every 60 pixels over the plot {left}..{right}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
