# usage: partition_products.py SPECTRA PARTITIONS CASES OUT
# Per case n:count:first:scale, the sum over j < count of spectra block (first + j) mod count
# times partition j in the packed layout (values 0 and 1 real DC and Nyquist, then re/im
# pairs), times scale; then the sums of the terms' magnitudes (the scale of the rounding
# error). Each case's blocks start at the running offset of the blocks before it.
import sys
import numpy as np
spectra = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
partitions = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
out = []
at = 0
for case in sys.argv[3].split(';'):
    n, count, first, scale = case.split(':')
    n, count, first, scale = int(n), int(count), int(first), float(scale)
    a = spectra[at:at + n * count].reshape(count, n)
    b = partitions[at:at + n * count].reshape(count, n)
    a = a[(first + np.arange(count)) % count]
    total = np.zeros(n)
    size = np.zeros(n)
    total[:2] = (a[:, :2] * b[:, :2]).sum(axis=0)
    size[:2] = np.abs(a[:, :2] * b[:, :2]).sum(axis=0)
    ca = a[:, 2::2] + 1j * a[:, 3::2]
    cb = b[:, 2::2] + 1j * b[:, 3::2]
    product = (ca * cb).sum(axis=0)
    total[2::2], total[3::2] = product.real, product.imag
    magnitude = (np.abs(ca.real * cb.real) + np.abs(ca.imag * cb.imag) +
                 np.abs(ca.real * cb.imag) + np.abs(ca.imag * cb.real)).sum(axis=0)
    size[2::2] = size[3::2] = magnitude
    out.extend(scale * total)
    out.extend(abs(scale) * size)
    at += n * count
np.array(out, dtype='<f8').tofile(sys.argv[-1])
