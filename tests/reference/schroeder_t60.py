# usage: schroeder_t60.py RESPONSE RATE
# The T60 of an impulse response (raw float32) by Schroeder's backward integration, fitted
# from -5 to -35 dB.
import sys, numpy as np
h = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
rate = float(sys.argv[2])
e = np.cumsum((h * h)[::-1])[::-1]
db = 10 * np.log10(e / e[0] + 1e-300)
i = np.nonzero((db <= -5) & (db >= -35))[0]
slope = np.polyfit(i / rate, db[i], 1)[0]
print(-60.0 / slope)
