"""Colours of the colour editor, computed independently.

Each line of standard input is one request; each answer is one line:
  hex TEXT           the colour that a hexadecimal entry gives, 0xAARRGGBB in decimal:
                     the digits up to the first other character; exactly eight characters
                     are red, green, blue, alpha, any other length red, green, blue with
                     alpha 255 (an empty text is opaque black)
  hsv H S V A        red green blue alpha of the HSV bytes by colorsys (hue once round the
                     circle over 0 to 256), rounded
  random SEED ALPHA  the colour of "Random" from the shared generator's state SEED (alpha
                     stays ALPHA), then that of "Random with alpha" after it, and the state
                     left: three numbers
"""
import colorsys
import string
import sys

MASK = (1 << 48) - 1


def hex_colour(text):
    digits = ''
    for ch in text:
        if ch not in string.hexdigits:
            break
        digits += ch
    n = int(digits, 16) if digits else 0
    if len(text) == 8:
        r, g, b, a = (n >> 24) & 255, (n >> 16) & 255, (n >> 8) & 255, n & 255
    else:
        r, g, b, a = (n >> 16) & 255, (n >> 8) & 255, n & 255, 255
    return a << 24 | r << 16 | g << 8 | b


def step(state):
    state = (state * 25214903917 + 11) & MASK
    return state, (state >> 16) & 255


def main():
    for line in sys.stdin:
        words = line.split(' ', 1)
        if not words[0].strip():
            continue
        kind = words[0].strip()
        rest = words[1].rstrip('\n') if len(words) > 1 else ''
        if kind == 'hex':
            print(hex_colour(rest))
        elif kind == 'hsv':
            h, s, v, a = (int(x) for x in rest.split())
            rgb = colorsys.hsv_to_rgb(h / 256, s / 255, v / 255)
            print(' '.join(str(round(c * 255)) for c in rgb), a)
        elif kind == 'random':
            state, alpha = (int(x) for x in rest.split())
            state, _ = step(state)
            state, b = step(state)
            state, g = step(state)
            state, r = step(state)
            plain = alpha << 24 | r << 16 | g << 8 | b
            state, a = step(state)
            state, b = step(state)
            state, g = step(state)
            state, r = step(state)
            print(plain, a << 24 | r << 16 | g << 8 | b, state)


main()
