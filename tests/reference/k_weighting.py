# usage: k_weighting.py < SECTIONS
# The K-weighting is published only as two biquads at 48 kHz. The reference recovers their
# analog prototypes by the inverse bilinear transform, pre-warped at the sections' design
# frequencies (1501.5 Hz for the shelf, 38.05 Hz for the high-pass), and maps them to each
# rate with the same pre-warping (scipy.signal.bilinear). At 48 kHz that is exactly the
# published pair. Input lines: rate, then b0 b1 b2 fa1 fa2 of each of our two sections.
# Output per line: rate, the worst magnitude error in dB of our cascade over a grid from
# 10 Hz to 0.49 rate, the frequency where it occurs.
import sys
import numpy as np
from scipy import signal
published = [
    ([1.53512485958697, -2.69169618940638, 1.19839281085285],
     [1.0, -1.69065929318241, 0.73248077421585], 1501.5),
    ([1.0, -2.0, 1.0], [1.0, -1.99004745483398, 0.99007225036621], 38.05),
]
def analog(bz, az, fs, wp):
    c = wp / np.tan(wp / (2 * fs))
    # z^-1 = (c - s) / (c + s), multiplied through by (c + s)^2
    p, m = np.poly1d([1.0, c]), np.poly1d([-1.0, c])
    conv = lambda q: (p * p * q[0] + p * m * q[1] + m * m * q[2]).coeffs
    return conv(bz), conv(az), c
for line in sys.stdin:
    v = [float(t) for t in line.split()]
    if not v:
        continue
    fs = v[0]
    f = np.geomspace(10.0, 0.49 * fs, 400)
    ref = np.zeros_like(f)
    ours = np.zeros_like(f)
    for k, (bz, az, fp) in enumerate(published):
        wp = 2 * np.pi * fp
        bs, as_, _ = analog(bz, az, 48000.0, wp)
        c = wp / np.tan(wp / (2 * fs))
        bd, ad = signal.bilinear(bs, as_, fs=c / 2)
        ref += 20 * np.log10(np.abs(signal.freqz(bd, ad, worN=f, fs=fs)[1]))
        b0, b1, b2, fa1, fa2 = v[1 + 5 * k:6 + 5 * k]
        ours += 20 * np.log10(np.abs(signal.freqz([b0, b1, b2], [1.0, -fa1, -fa2], worN=f, fs=fs)[1]))
    d = np.abs(ours - ref)
    i = int(np.argmax(d))
    print(fs, d[i], f[i])
