#include "dsp/yconvolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "binary_reference.h"
#include "reference_python.h"

namespace {

// np.convolve(x, h)[:len(x)] in float64 (through the FFT for long impulses).
const char kConvolveScript[] = R"(
import sys
import numpy as np
from scipy import signal
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
h = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
if len(h) * len(x) > 4e8:
    y = signal.fftconvolve(x, h)[:len(x)]
else:
    y = np.convolve(x, h)[:len(x)]
y.astype(np.float64).tofile(sys.argv[3])
)";

std::vector<double> Reference(const std::vector<float>& x, const std::vector<float>& h) {
  testutil::TempFile input, impulse, output;
  EXPECT_TRUE(input.Write(x));
  EXPECT_TRUE(impulse.Write(h));
  bool ok = false;
  const std::string text =
      testutil::RunPython(kConvolveScript, {input.path, impulse.path, output.path}, ok);
  EXPECT_TRUE(ok) << text;
  return output.Read<double>();
}

// Runs x through a fresh state in blocks of blockSize samples; in place when asked.
std::vector<float> Convolve(const YConvolution::Filter& filter, const std::vector<float>& x,
                            int32_t blockSize, bool inPlace = false) {
  YConvolution::State state;
  YConvolution::InitializeState(filter, state);
  std::vector<float> y(x.size());
  if (inPlace) y = x;
  for (size_t at = 0; at < x.size(); at += static_cast<size_t>(blockSize)) {
    const int32_t n = static_cast<int32_t>(std::min(x.size() - at, size_t(blockSize)));
    YConvolution::ProcessChannel(filter, state, inPlace ? y.data() + at : x.data() + at,
                                 y.data() + at, n);
  }
  return y;
}

// The largest error relative to sum |h|.
double RelativeError(const std::vector<float>& y, const std::vector<double>& expected,
                     const std::vector<float>& h) {
  double l1 = 0.0;
  for (float v : h) l1 += std::fabs(v);
  double worst = 0.0;
  EXPECT_EQ(y.size(), expected.size());
  for (size_t i = 0; i < std::min(y.size(), expected.size()); ++i) {
    worst = std::max(worst, std::fabs(y[i] - expected[i]));
  }
  return worst / std::max(l1, 1e-30);
}

struct Layout {
  int32_t length;
  int32_t maxStages;
  int32_t directLength;
  std::vector<int32_t> partitions;  // per stage
  std::vector<int32_t> delays;      // per stage, entry 0 always 0
};

// The partition tables of the worked examples, and the stage offsets they imply.
TEST(YConvolutionFilter, PartitionsFollowTheWorkedExamples) {
  const Layout cases[] = {
      {1, 3, 16, {}, {}},
      {200, 3, 208, {}, {}},
      {300, 3, 256, {1}, {0}},
      {1000, 3, 256, {6}, {0}},
      {1535, 3, 256, {10}, {0}},
      {1536, 3, 256, {6, 1}, {0, 0}},
      {1700, 3, 256, {8, 1}, {0, 2}},
      {2000, 3, 256, {6, 2}, {0, 0}},
      {6143, 3, 256, {6, 10}, {0, 0}},
      {6144, 3, 256, {6, 6, 1}, {0, 0, 0}},
      {8000, 3, 256, {9, 9, 1}, {0, 3, 3}},
      // Only the largest stage of a short engine grows.
      {100000, 3, 256, {8, 9, 46}, {0, 2, 3}},
  };
  for (const Layout& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length));
    const std::vector<float> h = testutil::Noise<float>(size_t(c.length), 7);
    YConvolution::Filter filter(c.maxStages);
    YConvolution::Initialize(filter, h.data(), c.length, true);
    EXPECT_EQ(filter.directLength, c.directLength);
    ASSERT_EQ(filter.stageCount, static_cast<int32_t>(c.partitions.size()));
    int32_t start = 256;
    int32_t end = 256;
    for (int32_t s = 0; s < filter.stageCount; ++s) {
      const int32_t L = 128 << (2 * s);
      EXPECT_EQ(filter.partitionSize[s], L);
      EXPECT_EQ(filter.GetPartitionCount(s), c.partitions[s]) << "stage " << s;
      EXPECT_EQ(filter.delayBlocks[s], c.delays[s]) << "stage " << s;
      if (s >= 1) {
        start = 2 * L;
        for (int32_t k = 1; k <= s; ++k) start += filter.delayBlocks[k] * (128 << (2 * (k - 1)));
      }
      // Each stage begins where the one before it ends.
      EXPECT_EQ(start, end) << "stage " << s;
      end = start + c.partitions[s] * L;
    }
    if (filter.stageCount > 0) {
      EXPECT_EQ(filter.largestPartition, 128 << (2 * (filter.stageCount - 1)));
      EXPECT_EQ(end, (c.length + 127) / 128 * 128);
    }
    // The direct head holds the first samples, zero-padded.
    const int32_t h0 = std::min(c.length, 256);
    for (int32_t k = 0; k < filter.directLength; ++k) {
      ASSERT_EQ(filter.direct[k], k < h0 ? h[size_t(k)] : 0.0f) << k;
    }
  }
}

TEST(YConvolutionFilter, UnitImpulsePassesTheInputUnchanged) {
  const float one = 1.0f;
  YConvolution::Filter filter(3);
  YConvolution::Initialize(filter, &one, 1, true);
  const std::vector<float> x = testutil::Noise<float>(1000, 3);
  for (int32_t block : {1, 128, 333}) {
    const std::vector<float> y = Convolve(filter, x, block);
    for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[i], x[i]) << i;
  }
}

TEST(YConvolutionFilter, EmptyFiltersPassTheInputThrough) {
  const std::vector<float> x = testutil::Noise<float>(700, 5);
  YConvolution::Filter never(3);
  YConvolution::Filter empty(6);
  const std::vector<float> h = testutil::Noise<float>(3000, 9);
  YConvolution::Initialize(empty, h.data(), 3000, true);
  YConvolution::Initialize(empty, h.data(), 0, true);
  EXPECT_EQ(empty.stageCount, 0);
  EXPECT_EQ(empty.directLength, 0);
  YConvolution::Filter cleared(3);
  YConvolution::Initialize(cleared, h.data(), 3000, true);
  YConvolution::ClearFilter(cleared);
  for (const YConvolution::Filter* filter : {&never, &empty, &cleared}) {
    EXPECT_EQ(Convolve(*filter, x, 100), x);
    EXPECT_EQ(Convolve(*filter, x, 100, true), x);
  }
}

TEST(YConvolutionFilter, ImpulseResponseComesOutWithoutDelay) {
  std::vector<float> h(300);
  for (size_t i = 0; i < h.size(); ++i) h[i] = std::sin(0.05f * float(i)) + 0.01f * float(i);
  YConvolution::Filter filter(3);
  YConvolution::Initialize(filter, h.data(), 300, true);
  EXPECT_EQ(filter.directLength, 256);
  ASSERT_EQ(filter.stageCount, 1);
  ASSERT_EQ(filter.GetPartitionCount(0), 1);
  std::vector<float> x(1024, 0.0f);
  x[0] = 1.0f;
  const std::vector<float> y = Convolve(filter, x, 64);
  for (size_t i = 0; i < x.size(); ++i) {
    ASSERT_NEAR(y[i], i < h.size() ? h[i] : 0.0f, 2e-5) << i;
  }
}

struct Accuracy {
  int32_t length;
  int32_t maxStages;
  std::vector<int32_t> blocks;
};

// Against numpy, for every block size, with the stages on the pool and on the caller, in
// place and not; the worst error relative to sum |h| is printed for the record.
void CheckAgainstReference(const Accuracy& c) {
  SCOPED_TRACE("length " + std::to_string(c.length) + " maxStages " +
               std::to_string(c.maxStages));
  const std::vector<float> h = testutil::Noise<float>(size_t(c.length), uint32_t(c.length));
  const std::vector<float> x =
      testutil::Noise<float>(size_t(c.length) + 5000, uint32_t(c.length) + 1);
  const std::vector<double> expected = Reference(x, h);
  ASSERT_EQ(expected.size(), x.size());
  YConvolution::Filter filter(c.maxStages);
  YConvolution::Initialize(filter, h.data(), c.length, true);
  double worst = 0.0;
  for (bool pool : {true, false}) {
    filter.runStagesOnPool = pool;
    for (int32_t block : c.blocks) {
      SCOPED_TRACE("block " + std::to_string(block) + (pool ? " pool" : " inline"));
      const double error = RelativeError(Convolve(filter, x, block, block == 129), expected, h);
      EXPECT_LT(error, 1e-5);
      worst = std::max(worst, error);
    }
  }
  std::printf("convolution length %d maxStages %d: worst error %.3g x sum|h|\n", c.length,
              c.maxStages, worst);
}

TEST(YConvolutionFilter, MatchesNumpyForShortEngines) {
  for (int32_t length : {1, 200, 300, 1000, 1535, 1536, 1700, 2000, 6143, 6144, 8000}) {
    CheckAgainstReference({length, 3, {1, 127, 128, 129, 1024, 4096}});
  }
}

TEST(YConvolutionFilter, MatchesNumpyForLongEngines) {
  CheckAgainstReference({50000, 6, {1, 128, 129, 1024, 4096}});
  // All six stages.
  CheckAgainstReference({400000, 6, {128, 4096}});
}

TEST(YConvolutionFilter, NewStateRestartsWithSilentHistory) {
  const std::vector<float> h = testutil::Noise<float>(3000, 11);
  YConvolution::Filter filter(3);
  YConvolution::Initialize(filter, h.data(), 3000, true);
  const std::vector<float> x = testutil::Noise<float>(9000, 12);
  YConvolution::State state;
  YConvolution::InitializeState(filter, state);
  std::vector<float> scratch(x.size());
  YConvolution::ProcessChannel(filter, state, x.data(), scratch.data(), 5000);
  YConvolution::InitializeState(filter, state);
  // Blocks of changing sizes give what one block size gives.
  std::vector<float> again(x.size());
  uint32_t seed = 5;
  for (size_t at = 0; at < x.size();) {
    seed = seed * 1664525u + 1013904223u;
    const size_t n = std::min(x.size() - at, size_t(1 + (seed >> 8) % 700));
    YConvolution::ProcessChannel(filter, state, x.data() + at, again.data() + at, int32_t(n));
    at += n;
  }
  const std::vector<float> steady = Convolve(filter, x, 256);
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(again[i], steady[i], 1e-4) << i;
}

}  // namespace
