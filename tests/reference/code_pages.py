# usage: code_pages.py CODEC...
# For each of Python's codecs: the units that bytes 0x80..0xFF decode to (with replacement),
# as one line of 4-digit hexadecimal, then a line with each unit beyond ASCII that encodes
# to a byte other than "?", as 4 hex digits of the unit and 2 of the byte.
import sys
units = [u for u in range(0x80, 0x10000) if not 0xD800 <= u < 0xE000]
text = ''.join(map(chr, units))
for name in sys.argv[1:]:
    upper = bytes(range(0x80, 0x100)).decode(name, 'replace')
    print(''.join('%04x' % ord(c) for c in upper))
    encoded = text.encode(name, 'replace')
    assert len(encoded) == len(units)
    print(''.join('%04x%02x' % (u, b) for u, b in zip(units, encoded) if b != 0x3F))
