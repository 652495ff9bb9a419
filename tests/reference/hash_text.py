# usage: hash_text.py TEXT...
# The text hash of each argument: a one-at-a-time hash over the UTF-16 units, each folded to
# lower case and stripped of its accent through its Unicode decomposition.
import sys, unicodedata
def fold(c):
    if c >= 0xC0:
        c = ord(unicodedata.normalize('NFD', chr(c))[0])
    if 65 <= c <= 90:
        c += 32
    return c
def h(s):
    x = 0
    for ch in s:
        x = (x + fold(ord(ch))) & 0xFFFFFFFF
        x = (x + (x << 10)) & 0xFFFFFFFF
        x ^= x >> 6
    x = (x + (x << 3)) & 0xFFFFFFFF
    x ^= x >> 11
    x = (x + (x << 15)) & 0xFFFFFFFF
    return x
for a in sys.argv[1:]:
    print(h(a))
