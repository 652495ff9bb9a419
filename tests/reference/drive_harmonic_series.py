# usage: drive_harmonic_series.py SIGNAL CASES
# numpy's chebval evaluates each T_n directly; the shift subtracts T_n(0).
import sys
import numpy as np
from numpy.polynomial import chebyshev as C
xs = np.array([float(v) for v in sys.argv[1].split()])
for case in sys.argv[2].split(';'):
    scale, *c = [float(v) for v in case.split()]
    orders = [n for n in range(2, 6) if abs(c[n - 1]) > 1e-8]
    N = max(orders) if orders else (1 if abs(c[0]) > 1e-8 else 0)
    x = scale * xs
    if N == 0: y = np.zeros_like(x)
    elif N == 1: y = c[0] * x
    else:
        X = np.clip(x, -1, 1)
        y = c[0] * x
        for n in range(2, N + 1):
            unit = [0] * n + [1]
            y = y + c[n - 1] * (C.chebval(X, unit) - C.chebval(0.0, unit))
    print(' '.join(repr(float(v)) for v in y))
