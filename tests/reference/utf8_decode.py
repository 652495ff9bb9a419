# usage: utf8_decode.py HEXBYTES...
# Each argument's bytes decoded as UTF-8 with replacement, U+FEFF dropped, printed as
# UTF-16BE in hexadecimal.
import sys
for arg in sys.argv[1:]:
    text = bytes.fromhex(arg).decode('utf-8', 'replace').replace('\ufeff', '')
    print(text.encode('utf-16-be').hex())
