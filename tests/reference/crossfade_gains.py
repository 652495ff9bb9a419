# usage: crossfade_gains.py POSITIONS
# The gains of each crossfade curve at each position, each formula in double, stored as
# float32; positions beyond 0..1 too (x is not clamped).
import sys, math
import numpy as np
pi = math.pi
s = math.sin
curves = [
    (lambda x: x * x, lambda x: (1 - x) * (1 - x)),
    (lambda x: x, lambda x: 1 - x),
    # cos(pi / 2) is 0; the rounded pi gives 6e-17.
    (lambda x: s(x * pi / 2), lambda x: 0.0 if x == 1 else math.cos(x * pi / 2)),
    (lambda x: min(2 * x, 1.0), lambda x: min(2 - 2 * x, 1.0)),
    (lambda x: s(min(pi * x, pi / 2)), lambda x: s(min(pi - pi * x, pi / 2))),
    (lambda x: 0.5 + 0.5 * s(min(2 * pi * x - pi / 2, pi / 2)),
     lambda x: 0.5 + 0.5 * s(min(3 * pi / 2 - 2 * pi * x, pi / 2))),
    (lambda x: s(min(2 * pi * x, pi / 2)), lambda x: s(min(2 * pi - 2 * pi * x, pi / 2))),
    (lambda x: 0.5 + 0.5 * s(min(4 * pi * x - pi / 2, pi / 2)),
     lambda x: 0.5 + 0.5 * s(min(7 * pi / 2 - 4 * pi * x, pi / 2))),
]
for x in (float(v) for v in sys.argv[1].split()):
    for gin, gout in curves:
        print(repr(float(np.float32(gin(x)))), repr(float(np.float32(gout(x)))))
