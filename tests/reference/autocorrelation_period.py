# usage: autocorrelation_period.py X LENGTH...
# The pitch tracker's autocorrelation period of each signal in float64 (X holds the signals'
# float32 samples one after the other, LENGTH each one's length): linear autocorrelation
# through an FFT of the padded length, divided by that length like the inverse transform.
# Prints the period and the bin count, or -1 -1 for silence.
import sys
import numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
pos = 0
for n in (int(a) for a in sys.argv[2:]):
    s = x[pos:pos + n]
    pos += n
    m = 2 * n
    if n > 1:
        m = 1 << (m - 1).bit_length()
    r = np.fft.irfft(np.abs(np.fft.rfft(s, m)) ** 2, m)
    if r[0] <= 1e-5:
        print(-1, -1)
        continue
    f = 1
    while f < n and not r[f] < 0: f += 1
    while f < n and not r[f] > 0: f += 1
    start = max(f, 3)
    if start >= n:
        p = start - 1
    else:
        seg = r[start:n]
        lo, hi = int(np.argmin(seg)), int(np.argmax(seg))
        p = start + (lo if abs(seg[lo]) >= abs(seg[hi]) else hi)
    print(p, n // p)
