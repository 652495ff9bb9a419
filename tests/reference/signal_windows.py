# usage: signal_windows.py CASES KAISER_BETA
# Every type against scipy.signal.windows (or numpy where scipy has no such window), one line
# of values per "type,N" case. The kit windows (Hann, Blackman, Bartlett) leave N < 3 at 1.
# The Kaiser window of even N is scipy's kaiser(N + 1)[:N]; for odd N its centre is the middle
# sample N // 2.
import sys
import numpy as np
from scipy.signal import windows as W
from scipy.special import i0
beta = float(sys.argv[2])
for item in sys.argv[1].split(';'):
    t, N = map(int, item.split(','))
    n = np.arange(N, dtype=float)
    if t == 0:
        w = np.ones(N)
    elif t == 1:
        w = W.general_hamming(N, 0.53836, sym=True)
    elif t in (2, 3, 6):
        w = np.ones(N) if N < 3 else {2: W.hann, 3: W.blackman, 6: W.bartlett}[t](N, sym=True)
    elif t == 4:
        w = np.sin(np.pi * n / (N - 1))
    elif t == 5:
        w = np.sinc((2 * n / (N - 1) - 1) / np.pi)
    elif t == 7:
        w = W.gaussian(N, std=(N - 1) / 5)
    elif N % 2 == 0:
        w = W.kaiser(N + 1, beta, sym=True)[:N]
    else:
        r = 1 - 4 * (n - N // 2) ** 2 / N ** 2
        w = i0(beta * np.sqrt(np.maximum(0, r))) / i0(beta)
    print(' '.join(repr(float(v)) for v in w))
