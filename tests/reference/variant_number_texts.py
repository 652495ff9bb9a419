# usage: variant_number_texts.py FILE
# Each line of FILE holds a number's text, "f" or "d" and the bits of the float or double it
# stands for, in hexadecimal; Python's float() and struct give the bits that the text reads
# as. Prints every line where they differ, then "bad" and their count.
import struct, sys
bad = 0
for line in open(sys.argv[1]):
    text, kind, bits = line.split()
    if kind == 'f':
        mine = struct.pack('>f', float(text)).hex()
    else:
        mine = struct.pack('>d', float(text)).hex()
    if mine != bits:
        bad += 1
        print(text, bits, mine)
print('bad', bad)
