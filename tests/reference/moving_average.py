# usage: moving_average.py X LENGTHS OUT
# numpy: the mean of the last N values (zeros before the start) by convolution, set to 0
# where negative, and the mean of the magnitudes over the same window (the error scale).
import sys
import numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
out = []
for n in (int(v) for v in sys.argv[2].split(',')):
    window = np.ones(n)
    out.append(np.maximum(np.convolve(x, window)[:len(x)] / n, 0.0))
    out.append(np.convolve(np.abs(x), window)[:len(x)] / n)
np.concatenate(out).tofile(sys.argv[-1])
