// Images fitted into rectangles: shrunk in proportion, never enlarged unless a direction is
// to be filled, placed by the alignment flags.
#include <gtest/gtest.h>

#include "gui/draw/ydrawer.h"
#include "gui/image/ybitmap.h"
#include "gui/raster/ydrawertoybitmap.h"

namespace {

constexpr YBlendMode kCopy = YBlendMode::Copy;

struct Case {
  const char* what;
  YRect target;
  int32_t width, height;  // the image's size (negative: the source rectangle's extents)
  uint8_t align;
  YRect expected;
};

TEST(AlignedBitmap, FitsAndPlaces) {
  YBitmap target({200, 100});
  YBitmap icon({32, 32});
  icon.Fill(0xFF00FF00u);
  YDrawerToYBitmap drawer(&target);
  const Case cases[] = {
      {"shrunk and centred", {0, 0, 99, 19}, 32, 32, 0, {40, 0, 59, 19}},
      {"left", {0, 0, 99, 19}, 32, 32, 0x01, {0, 0, 19, 19}},
      {"right", {0, 0, 99, 19}, 32, 32, 0x02, {80, 0, 99, 19}},
      {"small stays its size", {10, 10, 109, 89}, 16, 16, 0, {52, 42, 67, 57}},
      {"top and bottom", {10, 10, 109, 89}, 16, 16, 0x09, {10, 10, 25, 25}},
      {"bottom right", {10, 10, 109, 89}, 16, 16, 0x12, {94, 74, 109, 89}},
      {"full width only", {10, 10, 109, 89}, 16, 16, 0x04, {10, 42, 109, 57}},
      {"full height only", {10, 10, 109, 89}, 16, 16, 0x20, {52, 10, 67, 89}},
      {"source extents", {0, 0, 99, 99}, -1, -1, 0x09, {0, 0, 31, 31}},
      {"no width", {5, 5, 5, 50}, 32, 32, 0, {0, 0, -1, -1}},
      {"no image", {0, 0, 99, 99}, 0, 32, 0, {0, 0, -1, -1}},
  };
  for (const Case& c : cases) {
    const YRect got =
        drawer.PaintAlignedBitmap(c.target, &icon, {0, 0, 31, 31}, c.align, 255, kCopy, c.width,
                                  c.height);
    EXPECT_EQ(got.left, c.expected.left) << c.what;
    EXPECT_EQ(got.top, c.expected.top) << c.what;
    EXPECT_EQ(got.right, c.expected.right) << c.what;
    EXPECT_EQ(got.bottom, c.expected.bottom) << c.what;
  }
  // What was painted lies in the result: the unscaled copy of the last painting case.
  target.Fill(0);
  drawer.PaintAlignedBitmap({0, 0, 99, 99}, &icon, {0, 0, 31, 31}, 0x09, 255, kCopy, -1, -1);
  EXPECT_EQ(target.PixelAt(31, 31), 0xFF00FF00u);
  EXPECT_EQ(target.PixelAt(32, 31), 0u);
}

}  // namespace
