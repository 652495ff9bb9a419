# usage: loudness_gain.py RATE RESPONSE
# The whole measurement again in float64: the same generator and pink filter (Python
# integers for the 48-bit state), the published weighting carried to the rate through its
# analog prototype, numpy's FFT for the circular convolution. The response is strongly
# coloured and long, so the gain depends on the noise's spectrum, the weighting and the
# measured span. Prints the gain.
import sys
import numpy as np
from scipy import signal
fs = float(sys.argv[1])
h = np.array([float(t) for t in open(sys.argv[2]).read().split(',')])
L = len(h)
N = L + int(3 * fs)
p = 1
while p < N:
    p *= 2
N = p
M = max(int(fs), L)
state = 0
w = np.empty(N)
for i in range(N):
    state = (state * 25214903917 + 11) % (1 << 48)
    u = state >> 16
    w[i] = -1.0 if u == 4294967295 else u / 2147483647.0 - 1.0
poles = [0.99886, 0.99332, 0.969, 0.8665, 0.55, -0.7616]
gains = [0.0555179, 0.0750759, 0.153852, 0.3104856, 0.5329522, -0.016898]
pink = 0.652126 * w
for a, g in zip(poles, gains):
    pink = pink + signal.lfilter([g], [1.0, -a], w)
noise = 0.1412537544622754 * pink
published = [
    ([1.53512485958697, -2.69169618940638, 1.19839281085285],
     [1.0, -1.69065929318241, 0.73248077421585], 1501.5),
    ([1.0, -2.0, 1.0], [1.0, -1.99004745483398, 0.99007225036621], 38.05),
]
def weigh(x):
    for bz, az, fp in published:
        wp = 2 * np.pi * fp
        c = wp / np.tan(wp / (2 * 48000.0))
        q, m = np.poly1d([1.0, c]), np.poly1d([-1.0, c])
        conv = lambda r: (q * q * r[0] + q * m * r[1] + m * m * r[2]).coeffs
        c2 = wp / np.tan(wp / (2 * fs))
        bd, ad = signal.bilinear(conv(bz), conv(az), fs=c2 / 2)
        x = signal.lfilter(bd, ad, x)
    return x
e1 = np.sum(weigh(noise)[-M:] ** 2)
hp = np.zeros(N)
hp[:L] = h
wet = np.fft.irfft(np.fft.rfft(noise) * np.fft.rfft(hp), N)
e2 = np.sum(weigh(wet)[-M:] ** 2)
print(repr(np.sqrt(e1 / e2)))
