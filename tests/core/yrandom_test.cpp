#include "core/yrandom.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>

#include "win32/millisecond_clock.h"

namespace {

// glibc's xsubi form of a 48-bit state: three 16-bit words, the lowest first.
void ToXsubi(uint64_t state, unsigned short xsubi[3]) {
  for (int i = 0; i < 3; ++i) xsubi[i] = static_cast<unsigned short>(state >> (16 * i));
}

uint64_t FromXsubi(const unsigned short xsubi[3]) {
  return uint64_t{xsubi[0]} | (uint64_t{xsubi[1]} << 16) | (uint64_t{xsubi[2]} << 32);
}

// The state whose step lands on target: the multiplier is odd, so it has an inverse mod 2^48.
uint64_t Predecessor(uint64_t target) {
  uint64_t inverse = YRandom::kMultiplier;  // Newton's iteration doubles the correct bits
  for (int i = 0; i < 6; ++i) inverse *= 2 - YRandom::kMultiplier * inverse;
  return ((target - YRandom::kIncrement) * inverse) & YRandom::kStateMask;
}

}  // namespace

// Kept first in the file: each test runs in a process of its own under ctest, so the
// shared state here is still the one set at load.
TEST(YRandom, SharedStateIsSeededFromTheMillisecondClockAtLoad) {
  const uint64_t state = YRandom::GetSharedState();
  ASSERT_LE(state, 0xFFFFFFFFu);
  const uint32_t elapsed = platform::TimeGetTime() - static_cast<uint32_t>(state);
  EXPECT_LT(elapsed, 600000u) << "the seed is not a recent reading of the clock";
}

TEST(YRandom, MatchesTheDrand48FamilyDrawByDraw) {
  // jrand48 returns the upper 32 bits of the stepped state as a signed long, nrand48 the
  // upper 31; both use a = 0x5DEECE66D, c = 11 unless lcong48 changes them.
  const uint64_t seeds[] = {0, 1, 0x1234ABCDu, 0x5DEECE66Du, YRandom::kStateMask,
                            0xFFFF000000000007u /* bits above 48 have no effect */};
  for (uint64_t seed : seeds) {
    unsigned short j[3], n[3];
    ToXsubi(seed, j);
    ToXsubi(seed, n);
    uint64_t own = seed;
    YRandom::SetSharedState(seed);
    uint32_t previous = 0;
    for (int i = 0; i < 2000; ++i) {
      const uint32_t x = YRandom::Next(own);
      ASSERT_EQ(x, static_cast<uint32_t>(jrand48(j))) << seed << " draw " << i;
      ASSERT_EQ(own, FromXsubi(j)) << seed << " draw " << i;
      ASSERT_EQ(static_cast<long>(x >> 1), nrand48(n)) << seed << " draw " << i;
      ASSERT_EQ(YRandom::Next(), x) << seed << " draw " << i;
      ASSERT_EQ(YRandom::GetSharedState(), own);
      if (i > 0) {
        ASSERT_NE(x, previous) << "two draws in a row repeat";
      }
      previous = x;
    }
  }
}

TEST(YRandom, DrawForms) {
  const uint64_t seed = 0xC0FFEE;
  uint64_t reference = seed;
  uint64_t own = seed;
  for (int i = 0; i < 500; ++i) {
    const uint32_t x = YRandom::Next(reference);
    uint64_t probe = own;
    const double u = YRandom::Uniform(probe, 10.0);
    EXPECT_NEAR(u, x / 4294967295.0 * 10.0, 1e-14);
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 10.0);
    probe = own;
    EXPECT_EQ(YRandom::Integer(probe, 0, 9), static_cast<int32_t>(x % 10));
    probe = own;
    EXPECT_EQ(YRandom::Integer(probe, -5, 5), -5 + static_cast<int32_t>(x % 11));
    probe = own;
    EXPECT_EQ(YRandom::Integer(probe, 7, 7), 7);
    probe = own;
    EXPECT_EQ(static_cast<uint32_t>(YRandom::Integer(probe, INT_MIN, INT_MAX)),
              x + 0x80000000u);  // the whole range takes the draw unreduced
    probe = own;
    EXPECT_EQ(YRandom::Seed(probe), x);
    own = reference;
  }
  // Not a range, but no fault either.
  uint64_t probe = seed;
  (void)YRandom::Integer(probe, 5, 3);
  probe = seed;
  (void)YRandom::Integer(probe, INT_MAX, INT_MIN);
}

TEST(YRandom, LargestDrawGivesZeroAsUniformAndAsSeed) {
  const uint64_t before = Predecessor(0xFFFFFFFF1234u);
  ASSERT_EQ(YRandom::Step(before), 0xFFFFFFFF1234u);
  uint64_t s = before;
  EXPECT_EQ(YRandom::Next(s), 0xFFFFFFFFu);
  s = before;
  EXPECT_EQ(YRandom::Uniform(s, 3.5), 0.0);
  s = before;
  EXPECT_EQ(YRandom::Seed(s), 0u);
  s = before;
  EXPECT_EQ(YRandom::Integer(s, 0, 9), 5);  // the integer form keeps the raw draw

  YRandom::SetSharedState(before);
  EXPECT_EQ(YRandom::Uniform(1.0), 0.0);
  YRandom::SetSharedState(before);
  EXPECT_EQ(YRandom::Seed(), 0u);
  YRandom::SetSharedState(before);
  EXPECT_EQ(YRandom::AdvanceShared(), 0xFFFFFFFF1234u);

  // One below the largest draw is the largest value a uniform draw reaches.
  s = Predecessor(0xFFFFFFFE0000u);
  const double top = YRandom::Uniform(s, 1.0);
  EXPECT_LT(top, 1.0);
  EXPECT_DOUBLE_EQ(top, 4294967294.0 / 4294967295.0);
}

TEST(LoadTables, FrequencyBounds) {
  EXPECT_EQ(kMinLogFrequency, 1.3010299956639813);
  EXPECT_EQ(kMaxLogFrequency, 4.301029995663981);
  EXPECT_DOUBLE_EQ(kMinLogFrequency, std::log10(20.0));
  EXPECT_DOUBLE_EQ(kMaxLogFrequency, std::log10(20000.0));
}

TEST(LoadTables, BandPalette) {
  // Opaque colours with the value alternating 120 and 60 (checked against Python's colorsys
  // with hue / 256, which agrees to within one step).
  const uint32_t expected[10] = {0xFF3C0078, 0xFF000F3C, 0xFF007878, 0xFF003C0F, 0xFF3C7800,
                                 0xFF3C2D00, 0xFF780002, 0xFF3C002D, 0xFF3C0078, 0xFF000F3C};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(g_bandPalette[i], expected[i]) << "band " << i;
}
