# usage: value_format_decibels.py < GAINS
# For each gain: its level in decibels and the level as the value formatter writes it.
import sys, math
for line in sys.stdin.read().split():
    d = 20 * math.log10(float(line))
    text = ('%.1f' if abs(d) >= 10 else '%.2f') % d
    print(repr(d), text + ' dB')
