#include "dsp/kernels/yamp_kernels.h"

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

using AmpLoop = ykernels::AmpLoopPairFn;

// A pair's record: cubics of random coefficients times scale (segments 0 and 7 lines), the
// distortion's edges at thirds of (-1, 1) and the section's coefficients of a 20 Hz high-pass.
std::vector<double> Record(double direct, double delayed, double scale, uint32_t seed) {
  std::vector<double> record(yamp::kRecordSize, 0.0);
  const std::vector<float> c = kerneltest::Uniform(64, seed, -0.8f, 0.8f);
  for (int32_t j = 0; j < 4; ++j) {
    for (int32_t k = 0; k < 8; ++k) {
      for (int32_t lane = 0; lane < 2; ++lane) {
        const int32_t at = (j * 8 + k) * 2 + lane;
        const bool line = (k == 0 || k == 7) && j < 2;
        record[static_cast<size_t>(yamp::kCoefficients + at)] = line ? 0.0 : scale * c[static_cast<size_t>(at)];
      }
    }
  }
  for (int32_t k = 1; k < 8; ++k) record[static_cast<size_t>(yamp::kEdges + k)] = (k - 4) / 3.0;
  record[yamp::kDirect] = direct;
  record[yamp::kDelayed] = delayed;
  record[yamp::kOverB0] = 1 / 0.99815;
  record[yamp::kB1] = -1.9963;
  record[yamp::kB2] = 0.99815;
  record[yamp::kFa1] = 1.99629;
  record[yamp::kFa2] = -0.99630;
  return record;
}

struct LoopRun {
  std::vector<float> left, right, ringLeft, ringRight;
  double memory[yamp::kMemorySize];
  int32_t place;
};

struct AmpCase {
  int32_t n, ringLength, place;
  double direct, delayed, wet, step, scale;
  std::vector<int32_t> runs;  // the block in runs of these lengths (the rest in one more)
  // The feedback's clamp holds some of the line's values and leaves the others (the line as
  // long as the block, so that the block writes every value).
  bool sometimes = false;
};

// The block in the given runs, each from where the last one ended.
LoopRun RunBlock(AmpLoop* loop, const AmpCase& c, const std::vector<double>& record, uint32_t seed) {
  LoopRun r;
  r.left = kerneltest::Uniform(static_cast<size_t>(c.n), seed, -1.5f, 1.5f);
  r.right = kerneltest::Uniform(static_cast<size_t>(c.n), seed + 1, -1.5f, 1.5f);
  r.ringLeft = kerneltest::Uniform(static_cast<size_t>(c.ringLength), seed + 2, -0.5f, 0.5f);
  r.ringRight = kerneltest::Uniform(static_cast<size_t>(c.ringLength), seed + 3, -0.5f, 0.5f);
  const double start[yamp::kMemorySize] = {0.1, -0.2, 0.05, -0.05, 0.01, 0.02, 0.1, -0.2, 0.09, -0.19};
  std::memcpy(r.memory, start, sizeof(start));
  r.place = c.place;
  int32_t first = 0;
  for (size_t k = 0; k <= c.runs.size() && first < c.n; ++k) {
    const int32_t m = k < c.runs.size() ? c.runs[k] : c.n - first;
    r.place = loop(r.left.data(), r.right.data(), r.ringLeft.data(), r.ringRight.data(), r.memory, record.data(), m,
                   first, c.ringLength, r.place, c.wet, c.step);
    first += m;
  }
  return r;
}

void ExpectSame(const LoopRun& a, const LoopRun& b) {
  const auto same = [](const std::vector<float>& x, const std::vector<float>& y) {
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(float)) == 0;
  };
  EXPECT_TRUE(same(a.left, b.left));
  EXPECT_TRUE(same(a.right, b.right));
  EXPECT_TRUE(same(a.ringLeft, b.ringLeft));
  EXPECT_TRUE(same(a.ringRight, b.ringRight));
  EXPECT_EQ(std::memcmp(a.memory, b.memory, sizeof(a.memory)), 0);
  EXPECT_EQ(a.place, b.place);
}

// Every build this machine runs gives the baseline's samples, lines, memory and place bit for
// bit, and a block split into runs gives what one run gives: with the line shorter and longer
// than the block, starting at its last place, the blend ramping, feedback direct and delayed,
// a curve so steep that the feedback's clamp holds it, and curves that the clamp holds in one
// channel only from some sample on (where the wide build leaves its loop without the clamps).
TEST(AmpLoopPairTest, BuildsAndRunsAgreeBitForBit) {
  const AmpCase cases[] = {
      {256, 480, 0, 0.6, 0.0, 1.0, 0.0, 1.0, {}},
      {256, 480, 479, 0.35, 0.25, 0.2, 0.003, 1.0, {1, 100}},
      {300, 37, 36, 0.7, 0.1, 1.0, 0.0, 1.0, {37, 37, 5}},
      {64, 1, 0, 0.5, 0.3, 0.0, 1.0 / 64, 1.0, {63}},
      {128, 480, 10, 0.9, 0.05, 1.0, 0.0, 3000.0, {64}},
      {256, 256, 0, 0.9, 0.05, 1.0, 0.0, 2.3, {}, true},
      {255, 255, 0, 0.3, 0.05, 0.7, 0.001, 6.0, {2, 63, 1}, true},
      {201, 201, 0, 0.9, 0.1, 1.0, 0.0, 10.0, {100}, true},
      // A held mix of zero by a step of -0: every sample's blend is +0 + -0 i, the first's.
      {96, 50, 3, 0.6, 0.2, 0.0, -0.0, 1.0, {10, 40}},
  };
  std::vector<std::pair<std::string, AmpLoop*>> builds = {{"baseline", &ykernels::baseline::AmpLoopPair}};
  if (GetProcessorLevel() >= 8) builds.emplace_back("avx2", &ykernels::avx2::AmpLoopPair);
  uint32_t seed = 7;
  for (const AmpCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n " << c.n << ", line " << c.ringLength << " from " << c.place);
    const std::vector<double> record = Record(c.direct, c.delayed, c.scale, seed);
    AmpCase whole = c;
    whole.runs.clear();
    const LoopRun reference = RunBlock(&ykernels::baseline::AmpLoopPair, whole, record, seed);
    if (c.sometimes) {
      std::vector<float> values = reference.ringLeft;
      values.insert(values.end(), reference.ringRight.begin(), reference.ringRight.end());
      const auto held = [](float v) { return std::fabs(v) == 1000.0f; };
      EXPECT_TRUE(std::any_of(values.begin(), values.end(), held));
      EXPECT_FALSE(std::all_of(values.begin(), values.end(), held));
    }
    for (const auto& [name, loop] : builds) {
      SCOPED_TRACE(name);
      ExpectSame(RunBlock(loop, c, record, seed), reference);
    }
    seed += 10;
  }
}

// Samples right on the edges pick the segment the baseline picks, and a channel's NaNs and
// infinities give the baseline's bits and stay out of the other channel: the curve's input is
// the sample itself (no feedback), the edges at quarters so that floats land on them.
TEST(AmpLoopPairTest, EdgesAndNonFiniteSamplesAgreeBitForBit) {
  std::vector<double> record = Record(0.0, 0.0, 1.0, 5);
  for (int32_t k = 1; k < 8; ++k) record[static_cast<size_t>(yamp::kEdges + k)] = (k - 4) / 4.0;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> samples;
  for (int32_t k = 1; k < 8; ++k) {
    const float edge = static_cast<float>((k - 4) / 4.0);
    samples.insert(samples.end(), {edge, std::nextafter(edge, -inf), std::nextafter(edge, inf)});
  }
  samples.insert(samples.end(), {-0.0f, 0.0f, 1e30f, -1e30f});
  const int32_t n = static_cast<int32_t>(samples.size()) + 4;
  std::vector<float> left = samples, right(samples.rbegin(), samples.rend());
  left.insert(left.end(), {0.1f, 0.2f, 0.3f, 0.4f});
  right.insert(right.end(), {nan, inf, -inf, 0.5f});
  std::vector<std::pair<std::string, AmpLoop*>> builds;
  if (GetProcessorLevel() >= 8) builds.emplace_back("avx2", &ykernels::avx2::AmpLoopPair);
  const auto run = [&](AmpLoop* loop) {
    LoopRun r{left, right, std::vector<float>(8, 0.0f), std::vector<float>(8, 0.0f), {}, 0};
    r.place = loop(r.left.data(), r.right.data(), r.ringLeft.data(), r.ringRight.data(), r.memory, record.data(), n,
                   0, 8, 0, 1.0, 0.0);
    return r;
  };
  const LoopRun reference = run(&ykernels::baseline::AmpLoopPair);
  for (int32_t i = 0; i < n; ++i) EXPECT_FALSE(std::isnan(reference.left[static_cast<size_t>(i)])) << i;
  EXPECT_TRUE(std::isnan(reference.right[static_cast<size_t>(n - 1)]));
  for (const auto& [name, loop] : builds) {
    SCOPED_TRACE(name);
    ExpectSame(run(loop), reference);
  }
}

// A call with no line or a place outside it touches no sample beyond the block's and reads
// no value beyond the line's.
TEST(AmpLoopPairTest, BadLinesAndPlacesStayInside) {
  const std::vector<double> record = Record(0.5, 0.2, 1.0, 3);
  std::vector<std::pair<std::string, AmpLoop*>> builds = {{"baseline", &ykernels::baseline::AmpLoopPair}};
  if (GetProcessorLevel() >= 8) builds.emplace_back("avx2", &ykernels::avx2::AmpLoopPair);
  for (const auto& [name, loop] : builds) {
    SCOPED_TRACE(name);
    std::vector<float> left(16, 0.25f), right(16, -0.25f), ring(4, 0.0f);
    double memory[yamp::kMemorySize] = {};
    EXPECT_EQ(loop(left.data(), right.data(), nullptr, nullptr, memory, record.data(), 16, 0, 0, 3, 1.0, 0.0), 3);
    EXPECT_EQ(left, std::vector<float>(16, 0.25f));
    EXPECT_EQ(loop(left.data(), right.data(), ring.data(), ring.data() + 2, memory, record.data(), 16, 0, 2, 9, 1.0,
                   0.0),
              0);
    EXPECT_EQ(loop(left.data(), right.data(), ring.data(), ring.data() + 2, memory, record.data(), 0, 0, 2, 1, 1.0,
                   0.0),
              1);
  }
}

}  // namespace
