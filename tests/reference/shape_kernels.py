# usage: shape_kernels.py PERIOD PHASES PARAMS OUT
# Every transform in float64, with the reads of the periodic table by numpy and scipy. A
# sample whose float and float64 results may fall on different sides of one of the
# transform's jumps (within a hair of the comparison) is NaN here and not compared.
import sys
import numpy as np
from table_reads import Table
period = np.fromfile(sys.argv[1], dtype=np.float32)
phi = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
p = np.fromfile(sys.argv[3], dtype=np.float32).astype(np.float64)
table = Table(period)

def near(a, b, margin):
    return np.abs(a - b) < margin

def skew(x, p):
    w = 0.01 + 0.98 * p
    return np.where(x <= w, 0.5 * x / w, 0.5 + 0.5 * (x - w) / (1 - w))

def bend(x, p, limit):
    b = 2.0 ** (3 * np.abs(2 * p - 1))
    with np.errstate(invalid='ignore'):
        up = x ** b
        down = np.maximum(1 - (1 - x) ** b, 0)
    if limit:
        up = np.minimum(up, 1)
    return np.where(p >= 0.5, up, down)

E = np.where((phi < 0.25) | (phi > 0.75), 0.5 - 0.5 * np.cos(4 * np.pi * phi), 1.0)
H = 0.5 - 0.5 * np.cos(2 * np.pi * phi)
mirror = np.abs(2 * phi - 1)
chirp = phi + 15 * p * phi ** 2
backwards = np.maximum(1 - phi, 0)

out = []
for cubic in (False, True):
    read = lambda x: table.read(x, cubic)
    y = read(phi)
    skip = {}
    results = {}
    results[1] = read(skew(phi, p))
    results[2] = read(bend(phi, p, False))
    w = 0.01 + 0.99 * p
    results[3] = read(np.where(phi <= w, phi / w, 0.0)); skip[3] = near(phi, w, 1e-6)
    results[4] = read(phi * (1 + 15 * p))
    results[5] = read(phi * (1 + 15 * p)) * E
    results[6] = read(phi * (1 + 15 * p)) * H
    results[7] = y * np.sin(2 * np.pi * phi * (1 + 15 * p))
    results[8] = read(chirp)
    results[9] = read(chirp) * E
    results[10] = read(chirp) * H
    c = np.exp(8 * p - 4)
    results[11] = read(np.where(phi <= 0.5, 0.5 * (2 * phi) ** c,
                                np.minimum(1 - 0.5 * (2 - 2 * phi) ** c, 1)))
    results[12] = read(phi + p)
    w = 0.01 + 0.98 * p
    results[13] = read(np.where(phi < w, phi / w, (phi - 1) / (1 - w) + 1))
    skip[13] = near(phi, w, 1e-6)
    results[14] = read(skew(mirror, p))
    results[15] = read(bend(mirror, p, True))
    results[16] = read(np.where(phi < p, phi, backwards)); skip[16] = near(phi, p, 1e-6)
    results[17] = y + (read(backwards) - y) * p
    results[18] = np.where(phi <= p, y, -y); skip[18] = near(phi, p, 1e-6)
    results[19] = np.where(y < 2 * p - 1, y, 2 * p - y); skip[19] = near(y, 2 * p - 1, 1e-5)
    results[20] = np.maximum(y, 2 * p - 1)
    results[21] = np.where(np.abs(y) >= p, y, 0.0); skip[21] = near(np.abs(y), p, 1e-5)
    g = 2.0 ** (np.log2(20) * (2 * p - 1))
    results[22] = np.sign(y) * np.abs(y) ** g
    q = 100 * p ** 2 + 2
    steps = phi * q
    results[23] = read(np.floor(steps) / q)
    skip[23] = (steps != 0) & near(steps, np.round(steps), 1e-4)
    results[24] = y * read(phi + p)
    results[25] = y + (y * read(backwards) - y) * p
    z1 = read(np.clip(0.5 * y + 0.5, 0, 1))
    results[26] = y + (z1 - y) * p
    z2 = read(np.clip(0.5 * z1 + 0.5, 0, 1))
    results[27] = y + (z2 - y) * p
    results[28] = read((np.clip(y, -1, 1) + 1) * (8 * p ** 2 + 0.5))
    m = 2 * p ** 2 + 0.5
    y1 = read((np.clip(y, -1, 1) + 1) * m)
    results[29] = read((np.clip(y1, -1, 1) + 1) * m)
    for t in range(1, 30):
        r = np.array(results[t], dtype=np.float64)
        if t in skip:
            r[skip[t]] = np.nan
        out.append(r)
np.concatenate(out).astype('<f8').tofile(sys.argv[-1])
