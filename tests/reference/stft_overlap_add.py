# usage: stft_overlap_add.py X N OVERLAP SYNTH OUT
# The same process in float64: the window is scipy's Hann with the complementary correction
# made in float32 as ours is, and the hook halves the spectrum and clears every bin above N/8.
import sys
import numpy as np
from scipy.signal import windows
n, overlap, synth = int(sys.argv[2]), float(sys.argv[3]), sys.argv[4] == '1'
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
k = max(0, min(n - 1, int(overlap * n)))
h = n - k
w = windows.hann(n, sym=True).astype(np.float32)
w[:n // 2] = np.float32(1) - w[n // 2:]
w = w.astype(np.float64)
gain = (1.0 - overlap) / (np.sum(w * w) if synth else np.sum(w))
padded = np.concatenate([np.zeros(k), x])
out = np.zeros(len(x))
for f in range(len(x) // h):
    s = np.fft.rfft(padded[f * h:f * h + n] * w) * 0.5
    s[n // 8 + 1:] = 0
    y = np.fft.irfft(s, n) * n * gain
    if synth:
        y *= w
    t0 = f * h + h
    m = min(n, len(x) - t0)
    if m > 0:
        out[t0:t0 + m] += y[:m]
out.tofile(sys.argv[5])
