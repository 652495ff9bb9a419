# usage: freqshift_sidebands.py SIGNAL RATE FREQUENCY SHIFT OUT
# SIGNAL: raw float32 output of a frequency shifter fed a sine of FREQUENCY Hz. Writes, as
# float64: the frequency of the spectrum's largest peak (Hz, Hann-windowed rfft of the
# signal's second half), the level of the wanted sideband FREQUENCY + SHIFT relative to that
# of the image FREQUENCY - SHIFT in dB, and the wanted sideband's level against an
# independent single-sideband shift of the same sine (Re{hilbert(x) e^(j 2 pi SHIFT t)}) in dB.
import sys
import numpy as np
from scipy.signal import hilbert

y = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
rate, f, shift = float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
n = len(y)
t = np.arange(n) / rate
x = np.sin(2 * np.pi * f * t)
reference = np.real(hilbert(x) * np.exp(2j * np.pi * shift * t))
half = slice(n // 2, n)
window = np.hanning(n - n // 2)


def spectrum(v):
    return np.abs(np.fft.rfft(v[half] * window))


Y, R = spectrum(y), spectrum(reference)
freqs = np.fft.rfftfreq(n - n // 2, 1 / rate)


def level(S, at):
    k = int(round(at / (freqs[1] - freqs[0])))
    return np.max(S[max(k - 2, 0):k + 3])


peak = freqs[int(np.argmax(Y))]
image = 20 * np.log10(level(Y, f + shift) / max(level(Y, abs(f - shift)), 1e-30))
wanted = 20 * np.log10(level(Y, f + shift) / level(R, f + shift))
np.array([peak, image, wanted], dtype=np.float64).tofile(sys.argv[5])
