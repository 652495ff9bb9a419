# usage: note_frequencies.py FREQUENCIES
# The frequency of the equal-tempered note nearest to each frequency (MIDI tuning: note 69
# is 440 Hz); Python rounds halves to even.
import sys, math
for f in (float(v) for v in sys.argv[1].split()):
    note = 12 * math.log2(f / 440) + 69
    print(repr(440 * 2 ** ((round(note) - 69) / 12)))
