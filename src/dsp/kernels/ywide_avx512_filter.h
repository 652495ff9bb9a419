// The AVX-512 level's lanes for two channels' four-sample groups at once (ybiquad_wide.h's
// RunUnitsPair): eight doubles, the first channel's group in lanes 0 .. 3 and the second's in
// lanes 4 .. 7, every shuffle kept inside its half, so that each half does what FilterLanes
// does to one channel's group, instruction for instruction. The four chains of groups of a
// stereo pair's two sections (two channels, two units) side by side in four-lane registers
// were held by the number of their steps as much as by their recurrences; one instruction for
// both channels ran them about a sixth faster. Only AVX-512 Foundation instructions.
//
// Included only by files ending in _avx512.cpp, after ywide_avx2_filter.h, inside the build's
// namespace; everything here has internal linkage there.
#pragma once

#define OMBRIVOX_FILTER_PAIR_LANES 1

namespace {

struct FilterPairLanes {
  using V = __m512d;
  using Half = __m256d;

  static V Join(Half first, Half second) { return _mm512_insertf64x4(_mm512_castpd256_pd512(first), second, 1); }
  static Half First(V v) { return _mm512_castpd512_pd256(v); }
  static Half Second(V v) { return _mm512_extractf64x4_pd(v, 1); }

  static V Load(const float* first, const float* second) {
    return _mm512_cvtps_pd(_mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(first)), _mm_loadu_ps(second), 1));
  }
  static V Load(const double* first, const double* second) { return Join(_mm256_loadu_pd(first), _mm256_loadu_pd(second)); }
  static void Store(float* first, float* second, V v) {
    const __m256 both = _mm512_cvtpd_ps(v);
    _mm_storeu_ps(first, _mm256_castps256_ps128(both));
    _mm_storeu_ps(second, _mm256_extractf128_ps(both, 1));
  }
  static void Store(double* first, double* second, V v) {
    _mm256_storeu_pd(first, First(v));
    _mm256_storeu_pd(second, Second(v));
  }

  static V Add(V a, V b) { return _mm512_add_pd(a, b); }
  static V Mul(V a, V b) { return _mm512_mul_pd(a, b); }
  static V MulAdd(V a, V b, V c) { return _mm512_fmadd_pd(a, b, c); }

  // Lanes picked by index, (i0, i1, i2, i3) in the first half and the same four moved by four
  // in the second. (Each move across the lanes in one instruction: in two steps, a pair of
  // lanes within the half and then the lane within the pair, the groups ran slower.)
  template <int kA, int kB, int kC, int kD>
  static __m512i Indices() {
    return _mm512_setr_epi64(kA, kB, kC, kD, kA + 4, kB + 4, kC + 4, kD + 4);
  }
  // FilterLanes::Broadcast in each half.
  template <int kLane>
  static V Broadcast(V v) {
    const __m512i index = Indices<kLane, kLane, kLane, kLane>();
    return _mm512_permutexvar_pd(index, v);
  }
  // FilterLanes::Back1 and Back2 in each half (index 8 and on: c's lanes).
  static V Back1(V p, V c) {
    const __m512i index = Indices<3, 8, 9, 10>();
    return _mm512_permutex2var_pd(p, index, c);
  }
  static V Back2(V p, V c) {
    const __m512i index = Indices<2, 3, 8, 9>();
    return _mm512_permutex2var_pd(p, index, c);
  }

  // FilterLanes::MagnitudeBits, and its AnyAtLeast over all eight lanes: what that says of the
  // larger bits of two halves.
  static V MagnitudeBits(V v) {
    return _mm512_castsi512_pd(_mm512_andnot_si512(_mm512_set1_epi64(INT64_MIN), _mm512_castpd_si512(v)));
  }
  static bool AnyAtLeast(V bits, double bound) {
    const int32_t top = static_cast<int32_t>(__builtin_bit_cast(uint64_t, bound) >> 32);
    const __m512i below = _mm512_sub_epi32(_mm512_castpd_si512(bits), _mm512_set1_epi32(top));
    return _mm512_test_epi64_mask(below, _mm512_set1_epi64(INT64_MIN)) != 0xFF;
  }
};

}  // namespace
