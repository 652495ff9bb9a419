# Imported by the reference scripts that read a periodic table: linear and Catmull-Rom
# interpolation of the 8192 points at table positions, by numpy and by scipy's cubic Hermite
# spline with the tangents (t[i+1] - t[i-1]) / 2.
import numpy as np
from scipy.interpolate import CubicHermiteSpline

class Table:
    def __init__(self, period):
        n = len(period)
        self.n = n
        ext = np.concatenate([period[-1:], period, period[:2]]).astype(np.float64)
        x = np.arange(-1, n + 2, dtype=np.float64)
        tangents = np.zeros_like(ext)
        tangents[1:-1] = (ext[2:] - ext[:-2]) / 2
        self.spline = CubicHermiteSpline(x, ext, tangents)
        self.points = ext[1:n + 2]

    def read(self, phase, cubic):
        pos = np.mod(np.asarray(phase, dtype=np.float64) * self.n, self.n)
        if cubic:
            return self.spline(pos)
        return np.interp(pos, np.arange(self.n + 1, dtype=np.float64), self.points)
