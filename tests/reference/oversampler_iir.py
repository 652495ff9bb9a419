# usage: oversampler_iir.py FILE
# Per case in FILE (a line "rate factor", the way up's and the round trip's impulse
# responses): how far they are from the 20th-order Butterworth scipy designs, the pass-band
# ripple, the level at the cut-off, the largest deviation from the design and the level an
# octave above, in dB.
import sys
import numpy as np
from scipy import signal
lines = open(sys.argv[1]).read().split('\n')
for i in range(0, len(lines) - 1, 3):
    rate, factor = [float(v) for v in lines[i].split()]
    factor = int(factor)
    up = np.array([float(v) for v in lines[i + 1].split()])
    through = np.array([float(v) for v in lines[i + 2].split()])
    fs = factor * rate
    fc = 20000.0 / 44100.0 * rate
    sos = signal.butter(20, fc, fs=fs, output='sos')
    x = np.zeros(len(up)); x[0] = factor
    ref_up = signal.sosfilt(sos, x)
    stuffed = np.zeros(factor * len(through)); stuffed[0] = factor
    ref_through = signal.sosfilt(sos, signal.sosfilt(sos, stuffed))[::factor]
    f = np.linspace(0, fs / 2, 8193)[1:]
    H = np.abs(signal.freqz(up / factor, worN=f, fs=fs)[1])
    ideal = np.abs(signal.sosfreqz(sos, worN=f, fs=fs)[1])
    band = f <= fc * 0.5
    ripple = np.max(np.abs(20 * np.log10(H[band])))
    at_cutoff = 20 * np.log10(np.abs(signal.freqz(up / factor, worN=[fc], fs=fs)[1][0]))
    live = ideal > 1e-5
    shape = np.max(np.abs(20 * np.log10(H[live] / ideal[live])))
    octave = -20 * np.log10(np.abs(signal.freqz(up / factor, worN=[min(2 * fc, fs / 2 * 0.99)], fs=fs)[1][0]))
    print(np.max(np.abs(up - ref_up)), np.max(np.abs(through - ref_through)), ripple, at_cutoff,
          shape, octave)
