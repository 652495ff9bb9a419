// MoveLouderPairs four bins a step in 256-bit registers, and the list of moves made with those
// steps, for the AVX2 build (the AVX-512 build masks its steps to the moves' bins instead).
// Included inside the build's namespace after yframetails.h.
#pragma once

#include "dsp/kernels/ysign_blend.h"

// The four bins from j of a move: where the moved magnitude (magnitude x gain) is larger than
// the one in place, it and the moved phase (phase + turn) take the bin. Returns the bins taken.
inline __attribute__((always_inline)) __m256d MoveLouderFour(double* magnitudes, double* phases,
                                                             const float* magnitude, const float* phase, __m256d g,
                                                             __m256d t, int32_t j) {
  const __m256d a = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(magnitude + j)), g);
  const __m256d before = _mm256_loadu_pd(magnitudes + j);
  const __m256d larger = _mm256_cmp_pd(a, before, _CMP_GT_OQ);
  _mm256_storeu_pd(magnitudes + j, SignBlend(before, a, larger));
  const __m256d moved = _mm256_add_pd(_mm256_cvtps_pd(_mm_loadu_ps(phase + j)), t);
  _mm256_storeu_pd(phases + j, SignBlend(_mm256_loadu_pd(phases + j), moved, larger));
  return larger;
}

// Four bins a step, the same steps as the baseline's (no fused products), so each bin gets its
// bits. The moves of a noisy frame are a few bins long, and a tail of 0 to 3 bins taken one by
// one mispredicted its count nearly every call: the last step covers the last four bins again,
// and a bin moved twice stays as the first move left it, its magnitude then being the larger.
inline void MoveLouderPairsByFours(double* magnitudes, double* phases, double* re, double* im,
                                   const float* magnitude, const float* phase, const float* pairs,
                                   double gain, double turn, double c, double s, int32_t n) {
  if (n >= 4) {
    const __m256d g = _mm256_set1_pd(gain);
    const __m256d t = _mm256_set1_pd(turn);
    const __m256d cosine = _mm256_set1_pd(c);
    const __m256d sine = _mm256_set1_pd(s);
    const auto step = [&](int32_t j) {
      const __m256d larger = MoveLouderFour(magnitudes, phases, magnitude, phase, g, t, j);
      const __m128 p01 = _mm_loadu_ps(pairs + 2 * j);
      const __m128 p23 = _mm_loadu_ps(pairs + 2 * j + 4);
      const __m256d x = _mm256_cvtps_pd(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)));
      const __m256d y = _mm256_cvtps_pd(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1)));
      const __m256d r = _mm256_sub_pd(_mm256_mul_pd(x, cosine), _mm256_mul_pd(y, sine));
      const __m256d i = _mm256_add_pd(_mm256_mul_pd(x, sine), _mm256_mul_pd(y, cosine));
      _mm256_storeu_pd(re + j, SignBlend(_mm256_loadu_pd(re + j), r, larger));
      _mm256_storeu_pd(im + j, SignBlend(_mm256_loadu_pd(im + j), i, larger));
    };
    for (int32_t j = 0; j + 4 < n; j += 4) step(j);
    step(n - 4);
    return;
  }
  MoveLouderPairsTail(magnitudes, phases, re, im, magnitude, phase, pairs, gain, turn, c, s, 0, n);
}

// MoveLouderPairsByFours for the list, each taken bin's rotated pair rounded to float beside
// each other, (re, im) in one 64-bit lane that the bin's mask selects whole: the sum of the
// taken pairs then reads one vector for four bins rather than two and takes them apart no more.
// The pairs are rotated as they lie: (x, y) times c and times s, the latter's lanes swapped,
// and the alternating difference and sum give x c - y s and y c + x s: the single move's
// products and difference, and its sum with the terms swapped, which rounds the same (where
// both terms are NaN, the sum may carry the other one's payload, which no comparison tells
// apart).
//
// The move's bins are reached from the list's arrays by index (to for the targets', from for
// the sources'), each step adding to the two indices: with a pointer into every array for
// each move, the list's own arrays no longer fitted the registers, and every move read five
// of them back from the stack and formed six pointers.
struct LouderMoveRows {
  double* magnitudes;
  double* phases;
  float* rotated;
  const float* magnitude;
  const float* phase;
  const float* pairs;
};

// Two bins' pairs (four floats from p) rotated and rounded to float.
inline __attribute__((always_inline)) __m128 RotateTwoPairs(const float* p, __m256d c, __m256d s) {
  const __m256d xy = _mm256_cvtps_pd(_mm_loadu_ps(p));
  return _mm256_cvtpd_ps(_mm256_addsub_pd(_mm256_mul_pd(xy, c), _mm256_permute_pd(_mm256_mul_pd(xy, s), 0x5)));
}

// The four lanes from kShortMoveLanes + n - 1 are set from lane 4 - n on: a step of four's last
// n, for a move of n = 1 to 4 bins.
alignas(64) inline constexpr int64_t kShortMoveLanes[7] = {0, 0, 0, -1, -1, -1, -1};

// The n bins of the rows from to (the target's) and from (the source's). The last step of four
// (or of two) covers bins of the step before it again, and reading them back from that step's
// stores stalled it, the loads spanning stores they only partly lie in: it reads the bins
// before the first step instead. A bin both steps take gets from the last the very values the
// one before stored, formed from the same values it held before the move.
//
// The move's gain, turn and rotation (gain x cosine, gain x sine) come in every lane.
inline __attribute__((always_inline)) void MoveLouderRotatedByFours(const LouderMoveRows& rows, std::ptrdiff_t to,
                                                                   std::ptrdiff_t from, __m256d g, __m256d u,
                                                                   __m256d cc, __m256d ss, int32_t n) {
  const auto rotatedAt = [&rows](std::ptrdiff_t t) { return reinterpret_cast<double*>(rows.rotated + 2 * t); };
  // The target's four bins as they were before: magnitudes, phases and rotated pairs.
  struct Before {
    __m256d magnitudes, phases, rotated;
  };
  const auto before = [&](std::ptrdiff_t t) {
    return Before{_mm256_loadu_pd(rows.magnitudes + t), _mm256_loadu_pd(rows.phases + t),
                  _mm256_loadu_pd(rotatedAt(t))};
  };
  // Four bins, those outside live kept as held (stored back as they were).
  const auto step = [&](std::ptrdiff_t t, std::ptrdiff_t f, const Before& held, auto live) {
    const __m256d a = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(rows.magnitude + f)), g);
    const __m256d larger = live(_mm256_cmp_pd(a, held.magnitudes, _CMP_GT_OQ));
    _mm256_storeu_pd(rows.magnitudes + t, SignBlend(held.magnitudes, a, larger));
    const __m256d moved = _mm256_add_pd(_mm256_cvtps_pd(_mm_loadu_ps(rows.phase + f)), u);
    _mm256_storeu_pd(rows.phases + t, SignBlend(held.phases, moved, larger));
    const __m256 both = _mm256_insertf128_ps(_mm256_castps128_ps256(RotateTwoPairs(rows.pairs + 2 * f, cc, ss)),
                                             RotateTwoPairs(rows.pairs + 2 * f + 4, cc, ss), 1);
    _mm256_storeu_pd(rotatedAt(t), SignBlend(held.rotated, _mm256_castps_pd(both), larger));
  };
  const auto all = [](__m256d larger) { return larger; };
  if (n > 4) {
    // The first step is always taken: a move of five to eight bins (nearly half of a noisy
    // frame's) tests the length once more only at the loop's end.
    const std::ptrdiff_t lastTo = to + n - 4;
    const std::ptrdiff_t lastFrom = from + n - 4;
    const Before last = before(lastTo);
    do {
      step(to, from, before(to), all);
      to += 4;
      from += 4;
    } while (to < lastTo);
    step(lastTo, lastFrom, last, all);
    return;
  }
  if (n > 0 && (to < from ? to : from) + n >= 4) {
    // One to four bins (two fifths of a noisy frame's moves) in the last lanes of one step of
    // four that ends with the move, the bins before it (inside the rows, as the move starts
    // at least 4 - n bins in) stored back as they were: one road for every short move, where
    // the steps of two and of one branched on the length again, three bins took two and the
    // four bins' road split from the longer moves' at their loop, mispredicted as often.
    const __m256d live = _mm256_castsi256_pd(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kShortMoveLanes + (n - 1))));
    step(to + n - 4, from + n - 4, before(to + n - 4), [live](__m256d larger) { return _mm256_and_pd(larger, live); });
    return;
  }
  const __m128d g2 = _mm256_castpd256_pd128(g);
  const __m128d u2 = _mm256_castpd256_pd128(u);
  if (n >= 2) {
    // Two or three bins of a move near the rows' start in two-bin steps, the second of three
    // covering the middle bin again as the four-bin steps do, rather than one bin at a time,
    // whose branch on each comparison went the wrong way about every other bin.
    struct HeldTwo {
      __m128d magnitudes, phases, rotated;
    };
    const auto heldTwo = [&](std::ptrdiff_t t) {
      return HeldTwo{_mm_loadu_pd(rows.magnitudes + t), _mm_loadu_pd(rows.phases + t), _mm_loadu_pd(rotatedAt(t))};
    };
    const auto stepTwo = [&](std::ptrdiff_t t, std::ptrdiff_t f, const HeldTwo& held) {
      const __m128 m = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows.magnitude + f)));
      const __m128d a = _mm_mul_pd(_mm_cvtps_pd(m), g2);
      const __m128d larger = _mm_cmpgt_pd(a, held.magnitudes);
      _mm_storeu_pd(rows.magnitudes + t, SignBlend(held.magnitudes, a, larger));
      const __m128d moved = _mm_add_pd(
          _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows.phase + f)))), u2);
      _mm_storeu_pd(rows.phases + t, SignBlend(held.phases, moved, larger));
      _mm_storeu_pd(rotatedAt(t), SignBlend(held.rotated, _mm_castps_pd(RotateTwoPairs(rows.pairs + 2 * f, cc, ss)),
                                            larger));
    };
    const std::ptrdiff_t lastTo = to + n - 2;
    const HeldTwo last = heldTwo(lastTo);
    if (n > 2) stepTwo(to, from, heldTwo(to));
    stepTwo(lastTo, from + n - 2, last);
    return;
  }
  if (n == 1) {
    // One bin near the rows' start in the low lanes the same way, rather than by the scalar
    // move's branch on its comparison (the high lanes' results are not stored).
    const __m128d a = _mm_mul_pd(_mm_cvtps_pd(_mm_load_ss(rows.magnitude + from)), g2);
    const __m128d held = _mm_load_sd(rows.magnitudes + to);
    const __m128d larger = _mm_cmpgt_pd(a, held);
    _mm_store_sd(rows.magnitudes + to, SignBlend(held, a, larger));
    const __m128d moved = _mm_add_pd(_mm_cvtps_pd(_mm_load_ss(rows.phase + from)), u2);
    _mm_store_sd(rows.phases + to, SignBlend(_mm_load_sd(rows.phases + to), moved, larger));
    const __m128d xy =
        _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows.pairs + 2 * from))));
    const __m128d product = _mm_mul_pd(xy, _mm256_castpd256_pd128(ss));
    const __m128 both =
        _mm_cvtpd_ps(_mm_addsub_pd(_mm_mul_pd(xy, _mm256_castpd256_pd128(cc)), _mm_shuffle_pd(product, product, 1)));
    // As bytes: the storage holds floats, not always 8-byte aligned.
    __m128i* at = reinterpret_cast<__m128i*>(rows.rotated + 2 * to);
    const __m128d kept = _mm_castsi128_pd(_mm_loadl_epi64(at));
    _mm_storel_epi64(at, _mm_castpd_si128(SignBlend(kept, _mm_castps_pd(both), larger)));
  }
}

void MoveLouderPairList(double* magnitudes, double* phases, float* rotated, const float* magnitude,
                        const float* phase, const float* pairs, const int32_t* moves, const double* levels,
                        const double* turns, const double* cosines, const double* sines, int32_t count) {
  const LouderMoveRows rows{magnitudes, phases, rotated, magnitude, phase, pairs};
  // Through a lambda, so that the move (made larger by its short steps) is inlined in every
  // build, the sanitizer's included.
  const auto move = [&rows](std::ptrdiff_t to, std::ptrdiff_t from, double gain, double turn, double c, double s,
                            int32_t n) __attribute__((always_inline)) {
    MoveLouderRotatedByFours(rows, to, from, _mm256_set1_pd(gain), _mm256_set1_pd(turn), _mm256_set1_pd(c),
                             _mm256_set1_pd(s), n);
  };
  EachLouderMove(move, moves, levels, turns, cosines, sines, count);
}
