# usage: biquad_smoother.py FILE
# Each line of FILE: gain, coefficient, state, then the input; prints the one-pole smoother
# y = g x + c y[-1], from y[-1] = s, by scipy.signal.lfilter.
import sys
import numpy as np
from scipy import signal as ss
for line in open(sys.argv[1]):
    v = [float(t) for t in line.split()]
    g, c, s = v[:3]; x = np.array(v[3:])
    y, _ = ss.lfilter([g], [1.0, -c], x, zi=[c * s])
    print(' '.join(repr(t) for t in y))
