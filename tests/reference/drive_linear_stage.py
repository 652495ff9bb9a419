# usage: drive_linear_stage.py SIGNAL RATE MAKEUP
# The drive stage at drive 0, where it is linear: without and with oversampling
# (zero-stuffing with gain 8, the 16th-order Butterworth low-pass at 8 times the rate twice,
# every eighth sample), the make-up gain, the 10 Hz Butterworth high-pass. One line each.
import sys
import numpy as np
from scipy import signal
x = np.array([float(v) for v in sys.argv[1].split()])
rate, makeup = float(sys.argv[2]), float(sys.argv[3])
for over in (0, 1):
    y = x.copy()
    if over:
        up = np.zeros(8 * len(x)); up[::8] = 8 * x
        sos = signal.butter(16, min(rate / 2, 20000), fs=8 * rate, output='sos')
        y = signal.sosfilt(sos, signal.sosfilt(sos, up))[::8]
    y = y * makeup
    y = signal.sosfilt(signal.butter(2, 10, 'high', fs=rate, output='sos'), y)
    print(' '.join(repr(float(v)) for v in y))
