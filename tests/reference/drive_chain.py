# usage: drive_chain.py SIGNAL CASES
# The normalised curve of the drive stage (mode 0 u (u^2 + 27) / (9 u^2 + 27) at K 3, else
# atan at K 2 pi), the kernel's output stage, the odd-harmonic series, the clip.
import sys
import numpy as np
from numpy.polynomial import chebyshev as C
xs = np.array([float(v) for v in sys.argv[1].split()])
for case in sys.argv[2].split(';'):
    mode, drive, shape, mix, asym = case.split()
    mode, drive, shape, mix, asym = int(mode), float(drive), float(shape), float(mix), float(asym)
    if mode == 0:
        f, K = (lambda u: u * (u * u + 27) / (9 * u * u + 27)), 3.0
    else:
        f, K = np.arctan, 2 * np.pi
    v = np.abs(xs)
    y = np.where(v >= 1, 1.0, f(np.minimum(v, 1) * K) / f(K))
    s = np.copysign(y, xs)
    m = np.minimum(np.abs(s - xs), np.abs(s))
    w = xs * (1 - mix) + (s + asym * m * m) * mix if asym > 1e-8 else xs * (1 - mix) + s * mix
    D = drive * drive
    c = [1.0, 0.0, -shape * D, 0.0, D if mode < 2 else 1.2 * D]
    orders = [n for n in range(2, 6) if abs(c[n - 1]) > 1e-8]
    out = w.copy()
    if orders:
        X = np.clip(w, -1, 1)
        for n in range(2, max(orders) + 1):
            unit = [0] * n + [1]
            out = out + c[n - 1] * (C.chebval(X, unit) - C.chebval(0.0, unit))
    if mode >= 2: out = np.clip(out, -1, 1)
    print(' '.join(repr(float(v)) for v in out))
