// Rounded rectangles through the drawer: reversed corners, the worked colours, Copy's rim
// alpha, and one geometry for all 26 modes.
#include "gui/raster/yroundrects.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "gui/raster/yblendrules.h"
#include "gui/raster/ydrawertoybitmap.h"
#include "gui/raster/yroundrectwalk.h"

#include "site_check.h"

namespace {

constexpr uint32_t kGrey = 0x80406080u;

// The drawer takes the bitmap's address, so bitmap has to be declared first.
struct Board {
  explicit Board(uint32_t fill = kGrey) : bitmap({30, 30}), drawer(&bitmap) { bitmap.Fill(fill); }
  std::vector<uint32_t> Pixels() const { return {bitmap.GetPixels(), bitmap.GetPixels() + 900}; }
  YBitmap bitmap;
  YDrawerToYBitmap drawer;
};

// Packs blue into the lowest byte and alpha into the highest. Nothing is masked, so a value above
// 255 would spill into the next channel.
uint32_t Pixel(uint32_t b, uint32_t g, uint32_t r, uint32_t a) {
  return b | g << 8 | r << 16 | a << 24;
}

TEST(DrawerRoundRectangles, ReversedCornersDrawTheSamePixels) {
  Board a, b, c, d;
  // Radius 100 is far more than the rectangles can hold, so this checks the reversed corners
  // together with the limited radius.
  a.drawer.RoundRectangle({0, 0, 10, 6}, 100, 0xC0C02080u, yblend::kAdd);
  b.drawer.RoundRectangle({10, 6, 0, 0}, 100, 0xC0C02080u, yblend::kAdd);
  c.drawer.FillRoundRectangle({1, 1, 12, 10}, 100, 0xC0C02080u, yblend::kAdd);
  d.drawer.FillRoundRectangle({12, 10, 1, 1}, 100, 0xC0C02080u, yblend::kAdd);
  EXPECT_EQ(a.Pixels(), b.Pixels());
  EXPECT_EQ(c.Pixels(), d.Pixels());
}

TEST(DrawerRoundRectangles, FillColoursAtRimAndBand) {
  const uint32_t ground = Pixel(250, 0, 100, 255);
  // Green is the easiest to trace, as the ground has none. An opaque rim gives 200 * 149/255 =
  // 116.9, stored as 116. With alpha 128 the inside gives 200 * 128/255 = 100, and the rim applies
  // both factors for 58.
  const std::tuple<uint32_t, uint32_t, uint32_t> cases[] = {
      {Pixel(10, 200, 90, 255), Pixel(109, 116, 93, 255), Pixel(10, 200, 90, 255)},
      {Pixel(10, 200, 90, 128), Pixel(178, 58, 96, 255), Pixel(129, 100, 94, 255)},
  };
  for (const auto& [colour, rim, hard] : cases) {
    Board b(ground);
    b.drawer.FillRoundRectangle({3, 3, 5, 5}, 1, colour, yblend::kAlphaBlend);
    EXPECT_EQ(b.bitmap.PixelAt(3, 3), rim);  // coverage 149
    EXPECT_EQ(b.bitmap.PixelAt(4, 4), hard);
  }
  Board zero(ground);
  zero.drawer.FillRoundRectangle({1, 1, 12, 10}, 4, Pixel(10, 200, 90, 255), yblend::kAlphaBlend);
  EXPECT_EQ(zero.bitmap.PixelAt(1, 2), ground);  // coverage 0
  Board copy(ground);
  // Copy scales the colour's alpha by the coverage and still writes the pixel. At coverage 0 the
  // colour arrives with alpha 0, where the alpha blend above leaves the ground.
  copy.drawer.FillRoundRectangle({1, 1, 12, 10}, 4, Pixel(10, 200, 90, 200), yblend::kCopy);
  EXPECT_EQ(copy.bitmap.PixelAt(1, 2), Pixel(10, 200, 90, 0));
  // (12,9) mirrors (1,2) in the rectangle from (1,1) to (12,10).
  EXPECT_EQ(copy.bitmap.PixelAt(12, 9), Pixel(10, 200, 90, 0));
  EXPECT_EQ(copy.bitmap.PixelAt(6, 6), Pixel(10, 200, 90, 200));
}

TEST(DrawerRoundRectangles, RadiusOneOutlineLeavesTheCornersInAlphaBlend) {
  Board b;
  b.drawer.RoundRectangle({2, 2, 9, 7}, 1, 0xFFFFFFFFu, yblend::kAlphaBlend);
  EXPECT_EQ(b.bitmap.PixelAt(2, 2), kGrey);
  EXPECT_EQ(b.bitmap.PixelAt(9, 7), kGrey);
  // The run next to the corner turns white but keeps the ground's alpha 0x80.
  EXPECT_EQ(b.bitmap.PixelAt(3, 2), 0x80FFFFFFu);
  EXPECT_EQ(b.bitmap.PixelAt(2, 3), 0x80FFFFFFu);
}

TEST(DrawerRoundRectangles, EveryModeTouchesOnlyTheWalksSites) {
  const YRect clip{2, 3, 27, 25};
  std::set<std::pair<int32_t, int32_t>> sites;
  const auto record = [&](int32_t x, int32_t y, uint32_t) { sites.emplace(x, y); };
  // Collects the sites of both shapes, with the same clip, rectangles and radii as the drawer
  // calls below. The two must be changed together.
  yroundrects::WalkRoundRectangle(clip, {0, 1, 20, 14}, 6, record);
  yroundrects::WalkFilledRoundRectangle(clip, {8, 9, 29, 29}, 7, record);
  for (int32_t mode = 0; mode <= 27; ++mode) {
    // A fresh board for each mode, so that one mode's result is not the next one's ground.
    Board b;
    b.drawer.SetClipRect(clip);
    b.drawer.RoundRectangle({0, 1, 20, 14}, 6, 0xC0C02080u, mode);
    b.drawer.FillRoundRectangle({8, 9, 29, 29}, 7, 0xC0C02080u, mode);
    testutil::ExpectChangesOnlyAtSites(b.bitmap, kGrey, sites, mode);
  }
}

}  // namespace
