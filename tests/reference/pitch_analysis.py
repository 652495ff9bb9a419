# usage: pitch_analysis.py SPECTRA N KEPT FIRST END PASSES RATE OUT
# Phases, instantaneous frequencies and harmonic-product magnitudes of two consecutive
# frames, in float64 from the same packed spectra (SPECTRA: raw float32, OUT: raw float64).
import sys
import numpy as np
src, dst = sys.argv[1], sys.argv[8]
n, kept, first, end, passes, rate = (float(a) for a in sys.argv[2:8])
n, kept, first, end, passes = int(n), int(kept), int(first), int(end), int(passes)
half = n // 2
frames = np.fromfile(src, dtype=np.float32).astype(np.float64).reshape(-1, n)
advance = 2 * np.pi - 2 * np.pi * kept / n
width = rate / n
prev = np.zeros(half)
freq = np.zeros(half)
out = []
for frame in frames:
    x = frame[0::2] + 1j * frame[1::2]
    ph = np.arctan2(x.imag, x.real)
    k = np.arange(first, min(end, half))
    d = ph[k] - (prev[k] + k * advance)
    prev[k] = ph[k]
    w = d - 2 * np.pi * np.round(d / (2 * np.pi))
    margin = np.full(half, -1.0)
    margin[k] = np.pi - np.abs(w)
    freq[k] = (w / advance + k) * width
    m = np.abs(x)
    peak = m.max()
    for i in range(1, passes + 1):
        u = half >> i
        prod = (m[0:2*u:2] + m[1:2*u:2]) * m[:u]
        m[:u] = prod * peak / max(prod.max(), 1e-10)
    m[half >> passes:] = 0
    out += [ph, freq.copy(), margin, m, np.array([peak])]
np.concatenate(out).astype(np.float64).tofile(dst)
