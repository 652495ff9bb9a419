#include "dsp/kernels/ydestroyer_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/ysystem.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ysignal_kernels_test_util.h"

namespace {

using Tail = ykernels::DestroyerTailPairFn;
using namespace ydestroyer;

struct TailCase {
  int32_t stages;
  int32_t n;
  float rate;
  int32_t length;
  int32_t countdown;
  float amount;
  double grid;
  std::vector<int32_t> runs;  // the block in runs of these lengths (the rest in one more)
  float loudness = 1;         // the samples' scale
};

struct TailRun {
  std::vector<float> left, right;
  float memory[kMemorySize];
  int32_t countdown;
};

TailRun Start(const TailCase& c, uint32_t seed) {
  TailRun r;
  r.left = kerneltest::Uniform(static_cast<size_t>(c.n), seed, -1.5f * c.loudness, 1.5f * c.loudness);
  r.right = kerneltest::Uniform(static_cast<size_t>(c.n), seed + 1, -1.5f * c.loudness, 1.5f * c.loudness);
  const float start[kMemorySize] = {0.95f, 0.3f, -0.6f, -0.2f, 0.7f, 0.45f, -0.8f, 0.0f};
  std::memcpy(r.memory, start, sizeof(start));
  r.countdown = c.countdown;
  return r;
}

// The Crusher's blend in doubles, v + 1 (S(v) - v), S(v) the grid's steps of v (rounded to
// even by the sum and difference of 1.5 2^52, held to the 32-bit range) over the grid.
float CrushBlend(float x, double grid) {
  const double v = x;
  const double steps = std::clamp((grid * v + 6755399441055744.0) - 6755399441055744.0, -2147483648.0, 2147483647.0);
  return static_cast<float>(v + 1.0 * (steps * (1 / grid) - v));
}

// The destroyer's passes one after another over the whole block, each channel on its own, as
// the module's stage by stage passes work them out: the Reducer, the sample and hold, the
// Crusher (its float steps below 2^25, where they are its blend, the blend beyond) and the
// clamp.
TailRun Reference(const TailCase& c, uint32_t seed) {
  TailRun r = Start(c, seed);
  float* const x[2] = {r.left.data(), r.right.data()};
  if ((c.stages & kReduce) != 0) {
    for (int32_t ch = 0; ch < 2; ++ch) {
      float phase = r.memory[kPhase];
      float previous = r.memory[kPrevious + ch];
      float latched = r.memory[kLatched + ch];
      for (int32_t i = 0; i < c.n; ++i) {
        if (phase >= 1) {
          previous = latched;
          latched = x[ch][i];
          phase -= 1;
        }
        x[ch][i] = previous + (latched - previous) * phase;
        phase += c.rate;
      }
      r.memory[kPrevious + ch] = previous;
      r.memory[kLatched + ch] = latched;
      if (ch == 1) r.memory[kPhase] = phase;
    }
  }
  if ((c.stages & kHold) != 0) {
    for (int32_t i = 0; i < c.n; ++i) {
      const bool capture = r.countdown <= 0;
      for (int32_t ch = 0; ch < 2; ++ch) {
        float& held = r.memory[kHeld + ch];
        if (capture) {
          held = x[ch][i];
        } else {
          x[ch][i] = x[ch][i] + c.amount * (held - x[ch][i]);
        }
      }
      r.countdown = capture ? c.length : r.countdown - 1;
    }
  }
  for (int32_t ch = 0; ch < 2; ++ch) {
    for (int32_t i = 0; i < c.n; ++i) {
      float v = x[ch][i];
      if ((c.stages & kCrush) != 0) {
        const float grid = static_cast<float>(c.grid);
        v = std::fabs(v) < 33554432.0f ? static_cast<float>(static_cast<int32_t>(std::nearbyint(v * grid))) *
                                             static_cast<float>(1 / c.grid)
                                       : CrushBlend(v, c.grid);
      }
      x[ch][i] = std::max(std::min(v, 1.0f), -1.0f);
    }
  }
  return r;
}

TailRun RunBlock(Tail* tail, const TailCase& c, uint32_t seed) {
  TailRun r = Start(c, seed);
  int32_t first = 0;
  for (size_t k = 0; k <= c.runs.size() && first < c.n; ++k) {
    const int32_t m = k < c.runs.size() ? c.runs[k] : c.n - first;
    r.countdown = tail(r.left.data() + first, r.right.data() + first, r.memory, m, c.stages, r.countdown, c.length,
                       c.rate, c.amount, c.grid, 1 / c.grid);
    first += m;
  }
  return r;
}

void ExpectSame(const TailRun& a, const TailRun& b) {
  EXPECT_EQ(std::memcmp(a.left.data(), b.left.data(), a.left.size() * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(a.right.data(), b.right.data(), a.right.size() * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(a.memory, b.memory, sizeof(a.memory)), 0);
  EXPECT_EQ(a.countdown, b.countdown);
}

std::vector<std::pair<std::string, Tail*>> Builds() {
  std::vector<std::pair<std::string, Tail*>> builds = {{"baseline", &ykernels::baseline::DestroyerTailPair}};
  if (GetProcessorLevel() >= 8) builds.emplace_back("avx2", &ykernels::avx2::DestroyerTailPair);
  return builds;
}

// Every build gives the stage by stage passes' samples, memory and countdown bit for bit, and a
// block in runs what one run gives: Redux's rate and hold, latches and captures close enough to
// fall twice in eight samples, holds of no length, countdowns long and spent, a hold that
// blends and one that pushes past its value, each stage alone and none, samples on both sides
// of 2^25 and far beyond, where the Crusher blends in doubles, and blocks of many stretches
// (whose phases run a stretch ahead) in runs of whole stretches and not.
TEST(DestroyerTailPairTest, BuildsAgreeWithTheStagesOneAfterAnother) {
  constexpr float kRedux = 4000.0f / 48000.0f;
  const TailCase cases[] = {
      {kReduce | kHold | kCrush, 256, kRedux, 11, 0, 1.0f, 32.0f, {}},
      {kReduce | kHold | kCrush, 256, kRedux, 11, 5, 1.0f, 32.0f, {3, 64, 100}},
      {kReduce | kHold | kCrush, 200, 0.3f, 3, 9, 0.37f, 2.0f, {}},
      {kReduce | kHold | kCrush, 130, 0.124f, 6, 7, 1.0f, 8.0f, {67}},
      {kReduce | kHold | kCrush, 100, 0.01f, 7, 300, -0.5f, 32.0f, {}},
      {kReduce | kHold, 150, kRedux, 0, -2, 1.0f, 32.0f, {8, 8}},
      {kReduce | kHold, 97, 0.5f, -3, 1, 0.8f, 32.0f, {}},
      {kReduce | kCrush, 256, kRedux, 11, 0, 1.0f, 16.0f, {}},
      {kHold | kCrush, 256, kRedux, 11, 8, 1.0f, 32.0f, {1, 1, 6}},
      {kReduce, 77, 0.9f, 0, 0, 1.0f, 32.0f, {}},
      {kHold, 66, kRedux, 40, 63, 0.25f, 32.0f, {}},
      {kCrush, 13, kRedux, 11, 0, 1.0f, 4.0f, {}},
      {0, 19, kRedux, 11, 0, 1.0f, 32.0f, {}},
      {kReduce | kHold | kCrush, 1, kRedux, 11, 0, 1.0f, 32.0f, {}},
      {kReduce | kHold | kCrush, 256, kRedux, 11, 3, 1.0f, 32.0f, {100}, 1.0e8f},
      {kReduce | kHold | kCrush, 200, 0.3f, 3, 0, 0.37f, 2.0f, {}, 1.0e10f},
      {kCrush, 77, kRedux, 11, 0, 1.0f, 32.0f, {}, 1.0e8f},
      {kReduce | kHold | kCrush, 1000, kRedux, 11, 4, 1.0f, 32.0f, {129, 64, 384}},
      {kReduce | kHold, 700, 0.3f, 3, 9, 0.37f, 2.0f, {}},
  };
  uint32_t seed = 11;
  for (const TailCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stages " << c.stages << ", n " << c.n << ", rate " << c.rate << ", hold "
                                      << c.length << " from " << c.countdown);
    const TailRun reference = Reference(c, seed);
    for (const auto& [name, tail] : Builds()) {
      SCOPED_TRACE(name);
      ExpectSame(RunBlock(tail, c, seed), reference);
    }
    seed += 10;
  }
}

// Samples beyond the clamp's range, infinities and NaNs (the module lets none in, but a caller
// may) come out of the wide build as the baseline's, and a block of no samples changes nothing.
TEST(DestroyerTailPairTest, WideBuildKeepsTheBaselineOnAnyInput) {
  const TailCase c{kReduce | kHold | kCrush, 96, 4000.0f / 48000.0f, 11, 2, 1.0f, 32.0f, {}};
  TailRun base = Start(c, 5);
  for (int32_t i = 0; i < c.n; i += 7) base.left[static_cast<size_t>(i)] = std::numeric_limits<float>::quiet_NaN();
  for (int32_t i = 3; i < c.n; i += 11) base.right[static_cast<size_t>(i)] = -std::numeric_limits<float>::infinity();
  for (int32_t i = 5; i < c.n; i += 13) base.left[static_cast<size_t>(i)] = 1.0e9f;
  for (const auto& [name, tail] : Builds()) {
    SCOPED_TRACE(name);
    TailRun r = base;
    const TailRun before = r;
    EXPECT_EQ(tail(r.left.data(), r.right.data(), r.memory, 0, c.stages, 4, c.length, c.rate, c.amount, c.grid,
                   1 / c.grid),
              4);
    ExpectSame(r, before);
    TailRun expected = base;
    expected.countdown = ykernels::baseline::DestroyerTailPair(expected.left.data(), expected.right.data(),
                                                              expected.memory, c.n, c.stages, c.countdown, c.length,
                                                              c.rate, c.amount, c.grid, 1 / c.grid);
    r.countdown = tail(r.left.data(), r.right.data(), r.memory, c.n, c.stages, c.countdown, c.length, c.rate,
                       c.amount, c.grid, 1 / c.grid);
    ExpectSame(r, expected);
  }
}

}  // namespace
