# usage: utf8_encode.py CODEPOINTS...
# Each argument lists code points in hexadecimal, each followed by a comma; prints the UTF-8
# encoding of each text in hexadecimal.
import sys
for arg in sys.argv[1:]:
    text = ''.join(chr(int(c, 16)) for c in arg.split(',') if c)
    print(text.encode('utf-8').hex())
