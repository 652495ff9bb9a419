"""Writes image files of many kinds into a folder, each with the pixels it must decode to.

usage: image_fixtures.py FOLDER

For every fixture NAME.EXT the folder gets NAME.EXT.rgba, the expected pixels as bytes red,
green, blue, alpha, rows from the top, and one line "NAME.EXT WIDTH HEIGHT" on standard output.
Damaged files get a line "! NAME.EXT MESSAGE" instead: the error their reader must report.

PNG files are written here byte by byte (every colour type and bit depth, palettes with
transparency, Adam7 interlacing); their expected pixels come from the samples written, with
16-bit samples scaled to 8 bits with rounding, and wherever Pillow decodes to 8 bits itself
(all but the 16-bit files) Pillow's RGBA must agree. JPEG and TGA files are written by Pillow
and expected as Pillow decodes them to RGBA.
"""
import io
import random
import struct
import sys
import zlib

from PIL import Image

W, H = 13, 7
rng = random.Random(63)
folder = sys.argv[1]
manifest = []


def emit(name, data, width, height, rgba):
    with open(f"{folder}/{name}", "wb") as f:
        f.write(data)
    with open(f"{folder}/{name}.rgba", "wb") as f:
        f.write(bytes(rgba))
    manifest.append(f"{name} {width} {height}")


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def pack_row(samples, depth):
    if depth == 8:
        return bytes(samples)
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        bits += depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png(color_type, depth, rows, palette=None, alphas=None, interlaced=False):
    """rows: per row a list of pixels, each a tuple of channel samples."""
    height, width = len(rows), len(rows[0])
    raw = bytearray()
    passes = ADAM7 if interlaced else [(0, 0, 1, 1)]
    for x0, y0, dx, dy in passes:
        for y in range(y0, height, dy):
            line = [s for x in range(x0, width, dx) for s in rows[y][x]]
            if line:
                raw += b"\0" + pack_row(line, depth)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, int(interlaced)))
    if palette is not None:
        out += chunk(b"PLTE", bytes(c for entry in palette for c in entry))
    if alphas is not None:
        out += chunk(b"tRNS", bytes(alphas))
    out += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    out += chunk(b"IEND", b"")
    return out


def to8(sample, depth):
    if depth == 16:
        return (sample * 255 + 32767) // 65535
    return sample * 255 // ((1 << depth) - 1)


def add_png(name, color_type, depth, interlaced=False):
    top = (1 << depth) - 1
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color_type]
    palette = alphas = None
    if color_type == 3:
        count = min(1 << depth, 200)
        palette = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(count)]
        alphas = [rng.randrange(256) for _ in range(min(count, 3 if depth < 8 else 150))]
        top = count - 1
    rows = [[tuple(rng.randint(0, top) for _ in range(channels)) for _ in range(W)] for _ in range(H)]
    expected = []
    for row in rows:
        for p in row:
            if color_type == 0:
                g = to8(p[0], depth)
                expected += [g, g, g, 255]
            elif color_type == 4:
                g = to8(p[0], depth)
                expected += [g, g, g, to8(p[1], depth)]
            elif color_type == 2:
                expected += [to8(c, depth) for c in p] + [255]
            elif color_type == 6:
                expected += [to8(c, depth) for c in p]
            else:
                r, g, b = palette[p[0]]
                expected += [r, g, b, alphas[p[0]] if p[0] < len(alphas) else 255]
    data = png(color_type, depth, rows, palette, alphas, interlaced)
    if depth != 16:
        pillow = Image.open(io.BytesIO(data)).convert("RGBA").tobytes()
        if pillow != bytes(expected):
            sys.exit(f"Pillow decodes {name} differently")
    emit(name, data, W, H, expected)


for depth in (1, 2, 4, 8, 16):
    add_png(f"grey{depth}.png", 0, depth)
for depth in (8, 16):
    add_png(f"greyalpha{depth}.png", 4, depth)
    add_png(f"rgb{depth}.png", 2, depth)
    add_png(f"rgba{depth}.png", 6, depth)
for depth in (1, 2, 4, 8):
    add_png(f"palette{depth}.png", 3, depth)
add_png("interlaced_rgba8.png", 6, 8, True)
add_png("interlaced_grey4.png", 0, 4, True)
add_png("interlaced_palette8.png", 3, 8, True)
add_png("interlaced_greyalpha16.png", 4, 16, True)


def pillow_file(name, image, **options):
    buffer = io.BytesIO()
    image.save(buffer, **options)
    data = buffer.getvalue()
    expected = Image.open(io.BytesIO(data)).convert("RGBA").tobytes()
    emit(name, data, image.width, image.height, expected)


def gradient(mode):
    image = Image.new("RGB", (W * 3, H * 3))
    image.putdata([((x * 37) % 256, (y * 53) % 256, (x * y * 7) % 256)
                   for y in range(H * 3) for x in range(W * 3)])
    return image.convert(mode)


pillow_file("baseline.jpg", gradient("RGB"), format="JPEG", quality=90)
pillow_file("progressive.jpeg", gradient("RGB"), format="JPEG", quality=80, progressive=True)
pillow_file("grey.jpg", gradient("L"), format="JPEG")
pillow_file("cmyk.jpg", gradient("CMYK"), format="JPEG")

rgba = Image.new("RGBA", (W, H))
rgba.putdata([tuple(rng.randrange(256) for _ in range(4)) for _ in range(W * H)])
flat = Image.new("RGBA", (W, H))  # long runs, so the run-length packets repeat
flat.putdata([(200, 10, 10, 255) if (x // 5 + y) % 2 else (5, 90, 250, 128) for y in range(H) for x in range(W)])
for orientation, tag in ((-1, "bottomup"), (1, "topdown")):
    for rle, kind in ((None, "plain"), ("tga_rle", "rle")):
        options = {"format": "TGA", "orientation": orientation}
        if rle:
            options["compression"] = rle
        pillow_file(f"grey_{kind}_{tag}.tga", rgba.convert("L"), **options)
        pillow_file(f"rgb_{kind}_{tag}.tga", rgba.convert("RGB"), **options)
        pillow_file(f"rgba_{kind}_{tag}.tga", rgba, **options)
        pillow_file(f"flat_{kind}_{tag}.tga", flat, **options)
        pillow_file(f"mapped_{kind}_{tag}.tga", rgba.convert("RGB").quantize(37), **options)

# A single transparent colour does not make an RGB image translucent.
trns_rows = [[(9, 9, 9) if (x + y) % 3 else (1, 2, 3) for x in range(W)] for y in range(H)]
emit("rgb_trns.png", png(2, 8, trns_rows, alphas=[0, 1, 0, 2, 0, 3]), W, H,
     [c for row in trns_rows for p in row for c in p + (255,)])


# ---- the framework's own format ----

def yimg(width, height, kind, payload, reference_rows=0, color_size=0, alpha_size=0):
    header = struct.pack("<4siiiiii8s", b"YIMG", width, height, reference_rows, kind,
                         color_size, alpha_size, bytes(range(8)))
    return header + payload


def jpeg_bytes(image):
    buffer = io.BytesIO()
    image.save(buffer, format="JPEG", quality=95)
    return buffer.getvalue()


pixels = [rng.randrange(256) for _ in range(W * H * 4)]  # blue, green, red, alpha
emit("zlib.yimg", yimg(W, H, 0, zlib.compress(bytes(pixels))), W, H,
     [pixels[i + k] for i in range(0, len(pixels), 4) for k in (2, 1, 0, 3)])
colour = gradient("RGB")
emit("jpeg.yimg", yimg(colour.width, colour.height, 1, jpeg_bytes(colour)), colour.width,
     colour.height, Image.open(io.BytesIO(jpeg_bytes(colour))).convert("RGBA").tobytes())
# The worked example: 2 by 3, one reference row, stored alpha rows (10, 20), (133, 128),
# (118, 138) decode to (10, 20), (15, 20), (0, 30).
small = colour.crop((0, 0, 2, 3))
small_jpeg = jpeg_bytes(small)
stored = zlib.compress(bytes([10, 20, 133, 128, 118, 138]))
decoded = Image.open(io.BytesIO(small_jpeg)).convert("RGB").tobytes()
alpha = [10, 20, 15, 20, 0, 30]
emit("delta.yimg", yimg(2, 3, 2, small_jpeg + stored, 1, len(small_jpeg), len(stored)), 2, 3,
     [c for i in range(6) for c in tuple(decoded[3 * i:3 * i + 3]) + (alpha[i],)])
# A reference row count whose product with the width overflows 32 bits codes nothing.
emit("delta_huge_rows.yimg",
     yimg(2, 3, 2, small_jpeg + stored, 0x7FFFFFFF, len(small_jpeg), len(stored)), 2, 3,
     [c for i in range(6) for c in tuple(decoded[3 * i:3 * i + 3]) + ([10, 20, 133, 128, 118, 138][i],)])


def damaged(name, data, message):
    with open(f"{folder}/{name}", "wb") as f:
        f.write(data)
    manifest.append(f"! {name} {message}")


# The colour part is 4 by 4 while the header and the alpha plane say 2 by 3.
big_jpeg = jpeg_bytes(colour.crop((0, 0, 4, 4)))
damaged("delta_size_mismatch.yimg", yimg(2, 3, 2, big_jpeg + stored, 1, len(big_jpeg), len(stored)),
        "YIMG file is corrupt.")
damaged("delta_short_alpha.yimg",
        yimg(2, 3, 2, small_jpeg + zlib.compress(bytes(5)), 1, len(small_jpeg),
             len(zlib.compress(bytes(5)))),
        "Could not read the required data from stream.")
damaged("zlib_short.yimg", yimg(W, H, 0, zlib.compress(bytes(W * H * 4 - 1))),
        "Could not read the required data from stream.")
damaged("wide.yimg", yimg(262145, 1, 0, b""), "YIMG file is corrupt.")
damaged("negative.yimg", yimg(-1, 1, 0, b""), "YIMG file is corrupt.")
damaged("huge.yimg", yimg(262144, 262144, 0, b""), "YIMG file is corrupt.")
damaged("magic.yimg", b"YIMH" + yimg(1, 1, 0, b"")[4:], "YIMG file is corrupt.")
damaged("type3.yimg", yimg(1, 1, 3, b""), "Unknown YIMG file type. Please update the software.")
damaged("short_header.yimg", yimg(1, 1, 0, b"")[:35], "Could not read the required data from stream.")
damaged("empty.jpg", b"", "Error loading JPEG file - Empty input file")

print("\n".join(manifest))
