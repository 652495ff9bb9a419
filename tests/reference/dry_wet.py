"""Linear and equal-power dry/wet mixes of dry 0.8 and wet -0.4 in float32, at four mixes.

Prints the linear and the equal-power result of each mix on one line.
"""
import numpy as np

dry, wet = np.float32(0.8), np.float32(-0.4)
for q in (0.0, 0.25, 0.5, 0.75):
    lin = wet * np.float32(q) + dry * np.float32(1 - q)
    a = np.float32(q * np.pi / 2)
    eq = wet * np.sin(a) + dry * np.cos(a)
    print(repr(float(lin)), repr(float(eq)))
