// Filled polygons and triangles through the drawer: the three ways of giving an outline draw
// the same pixels, the modes share one geometry, and unusable corners draw nothing.
#include "gui/raster/ypolygons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gui/raster/yblendrules.h"
#include "gui/raster/ydrawertoybitmap.h"

namespace {

constexpr uint32_t kGround = 0x80406080u;

// bitmap is declared before drawer because members are built in declaration order and drawer takes
// its address. The clip is smaller than the bitmap, which leaves a border where stray writes show
// up.
struct Board {
  Board() : bitmap({40, 40}), drawer(&bitmap) {
    bitmap.Fill(kGround);
    drawer.SetClipRect({2, 3, 36, 35});
  }
  std::vector<uint32_t> Pixels() const {
    // Returns a copy, so Board().Pixels() remains valid after the temporary board is gone and
    // serves as the untouched picture.
    return {bitmap.GetPixels(), bitmap.GetPixels() + 40 * 40};
  }
  YBitmap bitmap;
  YDrawerToYBitmap drawer;
};

// Appends to the array without clearing it. Callers name both template arguments because Point
// cannot be deduced from nested braces.
template <typename Array, typename Point>
void Set(Array& a, std::initializer_list<Point> list) {
  for (const Point& p : list) a.Add(p);
}

TEST(DrawerPolygons, TriangleIntegerAndWholeFractionalOutlinesAgreeInEveryMode) {
  // The loop goes one past each end of the valid modes 1 to 26: 0 and 27 must leave the ground as
  // it was.
  for (int32_t mode = 0; mode <= 27; ++mode) {
    Board triangle, integer, fractional;
    triangle.drawer.FillTriangle({30, 1}, {37, 30}, {0, 22}, 0xC0C02080u, mode);
    YPointArray points;
    // These corners plus the offset (10,5) are the triangle's own: (20,-4) becomes (30,1), (27,25)
    // becomes (37,30) and (-10,17) becomes (0,22).
    Set<YPointArray, YPoint>(points, {{20, -4}, {27, 25}, {-10, 17}});
    integer.drawer.FillPolygon(points, 0xC0C02080u, mode, YPoint{10, 5});
    YPointFArray fpoints;
    Set<YPointFArray, YPointF>(fpoints, {{30, 1}, {37, 30}, {0, 22}});
    fractional.drawer.FillPolygon(fpoints, 0xC0C02080u, mode, YPoint{0, 0});
    EXPECT_EQ(triangle.Pixels(), integer.Pixels()) << mode;
    EXPECT_EQ(triangle.Pixels(), fractional.Pixels()) << mode;
    // Each pixel of the fill is changed or kept by the mode's own rule, never elsewhere.
    YPolygonEdgeList edges;
    const YPoint c[3] = {{30, 1}, {37, 30}, {0, 22}};
    ypolygons::AddOutline(
        edges, [&](int32_t i) { return c[i]; }, 3);
    std::vector<bool> inside(40 * 40, false);
    // Walks the same outline separately from the drawer, with the bitmap's own clip, to learn
    // which pixels the fill may touch.
    ypolygons::FillEdges(triangle.bitmap.GetClip(), edges,
                         [&](int32_t x, int32_t y, uint32_t) { inside[y * 40 + x] = true; });
    for (int32_t i = 0; i < 40 * 40; ++i) {
      if (inside[i] && mode >= 1 && mode <= 26) {
        uint32_t expected = kGround;
        // The blend starts from the ground and uses the colour's own alpha 0xC0 undiminished,
        // since the fill has no partly covered pixels.
        yblend::BlendByMode(mode, expected, 0xC0C02080u, 0xC0);
        EXPECT_EQ(triangle.Pixels()[i], expected) << mode;
      } else {
        EXPECT_EQ(triangle.Pixels()[i], kGround) << mode;
      }
    }
  }
}

TEST(DrawerPolygons, FractionalCornersAreTruncated) {
  Board a, b;
  YPointFArray f;
  // Truncation gives 4, 14 and 9, the rectangle drawn below. Rounding would give 5, 15 and 10.
  Set<YPointFArray, YPointF>(f, {{4.9, 4.9}, {14.9, 4.9}, {14.9, 9.9}, {4.9, 9.9}});
  a.drawer.FillPolygon(f, 0xFF00FF00u, yblend::kCopy, YPoint{0, 0});
  b.drawer.FillRectangle({4, 4, 14, 9}, 0xFF00FF00u, yblend::kCopy);
  EXPECT_EQ(a.Pixels(), b.Pixels());
}

TEST(DrawerPolygons, CopyWritesTheColoursAlphaAndAlphaBlendOfZeroKeeps) {
  Board copy, blend;
  copy.drawer.FillTriangle({5, 5}, {20, 5}, {5, 20}, 0x00123456u, yblend::kCopy);
  // Copy stores the colour word unchanged even though its alpha is 0, while the alpha blend of the
  // same colour changes nothing.
  EXPECT_EQ(copy.bitmap.PixelAt(6, 6), 0x00123456u);
  blend.drawer.FillTriangle({5, 5}, {20, 5}, {5, 20}, 0x00123456u, yblend::kAlphaBlend);
  EXPECT_EQ(blend.Pixels(), Board().Pixels());
}

TEST(DrawerPolygons, CornersThatAreNoNumbersDrawNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const YPointF bad : {YPointF{nan, 3}, YPointF{3, inf}, YPointF{-inf, -inf}}) {
    Board b;
    YPointFArray f;
    // The bad corner sits between good ones: one such corner must cancel the whole polygon, not
    // just drop out of the outline.
    Set<YPointFArray, YPointF>(f, {{4, 4}, {30, 4}, bad, {4, 30}});
    b.drawer.FillPolygon(f, 0xFF00FF00u, yblend::kCopy, YPoint{0, 0});
    EXPECT_EQ(b.Pixels(), Board().Pixels());
    // The caller's array keeps its four corners after a refused fill.
    EXPECT_EQ(f.GetCount(), 4);
  }
  // Huge but finite corners are held at the int32 range and fill the clip.
  Board big;
  YPointFArray f;
  Set<YPointFArray, YPointF>(f,
                             {{-1e300, -1e300}, {1e300, -1e300}, {1e300, 1e300}, {-1e300, 1e300}});
  big.drawer.FillPolygon(f, 0xFF00FF00u, yblend::kCopy, YPoint{0, 0});
  // The first and last pixel of the clip, whose sides are inclusive. (1,3) below is one column
  // outside it.
  EXPECT_EQ(big.bitmap.PixelAt(2, 3), 0xFF00FF00u);
  EXPECT_EQ(big.bitmap.PixelAt(36, 35), 0xFF00FF00u);
  EXPECT_EQ(big.bitmap.PixelAt(1, 3), kGround);
}

}  // namespace
