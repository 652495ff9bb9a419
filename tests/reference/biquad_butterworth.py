# usage: biquad_butterworth.py FILE
# Butterworth cascades from the Q table: section k of n as a low-pass or high-pass with the
# row's k-th Q equals scipy.signal.butter of order 2n, and the table equals the Q values of
# scipy.signal.buttap's poles, |p| / (2 |Re p|), highest first.
import sys
import numpy as np
from scipy import signal as ss
for line in open(sys.argv[1]):
    v = line.split()
    if v[0] == 'table':
        n = int(v[1]); table = np.array(list(map(float, v[2:])))
        p = ss.buttap(2 * n)[1]; p = p[p.imag > 0]
        qs = np.sort(np.abs(p) / (2 * np.abs(p.real)))[::-1]
        print(np.max(np.abs(table[:n] - qs)), np.max(np.abs(table[n:])) if n < 10 else 0.0)
        continue
    n, high = int(v[0]), v[1] == 'high'; f, fs = float(v[2]), float(v[3])
    c = np.array(list(map(float, v[4:]))).reshape(n, 5)
    sos = np.column_stack([c[:, 0], c[:, 1], c[:, 2], np.ones(n), -c[:, 3], -c[:, 4]])
    grid = np.append(np.geomspace(10, 0.4995 * fs, 96), f)
    _, ours = ss.sosfreqz(sos, worN=grid, fs=fs)
    _, ref = ss.sosfreqz(ss.butter(2 * n, f, 'high' if high else 'low', fs=fs, output='sos'), worN=grid, fs=fs)
    loud = np.abs(ref) > 1e-4
    err = np.max(np.abs(20 * np.log10(np.abs(ours[loud]) / np.abs(ref[loud]))))
    quiet = np.max(np.abs(ours[~loud] - ref[~loud])) if (~loud).any() else 0.0
    ph = np.max(np.abs(np.angle(ours[loud] / ref[loud]))) * 180 / np.pi
    print(err, ph, quiet)
