// The 256- and 128-bit lane policies of the width-generic kernel sources, named by their lane
// counts, and the one-element steps every width shares. The AVX2 build takes its full and
// half widths from here (ywide_avx2_vector.h); the AVX-512 build its half and quarter widths
// (ywide_avx512_vector.h), so one set of 256-bit lanes serves both.
//
// Included only by the files ending in _avx2.cpp or _avx512.cpp, after <immintrin.h> and
// inside the build's namespace; the anonymous namespace gives every function internal linkage
// in that file, so it is never merged with code compiled for another level.
#pragma once

namespace {

// [base[p], base[p + 1], base[q], base[q + 1]] from two 64-bit loads: the pair reads of
// GatherPairs, which then take the first and second elements apart with one shuffle each.
inline __m128 TwoPairs(const float* base, int32_t p, int32_t q) {
  const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + p)));
  return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(base + q));
}

struct Float8Lanes {
  using V = __m256;
  static constexpr int32_t kLanes = 8;

  static V Load(const float* p) { return _mm256_loadu_ps(p); }
  static void Store(float* p, V v) { _mm256_storeu_ps(p, v); }
  static V Set(float v) { return _mm256_set1_ps(v); }
  static V Zero() { return _mm256_setzero_ps(); }
  static V Add(V a, V b) { return _mm256_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
  static V Div(V a, V b) { return _mm256_div_ps(a, b); }
  // a * b + c and c - a * b, rounded once.
  static V MulAdd(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
  static V NegMulAdd(V a, V b, V c) { return _mm256_fnmadd_ps(a, b, c); }
  // a * b - c, rounded once.
  static V MulSub(V a, V b, V c) { return _mm256_fmsub_ps(a, b, c); }
  // The SSE rule: a when the comparison a < b (a > b) holds, else b, so a NaN in either place
  // gives b.
  static V Min(V a, V b) { return _mm256_min_ps(a, b); }
  static V Max(V a, V b) { return _mm256_max_ps(a, b); }
  static V Xor(V a, V b) { return _mm256_xor_ps(a, b); }
  static V AndNot(V a, V b) { return _mm256_andnot_ps(a, b); }
  static V SignBit() { return _mm256_set1_ps(-0.0f); }
  static V Floor(V a) { return _mm256_floor_ps(a); }
  static V Abs(V a) { return _mm256_andnot_ps(SignBit(), a); }
  // The reciprocal estimate (about 12 bits), for divisions refined by one Newton step.
  static V Reciprocal(V a) { return _mm256_rcp_ps(a); }
  // All ones where a < b (ordered), and the lanes of yes there, of no elsewhere.
  static V Less(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
  // All ones where a != b or either is NaN.
  static V NotEqual(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_NEQ_UQ); }
  static V Select(V mask, V yes, V no) { return _mm256_blendv_ps(no, yes, mask); }
  // table[index & 7] per lane (the permute reads the low three bits alone): one permute, its
  // table read from memory, where a chain of selects took three.
  static V Lookup8(const float* table, __m256i index) { return _mm256_permutevar8x32_ps(_mm256_loadu_ps(table), index); }
  // Lanes first, first + 1, ... as floats.
  static V Iota(int32_t first) {
    return _mm256_add_ps(_mm256_set1_ps(static_cast<float>(first)),
                         _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f));
  }
  // in[0], in[s], ... in[7 s], each loaded on its own.
  static V LoadStrided(const float* in, ptrdiff_t s) {
    return _mm256_setr_ps(in[0], in[s], in[2 * s], in[3 * s], in[4 * s], in[5 * s], in[6 * s],
                          in[7 * s]);
  }
  // The even (odd) floats of the 16 in a, b, in order.
  static V Evens(V a, V b) {
    return _mm256_castpd_ps(_mm256_permute4x64_pd(
        _mm256_castps_pd(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))), _MM_SHUFFLE(3, 1, 2, 0)));
  }
  static V Odds(V a, V b) {
    return _mm256_castpd_ps(_mm256_permute4x64_pd(
        _mm256_castps_pd(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))), _MM_SHUFFLE(3, 1, 2, 0)));
  }
  // re^2 + im^2 of the eight (re, im) pairs in a, b, in order, each product and the sum
  // rounded as Mul and Add round them: the horizontal sums take the pairs' squares as they lie
  // (a0 a1 b0 b1 | a2 a3 b2 b3 in pairs), and one move puts them in order.
  static constexpr bool kPairSquares = true;
  static V PairSquares(V a, V b) {
    const V sums = _mm256_hadd_ps(_mm256_mul_ps(a, a), _mm256_mul_ps(b, b));
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(sums), _MM_SHUFFLE(3, 1, 2, 0)));
  }
  // Interleaved (re, im) pairs of a, b split into real and imaginary lanes, in an order that
  // JoinPairs undoes.
  static void SplitPairs(V a, V b, V& re, V& im) {
    re = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    im = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
  }
  static void JoinPairs(V re, V im, V& a, V& b) {
    a = _mm256_unpacklo_ps(re, im);
    b = _mm256_unpackhi_ps(re, im);
  }
  // The floats of a and b alternating, in order: low holds a0 b0 .. a3 b3, high a4 b4 .. a7 b7
  // (what Evens and Odds take apart).
  static void Interleave(V a, V b, V& low, V& high) {
    const V l = _mm256_unpacklo_ps(a, b);
    const V h = _mm256_unpackhi_ps(a, b);
    low = _mm256_permute2f128_ps(l, h, 0x20);
    high = _mm256_permute2f128_ps(l, h, 0x31);
  }
  static V Sqrt(V a) { return _mm256_sqrt_ps(a); }
  // The sum of the lanes: the high half added to the low half, then neighbouring lanes.
  static float SumLanes(V v) {
    __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_shuffle_ps(s, s, 1));
    return _mm_cvtss_f32(s);
  }
  // Whether any lane holds a <= b (an ordered comparison: a NaN lane never counts).
  static bool AnyLessEqual(V a, V b) { return _mm256_movemask_ps(_mm256_cmp_ps(a, b, _CMP_LE_OQ)) != 0; }

  // Bit and integer lanes, for the vector approximations (ywide_math.h).
  using I = __m256i;
  static V And(V a, V b) { return _mm256_and_ps(a, b); }
  static V Or(V a, V b) { return _mm256_or_ps(a, b); }
  static I Bits(V a) { return _mm256_castps_si256(a); }
  static V FromBits(I a) { return _mm256_castsi256_ps(a); }
  static I IntSet(int32_t v) { return _mm256_set1_epi32(v); }
  static I IntAnd(I a, I b) { return _mm256_and_si256(a, b); }
  static I IntOr(I a, I b) { return _mm256_or_si256(a, b); }
  static I IntMax(I a, I b) { return _mm256_max_epi32(a, b); }
  // The largest lane as a signed integer: the high half against the low half, then pairs.
  static int32_t IntMaxLanes(I a) {
    __m128i m = _mm_max_epi32(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
    m = _mm_max_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
    m = _mm_max_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(m);
  }
  static I IntAdd(I a, I b) { return _mm256_add_epi32(a, b); }
  static I IntSub(I a, I b) { return _mm256_sub_epi32(a, b); }
  template <int kBits>
  static I ShiftLeft(I a) { return _mm256_slli_epi32(a, kBits); }
  template <int kBits>
  static I ShiftRight(I a) { return _mm256_srli_epi32(a, kBits); }
  // All ones where a < b as signed integers.
  static V IntLess(I a, I b) { return _mm256_castsi256_ps(_mm256_cmpgt_epi32(b, a)); }
  static V IntToFloat(I a) { return _mm256_cvtepi32_ps(a); }
  // Truncation toward zero; out of range and NaN give 0x80000000.
  static I Truncate(V a) { return _mm256_cvttps_epi32(a); }
  static V RoundEven(V a) { return _mm256_round_ps(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
  static V Greater(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
  static V GreaterEqual(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
  static V Unordered(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_UNORD_Q); }
  static bool All(V mask) { return _mm256_movemask_ps(mask) == 0xFF; }
  static bool Any(V mask) { return _mm256_movemask_ps(mask) != 0; }
  static int32_t FirstLane(I a) { return _mm256_extract_epi32(a, 0); }
  static int32_t LastLane(I a) { return _mm256_extract_epi32(a, 7); }
  // odd where the processor's truncation of a to a 32-bit integer is odd, else even.
  static V SelectOdd(V a, V odd, V even) {
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i isOdd = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_cvttps_epi32(a), one), one);
    return _mm256_blendv_ps(even, odd, _mm256_castsi256_ps(isOdd));
  }
  // Words start, start + step, ... start + 7 step, wrapping modulo 2^32.
  static I WordRamp(uint32_t start, uint32_t step) {
    return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(start)),
                            _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int32_t>(step)),
                                               _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
  }
  // The unsigned words exactly in double, times scale in double, rounded to float.
  static V WordsTimes(I words, double scale) {
    const __m256i flipped = _mm256_xor_si256(words, _mm256_set1_epi32(INT32_MIN));
    const __m256d bias = _mm256_set1_pd(2147483648.0);
    const __m256d s = _mm256_set1_pd(scale);
    const __m256d low = _mm256_mul_pd(
        _mm256_add_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(flipped)), bias), s);
    const __m256d high = _mm256_mul_pd(
        _mm256_add_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(flipped, 1)), bias), s);
    return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
  }
  // base[index] lane by lane: eight loads, faster here than the gather instruction, which
  // runs as microcode on processors with the gather data sampling mitigation.
  static V Gather(const float* base, I index) {
    alignas(32) int32_t i[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), index);
    return _mm256_setr_ps(base[i[0]], base[i[1]], base[i[2]], base[i[3]], base[i[4]], base[i[5]],
                          base[i[6]], base[i[7]]);
  }
  // base[index] and base[index + 1]: each lane's pair in one load, half as many loads and
  // inserts as two Gathers. Each 128-bit lane of the first register holds the pairs of lanes
  // 4j and 4j + 1, of the second those of 4j + 2 and 4j + 3, so that the in-lane shuffles
  // leave the lanes in order.
  static void GatherPairs(const float* base, I index, V& a, V& b) {
    alignas(32) int32_t i[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), index);
    const V first = _mm256_set_m128(TwoPairs(base, i[4], i[5]), TwoPairs(base, i[0], i[1]));
    const V second = _mm256_set_m128(TwoPairs(base, i[6], i[7]), TwoPairs(base, i[2], i[3]));
    a = _mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
    b = _mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
  }
  // base[index + k] for k = -1, 0, 1, 2, lane by lane, from one store of the indices.
  static void GatherNeighbours(const float* base, I index, V& y0, V& y1, V& y2, V& y3) {
    alignas(32) int32_t i[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), index);
    const float* const p[8] = {base + i[0], base + i[1], base + i[2], base + i[3],
                               base + i[4], base + i[5], base + i[6], base + i[7]};
    y0 = _mm256_setr_ps(p[0][-1], p[1][-1], p[2][-1], p[3][-1], p[4][-1], p[5][-1], p[6][-1], p[7][-1]);
    y1 = _mm256_setr_ps(p[0][0], p[1][0], p[2][0], p[3][0], p[4][0], p[5][0], p[6][0], p[7][0]);
    y2 = _mm256_setr_ps(p[0][1], p[1][1], p[2][1], p[3][1], p[4][1], p[5][1], p[6][1], p[7][1]);
    y3 = _mm256_setr_ps(p[0][2], p[1][2], p[2][2], p[3][2], p[4][2], p[5][2], p[6][2], p[7][2]);
  }
  // The 32.32 fixed-point positions p[0] .. p[7] split into their signed sample indices and
  // the bit patterns of their unsigned fractions (the low words).
  static void SplitPositions(const int64_t* p, I& index, I& fraction) {
    const V a = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    const V b = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4)));
    fraction = _mm256_castps_si256(Evens(a, b));
    index = _mm256_castps_si256(Odds(a, b));
  }
};

// Four float lanes in a 128-bit register.
struct Float4Lanes {
  using V = __m128;
  static constexpr int32_t kLanes = 4;

  static V Load(const float* p) { return _mm_loadu_ps(p); }
  static void Store(float* p, V v) { _mm_storeu_ps(p, v); }
  static V Set(float v) { return _mm_set1_ps(v); }
  static V Add(V a, V b) { return _mm_add_ps(a, b); }
  static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
  static V Div(V a, V b) { return _mm_div_ps(a, b); }
  static V MulAdd(V a, V b, V c) { return _mm_fmadd_ps(a, b, c); }
  static V NegMulAdd(V a, V b, V c) { return _mm_fnmadd_ps(a, b, c); }
  static V MulSub(V a, V b, V c) { return _mm_fmsub_ps(a, b, c); }
  static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
  static V Zero() { return _mm_setzero_ps(); }
  static V Min(V a, V b) { return _mm_min_ps(a, b); }
  static V Max(V a, V b) { return _mm_max_ps(a, b); }
  static V Xor(V a, V b) { return _mm_xor_ps(a, b); }
  static V AndNot(V a, V b) { return _mm_andnot_ps(a, b); }
  static V SignBit() { return _mm_set1_ps(-0.0f); }
  static V Abs(V a) { return _mm_andnot_ps(SignBit(), a); }
  static V Floor(V a) { return _mm_floor_ps(a); }
  static V Reciprocal(V a) { return _mm_rcp_ps(a); }
  static V Less(V a, V b) { return _mm_cmp_ps(a, b, _CMP_LT_OQ); }
  static V Select(V mask, V yes, V no) { return _mm_blendv_ps(no, yes, mask); }

  using I = __m128i;
  static V And(V a, V b) { return _mm_and_ps(a, b); }
  static V Or(V a, V b) { return _mm_or_ps(a, b); }
  static I Bits(V a) { return _mm_castps_si128(a); }
  static V FromBits(I a) { return _mm_castsi128_ps(a); }
  static I IntSet(int32_t v) { return _mm_set1_epi32(v); }
  static I IntAnd(I a, I b) { return _mm_and_si128(a, b); }
  static I IntOr(I a, I b) { return _mm_or_si128(a, b); }
  static I IntAdd(I a, I b) { return _mm_add_epi32(a, b); }
  static I IntSub(I a, I b) { return _mm_sub_epi32(a, b); }
  template <int kBits>
  static I ShiftLeft(I a) { return _mm_slli_epi32(a, kBits); }
  template <int kBits>
  static I ShiftRight(I a) { return _mm_srli_epi32(a, kBits); }
  static V IntLess(I a, I b) { return _mm_castsi128_ps(_mm_cmpgt_epi32(b, a)); }
  static V IntToFloat(I a) { return _mm_cvtepi32_ps(a); }
  static I Truncate(V a) { return _mm_cvttps_epi32(a); }
  static V RoundEven(V a) { return _mm_round_ps(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
  static V Greater(V a, V b) { return _mm_cmp_ps(a, b, _CMP_GT_OQ); }
  static V GreaterEqual(V a, V b) { return _mm_cmp_ps(a, b, _CMP_GE_OQ); }
  static V Unordered(V a, V b) { return _mm_cmp_ps(a, b, _CMP_UNORD_Q); }
  static bool All(V mask) { return _mm_movemask_ps(mask) == 0xF; }
  static bool Any(V mask) { return _mm_movemask_ps(mask) != 0; }
  static int32_t FirstLane(I a) { return _mm_extract_epi32(a, 0); }
  static int32_t LastLane(I a) { return _mm_extract_epi32(a, 3); }
  static V Gather(const float* base, I index) {
    alignas(16) int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    return _mm_setr_ps(base[i[0]], base[i[1]], base[i[2]], base[i[3]]);
  }
  static void GatherPairs(const float* base, I index, V& a, V& b) {
    alignas(16) int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    const V first = TwoPairs(base, i[0], i[1]);
    const V second = TwoPairs(base, i[2], i[3]);
    a = _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
    b = _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
  }
  static void GatherNeighbours(const float* base, I index, V& y0, V& y1, V& y2, V& y3) {
    alignas(16) int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    const float* const p[4] = {base + i[0], base + i[1], base + i[2], base + i[3]};
    y0 = _mm_setr_ps(p[0][-1], p[1][-1], p[2][-1], p[3][-1]);
    y1 = _mm_setr_ps(p[0][0], p[1][0], p[2][0], p[3][0]);
    y2 = _mm_setr_ps(p[0][1], p[1][1], p[2][1], p[3][1]);
    y3 = _mm_setr_ps(p[0][2], p[1][2], p[2][2], p[3][2]);
  }
  static void SplitPositions(const int64_t* p, I& index, I& fraction) {
    const __m256i words = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
    fraction = _mm256_castsi256_si128(words);
    index = _mm256_extracti128_si256(words, 1);
  }
};

struct Double4Lanes {
  using V = __m256d;
  static constexpr int32_t kLanes = 4;

  static V Load(const double* p) { return _mm256_loadu_pd(p); }
  static void Store(double* p, V v) { _mm256_storeu_pd(p, v); }
  static V Set(double v) { return _mm256_set1_pd(v); }
  static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V Div(V a, V b) { return _mm256_div_pd(a, b); }
  static V Sqrt(V a) { return _mm256_sqrt_pd(a); }
  static V Zero() { return _mm256_setzero_pd(); }
  static V GreaterEqual(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
  static V Select(V mask, V yes, V no) { return _mm256_blendv_pd(no, yes, mask); }
  // yes where the sign bit of mask is set, else no (the blend reads that bit alone).
  static V SignSelect(V mask, V yes, V no) { return _mm256_blendv_pd(no, yes, mask); }
  static V MulAdd(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
  static V Min(V a, V b) { return _mm256_min_pd(a, b); }
  static V Max(V a, V b) { return _mm256_max_pd(a, b); }
  static V Xor(V a, V b) { return _mm256_xor_pd(a, b); }
  static V SignBit() { return _mm256_set1_pd(-0.0); }
  // Each lane rounded to float and back.
  static V RoundToFloat(V a) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(a)); }
  // The lanes rounded to floats, kept as floats: a product of two floats is exact in double,
  // so their float product is their double product rounded once.
  using Floats = __m128;
  static Floats ToFloatLanes(V a) { return _mm256_cvtpd_ps(a); }
  static Floats MulFloatLanes(Floats a, Floats b) { return _mm_mul_ps(a, b); }
  static void StoreFloatLanes(float* p, Floats v) { _mm_storeu_ps(p, v); }
  // Lanes first, first + 1, ... as doubles.
  // The lanes rounded to float and stored as kLanes floats.
  static void StoreFloats(float* p, V v) { _mm_storeu_ps(p, _mm256_cvtpd_ps(v)); }
  static V LoadFloats(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
  // The (re, im) float pairs at p as the real and the imaginary lanes, in order.
  static void LoadPairs(const float* p, V& re, V& im) {
    const __m256 apart = _mm256_permutevar8x32_ps(_mm256_loadu_ps(p), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
    re = _mm256_cvtps_pd(_mm256_castps256_ps128(apart));
    im = _mm256_cvtps_pd(_mm256_extractf128_ps(apart, 1));
  }
  static V Iota(int32_t first) {
    const double f = static_cast<double>(first);
    return _mm256_setr_pd(f, f + 1.0, f + 2.0, f + 3.0);
  }
  // (x0, y0, x1, y1 | x2, y2, x3, y3) of two vectors a, b into the x and y lanes and back;
  // the lane order inside the split vectors is whatever Join undoes.
  static void Split(V a, V b, V& x, V& y) {
    x = _mm256_unpacklo_pd(a, b);
    y = _mm256_unpackhi_pd(a, b);
  }
  static void Join(V x, V y, V& a, V& b) {
    a = _mm256_unpacklo_pd(x, y);
    b = _mm256_unpackhi_pd(x, y);
  }
  // (x, y) pairs to (-y, x).
  static V Perpendicular(V v) {
    return _mm256_xor_pd(_mm256_permute_pd(v, 0b0101), _mm256_setr_pd(-0.0, 0.0, -0.0, 0.0));
  }

  // Bit, integer and rounding lanes, for the double vector approximations
  // (ywide_math_double.h) and the repeated envelope shapes. I holds one 64-bit integer per
  // lane, N one 32-bit integer per lane.
  static constexpr bool kDouble = true;
  using I = __m256i;
  using N = __m128i;
  static V NegMulAdd(V a, V b, V c) { return _mm256_fnmadd_pd(a, b, c); }
  static V MulSub(V a, V b, V c) { return _mm256_fmsub_pd(a, b, c); }
  static V And(V a, V b) { return _mm256_and_pd(a, b); }
  static V Or(V a, V b) { return _mm256_or_pd(a, b); }
  static V AndNot(V a, V b) { return _mm256_andnot_pd(a, b); }
  static V Abs(V a) { return _mm256_andnot_pd(SignBit(), a); }
  static V Floor(V a) { return _mm256_floor_pd(a); }
  static V RoundEven(V a) { return _mm256_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
  static V Less(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static V Greater(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static V Unordered(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_UNORD_Q); }
  static bool All(V mask) { return _mm256_movemask_pd(mask) == 0xF; }
  static bool Any(V mask) { return _mm256_movemask_pd(mask) != 0; }
  static I Bits(V a) { return _mm256_castpd_si256(a); }
  static V FromBits(I a) { return _mm256_castsi256_pd(a); }
  static I IntSet(int64_t v) { return _mm256_set1_epi64x(v); }
  static I IntAnd(I a, I b) { return _mm256_and_si256(a, b); }
  static I IntOr(I a, I b) { return _mm256_or_si256(a, b); }
  template <int kBits>
  static I ShiftLeft(I a) { return _mm256_slli_epi64(a, kBits); }
  template <int kBits>
  static I ShiftRight(I a) { return _mm256_srli_epi64(a, kBits); }
  // Truncation toward zero to 32 bits (out of range and NaN give 0x80000000), and back; the
  // names are those of the float policies, so the shapes read the same at every width.
  static N Truncate(V a) { return _mm256_cvttpd_epi32(a); }
  static V IntToFloat(N a) { return _mm256_cvtepi32_pd(a); }
  static N NarrowSet(int32_t v) { return _mm_set1_epi32(v); }
  static N NarrowAnd(N a, N b) { return _mm_and_si128(a, b); }
  static N NarrowAdd(N a, N b) { return _mm_add_epi32(a, b); }
  // All ones in the lanes whose 32-bit integer is negative, or has all of `bits` set.
  static V NarrowNegative(N a) { return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_srai_epi32(a, 31))); }
  static V NarrowHas(N a, int32_t bits) {
    const N b = _mm_set1_epi32(bits);
    return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_cmpeq_epi32(_mm_and_si128(a, b), b)));
  }
  // odd where the processor's truncation of a to a 32-bit integer is odd, else even.
  static V SelectOdd(V a, V odd, V even) { return Select(NarrowHas(Truncate(a), 1), odd, even); }
};

// Two double lanes in a 128-bit register.
struct Double2Lanes {
  using V = __m128d;
  static constexpr int32_t kLanes = 2;
  static constexpr bool kDouble = true;
  using I = __m128i;
  using N = __m128i;

  static V Load(const double* p) { return _mm_loadu_pd(p); }
  static void Store(double* p, V v) { _mm_storeu_pd(p, v); }
  static V Set(double v) { return _mm_set1_pd(v); }
  static V Zero() { return _mm_setzero_pd(); }
  static V Add(V a, V b) { return _mm_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V Div(V a, V b) { return _mm_div_pd(a, b); }
  static V MulAdd(V a, V b, V c) { return _mm_fmadd_pd(a, b, c); }
  static V NegMulAdd(V a, V b, V c) { return _mm_fnmadd_pd(a, b, c); }
  static V MulSub(V a, V b, V c) { return _mm_fmsub_pd(a, b, c); }
  static V Min(V a, V b) { return _mm_min_pd(a, b); }
  static V Max(V a, V b) { return _mm_max_pd(a, b); }
  static V Xor(V a, V b) { return _mm_xor_pd(a, b); }
  static V And(V a, V b) { return _mm_and_pd(a, b); }
  static V Or(V a, V b) { return _mm_or_pd(a, b); }
  static V AndNot(V a, V b) { return _mm_andnot_pd(a, b); }
  static V SignBit() { return _mm_set1_pd(-0.0); }
  static V Abs(V a) { return _mm_andnot_pd(SignBit(), a); }
  static V Floor(V a) { return _mm_floor_pd(a); }
  static V RoundEven(V a) { return _mm_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
  static V Less(V a, V b) { return _mm_cmp_pd(a, b, _CMP_LT_OQ); }
  static V Greater(V a, V b) { return _mm_cmp_pd(a, b, _CMP_GT_OQ); }
  static V GreaterEqual(V a, V b) { return _mm_cmp_pd(a, b, _CMP_GE_OQ); }
  static V Unordered(V a, V b) { return _mm_cmp_pd(a, b, _CMP_UNORD_Q); }
  static V Select(V mask, V yes, V no) { return _mm_blendv_pd(no, yes, mask); }
  static bool All(V mask) { return _mm_movemask_pd(mask) == 0x3; }
  static bool Any(V mask) { return _mm_movemask_pd(mask) != 0; }
  static I Bits(V a) { return _mm_castpd_si128(a); }
  static V FromBits(I a) { return _mm_castsi128_pd(a); }
  static I IntSet(int64_t v) { return _mm_set1_epi64x(v); }
  static I IntAnd(I a, I b) { return _mm_and_si128(a, b); }
  static I IntOr(I a, I b) { return _mm_or_si128(a, b); }
  template <int kBits>
  static I ShiftLeft(I a) { return _mm_slli_epi64(a, kBits); }
  template <int kBits>
  static I ShiftRight(I a) { return _mm_srli_epi64(a, kBits); }
  static N Truncate(V a) { return _mm_cvttpd_epi32(a); }
  static V IntToFloat(N a) { return _mm_cvtepi32_pd(a); }
  static N NarrowSet(int32_t v) { return _mm_set1_epi32(v); }
  static N NarrowAnd(N a, N b) { return _mm_and_si128(a, b); }
  static N NarrowAdd(N a, N b) { return _mm_add_epi32(a, b); }
  static V NarrowNegative(N a) { return _mm_castsi128_pd(_mm_cvtepi32_epi64(_mm_srai_epi32(a, 31))); }
  static V NarrowHas(N a, int32_t bits) {
    const N b = _mm_set1_epi32(bits);
    return _mm_castsi128_pd(_mm_cvtepi32_epi64(_mm_cmpeq_epi32(_mm_and_si128(a, b), b)));
  }
  static V SelectOdd(V a, V odd, V even) { return Select(NarrowHas(Truncate(a), 1), odd, even); }
};

// One-element steps, shared by every width: the processor's own scalar rules.
struct Scalar {
  static float MulAdd(float a, float b, float c) {
    return _mm_cvtss_f32(_mm_fmadd_ss(_mm_set_ss(a), _mm_set_ss(b), _mm_set_ss(c)));
  }
  static float NegMulAdd(float a, float b, float c) {
    return _mm_cvtss_f32(_mm_fnmadd_ss(_mm_set_ss(a), _mm_set_ss(b), _mm_set_ss(c)));
  }
  static float MulSub(float a, float b, float c) {
    return _mm_cvtss_f32(_mm_fmsub_ss(_mm_set_ss(a), _mm_set_ss(b), _mm_set_ss(c)));
  }
  static double MulAdd(double a, double b, double c) {
    return _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(a), _mm_set_sd(b), _mm_set_sd(c)));
  }
  static float Min(float a, float b) { return _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(a), _mm_set_ss(b))); }
  static float Max(float a, float b) { return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(a), _mm_set_ss(b))); }
  static double Min(double a, double b) { return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(a), _mm_set_sd(b))); }
  static double Max(double a, double b) { return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(a), _mm_set_sd(b))); }
  static float Floor(float a) {
    const __m128 v = _mm_set_ss(a);
    return _mm_cvtss_f32(_mm_floor_ss(v, v));
  }
  static float FlipSign(float a) { return _mm_cvtss_f32(_mm_xor_ps(_mm_set_ss(a), _mm_set_ss(-0.0f))); }
  static double FlipSign(double a) { return _mm_cvtsd_f64(_mm_xor_pd(_mm_set_sd(a), _mm_set_sd(-0.0))); }
  static float Abs(float a) { return _mm_cvtss_f32(_mm_andnot_ps(_mm_set_ss(-0.0f), _mm_set_ss(a))); }
  // Round to float with the processor's conversion (an infinity beyond the float range).
  static float ToFloat(double v) { return _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(v))); }
  static double Sqrt(double v) { return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(v))); }
};

}  // namespace
