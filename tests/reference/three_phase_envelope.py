# usage: three_phase_envelope.py LENGTH FILE
# The rectifier built from the published network (second-order all-pass sections, two chains
# of four, at 44100 Hz) in double precision with scipy; argv: the input length and the file of
# our output over the last samples. Prints the largest difference, then the reference's
# minimum and maximum over that span.
import sys
import numpy as np
from scipy import signal
chains = ([(11629.519168, 0.089854), (13678.523730, 0.282245), (10391.091572, 0.365443),
           (72.411621, 0.289566)],
          [(14284.124297, 0.186869), (16529.744963, 0.106929), (15265.468762, 0.432385),
           (222.787805, 0.342432)])
n = int(sys.argv[1])
ours = np.loadtxt(sys.argv[2])
x = np.sin(2 * np.pi * 1000 * np.arange(n) / 44100.0)
phases = []
for chain in chains:
    y = x
    for f, q in chain:
        w = 2 * np.pi * f / 44100.0
        alpha = np.sin(w) / (2 * q)
        y = signal.lfilter([1 - alpha, -2 * np.cos(w), 1 + alpha],
                           [1 + alpha, -2 * np.cos(w), 1 - alpha], y)
    phases.append(y)
a, b = phases
g = np.sqrt(0.5)
env = (np.abs(g * (a + b)) + np.abs(g * (a - b)) + np.abs(a) + np.abs(b)) / (2 * np.sqrt(2))
ref = env[n - len(ours):]
print(np.max(np.abs(ref - ours)), ref.min(), ref.max())
