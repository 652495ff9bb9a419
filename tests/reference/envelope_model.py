# usage: envelope_model.py FILE
# An independent float64 model of the envelope curves for the tests, in numpy: every shape in
# its normalised form (y0 + dy * P(t)), the Bezier solved with the textbook quadratic formula,
# the cubic in the Hermite basis, and the evaluator's rebuild (smooth segments, rounded
# corners, the X from which the curve stays at zero) written from the rules, not from the
# C++ code.
#
# Input (a JSON file named by the first argument):
#   {"segments": [[kind, x0, y0, x1, y1, c, cx, n, [x...]], ...]}  one segment per case, or
#   {"envelopes": [{"miny": a, "maxy": b, "points": [[x, y, c, cx, type, flags, s1, s2, st],
#                   ...]}, ...], "grid": [x...]}
# Output: one line per case with repr() of each value (round-trip exact), and for envelopes
# a last number on the line: the X from which the curve stays at zero.
import json, math, sys
import numpy as np

H = 1e-10
BIG = 1.7e308

def repeat_count(c, integral):
    r = 64.0 * c * c
    if integral:
        return max(math.floor(r + 0.5), 1.0)
    return max(r, 0.5)

class Seg:
    def __init__(self, end, f, slope=None):
        self.end = end
        self.f = f
        self.slope = slope
    def ev(self, x):
        return float(self.f(np.float64(x)))
    def sl(self, x):
        if self.slope is not None:
            return float(self.slope(np.float64(x)))
        return (self.ev(x) - self.ev(x - H)) * 1e10
    def sr(self, x):
        if self.slope is not None:
            return float(self.slope(np.float64(x)))
        return (self.ev(x + H) - self.ev(x)) * 1e10

def const(end, v):
    def f(x):
        return np.full(np.shape(x), v, dtype=np.float64) if np.ndim(x) else np.float64(v)
    return Seg(end, f, lambda x: 0.0)

def linear(x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    return Seg(x1, lambda x: y0 + dy * ((x - x0) / dx), lambda x: dy / dx)

def mode1(x0, y0, x1, y1, c):
    dx, dy = x1 - x0, y1 - y0
    def f(x):
        t = (x - x0) / dx
        return y0 + dy * (t + c * (t * t - t))
    return Seg(x1, f, lambda x: dy / dx * (1 + c * (2 * (x - x0) / dx - 1)))

def quartic_p(c):
    # P(t) for c > 0; the point reflection through (0.5, 0.5) of the |c| curve otherwise.
    a = abs(c)
    P = lambda t: a * t ** 4 + (1 - a) * t
    dP = lambda t: 4 * a * t ** 3 + (1 - a)
    if c > 0:
        return P, dP
    return (lambda t: 1 - P(1 - t)), (lambda t: dP(1 - t))

def mode2(x0, y0, x1, y1, c):
    dx, dy = x1 - x0, y1 - y0
    P, dP = quartic_p(c)
    return Seg(x1, lambda x: y0 + dy * P((x - x0) / dx), lambda x: dy / dx * dP((x - x0) / dx))

def power_f(x0, y0, x1, y1, k):
    dx, dy = x1 - x0, y1 - y0
    def f(x):
        t = (x - x0) / dx
        with np.errstate(all='ignore'):
            return y0 + dy * (1 - np.maximum(0.0, 1 - np.power(t, k)) ** (1 / k))
    return f

def mode3(x0, y0, x1, y1, c):
    return Seg(x1, power_f(x0, y0, x1, y1, math.exp(3 * c)))

def bezier(xs, ys, xk, yk, xe, ye):
    # x(tau) = a tau^2 + b tau + c0 solved for tau with the larger root of the textbook formula.
    a = xs - 2 * xk + xe
    b = 2 * (xk - xs)
    def f(x):
        c0 = xs - x
        if abs(a) < 1e-10:
            tau = (x - xs) / (xe - xs)
        else:
            disc = np.maximum(b * b - 4 * a * c0, 0.0)
            tau = (-b + np.sqrt(disc)) / (2 * a)
        return (1 - tau) ** 2 * ys + 2 * tau * (1 - tau) * yk + tau ** 2 * ye
    return Seg(xe, f)

def free1(x0, y0, x1, y1, c, cx):
    return bezier(x0, y0, x0 + (1 + cx) / 2 * (x1 - x0), y0 + (1 + c) / 2 * (y1 - y0), x1, y1)

def double1(x0, y0, x1, y1, c):
    xm, ym = (x0 + x1) / 2, (y0 + y1) / 2
    a, b = mode2(x0, y0, xm, ym, c), mode2(xm, ym, x1, y1, -c)
    return Seg(x1, lambda x: np.where(x >= xm, b.f(x), a.f(x)))

def double2(x0, y0, x1, y1, c):
    xm, ym = (x0 + x1) / 2, (y0 + y1) / 2
    k = lambda a: math.log(2) / max(math.log(1 / max(a, 1e-10)), 1e-10)
    fa = power_f(x0, y0, xm, ym, k((1 + c) / 2))
    fb = power_f(xm, ym, x1, y1, k((1 - c) / 2))
    return Seg(x1, lambda x: np.where(x >= xm, fb(x), fa(x)))

def hermite(xs, ys, s0, xe, ye, s1):
    d = xe - xs
    def f(x):
        t = (x - xs) / d
        return ((2 * t ** 3 - 3 * t ** 2 + 1) * ys + (t ** 3 - 2 * t ** 2 + t) * d * s0 +
                (-2 * t ** 3 + 3 * t ** 2) * ye + (t ** 3 - t ** 2) * d * s1)
    def df(x):
        t = (x - xs) / d
        return ((6 * t ** 2 - 6 * t) * ys / d + (3 * t ** 2 - 4 * t + 1) * s0 +
                (-6 * t ** 2 + 6 * t) * ye / d + (3 * t ** 2 - 2 * t) * s1)
    return Seg(xe, f, df)

def levels(y0, y1, c):
    return (y1, y0) if c < -1e-10 else (y0, y1)

def stairs(x0, y0, x1, y1, n):
    return Seg(x1, lambda x: y0 + np.floor((x - x0) / (x1 - x0) * n) * (y1 - y0) / n,
               lambda x: 0.0)

def pulses(x0, y0, x1, y1, c, n):
    first, second = (y1, y0) if c > 1e-10 else (y0, y1)
    return Seg(x1, lambda x: np.where(np.floor((x - x0) / (x1 - x0) * 2 * n) % 2 == 0,
                                      first, second), lambda x: 0.0)

def frac(v):
    return v - np.floor(v)

def saw(x0, y0, x1, y1, c, n):
    base, other = levels(y0, y1, c)
    return Seg(x1, lambda x: base + frac((x - x0) / (x1 - x0) * n) * (other - base))

def triangles(x0, y0, x1, y1, c, n):
    base, other = levels(y0, y1, c)
    def f(x):
        T = (x - x0) / (x1 - x0) * (n - 0.5)
        return base + (1 - np.abs(2 * frac(T) - 1)) * (other - base)
    return Seg(x1, f)

def sines(x0, y0, x1, y1, c, n):
    base, other = levels(y0, y1, c)
    mid, half = (base + other) / 2, (other - base) / 2
    return Seg(x1, lambda x: mid + half * np.sin((x - x0) / (x1 - x0) * (2 * math.pi * n - math.pi)
                                                 - math.pi / 2))

def shape(kind, x0, y0, x1, y1, c, cx, n):
    return {
        'linear': lambda: linear(x0, y0, x1, y1),
        'mode1': lambda: mode1(x0, y0, x1, y1, c),
        'mode2': lambda: mode2(x0, y0, x1, y1, c),
        'mode3': lambda: mode3(x0, y0, x1, y1, c),
        'free1': lambda: free1(x0, y0, x1, y1, c, cx),
        'double1': lambda: double1(x0, y0, x1, y1, c),
        'double2': lambda: double2(x0, y0, x1, y1, c),
        'cubic': lambda: hermite(x0, y0, c, x1, y1, cx),
        'stairs': lambda: stairs(x0, y0, x1, y1, n),
        'pulses': lambda: pulses(x0, y0, x1, y1, c, n),
        'saw': lambda: saw(x0, y0, x1, y1, c, n),
        'triangles': lambda: triangles(x0, y0, x1, y1, c, n),
        'sines': lambda: sines(x0, y0, x1, y1, c, n),
    }[kind]()

FIXED_X, FIXED_Y, LOCK_SIDES, PROPORTIONAL, INTEGRAL = 1, 2, 4, 8, 128
USES = {0: 2, 1: 2, 2: 2, 3: 3, 4: 2, 5: 2, 6: 0, 7: 0}

def build(env):
    pts = env['points']
    n = len(pts)
    if n == 0:
        return [const(BIG, (env['miny'] + env['maxy']) / 2)], BIG
    if n == 1:
        return [const(BIG, pts[0][1])], BIG
    X = [p[0] for p in pts]; Y = [p[1] for p in pts]
    segs = [const(X[0], Y[0])]
    pending = []
    for i in range(1, n):
        x0, y0, c, cx, typ, flags = pts[i - 1][:6]
        x1, y1 = X[i], Y[i]
        if abs(x1 - x0) <= 1e-8:
            segs.append(const(x1, y0)); continue
        if 8 <= typ <= 12:
            N = repeat_count(c, flags & INTEGRAL)
            if typ == 8:
                segs.append(const(x1, y0) if N <= 1 else stairs(x0, y0, x1, y1, N))
            else:
                wave = {9: pulses, 10: saw, 11: triangles, 12: sines}[typ]
                segs.append(wave(x0, y0, x1, y1, c, N))
            continue
        uses = USES[typ]
        if uses == 0:
            q0 = pts[i - 2] if i >= 2 else pts[i - 1]
            q1 = pts[i + 1] if i + 1 < n else pts[i]
            pending.append((len(segs), typ, q0, pts[i - 1], pts[i], q1))
            segs.append(None); continue
        if abs(y0 - y1) < 1e-10:
            segs.append(const(x1, y0)); continue
        if (uses & 1 and abs(cx) >= 1e-10) or (uses & 2 and abs(c) >= 1e-10):
            segs.append([mode1, mode2, mode3, None, double1, double2][typ](x0, y0, x1, y1, c)
                        if typ != 3 else free1(x0, y0, x1, y1, c, cx))
        else:
            segs.append(linear(x0, y0, x1, y1))
    segs.append(const(BIG, Y[-1]))
    for k, typ, q0, p0, p1, q1 in pending:
        if typ == 6:
            s0 = segs[k - 1].sl(p0[0])
            s1 = 0.0 if segs[k + 1] is None else segs[k + 1].sr(p1[0])
        else:
            def slope(a, p, b):
                if abs(a[0] - p[0]) < 1e-6 or abs(p[0] - b[0]) < 1e-6: return 0.0
                if p[1] - 1e-10 <= min(a[1], b[1]): return 0.0
                return ((p[1] - a[1]) / (p[0] - a[0]) + (b[1] - p[1]) / (b[0] - p[0])) / 2
            s0, s1 = slope(q0, p0, p1), slope(p0, p1, q1)
        segs[k] = hermite(p0[0], p0[1], s0, p1[0], p1[1], s1)
    zero_from = BIG
    seen = False
    for i in range(n - 1, -1, -1):
        x, y, c, cx, typ, flags, sm1, sm2, st = pts[i]
        if (i > 0 and abs(X[i - 1] - x) <= 1e-8) or (i < n - 1 and abs(X[i + 1] - x) <= 1e-8):
            continue
        if abs(y) >= 1e-10: seen = True
        if not seen: zero_from = x
        if not (abs(sm2) >= 1e-5 or abs(sm1) >= 1e-5): continue
        if flags & PROPORTIONAL:
            ds = []
            if i > 0: ds.append((x - X[i - 1]) / 2)
            if i < n - 1: ds.append((X[i + 1] - x) / 2)
            lr, rr = x - min(ds), x + min(ds)
        else:
            lr = (X[i - 1] + x) / 2 if i > 0 else None
            rr = (x + X[i + 1]) / 2 if i < n - 1 else None
            if lr is None: lr = 2 * x - rr
            if rr is None: rr = 2 * x - lr
        s2 = sm1 if flags & LOCK_SIDES else sm2
        xa, xb = x + (lr - x) * sm1, x + (rr - x) * s2
        left, right = segs[i], segs[i + 1]
        ya, yb = left.ev(xa), right.ev(xb)
        if abs(ya - yb) < 1e-10 and abs(ya - y) < 1e-10: continue
        sa, sb = left.sl(xa), right.sr(xb)
        rounding = hermite(xa, ya, sa, xb, yb, sb)
        if st == 0:
            u = (ya - yb + (xb - xa) * sb) / (sb - sa) if abs(sa - sb) >= 1e-10 else BIG
            if 1e-10 <= u <= (xb - 1e-10) - xa:
                rounding = bezier(xa, ya, xa + u, ya + sa * u, xb, yb)
        segs.insert(i + 1, rounding)
        segs[i] = Seg(xa, left.f, left.slope)
        if abs(yb) >= 1e-10: seen = True
        if not seen: zero_from = xb
    return segs, zero_from

def evaluate(segs, xs):
    ends = np.array([s.end for s in segs])
    idx = np.minimum(np.searchsorted(ends, xs, side='right'), len(segs) - 1)
    out = np.empty(len(xs))
    for k in set(idx.tolist()):
        m = idx == k
        out[m] = segs[k].f(xs[m])
    return out

with open(sys.argv[1]) as source:
    data = json.load(source)
if 'segments' in data:
    for kind, x0, y0, x1, y1, c, cx, n, xs in data['segments']:
        s = shape(kind, x0, y0, x1, y1, c, cx, n)
        print(' '.join(repr(float(v)) for v in s.f(np.array(xs, dtype=np.float64))))
else:
    grid = np.array(data['grid'], dtype=np.float64)
    for env in data['envelopes']:
        segs, zero_from = build(env)
        vals = evaluate(segs, grid)
        print(' '.join(repr(float(v)) for v in vals) + ' ' + repr(float(zero_from)))
