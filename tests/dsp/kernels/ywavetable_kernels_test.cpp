#include "dsp/kernels/ywavetable_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "dsp/kernels/ysignal_kernels_test_util.h"
#include "dsp/kernels/ykernels.h"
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
  const std::vector<int64_t> positions = {3 * kFixedPositionOne + 0x10000000,
                                          9 * kFixedPositionOne + 0xF0000000,
                                          4 * kFixedPositionOne + 0x80000000,
                                          20 * kFixedPositionOne + 1,
                                          7 * kFixedPositionOne,
                                          11 * kFixedPositionOne + 0x40000000,
                                          12 * kFixedPositionOne + 0x40000000,
                                          13 * kFixedPositionOne + 0x40000000};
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

// ---- reads at floating phases ----

using kerneltest::TestWavetable;

// Phases a caller produces: a spread over many periods (the transforms multiply the phase),
// the period's ends, exact table points, the last interval before the wrap and 1.0 itself.
std::vector<float> TestPhases(size_t count) {
  std::vector<float> phases = kerneltest::Uniform(count, 11, 0.0f, 1.0f);
  const float chosen[] = {0.0f,
                           1.0f,
                           0.5f,
                           0.99999994f,        // the largest float below 1
                           8191.5f / 8192.0f,  // between t[8191] and the wrap
                           8191.0f / 8192.0f,  // exactly t[8191]
                           1.0f / 8192.0f,     // exactly t[1]
                           3.0f + 0.3f,        // a few periods on
                           15.999f,
                           7.0f / 8192.0f + 2.0f};
  for (size_t i = 0; i < std::size(chosen) && i < count; ++i) phases[i * 7 % count] = chosen[i];
  for (size_t i = 0; i < count; i += 13) phases[i] *= 16.0f;  // beyond one period
  return phases;
}

TEST(WavetableReadTest, LinearAndCubicReadsInterpolateThePeriodicTable) {
  const TestWavetable table;
  constexpr size_t kCount = 1003;  // groups of four and a remainder of three
  const std::vector<float> phases = TestPhases(kCount);
  const std::vector<double> expected =
      kerneltest::RunReference("wavetable_read.py", {table.Period(), phases}, {});
  ASSERT_EQ(expected.size(), 2 * kCount);

  using ReadFn = void (*)(const float* const*, float*, const float*, int32_t);
  const struct {
    const char* name;
    ReadFn read;
    size_t offset;  // of the expected values
  } reads[] = {{"linear", &YVectorKernels::WavetableReadLinear, 0},
               {"cubic", &YVectorKernels::WavetableReadCubic, kCount},
               {"lookup", &ykernels::baseline::WavetableLookup, kCount}};
  for (const auto& r : reads) {
    SCOPED_TRACE(r.name);
    // Out of place, at an address one float past alignment, and in place over the phases.
    std::vector<float> out(kCount + 2, 99.0f);
    r.read(table.table(), out.data() + 1, phases.data(), kCount);
    std::vector<float> inPlace(phases);
    r.read(table.table(), inPlace.data(), inPlace.data(), kCount);
    for (size_t k = 0; k < kCount; ++k) {
      // Single-precision interpolation of values within 1: a few units in the last place.
      ASSERT_NEAR(out[k + 1], expected[r.offset + k], 2e-6) << "phase " << phases[k];
      ASSERT_EQ(inPlace[k], out[k + 1]) << k;
    }
    EXPECT_EQ(out.front(), 99.0f);
    EXPECT_EQ(out.back(), 99.0f);
  }
}

// For a periodic table the four-at-a-time path (masked indices) and the per-sample path
// (guard samples) read the same points, so every phase reads the same value in either; the
// phases near the wrap take the guards on one path and the masks on the other.
TEST(WavetableReadTest, GroupsOfFourAndSingleSamplesReadTheSameValues) {
  const TestWavetable table;
  const std::vector<float> phases = TestPhases(64);
  const struct {
    const char* name;
    void (*read)(const float* const*, float*, const float*, int32_t);
    int32_t slot;
  } reads[] = {
      {"linear", &YVectorKernels::WavetableReadLinear, ykernels::slot::WavetableReadLinear},
      {"cubic", &YVectorKernels::WavetableReadCubic, ykernels::slot::WavetableReadCubic}};
  for (const auto& r : reads) {
    SCOPED_TRACE(r.name);
    std::vector<float> grouped(phases.size());
    r.read(table.table(), grouped.data(), phases.data(), static_cast<int32_t>(phases.size()));
    const std::optional<ykernels::YKernelChoice> bound = ykernels::testing::HeldBuild(r.slot);
    ASSERT_TRUE(bound.has_value());
    // The wide cubic groups its polynomial differently one sample at a time than in the
    // lanes, which may change the last bit; every other path reads the same value.
    const bool lastBitMayDiffer = r.slot == ykernels::slot::WavetableReadCubic &&
                                  bound->build != ykernels::YKernelBuild::Baseline;
    for (size_t k = 0; k < phases.size(); ++k) {
      float single = 0;
      r.read(table.table(), &single, &phases[k], 1);
      if (lastBitMayDiffer) {
        EXPECT_LE(std::fabs(single - grouped[k]),
                  2 * std::numeric_limits<float>::epsilon() * std::max(1.0f, std::fabs(grouped[k])))
            << "phase " << phases[k];
      } else {
        EXPECT_EQ(single, grouped[k]) << "phase " << phases[k];
      }
    }
  }
  // Table points read exactly, and phase 1.0 reads index 0.
  float out[5];
  const float points[5] = {0.0f, 1.0f, 0.25f, 2.0f, 8191.0f / 8192.0f};
  for (const int32_t count : {5, 1}) {
    for (const auto read :
         {&YVectorKernels::WavetableReadLinear, &YVectorKernels::WavetableReadCubic}) {
      read(table.table(), out, points, count);
      EXPECT_EQ(out[0], table.t[0]);
      if (count == 5) {
        EXPECT_EQ(out[1], table.t[0]);
        EXPECT_EQ(out[2], table.t[2048]);
        EXPECT_EQ(out[3], table.t[0]);
        EXPECT_EQ(out[4], table.t[8191]);
      }
    }
  }
}

TEST(WavetableReadTest, NothingIsWrittenForCountZeroOrLessAndBadPhasesStayInTheTable) {
  const TestWavetable table;
  const float phases[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  for (const int32_t count : {0, -1, -1000}) {
    float out[4] = {7, 7, 7, 7};
    YVectorKernels::WavetableReadLinear(table.table(), out, phases, count);
    YVectorKernels::WavetableReadCubic(table.table(), out, phases, count);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[3], 7);
  }
  // NaN and infinity read index 0 with a non-finite fraction; huge and negative phases
  // (outside what callers pass) still read inside the table on both paths.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> bad = {nan,       inf,   -inf, 1e30f, -3.7f, -1e-5f,
                                  262144.5f, -0.5f, nan,  -2.0f, 1e9f};
  for (const int32_t count : {static_cast<int32_t>(bad.size()), 3, 1}) {
    for (const auto read :
         {&YVectorKernels::WavetableReadLinear, &YVectorKernels::WavetableReadCubic}) {
      std::vector<float> out(bad.size(), 0.0f);
      read(table.table(), out.data(), bad.data(), count);
      EXPECT_TRUE(std::isnan(out[0]));
    }
  }
}

// ---- phase ramp and oscillators ----

struct PhaseCase {
  double start, increment;
  int32_t count;
};

// Starts and increments as the owner passes them: negative ones, several cycles, exactly 0
// and 1, and phases that round to 1.0 in float.
const PhaseCase kPhaseCases[] = {
    {0.0, 1.0 / 64, 1003}, {-0.25, 0.001, 17}, {0.75, -0.25, 7},         {0.3, 1.25, 5},
    {0.5, 0.0, 3},         {0.5, 1.0, 3},      {123.456, 0.0123, 1},     {0.99999999, 1e-10, 9},
    {0.9, 0.37, 1001},     {2.0, -3.3, 6},     {0.99998, 1.0 / 8192, 40}};

std::string PhaseCaseText() {
  std::string text;
  char buffer[96];
  for (const PhaseCase& c : kPhaseCases) {
    std::snprintf(buffer, sizeof(buffer), "%s%.17g:%.17g:%d", text.empty() ? "" : ";", c.start,
                  c.increment, c.count);
    text += buffer;
  }
  return text;
}

TEST(WavetableOscillatorTest, RampAndOscillatorsFollowTheFixedPointAccumulator) {
  const TestWavetable table;
  const std::vector<double> expected =
      kerneltest::RunReference("wavetable_oscillator.py", {table.Period()}, {PhaseCaseText()});
  size_t at = 0;
  for (const PhaseCase& c : kPhaseCases) {
    SCOPED_TRACE(testing::Message()
                 << "start " << c.start << " increment " << c.increment << " count " << c.count);
    const size_t n = static_cast<size_t>(c.count);
    ASSERT_GE(expected.size(), at + 3 * n + 2);
    std::vector<float> ramp(n + 1, 99.0f);
    const double rampEnd =
        YVectorKernels::PhaseRamp(ramp.data() + 1, c.start, c.increment, c.count);
    std::vector<float> linear(n), cubic(n);
    const double linearEnd = YVectorKernels::WavetableOscillatorLinear(
        table.table(), linear.data(), c.start, c.increment, c.count);
    const double cubicEnd = YVectorKernels::WavetableOscillatorCubic(table.table(), cubic.data(),
                                                                     c.start, c.increment, c.count);
    for (size_t k = 0; k < n; ++k) {
      // The reference divides by 4294967295 where the kernel multiplies by its reciprocal:
      // the same float but for a rare last-place difference.
      ASSERT_FLOAT_EQ(ramp[k + 1], static_cast<float>(expected[at + k])) << k;
    }
    at += n;
    EXPECT_EQ(rampEnd, expected[at++]);  // both exact: a float times 2^-32
    for (size_t k = 0; k < n; ++k) ASSERT_NEAR(linear[k], expected[at + k], 2e-6) << k;
    at += n;
    for (size_t k = 0; k < n; ++k) ASSERT_NEAR(cubic[k], expected[at + k], 2e-6) << k;
    at += n;
    EXPECT_DOUBLE_EQ(linearEnd, expected[at]);
    EXPECT_EQ(cubicEnd, linearEnd);
    ++at;
    EXPECT_EQ(ramp[0], 99.0f);
  }
  EXPECT_EQ(at, expected.size());
}

TEST(WavetableOscillatorTest, PhasesWrapAndCountZeroReturnsTheStartReducedModuloOne) {
  const TestWavetable table;
  // Pairs that enter the accumulator as the same phase: v - trunc(v) keeps the sign, so a
  // negative value wraps to 1 plus its fraction (to within the two units of 2^-32 that the
  // truncation of the scaled value gives away).
  const struct {
    double a, b;
  } same[] = {{-0.25, 0.75}, {1.25, 0.25}, {3.0, 0.0}, {-1.0, 0.0}, {1.0, 0.0}, {-2.75, 0.25}};
  for (const auto& s : same) {
    SCOPED_TRACE(testing::Message() << s.a << " and " << s.b);
    std::vector<float> x(9), y(9);
    EXPECT_NEAR(YVectorKernels::PhaseRamp(x.data(), s.a, 0.1, 9),
                YVectorKernels::PhaseRamp(y.data(), s.b, 0.1, 9), 1e-9);
    for (size_t k = 0; k < x.size(); ++k) EXPECT_NEAR(x[k], y[k], 1e-7) << k;
    YVectorKernels::PhaseRamp(x.data(), 0.1, s.a, 9);
    YVectorKernels::PhaseRamp(y.data(), 0.1, s.b, 9);
    for (size_t k = 0; k < x.size(); ++k) EXPECT_NEAR(x[k], y[k], 1e-7) << k;
    YVectorKernels::WavetableOscillatorCubic(table.table(), x.data(), 0.2, s.a, 9);
    YVectorKernels::WavetableOscillatorCubic(table.table(), y.data(), 0.2, s.b, 9);
    for (size_t k = 0; k < x.size(); ++k) EXPECT_NEAR(x[k], y[k], 1e-7) << k;
  }
  // Increments of 0 and 1 hold the phase.
  std::vector<float> held(6);
  YVectorKernels::WavetableOscillatorLinear(table.table(), held.data(), 0.375, 1.0, 6);
  EXPECT_EQ(held, std::vector<float>(6, held[0]));

  for (const int32_t count : {0, -4}) {
    float out[2] = {5, 5};
    const double start = -0.25;
    EXPECT_NEAR(YVectorKernels::PhaseRamp(out, start, 0.1, count), 0.75, 1e-9);
    EXPECT_NEAR(YVectorKernels::WavetableOscillatorLinear(table.table(), out, start, 0.1, count),
                0.75, 1e-9);
    EXPECT_NEAR(YVectorKernels::WavetableOscillatorCubic(table.table(), out, 2.5, 0.1, count), 0.5,
                1e-9);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 5);
  }
  // NaN and infinite phases enter as 0.
  float out[4];
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(YVectorKernels::PhaseRamp(out, nan, inf, 4), 0.0);
  EXPECT_EQ(out[3], 0.0f);
  EXPECT_EQ(YVectorKernels::WavetableOscillatorCubic(table.table(), out, inf, nan, 4), 0.0);
  EXPECT_EQ(out[3], table.t[0]);
}

TEST(WavetableOscillatorTest, TheRampReachesOneAndTheLinearOscillatorReadsTheGuard) {
  // Just below a whole cycle the ramp's float rounds to 1.0, and a read there is index 0.
  float phase[1];
  YVectorKernels::PhaseRamp(phase, 0.99999999, 0.0, 1);
  EXPECT_EQ(phase[0], 1.0f);
  TestWavetable table;
  float read[1];
  YVectorKernels::WavetableReadCubic(table.table(), read, phase, 1);
  EXPECT_EQ(read[0], table.t[0]);

  // A table whose guard after the end differs from t[0]: the linear oscillator at index
  // 8191 interpolates towards the guard itself.
  table.storage[kWavetableSize + 1] = 0.5f;  // t[8192]
  table.storage[kWavetableSize] = -0.5f;     // t[8191]
  float out[1];
  // 8191.5 / 8192 of a cycle: index 8191, fraction 0.5 (to within the accumulator's step).
  YVectorKernels::WavetableOscillatorLinear(table.table(), out, 8191.5 / 8192, 0.0, 1);
  EXPECT_NEAR(out[0], 0.0f, 1e-5);
}

TEST(WavetableOscillatorTest, BlocksContinueFromTheReturnedPhase) {
  const TestWavetable table;
  constexpr int32_t kTotal = 1000;
  const double increment = 0.0123456;
  std::vector<float> whole(kTotal), split(kTotal);
  using OscillatorFn = double (*)(const float* const*, float*, double, double, int32_t);
  for (const OscillatorFn oscillator : {OscillatorFn{&YVectorKernels::WavetableOscillatorLinear},
                                        OscillatorFn{&YVectorKernels::WavetableOscillatorCubic}}) {
    oscillator(table.table(), whole.data(), 0.3, increment, kTotal);
    double phase = 0.3;
    for (int32_t at = 0, size = 1; at < kTotal; at += size, size = size * 2 + 1) {
      size = std::min(size, kTotal - at);
      phase = oscillator(table.table(), split.data() + at, phase, increment, size);
    }
    // The returned phase carries the accumulator to within a unit of 2^-32 per block.
    for (int32_t k = 0; k < kTotal; ++k) ASSERT_NEAR(split[k], whole[k], 1e-6) << k;
  }
  // The ramp's end comes back in single precision: each block may start up to 2^-25 of a
  // cycle off, and nine blocks stay within 1e-6.
  YVectorKernels::PhaseRamp(whole.data(), 0.3, increment, kTotal);
  double phase = 0.3;
  for (int32_t at = 0, size = 1; at < kTotal; at += size, size = size * 2 + 1) {
    size = std::min(size, kTotal - at);
    phase = YVectorKernels::PhaseRamp(split.data() + at, phase, increment, size);
  }
  for (int32_t k = 0; k < kTotal; ++k) {
    const double d = std::fabs(split[k] - whole[k]);
    ASSERT_LT(std::min(d, 1.0 - d), 1e-6) << k;
  }
}

}  // namespace
