// The build's twiddle tables give every order they reach the very factors the set-ups would
// compute, so that taking them changes no transform's bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ipp/fft_twiddles.h"

namespace {

namespace ffttwiddles = platform::ffttwiddles;

template <typename T>
void ExpectBuiltPairsAreTheComputedOnes(int32_t tableOrder) {
  for (int32_t order = 0; order <= tableOrder; ++order) {
    const int32_t n = int32_t{1} << order;
    const size_t values = static_cast<size_t>(2 * (n / 4 + 1));
    std::vector<T> computed(values), built(values, T(7));
    ffttwiddles::ComputePairs(computed.data(), n);
    ASSERT_TRUE(ffttwiddles::TakeBuiltPairs(built.data(), n)) << "order " << order;
    EXPECT_EQ(0, std::memcmp(computed.data(), built.data(), values * sizeof(T))) << "order " << order;
    // Both are the factors exp(-2 pi i k / n) themselves, not merely alike.
    for (size_t k = 0; 2 * k < values; ++k) {
      const double angle = -2.0 * M_PI * static_cast<double>(k) / n;
      EXPECT_NEAR(built[2 * k], std::cos(angle), 1e-6) << "order " << order << ", factor " << k;
      EXPECT_NEAR(built[2 * k + 1], std::sin(angle), 1e-6) << "order " << order << ", factor " << k;
    }
  }
  // Beyond the table, or at a size that is no power of two, the set-up computes them itself.
  for (const int32_t n : {int32_t{1} << (tableOrder + 1), 0, -4, 3, 12}) {
    std::vector<T> untouched(8, T(7));
    EXPECT_FALSE(ffttwiddles::TakeBuiltPairs(untouched.data(), n)) << n << " points";
    EXPECT_EQ(untouched, std::vector<T>(8, T(7)));
  }
}

// An order's factors stand in the tables' first n/4 + 1 places, one each, so that a set-up
// reads nothing of the tables beyond them.
TEST(FftTwiddles, AnOrdersFactorsAreTheTablesFirstOnes) {
  for (int32_t order = 0; order <= ffttwiddles::kSingleTableOrder; ++order) {
    const int32_t count = (int32_t{1} << order) / 4 + 1;
    std::vector<int32_t> seen(static_cast<size_t>(count), 0);
    for (int32_t k = 0; k < count; ++k) {
      const int32_t at = ffttwiddles::TablePosition(k, order);
      ASSERT_TRUE(at >= 0 && at < count) << "order " << order << ", factor " << k << " at " << at;
      ++seen[static_cast<size_t>(at)];
    }
    EXPECT_EQ(seen, std::vector<int32_t>(static_cast<size_t>(count), 1)) << "order " << order;
  }
}

TEST(FftTwiddles, TheBuiltTablesGiveEveryOrderTheComputedBits) {
  ExpectBuiltPairsAreTheComputedOnes<float>(ffttwiddles::kSingleTableOrder);
  ExpectBuiltPairsAreTheComputedOnes<double>(ffttwiddles::kDoubleTableOrder);
}

}  // namespace
