/*
 * Checks ScrambleBytes, which changes a buffer in place and moves the caller's one-byte key on. A
 * second pass from the same start key restores the input, and a buffer may be handled in pieces if
 * the key is carried along.
 */
#include "io/yscramble.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>

namespace {

std::array<uint8_t, 10> Sample() { return {0, 1, 2, 3, 0x7F, 0x80, 0xFE, 0xFF, 'a', 'z'}; }

TEST(ScrambleBytesTest, SplitCallsEqualOneCallAndASecondPassRestores) {
  const std::array<uint8_t, 10> original = Sample();

  std::array<uint8_t, 10> whole = original;
  uint8_t wholeKey = kScrambleInitialKey;
  ScrambleBytes(whole.data(), 10, &wholeKey);
  EXPECT_NE(whole, original);

  std::array<uint8_t, 10> split = original;
  uint8_t splitKey = kScrambleInitialKey;
  ScrambleBytes(split.data(), 3, &splitKey);
  // Goes on with the key left by the first call. Starting afresh would give bytes 3 to 9 the keys
  // of bytes 0 to 6.
  ScrambleBytes(split.data() + 3, 7, &splitKey);
  EXPECT_EQ(split, whole);
  EXPECT_EQ(splitKey, wholeKey);

  uint8_t again = kScrambleInitialKey;
  ScrambleBytes(whole.data(), 10, &again);
  EXPECT_EQ(whole, original);
  // The key depends on the number of bytes handled and not on their values.
  EXPECT_EQ(again, wholeKey);
}

TEST(ScrambleBytesTest, EmptyOrNegativeLengthChangesNothing) {
  for (const int32_t length : {0, -1, -1000}) {
    std::array<uint8_t, 10> data = Sample();
    uint8_t key = 0x42;
    ScrambleBytes(data.data(), length, &key);
    EXPECT_EQ(data, Sample()) << length;
    EXPECT_EQ(key, 0x42) << length;
  }
}

TEST(ScrambleBytesTest, KeystreamVisitsEveryKeyBeforeRepeating) {
  // Scrambling zeros exposes the keystream: 256 different keys, then the cycle closes.
  std::array<uint8_t, 257> zeros{};
  uint8_t key = kScrambleInitialKey;
  ScrambleBytes(zeros.data(), static_cast<int32_t>(zeros.size()), &key);
  EXPECT_EQ(zeros[0], kScrambleInitialKey);
  // A byte has 256 values, so 256 different keys means that each occurs once.
  EXPECT_EQ(std::set<uint8_t>(zeros.begin(), zeros.begin() + 256).size(), 256u);
  EXPECT_EQ(zeros[256], zeros[0]);
}

}  // namespace
