#!/usr/bin/env python3
"""Pixel checks of the GUI demo's scenes: each paints its scene and looks at the places where
a user saw something wrong. Usage: check_demo_scenes.py DEMO SCENE OUT.png"""
import subprocess
import sys

from PIL import Image


def paint(demo, scene, out, *extra):
    subprocess.run([demo, "--scene", scene, *extra, "--png", out], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return Image.open(out).convert("RGB")


def greenish(pixel):
    r, g, b = pixel
    return g > r + 40 and g > b + 10


def check_tuner(demo, out):
    # The D3 string of the E2-A2-D3 chord is found: its green bar shows in the rows display
    # and in the columns display.
    image = paint(demo, "tuner", out)
    failures = []
    for where in ((548, 148), (780, 90)):
        if not greenish(image.getpixel(where)):
            failures.append("no D3 bar at %s: %s" % (where, image.getpixel(where)))
    return failures


def brightness(pixel):
    return sum(pixel) // 3


def check_step_sequencer(demo, out):
    # "+3 oct" and "+4 oct" are taller than their bars: the part over the dark band is drawn
    # light.
    image = paint(demo, "step-sequencer", out)
    failures = []
    for label, (left, right) in (("+3 oct", (238, 258)), ("+4 oct", (450, 472))):
        lightest = max(brightness(image.getpixel((x, y))) for x in range(left, right) for y in range(340, 356))
        if lightest < 150:
            failures.append("%s is dark above its bar (lightest %d)" % (label, lightest))
    return failures


def check_presets_window(demo, out):
    # The folder tree and the preset list have nothing to scroll: their bars run the whole
    # height of the view and the thumb fills them, top, middle and bottom.
    image = paint(demo, "presets-window", out)
    failures = []
    for view, x in (("folder tree", 352), ("preset list", 788)):
        for y in (60, 200, 350):
            if brightness(image.getpixel((x, y))) < 75:
                failures.append("%s: no thumb at (%d, %d): %s" % (view, x, y, image.getpixel((x, y))))
    return failures


CHECKS = {"tuner": check_tuner, "step-sequencer": check_step_sequencer, "presets-window": check_presets_window}


def main():
    demo, scene, out = sys.argv[1:4]
    failures = CHECKS[scene](demo, out)
    for failure in failures:
        print("%s: %s" % (scene, failure))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
