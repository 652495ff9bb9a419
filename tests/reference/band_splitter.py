# usage: band_splitter.py IN frames|stream CONFIG OUT
# The splitter in float64 from its formulas, with its own tilt (dB per octave above 20 Hz),
# boxcar (h0 = w // 2 back, h1 - 1 forward, zero padding, divisor w) and detectors.
#   <in> frames <config> <out>: in holds frames x channels x N packed spectra; out gets frames x
#     bands x channels x N packed spectra of the bands.
#   <in> stream <config> <out>: in holds channels x L samples; out gets bands x channels x L
#     samples: the whole short-time process, with scipy's Hann window made complementary in
#     float32 and the gain hop fraction / window sum.
# config: n, overlap, rate, mode, bands, split, slope, tone, smoothing, time, release, channels.
import sys, json
import numpy as np
from scipy.signal import windows
inpath, what, cfg, outpath = sys.argv[1], sys.argv[2], json.loads(sys.argv[3]), sys.argv[4]
N, B, C, sr = cfg['n'], cfg['bands'], cfg['channels'], cfg['rate']
slope = abs(cfg['slope'])
K = max(0, min(N - 1, int(cfg['overlap'] * N)))
H = N - K
bins = N // 2
up = [s + 6 / slope for s in cfg['split']]
lo = [s - 6 / slope for s in cfg['split']]
P = [6571.60321045, -4340.17949486, 1110.73858786, -139.423931897, 9.19609538838,
     -0.354776623542, 0.01040297688]

class Detectors:
    def __init__(self):
        F = sr / H
        self.L = max(1, int(cfg['time'] * F))
        self.ring = np.zeros((bins, self.L))
        self.sum = np.zeros(bins)
        self.pos = 0
        self.held = np.zeros(bins)
        self.rate = F / 44100
        self.T = np.polyval(P, cfg['time'])
        fr = F * cfg['release']
        self.decay = 0.0 if abs(fr) < 1e-10 else np.exp(-1 / fr)
    def step(self, level):
        x = level.astype(np.float32).astype(np.float64)
        old = np.maximum(self.sum / self.L, 1e-8)
        self.sum += x - self.ring[:, self.pos]
        self.ring[:, self.pos] = x
        self.pos = (self.pos + 1) % self.L
        ratio = np.maximum(self.sum / self.L, 1e-8) / old
        rise = np.where(ratio > 1, np.minimum((ratio - 1) * self.rate, self.T) / self.T, 0.0)
        self.held = np.maximum(self.held * self.decay, rise)
        return np.minimum(self.held, 1.0)

def split(packed, det):
    z = packed[0::2] + 1j * packed[1::2]
    mag, ph = np.abs(z), np.angle(z)
    level = mag / np.sqrt(N)
    if abs(cfg['tone']) >= 1e-10:
        octaves = np.log2(np.maximum(np.arange(bins) * sr / N / 20.0, 1.0))
        level = level * 10 ** (cfg['tone'] * octaves / 20)
    w = cfg['smoothing']
    if w > 0:
        c = np.concatenate([[0.0], np.cumsum(level)])
        j = np.arange(bins)
        level = np.maximum((c[np.minimum(bins, j + (w + 1) // 2)] - c[np.maximum(0, j - w // 2)]) / w, 0)
    if det is not None:
        level = det.step(level)
    db = 20 * np.log10(np.maximum(level, 1e-15))
    gains = []
    for d in range(B):
        g = np.zeros(bins)
        for j in range(d):
            g += np.minimum((db - up[j]) * slope, 0)
        for j in range(d, B - 1):
            g += np.minimum((lo[j] - db) * slope, 0)
        gains.append(10 ** (g / 20))
    # The shares of a bin add up to one.
    total = np.sum(gains, axis=0)
    bands = []
    for d in range(B):
        o = mag * gains[d] / total * np.exp(1j * ph)
        p = np.empty(N)
        p[0::2], p[1::2] = o.real, o.imag
        bands.append(p)
    return bands

dets = [Detectors() if cfg['mode'] == 1 else None for _ in range(C)]
data = np.fromfile(inpath, dtype=np.float32).astype(np.float64)
if what == 'frames':
    frames = data.reshape(-1, C, N)
    out = np.zeros((len(frames), B, C, N))
    for f in range(len(frames)):
        for c in range(C):
            for d, p in enumerate(split(frames[f, c], dets[c])):
                out[f, d, c] = p
else:
    x = data.reshape(C, -1)
    L = x.shape[1]
    win = windows.hann(N, sym=True).astype(np.float32)
    win[:N // 2] = np.float32(1) - win[N // 2:]
    win = win.astype(np.float64)
    gain = (1 - cfg['overlap']) / np.sum(win)
    padded = np.concatenate([np.zeros((C, K)), x], axis=1)
    out = np.zeros((B, C, L))
    for f in range(L // H):
        t0 = f * H + H
        m = min(N, L - t0)
        for c in range(C):
            s = np.fft.rfft(padded[c, f * H:f * H + N] * win)
            packed = np.empty(N)
            packed[0], packed[1] = s[0].real, s[N // 2].real
            packed[2::2], packed[3::2] = s[1:N // 2].real, s[1:N // 2].imag
            for d, p in enumerate(split(packed, dets[c])):
                full = np.concatenate([[p[0]], p[2::2] + 1j * p[3::2], [p[1]]])
                y = np.fft.irfft(full, N) * N * gain
                if m > 0:
                    out[d, c, t0:t0 + m] += y[:m]
out.tofile(outpath)
