# usage: array_sort_order.py FILE KIND
# The order (indices) in which Python's stable sorted() puts the values of FILE: float32
# magnitudes (below 1e-10 counting as equal) descending (KIND desc) or ascending (asc), int32
# descending (int), or float64 keys that are equal when they round to the same 1e-6 (other).
import sys
import numpy as np
path, kind = sys.argv[1], sys.argv[2]
if kind in ('desc', 'asc'):
    v = [float(x) for x in np.fromfile(path, dtype=np.float32)]
    key = [abs(x) if abs(x) >= 1e-10 else 0.0 for x in v]
elif kind == 'int':
    key = [int(x) for x in np.fromfile(path, dtype=np.int32)]
else:
    key = [round(float(x), 6) for x in np.fromfile(path, dtype=np.float64)]
order = sorted(range(len(key)), key=lambda i: key[i], reverse=kind in ('desc', 'int'))
print(' '.join(map(str, order)))
