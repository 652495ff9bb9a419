#include "dsp/yvectorprimitives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  uint32_t x = 12345;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return v;
}

// Every length around the 128- and 64-byte steps and the tail, apart and moved down over
// itself by distances below, at and above each step, gives what memmove gives and touches
// nothing else.
TEST(MoveBytesDown, GivesWhatMemmoveGivesApartAndOverlapping) {
  const size_t lengths[] = {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, 129, 191, 192, 200, 255, 256, 4096, 16384 + 12};
  const size_t distances[] = {0, 1, 4, 16, 60, 64, 100, 128, 200, 1000, 20000};
  for (const size_t length : lengths) {
    for (const size_t distance : distances) {
      // distance 20000 is farther than any length: the blocks lie apart.
      const size_t size = length + distance + 32;
      std::vector<uint8_t> mine = Pattern(size);
      std::vector<uint8_t> expected = mine;
      MoveBytesDown(mine.data() + 8, mine.data() + 8 + distance, length);
      std::memmove(expected.data() + 8, expected.data() + 8 + distance, length);
      EXPECT_EQ(mine, expected) << "length " << length << " distance " << distance;
    }
  }
}

}  // namespace
