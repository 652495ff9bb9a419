// AVX-512 build of the transformer's move list kernel (ypeak_moves.h): two groups of four
// partials in one register, each lane taking the baseline's steps in its order (no fused
// steps), the checks' results in mask registers, which the masks' own logic steps combine; a
// last group of four takes the AVX2 build's lanes. The moves are the baseline's bit for bit.
#include "dsp/kernels/ywide_avx512_intrinsics.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ypeak_moves.h"

namespace ykernels::avx512 {

#include "dsp/kernels/ypeak_moves_lanes.h"
#include "dsp/kernels/ypeak_moves_quad_avx2.h"

namespace {

struct OctLanes {
  using V = __m512d;
  static constexpr int32_t kLanes = 8;
  // The comparisons' results stay in mask registers: as vectors of whole lanes (the narrower
  // builds' form), each was widened and turned back into a mask for its selection.
  struct M {
    __mmask8 bits;
  };

  static V Set(double x) { return _mm512_set1_pd(x); }
  static V Add(V a, V b) { return _mm512_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm512_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm512_mul_pd(a, b); }
  static V Div(V a, V b) { return _mm512_div_pd(a, b); }
  static V Min(V a, V b) { return _mm512_min_pd(a, b); }
  static V Max(V a, V b) { return _mm512_max_pd(a, b); }
  static M And(M a, M b) { return {static_cast<__mmask8>(a.bits & b.bits)}; }
  static V And(M a, V b) { return _mm512_maskz_mov_pd(a.bits, b); }
  static M Or(M a, M b) { return {static_cast<__mmask8>(a.bits | b.bits)}; }
  static M AndNot(M a, M b) { return {static_cast<__mmask8>(~a.bits & b.bits)}; }
  static M Xor(M a, M b) { return {static_cast<__mmask8>(a.bits ^ b.bits)}; }
  static V Abs(V a) { return _mm512_and_pd(a, _mm512_castsi512_pd(_mm512_set1_epi64(0x7FFFFFFFFFFFFFFF))); }
  static V Choose(M mask, V yes, V no) { return _mm512_mask_blend_pd(mask.bits, no, yes); }
  static M Ge(V a, V b) { return {_mm512_cmp_pd_mask(a, b, _CMP_GE_OQ)}; }
  static M Gt(V a, V b) { return {_mm512_cmp_pd_mask(a, b, _CMP_GT_OQ)}; }
  static M Lt(V a, V b) { return {_mm512_cmp_pd_mask(a, b, _CMP_LT_OQ)}; }
  static M Le(V a, V b) { return {_mm512_cmp_pd_mask(a, b, _CMP_LE_OQ)}; }
  static M Eq(V a, V b) { return {_mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ)}; }
  static M NotGt(V a, V b) { return {_mm512_cmp_pd_mask(a, b, _CMP_NGT_UQ)}; }
  static M NotEq(V a, V b) { return {_mm512_cmp_pd_mask(a, b, _CMP_NEQ_UQ)}; }
  static V Round(V a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
  static int32_t Mask(M a) { return a.bits; }
  static V Load(const double* p) { return _mm512_loadu_pd(p); }
  static void Store(double* p, V a) { _mm512_storeu_pd(p, a); }
  static V Ints(const int32_t* p) { return _mm512_cvtepi32_pd(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))); }
  static __m256d Low(V a) { return _mm512_castpd512_pd256(a); }
  static __m256d High(V a) { return _mm512_extractf64x4_pd(a, 1); }
  // Two gathers of four, as the AVX2 build's.
  static V Gather(const double* base, V whole) {
    const __m512d low = _mm512_castpd256_pd512(QuadLanes::Gather(base, Low(whole)));
    return _mm512_insertf64x4(low, QuadLanes::Gather(base, High(whole)), 1);
  }
  static V Floats(const float* p) { return _mm512_cvtps_pd(_mm256_loadu_ps(p)); }
  static void StoreInts(int32_t* to, V a) { _mm256_store_si256(reinterpret_cast<__m256i*>(to), _mm512_cvttpd_epi32(a)); }
  static void Halves(V q, V& whole, V& turns) {
    const __m256i count = _mm512_cvttpd_epi32(q);
    whole = _mm512_cvtepi32_pd(count);
    turns = _mm512_cvtepi32_pd(_mm256_sub_epi32(count, _mm256_srai_epi32(count, 1)));
  }
  static void Draws(const uint32_t* r, V& x, M& top) {
    const __m256i bits = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r));
    const __m256i ones = _mm256_set1_epi32(-1);
    x = _mm512_cvtepi32_pd(_mm256_xor_si256(bits, _mm256_slli_epi32(ones, 31)));
    top = {static_cast<__mmask8>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(bits, ones))))};
  }
  // The eight moves as two fours in the AVX2 build's order.
  static void Append(int32_t* bins, double* levelsOut, double* turnsOut, V to, V from, V counts, const double* levels,
                     V turns) {
    QuadLanes::Append(bins, levelsOut, turnsOut, Low(to), Low(from), Low(counts), levels, Low(turns));
    QuadLanes::Append(bins + 12, levelsOut + 4, turnsOut + 4, High(to), High(from), High(counts), levels + 4,
                      High(turns));
  }
};

}  // namespace

int32_t PeakMoves(int32_t* moves, double* values, int32_t* counts, const int32_t* peaks, const int32_t* bounds,
                  const double* frequencies, const double* targets, const double* levels, const uint32_t* draws,
                  const double* previous, const float* phases, const double* record, YPeakMapping mapping, void* context,
                  int32_t first, int32_t end) {
  const int32_t i = PeakMoveLanes<OctLanes>::Run(moves, values, counts, peaks, bounds, frequencies, targets, levels,
                                                 draws, previous, phases, record, mapping, context, first, end);
  return PeakMoveLanes<QuadLanes>::Run(moves, values, counts, peaks, bounds, frequencies, targets, levels, draws,
                                       previous, phases, record, mapping, context, i, end);
}

}  // namespace ykernels::avx512
