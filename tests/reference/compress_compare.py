# usage: compress_compare.py zlib|bz2 LEVEL DATA OURS THEIRS
# Compresses DATA with Python's zlib or bz2 at LEVEL into THEIRS, and prints whether OURS
# decompresses to DATA and whether it is byte for byte THEIRS (1 or 0 each).
import sys, zlib, bz2
module, level, data_path, ours_path, theirs_path = sys.argv[1:]
codec = zlib if module == 'zlib' else bz2
data = open(data_path, 'rb').read()
ours = open(ours_path, 'rb').read()
theirs = codec.compress(data, int(level))
open(theirs_path, 'wb').write(theirs)
print(int(codec.decompress(ours) == data), int(theirs == ours))
