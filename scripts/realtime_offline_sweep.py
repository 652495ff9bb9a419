#!/usr/bin/python3
"""Renders every mode with dense automation (A/B and Mode changes) through the command-line
host, offline once and in real time many times, through the VST3 bundle and the VST2 library,
and counts the real-time renders that differ from the offline one and where they start.

  scripts/realtime_offline_sweep.py [--build build/release] [--runs 10] [--jobs 6]
                                    [--modes 0,1,...] [--kinds vst3,vst2] [--seconds 3]
                                    [--ab ends|mid] [--fast] [--no-switches] [--keep FOLDER]

Each render starts in its mode at A/B 0.5; A/B moves every 20 ms (with --ab ends it touches 0
and 1, where one input's path goes unheard), and "Mode" goes to another mode and back three
times, each return 0.3 to 0.4 s after the switch (--no-switches leaves "Mode" alone); with
--fast it then goes away once more and comes back 10 ms later, while the chain it left still
fades out. With
--keep, the offline renders are kept in FOLDER and later offline renders are compared with
them ("OFFLINE CHANGED"), so that a change can be checked to leave offline renders as they
were. Needs an optimised build of the plug-in and the host (scripts/run makes one).

The real-time renders run back to back, far faster than real time (the host never sleeps),
several at once, on a machine that is loaded anyway. Prints one line per mode and kind:
the differing renders out of the runs and the blocks (of 256 frames) where they start.
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile

import numpy as np

RATE = 48000
BLOCK = 256


def automation(mode, seconds, ends, fast=False, switches=True):
    """The dense automation of a render that starts in mode: A/B every 20 ms (with ends, over
    values that touch both ends, where one input's path goes unheard), and Mode away and back
    (slow and fast returns)."""
    frames = int(seconds * RATE)
    changes = []
    if ends:
        values = [0.0, 0.25, 0.5, 1.0, 0.75, 0.0, 0.0, 0.5, 1.0, 1.0, 0.3, 0.0, 0.6, 0.9, 0.1]
    else:
        values = [0.1, 0.25, 0.5, 0.9, 0.75, 0.2, 0.15, 0.5, 0.85, 0.9, 0.3, 0.1, 0.6, 0.9, 0.1]
    step = RATE // 50
    k = 0
    for frame in range(step // 3, frames, step):
        changes.append(("A/B", values[k % len(values)], frame))
        k += 1
    m = mode / 15.0
    away = [((mode + 5) % 16) / 15.0, ((mode + 3) % 16) / 15.0, ((mode + 9) % 16) / 15.0]
    plan = [(0.50, away[0]), (0.80, m), (1.30, away[1]), (1.70, m), (2.10, away[2]), (2.50, m)]
    if fast:
        # Back before the switch's crossfade has ended: the outgoing chain is not ready again.
        plan += [(2.70, away[0]), (2.71, m)]
    for at, value in plan if switches else []:
        frame = int(at * RATE) + 37
        if frame < frames:
            changes.append(("Mode", value, frame))
    changes.sort(key=lambda c: c[2])
    return changes


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    # RIFF, then chunks; the data chunk holds 32-bit floats.
    pos = 12
    channels = 2
    while pos + 8 <= len(data):
        name = data[pos:pos + 4]
        size = int.from_bytes(data[pos + 4:pos + 8], "little")
        body = data[pos + 8:pos + 8 + size]
        if name == b"fmt ":
            channels = int.from_bytes(body[2:4], "little")
        if name == b"data":
            return np.frombuffer(body, dtype="<f4").reshape(-1, channels)
        pos += 8 + size + (size & 1)
    raise RuntimeError("no data in " + path)


def render(host, plugin, mode, offline, seconds, out, ends, switches=True, fast=False):
    args = [host, plugin, "--signal", "sine:220", "--sidechain-signal", "noise", "--seconds", str(seconds),
            "--block", str(BLOCK), "--rate", str(RATE), "--param", "Mode=%r" % (mode / 15.0), "--param", "A/B=0.5",
            "--output", out]
    if offline:
        args.append("--offline")
    for name, value, frame in automation(mode, seconds, ends, fast=fast, switches=switches):
        args += ["--param-at", "%s=%r@%d" % (name, value, frame)]
    result = subprocess.run(args, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("render failed: %s\n%s" % (" ".join(args[:6]), result.stderr))
    audio = read_wav(out)
    os.remove(out)
    return audio, result.stderr


def first_difference(a, b):
    if a.shape != b.shape:
        return 0
    rows = np.nonzero(np.any(a != b, axis=1))[0]
    return int(rows[0]) if rows.size else -1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--modes", default=",".join(str(m) for m in range(16)))
    parser.add_argument("--kinds", default="vst3,vst2")
    parser.add_argument("--seconds", type=float, default=3.0)
    parser.add_argument("--ab", default="ends", choices=["ends", "mid"],
                        help="A/B automation that touches 0 and 1, or stays inside")
    parser.add_argument("--fast", action="store_true",
                        help="also away and back 10 ms later, before the switch's crossfade has ended")
    parser.add_argument("--no-switches", action="store_true", help="A/B automation alone, no Mode changes")
    parser.add_argument("--keep", default="", help="a folder for the offline renders (compared if present)")
    o = parser.parse_args()
    host = os.path.join(o.build, "tools/host/ombrivox-host")
    bundle = os.path.join(o.build, "Ombrivox.vst3")
    with tempfile.TemporaryDirectory(prefix="rtoff") as work:
        return sweep(o, host, bundle, work)


def sweep(o, host, bundle, work):
    library = os.path.join(work, "Ombrivox.so")
    os.symlink(os.path.abspath(os.path.join(bundle, "Contents/x86_64-linux/Ombrivox.so")), library)
    plugins = {"vst3": bundle, "vst2": library}
    modes = [int(m) for m in o.modes.split(",")]
    kinds = o.kinds.split(",")
    ends = o.ab == "ends"
    total_diff = 0
    total = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=o.jobs) as pool:
        for kind in kinds:
            for mode in modes:
                out = os.path.join(work, "%s-%d-off.wav" % (kind, mode))
                offline, _ = render(host, plugins[kind], mode, True, o.seconds, out, ends, not o.no_switches, o.fast)
                again, _ = render(host, plugins[kind], mode, True, o.seconds, out + ".2.wav", ends, not o.no_switches,
                                  o.fast)
                note = ""
                if first_difference(offline, again) >= 0:
                    note = " OFFLINE NOT REPRODUCIBLE"
                if o.keep:
                    kept = os.path.join(o.keep, "%s%s%s-%s-%d.npy" % (o.ab, "-a" if o.no_switches else "",
                                                                      "-fast" if o.fast and not o.no_switches else "",
                                                                      kind, mode))
                    if os.path.exists(kept):
                        if first_difference(np.load(kept), offline) >= 0:
                            note += " OFFLINE CHANGED"
                    else:
                        os.makedirs(o.keep, exist_ok=True)
                        np.save(kept, offline)
                jobs = [pool.submit(render, host, plugins[kind], mode, False, o.seconds,
                                    os.path.join(work, "%s-%d-rt%d.wav" % (kind, mode, r)), ends,
                                    not o.no_switches, o.fast)
                        for r in range(o.runs)]
                starts = []
                logs = []
                for job in jobs:
                    realtime, log = job.result()
                    at = first_difference(offline, realtime)
                    if at >= 0:
                        starts.append(at // BLOCK)
                        logs.append(log.strip().replace("\n", " | ")[:300])
                total_diff += len(starts)
                total += o.runs
                print("%s mode %2d: %d of %d differ, from blocks %s%s" %
                      (kind, mode, len(starts), o.runs, sorted(starts), note), flush=True)
                for log in logs:
                    if log:
                        print("    " + log, flush=True)
    print("all: %d of %d differ" % (total_diff, total))
    return 0


if __name__ == "__main__":
    sys.exit(main())
