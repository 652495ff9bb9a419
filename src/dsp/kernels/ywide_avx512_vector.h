// The AVX-512 vector-width policies of the width-generic kernel sources (the *_wide.h files):
// sixteen float lanes and eight double lanes in 512-bit registers, with the 256- and 128-bit
// lanes of ywide_avx2_lanes.h as the half and quarter widths of the groups that follow the
// full-width passes.
//
// Included only by files ending in _avx512.cpp, after <immintrin.h> and inside
//   namespace ykernels::avx512 { ... }
// Everything here has internal linkage in that file.
//
// The generic sources treat a comparison's result as a vector (all ones in the lanes where it
// holds), as the narrower widths' comparisons give, so the 512-bit lanes turn their mask
// registers into such vectors and back. Only AVX-512 Foundation instructions are used for
// that (and for the bit operations on float lanes), which every level-9 processor has.
#pragma once

#include "dsp/kernels/ywide_avx2_lanes.h"

namespace {

struct Float16MaskLanes;

struct Float16Lanes {
  using V = __m512;
  using I = __m512i;
  using MaskLanes = Float16MaskLanes;
  static constexpr int32_t kLanes = 16;

  // The 256-bit halves of a vector, and a vector from two halves.
  static __m256 Low(V a) { return _mm512_castps512_ps256(a); }
  static __m256 High(V a) { return _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(a), 1)); }
  static V Join(__m256 low, __m256 high) {
    return _mm512_castpd_ps(
        _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(low)), _mm256_castps_pd(high), 1));
  }
  static __m256i LowInts(I a) { return _mm512_castsi512_si256(a); }
  static __m256i HighInts(I a) { return _mm512_extracti64x4_epi64(a, 1); }
  static I JoinInts(__m256i low, __m256i high) {
    return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
  }
  // A comparison mask as a vector of all-ones lanes, and a vector's sign bits as a mask.
  static V FromMask(__mmask16 k) { return _mm512_castsi512_ps(_mm512_maskz_mov_epi32(k, _mm512_set1_epi32(-1))); }
  static __mmask16 ToMask(V mask) { return _mm512_cmplt_epi32_mask(_mm512_castps_si512(mask), _mm512_setzero_si512()); }

  static V Load(const float* p) { return _mm512_loadu_ps(p); }
  static void Store(float* p, V v) { _mm512_storeu_ps(p, v); }
  static V Set(float v) { return _mm512_set1_ps(v); }
  static V Zero() { return _mm512_setzero_ps(); }
  static V Add(V a, V b) { return _mm512_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm512_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm512_mul_ps(a, b); }
  static V Div(V a, V b) { return _mm512_div_ps(a, b); }
  static V MulAdd(V a, V b, V c) { return _mm512_fmadd_ps(a, b, c); }
  static V NegMulAdd(V a, V b, V c) { return _mm512_fnmadd_ps(a, b, c); }
  static V MulSub(V a, V b, V c) { return _mm512_fmsub_ps(a, b, c); }
  // The SSE rule, as at the narrower widths: a NaN in either place gives b.
  static V Min(V a, V b) { return _mm512_min_ps(a, b); }
  static V Max(V a, V b) { return _mm512_max_ps(a, b); }
  static V And(V a, V b) { return _mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(a), _mm512_castps_si512(b))); }
  static V Or(V a, V b) { return _mm512_castsi512_ps(_mm512_or_si512(_mm512_castps_si512(a), _mm512_castps_si512(b))); }
  static V Xor(V a, V b) { return _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(a), _mm512_castps_si512(b))); }
  static V AndNot(V a, V b) {
    return _mm512_castsi512_ps(_mm512_andnot_si512(_mm512_castps_si512(a), _mm512_castps_si512(b)));
  }
  static V SignBit() { return _mm512_set1_ps(-0.0f); }
  static V Floor(V a) { return _mm512_roundscale_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
  static V Abs(V a) { return AndNot(SignBit(), a); }
  // The 14-bit reciprocal estimate, for divisions refined by one Newton step.
  static V Reciprocal(V a) { return _mm512_rcp14_ps(a); }
  static V Less(V a, V b) { return FromMask(_mm512_cmp_ps_mask(a, b, _CMP_LT_OQ)); }
  static V NotEqual(V a, V b) { return FromMask(_mm512_cmp_ps_mask(a, b, _CMP_NEQ_UQ)); }
  static V Greater(V a, V b) { return FromMask(_mm512_cmp_ps_mask(a, b, _CMP_GT_OQ)); }
  static V GreaterEqual(V a, V b) { return FromMask(_mm512_cmp_ps_mask(a, b, _CMP_GE_OQ)); }
  static V Unordered(V a, V b) { return FromMask(_mm512_cmp_ps_mask(a, b, _CMP_UNORD_Q)); }
  static V Select(V mask, V yes, V no) { return _mm512_mask_blend_ps(ToMask(mask), no, yes); }
  static bool All(V mask) { return ToMask(mask) == 0xFFFF; }
  static bool Any(V mask) { return ToMask(mask) != 0; }
  static bool AnyLessEqual(V a, V b) { return _mm512_cmp_ps_mask(a, b, _CMP_LE_OQ) != 0; }
  static V Iota(int32_t first) {
    return _mm512_add_ps(_mm512_set1_ps(static_cast<float>(first)),
                         _mm512_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f,
                                        11.0f, 12.0f, 13.0f, 14.0f, 15.0f));
  }
  static V LoadStrided(const float* in, ptrdiff_t s) {
    return Join(Float8Lanes::LoadStrided(in, s), Float8Lanes::LoadStrided(in + 8 * s, s));
  }
  // The even (odd) floats of the 32 in a, b, in order.
  static V Evens(V a, V b) {
    return _mm512_permutex2var_ps(
        a, _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30), b);
  }
  static V Odds(V a, V b) {
    return _mm512_permutex2var_ps(
        a, _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31), b);
  }
  // Within each 128-bit lane, as at the narrower widths, so JoinPairs undoes SplitPairs.
  static void SplitPairs(V a, V b, V& re, V& im) {
    re = _mm512_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    im = _mm512_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
  }
  static void JoinPairs(V re, V im, V& a, V& b) {
    a = _mm512_unpacklo_ps(re, im);
    b = _mm512_unpackhi_ps(re, im);
  }
  // The floats of a and b alternating, in order: low holds a0 b0 .. a7 b7, high a8 b8 .. a15
  // b15 (what Evens and Odds take apart).
  static void Interleave(V a, V b, V& low, V& high) {
    low = _mm512_permutex2var_ps(a, _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23), b);
    high = _mm512_permutex2var_ps(a, _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31), b);
  }
  static V Sqrt(V a) { return _mm512_sqrt_ps(a); }
  // The high half added to the low half, then the narrower width's sum.
  static float SumLanes(V v) { return Float8Lanes::SumLanes(_mm256_add_ps(Low(v), High(v))); }

  static I Bits(V a) { return _mm512_castps_si512(a); }
  static V FromBits(I a) { return _mm512_castsi512_ps(a); }
  static I IntSet(int32_t v) { return _mm512_set1_epi32(v); }
  static I IntAnd(I a, I b) { return _mm512_and_si512(a, b); }
  static I IntOr(I a, I b) { return _mm512_or_si512(a, b); }
  static I IntMax(I a, I b) { return _mm512_max_epi32(a, b); }
  static int32_t IntMaxLanes(I a) {
    return Float8Lanes::IntMaxLanes(_mm256_max_epi32(_mm512_castsi512_si256(a), _mm512_extracti64x4_epi64(a, 1)));
  }
  static I IntAdd(I a, I b) { return _mm512_add_epi32(a, b); }
  static I IntSub(I a, I b) { return _mm512_sub_epi32(a, b); }
  template <int kBits>
  static I ShiftLeft(I a) { return _mm512_slli_epi32(a, kBits); }
  template <int kBits>
  static I ShiftRight(I a) { return _mm512_srli_epi32(a, kBits); }
  static V IntLess(I a, I b) { return FromMask(_mm512_cmplt_epi32_mask(a, b)); }
  static V IntToFloat(I a) { return _mm512_cvtepi32_ps(a); }
  // Truncation toward zero; out of range and NaN give 0x80000000, as at the narrower widths.
  static I Truncate(V a) { return _mm512_cvttps_epi32(a); }
  static V RoundEven(V a) { return _mm512_roundscale_ps(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
  static int32_t FirstLane(I a) { return _mm_cvtsi128_si32(_mm512_castsi512_si128(a)); }
  static int32_t LastLane(I a) { return _mm_extract_epi32(_mm512_extracti32x4_epi32(a, 3), 3); }
  static V SelectOdd(V a, V odd, V even) {
    return _mm512_mask_blend_ps(_mm512_test_epi32_mask(_mm512_cvttps_epi32(a), _mm512_set1_epi32(1)), even, odd);
  }
  static I WordRamp(uint32_t start, uint32_t step) {
    return _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(start)),
                            _mm512_mullo_epi32(_mm512_set1_epi32(static_cast<int32_t>(step)),
                                               _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                                                 14, 15)));
  }
  static V WordsTimes(I words, double scale) {
    return Join(Float8Lanes::WordsTimes(LowInts(words), scale), Float8Lanes::WordsTimes(HighInts(words), scale));
  }
  // Lane by lane, as the narrower widths read, half by half.
  static V Gather(const float* base, I index) {
    return Join(Float8Lanes::Gather(base, LowInts(index)), Float8Lanes::Gather(base, HighInts(index)));
  }
  // base[index] and base[index + 1] as Float8Lanes::GatherPairs takes them, over four 128-bit
  // lanes: the shuffles are what the element reads cost at this width, and pairs need half of
  // them.
  static void GatherPairs(const float* base, I index, V& a, V& b) {
    alignas(64) int32_t i[16];
    _mm512_store_si512(reinterpret_cast<__m512i*>(i), index);
    V first = _mm512_castps128_ps512(TwoPairs(base, i[0], i[1]));
    V second = _mm512_castps128_ps512(TwoPairs(base, i[2], i[3]));
    first = _mm512_insertf32x4(first, TwoPairs(base, i[4], i[5]), 1);
    second = _mm512_insertf32x4(second, TwoPairs(base, i[6], i[7]), 1);
    first = _mm512_insertf32x4(first, TwoPairs(base, i[8], i[9]), 2);
    second = _mm512_insertf32x4(second, TwoPairs(base, i[10], i[11]), 2);
    first = _mm512_insertf32x4(first, TwoPairs(base, i[12], i[13]), 3);
    second = _mm512_insertf32x4(second, TwoPairs(base, i[14], i[15]), 3);
    a = _mm512_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
    b = _mm512_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
  }
  // base[index + k] for k = -1, 0, 1, 2: the four neighbours of each lane in one 128-bit load,
  // the loads of lanes k, k + 4, k + 8 and k + 12 side by side in one register, and a 4 x 4
  // transpose inside each 128-bit lane. That takes a third less time than sixteen lanes of
  // element loads, and than four hardware gathers, which the processors of this level run
  // slower still.
  static void GatherNeighbours(const float* base, I index, V& y0, V& y1, V& y2, V& y3) {
    alignas(64) int32_t i[16];
    _mm512_store_si512(reinterpret_cast<__m512i*>(i), index);
    const float* const before = base - 1;
    V rows[4];
    for (int32_t k = 0; k < 4; ++k) {
      V row = _mm512_castps128_ps512(_mm_loadu_ps(before + i[k]));
      row = _mm512_insertf32x4(row, _mm_loadu_ps(before + i[k + 4]), 1);
      row = _mm512_insertf32x4(row, _mm_loadu_ps(before + i[k + 8]), 2);
      rows[k] = _mm512_insertf32x4(row, _mm_loadu_ps(before + i[k + 12]), 3);
    }
    const V low01 = _mm512_unpacklo_ps(rows[0], rows[1]);
    const V low23 = _mm512_unpacklo_ps(rows[2], rows[3]);
    const V high01 = _mm512_unpackhi_ps(rows[0], rows[1]);
    const V high23 = _mm512_unpackhi_ps(rows[2], rows[3]);
    y0 = _mm512_shuffle_ps(low01, low23, 0x44);
    y1 = _mm512_shuffle_ps(low01, low23, 0xEE);
    y2 = _mm512_shuffle_ps(high01, high23, 0x44);
    y3 = _mm512_shuffle_ps(high01, high23, 0xEE);
  }
  static void SplitPositions(const int64_t* p, I& index, I& fraction) {
    __m256i lowIndex, lowFraction, highIndex, highFraction;
    Float8Lanes::SplitPositions(p, lowIndex, lowFraction);
    Float8Lanes::SplitPositions(p + 8, highIndex, highFraction);
    index = JoinInts(lowIndex, highIndex);
    fraction = JoinInts(lowFraction, highFraction);
  }
};

struct Double8Lanes {
  using V = __m512d;
  static constexpr int32_t kLanes = 8;
  static constexpr bool kDouble = true;
  using I = __m512i;
  using N = __m256i;

  static V FromMask(__mmask8 k) { return _mm512_castsi512_pd(_mm512_maskz_mov_epi64(k, _mm512_set1_epi64(-1))); }
  static __mmask8 ToMask(V mask) { return _mm512_cmplt_epi64_mask(_mm512_castpd_si512(mask), _mm512_setzero_si512()); }

  static V Load(const double* p) { return _mm512_loadu_pd(p); }
  static void Store(double* p, V v) { _mm512_storeu_pd(p, v); }
  static V Set(double v) { return _mm512_set1_pd(v); }
  static V Zero() { return _mm512_setzero_pd(); }
  static V Add(V a, V b) { return _mm512_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm512_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm512_mul_pd(a, b); }
  static V Div(V a, V b) { return _mm512_div_pd(a, b); }
  static V Sqrt(V a) { return _mm512_sqrt_pd(a); }
  static V MulAdd(V a, V b, V c) { return _mm512_fmadd_pd(a, b, c); }
  static V NegMulAdd(V a, V b, V c) { return _mm512_fnmadd_pd(a, b, c); }
  static V MulSub(V a, V b, V c) { return _mm512_fmsub_pd(a, b, c); }
  static V Min(V a, V b) { return _mm512_min_pd(a, b); }
  static V Max(V a, V b) { return _mm512_max_pd(a, b); }
  static V And(V a, V b) { return _mm512_castsi512_pd(_mm512_and_si512(_mm512_castpd_si512(a), _mm512_castpd_si512(b))); }
  static V Or(V a, V b) { return _mm512_castsi512_pd(_mm512_or_si512(_mm512_castpd_si512(a), _mm512_castpd_si512(b))); }
  static V Xor(V a, V b) { return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(a), _mm512_castpd_si512(b))); }
  static V AndNot(V a, V b) {
    return _mm512_castsi512_pd(_mm512_andnot_si512(_mm512_castpd_si512(a), _mm512_castpd_si512(b)));
  }
  static V SignBit() { return _mm512_set1_pd(-0.0); }
  static V Abs(V a) { return AndNot(SignBit(), a); }
  static V Floor(V a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
  static V RoundEven(V a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
  static V Less(V a, V b) { return FromMask(_mm512_cmp_pd_mask(a, b, _CMP_LT_OQ)); }
  static V Greater(V a, V b) { return FromMask(_mm512_cmp_pd_mask(a, b, _CMP_GT_OQ)); }
  static V GreaterEqual(V a, V b) { return FromMask(_mm512_cmp_pd_mask(a, b, _CMP_GE_OQ)); }
  static V Unordered(V a, V b) { return FromMask(_mm512_cmp_pd_mask(a, b, _CMP_UNORD_Q)); }
  static V Select(V mask, V yes, V no) { return _mm512_mask_blend_pd(ToMask(mask), no, yes); }
  // yes where the sign bit of mask is set, else no (ToMask reads that bit alone).
  static V SignSelect(V mask, V yes, V no) { return Select(mask, yes, no); }
  static bool All(V mask) { return ToMask(mask) == 0xFF; }
  static bool Any(V mask) { return ToMask(mask) != 0; }
  static V RoundToFloat(V a) { return _mm512_cvtps_pd(_mm512_cvtpd_ps(a)); }
  // The lanes rounded to floats, kept as floats: a product of two floats is exact in double,
  // so their float product is their double product rounded once.
  using Floats = __m256;
  static Floats ToFloatLanes(V a) { return _mm512_cvtpd_ps(a); }
  static Floats MulFloatLanes(Floats a, Floats b) { return _mm256_mul_ps(a, b); }
  static void StoreFloatLanes(float* p, Floats v) { _mm256_storeu_ps(p, v); }
  static void StoreFloats(float* p, V v) { _mm256_storeu_ps(p, _mm512_cvtpd_ps(v)); }
  static V LoadFloats(const float* p) { return _mm512_cvtps_pd(_mm256_loadu_ps(p)); }
  // The (re, im) float pairs at p as the real and the imaginary lanes, in order.
  static void LoadPairs(const float* p, V& re, V& im) {
    const __m512 apart = _mm512_permutexvar_ps(
        _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15), _mm512_loadu_ps(p));
    re = _mm512_cvtps_pd(_mm512_castps512_ps256(apart));
    im = _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(apart), 1)));
  }
  static V Iota(int32_t first) {
    return _mm512_add_pd(_mm512_set1_pd(static_cast<double>(first)),
                         _mm512_setr_pd(0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0));
  }
  // Within each 128-bit lane, so Join undoes Split.
  static void Split(V a, V b, V& x, V& y) {
    x = _mm512_unpacklo_pd(a, b);
    y = _mm512_unpackhi_pd(a, b);
  }
  static void Join(V x, V y, V& a, V& b) {
    a = _mm512_unpacklo_pd(x, y);
    b = _mm512_unpackhi_pd(x, y);
  }
  static V Perpendicular(V v) {
    return Xor(_mm512_permute_pd(v, 0b01010101), _mm512_setr_pd(-0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0));
  }

  static I Bits(V a) { return _mm512_castpd_si512(a); }
  static V FromBits(I a) { return _mm512_castsi512_pd(a); }
  static I IntSet(int64_t v) { return _mm512_set1_epi64(v); }
  static I IntAnd(I a, I b) { return _mm512_and_si512(a, b); }
  static I IntOr(I a, I b) { return _mm512_or_si512(a, b); }
  template <int kBits>
  static I ShiftLeft(I a) { return _mm512_slli_epi64(a, kBits); }
  template <int kBits>
  static I ShiftRight(I a) { return _mm512_srli_epi64(a, kBits); }
  static N Truncate(V a) { return _mm512_cvttpd_epi32(a); }
  static V IntToFloat(N a) { return _mm512_cvtepi32_pd(a); }
  static N NarrowSet(int32_t v) { return _mm256_set1_epi32(v); }
  static N NarrowAnd(N a, N b) { return _mm256_and_si256(a, b); }
  static N NarrowAdd(N a, N b) { return _mm256_add_epi32(a, b); }
  static V NarrowNegative(N a) { return _mm512_castsi512_pd(_mm512_cvtepi32_epi64(_mm256_srai_epi32(a, 31))); }
  static V NarrowHas(N a, int32_t bits) {
    const N b = _mm256_set1_epi32(bits);
    return _mm512_castsi512_pd(_mm512_cvtepi32_epi64(_mm256_cmpeq_epi32(_mm256_and_si256(a, b), b)));
  }
  static V SelectOdd(V a, V odd, V even) { return Select(NarrowHas(Truncate(a), 1), odd, even); }
};

// The same lanes with the comparisons' results kept in mask registers, for the sources that
// only select by them, combine them and test them (see AngleLanesOf): the generic lanes turn
// each one into a vector and back again before its selection.
struct Float16MaskLanes : Float16Lanes {
  struct Mask {
    __mmask16 bits;
  };
  static Mask Less(V a, V b) { return {_mm512_cmp_ps_mask(a, b, _CMP_LT_OQ)}; }
  static Mask NotEqual(V a, V b) { return {_mm512_cmp_ps_mask(a, b, _CMP_NEQ_UQ)}; }
  using Float16Lanes::And;
  static Mask And(Mask a, Mask b) { return {static_cast<__mmask16>(a.bits & b.bits)}; }
  // b where the mask is set, else +0: the bits of the vector form's And.
  static V And(Mask a, V b) { return _mm512_maskz_mov_ps(a.bits, b); }
  using Float16Lanes::Select;
  static V Select(Mask mask, V yes, V no) { return _mm512_mask_blend_ps(mask.bits, no, yes); }
  static bool All(Mask mask) { return mask.bits == 0xFFFF; }
};

using FloatLanes = Float16Lanes;
using HalfFloatLanes = Float8Lanes;
using QuarterFloatLanes = Float4Lanes;
using DoubleLanes = Double8Lanes;
using HalfDoubleLanes = Double4Lanes;

// The float ramps advance one vector of sixteen at a time, so the tail that restarts from
// start + i step after the last whole vector is at most fifteen samples long.
constexpr int32_t kRampVectorsPerPass = 1;

struct FloatRampLanes {
  using F = FloatLanes;
  using D = DoubleLanes;
  static F::V ToFloats(D::V low, D::V high) { return F::Join(_mm512_cvtpd_ps(low), _mm512_cvtpd_ps(high)); }
  static void Widen(F::V x, D::V& low, D::V& high) {
    low = _mm512_cvtps_pd(F::Low(x));
    high = _mm512_cvtps_pd(F::High(x));
  }
};

}  // namespace
