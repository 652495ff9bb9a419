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


def thumb_like(pixel):
    r, g, b = pixel
    return brightness(pixel) > 60 and b > r + 20


def check_style_gallery(demo, out):
    # Scale 1: the lower right scroll bar's thumb shows whole, left of the window's frame.
    # Scale 2: nothing runs past the picture's right edge; the band left of the window's
    # frame is bare window background.
    failures = []
    image = paint(demo, "style-gallery", out, "--scale", "1")
    xs = [x for x in range(390, 414) for y in range(262, 292) if thumb_like(image.getpixel((x, y)))]
    if not xs or min(xs) > 401 or max(xs) < 406:
        failures.append("scale 1: the scroll thumb is not whole: %s" % ((min(xs), max(xs)) if xs else None,))
    image = paint(demo, "style-gallery", out, "--scale", "2")
    band = set(image.getpixel((x, y)) for x in range(824, 834) for y in range(80, 500))
    if len(band) != 1:
        failures.append("scale 2: controls run into the right edge: %d colours there" % len(band))
    return failures


def light_count(image, left, right, top, bottom):
    return sum(1 for x in range(left, right) for y in range(top, bottom) if brightness(image.getpixel((x, y))) > 150)


def check_signal_generator(demo, out):
    # "Level" and "Phase" sit in a row of their own above their plots, and the column of
    # axis labels beside that row stays empty.
    image = paint(demo, "signal-generator", out)
    failures = []
    for name, top, bottom in (("Level", 0, 26), ("Phase", 326, 349)):
        if light_count(image, 900, 1190, top, bottom) == 0:
            failures.append("%s is not above its plot" % name)
        if light_count(image, 822, 858, top, bottom + 2) != 0:
            failures.append("%s lies over the axis labels" % name)
    return failures


def check_analyzer(demo, out):
    # The 1 kHz and 5 kHz peaks sit near the plot's top, where their labels used to be pushed
    # down onto the dots: right of each dot a few pixels stay free of label text.
    image = paint(demo, "analyzer", out)
    failures = []
    for name, (x, y) in (("1 kHz", (508, 9)), ("5 kHz", (700, 30))):
        text = light_count_over(image, x + 3, x + 6, y - 3, y + 9, 100)
        if text != 0:
            failures.append("the %s label touches its dot (%d pixels)" % (name, text))
    return failures


def light_count_over(image, left, right, top, bottom, level):
    return sum(1 for x in range(left, right) for y in range(top, bottom) if brightness(image.getpixel((x, y))) > level)


CHECKS = {"analyzer": check_analyzer, "signal-generator": check_signal_generator, "style-gallery": check_style_gallery, "tuner": check_tuner, "step-sequencer": check_step_sequencer, "presets-window": check_presets_window}


def main():
    demo, scene, out = sys.argv[1:4]
    failures = CHECKS[scene](demo, out)
    for failure in failures:
        print("%s: %s" % (scene, failure))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
