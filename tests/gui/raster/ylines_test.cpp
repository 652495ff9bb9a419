// The drawer's one-pixel lines in pixels: sequences, the modes over one geometry, the
// alpha-floor trace and the coverage mask.
#include "gui/raster/ylines.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "gui/raster/yblendrules.h"
#include "gui/raster/ydrawertoybitmap.h"
#include "gui/raster/ylinewalk.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

YPen Pen(uint32_t colour, int32_t mode = yblend::kAlphaBlend) { return {colour, 1, ToBlendMode(mode)}; }

// The drawer is built on the bitmap's address, so the bitmap is declared first and both live in
// one object.
struct Board {
  explicit Board(int32_t size = 20, uint32_t fill = kBlack)
      : bitmap({size, size}), drawer(&bitmap) {
    bitmap.Fill(fill);
  }
  // Scans row by row, so two results for the same pixels compare equal with ==. The fill given
  // here must be the one the board was built with; a write that leaves that same value doesn't
  // show.
  std::vector<std::pair<int32_t, int32_t>> Changed(uint32_t fill = kBlack) const {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
      for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
        if (bitmap.PixelAt(x, y) != fill) out.emplace_back(x, y);
    return out;
  }
  YBitmap bitmap;
  YDrawerToYBitmap drawer;
};

TEST(DrawerLines, IntegerSequencePlacesThenDrawsAndSkipsModeNone) {
  Board b;
  // The first call only places the current point. A second call to the same point still paints
  // nothing, and a pen with mode none neither paints nor moves the point.
  b.drawer.LineTo({2, 2}, Pen(kWhite));
  EXPECT_TRUE(b.Changed().empty());
  b.drawer.LineTo({2, 2}, Pen(kWhite));
  EXPECT_TRUE(b.Changed().empty());
  b.drawer.LineTo({9, 9}, Pen(kWhite, yblend::kNone));
  EXPECT_TRUE(b.Changed().empty());
  EXPECT_EQ(b.bitmap.currentPoint, (YPoint{2, 2}));
  b.drawer.LineTo({5, 2}, Pen(kWhite));
  // Both ends are painted: x from 2 to 5 on row 2 is four pixels.
  EXPECT_EQ(b.Changed().size(), 4u);
  EXPECT_EQ(b.bitmap.currentPoint, (YPoint{5, 2}));
  // Line leaves the sequence alone and paints a single point for equal ends.
  b.drawer.Line(YPoint{0, 10}, YPoint{0, 10}, Pen(kWhite));
  EXPECT_EQ(b.bitmap.PixelAt(0, 10), kWhite);
  EXPECT_EQ(b.bitmap.currentPoint, (YPoint{5, 2}));
  // Leaving the clip moves the current point to the point given, not to the cut end.
  b.drawer.LineTo({50, 2}, Pen(kWhite));
  EXPECT_EQ(b.bitmap.currentPoint, (YPoint{50, 2}));
  EXPECT_EQ(b.bitmap.PixelAt(19, 2), kWhite);
}

TEST(DrawerLines, InnerVertexOfAChainIsBlendedTwice) {
  Board b;
  const YPen pen = Pen(0x80FFFFFFu);
  b.drawer.LineTo({1, 1}, pen);
  // The first call placed (1, 1), so the segments are (1, 1) to (5, 1) and (5, 1) to (5, 5). Each
  // paints its own ends, which is why (5, 1) is blended twice.
  b.drawer.LineTo({5, 1}, pen);
  b.drawer.LineTo({5, 5}, pen);
  // m = 128: white over black gives (255 * 128) >> 8 = 127 once, (127 * 127 + 255 * 128) >> 8
  // = 190 at the vertex that both segments paint.
  EXPECT_EQ(b.bitmap.PixelAt(3, 1) & 255, 127u);
  EXPECT_EQ(b.bitmap.PixelAt(5, 1) & 255, 190u);
  EXPECT_EQ(b.bitmap.PixelAt(5, 3) & 255, 127u);
}

TEST(DrawerLines, FloatSequenceCountsEveryCallAndKeepsThePenAsGiven) {
  Board b;
  // Ending the sequence first makes the next call a starting point.
  b.drawer.EndLineToF();
  b.drawer.LineToF({1, 1}, Pen(kWhite));
  b.drawer.LineToF({1, 1}, Pen(kWhite));
  EXPECT_TRUE(b.Changed().empty());
  b.drawer.LineToF({4, 1}, Pen(kWhite));
  EXPECT_EQ(b.Changed().size(), 4u);
  b.drawer.LineToF({9, 9}, Pen(kWhite, yblend::kNone));
  EXPECT_EQ(b.bitmap.currentPointF.x, 4.0);
  // Must leave the sequence's point at (4, 1). The next LineToF then runs down column 4 and paints
  // (4, 2); starting from (3, 15) it would miss that pixel.
  b.drawer.Line(YPointF{0, 15}, YPointF{3, 15}, Pen(kWhite));
  b.drawer.LineToF({4, 4}, Pen(kWhite));
  EXPECT_EQ(b.bitmap.PixelAt(4, 4), kWhite);
  EXPECT_EQ(b.bitmap.PixelAt(4, 2), kWhite);
  b.drawer.LineToF({40.5, 4}, Pen(kWhite));
  EXPECT_EQ(b.bitmap.currentPointF.x, 40.5);
  // A new sequence after the end draws nothing on its first point.
  b.drawer.EndLineToF();
  const auto before = b.Changed();
  b.drawer.LineToF({10, 10}, Pen(kWhite));
  EXPECT_EQ(b.Changed(), before);
}

TEST(DrawerLines, EveryModeTouchesOnlyTheWalksSites) {
  const YPoint a{1, 2}, c{17, 11};
  const YPointF fa{1.3, 17.6}, fc{18.2, 3.1};
  // Holds the sites of both walks together, since both lines are drawn on one board below.
  std::set<std::pair<int32_t, int32_t>> sites;
  const YRect clip{0, 0, 19, 19};
  const auto record = [&](int32_t x, int32_t y, uint32_t) { sites.emplace(x, y); };
  ylines::WalkLine(clip, a, c, record);
  // The walk gets copies, so fa and fc stay as given for the drawer.
  YPointF s = fa, e = fc;
  ylines::WalkLineF(clip, s, e, record);
  // Grey half-transparent pixels move under every mode, so each site shows a change.
  constexpr uint32_t kGround = 0x80406080u;
  for (int32_t mode = 1; mode <= yblend::kModeCount; ++mode) {
    // A fresh board for each mode keeps one mode's pixels out of the next one's result.
    Board b(20, kGround);
    b.drawer.Line(a, c, Pen(0xC0C02080u, mode));
    b.drawer.Line(fa, fc, Pen(0xC0C02080u, mode));
    for (const auto& p : b.Changed(kGround)) EXPECT_TRUE(sites.count(p)) << "mode " << mode;
  }
}

TEST(DrawerLines, CopyWithAlphaZeroWritesEveryReachedSite) {
  Board b;
  // At y = 3.5 the line is shared between rows 3 and 4. Copy writes the pen's value unscaled to
  // both, even with alpha 0, while alpha blending with alpha 0 changes nothing.
  b.drawer.Line(YPointF{2, 3.5}, YPointF{5, 3.5}, Pen(0x00FF0000u, yblend::kCopy));
  EXPECT_EQ(b.bitmap.PixelAt(3, 3), 0x00FF0000u);
  EXPECT_EQ(b.bitmap.PixelAt(3, 4), 0x00FF0000u);
  EXPECT_EQ(b.bitmap.PixelAt(3, 5), kBlack);
  Board alpha;
  alpha.drawer.Line(YPointF{2, 3}, YPointF{5, 3}, Pen(0x00FFFFFFu));
  EXPECT_TRUE(alpha.Changed().empty());
}

TEST(DrawerLines, HalfRowFloatLineKeepsAlpha) {
  Board b(20, 0x40000000u);
  b.drawer.Line(YPointF{2, 3.5}, YPointF{5, 3.5}, Pen(kWhite));
  // Row 3 gets weight 128 and row 4 gets 127: (255 * 128) >> 8 = 127 = 0x7F and (255 * 127) >> 8 =
  // 126 = 0x7E. The ground's alpha 0x40 stays.
  EXPECT_EQ(b.bitmap.PixelAt(4, 3), 0x407F7F7Fu);
  EXPECT_EQ(b.bitmap.PixelAt(4, 4), 0x407E7E7Eu);
}

TEST(DrawerLines, AlphaFloorRaisesButNeverLowers) {
  YBitmap bitmap({10, 10});
  bitmap.Fill(0x10000000u);
  bitmap.PixelAt(5, 1) = 0xFA000000u;
  // The last entry, 240, is the floor: alpha 0x10 rises to 240, while 0xFA = 250 is already above
  // it and stays.
  const uint8_t colour[5] = {255, 255, 255, 255, 240};
  DrawLineAverageAlphaFloor(bitmap, {1, 1}, {5, 1}, colour);
  EXPECT_EQ(bitmap.PixelAt(1, 1) >> 24, 240u);
  EXPECT_EQ(bitmap.PixelAt(5, 1) >> 24, 0xFAu);
  EXPECT_EQ(bitmap.PixelAt(1, 2) >> 24, 0x10u);
}

TEST(DrawerLines, MaskLineAddsAndSaturates) {
  YAlphaMask mask;
  mask.SetSize({20, 20});
  mask.Fill(0);
  YPointF a{2, 3.5}, b{5, 3.5};
  DrawLineF(mask, a, b, 255);
  EXPECT_EQ(mask.At(3, 3), 128);
  EXPECT_EQ(mask.At(3, 4), 127);
  // The ends are set again so that the second pass covers the same line. The sums are 128 + 128 =
  // 256, held at 255, and 127 + 127 = 254.
  a = {2, 3.5};
  b = {5, 3.5};
  DrawLineF(mask, a, b, 255);
  EXPECT_EQ(mask.At(3, 3), 255);
  EXPECT_EQ(mask.At(3, 4), 254);
}

TEST(DrawerLines, HostileLinesFinishAndStayInsideTheClip) {
  Board b(40);
  b.drawer.SetClipRect({5, 5, 34, 34});
  const YPen pen = Pen(kWhite);
  b.drawer.Line(YPointF{-1e200, -1e200}, YPointF{50, 50}, pen);
  b.drawer.Line(YPoint{-100000, -100000}, YPoint{50, 50}, pen);
  // The x distance here is 2^32 - 1, more than a signed 32-bit integer holds.
  b.drawer.Line(YPoint{INT32_MIN, 7}, YPoint{INT32_MAX, 30}, pen);
  b.drawer.Line(YPoint{20, -1000000000}, YPoint{21, 1000000000}, pen);
  for (const auto& [x, y] : b.Changed()) {
    EXPECT_TRUE(x >= 5 && x <= 34 && y >= 5 && y <= 34) << x << "," << y;
  }
  // The diagonals towards (50, 50) enter the clip at its corner, (5, 5).
  EXPECT_EQ(b.bitmap.PixelAt(5, 5), kWhite);
  b.drawer.SetClipRect({5, 0, 5, 39});
  const auto before = b.Changed();
  b.drawer.Line(YPointF{0, 5}, YPointF{9, 5}, pen);
  EXPECT_EQ(b.Changed(), before);
  b.drawer.Line(YPoint{0, 36}, YPoint{9, 36}, pen);
  // Clip edges are inclusive, so a clip with left equal to right still has one column. Row 36 was
  // outside the first clip, so this pixel comes from the last line alone.
  EXPECT_EQ(b.bitmap.PixelAt(5, 36), kWhite);
}

}  // namespace
