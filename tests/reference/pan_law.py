"""The pan law of the modules' panorama ramp, on one stereo sample (0.6, -0.3) in float32.

For each level in dB (6, 0, -3) and pan position, prints the left and right result.
"""
import numpy as np

l, r = np.float32(0.6), np.float32(-0.3)
for level in (6.0, 0.0, -3.0):
    c = 10 ** ((level - 6) / 20)
    for p in (-1.0, -0.6, -0.25, 0.3, 0.75, 1.0):
        k = 1 + (c - 1) * abs(p)
        if p >= 0:
            L, R = l * (1 - p) * k, (r + l * p) * k
        else:
            L, R = (l - r * p) * k, r * (1 + p) * k
        print(repr(float(L)), repr(float(R)))
