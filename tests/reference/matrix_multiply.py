# usage: matrix_multiply.py A B SIZES OUT
# A and B hold square float32 matrices of the SIZES one after the other; OUT gets, per size,
# A @ B and |A| @ |B| (the rounding error scale) in float64.
import sys
import numpy as np
a = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
b = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
out = []
at = 0
for n in (int(v) for v in sys.argv[3].split(',')):
    A = a[at:at + n * n].reshape(n, n)
    B = b[at:at + n * n].reshape(n, n)
    out.extend((A @ B).ravel())
    out.extend((np.abs(A) @ np.abs(B)).ravel())
    at += n * n
np.array(out, dtype='<f8').tofile(sys.argv[-1])
