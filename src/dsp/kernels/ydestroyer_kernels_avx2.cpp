// AVX2 build of the distortion destroyer's stereo tail (ydestroyer_kernels.h): eight samples
// of a channel a step, along time. The Reducer's phase is a chain from sample to sample and
// runs a stretch of the block ahead, beside the groups of the stretch before; each group of
// eight takes its phases, and the one latch of the Reducer and the one capture of the hold
// that fall in it become a value broadcast from its lane and a choice of the lanes from there
// on. A group with two latches or two captures (a rate above an eighth of the sample rate, a
// hold shorter than seven samples) and the last few samples of the block take the baseline's
// steps, two channels in the lanes of one vector. Every lane does the baseline's float steps
// in the baseline's order (no fused steps: the kernels keep two roundings), so every sample
// and memory is the baseline's, bit for bit.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "core/yintlimits.h"
#include "dsp/kernels/ydestroyer_kernels.h"
#include "dsp/kernels/ykernels.h"

namespace ykernels::avx2 {

#include "dsp/kernels/ydestroyer_lanes.h"

namespace {

// A group's lanes at 2^25 or beyond, or not finite, by the blend; the others keep their float
// steps, which are the blend there. Rare, and out of line.
[[gnu::noinline]] __m256 CrushOutside(__m256 v, __m256 stepped, __m256 outside, double grid, double inverse) {
  alignas(32) float in[8];
  alignas(32) float out[8];
  _mm256_store_ps(in, v);
  _mm256_store_ps(out, stepped);
  const int32_t lanes = _mm256_movemask_ps(outside);
  for (int32_t l = 0; l < 8; ++l) {
    if (((lanes >> l) & 1) != 0) out[l] = CrushBlend(in[l], grid, inverse);
  }
  return _mm256_load_ps(out);
}

constexpr int32_t kStretch = 64;

// The lanes from k on: the eight entries from 8 - k on (none for k = 8). The lane k alone: the
// eight from 8 - k on of the second table.
alignas(64) constexpr int32_t kFromLane[16] = {0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1};
alignas(64) constexpr int32_t kAtLane[17] = {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0};

// The phase of each sample of a stretch after its latch's subtraction, and bit j set where
// sample j latches.
struct Phases {
  alignas(32) float at[kStretch];
  uint64_t latches;
};

// The stages' memory of both channels, each value in every lane of a register.
struct Lanes {
  __m256 previous[2];
  __m256 latched[2];
  __m256 span[2];
  __m256 holding[2];
};

// The baseline's steps on samples first .. end - 1, the stretch's from `at` on: both channels
// in the low lanes of one vector. Rare (groups with two latches or captures, and the block's
// last few samples), and out of line, so that the loop keeps the memory in registers.
template <bool kReduce, bool kHold, bool kCrush>
[[gnu::noinline]] Lanes BaselineSteps(Lanes lanes, float* left, float* right, int32_t first, int32_t end, int32_t at,
                                      const Phases& phases, int32_t& countdown, int32_t length, float amount,
                                      double grid, double inverse) {
  auto pair = [](const __m256 (&v)[2]) {
    return _mm_unpacklo_ps(_mm256_castps256_ps128(v[0]), _mm256_castps256_ps128(v[1]));
  };
  __m128 p = pair(lanes.previous);
  __m128 l = pair(lanes.latched);
  __m128 s = pair(lanes.span);
  __m128 h = pair(lanes.holding);
  const __m128 amountLane = _mm_set1_ps(amount);
  const __m128 gridLane = _mm_set1_ps(static_cast<float>(grid));
  const __m128 inverseLane = _mm_set1_ps(static_cast<float>(inverse));
  const __m128 lowest = _mm_set1_ps(-1.0f);
  const __m128 highest = _mm_set1_ps(1.0f);
  int32_t remaining = countdown;
  for (int32_t i = first; i < end; ++i, ++at) {
    __m128 v = _mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i));
    if constexpr (kReduce) {
      if (((phases.latches >> at) & 1) != 0) {
        p = l;
        l = v;
        s = _mm_sub_ps(l, p);
      }
      v = _mm_add_ps(p, _mm_mul_ps(s, _mm_set1_ps(phases.at[at])));
    }
    if constexpr (kHold) {
      if (remaining <= 0) {
        h = v;
        remaining = length;
      } else {
        v = _mm_add_ps(v, _mm_mul_ps(amountLane, _mm_sub_ps(h, v)));
        --remaining;
      }
    }
    if constexpr (kCrush) v = CrushPair(v, gridLane, inverseLane, grid, inverse);
    v = _mm_max_ps(_mm_min_ps(v, highest), lowest);
    _mm_store_ss(left + i, v);
    _mm_store_ss(right + i, _mm_shuffle_ps(v, v, 0x55));
  }
  countdown = remaining;
  auto spread = [](__m128 v, __m256 (&into)[2]) {
    into[0] = _mm256_broadcastss_ps(v);
    into[1] = _mm256_broadcastss_ps(_mm_shuffle_ps(v, v, 0x55));
  };
  spread(p, lanes.previous);
  spread(l, lanes.latched);
  spread(s, lanes.span);
  spread(h, lanes.holding);
  return lanes;
}

template <bool kReduce, bool kHold, bool kCrush>
int32_t RunTail(float* left, float* right, float* memory, int32_t n, int32_t countdown, int32_t length, float rate,
                float amount, double grid, double inverse) {
  using namespace ydestroyer;
  float phase = memory[kPhase];
  Lanes lanes;
  for (int32_t c = 0; c < 2; ++c) {
    lanes.previous[c] = _mm256_set1_ps(memory[kPrevious + c]);
    lanes.latched[c] = _mm256_set1_ps(memory[kLatched + c]);
    lanes.span[c] = _mm256_sub_ps(lanes.latched[c], lanes.previous[c]);
    lanes.holding[c] = _mm256_set1_ps(memory[kHeld + c]);
  }
  __m256 previousLeft = lanes.previous[0];
  __m256 previousRight = lanes.previous[1];
  __m256 latchedLeft = lanes.latched[0];
  __m256 latchedRight = lanes.latched[1];
  __m256 spanLeft = lanes.span[0];
  __m256 spanRight = lanes.span[1];
  __m256 holdingLeft = lanes.holding[0];
  __m256 holdingRight = lanes.holding[1];
  const auto gather = [&]() __attribute__((always_inline)) {
    return Lanes{{previousLeft, previousRight}, {latchedLeft, latchedRight}, {spanLeft, spanRight},
                 {holdingLeft, holdingRight}};
  };
  const __m256 amountLanes = _mm256_set1_ps(amount);
  const __m256 gridLanes = _mm256_set1_ps(static_cast<float>(grid));
  const __m256 inverseLanes = _mm256_set1_ps(static_cast<float>(inverse));
  const __m256 lowest = _mm256_set1_ps(-1.0f);
  const __m256 highest = _mm256_set1_ps(1.0f);
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  const __m256 bound = _mm256_set1_ps(33554432.0f);
  // The stretch's phases and the next one's: see below.
  Phases phases[2];
  // The phases of samples from .. from + count - 1 of a stretch into `into` (each after the
  // subtraction of its latch); their latches' bits.
  const auto phaseSteps = [&](Phases& into, int32_t from, int32_t count) __attribute__((always_inline)) {
    uint64_t latches = 0;
#pragma GCC unroll 8
    for (int32_t j = from; j < from + count; ++j) {
      if (phase >= 1) {
        phase -= 1;
        latches |= uint64_t{1} << j;
      }
      into.at[j] = phase;
      phase += rate;
    }
    return latches;
  };
  // One channel's group of eight at x, with the group's latch and capture (when it has them)
  // broadcast from the lanes at latchAt and captureAt to the lanes from there on.
  auto group = [&](float* x, __m256 phase8, bool latch, __m256i latchAt, __m256 fromLatch, bool capture,
                   __m256i captureAt, __m256 fromCapture, __m256 atCapture, __m256& previous, __m256& latched,
                   __m256& span, __m256& holding) __attribute__((always_inline)) {
    __m256 v = _mm256_loadu_ps(x);
    if constexpr (kReduce) {
      __m256 p = previous;
      __m256 s = span;
      if (latch) {
        const __m256 taken = _mm256_permutevar8x32_ps(v, latchAt);
        const __m256 newSpan = _mm256_sub_ps(taken, latched);
        p = _mm256_blendv_ps(previous, latched, fromLatch);
        s = _mm256_blendv_ps(span, newSpan, fromLatch);
        previous = latched;
        latched = taken;
        span = newSpan;
      }
      v = _mm256_add_ps(p, _mm256_mul_ps(s, phase8));
    }
    if constexpr (kHold) {
      if (capture) {
        // The capture keeps its sample; the lanes after it move to it.
        const __m256 taken = _mm256_permutevar8x32_ps(v, captureAt);
        const __m256 h = _mm256_blendv_ps(holding, taken, fromCapture);
        holding = taken;
        v = _mm256_blendv_ps(_mm256_add_ps(v, _mm256_mul_ps(amountLanes, _mm256_sub_ps(h, v))), v, atCapture);
      } else {
        v = _mm256_add_ps(v, _mm256_mul_ps(amountLanes, _mm256_sub_ps(holding, v)));
      }
    }
    if constexpr (kCrush) {
      const __m256 outside = _mm256_cmp_ps(_mm256_and_ps(v, magnitude), bound, _CMP_NLT_UQ);
      const __m256 stepped =
          _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtps_epi32(_mm256_mul_ps(v, gridLanes))), inverseLanes);
      v = _mm256_movemask_ps(outside) != 0 ? CrushOutside(v, stepped, outside, grid, inverse) : stepped;
    }
    _mm256_storeu_ps(x, _mm256_max_ps(_mm256_min_ps(v, highest), lowest));
  };
  auto baselineSteps = [&](int32_t from, int32_t to, int32_t at, const Phases& now) {
    const Lanes after = BaselineSteps<kReduce, kHold, kCrush>(gather(), left, right, from, to, at, now, countdown,
                                                              length, amount, grid, inverse);
    previousLeft = after.previous[0];
    previousRight = after.previous[1];
    latchedLeft = after.latched[0];
    latchedRight = after.latched[1];
    spanLeft = after.span[0];
    spanRight = after.span[1];
    holdingLeft = after.holding[0];
    holdingRight = after.holding[1];
  };
  // The phase is a chain of additions from sample to sample, which on its own waited on each
  // step while the groups' work stood still. The first stretch's phases come first; then each
  // group of a whole stretch takes eight steps of the next whole stretch beside its own work,
  // and the chain runs in the time the groups leave free. Every phase is the same step on the
  // same phase before it, in its order, so the phases are the ones a stretch at a time gives.
  phases[0].latches = kReduce ? phaseSteps(phases[0], 0, std::min(kStretch, n)) : 0;
  for (int32_t first = 0, buffer = 0; first < n; first += kStretch, buffer ^= 1) {
    const int32_t m = std::min(kStretch, n - first);
    const Phases& now = phases[buffer];
    Phases& ahead = phases[buffer ^ 1];
    const int32_t next = std::min(kStretch, n - first - m);
    // The next stretch's phases beside this one's groups when both are whole.
    const bool beside = kReduce && m == kStretch && next == kStretch;
    uint64_t aheadLatches = 0;
    int32_t j = 0;
    for (; j + 8 <= m; j += 8) {
      if constexpr (kReduce) {
        if (beside) aheadLatches |= phaseSteps(ahead, j, 8);
      }
      const uint32_t latchLanes = kReduce ? static_cast<uint32_t>((now.latches >> j) & 0xff) : 0u;
      bool alone = (latchLanes & (latchLanes - 1)) == 0;
      // The lane of the group's capture (8 for none) and the countdown after the group.
      int32_t capture = 8;
      int32_t after = countdown;
      if constexpr (kHold) {
        if (countdown > 7) {
          after = countdown - 8;
        } else {
          capture = std::max(countdown, 0);
          // Samples capture + 1 to 7 all fall within the run after it.
          alone = alone && length >= 7 - capture;
          after = length - (7 - capture);
        }
      }
      if (!alone) {
        baselineSteps(first + j, first + j + 8, j, now);
        continue;
      }
      countdown = after;
      __m256i latchAt = _mm256_setzero_si256();
      __m256 fromLatch = _mm256_setzero_ps();
      if (latchLanes != 0) {
        const int32_t k = __builtin_ctz(latchLanes);
        latchAt = _mm256_set1_epi32(k);
        fromLatch = _mm256_loadu_ps(reinterpret_cast<const float*>(kFromLane + 8 - k));
      }
      __m256i captureAt = _mm256_setzero_si256();
      __m256 fromCapture = _mm256_setzero_ps();
      __m256 atCapture = _mm256_setzero_ps();
      if (capture < 8) {
        captureAt = _mm256_set1_epi32(capture);
        fromCapture = _mm256_loadu_ps(reinterpret_cast<const float*>(kFromLane + 8 - capture));
        atCapture = _mm256_loadu_ps(reinterpret_cast<const float*>(kAtLane + 8 - capture));
      }
      const __m256 phase8 = kReduce ? _mm256_load_ps(now.at + j) : _mm256_setzero_ps();
      group(left + first + j, phase8, latchLanes != 0, latchAt, fromLatch, capture < 8, captureAt, fromCapture,
            atCapture, previousLeft, latchedLeft, spanLeft, holdingLeft);
      group(right + first + j, phase8, latchLanes != 0, latchAt, fromLatch, capture < 8, captureAt, fromCapture,
            atCapture, previousRight, latchedRight, spanRight, holdingRight);
    }
    if (j < m) baselineSteps(first + j, first + m, j, now);
    if constexpr (kReduce) {
      if (!beside && next > 0) aheadLatches = phaseSteps(ahead, 0, next);
    }
    ahead.latches = aheadLatches;
  }
  lanes = gather();
  if constexpr (kReduce) {
    memory[kPhase] = phase;
    for (int32_t c = 0; c < 2; ++c) {
      memory[kPrevious + c] = _mm256_cvtss_f32(lanes.previous[c]);
      memory[kLatched + c] = _mm256_cvtss_f32(lanes.latched[c]);
    }
  }
  if constexpr (kHold) {
    for (int32_t c = 0; c < 2; ++c) memory[kHeld + c] = _mm256_cvtss_f32(lanes.holding[c]);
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

}  // namespace ykernels::avx2
