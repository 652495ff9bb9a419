#include "control/ypermutation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/ylock.h"

namespace {

std::vector<int32_t> Order(const YPermutation& p) { return std::vector<int32_t>(p.order, p.order + p.count); }

YPermutation Decoded(int32_t count, int32_t index) {
  YPermutation p;
  p.count = count;
  p.index = index;
  p.Decode();
  return p;
}

}  // namespace

TEST(YPermutation, DecodesTheFactorialDigitsLeastSignificantFirst) {
  const std::vector<std::vector<int32_t>> three = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}, {0, 2, 1}, {1, 2, 0}, {2, 1, 0}};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(Order(Decoded(3, i)), three[i]) << i;
  EXPECT_EQ(Order(Decoded(4, 23)), (std::vector<int32_t>{3, 2, 1, 0}));
  // The largest index wraps for fewer items: 479001599 mod 3 = 2, then (div 3) mod 2 = 1.
  EXPECT_EQ(Order(Decoded(3, YPermutation::kLargestIndex)), (std::vector<int32_t>{2, 1, 0}));
  // Half the scale with twelve items swaps only the last two.
  EXPECT_EQ(Order(Decoded(12, 239500800)), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10}));
}

// Every index of every count up to eight decodes to an order that encodes back to it; a
// dump of the orders is checked against Python's own list of permutations.
TEST(YPermutation, EveryOrderOfUpToEightItemsRoundTrips) {
  const std::string path = testing::TempDir() + "/permutations.txt";
  {
    std::ofstream dump(path);
    int32_t factorial = 1;
    for (int32_t n = 1; n <= 8; ++n) {
      factorial *= n;
      for (int32_t i = 0; i < factorial; ++i) {
        YPermutation p = Decoded(n, i);
        p.index = -1;
        p.Encode();
        ASSERT_EQ(p.index, i) << "n " << n;
        dump << n;
        for (int32_t k = 0; k < n; ++k) dump << ' ' << p.order[k];
        dump << '\n';
      }
    }
  }
  const std::string check =
      "/usr/bin/python3 -c \"import sys, itertools, collections\n"
      "seen = collections.defaultdict(list)\n"
      "for line in open(sys.argv[1]):\n"
      "    n, *order = map(int, line.split()); seen[n].append(tuple(order))\n"
      "for n in range(1, 9):\n"
      "    assert len(seen[n]) == len(set(seen[n])), n\n"
      "    assert set(seen[n]) == set(itertools.permutations(range(n))), n\n"
      "\" '" +
      path + "'";
  EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST(YPermutation, TwelveItemsEncodeTheLargestIndex) {
  YPermutation p;
  ASSERT_TRUE(p.Reset(12));
  for (int32_t k = 0; k < 12; ++k) p.order[k] = 11 - k;
  p.Encode();
  const YPermutation back = Decoded(12, p.index);
  EXPECT_EQ(Order(back), Order(p));
  EXPECT_GE(p.index, 0);
  EXPECT_LE(p.index, YPermutation::kLargestIndex);
}

TEST(YPermutation, ACountBeyondTwelveIsRefused) {
  YPermutation p;
  ASSERT_TRUE(p.Reset(5));
  p.index = 7;
  EXPECT_FALSE(p.Reset(13));
  EXPECT_FALSE(p.Reset(-1));
  EXPECT_EQ(p.count, 5);
  EXPECT_EQ(p.index, 7);
  // A stored count out of range never reaches past the table.
  p.count = 40;
  p.index = 123456;
  p.Decode();
  p.Encode();
  EXPECT_EQ(p.index, 123456);
}

TEST(YPermutation, MoveShiftsTheEntriesBetweenAndEncodesUnderTheLock) {
  YCriticalSection section;
  YPermutation p;
  p.lock = &section;
  ASSERT_TRUE(p.Reset(3));
  ASSERT_TRUE(p.Move(0, 2));
  EXPECT_EQ(Order(p), (std::vector<int32_t>{1, 2, 0}));
  EXPECT_EQ(p.index, 4);
  ASSERT_TRUE(p.Move(2, 0));
  EXPECT_EQ(p.index, 0);
  EXPECT_FALSE(p.Move(0, 3));
  EXPECT_FALSE(p.Move(-1, 0));
  EXPECT_EQ(p.index, 0);
  // Released as often as taken: another thread's try succeeds.
  EXPECT_TRUE(section.Lock(false, true, false));
  section.Unlock(true);
}
