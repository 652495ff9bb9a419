"""ombrivox-sampleinfo against sox, flac and metaflac.

usage: check_sampleinfo.py TOOL

Over the audio fixture matrix (tests/reference/sample_files.py), the rate, channel count and
frame count the tool prints must be what soxi reports (MP3 files are left out where this
sox has no MP3 handler); the FLAC it writes must pass `flac -t`, and metaflac's bits per
sample, rate and total samples must agree with what it printed; the WAV it writes must read
back through soxi with the same shape. A missing file must fail with status 1.
"""
import os
import subprocess
import sys
import tempfile

tool = sys.argv[1]
here = os.path.dirname(os.path.abspath(__file__))
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def out(*args):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout


with tempfile.TemporaryDirectory() as folder:
    listing = out("/usr/bin/python3", os.path.join(here, "..", "reference", "sample_files.py"), folder)
    sox_reads_mp3 = subprocess.run(["soxi", os.path.join(folder, "s.mp3")], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL).returncode == 0
    checked = 0
    for line in listing.splitlines():
        name = line.split()[0]
        path = os.path.join(folder, name)
        flac = os.path.join(folder, name + ".out.flac")
        wav = os.path.join(folder, name + ".out.wav")
        info = dict(l.split(": ", 1) for l in out(tool, path, "--flac", flac, "--wav", wav).splitlines() if ": " in l)
        rate, channels, frames = int(float(info["sample rate"])), int(info["channels"]), int(info["frames"])
        if not name.endswith(".mp3") or sox_reads_mp3:
            soxi = (int(float(out("soxi", "-r", path))), int(out("soxi", "-c", path)), int(out("soxi", "-s", path)))
            check(soxi == (rate, channels, frames), f"{name}: tool {rate} {channels} {frames}, soxi {soxi}")
            checked += 1
        check(subprocess.run(["flac", "-s", "-t", flac]).returncode == 0, f"{name}: flac -t")
        bits = 16 if int(info["source"].split("-")[0]) < 24 else 24
        meta = out("metaflac", "--show-bps", "--show-sample-rate", "--show-total-samples", flac).split()
        check(meta == [str(bits), str(rate), str(frames)], f"{name}: metaflac {meta}, tool {bits} {rate} {frames}")
        back = (int(float(out("soxi", "-r", wav))), int(out("soxi", "-c", wav)), int(out("soxi", "-s", wav)))
        check(back == (rate, channels, frames), f"{name}: written WAV {back}")
    check(checked >= 12, f"only {checked} files compared with soxi")
    missing = subprocess.run([tool, os.path.join(folder, "missing.wav")], stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True)
    check(missing.returncode == 1 and "could not be opened" in missing.stderr, "a missing file fails with status 1")

for f in failures:
    print("FAILED:", f)
sys.exit(1 if failures else 0)
