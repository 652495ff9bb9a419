# usage: oversampler_linear_phase.py FILE
# Per case in FILE (a line "rate factor L M latency", the way up's and the round trip's
# impulse responses): the error of the kernel against numpy's windowed sinc, what leaks before
# and after it, the ripple and attenuation of the design and of the measured kernel from
# Kaiser's transition width for 170 dB, the round trip's ripple and phase, and the pass edge.
import sys
import numpy as np
from scipy import signal
lines = open(sys.argv[1]).read().split('\n')
for i in range(0, len(lines) - 1, 3):
    rate, factor, L, M, latency = [float(v) for v in lines[i].split()]
    factor, L, M, latency = int(factor), int(L), int(M), int(latency)
    up = np.array([float(v) for v in lines[i + 1].split()])
    through = np.array([float(v) for v in lines[i + 2].split()])
    fs = factor * rate
    cutoff = 0.49 * rate
    n = np.arange(L) - L // 2
    w = 2 * cutoff / fs
    beta = 0.1102 * 170 - 0.95874
    window = np.i0(beta * np.sqrt(np.maximum(0, 1 - 4.0 * n * n / (L * L)))) / np.i0(beta)
    h = w * np.sinc(w * n) * window
    # The way up: factor x the kernel, after the convolution's block delay of M / 2.
    measured = up[M // 2:M // 2 + L] / factor
    kernel_error = np.max(np.abs(measured - h))
    before = np.max(np.abs(up[:M // 2]))
    after = np.max(np.abs(up[M // 2 + L:]))
    # Kaiser: the transition width for 170 dB at this length, in Hz.
    width = (170 - 7.95) / (2.285 * (L - 1)) / (2 * np.pi) * fs
    pass_edge, stop_edge = cutoff - width / 2, cutoff + width / 2
    f = np.linspace(0, fs / 2, 65537)
    def response(taps, rate_):
        return np.abs(signal.freqz(taps, worN=f, fs=rate_)[1])
    design, real = response(h, fs), response(measured, fs)
    band = f <= pass_edge
    stop = f >= stop_edge
    ripple = lambda H: np.max(np.abs(20 * np.log10(H[band])))
    attenuation = lambda H: -20 * np.log10(np.max(H[stop]))
    # Up and down at the base rate: the square of the response, delayed by the latency.
    fb = f[f <= rate / 2]
    resp = signal.freqz(through, worN=fb, fs=rate)[1]
    inband = fb <= pass_edge
    through_ripple = np.max(np.abs(20 * np.log10(np.abs(resp[inband]))))
    aligned = resp[inband] * np.exp(2j * np.pi * fb[inband] * (L - 1 + M) / factor / rate)
    phase = np.max(np.abs(np.angle(aligned)))
    print(kernel_error, before, after, ripple(design), ripple(real), attenuation(design),
          attenuation(real), through_ripple, phase, pass_edge)
