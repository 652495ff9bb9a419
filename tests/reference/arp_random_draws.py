# usage: arp_random_draws.py count seed
# The C library's jrand48 from the seed (high 16 bits 0), as unsigned 32-bit numbers: the
# draws of a 48-bit linear congruential generator taken from its bits 16 to 47.
import ctypes
import sys

count, seed = int(sys.argv[1]), int(sys.argv[2])
libc = ctypes.CDLL(None)
libc.jrand48.restype = ctypes.c_long
state = (ctypes.c_ushort * 3)(seed & 0xFFFF, (seed >> 16) & 0xFFFF, (seed >> 32) & 0xFFFF)
for _ in range(count):
    print(libc.jrand48(state) & 0xFFFFFFFF)
