# usage: fft_complex.py X ORDERS OUT
# X holds float32 values, real and imaginary parts interleaved. For each order (N = 2^order
# points): the forward transform of the first N points, then the inverse of the next N points
# divided by N, each as 2N values, real and imaginary parts interleaved.
import sys
import numpy as np
inpath, outpath = sys.argv[1], sys.argv[3]
orders = [int(o) for o in sys.argv[2].split(',')]
x = np.fromfile(inpath, dtype=np.float32).astype(np.float64)
z = x[0::2] + 1j * x[1::2]
out, pos = [], 0
for o in orders:
    n = 1 << o
    for values in (np.fft.fft(z[pos:pos + n]), np.fft.ifft(z[pos + n:pos + 2 * n])):
        pair = np.empty(2 * n)
        pair[0::2] = values.real
        pair[1::2] = values.imag
        out.append(pair)
    pos += 2 * n
np.concatenate(out).tofile(outpath)
