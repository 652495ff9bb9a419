#!/usr/bin/python3
"""The plug-in's editor in Ardour 7's GUI, for both kinds, on an X display of its own.

A session with two tracks, the VST3 plug-in inserted on the first and the VST2 one on the
second, is made with Ardour's Lua session tool and opened in Ardour's GUI with the Dummy
backend. The mixer opens, a double click on each strip's plug-in entry opens the plug-in's
window, and a root screenshot shows it. Each editor, drawn through OpenGL (a new user's
default), is compared over the whole picture with the command-line host's screenshot of the
same editor drawn in software: every channel of every pixel within a small tolerance and the
mean difference nearly 0. The meters are compared too: on Ardour's silent input, as in the
host without audio, they show their floor.

Usage: ardour_gui_check.py HOST BUNDLE [OUTPUT_DIR]
  HOST    the command-line host (build/test/tools/host/ombrivox-host)
  BUNDLE  the VST3 bundle (build/.../Ombrivox.vst3); its binary is also the VST2 plug-in
  OUTPUT_DIR keeps the screenshots (default: a temporary folder that is removed)

A library built with AddressSanitizer cannot load into Ardour (its runtime would have to come
first); use one built without the sanitizers (build/release). The check skips (exit 77) where
Ardour, Xvfb or xdotool is missing. Every wait polls with a generous limit.
"""
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

import xpoll

LIMIT = 180.0
ARDOUR_LIB = "/usr/lib/ardour7"
ARDOUR_BINARY = None  # found below: ardour-7.*
DESIGN_SIZE = (600, 600)  # the editor at 100 % and 96 DPI
# Every channel of every pixel of an OpenGL editor within this of the software picture, and
# the mean difference of all channels below MEAN (antialiased edges differ a little between
# the drawers, the whole picture not at all).
TOLERANCE = 12
MEAN = 1.0

SESSION_SCRIPT = r"""
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:start(false)
local s = create_session(arg[1], "check", 48000)
for i = 1, 2 do
  local t = s:new_audio_track(2, 2, nil, 1, "T" .. i, ARDOUR.PresentationInfo.max_order,
                              ARDOUR.TrackMode.Normal, true)
  -- A placeholder the check replaces in the session file by the plug-in: the session tool
  -- does not read VST caches.
  local p = ARDOUR.LuaAPI.new_plugin(s, "ACE Amplifier", ARDOUR.PluginType.Lua, "")
  t:front():add_processor_by_index(p, 0, nil, true)
end
s:save_state("", false, false, false, false, false)
close_session()
"""


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(77)


def poll(what, probe, limit=LIMIT):
    return xpoll.poll(what, probe, limit)


run = xpoll.run


def fail(reason):
    raise SystemExit(f"FAILED: {reason}")






def windows(env):
    """{name: (id, x, y, width, height)} of the visible named windows."""
    found = {}
    for window in run("xdotool", "search", "--onlyvisible", "--name", ".", env=env).split():
        name = run("xdotool", "getwindowname", window, env=env).strip()
        geometry = run("xdotool", "getwindowgeometry", window, env=env)
        place = re.search(r"Position: (-?\d+),(-?\d+)", geometry)
        size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
        if place and size:
            found.setdefault(name, []).append(
                (window, int(place.group(1)), int(place.group(2)), int(size.group(1)), int(size.group(2))))
    return found


def start_display(processes):
    """An Xvfb server of its own, whose display number the server picks and writes once it
    takes connections: a number chosen here before the server starts could be taken by any
    other X server starting at the same moment."""
    reading, writing = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writing), "-screen", "0", "1600x1200x24", "-dpi", "96",
                             "-nolisten", "tcp"], pass_fds=(writing,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    processes.append(xvfb)
    os.close(writing)
    with os.fdopen(reading) as numbers:
        ready, _, _ = select.select([numbers], [], [], 60)
        number = numbers.readline().strip() if ready else ""
    if not number.isdigit():
        fail("Xvfb did not start")
    return number


def make_session(scratch, env, vst3_uid, vst2_uid):
    script = os.path.join(scratch, "session.lua")
    with open(script, "w") as f:
        f.write(SESSION_SCRIPT)
    folder = os.path.join(scratch, "session")
    subprocess.run(["ardour7-lua", script, folder], env=env, capture_output=True, timeout=LIMIT)
    path = os.path.join(folder, "check.ardour")
    if not os.path.exists(path):
        fail("the session tool made no session")
    import xml.etree.ElementTree as ET
    tree = ET.parse(path)
    placeholders = [p for p in tree.iter("Processor") if p.get("type") == "luaproc"]
    if len(placeholders) != 2:
        fail("the session has no placeholder plug-ins")
    for processor, (kind, uid) in zip(placeholders, (("vst3", vst3_uid), ("lxvst", vst2_uid))):
        processor.set("type", kind)
        processor.set("unique-id", uid)
        processor.set("name", "Ombrivox")
        for child in list(processor):
            if child.tag in ("luaproc", "Controllable", "Automation"):
                processor.remove(child)
    tree.write(path, xml_declaration=True, encoding="UTF-8")
    return path


def scan(scanner, target, env, pattern):
    """Ardour's own scanner writes its cache; the plug-in's id from its report."""
    out = subprocess.run([os.path.join(ARDOUR_LIB, scanner), "-v", "-f", target], env=env,
                         capture_output=True, text=True, timeout=LIMIT)
    match = re.search(pattern, out.stdout + out.stderr)
    if not match:
        fail(f"{scanner} found no plug-in in {target}:\n{out.stdout}{out.stderr}")
    return match.group(1)


def compare(picture, reference):
    """(largest channel difference, mean channel difference, whether both are within bounds)."""
    from PIL import Image, ImageChops
    a = Image.open(picture).convert("RGB")
    b = Image.open(reference).convert("RGB")
    if a.size != b.size:
        fail(f"{picture} is {a.size}, the host's editor {b.size}")
    channels = [value for pixel in ImageChops.difference(a, b).getdata() for value in pixel]
    largest = max(channels)
    mean = sum(channels) / len(channels)
    return largest, mean, largest <= TOLERANCE and mean < MEAN


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    host, bundle = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    keep = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    binaries = sorted(f for f in os.listdir(ARDOUR_LIB) if re.fullmatch(r"ardour-7\.[0-9.]+.*", f)) \
        if os.path.isdir(ARDOUR_LIB) else []
    for tool in ("Xvfb", "xdotool", "import", "ardour7-lua"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed")
    if not binaries:
        skip("Ardour 7 is not installed")
    library = os.path.join(bundle, "Contents", "x86_64-linux", "Ombrivox.so")
    if "libasan" in run("ldd", library):
        fail("the library is built with AddressSanitizer, which Ardour cannot load")

    scratch = tempfile.mkdtemp(prefix="ombrivox-ardour-")
    output = keep or scratch
    os.makedirs(output, exist_ok=True)
    processes = []
    try:
        home = os.path.join(scratch, "home")
        config = os.path.join(home, ".config")
        os.makedirs(os.path.join(config, "ardour7"))
        # The marker of a user who has run Ardour 7 before: no first-run wizard.
        open(os.path.join(config, "ardour7", ".a7"), "w").close()
        vst3 = os.path.join(home, ".vst3", "Ombrivox.vst3", "Contents", "x86_64-linux")
        vst2 = os.path.join(home, ".lxvst")
        os.makedirs(vst3)
        os.makedirs(vst2)
        os.symlink(library, os.path.join(vst3, "Ombrivox.so"))
        os.symlink(library, os.path.join(vst2, "Ombrivox.so"))
        # Only these folders are searched, so no other plug-in of the machine is scanned.
        with open(os.path.join(config, "ardour7", "config"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<Ardour>\n  <Config>\n'
                    f'    <Option name="plugin-path-lxvst" value="{vst2}"/>\n'
                    f'    <Option name="plugin-path-vst3" value="{os.path.dirname(os.path.dirname(os.path.dirname(vst3)))}"/>\n'
                    '  </Config>\n</Ardour>\n')
        # The Dummy backend only: Ardour hides it from its setup beside real backends, and
        # shows it when it is started from its source tree, which the themes path tells.
        dll = os.path.join(scratch, "dll")
        os.makedirs(os.path.join(dll, "backends"))
        for entry in os.listdir(ARDOUR_LIB):
            if entry != "backends":
                os.symlink(os.path.join(ARDOUR_LIB, entry), os.path.join(dll, entry))
        os.symlink(os.path.join(ARDOUR_LIB, "backends", "libdummy_audiobackend.so"),
                   os.path.join(dll, "backends", "libdummy_audiobackend.so"))

        display = start_display(processes)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=config,
                   XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local"),
                   DISPLAY=f":{display}", GTK_PATH=f"/etc/ardour7:{ARDOUR_LIB}", LD_LIBRARY_PATH=ARDOUR_LIB,
                   ARDOUR_DATA_PATH="/usr/share/ardour7", ARDOUR_CONFIG_PATH="/etc/ardour7",
                   ARDOUR_DLL_PATH=dll, ARDOUR_SELF="ardour", VAMP_PATH=f"{ARDOUR_LIB}/vamp",
                   UBUNTU_MENUPROXY="",
                   ARDOUR_THEMES_PATH=f"/usr/share/ardour7/themes:{scratch}/gtk2_ardour")
        env.pop("LD_PRELOAD", None)
        env.pop("OMBRIVOX_DATA_HOME", None)

        vst3_uid = scan("ardour-vst3-scanner", os.path.dirname(os.path.dirname(vst3)), env, r'VST3Info uid="([0-9A-F]+)"')
        vst2_uid = scan("ardour-vst-scanner", os.path.join(vst2, "Ombrivox.so"), env, r'VST2Info id="(\d+)"')
        print(f"scanned: VST3 {vst3_uid}, VST2 {vst2_uid}")

        # The host's picture of the same editor, drawn in software.
        reference = os.path.join(output, "host-editor.png")
        host_home = os.path.join(scratch, "hosthome")
        os.makedirs(os.path.join(host_home, "data", "Brisvane"))
        with open(os.path.join(host_home, "data", "Brisvane", "GPU.xml"), "w") as f:
            f.write('<GPU Enable="0"/>\n')
        host_env = dict(env, LD_LIBRARY_PATH="", HOME=host_home, OMBRIVOX_DATA_HOME=os.path.join(host_home, "data"))
        subprocess.run([host, bundle, "--editor", "--screenshot", reference, "--seconds", "2"],
                       env=host_env, capture_output=True, timeout=LIMIT)
        if not os.path.exists(reference):
            fail("the command-line host wrote no screenshot")

        session = make_session(scratch, env, vst3_uid, vst2_uid)
        log = open(os.path.join(output, "ardour.log"), "w")
        ardour = subprocess.Popen([os.path.join(ARDOUR_LIB, binaries[-1]), "-n", "-a", session],
                                  env=env, stdout=log, stderr=subprocess.STDOUT, cwd=scratch)
        processes.append(ardour)

        def main_window():
            listed = windows(env)
            if "Missing Plugins" in listed:
                fail("Ardour does not find the plug-ins")
            if ardour.poll() is not None:
                fail(f"Ardour ended ({ardour.returncode})")
            return listed.get("check - Ardour")

        editor_window = poll("Ardour's session window", main_window)[0]
        time.sleep(1)
        # The mixer: the "Mix" button at the top right of the session window.
        run("xdotool", "mousemove", str(editor_window[1] + editor_window[3] - 23), str(editor_window[2] + 72),
            "click", "1", env=env)

        def mixer_shown():
            shot = os.path.join(scratch, "mixer.png")
            run("import", "-window", "root", shot, env=env)
            return os.path.exists(shot) and find_strip_entries(shot)

        entries = poll("the mixer's strips with the plug-in", mixer_shown, 60)
        print(f"mixer strips' plug-in entries at {entries}")

        results = []
        for kind, (x, y) in zip(("VST3", "VST"), entries):
            title = f"T{len(results) + 1}: Ombrivox (by Brisvane) [{kind}]"
            run("xdotool", "mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1", env=env)

            def opened():
                listed = windows(env)
                frame = listed.get(title)
                editors = [w for w in listed.get("Ombrivox", []) if frame and
                           frame[0][1] <= w[1] < frame[0][1] + frame[0][3] and frame[0][2] <= w[2]]
                return (frame[0], editors[0]) if frame and editors else None

            frame, editor = poll(f"the {kind} plug-in window", opened, 60)
            # The editor paints on its own timer: wait for its pixels to stand still.
            shot = os.path.join(output, f"ardour-{kind.lower()}-root.png")
            crop = os.path.join(output, f"ardour-{kind.lower()}-editor.png")

            def painted():
                run("import", "-window", "root", shot, env=env)
                run("convert", shot, "-crop", f"{editor[3]}x{editor[4]}+{editor[1]}+{editor[2]}", "+repage",
                    crop, env=env)
                if not os.path.exists(crop):
                    return None
                largest, mean, within = compare(crop, reference)
                last[:] = [largest, mean]
                return (largest, mean) if within else None

            last = [None, None]
            try:
                largest, mean = poll(f"the {kind} editor's pixels", painted, 60)
            except SystemExit:
                fail(f"the {kind} editor differs from the host's software picture by up to {last[0]}, "
                     f"{last[1]} on average ({crop})")
            print(f"{kind}: window '{title}' {frame[3]}x{frame[4]} at {frame[1]},{frame[2]}; editor "
                  f"{editor[3]}x{editor[4]} at {editor[1]},{editor[2]}; within {largest} of the host's "
                  f"software picture, {mean:.3f} on average, meters included")
            if (editor[3], editor[4]) != DESIGN_SIZE:
                fail(f"the {kind} editor is {editor[3]}x{editor[4]}")
            results.append(kind)
            # Out of the way of the next strip.
            run("xdotool", "windowmove", frame[0], "900", "500", env=env)
            time.sleep(0.5)
        if ardour.poll() is not None:
            fail("Ardour ended with an editor open")
        print("Ardour shows both editors")
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(scratch, ignore_errors=True)


def find_strip_entries(shot):
    """The centres of the mixer strips' plug-in entries, left to right: Ardour draws a
    plug-in's entry in a strip's processor box as a dark red bar (105, 49, 49), a fader's blue."""
    from PIL import Image
    image = Image.open(shot).convert("RGB")
    width, height = image.size
    pixels = image.load()
    points = [(x, y) for y in range(0, min(height, 600), 2) for x in range(0, min(width, 1600), 2)
              if all(abs(c - r) < 12 for c, r in zip(pixels[x, y], (105, 49, 49)))]
    groups = []
    for x, y in sorted(points):
        if groups and x - groups[-1][-1][0] <= 6:
            groups[-1].append((x, y))
        else:
            groups.append([(x, y)])
    bars = [g for g in groups if len(g) >= 40]
    if len(bars) < 2:
        return None
    centres = []
    for g in bars[:2]:
        xs = sorted(p[0] for p in g)
        ys = sorted(p[1] for p in g)
        centres.append((xs[len(xs) // 2], ys[len(ys) // 2]))
    return centres


if __name__ == "__main__":
    main()
