# usage: zlib_decompress.py HEXBYTES
# The bytes decompressed by Python's zlib, in hexadecimal.
import sys, zlib
print(zlib.decompress(bytes.fromhex(sys.argv[1])).hex())
