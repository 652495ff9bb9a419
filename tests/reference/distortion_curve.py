"""The amp transfer curve, built independently: scipy's cubic Hermite spline through the seven
knots of sin(h u) / h with their slopes, bias scaling, imperfection offsets and makeup gain,
continued by straight lines beyond -1 and 1.

Arguments: raw float64 u values, harshness, bias, imperfection, s1, s2, output path."""
import sys

import numpy as np
from scipy.interpolate import CubicHermiteSpline

u = np.fromfile(sys.argv[1], dtype=np.float64)
H, b, c, s1, s2 = (float(v) for v in sys.argv[2:7])
a = H * H
h = (np.pi / 2 - 1e-10) * a + 1e-10
knots = np.array([-1, -2 / 3, -1 / 3, 0, 1 / 3, 2 / 3, 1])
y = np.sin(h * knots) / h
s = np.cos(h * knots)
y[3], s[3] = 0.0, 1.0
if abs(b) >= 1e-10:
    f = 0.1 + 0.9 * max(1 - abs(b), 0)
    side = slice(0, 3) if b > 0 else slice(4, 7)
    y[side] *= f
    s[side] *= f
gain = 10 ** ((4 * a + 6 * abs(b)) / 20)
if abs(c) >= 1e-10:
    K, I = 0.1 * c, 0.05 * c
    L, J = I * s1, I * s2
    y += np.array([0, -K, K, 0, -K, K, 0])
    s += np.array([0.01 * L, J, -L, 0, -J, L, 0.01 * J])
    s[3] = 1 + L - J
spline = CubicHermiteSpline(knots, y, s)
out = np.where(u <= -1, y[0] + s[0] * (u + 1), np.where(u >= 1, y[6] + s[6] * (u - 1), spline(np.clip(u, -1, 1))))
(gain * out).astype(np.float64).tofile(sys.argv[7])
