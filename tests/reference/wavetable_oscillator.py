# usage: wavetable_oscillator.py PERIOD CASES OUT
# The 32-bit accumulator in Python integers: the fractional part (sign kept) times
# 4294967295, truncated, taken modulo 2^32. Per case: the ramp, its end value, then the
# linear and cubic oscillator outputs and their end value.
import sys, math
import numpy as np
from table_reads import Table
period = np.fromfile(sys.argv[1], dtype=np.float32)
table = Table(period)
points = np.concatenate([period, period[:1]]).astype(np.float64)
out = []
def fixed(v):
    return int(math.trunc((v - math.trunc(v)) * 4294967295.0)) % 2**32
for case in sys.argv[2].split(';'):
    start, inc, count = case.split(':')
    a0, d, count = fixed(float(start)), fixed(float(inc)), int(count)
    acc = np.array([(a0 + k * d) % 2**32 for k in range(count)], dtype=np.float64)
    end = (a0 + count * d) % 2**32
    out.extend(np.float32(acc / 4294967295.0).astype(np.float64))
    out.append(float(np.float32(np.float32(end) * np.float32(2.0**-32))))
    i = np.floor(acc / 2**19).astype(np.int64)
    f = np.mod(acc, 2**19) / 2**19
    out.extend(points[i] + (points[i + 1] - points[i]) * f)
    out.extend(table.spline(i + f))
    out.append(end / 4294967295.0)
np.array(out, dtype='<f8').tofile(sys.argv[-1])
