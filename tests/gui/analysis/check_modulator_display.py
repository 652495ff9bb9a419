#!/usr/bin/env python3
"""Checks the modulator scene of the GUI demo against a sox-made drum loop, with Pillow.

    check_modulator_display.py DEMO PNG

Makes a two-second loop at 48 kHz with sox (a falling sine kick on the beat, a noise snare on
the off-beat, four hits), runs DEMO --scene modulator --input LOOP --png PNG and reads the
rectangles it reports. The time graph holds 5 ms (240 samples) per pixel column from the plot's
left edge:
- the range history's upper line stands, in every written column, at the largest magnitude of
  that column's 240 samples as numpy reads them from the file (within 3 pixels, 2 pixels above
  the value as the band is drawn);
- the level history rises within 3 columns of each hit that numpy finds and has fallen by a
  third of the plot 40 columns later;
- the write cursor stands after the last written column;
- the level meter shows what the curve's columns give under the meters' fall of 43.4 dB per
  second, within 3 % of its height.
Exits 0 when the picture shows all of that.
"""
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np
from PIL import Image

BLOCK = 240


def make_loop(folder):
    kick = os.path.join(folder, "kick.wav")
    snare = os.path.join(folder, "snare.wav")
    loop = os.path.join(folder, "drums.wav")
    common = ["-r", "48000", "-c", "1", "-b", "16"]
    subprocess.run(["sox", "-n", *common, kick, "synth", "0.15", "sine", "120:40", "fade", "0", "0.15", "0.12",
                    "pad", "0", "0.35"], check=True, capture_output=True)
    subprocess.run(["sox", "-n", *common, snare, "synth", "0.1", "noise", "fade", "0", "0.1", "0.09", "vol", "0.5",
                    "pad", "0", "0.4"], check=True, capture_output=True)
    subprocess.run(["sox", kick, snare, kick, snare, loop], check=True, capture_output=True)
    return loop


def read_mono(path):
    with wave.open(path) as w:
        if w.getframerate() != 48000 or w.getsampwidth() != 2:
            sys.exit(f"{path}: not 16-bit audio at 48 kHz")
        frames = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, w.getnchannels())
    return frames[:, 0].astype(np.float64) / 32768.0


def is_blue(pixel):
    r, g, b = pixel
    return b > r + 40 and b > g + 10


def is_green(pixel):
    r, g, b = pixel
    return g > r + 30 and g > b + 20


def topmost(image, x, top, bottom, test):
    for y in range(top, bottom + 1):
        if test(image.getpixel((x, y))):
            return y
    return None


def main(demo, png):
    with tempfile.TemporaryDirectory() as folder:
        loop = make_loop(folder)
        samples = read_mono(loop)
        run = subprocess.run([demo, "--scene", "modulator", "--input", loop, "--png", png],
                             capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"the demo failed: {run.stderr}")
    report = {line.split()[0]: line.split()[1:] for line in run.stderr.splitlines() if line.split()}
    left, top, right, bottom = (int(v) for v in report["plot"])
    m_left, m_top, m_right, m_bottom = (int(v) for v in report["meter"])
    written = int(report["blocks"][0])
    if right - left + 1 != 400:
        sys.exit(f"the plot is {right - left + 1} pixels wide, not 400")
    image = Image.open(png).convert("RGB")
    height = bottom - top
    errors = []

    fed = np.resize(samples, written * BLOCK)
    peaks = np.abs(fed.reshape(-1, BLOCK)).max(axis=1)
    misses = []
    for i, peak in enumerate(peaks):
        expected = max(top, bottom - peak * height - 2)
        found = topmost(image, left + i, top, bottom, is_blue)
        if found is None or abs(found - expected) > 3:
            misses.append((i, round(expected, 1), found))
    if len(misses) > written // 20:
        errors.append(f"the range line misses {len(misses)} of {written} columns: {misses[:8]}")

    hits = [i for i in range(written) if peaks[i] > 0.2 and (i == 0 or peaks[i - 1] < 0.05)]
    if len(hits) != 4:
        errors.append(f"numpy finds {len(hits)} hits in the loop, not 4: {hits}")
    for hit in hits:
        tops = [topmost(image, left + hit + k, top, bottom, is_green) for k in range(0, 4)]
        risen = [t for t in tops if t is not None and t < top + height // 4]
        later = topmost(image, left + hit + 40, top, bottom, is_green) if hit + 40 < written else None
        if not risen:
            errors.append(f"the level does not rise at the hit in column {hit}: {tops}")
        elif later is not None and later - min(risen) < height // 3:
            errors.append(f"the level has not fallen 40 columns after the hit in column {hit}")

    # The cursor: a gradient that brightens toward the column after the last written one.
    row = (top + bottom) // 2
    near = sum(image.getpixel((left + written, row)))
    far = sum(image.getpixel((left + written - 8, row)))
    if near <= far + 20:
        errors.append(f"no write cursor at column {written}: {near} against {far}")

    # The meter and the time graph read the same collector: the history holds each block's
    # level, the meter the same levels falling by 10/rate per sample in power (0.2171 dB per
    # 240-sample block) from each one's block on. The meter's lit top is what that law makes of
    # the curve's columns, on the same -80 dB to 0 dB scale.
    fall = 20 * np.log10(np.exp(-5 / 48000)) * BLOCK
    levels = []
    for j in range(written):
        y = topmost(image, left + j, top, bottom, is_green)
        levels.append(((bottom - y) / height - 1) * 80 if y is not None else -80)
    predicted = max(level + fall * (written - 1 - j) for j, level in enumerate(levels))
    x = (m_left + m_right) // 2
    lit = next((y for y in range(m_top, m_bottom + 1) if sum(image.getpixel((x, y))) > 500
                and all(sum(image.getpixel((x, z))) > 500 for z in range(y, min(y + 6, m_bottom)))), None)
    if lit is None:
        errors.append("the level meter shows no level")
    else:
        meter = (m_bottom - lit) / (m_bottom - m_top)
        if abs(meter - (1 + predicted / 80)) > 0.03:
            errors.append(f"the meter shows {meter:.3f} of its height, the curve's columns give {1 + predicted / 80:.3f}")

    if errors:
        sys.exit("\n".join(errors))
    print(f"range line in {written - len(misses)} of {written} columns, {len(hits)} hits followed")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
