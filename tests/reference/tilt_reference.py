# usage: tilt_reference.py CASE...
# Each case "tilt:rate:values": the n bin values, bin k at k rate / (2 n) Hz, each raised by
# the tilt in dB per octave above 20 Hz, in float64.
import sys
import numpy as np
for case in sys.argv[1:]:
    tilt, rate, values = case.split(':')
    x = np.array([float(v) for v in values.split(',')])
    n = len(x)
    ratio = np.maximum(np.arange(n) * float(rate) / (40.0 * n), 1.0)
    y = x * ratio ** (float(tilt) * np.log2(10.0) / 20.0)
    print(' '.join(repr(float(v)) for v in y))
