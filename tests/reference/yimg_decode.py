"""Reads an image of the framework's YIMG format, independently of the C++ code.

usage: yimg_decode.py FILE [X,Y ...]

Prints "width height type referencerows coloursize alphasize reserved" (the header's fields,
reserved as 16 hexadecimal digits), then
one line "b g r a" per requested pixel. Exits with status 1 and a message for a file that
breaks the format: a short header, a wrong magic, a dimension outside 0 to 262144, an unknown
type, or a payload that is not one complete zlib stream of exactly the pixels.

Type 0 holds width * height pixels of four bytes (blue, green, red, straight alpha) as one zlib
stream. Types 1 and 2 carry JPEG colour, which the standard library cannot decode; the product
stores none, so they are reported and refused.
"""
import struct
import sys
import zlib

HEADER = struct.Struct("<4siiiiii8s")
LIMIT = 262144


class Corrupt(Exception):
    pass


def inflate_exactly(data, size):
    stream = zlib.decompressobj()
    out = stream.decompress(data, size + 1)
    if not stream.eof or len(out) != size:
        raise Corrupt("the zlib stream does not hold exactly %d bytes" % size)
    return out


def decode(data):
    if len(data) < HEADER.size:
        raise Corrupt("short header")
    magic, width, height, rows, kind, colour_size, alpha_size, reserved = HEADER.unpack_from(data)
    if magic != b"YIMG" or not (0 <= width <= LIMIT and 0 <= height <= LIMIT):
        raise Corrupt("bad magic or dimensions")
    payload = data[HEADER.size:]
    count = width * height
    if kind == 0:
        pixels = inflate_exactly(payload, count * 4)
    elif kind in (1, 2):
        raise Corrupt("type %d holds a JPEG file, which this reader does not decode" % kind)
    else:
        raise Corrupt("unknown type %d" % kind)
    return (width, height, kind, rows, colour_size, alpha_size, reserved), bytes(pixels)


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    try:
        header, pixels = decode(data)
    except Corrupt as e:
        print(e)
        return 1
    width, height = header[0], header[1]
    print(*header[:6], header[6].hex())
    for point in sys.argv[2:]:
        x, y = (int(v) for v in point.split(","))
        if not (0 <= x < width and 0 <= y < height):
            print("pixel %d,%d lies outside the image" % (x, y))
            return 1
        at = (y * width + x) * 4
        print(*pixels[at:at + 4])
    return 0


if __name__ == "__main__":
    sys.exit(main())
