// The AVX2 reciprocal estimate (12 bits) of both float widths, which the wide sources' divisions
// refine by one Newton-Raphson step. Included, like the other AVX2 policies, inside the
// build's namespace after <immintrin.h>.
#pragma once

namespace {

inline __m256 Reciprocal(__m256 v) { return _mm256_rcp_ps(v); }
inline __m128 Reciprocal(__m128 v) { return _mm_rcp_ps(v); }

}  // namespace
