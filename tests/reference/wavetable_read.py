# usage: wavetable_read.py PERIOD PHASES OUT
# The linear and the cubic reads of the table PERIOD at the PHASES, float64, into OUT.
import sys
import numpy as np
from table_reads import Table
period = np.fromfile(sys.argv[1], dtype=np.float32)
phase = np.fromfile(sys.argv[2], dtype=np.float32)
table = Table(period)
out = np.concatenate([table.read(phase, False), table.read(phase, True)])
out.astype('<f8').tofile(sys.argv[-1])
