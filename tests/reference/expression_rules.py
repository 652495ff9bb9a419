# usage: expression_rules.py < EXPRESSIONS
# The expression evaluator's rules written out for Python: the guarded operators, the left
# grouping of every level (the caller nests the calls), and C's results where Python's math
# raises. Prints the value of each expression of the input (one a line), or "error" and the
# exception's name.
import sys
import math
EPS = 1e-10
inf = math.inf
nan = math.nan
x = 0.25
def T(a): return abs(a) >= EPS
def B(c): return 1.0 if c else 0.0
def mx(a, b): return a if a > b else b
def mn(a, b): return a if a < b else b
def hold(v, lo, hi): return mx(mn(v, hi), lo)
def fdiv(p, q):
    if q != 0: return p / q
    if p == 0 or math.isnan(p): return nan
    return math.copysign(inf, p) * math.copysign(1.0, q)
def neg(a): return -a
def lnot(a): return B(abs(a) < EPS)
def dv(a, b):
    if abs(b) < EPS: b = -EPS if b < 0 else EPS
    return a / b
def odd(b): return b == math.floor(b) and math.fmod(b, 2.0) != 0 if math.isfinite(b) else False
def pw(a, b):
    try: return math.pow(a, b)
    except ValueError:
        if a == 0 and b < 0: return math.copysign(inf, a) if odd(b) else inf
        return nan
    except OverflowError:
        return -inf if a < 0 and odd(b) else inf
def md(a, b):
    try: return math.fmod(a, b if b > EPS else EPS)
    except ValueError: return nan
def limit(a, b, c): return mx(mn(a, c), b)
def to01(a, b, c): return hold(fdiv(a - b, c - b), 0.0, 1.0)
def from01(a, b, c): return hold(b + (c - b) * a, b, c)
def tom11(a, b, c): return 2.0 * to01(a, b, c) - 1.0
def fromm11(a, b, c): return hold(b + (c - b) * (0.5 * a + 0.5), b, c)
def c_(f, a, big=inf):
    try: return f(a)
    except ValueError: return nan
    except OverflowError: return math.copysign(big, a) if f is math.sinh else big
def sqrt(a): return math.sqrt(mx(a, 0.0))
def sqr(a): return a * a
def exp(a): return c_(math.exp, a)
def sin(a): return c_(math.sin, a)
def cos(a): return c_(math.cos, a)
def tan(a): return c_(math.tan, a)
def sinh(a): return c_(math.sinh, a)
def cosh(a): return c_(math.cosh, a)
def inv(a): return fdiv(1.0, a)
def asin(a): return c_(math.asin, a)
def acos(a): return c_(math.acos, a)
def ln(a): return math.log(mx(a, EPS))
def log10(a): return math.log10(mx(a, EPS))
def log(a, b): return fdiv(math.log(mx(a, EPS)), math.log(mx(b, EPS)))
def sgn(a): return 0.0 if a == 0 else (-1.0 if a < 0 else 1.0)
def floor(a): return float(math.floor(a)) if math.isfinite(a) else a
def ceil(a): return float(math.ceil(a)) if math.isfinite(a) else a
def rnd(a): return floor(a + 0.5)
L20 = math.log(20.0)
L20K = math.log(20000.0)
def f01(a): return hold((math.log(mx(a, EPS)) - L20) / (L20K - L20), 0.0, 1.0)
def ffrom01(a): return math.exp(hold(L20 + a * (L20K - L20), L20, L20K))
def todb(a): return 20.0 * math.log10(mx(a, EPS))
def fromdb(a): return pw(10.0, a / 20.0)
def eq(a, b): return B(abs(a - b) < EPS)
def ne(a, b): return B(abs(a - b) >= EPS)
def lt(a, b): return B(a < b - EPS)
def le(a, b): return B(a <= b + EPS)
def gt(a, b): return B(b < a - EPS)
def ge(a, b): return B(b <= a + EPS)
def land(a, b): return B(T(a) and T(b))
def lor(a, b): return B(T(a) or T(b))
def lxor(a, b): return B(T(a) != T(b))
def ch(a, b, c): return b if T(a) else c
def out(f):
    try: print(repr(float(f())))
    except Exception as e: print('error ' + type(e).__name__)
for line in sys.stdin.read().splitlines():
    if line:
        out(lambda: eval(line))
