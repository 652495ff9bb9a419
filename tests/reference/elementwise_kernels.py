# usage: elementwise_kernels.py FOLDER
# The element-wise kernels' formulas in numpy float64, with the magnitude of each value (the
# sum of the absolute values of its formula's terms). FOLDER holds cases.txt (per line the
# kernel's name, the count, the scalars, the length of each array) and arrays.bin (the arrays
# as little-endian float64, in order); the results go to out.bin in the same form: per case
# the count, the result and its magnitude, the values, their magnitudes.
import sys
import numpy as np

folder = sys.argv[1]
blob = np.fromfile(folder + '/arrays.bin', dtype='<f8')
offset = 0
results = []

def ramp(n, start, step):
    i = np.arange(n, dtype=float)
    return start + i * step, abs(start) + np.abs(i * step)

def clamp(v, lo, hi):
    # min(v, hi) is hi unless v < hi holds (a NaN gives hi); max(m, lo) is lo unless m > lo
    m = np.where(v < hi, v, hi)
    return np.where(m > lo, m, lo)

def pairs(a):
    z = np.empty(len(a) // 2, dtype=complex)  # not a + 1j * b, which turns 1j * inf into nan + inf j
    z.real = a[0::2]
    z.imag = a[1::2]
    return z

def interleave(first, second):
    v = np.empty(2 * len(first))
    v[0::2] = first
    v[1::2] = second
    return v

with np.errstate(all='ignore'):
    for line in open(folder + '/cases.txt'):
        f = line.split()
        op = f[0].removesuffix('Double')
        n = int(f[1])
        k = int(f[2])
        s = [float(v) for v in f[3:3 + k]]
        a = []
        for c in f[3 + k:]:
            a.append(blob[offset:offset + int(c)])
            offset += int(c)
        result, result_mag = 0.0, 0.0
        x = a[0] if a else None
        if op == 'Negate':
            v, m = -x, np.zeros(n)
        elif op == 'FillRamp':
            v, m = ramp(n, s[0], s[1])
            result, result_mag = s[0] + n * s[1], abs(s[0]) + abs(n * s[1])
        elif op == 'FractionalPart':
            v, m = x - np.floor(x), np.ones(n)
        elif op == 'SubtractFromConstant':
            v, m = s[0] - x, abs(s[0]) + np.abs(x)
        elif op == 'Clamp':
            v, m = clamp(x, s[0], s[1]), np.zeros(n)
        elif op == 'MultiplyRamp':
            g, gm = ramp(n, s[0], s[1])
            v, m = x * g, np.abs(x) * gm
            result, result_mag = s[0] + n * s[1], abs(s[0]) + abs(n * s[1])
        elif op == 'MultiplyAdd':
            v, m = a[1] * s[0] + x, np.abs(a[1] * s[0]) + np.abs(x)
        elif op == 'MultiplyRampAdd':
            g, gm = ramp(n, s[0], s[1])
            v, m = g * a[1] + x, gm * np.abs(a[1]) + np.abs(x)
        elif op == 'OffsetScale':
            v, m = (x + s[0]) * s[1], (np.abs(x) + abs(s[0])) * abs(s[1])
        elif op == 'OffsetScaleClamp':
            v, m = clamp((x + s[0]) * s[1], s[2], s[3]), (np.abs(x) + abs(s[0])) * abs(s[1])
        elif op == 'ScaleOffset':
            v, m = x * s[0] + s[1], np.abs(x * s[0]) + abs(s[1])
        elif op == 'MultiplyScaled':
            v = x * s[0] * a[1]
            m = np.abs(v)
        elif op == 'MultiplyScaledAdd':
            p = a[1] * s[0] * a[2]
            v, m = p + x, np.abs(p) + np.abs(x)
        elif op == 'MultiplyConjugate':
            z = pairs(x) * np.conj(pairs(a[1]))
            v = interleave(z.real, z.imag)
            m = np.repeat(np.abs(pairs(x)) * np.abs(pairs(a[1])), 2)
        elif op == 'PowerFour':
            v = x ** 4
            m = np.abs(v)
        elif op == 'Cube':
            v = x ** 3
            m = np.abs(v)
        elif op == 'SumOfSquaresScaled' or op == 'SumOfSquares':
            total = np.zeros(n)
            for channel in a:
                total = total + channel * channel
            g = s[0] if s else 1.0
            v, m = total * g, total * abs(g)
            if s and len(a) >= 3 and g == 0:
                v, m = np.zeros(n), np.zeros(n)
        elif op == 'Add':
            v, m = x + a[1], np.abs(x) + np.abs(a[1])
        elif op == 'MultiplyGeometric':
            v = x * np.power(s[0], np.arange(n, dtype=float))
            m = np.abs(v)
        elif op == 'GatherStrided' or op == 'GatherStridedAdd':
            picked = a[-1][int(s[1]) + np.arange(n) * int(s[0])]
            v, m = picked, np.zeros(n)
            if op == 'GatherStridedAdd':
                v, m = x + picked, np.abs(x) + np.abs(picked)
        elif op == 'DeinterleavePair':
            p = n // 2
            v = np.concatenate((x[0:2 * p:2], x[1:2 * p:2]))
            m = np.zeros(len(v))
        elif op == 'Swap':
            v = np.concatenate((a[1], x))
            m = np.zeros(len(v))
        elif op == 'AnyAbsAtLeast':
            v, m = np.zeros(0), np.zeros(0)
            result = 1.0 if np.any(np.abs(x) >= s[0]) else 0.0
        elif op == 'Normalize2D':
            p = x.reshape(-1, 2)
            length = np.sqrt(np.maximum(p[:, 0] * p[:, 0] + p[:, 1] * p[:, 1], 1e-10))
            v = (p / length[:, None]).ravel()
            m = np.abs(v)
            result = 2.0 * n
        elif op == 'Perpendicular2D':
            v = interleave(-x[1::2], x[0::2])
            m = np.zeros(len(v))
            result = 2.0 * n
        else:
            raise SystemExit('unknown formula ' + op)
        # A finite value beside an unbounded magnitude comes from a clamp's rule: exact.
        m = np.where(np.isfinite(m), m, 0.0)
        results.append(np.concatenate(([len(v), result, result_mag], v, m)))
np.concatenate(results).astype('<f8').tofile(folder + '/out.bin')
