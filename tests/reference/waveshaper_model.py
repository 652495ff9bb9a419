# usage: waveshaper_model.py FILE
# An independent float64 model of the waveshaper. It derives every constant itself (K from
# the curves, the antiderivatives by numerical integration with scipy's quad, their
# continuations from F(K) and f(K)), so it shares nothing with the code under test but the
# formulas of the transfer. Each line of FILE is one configuration ("shape amount normalize
# aa fold mix asymmetry per_sample :") and its input; prints the output of each.
# usage: waveshaper_model.py FILE
import sys, math, warnings
import numpy as np
from scipy.integrate import quad
np.seterr(all='ignore')
warnings.simplefilter('ignore')
F64 = np.float64

def f(c, u):
    if c == 0: return np.sin(u)
    if c == 1: return u - 0.15 * u**3 - 0.15 * u**2
    if c == 2: return 1 - (u - 1)**2
    if c == 3: return u / (1 + u * u)
    if c == 4: return np.tanh(u)
    if c == 5: return u * (u * u + 27) / (9 * u * u + 27)
    return np.arctan(u)

root = max(r.real for r in np.roots([-0.45, -0.3, 1.0]) if abs(r.imag) < 1e-12)
K = [np.pi / 2, root, 1.0, 1.0, np.pi, 3.0, 2 * np.pi]
INV = [2 / np.pi, 1 / root, 0.5, 1.0, 1 / np.pi, 1 / 3, 1 / (2 * np.pi)]
ROW = [0, 1, 2, 3, 4, 5, 6, 1, 6]

def fold(z):
    if z <= 1: return z
    n = int(z) if z < 2.0**31 else -2**31
    r = z - n
    return 1 - r if n % 2 else r

def run(shape, amount, normalize, aa, folding, mix, asym, per_sample, xs):
    c = ROW[shape]
    amount = F64(amount)
    knee = amount > 1e-8
    if knee:
        s = F64(1.0) if amount >= 0.9999999999 else 1 / (1 - amount)
        drive, inv, fold_scale = s * K[c], (1 - amount) * INV[c], min(s, F64(1e5))
    else:
        drive, inv, fold_scale = F64(K[c]), F64(INV[c]), F64(1)
    g = lambda t: f(c, t * drive) * inv
    curve_end = g(1 - amount)
    if normalize:
        gain, ceiling = 1 / (amount + curve_end) * (inv if aa else 1), F64(1)
    else:
        gain, ceiling = F64(1), amount + curve_end
    out = []
    if aa:
        Kd, slope = K[c], f(c, K[c])
        FK = quad(lambda t: f(c, t), 0, Kd, epsabs=1e-15, epsrel=1e-14)[0]
        last_b, last_F = F64(0), F64(0)
        for x in xs:
            b = x * Kd
            beyond = abs(x) > 1
            if math.isnan(b): Fb = F64('nan')
            elif beyond: Fb = FK + slope * (abs(b) - Kd)
            else: Fb = F64(quad(lambda t: f(c, t), 0, abs(b), epsabs=1e-15, epsrel=1e-14)[0])
            step = b - last_b
            if abs(step) > 1e-10: q = (Fb - last_F) / step
            elif beyond: q = np.copysign(slope, b)
            else: q = np.copysign(f(c, abs(b)), b)
            last_b, last_F = b, Fb
            s = q * gain
            m = min(abs(s - x), abs(s))
            out.append(x + mix * ((s - x) + asym * m * m))
        return out
    for x in xs:
        v = abs(x)
        if knee and v < amount:
            y = v * gain
        elif folding and knee:
            t = v - amount
            if v > 1: t = fold(t * fold_scale) * (1 - amount)
            y = (g(t) + amount) * gain
        elif folding:
            y = g(fold(v)) * gain
        elif v >= 1:
            y = ceiling
        elif knee:
            y = (g(v - amount) + amount) * gain
        else:
            y = g(v) * gain
        s = np.copysign(y, x)
        m = min(abs(s - x), abs(s))
        if per_sample:
            out.append(x + mix * ((s - x) + asym * m * m))
        elif asym > 1e-8:
            out.append(x * (1 - mix) + (s + asym * m * m) * mix)
        else:
            out.append(x * (1 - mix) + s * mix)
    return out

for line in open(sys.argv[1]):
    head, values = line.split(':')
    shape, amount, normalize, aa, folding, mix, asym, per_sample = head.split()
    xs = [F64(v) for v in values.split()]
    out = run(int(shape), float(amount), normalize == '1', aa == '1', folding == '1',
              F64(mix), F64(asym), per_sample == '1', xs)
    print(' '.join(repr(float(v)) for v in out))
