# usage: fft_packed.py X DTYPE ORDERS OUT
# For each order: the packed forward spectrum of the first input, then the inverse of the
# second input (read as a packed spectrum) divided by N, then the same not divided.
import sys
import numpy as np
inpath, dtype, outpath = sys.argv[1], sys.argv[2], sys.argv[4]
orders = [int(o) for o in sys.argv[3].split(',')]
x = np.fromfile(inpath, dtype=dtype).astype(np.float64)
out, pos = [], 0
for o in orders:
    n = 1 << o
    a = x[pos:pos + n]; pos += n
    s = np.fft.rfft(a)
    packed = np.zeros(n)
    packed[0] = s[0].real
    if n > 1:
        packed[1] = s[n // 2].real
        packed[2::2] = s[1:n // 2].real
        packed[3::2] = s[1:n // 2].imag
    out.append(packed)
    b = x[pos:pos + n]; pos += n
    c = np.zeros(n // 2 + 1, dtype=complex)
    c[0] = b[0]
    if n > 1:
        c[n // 2] = b[1]
        c[1:n // 2] = b[2::2] + 1j * b[3::2]
    r = np.fft.irfft(c, n)
    out.append(r)
    out.append(r * n)
np.concatenate(out).astype(np.float64).tofile(outpath)
