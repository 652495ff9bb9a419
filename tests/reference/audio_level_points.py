# usage: audio_level_points.py SAMPLES RATE START END DETAIL MINX MAXX MINY MAXY OUT
# The audio-level window's points for a mono float32 signal: one point per slice of
# round(detail * rate) samples from the start mark to the end mark, at the slice's peak,
# scaled so that the loudest slice reaches MaxY. OUT gets x0 y0 x1 y1 ... as float64.
import sys
import numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32)
rate, start, end, detail, minx, maxx, miny, maxy = (float(v) for v in sys.argv[2:10])
last = len(x) - 1
s = int(min(max(np.rint(start * rate), 0), last))
e = int(min(max(np.rint(end * rate), 0), last))
step = max(1, int(np.rint(detail * rate)))
points = []
for p in range(s, e, step):
    seg = x[p:p + step]
    points.append(((p - s) * (maxx - minx) * (1.0 / (e - s)) + minx, float(np.abs(seg).max()) if len(seg) else 0.0))
peak = max([y for _, y in points] + [0.0])
factor = 1.0 / max(peak, 1e-10)
out = []
for px, py in points:
    out += [px, miny + py * (maxy - miny) * factor]
np.array(out, dtype=np.float64).tofile(sys.argv[10])
