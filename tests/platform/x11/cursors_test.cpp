/*
 * Checks two functions that need no X display, so nothing here opens a connection or skips.
 * SystemCursorFor turns a cursor type number into a kind, a name and a cursor font shape;
 * ThresholdCursorPixels turns graded alpha into fully on or off. The tests share no state and can
 * run in any order.
 */
#include "x11/cursors.h"

#include <X11/cursorfont.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using platform::x11::SystemCursor;
using platform::x11::SystemCursorFor;
using platform::x11::ThresholdCursorPixels;

TEST(X11Cursors, EachTypeShowsItsSystemCursorAndOthersTheStyleImage) {
  // Type 14 is an image that still carries a name and a font shape, while 16 and -1 are images
  // with neither.
  const struct {
    int32_t type;
    SystemCursor::Kind kind;
    const char* name;
    uint32_t shape;
  } cases[] = {
      {0, SystemCursor::kShape, "default", XC_left_ptr},
      {3, SystemCursor::kShape, "text", XC_xterm},
      {7, SystemCursor::kShape, "default", XC_left_ptr},
      {12, SystemCursor::kShape, "ew-resize", XC_sb_h_double_arrow},
      {13, SystemCursor::kHidden, nullptr, 0},
      {14, SystemCursor::kImage, "pointer", XC_hand2},
      {15, SystemCursor::kShape, "pointer", XC_hand2},
      {16, SystemCursor::kImage, nullptr, 0},
      {-1, SystemCursor::kImage, nullptr, 0},
  };
  for (const auto& c : cases) {
    const SystemCursor cursor = SystemCursorFor(c.type);
    EXPECT_EQ(cursor.kind, c.kind) << c.type;
    EXPECT_EQ(cursor.fontShape, c.shape) << c.type;
    if (c.name == nullptr) {
      EXPECT_EQ(cursor.name, nullptr) << c.type;
    } else {
      EXPECT_STREQ(cursor.name, c.name) << c.type;
    }
  }
}

TEST(X11Cursors, ImagePixelsBelowTheThresholdBecomeTransparentAndTheRestOpaque) {
  // Alpha is the top byte: 0x7F lies one below the threshold and clears the whole pixel, while
  // 0x80 meets it, keeps its colour and gets alpha 0xFF.
  const uint32_t pixels[4] = {0x7F112233u, 0x80112233u, 0x00FFFFFFu, 0xFF445566u};
  uint32_t argb[4] = {};
  ASSERT_TRUE(ThresholdCursorPixels(pixels, 2, 2, 0x80, argb));
  const uint32_t expected[4] = {0u, 0xFF112233u, 0u, 0xFF445566u};
  EXPECT_EQ(std::memcmp(argb, expected, sizeof(argb)), 0);
}

TEST(X11Cursors, AMissingOrEmptyImageIsRefusedWithoutWriting) {
  const uint32_t pixel = 0xFF000000u;
  // A recognisable start value, so that a write by a refused call shows in the last check.
  uint32_t out = 0x12345678u;
  EXPECT_FALSE(ThresholdCursorPixels(nullptr, 1, 1, 1, &out));
  EXPECT_FALSE(ThresholdCursorPixels(&pixel, 0, 1, 1, &out));
  EXPECT_FALSE(ThresholdCursorPixels(&pixel, 1, -3, 1, &out));
  EXPECT_FALSE(ThresholdCursorPixels(&pixel, 1, 1, 1, nullptr));
  EXPECT_EQ(out, 0x12345678u);
}

}  // namespace
