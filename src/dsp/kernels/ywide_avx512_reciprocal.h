// The reciprocal estimates of the AVX-512 build, which the wide sources' divisions refine by
// one Newton-Raphson step: the 14-bit estimate on sixteen lanes, and the narrower groups'
// 12-bit estimate as at the AVX2 width. Included inside the build's namespace after
// <immintrin.h>.
#pragma once

#include "dsp/kernels/ywide_avx2_reciprocal.h"

namespace {

inline __m512 Reciprocal(__m512 v) { return _mm512_rcp14_ps(v); }

}  // namespace
