// The gliding delay line: a first delay, glides up (with the ring's growth and rotation) and
// down, a glide restarted from the delay in effect, short delays that jump, and blocks of any
// size giving the same output.
#include "modules/yglidingdelayline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A ramp: sample i holds i, exact in floats, so every output names the input it came from.
std::vector<float> Ramp(int32_t from, int32_t n) {
  std::vector<float> x(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) x[static_cast<size_t>(i)] = static_cast<float>(from + i);
  return x;
}

// Runs the ramp from `from` through the line in blocks of `block`.
std::vector<float> Glide(YGlidingDelayLine& line, int32_t from, int32_t n, int32_t block) {
  std::vector<float> x = Ramp(from, n);
  for (int32_t at = 0; at < n; at += block) line.ProcessGliding(x.data() + at, std::min(block, n - at));
  return x;
}

}  // namespace

TEST(YGlidingDelayLine, AFirstDelayStartsFromSilence) {
  for (int32_t d : {1, 2, 100, 4800}) {
    YGlidingDelayLine line;
    EXPECT_TRUE(line.SetDelay(d));
    EXPECT_FALSE(line.SetDelay(d));
    const std::vector<float> y = Glide(line, 1, 6000, 256);
    for (int32_t i = 0; i < 6000; ++i) {
      ASSERT_EQ(y[static_cast<size_t>(i)], i < d ? 0.0f : static_cast<float>(i + 1 - d)) << d << " " << i;
    }
  }
  YGlidingDelayLine line;
  line.SetDelay(100);
  EXPECT_EQ(line.GetSize(), 128);
  EXPECT_EQ(line.readIndex, 0);
  EXPECT_EQ(line.writeIndex, 100);
}

TEST(YGlidingDelayLine, DelayChangesGlideAtTheRatioOfTheDelaysAndEndExact) {
  struct Case {
    int32_t from, to, before;
    int32_t sizeBefore, sizeAfter;
    double increment;
  } cases[] = {{4800, 9600, 5000, 8192, 16384, 0.5},    // grows while the delayed samples wrap
               {4800, 9600, 10000, 8192, 16384, 0.5},   // grows without wrapping
               {9600, 4800, 12000, 16384, 16384, 2.0},  // no growth
               {100, 150, 300, 128, 256, 100.0 / 150}};
  for (const Case& c : cases) {
    YGlidingDelayLine line;
    line.SetDelay(c.from);
    Glide(line, 0, c.before, 512);
    EXPECT_EQ(line.GetSize(), c.sizeBefore);
    EXPECT_TRUE(line.SetDelay(c.to));
    EXPECT_EQ(line.GetSize(), c.sizeAfter);
    EXPECT_EQ(line.GetGlideRemaining(), c.to);
    EXPECT_DOUBLE_EQ(line.GetGlideIncrement(), c.increment);
    const std::vector<float> y = Glide(line, c.before, c.to + 2000, 333);
    // During the glide the read moves at the increment's speed through the stored ramp: a
    // tone would come back at that ratio of its pitch.
    for (int32_t j = 1; j < c.to; ++j) {
      ASSERT_NEAR(y[static_cast<size_t>(j)] - y[static_cast<size_t>(j - 1)], c.increment, 1e-3) << c.to << " " << j;
    }
    EXPECT_NEAR(y[0], static_cast<float>(c.before - c.from), 1e-3);
    for (int32_t j = c.to; j < c.to + 2000; ++j) {
      ASSERT_EQ(y[static_cast<size_t>(j)], static_cast<float>(c.before + j - c.to)) << "exact " << c.to << " " << j;
    }
  }
}

TEST(YGlidingDelayLine, ANewDelayDuringAGlideStartsFromTheDelayInEffect) {
  YGlidingDelayLine line;
  line.SetDelay(4800);
  Glide(line, 0, 6000, 500);
  line.SetDelay(9600);
  Glide(line, 6000, 3000, 500);
  // 3000 samples at half speed: the delay in effect is 4800 + 1500.
  EXPECT_TRUE(line.SetDelay(6000));
  EXPECT_NEAR(line.GetGlideIncrement(), 6300.0 / 6000, 1e-9);
  const std::vector<float> y = Glide(line, 9000, 8000, 700);
  EXPECT_NEAR(y[0], 9000 - 6300, 1e-3);
  for (int32_t j = 6000; j < 8000; ++j) ASSERT_EQ(y[static_cast<size_t>(j)], static_cast<float>(9000 + j - 6000));
}

TEST(YGlidingDelayLine, ShortDelaysJumpAndAZeroDelayLeavesTheBufferAsItIs) {
  YGlidingDelayLine line;
  line.SetDelay(2);
  Glide(line, 0, 50, 50);
  EXPECT_TRUE(line.SetDelay(10));
  EXPECT_EQ(line.GetGlideRemaining(), 0);
  const std::vector<float> y = Glide(line, 50, 40, 40);
  for (int32_t j = 0; j < 40; ++j) EXPECT_EQ(y[static_cast<size_t>(j)], j < 10 ? 49.0f : static_cast<float>(40 + j));

  YGlidingDelayLine none;
  std::vector<float> x = Ramp(3, 64);
  none.ProcessGliding(x.data(), 64);
  EXPECT_EQ(x, Ramp(3, 64));
  // Forgetting the delay keeps the buffer; the next delay starts from silence again.
  line.SetDelay(0);
  line.SetDelay(20);
  const std::vector<float> again = Glide(line, 0, 40, 40);
  for (int32_t j = 0; j < 20; ++j) EXPECT_EQ(again[static_cast<size_t>(j)], 0.0f);
}

TEST(YGlidingDelayLine, EveryBlockSizeGivesTheSameOutput) {
  auto run = [](int32_t block) {
    YGlidingDelayLine line;
    line.SetDelay(300);
    std::vector<float> all = Glide(line, 0, 1000, block);
    line.SetDelay(1000);
    std::vector<float> next = Glide(line, 1000, 2500, block);
    all.insert(all.end(), next.begin(), next.end());
    line.SetDelay(450);
    next = Glide(line, 3500, 1500, block);
    all.insert(all.end(), next.begin(), next.end());
    return all;
  };
  const std::vector<float> whole = run(4096);
  for (int32_t block : {1, 7, 480}) EXPECT_EQ(run(block), whole) << block;
}
