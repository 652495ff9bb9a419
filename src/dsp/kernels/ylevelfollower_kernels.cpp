// The baseline build of the level followers' paired ballistics: each chain in turn, as the
// detector's general loop steps it, with the runtime's logarithm and exponential; and the
// level matcher's gains from its followed levels, and its followers' powers and amplitudes (and
// the logarithms of the amplitudes' offset copies, as LogFloats takes them).
#include <emmintrin.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "dsp/kernels/ykernels.h"

namespace ykernels::baseline {

namespace {
#include "dsp/kernels/ylevelmatch_tails.h"
}  // namespace

void LevelFollowerPair(float* a, float* b, const float* logA, const float* logB, double* chains,
                       int32_t* due, int32_t n, YLevelFollowerUpdate update, void* context) {
  if (n <= 0) return;
  float* const levels[2] = {a, b};
  const float* const logs[2] = {logA, logB};
  for (int32_t k = 0; k < 2; ++k) {
    float* v = levels[k];
    const float* lx = logs[k];
    double h = chains[k];
    double level = chains[2 + k];
    const double attack = chains[4 + k];
    double release = chains[6 + k];
    // The logarithm is taken only for a release that follows attacks.
    bool stale = std::isnan(level);
    for (int32_t i = 0; i < n; ++i) {
      const double x = v[i];
      if (h < x) {
        h = (h - x) * attack + x;
        stale = true;
      } else {
        if (stale) {
          level = std::log(h + 1e-15);
          stale = false;
        }
        const double l = lx[i];
        level = (level - l) * release + l;
        h = std::exp(level);
      }
      v[i] = static_cast<float>(h);
      chains[8 + k] = std::max(chains[8 + k], static_cast<double>(v[i]));
      // The chains do not meet: each one's updates may come before the other's steps, and
      // the other's count stays away from 0 in them.
      if (--due[k] == 0) {
        chains[k] = h;
        int32_t one[2] = {INT32_MAX, INT32_MAX};
        one[k] = 0;
        update(context, one, chains);
        due[k] = one[k];
        release = chains[6 + k];
      }
    }
    chains[k] = h;
    // What the next release starts from (a chain whose last step attacked takes it from its
    // level, as the wide builds' steps do at every attack).
    chains[2 + k] = stale ? std::log(h + 1e-15) : level;
  }
}

void LevelMatchGains(float* gains, const float* processed, float* left, float* right, int32_t n,
                     int32_t mode, double floor, double ceiling, double amount) {
  const double rest = 1 - amount;
  // Four samples at a time in two pairs of lanes, each with the scalar form's roundings: the
  // levels are floored, so every ratio is a positive number, for which the minimum and maximum
  // instructions with these operand orders select as std::min, std::max and std::clamp do, and
  // the floor's maximum with the level first takes the floor for a NaN as the scalar test does.
  const __m128 floors = _mm_set1_ps(1e-10f);
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d low = _mm_set1_pd(floor);
  const __m128d high = _mm_set1_pd(ceiling);
  const __m128d amounts = _mm_set1_pd(amount);
  const __m128d rests = _mm_set1_pd(rest);
  auto pair = [&](__m128d r, __m128d p) {
    __m128d g;
    if (mode == 0) {
      g = _mm_div_pd(r, p);
    } else if (mode == 1) {
      g = _mm_min_pd(_mm_div_pd(r, p), one);
    } else {
      g = _mm_max_pd(_mm_min_pd(_mm_div_pd(low, r), one), low);
    }
    g = _mm_min_pd(_mm_max_pd(g, low), high);
    return _mm_cvtpd_ps(_mm_add_pd(rests, _mm_mul_pd(amounts, g)));
  };
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 r = _mm_max_ps(_mm_loadu_ps(gains + i), floors);
    const __m128 p = _mm_max_ps(_mm_loadu_ps(processed + i), floors);
    const __m128 first = pair(_mm_cvtps_pd(r), _mm_cvtps_pd(p));
    const __m128 second = pair(_mm_cvtps_pd(_mm_movehl_ps(r, r)), _mm_cvtps_pd(_mm_movehl_ps(p, p)));
    const __m128 f = _mm_movelh_ps(first, second);
    _mm_storeu_ps(gains + i, f);
    if (left != nullptr) {
      _mm_storeu_ps(left + i, _mm_mul_ps(_mm_loadu_ps(left + i), f));
      _mm_storeu_ps(right + i, _mm_mul_ps(_mm_loadu_ps(right + i), f));
    }
  }
  for (; i < n; ++i) LevelMatchGainAt(gains, processed, left, right, i, mode, floor, ceiling, amount);
}

void MeanSquarePair(float* out, const float* a, const float* b, int32_t n, float scale) {
  // The selections four lanes at a time, as masks, with the scalar tests' results.
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 largest = _mm_set1_ps(FLT_MAX);
  auto finite = [&](__m128 v) { return _mm_and_ps(v, _mm_cmple_ps(_mm_and_ps(v, magnitude), largest)); };
  const __m128 scales = _mm_set1_ps(scale);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 u = finite(_mm_loadu_ps(a + i));
    const __m128 v = finite(_mm_loadu_ps(b + i));
    _mm_storeu_ps(out + i, _mm_mul_ps(_mm_add_ps(_mm_mul_ps(u, u), _mm_mul_ps(v, v)), scales));
  }
  for (; i < n; ++i) MeanSquarePairAt(out, a, b, i, scale);
}

void PowerAmplitudes(float* x, float* offsets, int32_t n, float offset) {
  const __m128 largest = _mm_set1_ps(FLT_MAX);
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 zero = _mm_setzero_ps();
  const __m128 offsetLanes = _mm_set1_ps(offset);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 v = _mm_loadu_ps(x + i);
    const __m128 finite = _mm_cmple_ps(_mm_and_ps(v, magnitude), largest);
    const __m128 replaced = _mm_and_ps(_mm_cmpgt_ps(v, zero), largest);
    const __m128 good = _mm_or_ps(_mm_and_ps(finite, v), _mm_andnot_ps(finite, replaced));
    const __m128 amplitude = _mm_sqrt_ps(_mm_max_ps(zero, good));
    _mm_storeu_ps(x + i, amplitude);
    if (offsets != nullptr) _mm_storeu_ps(offsets + i, _mm_add_ps(amplitude, offsetLanes));
  }
  for (; i < n; ++i) PowerAmplitudeAt(x, offsets, i, offset);
}

void PowerAmplitudeLogs(float* x, float* logs, int32_t n, float offset) {
  PowerAmplitudes(x, logs, n, offset);
  LogFloats(logs, logs, n);
}

void LevelFollowerPowerPair(float* a, float* b, float* logA, float* logB, double* chains,
                            int32_t* due, int32_t n, float offset, YLevelFollowerUpdate update,
                            void* context) {
  PowerAmplitudeLogs(a, logA, n, offset);
  PowerAmplitudeLogs(b, logB, n, offset);
  LevelFollowerPair(a, b, logA, logB, chains, due, n, update, context);
}

}  // namespace ykernels::baseline
