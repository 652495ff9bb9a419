// The four-lane AVX2 policy of the move list kernel's steps (ypeak_moves_lanes.h): a group of
// four partials in one register, each lane taking the baseline's steps in its order (no fused
// steps: the kernels keep two roundings). Included inside the namespace of a build compiled for
// AVX2 or wider: the AVX2 build's groups, and the AVX-512 build's last group of four after its
// eights.
#pragma once

namespace {

struct QuadLanes {
  using V = __m256d;
  static constexpr int32_t kLanes = 4;

  static V Set(double x) { return _mm256_set1_pd(x); }
  static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V Div(V a, V b) { return _mm256_div_pd(a, b); }
  static V Min(V a, V b) { return _mm256_min_pd(a, b); }
  static V Max(V a, V b) { return _mm256_max_pd(a, b); }
  static V And(V a, V b) { return _mm256_and_pd(a, b); }
  static V Or(V a, V b) { return _mm256_or_pd(a, b); }
  static V AndNot(V a, V b) { return _mm256_andnot_pd(a, b); }
  static V Xor(V a, V b) { return _mm256_xor_pd(a, b); }
  static V Abs(V a) { return _mm256_and_pd(a, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF))); }
  // The masks are all bits or none in each lane, so the blend gives the logic steps' bits.
  static V Choose(V mask, V yes, V no) { return _mm256_blendv_pd(no, yes, mask); }
  static V Ge(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
  static V Gt(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static V Lt(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static V Le(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
  static V Eq(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  static V NotGt(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_NGT_UQ); }
  static V NotEq(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_NEQ_UQ); }
  static V Round(V a) { return _mm256_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
  static int32_t Mask(V a) { return _mm256_movemask_pd(a); }
  static V Load(const double* p) { return _mm256_loadu_pd(p); }
  static void Store(double* p, V a) { _mm256_storeu_pd(p, a); }
  static V Ints(const int32_t* p) { return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }
  static V Gather(const double* base, V whole) { return _mm256_i32gather_pd(base, _mm256_cvttpd_epi32(whole), 8); }
  static V Floats(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
  static void StoreInts(int32_t* to, V a) { _mm_store_si128(reinterpret_cast<__m128i*>(to), _mm256_cvttpd_epi32(a)); }
  // (count + 1) / 2 as count less half of it, for a count of 0 or more: no constant to form.
  static void Halves(V q, V& whole, V& turns) {
    const __m128i count = _mm256_cvttpd_epi32(q);
    whole = _mm256_cvtepi32_pd(count);
    turns = _mm256_cvtepi32_pd(_mm_sub_epi32(count, _mm_srai_epi32(count, 1)));
  }
  // r less 2^31 as a signed int, its top bit from the all-ones that the largest's test takes.
  static void Draws(const uint32_t* r, V& x, V& top) {
    const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
    const __m128i ones = _mm_set1_epi32(-1);
    x = _mm256_cvtepi32_pd(_mm_xor_si128(bits, _mm_slli_epi32(ones, 31)));
    top = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_cmpeq_epi32(bits, ones)));
  }
  // The four moves' bins (t0 f0 c0 t1 | f1 c1 t2 f2 | c2 t3 f3 c3) in three stores.
  static void Append(int32_t* bins, double* levelsOut, double* turnsOut, V to, V from, V counts, const double* levels,
                     V turns) {
    const __m128 t = _mm_castsi128_ps(_mm256_cvttpd_epi32(to));
    const __m128 f = _mm_castsi128_ps(_mm256_cvttpd_epi32(from));
    const __m128 c = _mm_castsi128_ps(_mm256_cvttpd_epi32(counts));
    const __m128 first = _mm_shuffle_ps(_mm_unpacklo_ps(t, f), _mm_unpacklo_ps(c, t), _MM_SHUFFLE(3, 0, 1, 0));
    const __m128 second = _mm_shuffle_ps(_mm_unpacklo_ps(f, c), _mm_unpackhi_ps(t, f), _MM_SHUFFLE(1, 0, 3, 2));
    const __m128 third = _mm_shuffle_ps(_mm_unpackhi_ps(c, t), _mm_unpackhi_ps(f, c), _MM_SHUFFLE(3, 2, 3, 0));
    _mm_storeu_ps(reinterpret_cast<float*>(bins), first);
    _mm_storeu_ps(reinterpret_cast<float*>(bins + 4), second);
    _mm_storeu_ps(reinterpret_cast<float*>(bins + 8), third);
    _mm256_storeu_pd(levelsOut, _mm256_loadu_pd(levels));
    _mm256_storeu_pd(turnsOut, turns);
  }
};

}  // namespace
