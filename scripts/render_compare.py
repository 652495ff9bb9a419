#!/usr/bin/python3
"""Renders a fixed set through the command-line host, offline, into a folder, or compares such
renders with a folder made before (from another build), to show that a change leaves every
render bit-identical.

  scripts/render_compare.py FOLDER [--build build/release] [--against OTHER] [--jobs 5]

The set: the sixteen modes at A/B 0, 0.5 and 1 in blocks of 1, 32, 37 and 256, and each mode
with dense A/B and Mode automation (scripts/realtime_offline_sweep.py's) in blocks of 32, 37
and 256, each through the VST3 bundle and the VST2 library. With --against, every render of
FOLDER is compared with OTHER's of the same name and the differing ones are listed with the
first frame that differs.
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from realtime_offline_sweep import automation, read_wav  # noqa: E402

RATE = 48000


def cases():
    for kind in ("vst3", "vst2"):
        for mode in range(16):
            for ab in (0.0, 0.5, 1.0):
                for block in (1, 32, 37, 256):
                    yield ("%s-m%d-ab%g-b%d" % (kind, mode, ab, block), kind, mode, ab, block, False)
            for block in (32, 37, 256):
                yield ("%s-m%d-auto-b%d" % (kind, mode, block), kind, mode, 0.5, block, True)


def render(host, plugins, folder, case):
    name, kind, mode, ab, block, automated = case
    seconds = 3.0 if automated else (0.25 if block == 1 else 1.0)
    out = os.path.join(folder, name + ".wav")
    args = [host, plugins[kind], "--offline", "--signal", "sine:220", "--sidechain-signal", "noise",
            "--seconds", str(seconds), "--block", str(block), "--rate", str(RATE),
            "--param", "Mode=%r" % (mode / 15.0), "--param", "A/B=%r" % ab, "--output", out]
    if automated:
        for param, value, frame in automation(mode, seconds, True):
            args += ["--param-at", "%s=%r@%d" % (param, value, frame)]
    result = subprocess.run(args, capture_output=True, text=True)
    if result.returncode != 0:
        return name, "render failed: " + result.stderr.strip()[:200]
    np.save(os.path.join(folder, name + ".npy"), read_wav(out))
    os.remove(out)
    return name, None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--against", default="")
    parser.add_argument("--jobs", type=int, default=5)
    o = parser.parse_args()
    host = os.path.join(o.build, "tools/host/ombrivox-host")
    bundle = os.path.join(o.build, "Ombrivox.vst3")
    os.makedirs(o.folder, exist_ok=True)
    library = os.path.join(o.folder, "Ombrivox.so")
    if os.path.lexists(library):
        os.remove(library)
    os.symlink(os.path.abspath(os.path.join(bundle, "Contents/x86_64-linux/Ombrivox.so")), library)
    plugins = {"vst3": bundle, "vst2": library}
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=o.jobs) as pool:
        for name, error in pool.map(lambda c: render(host, plugins, o.folder, c), list(cases())):
            if error:
                print(name, error)
                failed += 1
    os.remove(library)
    if not o.against:
        print("rendered, %d failed" % failed)
        return 1 if failed else 0
    differ = 0
    total = 0
    for case in cases():
        name = case[0]
        total += 1
        a = np.load(os.path.join(o.folder, name + ".npy"))
        b = np.load(os.path.join(o.against, name + ".npy"))
        if a.shape != b.shape:
            print("%s: shapes %s and %s" % (name, a.shape, b.shape))
            differ += 1
            continue
        rows = np.nonzero(np.any(a.view(np.uint32) != b.view(np.uint32), axis=1))[0]
        if rows.size:
            print("%s: differs from frame %d" % (name, rows[0]))
            differ += 1
    print("%d of %d renders differ, %d failed" % (differ, total, failed))
    return 1 if differ or failed else 0


if __name__ == "__main__":
    sys.exit(main())
