#!/usr/bin/python3
"""The product editor's settings menu in the command-line host on a real X display.

Run under tests/xvfb_run.sh: a right click on the editor's background opens the menu, which
shows its rows in the style's colours with their texts (its picture, settings_menu_KIND.png in
the working folder, is read from the X server as any screenshot tool reads it), its 150 % entry
resizes the host's window through the host (the VST3 frame's resizeView or VST2's
audioMasterSizeWindow), and a right click with Ctrl and Shift writes the numbered picture
SCREENSHOTS/Ombrivox/Ombrivox00.png, which shows the editor at its new size; the menu's first
entry, 50 %, then halves the design size.

Usage: editor_menu_check.py HOST PLUGIN [PLUGIN...]

Every wait polls with a generous limit, so a loaded machine only makes it slower.
"""
import os
import re
import subprocess
import sys
from collections import Counter

from PIL import Image

import xpoll

LIMIT = 90.0  # seconds any one wait may take before the check gives up
DESIGN = (1200, 1200)  # the description's background, in design pixels
# A background point with no control on it, at 100 % (half the design size).
BACKGROUND = (20, 300)






def poll(what, probe, limit=LIMIT):
    return xpoll.poll(what, probe, limit)


run = xpoll.run


def top_windows():
    """(id, name, width, height, override-redirect) of the root's mapped children."""
    listing = run("xwininfo", "-root", "-children")
    windows = []
    for line in listing.splitlines():
        match = re.match(r'\s+(0x[0-9a-f]+) (?:"([^"]*)"|\(has no name\)).*?\s(\d+)x(\d+)\+', line)
        if not match:
            continue
        window = match.group(1)
        attributes = run("xwininfo", "-id", window)
        if "IsViewable" not in attributes:
            continue
        override = "Override Redirect State: yes" in attributes
        windows.append((window, match.group(2) or "", int(match.group(3)), int(match.group(4)), override))
    return windows


def menu_painted(window, path):
    """The menu's pixels as the server shows them, when they look painted: the rows sized to
    their texts, a right-hand column mostly of the rows' one background colour that is not
    black, and text much lighter or darker than it. None while they do not."""
    if subprocess.run(["import", "-window", window, path], capture_output=True).returncode != 0:
        return None
    with Image.open(path) as image:
        picture = image.convert("RGB")
    width, height = picture.size
    if width <= 100 or height <= 100:
        return None
    column = Counter(picture.getpixel((width - 3, y)) for y in range(height))
    background, share = column.most_common(1)[0]
    if share < 0.8 * height or sum(background) < 30:
        return None
    pixels = list(picture.getdata())
    if sum(1 for p in pixels if p == (0, 0, 0)) > 0.01 * len(pixels):
        return None
    text = sum(1 for p in pixels if abs(sum(p) - sum(background)) > 300)
    if text < 200:
        return None
    return f"{width}x{height}, rows {background}, {text} text pixels"


def check(host, plugin, scratch):
    data = os.path.join(scratch, "data")
    environment = dict(os.environ, HOME=scratch, OMBRIVOX_DATA_HOME=data)
    log_path = os.path.join(scratch, "host.log")
    with open(log_path, "w") as log:
        process = subprocess.Popen([host, plugin, "--editor", "--seconds", "600"], stdout=log,
                                   stderr=subprocess.STDOUT, env=environment)
    try:
        def log_has(text):
            with open(log_path) as f:
                return text in f.read()

        editor = poll("the host's window", lambda: [w for w in top_windows() if w[1] == "Ombrivox"])[0]
        poll("the editor at 100 %", lambda: log_has("window 600x600"))
        print(f"{os.path.basename(plugin)}: editor {editor[2]}x{editor[3]}")

        def open_menu():
            # The editor takes input once its own window is inside the host's; a click
            # before that is lost, so it is repeated until the menu shows.
            for _ in range(6):
                run("xdotool", "mousemove", str(BACKGROUND[0]), str(BACKGROUND[1]), "click", "3")
                try:
                    return poll("the settings menu", lambda: [w for w in top_windows() if w[4] and w[1] != "Ombrivox"], 15.0)[0]
                except SystemExit:
                    continue
            raise SystemExit("FAILED: no settings menu")

        def zoomed(width, height):
            poll(f"the host told {width}x{height}", lambda: log_has(f"window {width}x{height}"))
            return poll("the window's new geometry",
                        lambda: re.search(rf"Geometry: {width}x{height}",
                                          run("xdotool", "getwindowgeometry", editor[0])))

        menu = open_menu()
        print(f"menu {menu[2]}x{menu[3]}")
        kind = os.path.splitext(os.path.basename(plugin))[1].lstrip(".")
        menu_picture = os.path.abspath(f"settings_menu_{kind}.png")
        painted = poll("the settings menu painted", lambda: menu_painted(menu[0], menu_picture))
        print(f"menu picture {menu_picture}: {painted}")
        # The fourth entry, 150 %, from the keyboard (the menu holds the focus, its first entry
        # is current when it opens).
        run("xdotool", "key", "--delay", "50", "Down", "Down", "Down", "Return")
        width, height = (round(side * 1.5 / 2) for side in DESIGN)
        print(f"zoom 150 %: {zoomed(width, height).group(0)}")
        poll("the menu gone", lambda: not [w for w in top_windows() if w[4] and w[1] != "Ombrivox"])

        # The per-user data folder is the brand's folder in the data home.
        picture = os.path.join(data, "Brisvane", "SCREENSHOTS", "Ombrivox", "Ombrivox00.png")

        def written():
            try:
                with Image.open(picture) as image:
                    return image.size
            except (OSError, SyntaxError):
                return None

        def quick_screenshot():
            # As with the menu, a click that comes while the editor is still taking its new
            # size is lost, so it is repeated until the picture is written; a click that
            # opened the menu instead closes it first.
            for _ in range(6):
                if [w for w in top_windows() if w[4] and w[1] != "Ombrivox"]:
                    run("xdotool", "key", "Escape")
                    poll("the menu gone", lambda: not [w for w in top_windows() if w[4] and w[1] != "Ombrivox"])
                run("xdotool", "keydown", "ctrl", "keydown", "shift")
                run("xdotool", "mousemove", str(BACKGROUND[0]), str(BACKGROUND[1] * 3 // 2), "click", "3")
                run("xdotool", "keyup", "shift", "keyup", "ctrl")
                try:
                    return poll("the quick screenshot", written, 15.0)
                except SystemExit:
                    continue
            raise SystemExit("FAILED: the quick screenshot")

        size = quick_screenshot()
        with Image.open(picture) as image:
            if image.convert("L").getextrema()[0] == image.convert("L").getextrema()[1]:
                raise SystemExit("FAILED: the screenshot is of one colour")
        if size != (width, height):
            raise SystemExit(f"FAILED: the screenshot is {size[0]}x{size[1]}")
        print(f"screenshot SCREENSHOTS/Ombrivox/Ombrivox00.png {size[0]}x{size[1]}")

        # The first entry, 50 %, is the menu's command 0: a choice like any other.
        open_menu()
        run("xdotool", "key", "Return")
        print(f"zoom 50 %: {zoomed(*(side // 4 for side in DESIGN)).group(0)}")
        if process.poll() is not None:
            raise SystemExit("FAILED: the host ended early")
    finally:
        xpoll.stop(process, LIMIT)


def main():
    xpoll.each_plugin(sys.argv, __doc__, "ombrivox-menu-", check, "settings menu checked")


if __name__ == "__main__":
    main()
