# usage: crossover_bands.py SUM BAND0 RATE SPLIT SECTIONS OUT
# SUM: raw float32 impulse response of a crossover's summed bands; BAND0: of its lowest band
# alone (two bands split at SPLIT Hz). Writes, as float64: the worst deviation of |FFT(SUM)|
# from 1 in dB up to 0.45 x RATE, and, for SECTIONS > 0, the worst difference in dB between
# |FFT(BAND0)| and the Linkwitz-Riley low-pass |H|^2 of scipy's Butterworth of order
# 2 x SECTIONS down to -60 dB (0 when SECTIONS is 0).
import sys
import numpy as np
from scipy import signal as ss

total = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
band0 = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
rate, split, sections = float(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5])
freqs = np.fft.rfftfreq(len(total), 1 / rate)
keep = (freqs > 0) & (freqs <= 0.45 * rate)
flat = float(np.max(np.abs(20 * np.log10(np.abs(np.fft.rfft(total))[keep]))))
lr = 0.0
if sections > 0:
    sos = ss.butter(2 * sections, split, fs=rate, output='sos')
    _, h = ss.sosfreqz(sos, worN=freqs[keep], fs=rate)
    reference = np.abs(h) ** 2
    ours = np.abs(np.fft.rfft(band0))[keep]
    loud = reference > 1e-3
    lr = float(np.max(np.abs(20 * np.log10(ours[loud] / reference[loud]))))
np.array([flat, lr], dtype=np.float64).tofile(sys.argv[6])
