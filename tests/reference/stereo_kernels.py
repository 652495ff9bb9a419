# usage: stereo_kernels.py CASES
# numpy forms of the matrices, in float64. Arrays arrive as outL, outR (what they hold before
# the call), inL, inR and, when given, the per-sample gain v; the scalars in call order with
# the add flag (or the normalise flag) last.
from kernel_cases import f32, np, run
def balance(g, b):
    g = np.asarray(g, dtype=np.float64)
    b = np.asarray(b, dtype=np.float64)
    left = b < 0
    return (np.where(left, g, (1 - b) * g), np.where(left, -b * g, 0.0),
            np.where(left, 0.0, b * g), np.where(left, (1 + b) * g, g))
def inputs(a):
    if len(a) > 4:
        return a[2] * a[4], a[3] * a[4]
    return a[2], a[3]
def put(a, add, l, r):
    return [a[0] + l, a[1] + r] if add else [l, r]
def apply(a, add, m, k=1.0):
    L, R = inputs(a)
    ll, lr, rl, rr = m
    return put(a, add, (ll * L + lr * R) * k, (rl * L + rr * R) * k)
def ramp(start, step, n):
    return start + np.arange(n, dtype=np.float64) * step
def width_coefficients(w, normalise):
    k = 0.5 / np.sqrt(0.5 * w * w + 0.5) if normalise else 0.5
    return (1 - w) * k, (1 + w) * k
def op_balance(s, a):
    g, b, add = s
    return apply(a, add, balance(g, b))
def op_balance_ramp(s, a):
    g0, dg, b0, db, add = s
    n = len(a[2])
    return apply(a, add, balance(ramp(g0, dg, n), ramp(b0, db, n)))
def op_compensated(s, a):
    g, b, c, add = s
    k = (c - 1) * abs(b) + 1
    return apply(a, add, [x * k for x in balance(g, b)])
def op_compensated_ramp(s, a):
    g0, dg, b0, db, c0, dc, add = s
    n = len(a[2])
    b = ramp(b0, db, n)
    k = (ramp(c0, dc, n) - 1) * np.abs(b) + 1
    return apply(a, add, balance(ramp(g0, dg, n), b), k)
def op_width_balance(s, a):
    g, b, w, add = s
    x, d = width_coefficients(w, True)
    ll, lr, rl, rr = balance(g, b)
    return apply(a, add, [ll * d + lr * x, ll * x + lr * d, rl * d + rr * x, rl * x + rr * d])
def op_width(s, a):
    w, normalise = s
    if abs(w - 1) < 1e-10:
        return [a[2], a[3]]
    x, d = width_coefficients(w, normalise)
    return [a[3] * x + a[2] * d, a[3] * d + a[2] * x]
def op_width_ramp(s, a):
    w0, dw, normalise = s
    x, d = width_coefficients(ramp(w0, dw, len(a[2])), normalise)
    return [a[3] * x + a[2] * d, a[3] * d + a[2] * x]
ops = {'Balance': op_balance, 'BalanceRamp': op_balance_ramp,
       'BalanceCompensated': op_compensated, 'BalanceCompensatedRamp': op_compensated_ramp,
       'WidthBalance': op_width_balance, 'Width': op_width, 'WidthRamp': op_width_ramp}
run(ops)
