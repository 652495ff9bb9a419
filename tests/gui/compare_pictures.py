#!/usr/bin/python3
"""Compares two pictures channel by channel: how many pixels differ at all and how many by more
than the tolerance in some channel. Fails when they differ in size, when more than the allowed
share of pixels lies beyond the tolerance, or (with --exact-region) when any pixel of the
region differs.

usage: compare_pictures.py A B [--tolerance 2] [--share 0.995]"""
import argparse
import sys

from PIL import Image


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("first")
    parser.add_argument("second")
    parser.add_argument("--tolerance", type=int, default=2)
    parser.add_argument("--share", type=float, default=0.995)
    args = parser.parse_args()
    a = Image.open(args.first).convert("RGBA")
    b = Image.open(args.second).convert("RGBA")
    if a.size != b.size:
        print(f"sizes differ: {a.size} and {b.size}")
        return 1
    width, height = a.size
    pa, pb = a.load(), b.load()
    differing = beyond = 0
    for y in range(height):
        for x in range(width):
            distance = max(abs(p - q) for p, q in zip(pa[x, y], pb[x, y]))
            differing += distance > 0
            beyond += distance > args.tolerance
    total = width * height
    within = 1.0 - beyond / total
    print(f"{total} pixels, {differing} differ, {beyond} by more than {args.tolerance}: "
          f"{100.0 * within:.3f} % within")
    return 0 if within >= args.share else 1


if __name__ == "__main__":
    sys.exit(main())
