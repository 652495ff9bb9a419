"""The first sample k at which the output limiter's gain, falling back as 0.5 + 1.5 r^k with
r = exp(-100 / 48000), is below the given ceiling factor."""
import math
import sys

ceiling = float(sys.argv[1])
r = math.exp(-100 / 48000)
k = 1
while 0.5 + 1.5 * r ** k >= ceiling:
    k += 1
print(k)
