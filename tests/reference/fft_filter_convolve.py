# usage: fft_filter_convolve.py DATA N LENGTHS ITEMS OUT
# numpy.convolve in float64 of each segment, the full result (end - start + L - 1 values).
import sys
import numpy as np
data = np.fromfile(sys.argv[1], dtype=np.float64)
n = int(sys.argv[2])
lengths = [int(v) for v in sys.argv[3].split(',')]
x = data[:n]
kernels = []
at = n
for L in lengths:
    kernels.append(data[at:at + L])
    at += L
out = []
for item in sys.argv[4].split(';'):
    k, s, e = map(int, item.split(','))
    out.append(np.convolve(x[s:e], kernels[k]))
np.concatenate(out).astype(np.float64).tofile(sys.argv[5])
