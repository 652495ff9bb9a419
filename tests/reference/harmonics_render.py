# usage: harmonics_render.py MAGNITUDES PHASES COUNT NORMALIZE OUT
# The additive wave of the signal generator's Harmonics mode by numpy's inverse real FFT:
# harmonic k (1 .. COUNT) with magnitude m (squared) and phase a (periods) is the bin
# m sin(2 pi a) - i m cos(2 pi a), computed in single precision as the generator does; the
# 8192-point irfft of the bins is then normalised as the generator normalises (NORMALIZE 1:
# to peak 1; 0: times 4096 when that keeps the peak at 1 or less, else to peak 1).
import sys

import numpy as np

m = np.fromfile(sys.argv[1], dtype=np.float32)
a = np.fromfile(sys.argv[2], dtype=np.float32)
count = int(sys.argv[3])
normalize = sys.argv[4] == "1"
k = np.arange(count)
power = (m[:count] * m[:count]).astype(np.float32)
angle = (np.float32(2 * np.pi) * a[:count]).astype(np.float32)
bins = np.zeros(4097, dtype=np.complex128)
bins[k + 1] = (power * np.sin(angle)).astype(np.float64) - 1j * (power * np.cos(angle)).astype(np.float64)
x = np.fft.irfft(bins, 8192)
peak = np.max(np.abs(x))
if normalize:
    x = x / peak if peak > 1e-10 else x
else:
    x = x * 4096 if 4096 * peak <= 1 else x / peak
x.astype(np.float64).tofile(sys.argv[5])
