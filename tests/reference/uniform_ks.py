# usage: uniform_ks.py SAMPLES OUT
# SAMPLES: raw float32. Writes, as float64, the mean, the variance and the p-value of
# scipy.stats.kstest against the uniform distribution on [0, 1).
import sys
import numpy as np
from scipy import stats
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
np.array([x.mean(), x.var(), stats.kstest(x, 'uniform').pvalue], dtype=np.float64).tofile(sys.argv[2])
