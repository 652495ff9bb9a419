# usage: expression_rand.py
# The shared generator's draws (a 48-bit linear congruential generator) as rand() scales
# them, the state after three draws, and a state whose next draw is the largest one.
M = 25214903917; MOD = 1 << 48
def draws(s, n):
    out = []
    for _ in range(n):
        s = (s * M + 11) % MOD
        out.append(s >> 16)
    return out, s
def u(x, a): return 0.0 if x == 4294967295 else x / 4294967295 * a
d, s = draws(12345, 3)
print(repr(u(d[0], 10.0)))
print(repr(u(d[1], 1.0) - u(d[0], 2.0)))
c, b, a = u(d[0], 4.0), u(d[1], 2.0), u(d[2], 1.0)
print(repr(b if abs(a) >= 1e-10 else c))
print(s)
# a state whose next draw is the largest one
target = (0xFFFFFFFF << 16) | 0x1234
print(((target - 11) * pow(M, -1, MOD)) % MOD)
