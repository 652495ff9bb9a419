# usage: resample_cubic.py SOURCE CASES
# The reference: scipy's cubic Hermite spline with the tangents (s[i+1] - s[i-1]) / 2 (the
# Catmull-Rom spline) through the source, the guard sample in front at x = -1, read at the
# 32.32 positions, zeros from the first uncounted position on.
import sys
import numpy as np
from scipy.interpolate import CubicHermiteSpline
s = np.array([float(v) for v in sys.argv[1].split(',')])
x = np.arange(-1, len(s) - 1, dtype=float)
tangents = np.zeros_like(s)
tangents[1:-1] = (s[2:] - s[:-2]) / 2
spline = CubicHermiteSpline(x, s, tangents)
for case in sys.argv[2].split(';'):
    count, start, step, limit = case.split(':')
    count, start, step, limit = int(count), float(start), float(step), int(limit)
    p, d, top = int(start * 2**32), int(step * 2**32), limit * 2**32
    counted = []
    for i in range(count):
        q = p + d
        if q > top:
            break
        counted.append(p)
        p = q
    out = [float(spline(v / 2**32)) for v in counted] + [0.0] * (count - len(counted))
    print(' '.join(repr(v) for v in out))
