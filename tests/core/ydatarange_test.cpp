/*
 * Checks the bounds rules of a read-only view of bytes: finding a string's terminator, admitting a
 * read of a given offset and count, and viewing a memory buffer. Thrown turns each call into its
 * exception message, so that returning and throwing cases share one table.
 */
#include "core/ydatarange.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/yexception.h"
#include "core/ymemorybuffer.h"
#include "text_util.h"

namespace {

using testutil::S;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// The message of the YException the call throws, or "" when it returns.
template <typename Call>
std::string Thrown(Call call) {
  try {
    call();
  } catch (const YException& e) {
    // Checked here for every exception caught, so the tables need to list only the message.
    EXPECT_EQ(e.code, 0);
    EXPECT_TRUE(e.context.IsEmpty());
    return S(e.message);
  }
  return "";
}

// The length runs from the offset to the next zero byte: in inner, offset 2 passes 'y' and 'z' and
// gives 2. An offset outside the data is a different error from a missing terminator, and the
// offset equal to the size already counts as outside.
TEST(YDataRangeTest, GetStringLength) {
  const uint8_t terminated[] = {'a', 'b', 0};
  const uint8_t open[] = {'a', 'b'};
  const uint8_t inner[] = {'x', 0, 'y', 'z', 0, 'q'};
  const std::string invalid = "Invalid buffer GetStringLength call.";
  const std::string unterminated = "Not a terminated string for GetStringLength.";
  struct Case {
    const uint8_t* data;
    int64_t size;
    int64_t offset;
    int64_t length;       // when it returns
    std::string message;  // when it throws
  };
  const Case cases[] = {
      {terminated, 3, 0, 2, ""},
      {terminated, 3, 1, 1, ""},
      {terminated, 3, 2, 0, ""},
      {terminated, 3, 3, 0, invalid},
      {terminated, 3, -1, 0, invalid},
      {terminated, 3, kMax, 0, invalid},
      {terminated, 3, kMin, 0, invalid},
      {open, 2, 0, 0, unterminated},
      {open, 2, 1, 0, unterminated},
      {inner, 6, 0, 1, ""},
      {inner, 6, 2, 2, ""},
      {inner, 6, 5, 0, unterminated},
      {nullptr, 0, 0, 0, invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    const YDataRange range(c.data, c.size);
    // No length is negative, so -1 shows that the call never assigned a result.
    int64_t length = -1;
    EXPECT_EQ(Thrown([&] { length = range.GetStringLength(c.offset); }), c.message);
    if (c.message.empty()) {
      EXPECT_EQ(length, c.length);
    }
  }
}

// Unlike GetStringLength, Check accepts the offset equal to the size, but only with count 0. For
// offset 1 and count kMax a wrapped sum would be negative and look small enough, although only 5 -
// 1 = 4 bytes remain.
TEST(YDataRangeTest, CheckNeverOverflows) {
  const uint8_t bytes[5] = {};
  const YDataRange range(bytes, 5);
  const std::string fails = "Data range not available.";
  struct Case {
    int64_t offset;
    int64_t count;
    bool passes;
  };
  const Case cases[] = {
      {2, 3, true},  {5, 0, true},   {0, 5, true},   {0, 0, true},
      {3, 3, false}, {-1, 1, false}, {0, -1, false}, {6, 0, false},
      {0, 6, false}, {kMin, 0, false},
      // offset + count would wrap past the largest int64 to a negative sum.
      {1, kMax, false}, {5, kMax, false}, {kMax, 1, false}, {kMax, kMax, false},
      {1, kMax - 1, false}, {0, kMax, false}, {kMax, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + ", " + std::to_string(c.count));
    EXPECT_EQ(Thrown([&] { range.Check(c.offset, c.count); }), c.passes ? "" : fails);
  }
  // An empty range admits only the empty read at 0.
  const YDataRange empty;
  EXPECT_EQ(Thrown([&] { empty.Check(0, 0); }), "");
  EXPECT_EQ(Thrown([&] { empty.Check(0, 1); }), fails);
}

TEST(YDataRangeTest, ViewsABuffer) {
  YMemoryBuffer buffer;
  buffer.Resize(4);
  // The zero byte in the middle separates the two measures: the range keeps all 4 bytes, while the
  // string ends after 2.
  std::memcpy(buffer.data, "hi\0!", 4);
  const YDataRange range(buffer);
  EXPECT_EQ(range.data, buffer.data);
  EXPECT_EQ(range.size, 4);
  EXPECT_EQ(range.GetStringLength(0), 2);
  // Comes after the last use of the range, which points at the buffer's own bytes and holds no
  // copy.
  buffer.Clear();
}

}  // namespace
