# usage: low_pass_design.py ITEMS
# The designs against numpy: sinc taps sin(pi w i) / (pi i) with w = 2 fc / fs, times the
# Kaiser window of the effective length (I0 from numpy, centre E // 2, beta from 170 dB),
# zero outside. Tolerance 2e-7: the taps are stored as floats of magnitude at most w.
import sys
import numpy as np
beta = 0.1102 * 170.0 - 0.95874
for item in sys.argv[1].split(';'):
    fc, fs, L, E, win = item.split(',')
    fc, fs, L, E, win = float(fc), float(fs), int(L), int(E), int(win)
    w = 2 * fc / fs
    h = np.zeros(L)
    c = L // 2
    i = np.arange(1, E // 2 + 1, dtype=float)
    h[c] = w
    h[c + 1:c + E // 2 + 1] = np.sin(np.pi * w * i) / (np.pi * i)
    h[c - E // 2:c] = h[c + 1:c + E // 2 + 1][::-1]
    if win:
        n = np.arange(E, dtype=float)
        r = 1 - 4 * (n - E // 2) ** 2 / E ** 2
        h[c - E // 2:c + E // 2 + 1] *= np.i0(beta * np.sqrt(np.maximum(0, r))) / np.i0(beta)
    print(' '.join(repr(float(v)) for v in h))
