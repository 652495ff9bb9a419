"""The 26 per-pixel blend rules of the software rasterizer, modelled with numpy integer
arrays from their written definition, over grids of destination pixel, source pixel and
weight. Reads lines "pass mode alpha k0 k1 ..." from stdin and prints, per line and weight,
"mode alpha k hash" where hash is a 64-bit digest of the 65536 result pixels (x the
destination value d, y the source value s), so that the C++ side compares without moving
the pixels themselves.

Passes: "grey" puts d and s in all three channels; "colour" gives each channel its own
function of d and s, so that the HSV modes see hues and saturations."""
import multiprocessing
import sys

import numpy as np

# Every intermediate of the rules fits in 32 bits (the largest is 4335 * 128).
I = np.int32


def channels(pass_name, v):
    if pass_name == "grey":
        return v, v, v
    return v, (v * 7 + 3) & 255, (v * 13 + 101) & 255


def source_channels(pass_name, v):
    if pass_name == "grey":
        return v, v, v
    return v, (v * 5 + 17) & 255, (v * 11 + 200) & 255


def mix(d, r, m):
    return np.where(m == 0, d, np.where(m == 255, r, (d * (255 - m) + r * m) >> 8))


def rgb_to_hsv(b, g, r):
    v = np.maximum(np.maximum(r, g), b)
    n = np.minimum(np.minimum(r, g), b)
    d = v - n
    safe_v = np.where(v == 0, 1, v)
    safe_d = np.where(d == 0, 1, d)
    s = np.where(d == 0, 0, (d * 255) // safe_v)

    def tdiv(a, q):  # signed division truncating toward zero
        return np.sign(a) * (np.abs(a) // q)

    h = np.where(r == v, tdiv((g - b) * 255, 6 * safe_d),
                 np.where(g == v, 85 + tdiv((b - r) * 255, 6 * safe_d),
                          170 + tdiv((r - g) * 255, 6 * safe_d)))
    h = np.where(d == 0, 0, h) & 255
    return h, s, v


def hsv_to_rgb(h, s, v):
    e = h * 6
    sector = e >> 8
    f = e & 255
    p = ((255 - s) * (v + 1)) >> 8
    q = ((255 - (((s + 1) * f) >> 8)) * (v + 1)) >> 8
    t = ((255 - (((s + 1) * (255 - f)) >> 8)) * (v + 1)) >> 8
    r = np.select([sector == 0, sector == 1, sector == 2, sector == 3, sector == 4], [v, q, p, p, t], v)
    g = np.select([sector == 0, sector == 1, sector == 2, sector == 3, sector == 4], [t, v, v, q, p], p)
    b = np.select([sector == 0, sector == 1, sector == 2, sector == 3, sector == 4], [p, p, t, v, v], q)
    grey = s == 0
    return np.where(grey, v, b), np.where(grey, v, g), np.where(grey, v, r)


def tdiv(a, q):
    return np.sign(a) * (np.abs(a) // q)


def per_channel(mode, d, s, m):
    """Result of one channel for the modes whose channels are independent; None otherwise."""
    mul = ((d + 1) * s) >> 8
    scr = 255 - (((256 - d) * (255 - s)) >> 8)
    if mode == 1:
        return mix(d, s, m)
    if mode == 2:
        return mix(d, np.where(d < 128, 2 * mul, 255 - (((255 - s) * (512 - 2 * d)) >> 8)), m)
    if mode == 3:
        return mix(d, mul, m)
    if mode == 4:
        return mix(d, scr, m)
    if mode == 5:
        return mix(d, np.where(d == 0, mul, np.where(d == 255, scr, (mul * (255 - d) + scr * d) >> 8)), m)
    if mode == 6:
        return mix(d, np.where(d == 0, scr, np.where(d == 255, mul, (mul * d + scr * (255 - d)) >> 8)), m)
    if mode == 14:
        return mix(d, 255 - d, m)
    if mode == 15:
        return np.minimum(d + (((s + 1) * m) >> 8), 255)
    if mode == 16:
        return np.maximum(d - (((s + 1) * m) >> 8), 0)
    if mode == 18:
        return mix(d, np.minimum(s, d), m)
    if mode == 19:
        return mix(d, np.maximum(s, d), m)
    if mode == 22:
        return mix(d, np.where(s > d, s - d, 0), m)
    if mode == 23:
        q = np.clip(tdiv((4335 - 16 * s) * (d - 127), 255), -127, 128)
        return mix(d, q + 127, m)
    if mode == 24:
        return mix(d, tdiv((d - 127) * s, 255) + 127, m)
    if mode == 25:
        a = (m * (s + 1)) >> 8
        return np.where(a == 255, 255, np.minimum(255, (255 * d) // np.where(a == 255, 1, 255 - a)))
    if mode == 26:
        b = (m * (256 - s)) >> 8
        q = tdiv(255 * (d - b), np.where(b == 255, 1, 255 - b))
        return np.where(b == 255, 0, np.clip(q, 0, 255))
    return None


def blend(mode, dst, src, da, m):
    """dst, src: (b, g, r) arrays; da: destination alpha (scalar); m: effective alpha array.
    Returns (b, g, r, a)."""
    db, dg, dr = dst
    sb, sg, sr = src
    if mode == 12:
        return sb, sg, sr, m
    if mode in (13, 17):
        if da == 0:
            return sb, sg, sr, m
        if mode == 13:
            out = [mix(d, s, m) for d, s in zip(dst, src)]
            return out[0], out[1], out[2], np.minimum(da + m, 255)
        out = [mix(d, (s + d) >> 1, m) for d, s in zip(dst, src)]
        return out[0], out[1], out[2], np.full_like(m, da)
    alpha = np.full_like(m, da)
    if 7 <= mode <= 11:
        hs, ss, vs = rgb_to_hsv(sb, sg, sr)
        hd, sd, vd = rgb_to_hsv(db, dg, dr)
        triple = {7: (hs, sd, vd), 8: (hs, ss, vd), 9: (hs, ((ss + 1) * sd) >> 8, vd),
                  10: (hd, ss, vd), 11: (hd, sd, vs)}[mode]
        rb, rg, rr = hsv_to_rgb(*triple)
        return mix(db, rb, m), mix(dg, rg, m), mix(dr, rr, m), alpha
    if mode in (20, 21):
        vd = np.maximum(np.maximum(db, dg), dr)
        vc = np.maximum(np.maximum(sb, sg), sr)
        if mode == 20:
            vn = np.minimum(vd + (((vc + 1) * m) >> 8), 255)
        else:
            k = ((256 - vc) * m) >> 8
            vn = np.where(vd >= k, vd - k, 0)
        safe = np.where(vd == 0, 1, vd)
        out = [np.where(vd == 0, vn, (c * vn) // safe) for c in dst]
        return out[0], out[1], out[2], alpha
    if dst[0] is dst[1] and src[0] is src[1]:
        # Grey pixels: one channel's result stands for all three.
        c = per_channel(mode, db, sb, m)
        return c, c, c, alpha
    out = [per_channel(mode, d, s, m) for d, s in zip(dst, src)]
    return out[0], out[1], out[2], alpha


def splitmix(index):
    z = index.astype(np.uint64) + np.uint64(0x9E3779B97F4A7C15)
    z = (z ^ (z >> np.uint64(30))) * np.uint64(0xBF58476D1CE4E5B9)
    z = (z ^ (z >> np.uint64(27))) * np.uint64(0x94D049BB133111EB)
    return z ^ (z >> np.uint64(31))


WEIGHTS = splitmix(np.arange(65536))


def digest(b, g, r, a):
    words = (b.astype(np.uint64) | (g.astype(np.uint64) << np.uint64(8)) |
             (r.astype(np.uint64) << np.uint64(16)) | (a.astype(np.uint64) << np.uint64(24)))
    return int(np.sum(words * WEIGHTS, dtype=np.uint64))


def run_line(line):
    fields = line.split()
    pass_name, mode, da = fields[0], int(fields[1]), int(fields[2])
    d = np.tile(np.arange(256, dtype=I), 256)
    s = np.repeat(np.arange(256, dtype=I), 256)
    dst = channels(pass_name, d)
    src = source_channels(pass_name, s)
    out = []
    for k in map(int, fields[3:]):
        # The source pixels are opaque and the weight is the global alpha k.
        m = np.full_like(d, ((255 + 1) * k) >> 8)
        out.append("%s %d %d %d %d" % (pass_name, mode, da, k, digest(*blend(mode, dst, src, da, m))))
    return "\n".join(out)


def main():
    np.seterr(over="ignore")
    lines = [line for line in sys.stdin if line.split()]
    with multiprocessing.Pool(4) as pool:
        print("\n".join(pool.map(run_line, lines, chunksize=1)))


if __name__ == "__main__":
    main()
