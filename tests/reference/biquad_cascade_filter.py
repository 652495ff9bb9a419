# usage: biquad_cascade_filter.py FILE
# The reference: scipy.signal.lfilter for one section, sosfilt for a cascade, float64, from
# silence. A line is the section count, five numbers per section (b0 b1 b2 fa1 fa2), then
# the input.
import sys
import numpy as np
from scipy import signal as ss
for line in open(sys.argv[1]):
    v = [float(t) for t in line.split()]
    n = int(v[0]); c = np.array(v[1:1 + 5 * n]).reshape(n, 5); x = np.array(v[1 + 5 * n:])
    if n == 1:
        y = ss.lfilter(c[0, :3], [1, -c[0, 3], -c[0, 4]], x)
    else:
        sos = np.column_stack([c[:, 0], c[:, 1], c[:, 2], np.ones(n), -c[:, 3], -c[:, 4]])
        y = ss.sosfilt(sos, x)
    print(' '.join(repr(t) for t in y))
