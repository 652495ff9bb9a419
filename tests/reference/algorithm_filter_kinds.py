# usage: algorithm_filter_kinds.py IMPULSE RATE EFFECT FREQUENCY Q GAIN OUT
# IMPULSE holds our filter's impulse response as raw float32. The same cookbook filter is
# run by sox (EFFECT: lowpass, highpass, bandpass, bandreject, equalizer, bass, treble) on a
# unit impulse, and designed again from the cookbook formulas and evaluated with
# scipy.signal.freqz. OUT gets, as float64, the worst magnitude difference in dB of ours
# against sox and against scipy from 10 Hz to 0.45 x RATE (where a reference lies below
# -60 dB, the difference of the linear magnitudes counts instead, in dB of full scale).
import subprocess, sys, tempfile, os
import numpy as np
from scipy import signal as ss

ours = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
rate, effect = float(sys.argv[2]), sys.argv[3]
f0, q, gain = float(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6])
n = len(ours)

impulse = np.zeros(n, dtype=np.float32)
# A quarter, scaled back afterwards: sox clips its output at full scale.
impulse[0] = 0.25
with tempfile.TemporaryDirectory() as d:
    src, dst = os.path.join(d, 'in.raw'), os.path.join(d, 'out.raw')
    impulse.tofile(src)
    args = {'equalizer': [str(f0), '%.17gq' % q, str(gain)],
            'bass': [str(gain), str(f0), '%.17gq' % q],
            'treble': [str(gain), str(f0), '%.17gq' % q]}.get(effect, [str(f0), '%.17gq' % q])
    raw = ['-t', 'raw', '-r', str(int(rate)), '-e', 'floating-point', '-b', '32', '-c', '1']
    subprocess.run(['/usr/bin/sox', '-D'] + raw + [src] + raw + [dst, effect] + args, check=True)
    sox = np.fromfile(dst, dtype=np.float32).astype(np.float64) * 4

# The cookbook designs.
w0 = 2 * np.pi * f0 / rate
cw, sw = np.cos(w0), np.sin(w0)
alpha = sw / (2 * q)
A = 10 ** (gain / 40)
if effect == 'lowpass':
    b, a = [(1 - cw) / 2, 1 - cw, (1 - cw) / 2], [1 + alpha, -2 * cw, 1 - alpha]
elif effect == 'highpass':
    b, a = [(1 + cw) / 2, -(1 + cw), (1 + cw) / 2], [1 + alpha, -2 * cw, 1 - alpha]
elif effect == 'bandpass':
    b, a = [alpha, 0, -alpha], [1 + alpha, -2 * cw, 1 - alpha]
elif effect == 'bandreject':
    b, a = [1, -2 * cw, 1], [1 + alpha, -2 * cw, 1 - alpha]
elif effect == 'equalizer':
    b, a = [1 + alpha * A, -2 * cw, 1 - alpha * A], [1 + alpha / A, -2 * cw, 1 - alpha / A]
else:
    s = 1 if effect == 'treble' else -1
    r = 2 * np.sqrt(A) * alpha
    b = [A * ((A + 1) + s * (A - 1) * cw + r), -2 * s * A * ((A - 1) + s * (A + 1) * cw),
         A * ((A + 1) + s * (A - 1) * cw - r)]
    a = [(A + 1) - s * (A - 1) * cw + r, 2 * s * ((A - 1) - s * (A + 1) * cw),
         (A + 1) - s * (A - 1) * cw - r]

freqs = np.fft.rfftfreq(n, 1 / rate)
band = (freqs >= 10) & (freqs <= 0.45 * rate)
H = np.abs(np.fft.rfft(ours))[band]
_, Hd = ss.freqz(b, a, worN=freqs[band], fs=rate)


def worst(reference):
    reference = np.abs(reference)
    quiet = reference < 1e-3
    db = np.abs(20 * np.log10(np.maximum(H, 1e-30) / np.maximum(reference, 1e-30)))
    db[quiet] = 20 * np.log10(1 + np.abs(H - reference)[quiet])
    return float(np.max(db))


np.array([worst(np.fft.rfft(sox)[band]), worst(Hd)], dtype=np.float64).tofile(sys.argv[7])
