#pragma once
// The shape operators of the signal generator, each a kernel of the vector kernel table: the
// generator names an operator and this runs the kernel over one block. Keeps no state, so
// it runs on whatever thread renders, the audio thread included.
#include <cstdint>

// The operators above the last one run nothing.
inline constexpr int32_t kLastShapeOperator = 29;

// Operator 0 reads the table a at the phases b into output (cubic with flag, else linear);
// operators 1 to 29 are the phase-shape transforms of table a at phases b with the
// parameters c, shift d and cubic flag. e is the block's sample count.
void YOperatorDispatch(float* output, int32_t op, const float* const* a, const float* b,
                       const float* c, int32_t d, int32_t e, uint8_t flag);
