#!/usr/bin/python3
"""The product editor in the command-line host on a real X display, as a user sees it.

Run under xvfb-run, for each plug-in given:
- The editor drawn in software (GPU.xml "Enable" 0) and through OpenGL (no GPU.xml, a new
  user's default) are equal within a small tolerance in every channel of every pixel, and on
  average nearly exactly: a drawer that darkens or tints the whole picture fails both bounds.
- With no audio the two input meters show their floor in both pictures: no lit segment.
- A double click on the Out knob opens the value-entry dialog, whose field shows the current
  value; typed keys show in the field (the picture, value_entry_KIND.png in the working
  folder, is the server's), Return sets Out Gain below 0 dB (a host edit of parameter 6 below
  0.5), and the closed dialog leaves no X window behind, not even an unmapped one.

Usage: editor_pictures_check.py HOST PLUGIN [PLUGIN...]

Every wait polls with a generous limit, so a loaded machine only makes it slower.
"""
import os
import re
import subprocess
import sys

from PIL import Image, ImageChops

import xpoll

LIMIT = 90.0
SIZE = (600, 600)  # the editor at 100 % and 96 DPI
# The meters' segment columns in the editor (left, top, right, bottom), A then B.
METERS = ((88, 172, 112, 342), (488, 172, 512, 342))
OUT_KNOB = (300, 505)
DIALOG = "Enter new value"
# Every channel of every pixel within this of the software picture, and the mean difference
# of all channels below MEAN: antialiased edges differ a little between the drawers, the whole
# picture not at all.
TOLERANCE = 12
MEAN = 1.0


def poll(what, probe, limit=LIMIT):
    return xpoll.poll(what, probe, limit)


run = xpoll.run


def fail(reason):
    raise SystemExit(f"FAILED: {reason}")


def lit(pixel, meter):
    """A lit segment: the red of meter A, the amber of meter B; the unlit ones are grey."""
    r, g, b = pixel
    if meter == 0:
        return r > 110 and r > g + 50 and r > b + 50
    return r > 110 and g > 80 and r > b + 50 and g > b + 40


def lit_pixels(picture):
    counts = []
    for meter, (left, top, right, bottom) in enumerate(METERS):
        counts.append(sum(1 for y in range(top, bottom) for x in range(left, right)
                          if lit(picture.getpixel((x, y)), meter)))
    return counts


def environment(scratch, name, gpu):
    home = os.path.join(scratch, name)
    data = os.path.join(home, "data")
    os.makedirs(os.path.join(data, "Brisvane"))
    if gpu is not None:
        with open(os.path.join(data, "Brisvane", "GPU.xml"), "w") as f:
            f.write(f'<GPU Enable="{gpu}"/>\n')
    return dict(os.environ, HOME=home, OMBRIVOX_DATA_HOME=data)


def picture(host, plugin, scratch, name, gpu):
    path = os.path.join(scratch, f"{name}.png")
    result = subprocess.run([host, plugin, "--editor", "--screenshot", path, "--seconds", "2"],
                            env=environment(scratch, name, gpu), capture_output=True, text=True,
                            timeout=LIMIT)
    if result.returncode != 0 or not os.path.exists(path):
        fail(f"the {name} picture: {result.stdout}{result.stderr}")
    with Image.open(path) as image:
        shot = image.convert("RGB")
    if shot.size != SIZE:
        fail(f"the {name} picture is {shot.size[0]}x{shot.size[1]}")
    return shot


def compare_drawers(software, opengl):
    difference = ImageChops.difference(software, opengl)
    largest = max(max(channel) for channel in difference.getdata())
    channels = [value for pixel in difference.getdata() for value in pixel]
    mean = sum(channels) / len(channels)
    if largest > TOLERANCE or mean >= MEAN:
        worst = max(range(len(channels)), key=lambda i: channels[i]) // 3
        at = (worst % SIZE[0], worst // SIZE[0])
        fail(f"the OpenGL picture differs from the software one by up to {largest} "
             f"(at {at}: {opengl.getpixel(at)} against {software.getpixel(at)}), "
             f"{mean:.2f} on average")
    return largest, mean


def x_windows(name):
    """The ids of every window of that name, mapped or not."""
    return re.findall(rf'(0x[0-9a-f]+) "{re.escape(name)}"', run("xwininfo", "-root", "-tree"))


def viewable(window):
    return "IsViewable" in run("xwininfo", "-id", window)


def grab(window, path):
    if subprocess.run(["import", "-window", window, path], capture_output=True).returncode != 0:
        return None
    with Image.open(path) as image:
        return image.convert("RGB")


def painted(window, path):
    """The dialog's picture once it is painted: mostly not black, and the same twice."""
    first = grab(window, path)
    if first is None or first.size[0] < 100 or first.size[1] < 100:
        return None
    if sum(1 for p in first.getdata() if p == (0, 0, 0)) > 0.05 * first.size[0] * first.size[1]:
        return None
    second = grab(window, path)
    if second is None or second.size != first.size or ImageChops.difference(first, second).getbbox():
        return None
    return second


def value_entry(host, plugin, scratch, kind):
    log_path = os.path.join(scratch, "host.log")
    with open(log_path, "w") as log:
        process = subprocess.Popen([host, plugin, "--editor", "--seconds", "600"], stdout=log,
                                   stderr=subprocess.STDOUT, env=environment(scratch, "dialog", None))
    try:
        def log_text():
            with open(log_path) as f:
                return f.read()

        poll("the editor at 100 %", lambda: "window 600x600" in log_text())

        def open_dialog():
            # A click that comes before the editor takes input is lost: repeat until it shows.
            for _ in range(6):
                run("xdotool", "mousemove", str(OUT_KNOB[0]), str(OUT_KNOB[1]), "click", "--repeat", "2",
                    "--delay", "80", "1")
                try:
                    return poll("the value-entry dialog", lambda: [w for w in x_windows(DIALOG) if viewable(w)], 15.0)[0]
                except SystemExit:
                    continue
            fail("no value-entry dialog")

        for round_ in range(2):
            dialog = open_dialog()
            before_path = os.path.join(scratch, "entry_before.png")
            before = poll("the dialog painted", lambda: painted(dialog, before_path))
            width, height = before.size
            # The field holds the current value, selected: text pixels in its top part.
            top = before.crop((0, 0, width, height // 4))
            background = max(set(top.getdata()), key=list(top.getdata()).count)
            if sum(1 for p in top.getdata() if abs(sum(p) - sum(background)) > 200) < 20:
                fail(f"the dialog shows no current value ({before_path})")
            run("xdotool", "type", "--delay", "80", "--", "-6")
            shot_path = os.path.abspath(f"value_entry_{kind}.png")

            def field_change(after):
                # The field's top part of the dialog; the blinking caret alone is a line.
                box = ImageChops.difference(before.crop((0, 0, width, height // 4)),
                                            after.crop((0, 0, width, height // 4))).getbbox()
                return box if box is not None and box[2] - box[0] >= 6 else None

            def typed():
                after = painted(dialog, shot_path)
                return after if after is not None and field_change(after) else None

            try:
                after = poll("the typed keys shown", typed, 30.0)
            except SystemExit:
                fail(f"the typed keys do not show in the dialog's field ({shot_path})")
            print(f"{kind}: value-entry dialog {width}x{height}, the typed value shown at "
                  f"{field_change(after)} ({shot_path})")
            run("xdotool", "key", "Return")
            edits = lambda: re.findall(r"perform edit 6 ([0-9.]+)", log_text())
            poll("Out Gain set by the typed value", lambda: edits() and float(edits()[-1]) < 0.5)
            poll("the closed dialog's X window destroyed", lambda: not x_windows(DIALOG))
            print(f"{kind}: round {round_ + 1}: Out Gain {edits()[-1]}, no dialog window left")
        if process.poll() is not None:
            fail("the host ended early")
    finally:
        xpoll.stop(process, LIMIT)


def check(host, plugin, scratch):
    kind = os.path.splitext(os.path.basename(plugin))[1].lstrip(".")
    software = picture(host, plugin, scratch, "software", 0)
    opengl = picture(host, plugin, scratch, "opengl", None)
    for name, shot in (("software", software), ("OpenGL", opengl)):
        counts = lit_pixels(shot)
        if any(counts):
            fail(f"{kind}: on silence the {name} meters show lit segments: {counts[0]} in A, {counts[1]} in B")
    largest, mean = compare_drawers(software, opengl)
    print(f"{kind}: OpenGL picture within {largest} of the software one, {mean:.3f} on average; "
          f"the meters at their floor in both")
    value_entry(host, plugin, scratch, kind)


def main():
    xpoll.each_plugin(sys.argv, __doc__, "ombrivox-pictures-", check, "editor pictures checked")


if __name__ == "__main__":
    main()
