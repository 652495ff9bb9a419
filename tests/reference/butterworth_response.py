# usage: butterworth_response.py IMPULSE... CASES OUT
# The magnitude of measured impulse responses (raw float32, one file each) against scipy's
# Butterworth filters: CASES holds one "order kind frequency rate" per file, separated by
# ';' (kind 'low' or 'high'). Writes per case the largest difference in dB where the
# reference is above -60 dB and the measured gain in dB at the cut-off (raw float64).
import sys
import numpy as np
from scipy import signal as ss
files, cases = sys.argv[1:-2], sys.argv[-2].split(';')
results = []
for path, case in zip(files, cases):
    h = np.fromfile(path, dtype=np.float32).astype(np.float64)
    order, kind, f, fs = case.split()
    order, f, fs = int(order), float(f), float(fs)
    grid = np.geomspace(10, 0.49 * fs, 400)
    _, ours = ss.freqz(h, worN=grid, fs=fs)
    _, ref = ss.sosfreqz(ss.butter(order, f, kind, fs=fs, output='sos'), worN=grid, fs=fs)
    loud = 20 * np.log10(np.abs(ref)) > -60
    err = np.max(np.abs(20 * np.log10(np.abs(ours[loud]) / np.abs(ref[loud]))))
    _, at = ss.freqz(h, worN=[f], fs=fs)
    results += [err, 20 * np.log10(np.abs(at[0]))]
np.array(results).tofile(sys.argv[-1])
