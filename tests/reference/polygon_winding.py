"""Which pixel centres a closed polygon covers, by brute force in exact rational arithmetic.

Each input line is "W H x0 y0 x1 y1 ...": a W x H grid and the polygon's corners. For every
line the script prints H rows of W characters, "1" where the pixel centre (x, y) lies on the
outline or has a non-zero winding number, "0" elsewhere, then a blank line.
"""
import sys
from fractions import Fraction


def on_segment(px, py, ax, ay, bx, by):
    cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax)
    return cross == 0 and min(ax, bx) <= px <= max(ax, bx) and min(ay, by) <= py <= max(ay, by)


def covered(px, py, pts):
    winding = 0
    n = len(pts)
    for i in range(n):
        ax, ay = pts[i]
        bx, by = pts[(i + 1) % n]
        if on_segment(px, py, ax, ay, bx, by):
            return True
        side = (bx - ax) * (py - ay) - (by - ay) * (px - ax)
        if ay <= py < by and side > 0:
            winding += 1
        elif by <= py < ay and side < 0:
            winding -= 1
    return winding != 0


def main():
    for line in sys.stdin:
        v = [int(t) for t in line.split()]
        if not v:
            continue
        w, h, c = v[0], v[1], v[2:]
        pts = [(Fraction(c[i]), Fraction(c[i + 1])) for i in range(0, len(c), 2)]
        for y in range(h):
            sys.stdout.write("".join("1" if covered(Fraction(x), Fraction(y), pts) else "0"
                                     for x in range(w)) + "\n")
        sys.stdout.write("\n")


main()
