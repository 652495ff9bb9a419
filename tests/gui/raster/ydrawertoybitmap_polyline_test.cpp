// The drawer's open polylines: chaining, skipped repeats, pen positions and doubled vertices.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gui/raster/yblendrules.h"
#include "gui/raster/ydrawertoybitmap.h"

namespace {

struct Board {
  Board() : bitmap({20, 20}), drawer(&bitmap) { bitmap.Fill(0); }
  // Lists the painted pixels row by row, each row from left to right; the comparison with a
  // literal list depends on this order.
  std::vector<std::pair<int32_t, int32_t>> Changed() const {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 20; ++x)
        if (bitmap.PixelAt(x, y) != 0) out.emplace_back(x, y);
    return out;
  }
  uint32_t Red(int32_t x, int32_t y) const { return (bitmap.PixelAt(x, y) >> 16) & 255; }
  YBitmap bitmap;
  YDrawerToYBitmap drawer;
};

// Point has to be named at each call, since it cannot be deduced from nested braces.
template <typename Array, typename Point>
void Fill(Array& a, std::initializer_list<Point> list) {
  for (const Point& p : list) a.Add(p);
}

// Over the zero ground one blend gives red 200 * 128 >> 8 = 100, and a second gives (100 * 127 +
// 200 * 128) >> 8 = 149. The tests read from this how often a pixel was drawn.
constexpr uint32_t kHalfRed = 0x80C80000u;  // red 200, alpha 128

TEST(DrawerPolyLine, ModesOutsideTheRangeAndShortListsLeaveEverything) {
  Board b;
  // Pen positions that no call below would produce, so a call that wrongly moves the pen is
  // noticed.
  b.bitmap.currentPoint = {3, 4};
  b.bitmap.currentPointF = {5.5, 6.5};
  YPointArray two;
  Fill<YPointArray, YPoint>(two, {{1, 1}, {9, 9}});
  YPointFArray twoF;
  Fill<YPointFArray, YPointF>(twoF, {{1, 1}, {9, 9}});
  for (int32_t mode : {0, 27, -1}) {
    b.drawer.PolyLine(two, {0xFFFFFFFFu, 1, ToBlendMode(mode)}, {0, 0});
    b.drawer.PolyLineF(twoF, {0xFFFFFFFFu, 1, ToBlendMode(mode)}, {0, 0});
  }
  YPointArray one;
  Fill<YPointArray, YPoint>(one, {{1, 1}});
  b.drawer.PolyLine(one, {0xFFFFFFFFu, 1, YBlendMode::AlphaBlend}, {0, 0});
  EXPECT_TRUE(b.Changed().empty());
  EXPECT_EQ(b.bitmap.currentPoint, (YPoint{3, 4}));
  EXPECT_EQ(b.bitmap.currentPointF.x, 5.5);
  YPointArray same;
  Fill<YPointArray, YPoint>(same, {{2, 2}, {2, 2}});
  b.drawer.PolyLine(same, {0xFFFFFFFFu, 1, YBlendMode::AlphaBlend}, {1, 1});
  EXPECT_TRUE(b.Changed().empty());
  // Two equal points draw nothing, yet the pen moves to the last point plus the offset, (2 + 1, 2
  // + 1). A list of one point leaves it alone.
  EXPECT_EQ(b.bitmap.currentPoint, (YPoint{3, 3}));
}

TEST(DrawerPolyLine, IntegerCornerIsBlendedTwice) {
  Board b;
  YPointArray points;
  Fill<YPointArray, YPoint>(points, {{2, 2}, {10, 2}, {10, 8}});
  b.drawer.PolyLine(points, {kHalfRed, 1, ToBlendMode(yblend::kAlphaBlend)}, {0, 0});
  // Nine pixels along the row and six more down the column. The corner belongs to both segments
  // but is counted once here; its red of 149 shows the second blend.
  EXPECT_EQ(b.Changed().size(), 9u + 6u);
  EXPECT_EQ(b.Red(5, 2), 100u);
  EXPECT_EQ(b.Red(10, 5), 100u);
  EXPECT_EQ(b.Red(10, 2), 149u);
  EXPECT_EQ(b.bitmap.PixelAt(10, 2) >> 24, 0u);
  EXPECT_EQ(b.bitmap.currentPoint, (YPoint{10, 8}));
  Board copy;
  copy.drawer.PolyLine(points, {0xFF123456u, 1, ToBlendMode(yblend::kCopy)}, {0, 0});
  // Copy stores the same value both times, so the doubled corner leaves no trace.
  EXPECT_EQ(copy.Changed().size(), 15u);
}

TEST(DrawerPolyLine, FractionalWholeLengthSharesItsEndSample) {
  Board b;
  YPointFArray points;
  Fill<YPointFArray, YPointF>(points, {{2, 5}, {6, 5}, {6, 9}});
  b.drawer.PolyLineF(points, {kHalfRed, 1, ToBlendMode(yblend::kAlphaBlend)}, {0, 0});
  EXPECT_EQ(b.Red(3, 5), 100u);
  EXPECT_EQ(b.Red(6, 7), 100u);
  // Both segments are 4 long, a whole number, so the first one's last sample and the second one's
  // first land on this pixel.
  EXPECT_EQ(b.Red(6, 5), 149u);
  EXPECT_EQ(b.bitmap.currentPointF.y, 9.0);
  Board half;
  YPointFArray row;
  Fill<YPointFArray, YPointF>(row, {{2, 5.5}, {6, 5.5}});
  half.drawer.PaintHorizontalPolyLine(row, {0xFF00FF00u, 1, ToBlendMode(yblend::kCopy)}, {0, 0});
  for (int32_t x = 2; x <= 6; ++x) {
    // Halfway between two rows the coverage is split into 128 and 127, which add up to 255. Copy
    // keeps each share in the alpha byte and leaves the colour undimmed.
    EXPECT_EQ(half.bitmap.PixelAt(x, 5), 0x8000FF00u);
    EXPECT_EQ(half.bitmap.PixelAt(x, 6), 0x7F00FF00u);
  }
  EXPECT_EQ(half.Changed().size(), 10u);
}

TEST(DrawerPolyLine, OffsetsNearRepeatsAndPointsOffTheClip) {
  Board b;
  YPointArray points;
  Fill<YPointArray, YPoint>(points, {{0, 0}, {3, 0}});
  b.drawer.PolyLine(points, {0xFFFFFFFFu, 1, ToBlendMode(yblend::kCopy)}, {5, 7});
  EXPECT_EQ(b.Changed(),
            (std::vector<std::pair<int32_t, int32_t>>{{5, 7}, {6, 7}, {7, 7}, {8, 7}}));
  // The pen is kept in bitmap coordinates, with the offset already added: 3 + 5 = 8 and 0 + 7 = 7.
  EXPECT_EQ(b.bitmap.currentPoint, (YPoint{8, 7}));
  Board near;
  YPointFArray f;
  // The second point is only 5e-11 from the first, and the line still covers just columns 1 to 4.
  Fill<YPointFArray, YPointF>(f, {{1, 1}, {1.00000000005, 1}, {4, 1}});
  near.drawer.PolyLineF(f, {0xFFFFFFFFu, 1, ToBlendMode(yblend::kCopy)}, {0, 0});
  EXPECT_EQ(near.Changed().size(), 4u);
  Board off;
  YPointArray outside;
  Fill<YPointArray, YPoint>(outside, {{-50, -50}, {-40, -60}, {INT32_MAX, -5}});
  // The last point's x plus the offset is 4294967294, beyond 32 bits, where a wrapped sum would be
  // -2. All the points lie above row 0, so nothing may show.
  off.drawer.PolyLine(outside, {0xFFFFFFFFu, 1, ToBlendMode(yblend::kCopy)}, {INT32_MAX, 0});
  EXPECT_TRUE(off.Changed().empty());
}

}  // namespace
