"""Anti-aliased coverage of filled shapes by cairo (through ctypes on Debian's libcairo.so.2).

Each input line is "W H KIND numbers...", with the geometry in cairo's coordinates (pixel x
spans x to x + 1):
  circle cx cy r
  roundrect x0 y0 x1 y1 r        (a rectangle from (x0, y0) to (x1, y1), corners of radius r)
  polygon x0 y0 x1 y1 ...        (filled with the non-zero winding rule)
For every line the script prints H rows of W coverages 0 to 255, then a blank line.
"""
import ctypes
import math
import sys

cairo = ctypes.CDLL("libcairo.so.2")
cairo.cairo_image_surface_create.restype = ctypes.c_void_p
cairo.cairo_image_surface_create.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_int]
cairo.cairo_image_surface_get_data.restype = ctypes.POINTER(ctypes.c_uint8)
cairo.cairo_image_surface_get_data.argtypes = [ctypes.c_void_p]
cairo.cairo_image_surface_get_stride.argtypes = [ctypes.c_void_p]
cairo.cairo_create.restype = ctypes.c_void_p
cairo.cairo_create.argtypes = [ctypes.c_void_p]
for name, args in [("cairo_move_to", 2), ("cairo_line_to", 2)]:
    getattr(cairo, name).argtypes = [ctypes.c_void_p] + [ctypes.c_double] * args
cairo.cairo_arc.argtypes = [ctypes.c_void_p] + [ctypes.c_double] * 5
cairo.cairo_close_path.argtypes = [ctypes.c_void_p]
cairo.cairo_fill.argtypes = [ctypes.c_void_p]
cairo.cairo_set_fill_rule.argtypes = [ctypes.c_void_p, ctypes.c_int]
cairo.cairo_destroy.argtypes = [ctypes.c_void_p]
cairo.cairo_surface_flush.argtypes = [ctypes.c_void_p]
cairo.cairo_surface_destroy.argtypes = [ctypes.c_void_p]

FORMAT_A8 = 2
FILL_RULE_WINDING = 0


def path(cr, kind, v):
    if kind == "circle":
        cx, cy, r = v
        cairo.cairo_arc(cr, cx, cy, r, 0.0, 2 * math.pi)
    elif kind == "roundrect":
        x0, y0, x1, y1, r = v
        cairo.cairo_arc(cr, x1 - r, y0 + r, r, -math.pi / 2, 0.0)
        cairo.cairo_arc(cr, x1 - r, y1 - r, r, 0.0, math.pi / 2)
        cairo.cairo_arc(cr, x0 + r, y1 - r, r, math.pi / 2, math.pi)
        cairo.cairo_arc(cr, x0 + r, y0 + r, r, math.pi, 1.5 * math.pi)
    elif kind == "polygon":
        cairo.cairo_move_to(cr, v[0], v[1])
        for i in range(2, len(v), 2):
            cairo.cairo_line_to(cr, v[i], v[i + 1])
    else:
        raise SystemExit("unknown shape " + kind)
    cairo.cairo_close_path(cr)


def main():
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        w, h, kind = int(words[0]), int(words[1]), words[2]
        surface = cairo.cairo_image_surface_create(FORMAT_A8, w, h)
        cr = cairo.cairo_create(surface)
        cairo.cairo_set_fill_rule(cr, FILL_RULE_WINDING)
        path(cr, kind, [float(t) for t in words[3:]])
        cairo.cairo_fill(cr)
        cairo.cairo_destroy(cr)
        cairo.cairo_surface_flush(surface)
        data = cairo.cairo_image_surface_get_data(surface)
        stride = cairo.cairo_image_surface_get_stride(surface)
        for y in range(h):
            sys.stdout.write(" ".join(str(data[y * stride + x]) for x in range(w)) + "\n")
        sys.stdout.write("\n")
        cairo.cairo_surface_destroy(surface)


main()
