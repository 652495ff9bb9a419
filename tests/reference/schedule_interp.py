"""np.interp of a polyline, for the parameter schedule's ramps.

Arguments: the point times (comma-separated), the point values, the positions to read.
Prints one value per line, exactly (repr).
"""
import sys

import numpy as np


def numbers(text):
    return np.array([float(v) for v in text.split(',')])


for value in np.interp(numbers(sys.argv[3]), numbers(sys.argv[1]), numbers(sys.argv[2])):
    print(repr(float(value)))
