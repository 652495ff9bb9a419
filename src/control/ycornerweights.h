#pragma once
// The weights a point in the unit square gives to the corners of a morph: bilinear for the
// four corners of the square, else inverse distances to corners on the inscribed circle.
// The XY pad shows them and a multiparameter in banks mode blends its banks by them.
#include <cstdint>

// count (x, y) pairs, y downwards: the square for four, else points on the inscribed circle
// (an upright triangle for three, from the right-hand point on for more).
void GetCornerPositions(int32_t count, double* positions);
// count weights of the point that sum to 1; nothing for a count of 0 or less. power is the
// distance exponent, unused by the square.
void ComputeXYWeights(int32_t count, double x, double y, double* weights, double power);
// The same, with the corner positions as well when positions is not null.
void ComputeCornerWeights(int32_t count, double x, double y, double* weights, double* positions, double exponent);
