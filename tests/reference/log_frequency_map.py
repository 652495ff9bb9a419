"""The log-frequency mapping of a magnitude spectrum, shared by the analyzer's and the
spectrogram's models: points 10^(a + i d / (C - 1)) in single precision between two
frequencies; below the point where consecutive points lie more than one bin apart the
magnitudes are interpolated in the log domain, with a Catmull-Rom cubic next to a local
maximum; from there on each point takes the maximum (peaks) or the mean of the bins between
its neighbour and itself."""
import numpy as np


def points(c, fmin, fmax):
    a = np.log10(fmin)
    d = np.log10(fmax) - a
    return np.array([np.float32(10 ** (a + i * d / (c - 1))) for i in range(c)], dtype=np.float32)


def mapper(bins, n, rate, freqs, peaks=True):
    c = len(freqs)
    pos = np.array([np.float32(min(float(f), rate / 2 - 1) * n / rate) for f in freqs], dtype=np.float32)
    p = c
    for i in range(1, c):
        if pos[i] > pos[i - 1] + 1:
            p = i
            break
    k = min(n // 2, int(pos[p if p < c else c - 1]) + 2)
    work = np.log(bins[:k].astype(np.float64) + 1e-15)
    out = np.zeros(c)
    for i in range(p):
        b = int(pos[i])
        t = float(pos[i]) - b
        y0, y1 = work[b], work[b + 1]
        v = y0 + t * (y1 - y0)
        if 0 < b < k - 2:
            ym, y2 = work[b - 1], work[b + 2]
            if (y0 > ym and y0 > y1) or (y1 > y0 and y1 > y2):
                v = y0 + t * (0.5 * (y1 - ym) + t * (2 * y1 + ym - 2.5 * y0 - 0.5 * y2 +
                                                      0.5 * t * (3 * (y0 - y1) + y2 - ym)))
        out[i] = np.exp(v)
    for i in range(max(p, 1), c):
        u, v = int(pos[i - 1]), min(int(pos[i]), n // 2)
        if v <= u:
            out[i:] = 0
            break
        out[i] = bins[u:v].max() if peaks else bins[u:v].mean()
    return out
