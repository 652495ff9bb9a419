/*
 * Tests four groups of vector kernels: fixed-point position ramps, cubic resampling, spectral tilt
 * and byte scrambling. Ramps and scrambling are compared exactly with values written out here.
 * Resampling and the random-input tilt cases go as text to reference scripts that return one line
 * of numbers per case, and are compared within a tolerance. Output buffers often carry spare
 * elements with a marker value, so that a write past the requested count is noticed.
 */
#include "dsp/kernels/yresample_kernels.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/kernels/ykernels.h"
#include "noise.h"
#include "reference_script.h"

namespace {

using testutil::Noise;
using testutil::ParseLines;

// One whole sample in the fixed-point positions, so kOne / 2 is half a sample.
constexpr int64_t kOne = kFixedPositionOne;

// ---- helpers ----

std::string Join(const std::vector<float>& values) { return testutil::Join(values, ",", 9); }

// ---- FixedPositionRamp ----

TEST(FixedPositionRampTest, StoresPositionsUntilTheNextOneWouldPassTheLimit) {
  struct Case {
    const char* what;
    int32_t count;
    int64_t start, step, limit;
    std::vector<int64_t> stored;  // every position written, counted or not
    int32_t written;
    int64_t result;
  };
  // A position is stored first and counted only if the next one does not pass the limit. With half
  // steps up to 2, the positions 0, 0.5, 1 and 1.5 count; 2 is stored, but its successor 2.5
  // passes the limit, so written is 4 and 2.5 is returned. With a count of zero or less nothing is
  // stored, written takes the count as it is, and the start comes back.
  const Case cases[] = {
      {"one sample per step up to 2", 10, 0, kOne, 2 * kOne, {0, kOne, 2 * kOne}, 2, 3 * kOne},
      {"half steps, the position at the limit is stored but not counted", 10, 0, kOne / 2, 2 * kOne,
       {0, kOne / 2, kOne, 3 * kOne / 2, 2 * kOne}, 4, 5 * kOne / 2},
      {"step 0 at the limit runs to count", 4, 2 * kOne, 0, 2 * kOne,
       {2 * kOne, 2 * kOne, 2 * kOne, 2 * kOne}, 4, 2 * kOne},
      {"start beyond the limit stores one position", 4, 5 * kOne, kOne, 2 * kOne, {5 * kOne}, 0,
       6 * kOne},
      {"backwards never passes the limit", 3, 10 * kOne, -3 * kOne / 4, 20 * kOne,
       {10 * kOne, 37 * kOne / 4, 34 * kOne / 4}, 3, 31 * kOne / 4},
      {"count 0", 0, 7, kOne, 2 * kOne, {}, 0, 7},
      {"negative count", -3, 7, kOne, 2 * kOne, {}, -3, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The -1 marks slots that were not written. No case stores that value, and the longest stores
    // five positions, so the twelve slots leave room to notice extra ones.
    std::vector<int64_t> positions(12, -1);
    int32_t written = 12345;
    const int64_t result = YVectorKernels::FixedPositionRamp(positions.data(), c.count, c.start,
                                                             c.step, c.limit, &written);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(written, c.written);
    std::vector<int64_t> expected = c.stored;
    // Padding with the same marker makes one comparison check the stored positions and the
    // untouched rest.
    expected.resize(positions.size(), -1);
    EXPECT_EQ(positions, expected);
  }
}

// ---- ResampleCubic ----

TEST(ResampleCubicTest, MatchesACatmullRomSplineAndZeroesPastTheLimit) {
  // 200 samples behind one guard sample, which positions below one sample read.
  const std::vector<float> buffer = Noise<float>(201, 7);
  // Skips the guard sample, so source[-1] is valid; the case that starts at 0.25 needs it, as a
  // cubic takes one sample before the position's whole part and two after.
  const float* source = buffer.data() + 1;
  // Positions from 197 up to just below 198 read the samples 196 to 199, and 199 is the last one
  // there is.
  const int32_t limit = 200 - 2;  // as the sample player passes it
  struct Case {
    int32_t count;
    double start, step;
  };
  // The case with step 1.61 meets the limit on its way: index 122 lies at 196.42 and index 123 at
  // 198.03, so its zeros begin at index 123.
  const Case cases[] = {
      {64, 1.0, 1.0},     // unit steps: the consecutive-run reads
      {101, 0.25, 1.0},   // unit steps between samples, from below one sample
      {333, 2.5, 0.37},   // runs into the limit, then zeros
      {150, 0.0, 1.61},   // steps between one and two samples
      {1500, 3.3, 0.13},  // more positions than the stack holds
      {7, 10.9, 0.999},   // fewer than four at a time
      {20, 250.0, 1.0},   // starts beyond the limit: all zeros
  };
  std::string caseText;
  for (const Case& c : cases) {
    char entry[96];
    // Seventeen digits carry a double through text unchanged, so kernel and script step through
    // the same positions. The second entry reads 101:0.25:1:198.
    std::snprintf(entry, sizeof(entry), "%s%d:%.17g:%.17g:%d", caseText.empty() ? "" : ";",
                  c.count, c.start, c.step, limit);
    caseText += entry;
  }
  const std::string output = testutil::RunReference("resample_cubic.py", {Join(buffer), caseText});
  const std::vector<std::vector<double>> expected = ParseLines(output);
  ASSERT_EQ(expected.size(), std::size(cases));

  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "count " << c.count << " start " << c.start << " step "
                                    << c.step);
    ASSERT_EQ(expected[i].size(), static_cast<size_t>(c.count));
    // The extra element keeps its 99, far outside the range of the results, unless the kernel
    // writes beyond count.
    std::vector<float> out(static_cast<size_t>(c.count) + 1, 99.0f);
    YVectorKernels::ResampleCubic(out.data(), c.count, source, limit, c.start, c.step);
    for (int32_t k = 0; k < c.count; ++k) {
      // Single-precision evaluation of values within about 1.5 of zero.
      ASSERT_NEAR(out[static_cast<size_t>(k)], expected[i][static_cast<size_t>(k)], 1e-5) << k;
    }
    EXPECT_EQ(out.back(), 99.0f) << "wrote past count";
  }
}

// The buffer and the limit would be usable for a positive count, so the unchanged 5s show that the
// count alone stops the work.
TEST(ResampleCubicTest, NoOutputForCountZeroOrLess) {
  const std::vector<float> buffer = Noise<float>(16, 3);
  for (const int32_t count : {0, -5}) {
    std::array<float, 4> out = {5, 5, 5, 5};
    YVectorKernels::ResampleCubic(out.data(), count, buffer.data() + 1, 12, 1.0, 1.0);
    EXPECT_EQ(out, (std::array<float, 4>{5, 5, 5, 5}));
  }
}

// ---- SpectralTilt ----

TEST(SpectralTiltTest, TwentyHertzBinsKeepTheirValueAndEachOctaveGainsTheTilt) {
  // 1024 bins over 40960 Hz: bin k lies at k times 20 Hz.
  std::vector<float> bins(1024, 1.0f);
  // Input and output are the same array. The bins span half the sample rate: 40960 / 2 / 1024 = 20
  // Hz apart.
  YVectorKernels::SpectralTilt(bins.data(), bins.data(), 1024, 6.0, 40960.0);
  // Bin 0 lies at 0 Hz, where the logarithm of the frequency has no finite value, so it has to
  // pass through unscaled.
  EXPECT_EQ(bins[0], 1.0f);
  EXPECT_EQ(bins[1], 1.0f);
  EXPECT_NEAR(bins[2], std::pow(2.0, 6 * 0.16609640474436813), 1e-6);  // about 1.995
  // Bin 4 is two octaves above 20 Hz, so its gain is the square of bin 2's: 1.995 * 1.995 is about
  // 3.98.
  EXPECT_NEAR(bins[4], std::pow(4.0, 6 * 0.16609640474436813), 2e-6);  // about 3.98

  std::vector<float> cut(1024, 1.0f);
  YVectorKernels::SpectralTilt(cut.data(), cut.data(), 1024, -6.0, 40960.0);
  // Opposite tilts must give reciprocal gains, here about 0.501 * 1.995 = 1.
  EXPECT_NEAR(cut[2] * bins[2], 1.0, 1e-6);
}

TEST(SpectralTiltTest, MatchesAFloat64Reference) {
  struct Case {
    int32_t n;
    double tilt, sampleRate;
  };
  const Case cases[] = {
      {1, 6.0, 44100.0},      // one bin, at 0 Hz
      {7, 3.0, 8000.0},       // every bin but 0 above 20 Hz
      {1024, -4.5, 44100.0},  // one full run
      {1500, 2.0, 48000.0},   // a full run and a partial one
      {2048, 12.0, 384000.0}, // large ratios and gains
  };
  std::vector<std::vector<float>> inputs;
  std::vector<std::string> args;
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::vector<float> in =
        Noise<float>(static_cast<size_t>(cases[i].n), 11 + static_cast<uint32_t>(i));
    char head[64];
    // Only the two numbers go through the fixed buffer; the samples, up to 2048 of them, are
    // appended to a growing string.
    std::snprintf(head, sizeof(head), "%.17g:%.17g:", cases[i].tilt, cases[i].sampleRate);
    std::string arg = head;
    arg += Join(in);
    args.push_back(arg);
    inputs.push_back(std::move(in));
  }
  const std::string output = testutil::RunReference("tilt_reference.py", args);
  const std::vector<std::vector<double>> expected = ParseLines(output);
  ASSERT_EQ(expected.size(), std::size(cases));

  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "n " << c.n << " tilt " << c.tilt);
    ASSERT_EQ(expected[i].size(), static_cast<size_t>(c.n));
    std::vector<float> out(static_cast<size_t>(c.n) + 1, 99.0f);
    YVectorKernels::SpectralTilt(out.data(), inputs[i].data(), c.n, c.tilt, c.sampleRate);
    for (int32_t k = 0; k < c.n; ++k) {
      // The tolerance is relative to this value, since gains differ widely over the bins; the tiny
      // constant added to it keeps the bound above zero when the expected value is 0.
      const double want = expected[i][static_cast<size_t>(k)];
      // Single-precision logarithm and exponential: a few parts in a million.
      ASSERT_NEAR(out[static_cast<size_t>(k)], want, 1e-5 * std::fabs(want) + 1e-30) << k;
    }
    EXPECT_EQ(out.back(), 99.0f) << "wrote past n";

    std::vector<float> inPlace = inputs[i];
    YVectorKernels::SpectralTilt(inPlace.data(), inPlace.data(), c.n, c.tilt, c.sampleRate);
    // In-place results must equal the separate ones exactly, not just within the tolerance. The
    // marker at the end of out is left out of the comparison.
    EXPECT_EQ(std::vector<float>(out.begin(), out.end() - 1), inPlace);
  }
}

// Both elements must survive, including the second, which a positive count would have scaled.
TEST(SpectralTiltTest, NoOutputForCountZeroOrLess) {
  for (const int32_t n : {0, -1}) {
    std::array<float, 2> bins = {3, 4};
    YVectorKernels::SpectralTilt(bins.data(), bins.data(), n, 6.0, 44100.0);
    EXPECT_EQ(bins, (std::array<float, 2>{3, 4}));
  }
}

// ---- ScrambleBytes ----

std::array<uint8_t, 10> Sample() { return {0, 1, 2, 3, 0x7F, 0x80, 0xFE, 0xFF, 'a', 'z'}; }

TEST(ScrambleBytesTest, KeystreamIsTheOneStoredDataWasWrittenWith) {
  // Every scrambled stream and resource block ever written depends on these bytes.
  std::array<uint8_t, 12> zeros{};
  uint8_t key = kScrambleInitialKey;
  // The key is passed by address and moves on with the bytes, which is what lets a later call
  // continue the stream.
  YVectorKernels::ScrambleBytes(zeros.data(), 12, &key);
  EXPECT_EQ(zeros, (std::array<uint8_t, 12>{0xC3, 0x3A, 0x8D, 0x70, 0x57, 0xAE, 0x11, 0xF4, 0xCB,
                                            0x32, 0x95, 0x68}));
  EXPECT_EQ(key, 0x5F);  // the key after the twelfth byte
}

TEST(ScrambleBytesTest, SplitCallsEqualOneCallAndASecondPassRestores) {
  const std::array<uint8_t, 10> original = Sample();

  std::array<uint8_t, 10> whole = original;
  uint8_t wholeKey = kScrambleInitialKey;
  YVectorKernels::ScrambleBytes(whole.data(), 10, &wholeKey);
  // Without this check a kernel that left the data alone would pass the comparisons with split and
  // original below.
  EXPECT_NE(whole, original);

  std::array<uint8_t, 10> split = original;
  uint8_t splitKey = kScrambleInitialKey;
  YVectorKernels::ScrambleBytes(split.data(), 3, &splitKey);
  // Continues at byte 3 with the key the first call left behind; starting again from the initial
  // key would give other bytes from here on.
  YVectorKernels::ScrambleBytes(split.data() + 3, 7, &splitKey);
  EXPECT_EQ(split, whole);
  EXPECT_EQ(splitKey, wholeKey);

  // Restoring needs the key the first pass began with, not the one it ended with.
  uint8_t again = kScrambleInitialKey;
  YVectorKernels::ScrambleBytes(whole.data(), 10, &again);
  EXPECT_EQ(whole, original);
  // The first pass read plain bytes and this one scrambled bytes, yet the keys end equal, so the
  // key depends on the number of bytes and not on their content.
  EXPECT_EQ(again, wholeKey);
}

TEST(ScrambleBytesTest, EmptyOrNegativeLengthChangesNothing) {
  // Negative lengths are included because one converted to an unsigned type would become a huge
  // count.
  for (const int32_t length : {0, -1, -1000}) {
    std::array<uint8_t, 10> data = Sample();
    uint8_t key = 0x42;
    YVectorKernels::ScrambleBytes(data.data(), length, &key);
    EXPECT_EQ(data, Sample()) << length;
    EXPECT_EQ(key, 0x42) << length;
  }
}

TEST(ScrambleBytesTest, KeystreamVisitsEveryKeyBeforeRepeating) {
  // Scrambling zeros exposes the keystream: 256 different keys, then the cycle closes.
  std::array<uint8_t, 257> zeros{};
  uint8_t key = kScrambleInitialKey;
  YVectorKernels::ScrambleBytes(zeros.data(), static_cast<int32_t>(zeros.size()), &key);
  EXPECT_EQ(zeros[0], kScrambleInitialKey);
  // A byte has 256 values, so 256 different ones in a row mean that every value occurs exactly
  // once.
  EXPECT_EQ(std::set<uint8_t>(zeros.begin(), zeros.begin() + 256).size(), 256u);
  // The array has one byte more than the cycle so that the return to the first key can be seen.
  EXPECT_EQ(zeros[256], zeros[0]);
}

}  // namespace
