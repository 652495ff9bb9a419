# usage: eq_designs.py FILE
# Designs every case through scipy: the second-order types as the bilinear transform of
# their analog prototypes prewarped at the centre frequency, the analog-matched peak as its
# analog prototype itself, the one-pole types from their pole, the cut stages from
# scipy.signal.butter. Prints one line of magnitudes in dB per case.
import sys
import numpy as np
from scipy import signal

def analog(t, g, q):
    A = 10 ** (g / 40)
    r = np.sqrt(A) / q
    return {
        0: ([1, A / q, 1], [1, 1 / (A * q), 1]),
        1: ([1, A / q, 1], [1, 1 / (A * q), 1]),
        2: ([A, A * r, A * A], [A, r, 1]),
        3: ([A * A, A * r, A], [1, r, A]),
        4: ([0, 0, 1], [1, 1 / q, 1]),
        5: ([1, 0, 0], [1, 1 / q, 1]),
        8: ([0, 1 / q, 0], [1, 1 / q, 1]),
        9: ([1, 0, 1], [1, 1 / q, 1]),
        10: ([1, -1 / q, 1], [1, 1 / q, 1]),
    }[t]

def scaled(p, w0):
    return [p[0] / w0 ** 2, p[1] / w0, p[2]]

def response(t, g, f, fs, q, freqs):
    if t in (6, 7):
        x = np.exp(-2 * np.pi * f / fs)
        if t == 6:
            b, a = [1 - x], [1, -x]          # unity at 0 Hz
        else:
            b, a = [1, -1], [1, -x]
            b = np.array(b) / abs(signal.freqz(b, a, worN=[fs / 2], fs=fs)[1][0])  # unity at Nyquist
        return signal.freqz(b, a, worN=freqs, fs=fs)[1]
    nb, na = analog(t, g, q)
    if t == 1:
        w0 = 2 * np.pi * f
        return signal.freqs(scaled(nb, w0), scaled(na, w0), worN=2 * np.pi * np.asarray(freqs))[1]
    w0 = 2 * fs * np.tan(np.pi * f / fs)
    b, a = signal.bilinear(scaled(nb, w0), scaled(na, w0), fs=fs)
    return signal.freqz(b, a, worN=freqs, fs=fs)[1]

lines = open(sys.argv[1]).read().split('\n')
for line in lines:
    if not line.strip():
        continue
    v = line.split()
    kind, t, g, f, fs, q, sections = v[0], int(v[1]), float(v[2]), float(v[3]), float(v[4]), float(v[5]), int(v[6])
    freqs = [float(x) for x in v[7:]]
    if kind == 'band':
        h = response(t, g, f, fs, q, freqs) ** sections
    elif kind == 'solo':
        h = response(t, 20 * np.log10(10 ** (g / 20) + 1), f, fs, q, freqs) - 1
    elif kind == 'cut':
        btype = 'highpass' if t == 5 else 'lowpass'
        if sections == 1:  # the slope code
            h = response(7 if t == 5 else 6, 0, f, fs, q, freqs)
        else:
            sos = signal.butter(2 * (sections - 1), f, btype=btype, fs=fs, output='sos')
            h = signal.sosfreqz(sos, worN=freqs, fs=fs)[1]
    m = np.maximum(np.abs(h), 1e-10)
    print(' '.join(repr(float(x)) for x in 20 * np.log10(m)))
