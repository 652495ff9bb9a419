# usage: hashed_name.py NAME...
# The one-at-a-time hash of each name's UTF-16 units, ASCII capitals folded to lower case.
import sys
for name in sys.argv[1:]:
    h = 0
    for ch in name.encode('utf-16-le').decode('utf-16-le'):
        u = ord(ch)
        if 65 <= u <= 90: u += 32
        h = (h + u) & 0xffffffff
        h = (h + (h << 10)) & 0xffffffff
        h ^= h >> 6
    h = (h + (h << 3)) & 0xffffffff
    h ^= h >> 11
    h = (h + (h << 15)) & 0xffffffff
    print(h)
