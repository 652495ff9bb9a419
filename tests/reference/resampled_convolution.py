# usage: resampled_convolution.py X RESPONSE RATE OUT
# The response file decoded by libsndfile (python3-soundfile), its first channel resampled to
# RATE with scipy's polyphase resampler, and scipy.signal.fftconvolve(x, h)[:len(x)] in
# float64.
import fractions
import sys

import numpy as np
import soundfile
from scipy import signal

x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
h, rate = soundfile.read(sys.argv[2], dtype="float64", always_2d=True)
ratio = fractions.Fraction(int(sys.argv[3]), int(rate))
h = signal.resample_poly(h[:, 0], ratio.numerator, ratio.denominator)
signal.fftconvolve(x, h)[: len(x)].astype(np.float64).tofile(sys.argv[4])
