#include "dsp/ydelaybuffer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dsp/kernels/ysignal_kernels_test_util.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

bool SameSample(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// Block lengths that add up to total: single samples, short and medium blocks and long
// ones, mixed at random so that blocks meet every ring length from both sides.
std::vector<int32_t> RandomSplit(int32_t total, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int32_t> blocks;
  for (int32_t done = 0; done < total;) {
    int32_t size = 1;
    switch (rng() % 4) {
      case 0: size = 1 + static_cast<int32_t>(rng() % 4); break;
      case 1: size = 1 + static_cast<int32_t>(rng() % 40); break;
      case 2: size = 100 + static_cast<int32_t>(rng() % 200); break;
      default: size = 1 + static_cast<int32_t>(rng() % 1500); break;
    }
    size = std::min(size, total - done);
    blocks.push_back(size);
    done += size;
  }
  return blocks;
}

TEST(YDelayBufferTest, EqualsAShiftForEveryDelayAndBlockSplit) {
  constexpr int32_t kLength = 3000;
  std::vector<float> input = kerneltest::Uniform(kLength, 7);
  input[5] = kNaN;
  input[1700] = kInf;
  input[2100] = -kInf;
  std::vector<int32_t> delays;
  for (int32_t d = -3; d <= 300; ++d) delays.push_back(d);
  for (int32_t d : {511, 512, 513, 1000, 1023, 1024, 2047, 2999, 3000, 4000}) delays.push_back(d);
  std::string shiftText;
  for (const int32_t d : delays) {
    shiftText += (shiftText.empty() ? "" : ",") + std::to_string(d < 0 ? 0 : d);
  }
  const std::vector<double> expected =
      kerneltest::RunReference("delay_shift.py", {input}, {shiftText});
  ASSERT_EQ(expected.size(), delays.size() * kLength);

  for (size_t c = 0; c < delays.size(); ++c) {
    const int32_t delay = delays[c];
    const double* want = expected.data() + c * kLength;
    // Pass 0 keeps input and output apart; pass 1 picks in place, the same buffer through
    // Process, or separate buffers, block by block.
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(testing::Message() << "delay " << delay << " pass " << pass);
      YDelayBuffer buffer;
      buffer.SetDelay(delay);
      std::mt19937 pick(static_cast<uint32_t>(delay + 1000 * pass));
      std::vector<float> output(kLength, -99.0f);
      std::vector<float> work = input;
      int32_t at = 0;
      for (const int32_t n : RandomSplit(kLength, static_cast<uint32_t>(3 * delay + pass))) {
        const int mode = pass == 0 ? 0 : static_cast<int>(pick() % 3);
        if (mode == 0) {
          buffer.Process(input.data() + at, output.data() + at, n);
        } else {
          if (mode == 1) {
            buffer.ProcessInPlace(work.data() + at, n);
          } else {
            buffer.Process(work.data() + at, work.data() + at, n);
          }
          std::copy(work.begin() + at, work.begin() + at + n, output.begin() + at);
        }
        at += n;
      }
      int32_t mismatches = 0;
      for (int32_t i = 0; i < kLength; ++i) {
        if (!SameSample(output[static_cast<size_t>(i)], want[i]) && mismatches++ < 3) {
          ADD_FAILURE() << "sample " << i << ": " << output[static_cast<size_t>(i)]
                        << " instead of " << want[i];
        }
      }
      EXPECT_EQ(mismatches, 0);
    }
  }
}

TEST(YDelayBufferTest, FreshBufferPassesThroughAndDelaysBelowTwoMeanOneSample) {
  YDelayBuffer buffer;
  const float in[4] = {1, 2, 3, 4};
  float out[4] = {};
  buffer.Process(in, out, 4);  // never set: pass-through
  EXPECT_EQ(std::vector<float>(out, out + 4), std::vector<float>(in, in + 4));

  EXPECT_TRUE(buffer.SetDelay(0));  // the length becomes 1, the signal still passes
  EXPECT_EQ(buffer.length, 1);
  buffer.Process(in, out, 4);
  EXPECT_EQ(std::vector<float>(out, out + 4), std::vector<float>(in, in + 4));

  EXPECT_FALSE(buffer.SetDelay(1));  // same length, but the delay is on now
  EXPECT_EQ(buffer.requested, 1);
  buffer.Process(in, out, 4);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{0, 1, 2, 3}));

  // Switching off keeps the ring: the held 4 comes out when the delay is switched on again.
  EXPECT_FALSE(buffer.SetDelay(-2));
  float same[2] = {7, 8};
  buffer.ProcessInPlace(same, 2);
  EXPECT_EQ(same[0], 7.0f);
  EXPECT_TRUE(buffer.IsPassThrough());
  EXPECT_FALSE(buffer.SetDelay(1));
  buffer.ProcessInPlace(same, 2);
  EXPECT_EQ(same[0], 4.0f);
  EXPECT_EQ(same[1], 7.0f);

  EXPECT_TRUE(buffer.SetDelay(5));
  EXPECT_FALSE(buffer.SetDelay(5));
  buffer.Process(in, out, 0);  // nothing happens for empty blocks
  buffer.Process(in, out, -1);
  EXPECT_EQ(buffer.position, 0);
}

TEST(YDelayBufferTest, RampThroughAShortRingAndAWholeRingBlock) {
  YDelayBuffer buffer;
  buffer.SetDelay(3);
  float in[10], out[10];
  for (int i = 0; i < 10; ++i) in[i] = static_cast<float>(i + 1);
  buffer.Process(in, out, 10);
  EXPECT_EQ(std::vector<float>(out, out + 10), (std::vector<float>{0, 0, 0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(buffer.position, 1);  // 10 mod 3

  YDelayBuffer whole;
  whole.SetDelay(20);
  std::vector<float> block(25, 1.0f), result(25);
  whole.Process(block.data(), result.data(), 5);
  whole.Process(block.data(), result.data(), 20);  // exactly the ring length
  EXPECT_EQ(whole.position, 0);
}

struct StretchCase {
  std::vector<float> values;  // the array as it is before, long enough for both lengths
  int32_t from, to;
  std::vector<float> expected;  // the first `to` values after
};

TEST(StretchLinearTest, ResamplesTheLeadingValues) {
  const StretchCase cases[] = {
      {{0, 1, 2, 3, 9, 9, 9}, 4, 7, {0, 0.5f, 1, 1.5f, 2, 2.5f, 3}},
      {{0, 0.5f, 1, 1.5f, 2, 2.5f, 3}, 7, 4, {0, 1, 2, 3}},
      {{5, 9, 9, 9}, 1, 4, {5, 5, 5, 5}},
      {{1, 2, 3, 4}, 4, 2, {1, 4}},
      {{1, 2, 3}, 3, 1, {1, 2, 3}},  // fewer than 2 new values: unchanged
      {{1, 2, 3}, 0, 3, {1, 2, 3}},  // nothing to stretch
      {{1, 2, 3}, 3, 3, {1, 2, 3}},
      {{0, 10, 9, 9, 9, 9}, 2, 6, {0, 2, 4, 6, 8, 10}},
  };
  for (const StretchCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    std::vector<float> a = c.values;
    StretchLinear(a.data(), c.from, c.to);
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_FLOAT_EQ(a[i], c.expected[i]) << i;
  }
}

TEST(YDelayBufferTest, ChangingTheDelayStretchesTheHeldSignalInTimeOrder) {
  YDelayBuffer buffer;
  buffer.SetDelay(4);
  // Six samples leave the ring holding 0, 1, 2, 3 (oldest first) with its position at 2.
  const float first[6] = {9, 9, 0, 1, 2, 3};
  float out[7];
  buffer.Process(first, out, 6);
  ASSERT_EQ(buffer.position, 2);

  EXPECT_TRUE(buffer.SetDelay(7));
  EXPECT_EQ(buffer.position, 0);
  const float next[7] = {10, 11, 12, 13, 14, 15, 16};
  buffer.Process(next, out, 7);
  EXPECT_EQ(std::vector<float>(out, out + 7), (std::vector<float>{0, 0.5f, 1, 1.5f, 2, 2.5f, 3}));

  EXPECT_TRUE(buffer.SetDelay(4));
  buffer.Process(next, out, 4);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{10, 12, 14, 16}));
}

// A new line's storage reads zero without being written; a line whose storage was kept when
// its delay shrank holds the old signal beyond its length, which a longer delay must not
// play back: the one held sample is stretched over the new length, whatever it is.
TEST(YDelayBufferTest, LengtheningFromOneSampleGivesThatSampleOnly) {
  struct Case {
    float held;  // the one sample the ring holds before it is lengthened
    bool playedLong;  // whether a long delay ran before (storage holding its signal)
  };
  const Case cases[] = {{0.0f, false}, {0.0f, true}, {-0.0f, false}, {-0.0f, true}, {0.25f, false}, {0.25f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.held << (c.playedLong ? " after a long delay" : ""));
    YDelayBuffer buffer;
    std::vector<float> in(3000, 0.75f);
    std::vector<float> out(3000);
    if (c.playedLong) {
      buffer.SetDelay(2000);
      buffer.Process(in.data(), out.data(), 3000);
    }
    buffer.SetDelay(1);
    buffer.Process(&c.held, out.data(), 1);
    ASSERT_TRUE(buffer.SetDelay(1500));
    std::vector<float> silence(1500, 0.0f);
    buffer.Process(silence.data(), out.data(), 1500);
    for (int32_t i = 0; i < 1500; ++i) {
      ASSERT_EQ(std::bit_cast<uint32_t>(out[i]), std::bit_cast<uint32_t>(c.held)) << i;
    }
  }
}

TEST(YDelayBufferTest, StorageShrinksOnlyForVeryLongDelays) {
  struct Case {
    int32_t from, to, capacity;
  };
  const Case cases[] = {
      {3000000, 1250000, 2097152},
      {3000000, 1249999, 4194304},
      {1000, 100, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    YDelayBuffer buffer;
    buffer.SetDelay(c.from);
    EXPECT_TRUE(buffer.SetDelay(c.to));
    EXPECT_EQ(buffer.samples.capacity, c.capacity);
    EXPECT_EQ(buffer.length, c.to);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.samples.data) % 32, 0u);
  }
}

}  // namespace
