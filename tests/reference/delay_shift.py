# usage: delay_shift.py X DELAYS OUT
# numpy: the input shifted right by each delay, zeros shifted in.
import sys
import numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32)
out = []
for d in (int(v) for v in sys.argv[2].split(',')):
    y = np.zeros_like(x)
    if d < len(x):
        y[d:] = x[:len(x) - d]
    out.append(y.astype(np.float64))
np.concatenate(out).tofile(sys.argv[-1])
