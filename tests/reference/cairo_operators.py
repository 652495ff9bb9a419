"""Solid colours composited onto opaque pixels by cairo (through ctypes on Debian's
libcairo.so.2), for the blend modes that cairo's operators approximate: OVER for AlphaBlend,
ADD for Add, DARKEN for Min and LIGHTEN for Max. Argument: the operator name. Input: one
line of destination pixels and one of colours, as hexadecimal 0xAARRGGBB words; output: one
line per colour with the destination row after that colour was drawn over it."""
import ctypes
import sys

cairo = ctypes.CDLL("libcairo.so.2")
cairo.cairo_image_surface_create_for_data.restype = ctypes.c_void_p
cairo.cairo_image_surface_create_for_data.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                       ctypes.c_int, ctypes.c_int]
cairo.cairo_create.restype = ctypes.c_void_p
cairo.cairo_create.argtypes = [ctypes.c_void_p]
cairo.cairo_set_operator.argtypes = [ctypes.c_void_p, ctypes.c_int]
cairo.cairo_set_source_rgba.argtypes = [ctypes.c_void_p] + [ctypes.c_double] * 4
cairo.cairo_paint.argtypes = [ctypes.c_void_p]
cairo.cairo_destroy.argtypes = [ctypes.c_void_p]
cairo.cairo_surface_flush.argtypes = [ctypes.c_void_p]
cairo.cairo_surface_destroy.argtypes = [ctypes.c_void_p]

OPERATORS = {"OVER": 2, "ADD": 12, "DARKEN": 17, "LIGHTEN": 18}
FORMAT_ARGB32 = 0


def main():
    op = OPERATORS[sys.argv[1]]
    lines = sys.stdin.read().split("\n")
    dest = [int(w, 16) for w in lines[0].split()]
    colours = [int(w, 16) for w in lines[1].split()]
    n = len(dest)
    out = []
    for colour in colours:
        # The destinations are opaque, so their premultiplied form is the pixel itself.
        buffer = (ctypes.c_uint32 * n)(*dest)
        surface = cairo.cairo_image_surface_create_for_data(buffer, FORMAT_ARGB32, n, 1, n * 4)
        cr = cairo.cairo_create(surface)
        cairo.cairo_set_operator(cr, op)
        a = (colour >> 24) & 255
        cairo.cairo_set_source_rgba(cr, ((colour >> 16) & 255) / 255.0, ((colour >> 8) & 255) / 255.0,
                                    (colour & 255) / 255.0, a / 255.0)
        cairo.cairo_paint(cr)
        cairo.cairo_destroy(cr)
        cairo.cairo_surface_flush(surface)
        cairo.cairo_surface_destroy(surface)
        out.append(" ".join("%08x" % buffer[i] for i in range(n)))
    print("\n".join(out))


main()
