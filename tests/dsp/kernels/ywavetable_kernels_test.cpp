#include "dsp/kernels/ywavetable_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dsp/kernels/yresample_kernels.h"

namespace {

std::vector<float> Ramp(int32_t count) {
  std::vector<float> values(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) values[static_cast<size_t>(i)] = 0.1f * i * (i % 3 - 1);
  return values;
}

// ReadCubicAtPositions itself is checked against a spline reference through ResampleCubic;
// these tests pin down that its three paths (four at a time by index, four at a time from a
// run, one at a time) give the very same values.
TEST(ReadCubicAtPositionsTest, RunShortcutAndPerSampleReadsAgreeExactly) {
  const std::vector<float> source = Ramp(64);
  std::vector<int64_t> positions;
  for (int32_t i = 0; i < 40; ++i) positions.push_back((i + 1) * kFixedPositionOne + 0x5A5A5A5A);
  std::vector<float> withRuns(positions.size());
  std::vector<float> perSample(positions.size());
  const YCubicReadContext runs{source.data(), 1};
  const YCubicReadContext noRuns{source.data(), 0};
  ykernels::baseline::ReadCubicAtPositions(&runs, withRuns.data(), positions.data(), 40);
  ykernels::baseline::ReadCubicAtPositions(&noRuns, perSample.data(), positions.data(), 40);
  EXPECT_EQ(withRuns, perSample);
  // A unit-step position with fraction 0 reads its sample exactly: index n gives base[n + 1].
  positions[0] = 5 * kFixedPositionOne;
  ykernels::baseline::ReadCubicAtPositions(&runs, withRuns.data(), positions.data(), 1);
  EXPECT_EQ(withRuns[0], source[6]);
}

TEST(ReadCubicAtPositionsTest, GroupsOfFourAndSingleSamplesAgreeExactly) {
  const std::vector<float> source = Ramp(64);
  // Irregular steps, so every group fetches its points sample by sample.
  const std::vector<int64_t> positions = {
      3 * kFixedPositionOne + 0x10000000, 9 * kFixedPositionOne + 0xF0000000,
      4 * kFixedPositionOne + 0x80000000, 20 * kFixedPositionOne + 1,
      7 * kFixedPositionOne,              11 * kFixedPositionOne + 0x40000000,
      12 * kFixedPositionOne + 0x40000000, 13 * kFixedPositionOne + 0x40000000};
  const YCubicReadContext context{source.data(), 1};
  std::vector<float> grouped(8);
  ykernels::baseline::ReadCubicAtPositions(&context, grouped.data(), positions.data(), 8);
  for (size_t k = 0; k < positions.size(); ++k) {
    float single = 0;
    ykernels::baseline::ReadCubicAtPositions(&context, &single, &positions[k], 1);
    EXPECT_EQ(grouped[k], single) << k;
  }
  float untouched = 42;
  ykernels::baseline::ReadCubicAtPositions(&context, &untouched, positions.data(), 0);
  EXPECT_EQ(untouched, 42);
}

}  // namespace
