# usage: bessel_i0.py X,X,...
# scipy's modified Bessel function of the first kind, order 0, at each value, on one line.
import sys
from scipy.special import i0
print(' '.join(repr(float(i0(float(x)))) for x in sys.argv[1].split(',')))
