#pragma once
// The inner routines of the wide builds of the signal generator's operators that need powers,
// exponentials, a sine or a division: the phase maps of the bend (operator 6), S-curve (15) and
// mirrored bend (19) operators, the amplitude bend (26), the sine ring multiplication (11) and
// the mirrored skew (18). They are not table slots; the wide operator kernels call them.
//
// Whole-block routines (out, phases, params, count) use params[i] for sample i and compute
// every sample: full-width groups (eight lanes for AVX2, sixteen for AVX-512), then one of
// half width, then the last samples with the runtime's exp2f, expf, powf and sinf. Vector
// parts (out, phases, params, firstIndex, paramShift, done, count) start at sample *done,
// take the parameter of sample i from params[(firstIndex + i) >> (paramShift & 31)], compute
// groups of the full width while that many samples remain, then of each narrower width down
// to four (AVX2: 8, 4; AVX-512: 16, 8, 4), and leave *done at the first sample not computed
// (zero to three before count); with fewer than four samples left they compute nothing. The
// routines ending in 4 are the narrower groups alone, which the vector parts continue into.
// The amplitude bend and the sine ring transform out in place (the amplitude bend does not
// read phases). A count of 0 or less writes nothing.
//
// The vector groups evaluate exp, ln and sin by the wide builds' polynomial approximations
// and divide by the refined reciprocal estimate, so they equal the scalar formulas up to
// rounding.
#include <cstdint>

namespace ykernels::avx2 {
#include "dsp/kernels/yshape_warps_declarations.h"
}  // namespace ykernels::avx2

namespace ykernels::avx512 {
#include "dsp/kernels/yshape_warps_declarations.h"
}  // namespace ykernels::avx512
