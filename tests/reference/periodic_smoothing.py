# usage: periodic_smoothing.py SIGNAL TAPS OUT
# SIGNAL and TAPS hold raw float32 values; OUT receives, as raw float64, the circular
# convolution of one period of the signal with the taps, centred on each sample:
# scipy.ndimage.convolve1d with mode 'wrap'.
import sys
import numpy as np
from scipy import ndimage

x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
h = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
ndimage.convolve1d(x, h, mode="wrap").astype(np.float64).tofile(sys.argv[3])
