// The AVX2 lane policy of the width-generic filter source (ybiquad_wide.h): four doubles per
// 256-bit register, the unit of one group of four samples and of four sections side by side.
// The AVX-512 level runs the same four-lane code (its filters gain nothing from wider
// registers: the recurrences run four samples or four sections per step either way).
//
// Included only by files ending in _avx2.cpp or _avx512.cpp, after <immintrin.h>, inside the build's
// namespace; everything here has internal linkage there.
#pragma once

namespace {

struct FilterLanes {
  using V = __m256d;
  static constexpr int32_t kLanes = 4;

  static V Load(const double* p) { return _mm256_loadu_pd(p); }
  static V Load(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
  static void Store(double* p, V v) { _mm256_storeu_pd(p, v); }
  static void Store(float* p, V v) { _mm_storeu_ps(p, _mm256_cvtpd_ps(v)); }
  static V Set(double v) { return _mm256_set1_pd(v); }
  static V Set(double a, double b, double c, double d) { return _mm256_setr_pd(a, b, c, d); }
  static V Zero() { return _mm256_setzero_pd(); }
  static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V MulAdd(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
  static V Min(V a, V b) { return _mm256_min_pd(a, b); }
  static V Max(V a, V b) { return _mm256_max_pd(a, b); }
  static V And(V a, V b) { return _mm256_and_pd(a, b); }
  static V Or(V a, V b) { return _mm256_or_pd(a, b); }
  static bool Any(V mask) { return _mm256_movemask_pd(mask) != 0; }
  static V AndNot(V a, V b) { return _mm256_andnot_pd(a, b); }
  static V Select(V mask, V yes, V no) { return _mm256_blendv_pd(no, yes, mask); }
  // Lane k of v in every lane.
  template <int kLane>
  static V Broadcast(V v) {
    return _mm256_permute4x64_pd(v, kLane * 0x55);
  }
  // (p[3], c[0], c[1], c[2]) and (p[2], p[3], c[0], c[1]): a block of four samples c seen one
  // and two samples back, p being the block before it.
  static V Back1(V p, V c) { return _mm256_shuffle_pd(_mm256_permute2f128_pd(p, c, 0x21), c, 5); }
  static V Back2(V p, V c) { return _mm256_permute2f128_pd(p, c, 0x21); }
  // (first, v[0], v[1], v[2]): lanes moved up by one, `first` coming in at lane 0, where
  // `first` is lane 3 of `below` or a sample broadcast to every lane.
  static V UpFrom(V v, V below) {
    const V rotated = _mm256_permute4x64_pd(v, _MM_SHUFFLE(2, 1, 0, 3));
    return _mm256_blend_pd(rotated, below, 1);
  }
  // Lanes 3, 0, 1, 2 of v: UpFrom(v, below) is Blend0(Rotated(v), below).
  static V Rotated(V v) { return _mm256_permute4x64_pd(v, _MM_SHUFFLE(2, 1, 0, 3)); }
  static V Blend0(V v, V lane0) { return _mm256_blend_pd(v, lane0, 1); }
  // Lanes 1, 2, 3, 0 of v: Rotated undone.
  static V RotatedBack(V v) { return _mm256_permute4x64_pd(v, _MM_SHUFFLE(0, 3, 2, 1)); }
  static V UpFromTop(V v, V below) {
    return UpFrom(v, _mm256_permute4x64_pd(below, _MM_SHUFFLE(2, 1, 0, 3)));
  }
  // The limit: at most top first, then at least bottom, so a NaN becomes top.
  static V Limit(V v, V top, V bottom) { return _mm256_max_pd(_mm256_min_pd(v, top), bottom); }
  // Whether every lane's magnitude is at most bound (a NaN lane is not).
  static bool AllWithin(V v, V bound) {
    const V magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
    return _mm256_movemask_pd(_mm256_cmp_pd(magnitude, bound, _CMP_LE_OQ)) == 0xF;
  }
  // The lanes' magnitudes as bit patterns, and the larger of two such patterns in each lane's
  // high half: the high half of a non-negative double orders like the number (a NaN or
  // infinity above every finite value), and the low halves are never read.
  static V MagnitudeBits(V v) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); }
  static V LargerBits(V a, V b) {
    return _mm256_castsi256_pd(_mm256_max_epi32(_mm256_castpd_si256(a), _mm256_castpd_si256(b)));
  }
  // Whether a lane of LargerBits' result may be at least `bound` (a positive double whose low
  // half is zero) or hold a NaN: exact, so a value below the bound never takes the slow path.
  // (The difference's sign bits tested at once: a lane at or above the bound leaves its sign
  // bit clear, and the test of the signs sets the flag the branch reads, with no mask moved
  // out.)
  static bool AnyAtLeast(V bits, double bound) {
    const int32_t top = static_cast<int32_t>(__builtin_bit_cast(uint64_t, bound) >> 32);
    const V below = _mm256_castsi256_pd(_mm256_sub_epi32(_mm256_castpd_si256(bits), _mm256_set1_epi32(top)));
    return _mm256_testc_pd(below, _mm256_set1_pd(-0.0)) == 0;
  }
  // All ones in the lanes whose magnitude is above bound or which hold a NaN.
  static V Beyond(V v, V bound) {
    const V magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
    return _mm256_cmp_pd(magnitude, bound, _CMP_NLE_UQ);
  }
  // All ones in the lanes k with lo <= first - k < hi.
  // The lanes whose index first - spacing * lane lies in lo .. hi - 1.
  static V LanesWithin(int64_t first, int64_t lo, int64_t hi, int64_t spacing = 1) {
    const __m256i k = _mm256_add_epi64(_mm256_set1_epi64x(first),
                                       _mm256_setr_epi64x(0, -spacing, -2 * spacing, -3 * spacing));
    const __m256i started = _mm256_cmpgt_epi64(k, _mm256_set1_epi64x(lo - 1));
    const __m256i running = _mm256_cmpgt_epi64(_mm256_set1_epi64x(hi), k);
    return _mm256_castsi256_pd(_mm256_and_si256(started, running));
  }
  static void ToArray(double* p, V v) { _mm256_storeu_pd(p, v); }
  // Lane `lane` (0 to 3) of v stored as one sample.
  static void StoreLane(double* p, V v, int32_t lane) {
    const __m128d half = (lane & 2) != 0 ? _mm256_extractf128_pd(v, 1) : _mm256_castpd256_pd128(v);
    if ((lane & 1) != 0) {
      _mm_storeh_pd(p, half);
    } else {
      _mm_storel_pd(p, half);
    }
  }
  static void StoreLane(float* p, V v, int32_t lane) {
    __m128d half = (lane & 2) != 0 ? _mm256_extractf128_pd(v, 1) : _mm256_castpd256_pd128(v);
    if ((lane & 1) != 0) half = _mm_unpackhi_pd(half, half);
    _mm_store_ss(p, _mm_cvtsd_ss(_mm_setzero_ps(), half));
  }
  // Lane `lane` (0 to 3) of the four vectors stored one after another at p: p[lane],
  // p[4 + lane], p[8 + lane], p[12 + lane].
  static V LaneOfFour(const double* p, int32_t lane) {
    const double* const half = p + (lane & 2);
    const V even = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(half)), _mm_loadu_pd(half + 8), 1);
    const V odd = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(half + 4)), _mm_loadu_pd(half + 12), 1);
    return (lane & 1) != 0 ? _mm256_unpackhi_pd(even, odd) : _mm256_unpacklo_pd(even, odd);
  }
  // (a[0], a[1], b[0], b[1]) and (a[2], a[3], b[2], b[3]): the halves of two blocks of four
  // side by side.
  static V LowHalves(V a, V b) { return _mm256_permute2f128_pd(a, b, 0x20); }
  static V HighHalves(V a, V b) { return _mm256_permute2f128_pd(a, b, 0x31); }
  // (a[1], b[1], a[3], b[3]).
  static V OddLanes(V a, V b) { return _mm256_unpackhi_pd(a, b); }
  // (s[k], below[0], s[2 + k], below[2]) for k = kOdd: two samples from the halves of s
  // beside two lanes of below, one shuffle.
  template <bool kOdd>
  static V BesideEven(V s, V below) {
    return _mm256_shuffle_pd(s, below, kOdd ? 0x5 : 0x0);
  }
  // Lane 3 of each of a, b, c, d.
  static V LastLanes(V a, V b, V c, V d) {
    return _mm256_permute2f128_pd(_mm256_unpackhi_pd(a, b), _mm256_unpackhi_pd(c, d), 0x31);
  }
  static V Broadcast(const double* p) { return _mm256_broadcast_sd(p); }
  static V Broadcast(const float* p) { return _mm256_set1_pd(static_cast<double>(*p)); }
  static double Lane(V v, int32_t k) {
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, v);
    return lanes[k & 3];
  }
};

}  // namespace
