# usage: sos_filter.py SECTIONS INPUT
# scipy's sosfilt: SECTIONS holds one section a line (b0 b1 b2 a0 a1 a2), INPUT one sample a
# line; prints one output sample a line.
import sys, numpy as np
from scipy.signal import sosfilt
sos = np.array([[float(t) for t in l.split()] for l in open(sys.argv[1]) if l.strip()])
x = np.array([float(l) for l in open(sys.argv[2]) if l.strip()])
for v in sosfilt(sos, x):
    print(repr(float(v)))
