// Baseline build of the transformer's move list kernel (ypeak_moves.h): a group of four
// partials as two pairs of SSE2 lanes.
#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ypeak_moves.h"

namespace ykernels::baseline {

#include "dsp/kernels/ypeak_moves_lanes.h"

namespace {

// The lane policy that PeakMoveLanes runs over in this build, two doubles wide. Comparisons return
// masks in the same type V as values, each lane all ones or all zeros, so the bitwise operations
// serve both. The AVX-512 policy keeps its masks in a type of their own, so shared code must not
// rely on the two being interchangeable.
struct PairLanes {
  using V = __m128d;
  static constexpr int32_t kLanes = 2;

  static V Set(double x) { return _mm_set1_pd(x); }
  static V Add(V a, V b) { return _mm_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V Div(V a, V b) { return _mm_div_pd(a, b); }
  // minpd and maxpd return the second operand when either is NaN, so the order of the arguments
  // matters.
  static V Min(V a, V b) { return _mm_min_pd(a, b); }
  static V Max(V a, V b) { return _mm_max_pd(a, b); }
  static V And(V a, V b) { return _mm_and_pd(a, b); }
  static V Or(V a, V b) { return _mm_or_pd(a, b); }
  // It is the first operand that is inverted: (not a) and b.
  static V AndNot(V a, V b) { return _mm_andnot_pd(a, b); }
  static V Xor(V a, V b) { return _mm_xor_pd(a, b); }
  static V Abs(V a) { return _mm_and_pd(a, _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF))); }
  // Selects bit by bit, so a mask lane that is neither all ones nor all zeros would mix the two
  // values.
  static V Choose(V mask, V yes, V no) { return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no)); }
  static V Ge(V a, V b) { return _mm_cmpge_pd(a, b); }
  static V Gt(V a, V b) { return _mm_cmpgt_pd(a, b); }
  static V Lt(V a, V b) { return _mm_cmplt_pd(a, b); }
  static V Le(V a, V b) { return _mm_cmple_pd(a, b); }
  static V Eq(V a, V b) { return _mm_cmpeq_pd(a, b); }
  // Unlike Le, true where either side is NaN.
  static V NotGt(V a, V b) { return _mm_cmpngt_pd(a, b); }
  static V NotEq(V a, V b) { return _mm_cmpneq_pd(a, b); }
  // RoundToEven's sum and difference, as SSE2 has no rounding instruction.
  static V Round(V a) {
    // This is 1.5 x 2^52, where neighbouring doubles lie 1 apart, so the sum drops the fraction,
    // ties to even: 2.5 gives 2 and 3.5 gives 4. It holds for magnitudes below 2^51 in the default
    // rounding mode, and only if the two steps are not folded into one.
    const V shift = _mm_set1_pd(6755399441055744.0);
    return _mm_sub_pd(_mm_add_pd(a, shift), shift);
  }
  static int32_t Mask(V a) { return _mm_movemask_pd(a); }
  static V Load(const double* p) { return _mm_loadu_pd(p); }
  static void Store(double* p, V a) { _mm_storeu_pd(p, a); }
  // Loads eight bytes, just the two ints, so nothing past the pair is read.
  static V Ints(const int32_t* p) { return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); }
  static V Gather(const double* base, V whole) {
    alignas(16) int32_t index[4];
    StoreInts(index, whole);
    return _mm_loadh_pd(_mm_load_sd(base + index[0]), base + index[1]);
  }
  static V Floats(const float* p) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
  }
  // Truncates towards zero and writes two ints; NaN or a value outside the int range becomes
  // INT32_MIN.
  static void StoreInts(int32_t* to, V a) { _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_cvttpd_epi32(a)); }
  static void Halves(V q, V& whole, V& turns) {
    const __m128i count = _mm_cvttpd_epi32(q);
    whole = _mm_cvtepi32_pd(count);
    // Half the count rounded up, by an arithmetic shift: 5 gives 3, 4 gives 2 and -3 gives -1.
    turns = _mm_cvtepi32_pd(_mm_srai_epi32(_mm_add_epi32(count, _mm_set1_epi32(1)), 1));
  }
  // r less 2^31 as a signed int.
  static void Draws(const uint32_t* r, V& x, V& top) {
    const __m128i bits = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r));
    // SSE2 converts only signed ints, so flipping the top bit shifts the range: 0 becomes
    // -2147483648 and 0x80000000 becomes 0.
    x = _mm_cvtepi32_pd(_mm_xor_si128(bits, _mm_set1_epi32(static_cast<int32_t>(0x80000000u))));
    // Marks the draws with all bits set; each 32-bit result is doubled to fill its 64-bit lane as
    // a mask.
    top = _mm_castsi128_pd(_mm_shuffle_epi32(_mm_cmpeq_epi32(bits, _mm_set1_epi32(-1)), _MM_SHUFFLE(1, 1, 0, 0)));
  }
  // Writes both lanes' moves without a check, so the outputs need room for six ints, two levels
  // and two turns.
  static void Append(int32_t* bins, double* levelsOut, double* turnsOut, V toBins, V fromBins, V lengths,
                     const double* levels, V turns) {
    alignas(16) int32_t to[4];
    alignas(16) int32_t from[4];
    alignas(16) int32_t counts[4];
    StoreInts(to, toBins);
    StoreInts(from, fromBins);
    StoreInts(counts, lengths);
    bins[0] = to[0];
    bins[1] = from[0];
    bins[2] = counts[0];
    bins[3] = to[1];
    bins[4] = from[1];
    bins[5] = counts[1];
    _mm_storeu_pd(levelsOut, _mm_loadu_pd(levels));
    _mm_storeu_pd(turnsOut, turns);
  }
};

}  // namespace

// Passes everything on to the shared loop and returns its result, the value the AVX-512 build
// hands to its second run as the partial to go on from.
int32_t PeakMoves(int32_t* moves, double* values, int32_t* counts, const int32_t* peaks, const int32_t* bounds,
                  const double* frequencies, const double* targets, const double* levels, const uint32_t* draws,
                  const double* previous, const float* phases, const double* record, YPeakMapping mapping, void* context,
                  int32_t first, int32_t end) {
  return PeakMoveLanes<PairLanes>::Run(moves, values, counts, peaks, bounds, frequencies, targets, levels, draws,
                                       previous, phases, record, mapping, context, first, end);
}

}  // namespace ykernels::baseline
