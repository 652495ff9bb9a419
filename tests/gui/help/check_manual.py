#!/usr/bin/env python3
"""Checks a manual page the help exporter wrote: tidy finds no errors, xmllint reads it as
HTML, and every picture it refers to as images/... exists with a width attribute (where it
has one) of the picture's width times 0.75, at most 800, as Pillow reads the file.

    check_manual.py PAGE.html
"""
import math
import os
import re
import subprocess
import sys

from PIL import Image


def main(page):
    failures = []
    tidy = subprocess.run(["tidy", "-q", "-e", page], capture_output=True, text=True)
    # tidy exits 1 for warnings alone and 2 when it found errors.
    if tidy.returncode >= 2:
        failures.append("tidy: " + tidy.stderr.strip())
    lint = subprocess.run(["xmllint", "--html", "--noout", page], capture_output=True, text=True)
    if lint.returncode != 0 or lint.stderr.strip():
        failures.append("xmllint: " + lint.stderr.strip())
    html = open(page, encoding="utf-8").read()
    folder = os.path.dirname(page)
    pictures = 0
    for tag in re.findall(r"<img[^>]*>", html):
        source = re.search(r'src="(images/[^"]*)"', tag)
        if source is None:
            failures.append("no picture: " + tag)
            continue
        path = os.path.join(folder, source.group(1))
        if not os.path.isfile(path):
            failures.append("missing " + path)
            continue
        pictures += 1
        width = re.search(r'width="(\d+)"', tag)
        if width is None:
            continue
        expected = min(800, math.floor(Image.open(path).width * 0.75 + 0.5))
        if int(width.group(1)) != expected:
            failures.append(f"{source.group(1)}: width {width.group(1)}, the picture gives {expected}")
    if pictures == 0:
        failures.append("the page shows no picture")
    for failure in failures:
        print(failure)
    print(f"{pictures} pictures checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
