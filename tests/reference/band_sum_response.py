# usage: band_sum_response.py SUM RATE DELAY OUT
# The sum of a crossover's band impulse responses (raw float32): writes the largest deviation
# of its magnitude from 0 dB between 20 Hz and 0.45 x RATE (scipy.signal.freqz), and the
# largest difference of the sum from a unit impulse at DELAY samples (raw float64).
import sys
import numpy as np
from scipy import signal as ss
h = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
fs, delay = float(sys.argv[2]), int(sys.argv[3])
grid = np.geomspace(20, 0.45 * fs, 500)
_, H = ss.freqz(h, worN=grid, fs=fs)
flat = np.max(np.abs(20 * np.log10(np.abs(H))))
d = np.zeros_like(h)
if 0 <= delay < len(h):
    d[delay] = 1
np.array([flat, np.max(np.abs(h - d))]).tofile(sys.argv[4])
