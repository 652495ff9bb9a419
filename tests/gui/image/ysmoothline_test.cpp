#include "gui/image/ysmoothline.h"

#include <gtest/gtest.h>

#include "gui/image/ybitmap.h"

// The line steps like the integer drawer's lines; on a transparent bitmap a pen of low alpha
// leaves each pixel at the floor scaled by its coverage, and its colour.
TEST(SmoothLine, RaisesAlphaToTheCoverageScaledFloor) {
  YBitmap bitmap(YSize{6, 3});
  bitmap.Fill(0);
  bitmap.currentPoint = YPoint{5, 2};
  const uint8_t pen[5] = {0x10, 0x20, 0x30, 100, 240};
  DrawSmoothLine(bitmap, YPoint{0, 0}, YPoint{4, 1}, pen);
  struct Site {
    int32_t x, y, coverage;
  };
  const Site sites[] = {{0, 0, 255}, {1, 0, 191}, {1, 1, 64},  {2, 1, 127},
                        {2, 0, 128}, {3, 1, 191}, {3, 0, 64}, {4, 1, 255}};
  int32_t painted = 0;
  for (const Site& s : sites) {
    const uint32_t px = bitmap.PixelAt(s.x, s.y);
    EXPECT_EQ(px >> 24, static_cast<uint32_t>((241 * s.coverage) >> 8)) << s.x << "," << s.y;
    EXPECT_EQ(px & 0xFFFFFFu, 0x302010u) << s.x << "," << s.y;
  }
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 6; ++x) painted += bitmap.PixelAt(x, y) != 0 ? 1 : 0;
  }
  EXPECT_EQ(painted, 8);
  EXPECT_EQ(bitmap.currentPoint, (YPoint{5, 2}));
}
