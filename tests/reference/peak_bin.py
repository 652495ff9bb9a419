# usage: peak_bin.py SIGNAL RATE OUT
# SIGNAL: raw float32. Writes, as float64, the frequency in Hz of the largest bin of
# numpy.fft.rfft over the signal's second half (Hann-windowed) and the bin width.
import sys
import numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
rate = float(sys.argv[2])
tail = x[len(x) // 2:]
spectrum = np.abs(np.fft.rfft(tail * np.hanning(len(tail))))
freqs = np.fft.rfftfreq(len(tail), 1 / rate)
np.array([freqs[int(np.argmax(spectrum))], freqs[1]], dtype=np.float64).tofile(sys.argv[3])
