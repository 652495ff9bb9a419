# usage: lfilter_sparse.py ORDER B A FILE
# scipy.signal.lfilter(b, a, x) of order ORDER, with B and A given as Python lists of (index,
# value) pairs of sparse taps and x read as text from FILE; prints the output on one line.
import ast, sys
import numpy as np
from scipy.signal import lfilter
n = int(sys.argv[1])
b = np.zeros(n + 1); a = np.zeros(n + 1)
for i, v in ast.literal_eval(sys.argv[2]): b[i] = v
for i, v in ast.literal_eval(sys.argv[3]): a[i] = v
x = np.loadtxt(sys.argv[4], ndmin=1)
print(' '.join(repr(v) for v in lfilter(b, a, x)))
