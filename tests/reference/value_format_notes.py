# usage: value_format_notes.py < FREQUENCIES
# For each frequency: its note number, the nearest note's name and the cents from it.
import sys, math
names = ['C','C#','D','D#','E','F','F#','G','G#','A','A#','B']
for line in sys.stdin.read().split():
    a = 12 * math.log2(float(line) / 440) + 69
    n = round(a + 1200)
    cents = round((a + 1200 - n) * 100)
    sign = '%+d' % cents if cents else '0'
    print(repr(a), '%s%d' % (names[n % 12], n // 12 - 101), sign)
