"""usage: png_pixels.py PNG OUT

Pillow's reading of a PNG file: "WIDTH HEIGHT" on standard output, and its pixels in OUT as
one 32-bit little-endian word per pixel (alpha, red, green, blue from the high byte down),
rows from the top. A file that is not a PNG file fails.
"""
import sys

from PIL import Image

with Image.open(sys.argv[1]) as image:
    if image.format != "PNG":
        sys.exit(f"not a PNG file: {image.format}")
    with open(sys.argv[2], "wb") as out:
        out.write(image.convert("RGBA").tobytes("raw", "BGRA"))
    print(image.width, image.height)
