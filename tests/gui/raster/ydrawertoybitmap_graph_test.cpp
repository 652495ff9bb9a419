// The graph fills: the outline they lend the caller's list, what they fill, and the list
// given back unchanged.
#include <gtest/gtest.h>

#include <vector>

#include "gui/analysis/ygraphfill.h"
#include "gui/raster/yblendrules.h"
#include "gui/raster/ydrawertoybitmap.h"

namespace {

// Its colour bytes are not zero, so a painted pixel is found even where the blend leaves alpha at
// 0.
constexpr uint32_t kInk = 0xFF3060C0u;

struct Board {
  Board() : bitmap({40, 40}), drawer(&bitmap) { bitmap.Fill(0); }
  // The painted columns of one row in rising order. The ground is 0, so any other value counts as
  // painted.
  std::vector<int32_t> Columns(int32_t y) const {
    std::vector<int32_t> xs;
    for (int32_t x = 0; x < 40; ++x)
      if (bitmap.PixelAt(x, y) != 0) xs.push_back(x);
    return xs;
  }
  // Has to come before the drawer, which takes its address during construction.
  YBitmap bitmap;
  YDrawerToYBitmap drawer;
};

// Both ends are included; a greater than b gives an empty list.
std::vector<int32_t> Range(int32_t a, int32_t b) {
  std::vector<int32_t> r;
  for (int32_t x = a; x <= b; ++x) r.push_back(x);
  return r;
}

// Appends without clearing, so the list has to be empty beforehand.
void Set(YPointFArray& a, std::initializer_list<YPointF> list) {
  for (const YPointF& p : list) a.Add(p);
}

TEST(DrawerGraphs, AreaDownToTheBaselineAndTheListGivenBack) {
  Board b;
  YPointFArray points;
  Set(points, {{0, 10}, {10, 20}});
  YGraphFill fill(0x01020304u, kInk);
  b.drawer.PaintHorizontalGraph(points, 30, &fill, yblend::kAlphaBlend, YPoint{0, 0});
  EXPECT_EQ(b.Columns(10), std::vector<int32_t>{0});
  // The graph falls from (0, 10) to (10, 20), so in row 15 it has reached column 5. From row 20
  // down to the baseline, row 30 included, the area has its full width.
  EXPECT_EQ(b.Columns(15), Range(0, 5));
  for (int32_t y = 20; y <= 30; ++y) EXPECT_EQ(b.Columns(y), Range(0, 10)) << y;
  EXPECT_TRUE(b.Columns(31).empty());
  // The second colour of the source, mixed in by AlphaBlend, which keeps the alpha byte.
  EXPECT_EQ(b.bitmap.PixelAt(3, 25), kInk & 0xFFFFFFu);
  ASSERT_EQ(points.GetCount(), 2);
  EXPECT_EQ(points[1].y, 20.0);
}

TEST(DrawerGraphs, CrossingTheBaselineFillsBothSidesAndModeNoneKeepsTheList) {
  Board b;
  YPointFArray points;
  Set(points, {{2, 5}, {20, 35}});
  YGraphFill fill(0, kInk);
  // The line crosses the baseline at (11, 20). Row 10 therefore lies in the part above it, about
  // columns 2 to 5, and row 30 in the part below, about columns 17 to 20.
  b.drawer.PaintHorizontalGraph(points, 20, &fill, yblend::kCopy, YPoint{0, 0});
  EXPECT_FALSE(b.Columns(10).empty());
  EXPECT_FALSE(b.Columns(30).empty());
  Board none;
  none.drawer.PaintHorizontalGraph(points, 20, &fill, yblend::kNone, YPoint{0, 0});
  EXPECT_TRUE(none.Columns(30).empty());
  EXPECT_EQ(points.GetCount(), 2);
  YPointFArray one;
  Set(one, {{1, 1}});
  // A single point spans no area, and the list must still come back with its one entry.
  none.drawer.PaintHorizontalGraph(one, 20, &fill, yblend::kCopy, YPoint{0, 0});
  EXPECT_EQ(one.GetCount(), 1);
}

TEST(DrawerGraphs, IntervalBandsAndASecondListThatIsTheFirst) {
  Board band, polygon;
  YPointFArray upper, lower;
  Set(upper, {{2, 4}, {12, 8}, {30, 6}});
  Set(lower, {{2, 20}, {12, 25}, {30, 18}});
  band.drawer.PaintHorizontalIntervalGraph(upper, lower, kInk, yblend::kCopy, YPoint{1, 2});
  YPointFArray outline;
  // The same band as one polygon: the upper list forwards, then the lower list backwards. Joining
  // both forwards would make the sides cross.
  Set(outline, {{2, 4}, {12, 8}, {30, 6}, {30, 18}, {12, 25}, {2, 20}});
  polygon.drawer.FillPolygon(outline, kInk, yblend::kCopy, YPoint{1, 2});
  for (int32_t y = 0; y < 40; ++y) EXPECT_EQ(band.Columns(y), polygon.Columns(y)) << y;
  EXPECT_EQ(upper.GetCount(), 3);
  EXPECT_EQ(lower.GetCount(), 3);
  // Many points, so that the list moves from its inline room to the heap while it grows.
  Board self;
  YPointFArray wave;
  for (int32_t i = 0; i < 30; ++i) wave.Add(YPointF{static_cast<double>(i), 5.0 + (i % 7)});
  // The list is read as the second edge while it is being extended as the outline, so a reference
  // into its old storage would dangle once it grows.
  self.drawer.PaintHorizontalIntervalGraph(wave, wave, kInk, yblend::kCopy, YPoint{0, 0});
  ASSERT_EQ(wave.GetCount(), 30);
  EXPECT_EQ(wave[29].y, 5.0 + 29 % 7);
  YPointFArray empty;
  Board alone, closed;
  // With no lower points the outline is the upper list alone, closed from its last point to its
  // first.
  alone.drawer.PaintHorizontalIntervalGraph(upper, empty, kInk, yblend::kCopy, YPoint{0, 0});
  closed.drawer.FillPolygon(upper, kInk, yblend::kCopy, YPoint{0, 0});
  for (int32_t y = 0; y < 40; ++y) EXPECT_EQ(alone.Columns(y), closed.Columns(y)) << y;
}

TEST(DrawerGraphs, SetPixelStoresTheColourInsideTheClipOnly) {
  Board b;
  b.drawer.SetClipRect({5, 5, 9, 9});
  // Column 9 and row 9 still belong to the clip. The colour has alpha 0 and is stored as it is,
  // which shows that SetPixel does not blend.
  b.drawer.SetPixel({9, 9}, 0x00ABCDEFu);
  b.drawer.SetPixel({10, 9}, kInk);
  b.drawer.SetPixel({9, 10}, kInk);
  b.drawer.SetPixel({-1, -1}, kInk);
  EXPECT_EQ(b.bitmap.PixelAt(9, 9), 0x00ABCDEFu);
  EXPECT_EQ(b.bitmap.PixelAt(10, 9), 0u);
  EXPECT_EQ(b.bitmap.PixelAt(9, 10), 0u);
}

}  // namespace
