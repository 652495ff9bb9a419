# usage: k_weighting_published.py FREQUENCY...
# The ITU-R BS.1770 pre-filter as published for 48 kHz (shelf, then the RLB high-pass).
import sys
import numpy as np
from scipy import signal
f = np.array([float(a) for a in sys.argv[1:]])
h = np.ones(len(f), dtype=complex)
for b, a in (([1.53512485958697, -2.69169618940638, 1.19839281085285],
              [1.0, -1.69065929318241, 0.73248077421585]),
             ([1.0, -2.0, 1.0], [1.0, -1.99004745483398, 0.99007225036621])):
    h *= signal.freqz(b, a, worN=f, fs=48000.0)[1]
for v in 20 * np.log10(np.abs(h)):
    print(repr(float(v)))
