# usage: envelope_shapes.py FILE
# The kernels' formulas in numpy float64. For the float kernels the reference applies the
# roundings that define them: x (when it is a float sample) and, for the shapes evaluated in
# single precision, the parameters and constants are rounded to float, and the argument of
# the truncation, floor, power and sine is formed in float32 arithmetic (numpy's float32
# operations round like the kernels'), so that steps fall where the kernels' do; the rest is
# float64, rounded to float at the end.
import sys
import numpy as np
np.seterr(all='ignore')
f32 = np.float32
SINGLE = {'quadratic', 'power', 'stairs', 'pulses', 'saw', 'triangles', 'sines'}
RAMPED = {'power', 'stairs', 'sines'}

def trunc32(v):
    # The x86 conversion: out of range and NaN give -2^31.
    t = np.trunc(np.where(np.isfinite(v), v, 0.0))
    ok = np.isfinite(v) & (t >= -2.0**31) & (t <= 2.0**31 - 1)
    return np.where(ok, t, -2.0**31)

def evaluate(shape, p, x, single):
    if single:
        p = [float(f32(v)) for v in p]
    def arg(offset, rate, sub=None):
        # (x - origin) * rate, or (x + offset) * rate for the power curves, then - sub
        if single:
            a = (x.astype(f32) + f32(offset)) * f32(rate)
            if sub is not None:
                a = a - f32(sub)
            return a.astype(np.float64)
        a = (x + offset) * rate
        return a if sub is None else a - sub
    def quartic(q):
        u = x + q[0]
        return q[1] * u**4 + q[2] * u**3 + q[3] * u**2 + q[4] * u + q[5]
    def power(q):
        t = arg(q[0], q[1])
        return (1 - np.maximum(1 - t**q[4], 0.0)**q[5]) * q[3] + q[2]
    if shape == 'linear':
        return p[1] + p[2] * x
    if shape == 'quadratic':
        return (p[0] * x + p[1]) * x + p[2]
    if shape == 'bezier':
        t = np.sqrt(np.maximum(p[7] * x + p[6], 0.0)) * p[8] + p[5]
        return (p[0] * t + p[1]) * t + p[2]
    if shape == 'cubic':
        return ((p[0] * x + p[1]) * x + p[2]) * x + p[3]
    if shape == 'quartic':
        return quartic(p[0:6])
    if shape == 'quarticpair':
        return np.where(x >= p[12], quartic(p[6:12]), quartic(p[0:6]))
    if shape == 'power':
        return power(p[0:6])
    if shape == 'powerpair':
        return np.where(x >= p[12], power(p[6:12]), power(p[0:6]))
    if shape == 'stairs':
        return trunc32(arg(-p[1], p[4])) * p[5] + p[2]
    if shape == 'pulses':
        return np.where(trunc32(arg(-p[1], p[5])) % 2 != 0, p[3], p[2])
    if shape == 'saw':
        a = arg(-p[1], p[4])
        return (a - np.floor(a)) * p[3] + p[2]
    if shape == 'triangles':
        a = arg(-p[1], p[5])
        return (1 - np.abs(2 * (a - np.floor(a)) - 1)) * p[3] + p[2]
    if shape == 'sines':
        return np.sin(arg(-p[1], p[5], 1.5707963267948966)) * p[3] + p[2]
    raise ValueError(shape)

for line in open(sys.argv[1]):
    fields = line.split()
    shape, prec, kind = fields[0], fields[1], fields[2]
    p = [float(v) for v in fields[3].split(',')]
    single = prec == 'f' and (shape in SINGLE or (shape == 'linear' and kind == 'map'))
    if kind == 'fill':
        x0, dx, n = float(fields[4]), float(fields[5]), int(fields[6])
        if shape in RAMPED and not abs(dx) >= 1e-10:
            x = np.full(n, x0)
        else:
            x = x0 + np.arange(n) * dx
        if prec == 'f' and shape in SINGLE:
            x = x.astype(f32).astype(np.float64)
    else:
        x = np.array([float(v) for v in fields[4].split(',')])
    y = evaluate(shape, p, x, single)
    if prec == 'f':
        y = np.asarray(y).astype(f32)
    print(' '.join(repr(float(v)) for v in y))
