# usage: signal_merger.py INPUT SUM CASE...
# The merger in float64: every mode written out sample by sample (the all-pass chains with
# scipy's lfilter), the mix law on top. Arguments: input file, sum file, then per case
# "mode,hq,maxDelay,depth,depthStep,volume,volumeStep". Prints one line per case and channel.
import sys, numpy as np
from scipy.signal import lfilter
C, N = 2, 2500
X = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64).reshape(C, N)
S = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64).reshape(C, N)
PAIRS = [(11629.519168, 0.089854), (13678.52373, 0.282245), (10391.091572, 0.365443),
         (72.411621, 0.289566), (14284.124297, 0.186869), (16529.744963, 0.106929),
         (15265.468762, 0.432385), (222.787805, 0.342432)]
def allpass(f, q):
    w = 2 * np.pi * f / 44100.0; al = np.sin(w) / (2 * q); cw = np.cos(w)
    return [1 - al, -2 * cw, 1 + al], [1 + al, -2 * cw, 1 - al]
def chain(pairs, x):
    for f, q in pairs:
        b, a = allpass(f, q); x = lfilter(b, a, x)
    return x
CUT, BETA, HALF = 0.8314723729548406, 10.1, 19.25
def kern(d):
    d = np.abs(d)
    window = np.i0(BETA * np.sqrt(np.maximum(0, 1 - (d / HALF) ** 2))) / np.i0(BETA)
    return CUT * np.sinc(CUT * d) * window
def cubic(ring, idx, t):
    L = len(ring)
    e, f1, f2, p = ring[idx % L], ring[(idx + 1) % L], ring[(idx + 2) % L], ring[(idx - 1) % L]
    return e + t * ((f1 - p) / 2
                    + t * (2 * f1 + p + (-5 * e - f2 + t * (f2 - p + 3 * (e - f1))) / 2))
def sincread(ring, idx, t):
    L = len(ring); k = np.arange(-18, 19)
    return float(np.sum(ring[(idx + k) % L] * kern(k - t)))
def geometry(hq, md):
    T = 39 if hq else 5; L = 1
    while L < max(2 * md, 1) + T - 1: L *= 2
    return L, (L - T) + T // 2
def mix(r, s, v, vs):
    out = s.copy()
    for i in range(N):
        vi = v + i * vs
        if vs == 0:
            if abs(vi) < 1e-10: continue
            if abs(vi - 1) < 1e-10: out[i] = s[i] + r[i]; continue
            if abs(vi - 2) < 1e-10: out[i] = r[i]; continue
        out[i] = min(2 - abs(vi), 1) * s[i] + np.clip(vi, -1, 1) * r[i]
    return out
def result(mode, hq, md, d0, ds, x, s):
    d = d0 + ds * np.arange(N); r = np.zeros(N)
    if mode in (1, 2):
        L, B = geometry(hq, md); ring = np.zeros(L); w = 0; xc = np.clip(x, -1, 1)
        for i in range(N):
            ring[w] = s[i]; w = (w + 1) % L
            rel = d[i] * md * (xc[i] - 1) if mode == 1 else -2 * md * d[i] * abs(xc[i])
            pos = rel + B; whole = int(np.floor(pos)); t = pos - whole
            r[i] = sincread(ring, w + whole, t) if hq else cubic(ring, w + whole, t)
    elif mode == 3: r = x * s
    elif mode == 4:
        E, O = PAIRS[0:4], PAIRS[4:8]
        r = chain(O, x) * chain(E, s) + chain(E, x) * chain(O, s)
    elif mode == 5: r = np.maximum(s, x)
    elif mode == 6:
        W = int(d0 * 44100 / 220.5); n = W + 1; K = 1 / int(np.sqrt(n))
        p = np.concatenate([np.zeros(n - 1), np.abs(x) * s])
        r = K * np.convolve(p, np.ones(n), 'valid')
    elif mode == 7:
        L, B = geometry(hq, md); ring = np.zeros(L); w = 0
        li = ls = 0.0; c = 0.0; o = 0.0
        for i in range(N):
            if li < 0 and x[i] >= 0: c = 0.0
            if ls < 0 and s[i] >= 0: o = max(c, -2 * md)
            else: c -= 1
            ring[w] = x[i]; w = (w + 1) % L
            pos = o + B; whole = int(np.floor(pos))
            r[i] = cubic(ring, w + whole, pos - whole)
            li, ls = x[i], s[i]
    else: r = x
    return r
for case_text in sys.argv[3:]:
    m, hq, md, d0, ds, v, vs = case_text.split(',')
    for ch in range(C):
        r = result(int(m), hq == '1', int(md), float(d0), float(ds), X[ch], S[ch])
        print(' '.join('%.17g' % y for y in mix(r, S[ch], float(v), float(vs))))
