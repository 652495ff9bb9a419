"""One line of a spectrogram picture, 1024 pixels over 20 Hz to 20 kHz, from an audio file.

usage: frequency_picture_column.py FILE CENTRE N FLOOR TOP

Reads the first channel of FILE with libsndfile (python3-soundfile) as float32 and models the
line centred on frame CENTRE: N samples from CENTRE - N/2 (zero-padded at the buffer's ends,
the copy stopping before CENTRE + N/2 - 1), a Hann window of N points, |rfft(x w)| / sum(w)
for the first N/2 bins, those bins mapped onto 1024 log-spaced points from 20 Hz to 20 kHz
(interpolated in the log domain, with a Catmull-Rom cubic beside a local maximum, where points
are closer than a bin; else the mean of the bins a point covers), the magnitudes held to the
amplitudes of FLOOR and TOP dB, in dB, normalised to 0..1 over FLOOR..TOP, and coloured
through the five-colour ramp (colour i at level i / 5, levels from 0.8 up the last one;
a blend weight of 0 or 255 gives the stop itself).
Prints the 1024 colours as unsigned integers (bytes blue, green, red, alpha), one a line.
"""
import sys

import numpy as np
import soundfile

from log_frequency_map import mapper, points

COLORS = [0x00000000, 0xFF143C78, 0xFFBE6E00, 0xFFFFBE00, 0xFFFFFFFF]

path = sys.argv[1]
centre, n = int(sys.argv[2]), int(sys.argv[3])
floor, top = float(sys.argv[4]), float(sys.argv[5])
top = max(top, floor + 1)
samples, rate = soundfile.read(path, dtype="float32", always_2d=True)
x = samples[:, 0].astype(np.float64)
half = n // 2
frame = np.zeros(n)
begin, end = max(centre - half, 0), min(len(x), centre + half - 1)
if end > begin:
    offset = begin - (centre - half)
    frame[offset : offset + end - begin] = x[begin:end]
w = np.hanning(n)
bins = np.abs(np.fft.rfft(frame * w))[:half] / w.sum()

m = mapper(bins, n, rate, points(1024, 20.0, 20000.0), peaks=False)

lo, hi = 10 ** (floor / 20), 10 ** (top / 20)
level = (20 * np.log10(np.maximum(np.clip(m, lo, hi), 1e-15)) - floor) / (top - floor)
for value in level:
    s = min(max(value * 5, 0.0), 4.0)
    c = min(int(s), 3)
    weight = int(np.round((s - c) * 255))
    c0, c1 = COLORS[c], COLORS[c + 1]
    if weight in (0, 255):
        print(c1 if weight == 255 else c0)
        continue
    colour = 0
    for shift in (0, 8, 16, 24):
        colour |= (((c1 >> shift & 255) * weight + (c0 >> shift & 255) * (255 - weight)) >> 8) << shift
    print(colour)
