"""Writes the pixels of an image of the framework's YIMG format (zlib form) as raw bytes.

usage: yimg_pixels.py FILE OUTPUT

OUTPUT gets width * height * 4 bytes, blue, green, red, alpha, rows from the top, as the
independent reader yimg_decode.py decodes them.
"""
import sys

import yimg_decode

with open(sys.argv[1], "rb") as f:
    header, pixels = yimg_decode.decode(f.read())
with open(sys.argv[2], "wb") as f:
    f.write(pixels)
