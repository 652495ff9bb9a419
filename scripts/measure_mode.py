#!/usr/bin/python3
# Measures one figure of an effect mode on what the plug-in renders through the command-line
# host, and prints it beside the figure data/README.md gives for it. It also prints the
# latency the plug-in reports and the delay measured on an impulse through the dry path.
#   measure_mode.py HOST BUNDLE MODE-INDEX WORKDIR MUSIC
# MUSIC is a main input for the modes whose figure is a level against a piece of music.
# Needs numpy and scipy (Debian's /usr/bin/python3).
import subprocess
import sys

import numpy as np
import scipy.io.wavfile as wavfile
import scipy.signal as signal

host, bundle, index, work, music = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
rate = 48000
mode = '%.6f' % (index / 15)


def write(name, x):
    path = '%s/%s.wav' % (work, name)
    x = np.asarray(x, dtype=np.float32)
    wavfile.write(path, rate, np.stack([x, x], 1) if x.ndim == 1 else x)
    return path


def render(a, b=None, **params):
    out = '%s/out.wav' % work
    command = [host, bundle, '--offline', '--input', a, '--param', 'Mode=' + mode, '--output', out]
    if b is not None:
        command += ['--sidechain', b]
    for name, value in params.items():
        command += ['--param', '%s=%g' % (name.replace('_', '/'), value)]
    listing = subprocess.run(command + ['--info'], check=True, capture_output=True, text=True).stdout
    latency = next((int(line.split(':')[1]) for line in listing.splitlines() if line.startswith('latency:')), -1)
    _, y = wavfile.read(out)
    return y.astype(float), latency


def seconds(s):
    return np.arange(int(s * rate)) / rate


def db(x):
    return 20 * np.log10(max(x, 1e-30))


def rms(x):
    return np.sqrt(np.mean(np.square(x)))


def partial(x, hz, start=24000, n=48000):
    seg = x[start:start + n]
    w = np.hanning(len(seg))
    return 2 * abs(np.sum(w * seg * np.exp(-2j * np.pi * hz * np.arange(len(seg)) / rate))) / np.sum(w)


def peak_frequency(x, lo, hi, start=24000, n=32768):
    seg = x[start:start + n] * np.hanning(n)
    spectrum = np.abs(np.fft.rfft(seg, 8 * n))
    f = np.fft.rfftfreq(8 * n, 1 / rate)
    band = (f > lo) & (f < hi)
    return f[band][np.argmax(spectrum[band])]


rng = np.random.default_rng(1)
t = seconds(3)
noise = write('noise', rng.standard_normal((len(t), 2)) * 10 ** (-10 / 20))
silence = write('silence', np.zeros(len(t)))
impulse = np.zeros(rate)
impulse[1000] = 0.5
impulse = write('impulse', impulse)

# The delay: an impulse through the dry path alone, which waits for the chain's latency.
y, reported = render(impulse, silence, Dry_Wet=0)
delay = int(np.argmax(np.abs(y[:, 0]))) - 1000

if index == 0:
    # Filter: at A/B 0.5 A's low band ends at 20 * 1000^0.5 Hz (its -6 dB point).
    y, _ = render(noise, silence, A_B=0.5)
    f, p = signal.welch(y[rate:, 0], rate, nperseg=8192)
    ref = np.median(p[(f > 50) & (f < 200)])
    above = f > 200
    what, got, want = 'A\'s band at A/B 0.5 ends at', f[above][np.argmax(p[above] < ref / 4)], '632 Hz'
    got = '%.0f Hz' % got
elif index == 1:
    y0, _ = render(noise, silence, A_B=0)
    y5, _ = render(noise, silence, A_B=0.5)
    what, got, want = 'white noise at -10 dB RMS halfway drops by', '%.1f dB' % (db(rms(y0[rate:, 0])) - db(rms(y5[rate:, 0]))), 'all of it (>= 20 dB)'
elif index == 2:
    tone = write('tone', 0.25 * np.sin(2 * np.pi * 330 * t) + 0.1 * np.sin(2 * np.pi * 990 * t))
    y, _ = render(tone, tone, A_B=0.5)
    x = wavfile.read(tone)[1][:, 0].astype(float)
    what, got, want = 'a sound morphed with itself, level against its own', '%+.1f dB' % (db(rms(y[rate:, 0])) - db(rms(x))), '0 dB +- 1'
elif index in (3, 4):
    a = write('a', np.stack([0.25 * np.sin(2 * np.pi * 440 * t), 0.25 * np.sin(2 * np.pi * 440 * t + 1.0)], 1))
    b = write('b', np.stack([0.25 * np.sin(2 * np.pi * 660 * t), 0.1 * np.sin(2 * np.pi * 660 * t)], 1))
    y, _ = render(a, b, A_B=0.5)
    if index == 3:
        mid = (y[:, 0] + y[:, 1]) / 2
        what, got, want = 'halfway, B\'s tone in the mid against B\'s mid', '%+.1f dB' % db(partial(mid, 660) / 0.175), '0 dB'
    else:
        what, got, want = 'halfway, B\'s tone in the left against B\'s left', '%+.1f dB' % db(partial(y[:, 0], 660) / 0.25), '0 dB'
elif index == 5:
    y, _ = render(noise, silence, A_B=0)
    x = wavfile.read(noise)[1][:, 0].astype(float)
    lag = delay if delay > 0 else 0
    residual = y[lag + rate:len(x), 0] - x[rate:len(x) - lag]
    what, got, want = 'at A, what is left of the input once the output is taken away', '%.0f dB' % (db(rms(residual)) - db(rms(x))), 'nothing (<= -60 dB)'
elif index == 6:
    quiet = write('quiet', 10 ** (-40 / 20) * np.sin(2 * np.pi * 440 * t))
    loud = write('loud', 10 ** (-10 / 20) * np.sin(2 * np.pi * 440 * t))
    q, _ = render(quiet, silence, A_B=0.5)
    l, _ = render(loud, silence, A_B=0.5)
    what = 'halfway, A\'s tone at -40 / -10 dBFS keeps'
    got = '%+.1f / %+.1f dB' % (db(partial(q[:, 0], 440) / 10 ** (-2)), db(partial(l[:, 0], 440) / 10 ** (-0.5)))
    want = '-31.8 / -0.8 dB (the split at -24 dB RMS, 1.35 dB per dB)'
elif index == 7:
    a, b = write('a', 0.25 * np.sin(2 * np.pi * 440 * t)), write('b', 0.25 * np.sin(2 * np.pi * 660 * t))
    y, _ = render(a, b, A_B=0.5)
    what, got, want = 'halfway, each input\'s share', '%+.1f / %+.1f dB' % (db(partial(y[:, 0], 440) / 0.25), db(partial(y[:, 0], 660) / 0.25)), '-3 dB each'
elif index == 8:
    y0, _ = render(noise, silence, A_B=0)
    y5, _ = render(noise, silence, A_B=0.5)
    what, got, want = 'halfway, the share of A\'s noise left (its odd bands)', '%+.1f dB' % (db(rms(y5[rate:, 0])) - db(rms(y0[rate:, 0]))), '-3 dB'
elif index == 9:
    y, _ = render(impulse, silence, Dry_Wet=0.5)
    spectrum = np.abs(np.fft.rfft(y[:, 0]))
    what, got, want = 'at Dry/Wet 0.5 an impulse\'s response spans', '%.2f dB' % (db(spectrum.max()) - db(spectrum[1:].min())), '0 dB (no comb)'
elif index in (10, 12):
    y, _ = render(music, silence)
    x = wavfile.read(music)[1].astype(float)
    what, got, want = 'level against the music on A', '%+.1f dB' % (db(rms(y)) - db(rms(x))), '0 dB' if index == 10 else 'below it, notes run into each other'
elif index == 11:
    burst = np.zeros((6 * rate, 2))
    burst[:rate // 5] = rng.standard_normal((rate // 5, 2)) * 0.1
    y, _ = render(write('burst', burst), silence)
    env = np.array([db(rms(y[i:i + 2400, 0])) for i in range(rate // 5 + rate // 5, 3 * rate, 2400)])
    slope = np.polyfit(np.arange(len(env)) * 0.05, env, 1)[0]
    what, got, want = 'decay to -60 dB', '%.2f s' % (-60 / slope), '6 s'
elif index == 13:
    y, _ = render(write('sine', 0.25 * np.sin(2 * np.pi * 220 * t)), silence, A_B=0)
    what, got, want = 'a 220 Hz sine on A comes out at', '%.1f Hz' % peak_frequency(y[:, 0], 100, 1000), '440 Hz ("Up" full: an octave)'
elif index == 14:
    y, _ = render(write('sine', 0.25 * np.sin(2 * np.pi * 440 * t)), silence, A_B=0)
    what, got, want = 'a 440 Hz sine on A moves by', '%.1f Hz' % (peak_frequency(y[:, 0], 500, 1200) - 440), '300 Hz'
elif index == 15:
    x = 10 ** (-35 / 20) * np.sin(2 * np.pi * 997 * t)
    y, _ = render(write('sine', x), silence, A_B=0)
    what, got, want = 'small-signal gain at 997 Hz', '%+.1f dB' % db(partial(y[:, 0], 997) / 10 ** (-35 / 20)), '+14 dB'
print('latency %d reported, %d measured; %s %s (design: %s)' % (reported, delay, what, got, want))
