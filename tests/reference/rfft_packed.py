# usage: rfft_packed.py TAPS
# numpy.fft.rfft of the taps zero-padded to 512 points, in the packed layout: DC, Nyquist,
# then re and im of bins 1 .. 255.
import sys
import numpy as np
h = np.array([float(v) for v in sys.argv[1].split(',')])
X = np.fft.rfft(h, 512)
packed = [X[0].real, X[256].real]
for k in range(1, 256):
    packed += [X[k].real, X[k].imag]
print(' '.join(repr(float(v)) for v in packed))
