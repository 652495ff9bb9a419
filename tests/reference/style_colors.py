"""The colour maths of a style definition, transcribed with numpy from their definitions:
the hue-keeping inversion, the image adjustments (contrast and brightness truncated to
integers, then the saturation offset and factor), the target colour of a main colour, and the
recolouring of shape colours (the HSV blend) and of images (the colorize tint) towards the
five main colours in turn. The HSV conversions and the tint come from bitmap_ops.py.

Input: pairs of lines, an operation with its arguments and a line of 0xAARRGGBB words in hex:
  invert
  adjust CONTRAST BRIGHTNESS CHANGESATURATION MULTIPLYSATURATION
  colors SAT BRI ALG A0..A4 M0..M4      (amounts in decimal, main colours in hex)
  image  SAT BRI ALG A0..A4 M0..M4
  target M0 A0                          (one main colour and amount; the word line is empty)
  statealpha STATE D F H C              (the state and the four state alphas, float32)
Output: one line of hex words per pair."""
import sys

import numpy as np

from bitmap_ops import I, colorize_tint, hsv_to_rgb, join, mix_alpha, rgb_to_hsv, split, tdiv


def invert(p):
    r, g, b, a = split(p)
    m = np.maximum(np.maximum(r, g), b)
    q = np.where(m == 0, 1, m)
    f = lambda c: np.where(m == 0, 255, (c * (255 - m)) // q)
    return join(f(r), f(g), f(b), a)


def adjust(p, contrast, brightness, change_sat, mult_sat):
    if abs(contrast - 1) >= 1e-10 or abs(brightness) >= 1e-10:
        big_l, big_m = int(contrast * 255), int(brightness * 255)
        r, g, b, a = split(p)
        f = lambda c: np.clip(tdiv((c - 127) * big_l, 255) + big_m + 127, 0, 255)
        p = join(f(r), f(g), f(b), a)
    if abs(change_sat) >= 1e-10 or abs(mult_sat - 1) >= 1e-10:
        h, s, v = rgb_to_hsv(p)
        s = np.clip(int(change_sat) + np.trunc(s * mult_sat).astype(I), 0, 255)
        p = hsv_to_rgb(h, s, v, (p >> 24) & 255)
    return p


def target(main, amount):
    return (main & 0xFFFFFF) | (((amount * ((main >> 24) + 1)) >> 8) << 24)


def blend(p, tint, sat_flag, bri_flag, algorithm):
    """The HSV blend of one colour: unlike the image tint, without the brightness flag it
    scales the colour's saturation by the tint's and keeps the value."""
    if bri_flag:
        return colorize_tint(p, tint, sat_flag, bri_flag, algorithm)
    hc, sc, _ = (int(x[0]) for x in rgb_to_hsv(np.array([tint], dtype=I)))
    _, sp, vp = rgb_to_hsv(p)
    s = np.full_like(p, sc) if sat_flag else ((sp + 1) * sc) >> 8
    return mix_alpha(p, hsv_to_rgb(np.full_like(p, hc), s, vp, 0), (tint >> 24) & 255)


def towards_mains(p, args, step):
    sat, bri, alg = int(args[0]), int(args[1]), int(args[2])
    amounts = [int(x) for x in args[3:8]]
    mains = [int(x, 16) for x in args[8:13]]
    for a, m in zip(amounts, mains):
        if a != 0:
            p = step(p, target(m, a), sat, bri, alg)
    return p


def state_alpha(p, state, disabled, focused, highlighted, clicked):
    f32 = np.float32
    f = (f32(1) if state & 1 else f32(disabled)) * (f32(focused) if state & 2 else f32(1))
    f = f * (f32(highlighted) if state & 4 else f32(1)) * (f32(clicked) if state & 8 else f32(1))
    a = f * ((p >> 24) & 255).astype(np.float32)
    a = np.where(a >= 255, 255, np.where(a > 0, np.trunc(a), 0)).astype(I)
    return (p & 0xFFFFFF) | (a << 24)


def main():
    lines = sys.stdin.read().split("\n")
    for i in range(0, len(lines) - 1, 2):
        op = lines[i].split()
        if not op:
            continue
        p = np.array([int(v, 16) for v in lines[i + 1].split()], dtype=I)
        if op[0] == "invert":
            out = invert(p)
        elif op[0] == "adjust":
            out = adjust(p, *(float(x) for x in op[1:5]))
        elif op[0] == "colors":
            out = towards_mains(p, op[1:], blend)
        elif op[0] == "image":
            out = towards_mains(p, op[1:], colorize_tint)
        elif op[0] == "statealpha":
            out = state_alpha(p, int(op[1]), *(float(x) for x in op[2:6]))
        elif op[0] == "target":
            out = [target(int(op[1], 16), int(op[2]))]
        print(" ".join("%08x" % (int(q) & 0xFFFFFFFF) for q in out))


if __name__ == "__main__":
    main()
