# usage: biquad_designs.py FILE
# For each design: the reference transfer function, and the worst magnitude error in dB and
# phase error in degrees of ours against it over a grid from 10 Hz to just below the Nyquist
# frequency (plus the design frequency). Where the reference is below -80 dB (around a
# notch's centre, a low-pass near the Nyquist frequency, where a zero's position in double
# precision decides the value) the responses are compared absolutely instead, and the phase
# not at all.
# - Second-order types: the analog prototypes of the cookbook (s-plane biquads) scaled to the
#   pre-warped frequency and mapped by scipy's bilinear transform.
# - PeakAnalog: the prescribed-Nyquist-gain design written out again, plus its defining
#   properties from scipy: gain 1 at 0 Hz, the peak gain at w, and at the Nyquist frequency
#   the analog prototype's gain (scipy.signal.freqs); the worst of those, in dB, is the
#   third number.
# - LowPass6: the zero-order-hold discretisation of the analog one-pole (same pole), one
#   sample earlier. HighPass6, AllPass6, LowPass6Fitted: built from their poles and zeros
#   with scipy.signal.zpk2tf, gains fixed by their unity points. The complements: 1 minus
#   the reference of their partner. The bilinear first-order pair: scipy.signal.butter(1).
import sys
import numpy as np
from scipy import signal as ss
def sqz(v): return np.sqrt(v) if v > 0 else 0.0
def peak_analog(A, w, q):
    pi2 = 9.869604401089358
    G = A * A
    F = ((w*w - pi2)**2 + pi2*w*w*G/q**2) / ((w*w - pi2)**2 + pi2*w*w/(q**2*G))
    G1 = sqz(F); GB2 = G1 * G; Fp = max(F, 0.0); GBp = max(GB2, 0.0); e = 1e-8; GG = G * G
    G00 = abs(GG - 1) + e; G11 = abs(GG - Fp) + e; F00 = abs(GBp - 1) + e; F11 = abs(GBp - Fp) + e
    F01 = abs(GBp - G1) + e; G01 = abs(GG - G1) + e; FB = abs(GG - GBp) + e
    W2 = sqz(G11 / G00) * np.tan(w / 2)**2
    DW = (1 + sqz(F00 / F11) * W2) * np.tan(sqz((GBp - GG) / (1 - GBp)) * w / (2 * q * A))
    C = F11 * DW**2 - 2 * W2 * (F01 - sqz(F00 * F11)); D = 2 * W2 * (G01 - sqz(G00 * G11))
    AA = sqz((C + D) / FB); BB = sqz((GG * C + GBp * D) / FB)
    return [G1 + W2 + BB, -2 * (G1 - W2), G1 + W2 - BB], [1 + W2 + AA, -2 * (1 - W2), 1 + W2 - AA]
def prototype(t, A, q):
    r = np.sqrt(A)
    return {0: ([1, A/q, 1], [1, 1/(A*q), 1]), 2: ([A, A*r/q, A*A], [A, r/q, 1]),
            3: ([A*A, A*r/q, A], [1, r/q, A]), 4: ([1], [1, 1/q, 1]), 5: ([1, 0, 0], [1, 1/q, 1]),
            8: ([1/q, 0], [1, 1/q, 1]), 9: ([1, 0, 1], [1, 1/q, 1]), 10: ([1, -1/q, 1], [1, 1/q, 1])}[t]
K2 = 0.13015964383300485
def db(h): return 20 * np.log10(np.abs(h))
for line in open(sys.argv[1]):
    v = line.split()
    t = int(v[0]); gdb, f, fs, q = map(float, v[1:5]); b0, b1, b2, fa1, fa2 = map(float, v[5:10])
    w = 2 * np.pi * f / fs; A = 10 ** (gdb / 40); x = np.exp(-w)
    grid = np.append(np.geomspace(10, 0.4995 * fs, 96), f)
    _, ours = ss.freqz([b0, b1, b2], [1, -fa1, -fa2], worN=grid, fs=fs)
    om = 2 * np.pi * grid / fs
    z = lambda bb, aa: ss.freqz(bb, aa, worN=grid, fs=fs)[1]
    extra = 0.0
    if t == 1 and abs(A - 1) <= 1e-5: t = 0
    if t in (0, 2, 3, 4, 5, 8, 9, 10):
        bp, ap = prototype(t, A, q)
        bp, ap = ss.lp2lp(bp, ap, 2 * fs * np.tan(w / 2))
        ref = z(*ss.bilinear(bp, ap, fs))
    elif t == 1:
        ref = z(*peak_analog(A, w, q))
        _, edges = ss.freqz([b0, b1, b2], [1, -fa1, -fa2], worN=[0, w, np.pi])
        _, nyq = ss.freqs([1, A * w / q, w * w], [1, w / (A * q), w * w], worN=[np.pi])
        extra = max(abs(db(edges[0])), abs(db(edges[1]) - 40 * np.log10(A)), abs(db(edges[2]) - db(nyq[0])))
    elif t == 6:
        bz, az, _ = ss.cont2discrete(([2 * np.pi * f], [1, 2 * np.pi * f]), 1 / fs, method='zoh')
        ref = z(bz[0], az) * np.exp(1j * om)
    elif t == 7:
        bb, aa = ss.zpk2tf([1], [x], 1.0)
        ref = z(bb, aa) / ss.freqz(bb, aa, worN=[np.pi])[1][0]
    elif t == 11:
        ref = z(*ss.zpk2tf([1 / x], [x], x))
    elif t in (12, 13):
        ref = z(*ss.zpk2tf([-K2], [x], (1 - x) / (1 + K2)))
        if t == 13: ref = 1 - ref
    else:
        ref = z(*ss.butter(1, f, 'low' if t == 14 else 'high', fs=fs))
    loud = np.abs(ref) > 1e-4
    err = np.max(np.abs(db(ours[loud]) - db(ref[loud]))) if loud.any() else 0.0
    quiet = np.max(np.abs(ours[~loud] - ref[~loud])) if (~loud).any() else 0.0
    ph = np.max(np.abs(np.angle(ours[loud] / ref[loud]))) * 180 / np.pi if loud.any() else 0.0
    print(err, ph, quiet, extra)
