# usage: convolve.py X H OUT
# np.convolve(x, h)[:len(x)] in float64 (through the FFT for long impulses).
import sys
import numpy as np
from scipy import signal
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
h = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
if len(h) * len(x) > 4e8:
    y = signal.fftconvolve(x, h)[:len(x)]
else:
    y = np.convolve(x, h)[:len(x)]
y.astype(np.float64).tofile(sys.argv[3])
