# usage: rfft_packed.py VALUES [N]
# numpy.fft.rfft of the comma-separated values zero-padded to N points (512 when not given),
# in the packed layout: DC, Nyquist, then re and im of bins 1 .. N/2 - 1.
import sys
import numpy as np
h = np.array([float(v) for v in sys.argv[1].split(',')])
n = int(sys.argv[2]) if len(sys.argv) > 2 else 512
X = np.fft.rfft(h, n)
packed = [X[0].real, X[n // 2].real]
for k in range(1, n // 2):
    packed += [X[k].real, X[k].imag]
print(' '.join(repr(float(v)) for v in packed))
