// MoveLouderPairs four bins a step in 256-bit registers, and the list of moves made with those
// steps, for the AVX2 and the AVX-512 builds (a frame's moves are a few bins long, too short for
// wider steps). Included inside each build's namespace after yframetails.h (the builds are
// compiled with other instruction sets, so each gets its own copy).
#pragma once

// yes where the mask's sign is set, else no, as the blend instruction selects. Through the
// intrinsic, the compiler formed the signs of the comparison's mask once more (a second
// comparison) before the blends of each step, though the blend reads no more than the sign bit
// the first one set. (The emulated builds, without AVX, take the intrinsic's portable form.)
inline __attribute__((always_inline)) __m256d LouderBlend(__m256d no, __m256d yes, __m256d mask) {
#if defined(__AVX__)
  __m256d r;
  __asm__("vblendvpd %3, %2, %1, %0" : "=x"(r) : "x"(no), "x"(yes), "x"(mask));
  return r;
#else
  return _mm256_blendv_pd(no, yes, mask);
#endif
}
inline __attribute__((always_inline)) __m128d LouderBlend(__m128d no, __m128d yes, __m128d mask) {
#if defined(__AVX__)
  __m128d r;
  __asm__("vblendvpd %3, %2, %1, %0" : "=x"(r) : "x"(no), "x"(yes), "x"(mask));
  return r;
#else
  return _mm_blendv_pd(no, yes, mask);
#endif
}

// The four bins from j of a move: where the moved magnitude (magnitude x gain) is larger than
// the one in place, it and the moved phase (phase + turn) take the bin. Returns the bins taken.
inline __attribute__((always_inline)) __m256d MoveLouderFour(double* magnitudes, double* phases,
                                                             const float* magnitude, const float* phase, __m256d g,
                                                             __m256d t, int32_t j) {
  const __m256d a = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(magnitude + j)), g);
  const __m256d before = _mm256_loadu_pd(magnitudes + j);
  const __m256d larger = _mm256_cmp_pd(a, before, _CMP_GT_OQ);
  _mm256_storeu_pd(magnitudes + j, LouderBlend(before, a, larger));
  const __m256d moved = _mm256_add_pd(_mm256_cvtps_pd(_mm_loadu_ps(phase + j)), t);
  _mm256_storeu_pd(phases + j, LouderBlend(_mm256_loadu_pd(phases + j), moved, larger));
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
      _mm256_storeu_pd(re + j, LouderBlend(_mm256_loadu_pd(re + j), r, larger));
      _mm256_storeu_pd(im + j, LouderBlend(_mm256_loadu_pd(im + j), i, larger));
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
// The pairs are rotated as they lie: each bin's x and y copied into both lanes of its pair and
// multiplied by (c, s) and (s, c), the alternating difference and sum giving x c - y s and
// x s + y c in the same products and order as the single move's.
inline __attribute__((always_inline)) void MoveLouderRotatedByFours(double* magnitudes, double* phases,
                                                                   float* rotated, const float* magnitude,
                                                                   const float* phase, const float* pairs, double gain,
                                                                   double turn, double c, double s, int32_t n) {
  const __m256d cs = _mm256_setr_pd(c, s, c, s);
  const __m256d sc = _mm256_setr_pd(s, c, s, c);
  // Two bins' pairs (four floats from p) rotated and rounded to float.
  const auto rotate = [&](const float* p) {
    const __m256d xy = _mm256_cvtps_pd(_mm_loadu_ps(p));
    const __m256d xx = _mm256_movedup_pd(xy);
    const __m256d yy = _mm256_permute_pd(xy, 0xF);
    return _mm256_cvtpd_ps(_mm256_addsub_pd(_mm256_mul_pd(xx, cs), _mm256_mul_pd(yy, sc)));
  };
  if (n >= 4) {
    const __m256d g = _mm256_set1_pd(gain);
    const __m256d t = _mm256_set1_pd(turn);
    const auto step = [&](int32_t j) {
      const __m256d larger = MoveLouderFour(magnitudes, phases, magnitude, phase, g, t, j);
      const __m256 both =
          _mm256_insertf128_ps(_mm256_castps128_ps256(rotate(pairs + 2 * j)), rotate(pairs + 2 * j + 4), 1);
      double* to = reinterpret_cast<double*>(rotated + 2 * j);
      _mm256_storeu_pd(to, LouderBlend(_mm256_loadu_pd(to), _mm256_castps_pd(both), larger));
    };
    for (int32_t j = 0; j + 4 < n; j += 4) step(j);
    step(n - 4);
    return;
  }
  if (n >= 2) {
    // Two or three bins (a fifth of a noisy frame's moves) in two-bin steps, the second of
    // three covering the middle bin again as the four-bin steps do, rather than one bin at a
    // time, whose branch on each comparison went the wrong way about every other bin.
    const __m128d g = _mm_set1_pd(gain);
    const __m128d t = _mm_set1_pd(turn);
    const auto step = [&](int32_t j) {
      const __m128 m = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(magnitude + j)));
      const __m128d a = _mm_mul_pd(_mm_cvtps_pd(m), g);
      const __m128d before = _mm_loadu_pd(magnitudes + j);
      const __m128d larger = _mm_cmpgt_pd(a, before);
      _mm_storeu_pd(magnitudes + j, LouderBlend(before, a, larger));
      const __m128d moved =
          _mm_add_pd(_mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(phase + j)))), t);
      _mm_storeu_pd(phases + j, LouderBlend(_mm_loadu_pd(phases + j), moved, larger));
      double* to = reinterpret_cast<double*>(rotated + 2 * j);
      _mm_storeu_pd(to, LouderBlend(_mm_loadu_pd(to), _mm_castps_pd(rotate(pairs + 2 * j)), larger));
    };
    step(0);
    if (n > 2) step(1);
    return;
  }
  MoveLouderRotatedTail(magnitudes, phases, rotated, magnitude, phase, pairs, gain, turn, c, s, 0, n);
}

void MoveLouderPairList(double* magnitudes, double* phases, float* rotated, const float* magnitude,
                        const float* phase, const float* pairs, const int32_t* moves, const double* levels,
                        const double* turns, const double* cosines, const double* sines, int32_t count) {
  // Through a lambda, so that the move (made larger by its short steps) is inlined in every
  // build, the sanitizer's included: a function's address left the call indirect there.
  const auto move = [](auto... arguments) __attribute__((always_inline)) {
    MoveLouderRotatedByFours(arguments...);
  };
  EachLouderMove(move, magnitudes, phases, rotated, magnitude, phase, pairs, moves, levels, turns, cosines, sines,
                 count);
}
