# Imported by the mixing and stereo kernel references: the frame that reads the cases and
# answers them with the script's `ops`, a map from a kernel's name to a function of (scalars,
# arrays) that returns the written arrays. The input file holds per case the name, the
# scalars, the number of arrays and one line per array; the output is one line per written
# array.
import sys
import numpy as np
np.seterr(all='ignore')
def f32(v):
    return float(np.float32(v))
def numbers(line):
    return [float(t) for t in line.split()]

def run(ops):
    lines = open(sys.argv[1]).read().split('\n')
    at = 0
    out = []
    while at < len(lines) and lines[at]:
        op = lines[at]
        scalars = numbers(lines[at + 1])
        count = int(lines[at + 2])
        arrays = [np.array(numbers(lines[at + 3 + k]), dtype=np.float64) for k in range(count)]
        at += 3 + count
        for result in ops[op](scalars, arrays):
            out.append(' '.join(repr(float(v)) for v in np.asarray(result, dtype=np.float64)))
    print('\n'.join(out))
