# usage: fir_accumulate.py X H Y HISTORY CASES OUT
# Per case: y0 + convolution of the history-and-block with the taps, then the sums of the
# terms' magnitudes (the scale of the rounding error). Each case's data starts at the running
# offset of its lengths in the three input files.
import sys
import numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
h = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
y = np.fromfile(sys.argv[3], dtype=np.float32).astype(np.float64)
history = int(sys.argv[4])
out = []
xa = ha = ya = 0
for case in sys.argv[5].split(';'):
    taps, n = (int(v) for v in case.split(':'))
    xs, hs, ys = x[xa:xa + history + n], h[ha:ha + taps], y[ya:ya + n]
    full = np.convolve(xs, hs)[history:history + n]
    scale = np.convolve(np.abs(xs), np.abs(hs))[history:history + n]
    out.extend(ys + full)
    out.extend(np.abs(ys) + scale)
    xa, ha, ya = xa + history + n, ha + taps, ya + n
np.array(out, dtype='<f8').tofile(sys.argv[-1])
