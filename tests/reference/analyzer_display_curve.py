# usage: analyzer_display_curve.py RATE N LEVELS COUNT, or analyzer_display_curve.py INPUT RATE N LEVELS
# COUNT OUTPUT
# The analyzer's display spectrum of COUNT samples of a 1 kHz sine, float32(sin(2 pi 1000 n /
# RATE)), or of the raw float32 samples of INPUT, written from the description of the analysis: frames of N samples without overlap,
# a Hann window of N points, |rfft(x w)| / sum(w) per bin, the last frame of each level, each
# level's bins mapped onto its share of 1024 log-spaced points from 20 Hz to 20 kHz
# (interpolated in the log domain where points are closer than a bin, else the maximum of the
# bins a point covers), and with LEVELS = 5 the five levels, each the previous one low-passed
# by four half-band sections and decimated by 2, joined in the log domain with linear fades.
# Above 100 kHz the input first passes four sections at 24.9 kHz and keeps every D-th sample.
# Prints 1024 numbers, one a line, or writes them to OUTPUT as raw float64.
import sys
import numpy as np
from scipy import signal as ss

from log_frequency_map import mapper, points

Q = [2.5629154477, 0.8999762231, 0.6013448869, 0.5097955791]


def lowpass(f, rate):
    # The analog second-order low-pass at the pre-warped frequency, bilinear-mapped.
    wc = 2 * rate * np.tan(np.pi * f / rate)
    sos = []
    for q in Q:
        b, a = ss.bilinear([wc * wc], [1, wc / q, wc * wc], fs=rate)
        sos.append(np.concatenate([b, a]))
    return np.array(sos)


def spectrum(frame):
    n = len(frame)
    w = np.hanning(n)
    return (np.abs(np.fft.rfft(frame * w))[: n // 2] / w.sum()).astype(np.float64)


files = len(sys.argv) == 7
args = sys.argv[2:6] if files else sys.argv[1:5]
rate, n, levels, count = float(args[0]), int(args[1]), int(args[2]), int(args[3])
if files:
    x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)[:count]
else:
    x = np.sin(2 * np.pi * 1000 * np.arange(count) / rate).astype(np.float32).astype(np.float64)
d = 1
if rate > 100000:
    r = int(rate)
    q = r // 50000
    d = q if r < 150000 else 1 << (q - 1).bit_length()
    if rate / d < 50000:
        d //= 2
    x = ss.sosfilt(lowpass(24900, float(np.float32(rate))), x)[::d]
work_rate = rate / d
full = points(1024, 20, 20000)
if levels == 1:
    out = mapper(spectrum(x[len(x) - len(x) % n - n: len(x) - len(x) % n]), n, work_rate, full)
else:
    bounds = [1023, 818, 613, 408, 203, 0, 0]
    logs = np.zeros(1024)
    stream = x
    half = lowpass(1, 4)
    lrate = work_rate
    for k in range(5):
        s, e = bounds[k + 2], bounds[k]
        frames = len(stream) // n
        frame = stream[(frames - 1) * n: frames * n]
        t = np.zeros(1024)
        t[s:e + 1] = mapper(spectrum(frame), n, lrate, points(e - s + 1, float(full[s]), float(full[e])))
        t = np.log(np.maximum(t, 1e-10))
        if k > 0:
            t[s:e + 1] += k * 0.31622776
        if k < 4:
            c = bounds[k + 1] - s + 1
            t[s:s + c] *= np.arange(c) / c
        if k > 0:
            f0 = bounds[k + 1]
            c = e - f0 + 1
            t[f0:f0 + c] *= 1 - np.arange(c) / c
        logs[s:e + 1] += t[s:e + 1]
        stream = ss.sosfilt(half, stream[: frames * n])[::2]
        lrate /= 2
    out = np.exp(logs)
if files:
    np.asarray(out, dtype=np.float64).tofile(sys.argv[6])
else:
    print("\n".join(repr(float(v)) for v in out))
