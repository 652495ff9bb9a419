// The AVX2 vector-width policies of the width-generic kernel sources (the *_wide.h files):
// eight float lanes and four double lanes in 256-bit registers, with fused multiply-adds.
//
// Included only by files ending in _avx2.cpp, after <immintrin.h> and inside
//   namespace ykernels::avx2 { ... }
// The generic sources use the names FloatLanes, HalfFloatLanes, QuarterFloatLanes,
// DoubleLanes, HalfDoubleLanes, FloatRampLanes and Scalar, so each width includes its own
// policies first and the same generic source after them.
#pragma once

#include "dsp/kernels/ywide_avx2_lanes.h"

namespace {

using FloatLanes = Float8Lanes;
using HalfFloatLanes = Float4Lanes;
// The narrowest group of the sources' group ladders: here the half width already is four
// lanes, so the quarter step finds nothing left to do.
using QuarterFloatLanes = Float4Lanes;
using DoubleLanes = Double4Lanes;
using HalfDoubleLanes = Double2Lanes;

// The float ramps run in passes of four vectors, the tail restarting after the last pass.
constexpr int32_t kRampVectorsPerPass = 4;

// Float lanes fed from a double ramp: the float vector of kLanes doubles held in two double
// vectors.
struct FloatRampLanes {
  using F = FloatLanes;
  using D = DoubleLanes;
  static F::V ToFloats(D::V low, D::V high) {
    return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
  }
  // The float vector as two double vectors (exact).
  static void Widen(F::V x, D::V& low, D::V& high) {
    low = _mm256_cvtps_pd(_mm256_castps256_ps128(x));
    high = _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1));
  }
};

}  // namespace
