// The AVX-512 builds of the block logarithm and exponentials, the output clipping and the peak
// magnitude, and of the spectral transformer's list of rotated moves (in steps of eight bins
// masked to each move's: the moves are a few bins long) and their sum, the smearing's slots
// straight from its generator, and the peak search's groups (sixteen bins a step).
#include "dsp/kernels/ywide_avx512_intrinsics.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "dsp/kernels/ykernels.h"

namespace ykernels::avx512 {
#include "dsp/kernels/ywide_avx512_vector.h"
#include "dsp/kernels/yframetails.h"
#include "dsp/kernels/yblockmath_wide.h"
#include "dsp/kernels/yslotdraws.h"
#include "dsp/kernels/ypeak_groups.h"

// A bin's rotated pair is one 64-bit lane, kept where its mask is set and +0 elsewhere.
void AddTakenPairs(float* pairs, float* copy, const float* dry, float scale, const double* magnitudes,
                   const float* rotated, int32_t n) {
  const __m512d zero = _mm512_setzero_pd();
  const __m512 scales = _mm512_set1_ps(scale);
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const __mmask8 taken = _mm512_cmp_pd_mask(_mm512_loadu_pd(magnitudes + k), zero, _CMP_GT_OQ);
    const __m512 both = _mm512_castpd_ps(
        _mm512_maskz_mov_pd(taken, _mm512_loadu_pd(reinterpret_cast<const double*>(rotated + 2 * k))));
    const __m512 sum = _mm512_add_ps(_mm512_mul_ps(_mm512_loadu_ps(dry + 2 * k), scales), both);
    _mm512_storeu_ps(pairs + 2 * k, sum);
    _mm512_storeu_ps(copy + 2 * k, sum);
  }
  AddTakenPairsTail(pairs, copy, dry, scale, magnitudes, rotated, k, n);
}
// The list's moves eight bins a step, masked to the move's bins: the AVX2 build's four-bin
// steps, their overlapping last step, the shorter steps near the rows' start and the bins
// stored back as they were took several branches on the length, where most moves (one to eight
// bins) are now one step. A move's last step ends with it and its stores write the taken bins
// alone; the magnitudes it compares against are read from the move's own bins only (an
// expanding load into the step's lanes): the moves of a frame follow one another bin after
// bin, and a load reaching into the bins of the store just before it waited for that store.
// Each bin takes the AVX2 build's steps on it: the product and comparison of the magnitude, the
// phase's sum, and the pair's products, their alternating difference and sum (the lanes' own,
// in the same order) and its rounding to float, (re, im) stored as one 64-bit lane.
void MoveLouderPairList(double* magnitudes, double* phases, float* rotated, const float* magnitude,
                        const float* phase, const float* pairs, const int32_t* moves, const double* levels,
                        const double* turns, const double* cosines, const double* sines, int32_t count) {
  // Four bins' pairs (eight floats) rotated and rounded to float.
  const auto rotateFour = [](__m256 xyFloats, __m512d c, __m512d s) __attribute__((always_inline)) {
    const __m512d xy = _mm512_cvtps_pd(xyFloats);
    const __m512d straight = _mm512_mul_pd(xy, c);
    const __m512d swapped = _mm512_permute_pd(_mm512_mul_pd(xy, s), 0x55);
    return _mm512_cvtpd_ps(_mm512_mask_add_pd(_mm512_sub_pd(straight, swapped), 0xAA, straight, swapped));
  };
  // The eight bins from to (and from) of which live marks the move's, held their magnitudes
  // before the move in those lanes.
  const auto step = [&](std::ptrdiff_t to, std::ptrdiff_t from, __m512d g, __m512d u, __m512d c, __m512d s,
                        __mmask8 live, __m512d held) __attribute__((always_inline)) {
    const __m512d a = _mm512_mul_pd(_mm512_cvtps_pd(_mm256_maskz_loadu_ps(live, magnitude + from)), g);
    const __mmask8 larger = static_cast<__mmask8>(live & _mm512_cmp_pd_mask(a, held, _CMP_GT_OQ));
    _mm512_mask_storeu_pd(magnitudes + to, larger, a);
    const __m512d moved = _mm512_add_pd(_mm512_cvtps_pd(_mm256_maskz_loadu_ps(live, phase + from)), u);
    _mm512_mask_storeu_pd(phases + to, larger, moved);
    const __m512 xy = _mm512_castpd_ps(_mm512_maskz_loadu_pd(live, pairs + 2 * from));
    const __m512 both = _mm512_castpd_ps(_mm512_insertf64x4(
        _mm512_castpd256_pd512(_mm256_castps_pd(rotateFour(_mm512_castps512_ps256(xy), c, s))),
        _mm256_castps_pd(rotateFour(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(xy), 1)), c, s)), 1));
    _mm512_mask_storeu_pd(rotated + 2 * to, larger, _mm512_castps_pd(both));
  };
  const auto move = [&](std::ptrdiff_t to, std::ptrdiff_t from, double gain, double turn, double c, double s,
                        int32_t n) __attribute__((always_inline)) {
    if (n <= 0) return;
    const __m512d g = _mm512_set1_pd(gain);
    const __m512d u = _mm512_set1_pd(turn);
    const __m512d cc = _mm512_set1_pd(c);
    const __m512d ss = _mm512_set1_pd(s);
    for (; n > 8; n -= 8, to += 8, from += 8) step(to, from, g, u, cc, ss, 0xFF, _mm512_loadu_pd(magnitudes + to));
    const std::ptrdiff_t back = 8 - n;
    if (to >= back && from >= back) {
      // The last n lanes of a step that ends with the move.
      const __mmask8 live = static_cast<__mmask8>(0xFF00u >> n);
      step(to - back, from - back, g, u, cc, ss, live, _mm512_maskz_expandloadu_pd(live, magnitudes + to));
    } else {
      // Near the rows' start: the first n lanes of a step from the move's first bin.
      const __mmask8 live = static_cast<__mmask8>((1u << n) - 1);
      step(to, from, g, u, cc, ss, live, _mm512_maskz_loadu_pd(live, magnitudes + to));
    }
  };
  EachLouderMove(move, moves, levels, turns, cosines, sines, count);
}
uint64_t GeneratorSlots(int32_t* out, uint64_t state, int32_t n, int32_t top) {
  // Sixteen chains of the generator side by side, steps 1 .. 8 of each sixteen in one row and
  // 9 .. 16 in the other, each a step of sixteen at once; the products wrap modulo 2^64, of
  // which the 48 bits kept are the same, so the states go unmasked until the last. A row's
  // draws, its lanes' bits 16 .. 47, become slots as the AVX2 build forms them: d - 2^31
  // times top / 2^32 plus top / 2 is exact, and the conversion rounds it to even.
  const __m512d scale = _mm512_set1_pd(top * (1.0 / 4294967296.0));
  const __m512d half = _mm512_set1_pd(top * 0.5);
  const __m256i sign = _mm256_set1_epi32(static_cast<int32_t>(0x80000000u));
  const __m256i largest = _mm256_set1_epi32(-1);
  const auto slots = [&](int32_t at, __m512i states) {
    __m256i d = _mm512_cvtepi64_epi32(_mm512_srli_epi64(states, 16));
    d = _mm256_xor_si256(_mm256_andnot_si256(_mm256_cmpeq_epi32(d, largest), d), sign);
    const __m256i whole = _mm512_cvtpd_epi32(_mm512_fmadd_pd(_mm512_cvtepi32_pd(d), scale, half));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), whole);
  };
  const auto lanes = [](uint64_t (*of)(int32_t), int32_t first) {
    return _mm512_setr_epi64(static_cast<int64_t>(of(first)), static_cast<int64_t>(of(first + 1)),
                             static_cast<int64_t>(of(first + 2)), static_cast<int64_t>(of(first + 3)),
                             static_cast<int64_t>(of(first + 4)), static_cast<int64_t>(of(first + 5)),
                             static_cast<int64_t>(of(first + 6)), static_cast<int64_t>(of(first + 7)));
  };
  const auto factorOf = [](int32_t k) { return GeneratorFactorOf(k); };
  const auto termOf = [](int32_t k) { return GeneratorTermOf(k); };
  int32_t i = 0;
  if (n >= 16) {
    const __m512i from = _mm512_set1_epi64(static_cast<int64_t>(state));
    __m512i first = _mm512_add_epi64(_mm512_mullo_epi64(from, lanes(factorOf, 1)), lanes(termOf, 1));
    __m512i second = _mm512_add_epi64(_mm512_mullo_epi64(from, lanes(factorOf, 9)), lanes(termOf, 9));
    const __m512i a16 = _mm512_set1_epi64(static_cast<int64_t>(GeneratorFactorOf(16)));
    const __m512i c16 = _mm512_set1_epi64(static_cast<int64_t>(GeneratorTermOf(16)));
    slots(0, first);
    slots(8, second);
    for (i = 16; i + 16 <= n; i += 16) {
      first = _mm512_add_epi64(_mm512_mullo_epi64(first, a16), c16);
      second = _mm512_add_epi64(_mm512_mullo_epi64(second, a16), c16);
      slots(i, first);
      slots(i + 8, second);
    }
    state = static_cast<uint64_t>(_mm256_extract_epi64(_mm512_extracti64x4_epi64(second, 1), 3)) & kGeneratorMask;
  }
  return GeneratorSlotTail(out, state, i, n, top);
}
int32_t PeakGroups(int32_t* peaks, const float* m, int32_t first, int32_t end) {
  // Sixteen bins a step, the comparisons in mask registers and the step's peaks packed to its
  // first lanes in the register: the AVX2 build's table of eight bins' orders would take two
  // look-ups. Peaks lie three bins apart at least, so a step's are six at most and one store of
  // eight lanes holds them, with the room the AVX2 build's steps of eight have (twelve bins
  // before the end); one step of eight, then groups of four, take the rest. The lanes past the
  // step's peaks are scratch that the next step or the search overwrites.
  int32_t* out = peaks;
  int32_t j = first;
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  for (; j < end - 13; j += 16) {
    const __m512 v = _mm512_loadu_ps(m + j);
    const __mmask16 bits = static_cast<__mmask16>(_mm512_cmp_ps_mask(v, _mm512_loadu_ps(m + j - 1), _CMP_GT_OQ) &
                                                  _mm512_cmp_ps_mask(v, _mm512_loadu_ps(m + j + 1), _CMP_GT_OQ) &
                                                  _mm512_cmp_ps_mask(v, _mm512_loadu_ps(m + j - 2), _CMP_GT_OQ) &
                                                  _mm512_cmp_ps_mask(v, _mm512_loadu_ps(m + j + 2), _CMP_GT_OQ));
    const __m512i found = _mm512_maskz_compress_epi32(bits, _mm512_add_epi32(lanes, _mm512_set1_epi32(j)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_castsi512_si256(found));
    out += __builtin_popcount(bits);
  }
  if (j < end - 12) {
    const __m256 v = _mm256_loadu_ps(m + j);
    const __mmask8 bits = static_cast<__mmask8>(_mm256_cmp_ps_mask(v, _mm256_loadu_ps(m + j - 1), _CMP_GT_OQ) &
                                                _mm256_cmp_ps_mask(v, _mm256_loadu_ps(m + j + 1), _CMP_GT_OQ) &
                                                _mm256_cmp_ps_mask(v, _mm256_loadu_ps(m + j - 2), _CMP_GT_OQ) &
                                                _mm256_cmp_ps_mask(v, _mm256_loadu_ps(m + j + 2), _CMP_GT_OQ));
    const __m256i found =
        _mm256_maskz_compress_epi32(bits, _mm256_add_epi32(_mm512_castsi512_si256(lanes), _mm256_set1_epi32(j)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), found);
    out += __builtin_popcount(bits);
    j += 8;
  }
  return static_cast<int32_t>(PeakGroupsOfFour(out, m, j, end) - peaks);
}
}  // namespace ykernels::avx512
