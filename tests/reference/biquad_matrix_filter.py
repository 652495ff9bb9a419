# usage: biquad_matrix_filter.py FILE
# The section rows against the recursion's impulse response (lfilter([1], [1, -fa1, -fa2])),
# the combined rows against scipy running the fourth-order filter from each unit history
# (lfiltic) for four samples, and the merged coefficients against numpy's polynomial product.
import sys
import numpy as np
from scipy import signal as ss
for line in open(sys.argv[1]):
    v = line.split(); kind = v[0]; c = [float(t) for t in v[1:]]
    if kind == 'section':
        h = ss.lfilter([1.0], [1.0, -c[0], -c[1]], [1.0, 0, 0, 0, 0])
        print(' '.join(repr(t) for t in h))
    elif kind == 'combine':
        p, q = c[:5], c[5:]
        b = np.polymul(p[:3], q[:3]); a = np.polymul([1, -p[3], -p[4]], [1, -q[3], -q[4]])
        print(' '.join(repr(t) for t in list(b) + list(-a[1:])))
    else:
        b = c[:5]; a = [1.0] + [-t for t in c[5:]]
        rows = []
        for r in range(12):
            xp = np.zeros(4); yp = np.zeros(4); xn = np.zeros(4)
            if r < 4: xp[r] = 1
            elif r < 8: xn[r - 4] = 1
            else: yp[r - 8] = 1
            y, _ = ss.lfilter(b, a, xn, zi=ss.lfiltic(b, a, yp, xp))
            rows += list(y)
        print(' '.join(repr(t) for t in rows))
