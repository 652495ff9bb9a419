// Baseline build of the distortion destroyer's stereo tail (ydestroyer_kernels.h): the two
// channels in the two lanes of an SSE2 vector, one chain of the Reducer's phase and one of
// the hold's countdown for both, each lane the float arithmetic of its stage.
#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

#include "core/yintlimits.h"
#include "dsp/kernels/ydestroyer_kernels.h"
#include "dsp/kernels/ykernels.h"

namespace ykernels::baseline {

#include "dsp/kernels/ydestroyer_lanes.h"

namespace {

template <bool kReduce, bool kHold, bool kCrush>
int32_t RunTail(float* left, float* right, float* memory, int32_t n, int32_t countdown, int32_t length, float rate,
                float amount, double grid, double inverse) {
  using namespace ydestroyer;
  float phase = memory[kPhase];
  __m128 previous = _mm_setr_ps(memory[kPrevious], memory[kPrevious + 1], 0.0f, 0.0f);
  __m128 latched = _mm_setr_ps(memory[kLatched], memory[kLatched + 1], 0.0f, 0.0f);
  // (latched - previous), which changes only at a latch.
  __m128 span = _mm_sub_ps(latched, previous);
  __m128 holding = _mm_setr_ps(memory[kHeld], memory[kHeld + 1], 0.0f, 0.0f);
  const __m128 amountLane = _mm_set1_ps(amount);
  const __m128 gridLane = _mm_set1_ps(static_cast<float>(grid));
  const __m128 inverseLane = _mm_set1_ps(static_cast<float>(inverse));
  const __m128 lowest = _mm_set1_ps(-1.0f);
  const __m128 highest = _mm_set1_ps(1.0f);
  auto sample = [&](int32_t i, bool capture) __attribute__((always_inline)) {
    __m128 v = _mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i));
    if constexpr (kReduce) {
      if (phase >= 1) {
        previous = latched;
        latched = v;
        span = _mm_sub_ps(latched, previous);
        phase -= 1;
      }
      v = _mm_add_ps(previous, _mm_mul_ps(span, _mm_set1_ps(phase)));
      phase += rate;
    }
    if constexpr (kHold) {
      // A capture keeps its sample, every other one moves to the held value.
      if (capture) {
        holding = v;
      } else {
        v = _mm_add_ps(v, _mm_mul_ps(amountLane, _mm_sub_ps(holding, v)));
      }
    }
    if constexpr (kCrush) v = CrushPair(v, gridLane, inverseLane, grid, inverse);
    // The clamp's kernel: the maximum of the minimum, a NaN becoming the upper end.
    v = _mm_max_ps(_mm_min_ps(v, highest), lowest);
    _mm_store_ss(left + i, v);
    _mm_store_ss(right + i, _mm_shuffle_ps(v, v, 0x55));
  };
  if constexpr (kHold) {
    // The hold's runs between captures, each without a test of its countdown.
    int32_t i = 0;
    while (i < n) {
      if (countdown <= 0) {
        sample(i++, true);
        countdown = length;
        continue;
      }
      const int32_t stretch = std::min(countdown, n - i);
      for (const int32_t end = i + stretch; i < end; ++i) sample(i, false);
      countdown -= stretch;
    }
  } else {
    for (int32_t i = 0; i < n; ++i) sample(i, false);
  }
  alignas(16) float lanes[3][4];
  _mm_store_ps(lanes[0], previous);
  _mm_store_ps(lanes[1], latched);
  _mm_store_ps(lanes[2], holding);
  if constexpr (kReduce) {
    memory[kPhase] = phase;
    for (int32_t l = 0; l < 2; ++l) {
      memory[kPrevious + l] = lanes[0][l];
      memory[kLatched + l] = lanes[1][l];
    }
  }
  if constexpr (kHold) {
    for (int32_t l = 0; l < 2; ++l) memory[kHeld + l] = lanes[2][l];
  }
  return countdown;
}

}  // namespace

int32_t DestroyerTailPair(float* left, float* right, float* memory, int32_t n, int32_t stages, int32_t countdown,
                          int32_t length, float rate, float amount, double grid, double inverse) {
  if (n <= 0) return countdown;
  using namespace ydestroyer;
  using Run = int32_t (*)(float*, float*, float*, int32_t, int32_t, int32_t, float, float, double, double);
  static constexpr Run kRuns[8] = {RunTail<false, false, false>, RunTail<true, false, false>,
                                   RunTail<false, true, false>,  RunTail<true, true, false>,
                                   RunTail<false, false, true>,  RunTail<true, false, true>,
                                   RunTail<false, true, true>,   RunTail<true, true, true>};
  return kRuns[stages & (kReduce | kHold | kCrush)](left, right, memory, n, countdown, length, rate, amount, grid,
                                                    inverse);
}

}  // namespace ykernels::baseline
