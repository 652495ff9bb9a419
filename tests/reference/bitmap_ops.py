"""The integer (and single-precision) formulas of the bitmap operations, transcribed with
numpy from their definitions: HSV conversions, the colorize tint, contrast and brightness,
HSV adjustment, bilinear and bicubic sampling, the half-size reduction and the bleeding of
transparent pixels. Input: a line "width height", a line of 0xAARRGGBB pixels in hex, a
line with the operation and its arguments, and for the samplers a line of x y positions.
Output: the result as hex words (or, for "hsv", the hue, saturation, value triples)."""
import sys

import numpy as np

I = np.int64


def split(p):
    return (p >> 16) & 255, (p >> 8) & 255, p & 255, (p >> 24) & 255  # r, g, b, a


def join(r, g, b, a):
    return (a << 24) | (r << 16) | (g << 8) | b


def tdiv(a, q):
    return np.sign(a) * (np.abs(a) // q)


def rgb_to_hsv(p):
    r, g, b, _ = split(p)
    v = np.maximum(np.maximum(r, g), b)
    d = v - np.minimum(np.minimum(r, g), b)
    sd = np.where(d == 0, 1, d)
    s = np.where(d == 0, 0, (d * 255) // np.where(v == 0, 1, v))
    h = np.where(r == v, tdiv((g - b) * 255, 6 * sd),
                 np.where(g == v, tdiv((b - r) * 255, 6 * sd) + 85, tdiv((r - g) * 255, 6 * sd) + 170))
    return np.where(d == 0, 0, h) & 255, s, v


def hsv_to_rgb(h, s, v, alpha):
    x = 6 * h
    k = x >> 8
    f = x & 255
    p = ((255 - s) * (v + 1)) >> 8
    q = ((255 - (((s + 1) * f) >> 8)) * (v + 1)) >> 8
    t = ((255 - (((s + 1) * (255 - f)) >> 8)) * (v + 1)) >> 8
    conds = [k == 0, k == 1, k == 2, k == 3, k == 4]
    r = np.select(conds, [v, q, p, p, t], v)
    g = np.select(conds, [t, v, v, q, p], p)
    b = np.select(conds, [p, p, t, v, v], q)
    grey = s == 0
    return join(np.where(grey, v, r), np.where(grey, v, g), np.where(grey, v, b), alpha)


def mix_alpha(p, c, a):
    pr, pg, pb, pa = split(p)
    cr, cg, cb, _ = split(c)
    if a == 0:
        return p
    if a == 255:
        return join(cr, cg, cb, pa)
    m = lambda x, y: (x * (255 - a) + y * a) >> 8
    return join(m(pr, cr), m(pg, cg), m(pb, cb), pa)


def scalar_hsv(c):
    h, s, v = rgb_to_hsv(np.array([c], dtype=I))
    return int(h[0]), int(s[0]), int(v[0])


def colorize_tint(p, color, sat_flag, bri_flag, algorithm):
    hc, sc, vc = scalar_hsv(color)
    a = (color >> 24) & 255
    r, g, b, pa = split(p)
    vp = np.maximum(np.maximum(r, g), b)
    if bri_flag:
        n = np.minimum(np.minimum(r, g), b)
        sp = np.where(vp == n, 0, ((vp - n) * 255) // np.where(vp == 0, 1, vp))
        if algorithm == 0:
            v = ((vp + 1) * (2 * vc + 1)) >> 8 if vc < 128 else 255 - (((256 - vp) * (511 - 2 * vc)) >> 8)
        elif algorithm == 1:
            v = np.minimum(np.maximum(vp + vc, 128), 383) - 128
        else:
            v = np.clip(vp + tdiv(sp * sp * (vc - 128), 32768), 0, 255)
        s = np.full_like(p, sc) if sat_flag else ((sp + 1) * sc) >> 8
        return mix_alpha(p, hsv_to_rgb(np.full_like(p, hc), s, v, 0), a)
    if sat_flag:
        return mix_alpha(p, hsv_to_rgb(np.full_like(p, hc), np.full_like(p, sc), vp, 0), a)
    _, s, v = rgb_to_hsv(p)
    return mix_alpha(p, hsv_to_rgb(np.full_like(p, hc), s, v, 0), a)


def contrast_brightness(p, contrast, brightness):
    c = int(np.rint(contrast * 255))
    bb = int(np.rint(brightness * 255))
    if c == 255 and bb == 0:
        return p
    r, g, b, a = split(p)
    f = lambda x: np.clip(tdiv((x - 127) * c, 255) + bb + 127, 0, 255)
    return join(f(r), f(g), f(b), a)


def adjust_hsv(p, hue, sat, val):
    h0, s0, v0 = (int(np.rint(x * 255)) for x in (hue, sat, val))
    if h0 == 0 and s0 == 0 and v0 == 0:
        return p
    h, s, v = rgb_to_hsv(p)
    return hsv_to_rgb((h + h0) & 255, np.clip(tdiv((s0 + 256) * s, 256), 0, 255), np.clip(v + v0, 0, 255),
                      (p >> 24) & 255)


def mix_sample(a, b, f):
    if f == 0:
        return a
    if f == 255:
        return b
    # The weights add up to 255: each channel's sum divided by 255, rounded.
    return sum(((((b >> sh) & 255) * f + ((a >> sh) & 255) * (255 - f) + 127) // 255) << sh
               for sh in (0, 8, 16, 24))


def bilinear(img, x, y):
    h, w = img.shape
    x, y = np.float32(x), np.float32(y)
    c = int(np.trunc(x)) if x >= 0 else 0
    if w >= 2:
        c = min(c, w - 2)
    r = int(np.trunc(y)) if y >= 0 else 0
    if h >= 2:
        r = min(r, h - 2)
    fx = int(np.rint(np.float32(255) * (x - np.float32(c)))) & 255
    fy = int(np.rint(np.float32(255) * (y - np.float32(r)))) & 255
    up = int(img[r, c]) if w < 2 else mix_sample(int(img[r, c]), int(img[r, c + 1]), fx)
    if h < 2:
        return up
    lo = int(img[r + 1, c]) if w < 2 else mix_sample(int(img[r + 1, c]), int(img[r + 1, c + 1]), fx)
    return mix_sample(up, lo, fy)


def cubic(p0, p1, p2, p3, t):
    f = np.float32
    return ((f(2) * p2 + p0 + f(0.5) * (f(-5) * p1 - p3 + (p3 - p0 + f(3) * (p1 - p2)) * t)) * t +
            f(0.5) * (p2 - p0)) * t + p1


def to_byte(v):
    return 0 if not v > 0 else (255 if v >= 255 else int(v))


def bicubic(img, x, y):
    h, w = img.shape
    x, y = np.float32(x), np.float32(y)
    i, j = int(np.trunc(x)), int(np.trunc(y))
    t = min(max(x - np.float32(i), np.float32(0)), np.float32(1))
    u = min(max(y - np.float32(j), np.float32(0)), np.float32(1))
    out = 0
    for sh in (0, 8, 16, 24):
        rows = []
        for k in range(4):
            rr = min(max(j + k - 1, 0), h - 1)
            p = [np.float32((int(img[rr, min(max(i + c - 1, 0), w - 1)]) >> sh) & 255) for c in range(4)]
            rows.append(np.float32(to_byte(cubic(*p, t))))
        out |= to_byte(cubic(*rows, u)) << sh
    return out


def halve(img):
    h, w = img.shape
    out = np.zeros((h // 2, w // 2), dtype=I)
    for y in range(h // 2):
        for x in range(w // 2):
            p = [int(img[2 * y, 2 * x]), int(img[2 * y, 2 * x + 1]), int(img[2 * y + 1, 2 * x]),
                 int(img[2 * y + 1, 2 * x + 1])]
            sa = sum(q >> 24 for q in p)
            if sa == 4 * 255:
                v = 0xFF000000 | sum((sum((q >> sh) & 255 for q in p) >> 2) << sh for sh in (0, 8, 16))
            elif sa > 0:
                v = ((sa >> 2) << 24) | sum((sum(((q >> sh) & 255) * (q >> 24) for q in p) // sa) << sh
                                            for sh in (0, 8, 16))
            else:
                v = p[0] & 0xFFFFFF
            out[y, x] = v
    return out


def bleed(img):
    img = img.copy()
    h, w = img.shape
    marker = 0x00FF0000
    img[(img >> 24) == 0] = marker
    work = []
    for x in range(w):
        for y in range(h):
            if img[y, x] >> 24:
                continue
            best = 0
            took = False
            for nx in (x - 1, x, x + 1):
                for ny in (y - 1, y, y + 1):
                    if (nx, ny) == (x, y) or not (0 <= nx < w and 0 <= ny < h):
                        continue
                    q = int(img[ny, nx])
                    if (q >> 24) > best:
                        best = q >> 24
                        rgb = q & 0xFFFFFF
                        img[y, x] = 0xFE0000 if rgb == 0xFF0000 else rgb
                        took = True
            if took:
                work.append((x, y))
    k = 0
    while k < len(work) and k < w * h:
        x, y = work[k]
        for dx, dy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
            nx, ny = x + dx, y + dy
            if 0 <= nx < w and 0 <= ny < h and img[ny, nx] == marker:
                img[ny, nx] = img[y, x]
                work.append((nx, ny))
        k += 1
    return img


def main():
    lines = sys.stdin.read().split("\n")
    w, h = map(int, lines[0].split())
    p = np.array([int(v, 16) for v in lines[1].split()], dtype=I)
    op = lines[2].split()
    img = p.reshape(h, w)
    if op[0] == "hsv":
        hh, s, v = rgb_to_hsv(p)
        back = hsv_to_rgb((p >> 16) & 255, (p >> 8) & 255, p & 255, (p >> 24) & 255)
        out = ["%02x%02x%02x" % t for t in zip(hh, s, v)] + ["%08x" % q for q in back]
    elif op[0] == "colorize":
        color, sat, bri, alg = int(op[1], 16), int(op[2]), int(op[3]), int(op[4])
        res = colorize_tint(p, color, sat, bri, alg)
        res = contrast_brightness(res, float(op[5]), float(op[6]))
        res = adjust_hsv(res, float(op[7]), float(op[8]), 0.0)
        out = ["%08x" % q for q in res]
    elif op[0] in ("bilinear", "bicubic"):
        pos = [float(v) for v in lines[3].split()]
        f = bilinear if op[0] == "bilinear" else bicubic
        out = ["%08x" % f(img, pos[i], pos[i + 1]) for i in range(0, len(pos), 2)]
    elif op[0] == "halve":
        out = ["%08x" % q for q in halve(img).ravel()]
    elif op[0] == "bleed":
        out = ["%08x" % q for q in bleed(img).ravel()]
    print(" ".join(out))


if __name__ == "__main__":
    main()
