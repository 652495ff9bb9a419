# usage: moving_average_centred.py SOURCE CASES OUT
# The centred boxcar with zeros outside the block and the divisor w everywhere: w samples
# from j - floor(w / 2) to j + ceil(w / 2) - 1. Per case the averages, then the mean of the
# magnitudes in the window (the running sums' error scale).
import sys
import numpy as np
src = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
out = []
at = 0
for case in sys.argv[2].split(';'):
    n, w = (int(v) for v in case.split(':'))
    s = src[at:at + n]
    back, ahead = w // 2, (w + 1) // 2
    padded = np.concatenate([np.zeros(back), s, np.zeros(ahead)])
    kernel = np.ones(w)
    out.extend(np.convolve(padded, kernel, 'valid')[:n] / w)
    out.extend(np.convolve(np.abs(padded), kernel, 'valid')[:n] / w)
    at += n
np.array(out, dtype='<f8').tofile(sys.argv[-1])
