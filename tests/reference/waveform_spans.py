"""The rows a bipolar waveform picture paints in each column, from an audio file.

usage: waveform_spans.py FILE FIRST LAST WIDTH HEIGHT

Reads FILE with libsndfile (python3-soundfile) as float32 and models the span drawing of every
channel over frames FIRST to LAST with the value range -1..1: with F = LAST - FIRST + 1 the
samples of column p are those from FIRST + p * F / W to FIRST + (p + 1) * F / W - 1, their minimum and maximum held to -1..1 and joined with the
previous column's span, each value v at row trunc((1 - v) * H / 2). Prints one line per column,
"first last" of the rows any channel paints there, or "-1 -1".
"""
import sys

import numpy as np
import soundfile

path = sys.argv[1]
first, last, width, height = (int(a) for a in sys.argv[2:6])
samples, _ = soundfile.read(path, dtype="float32", always_2d=True)
samples = samples[first : last + 1]
frames = samples.shape[0]
factor = height / 2.0


def row(v):
    return int(np.trunc((1.0 - float(v)) * factor))


painted = [[] for _ in range(width)]
for channel in samples.T:
    previous_lo = previous_hi = 0.0
    for p in range(width):
        begin, end = p * frames // width, (p + 1) * frames // width
        lo = hi = 0.0
        if end > begin:
            lo = max(float(channel[begin:end].min()), -1.0)
            hi = min(float(channel[begin:end].max()), 1.0)
        hi, lo = max(hi, previous_lo), min(lo, previous_hi)
        previous_lo, previous_hi = lo, hi
        a0, a1 = sorted((row(lo), row(hi)))
        a0, a1 = max(a0, 0), min(a1, height - 1)
        if a0 <= a1:
            painted[p] += [a0, a1]
for rows in painted:
    print(f"{min(rows)} {max(rows)}" if rows else "-1 -1")
