// Circles and discs in pixels: the worked colours of the modes and one geometry for all 26.
#include "gui/raster/ycircles.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "gui/raster/yblendrules.h"
#include "gui/raster/ycirclewalk.h"
#include "gui/raster/ydrawertoybitmap.h"

#include "site_check.h"

namespace {

constexpr uint32_t kColour = 0x801E140Au;  // B 10, G 20, R 30, A 128
constexpr uint32_t kGround = 0x11223344u;  // B 68, G 51, R 34, A 17

// Blue sits in the lowest byte and alpha in the highest. The arguments are not masked, so a value
// above 255 would spill into the next channel.
uint32_t Pixel(uint32_t b, uint32_t g, uint32_t r, uint32_t a) {
  return b | g << 8 | r << 16 | a << 24;
}

struct Board {
  explicit Board(uint32_t fill, int32_t size = 12) : bitmap({size, size}), drawer(&bitmap) {
    bitmap.Fill(fill);
  }
  // Must stay declared before the drawer: members are built in this order, and the drawer is
  // handed the bitmap's address.
  YBitmap bitmap;
  YDrawerToYBitmap drawer;
};

TEST(DrawerCircles, RadiusZeroOutlineBlendsTheCentreFourTimes) {
  Board b(kGround);
  b.drawer.Circle({3, 3}, 0, kColour, yblend::kAlphaBlend);
  // All four sites of a radius 0 outline fall on the centre. Each blend at alpha 128 works out as
  // (ground * 127 + colour * 128) >> 8, so blue runs 68, 38, 23, 16, 12, while the ground's alpha
  // 17 stays.
  EXPECT_EQ(b.bitmap.PixelAt(3, 3), Pixel(12, 21, 29, 17));
  EXPECT_EQ(b.bitmap.PixelAt(3, 4), kGround);
}

TEST(DrawerCircles, OutlineColoursAtTheWorkedAlphas) {
  Board b(0xFF000000u, 12);
  b.drawer.Circle({5, 5}, 2, Pixel(200, 100, 50, 255), yblend::kAlphaBlend);
  // Over black a channel ends as colour * alpha >> 8: 200 * 186 >> 8 = 145 here, and 200 * 69 >> 8
  // = 53 at the inner neighbour.
  EXPECT_EQ(b.bitmap.PixelAt(6, 7), Pixel(145, 72, 36, 255));  // alpha 186
  EXPECT_EQ(b.bitmap.PixelAt(6, 6), Pixel(53, 26, 13, 255));   // alpha 69
  Board copy(kGround);
  copy.drawer.Circle({5, 5}, 5, kColour, yblend::kCopy);
  EXPECT_EQ(copy.bitmap.PixelAt(8, 9), Pixel(10, 20, 30, 128));  // (3, 4): alpha 255
  // Copy stores the colour even at coverage 0, so such a site still changes its pixel.
  EXPECT_EQ(copy.bitmap.PixelAt(9, 9), Pixel(10, 20, 30, 0));    // (4, 4): alpha 0
}

TEST(DrawerCircles, DiscColoursOfTheModes) {
  struct Case {
    int32_t mode;
    uint32_t ground, colour, corner, centre;
  };
  // The corner of a radius 1 disc has coverage 149, which turns alpha 128 into (129 * 149) >> 8 =
  // 75; the centre keeps 128. Overlay adds this to the ground's alpha, 17 + 75 = 92, and over a
  // ground of alpha 0 it gives the plain colour.
  const Case cases[] = {
      {yblend::kAlphaBlend, kGround, kColour, Pixel(50, 41, 32, 17), Pixel(38, 35, 31, 17)},
      {yblend::kCopy, kGround, kColour, Pixel(10, 20, 30, 75), Pixel(10, 20, 30, 128)},
      {yblend::kOverlay, kGround, kColour, Pixel(50, 41, 32, 92), Pixel(38, 35, 31, 145)},
      {yblend::kOverlay, 0x00223344u, kColour, Pixel(10, 20, 30, 75), Pixel(10, 20, 30, 128)},
      {yblend::kAverage, 0x00223344u, kColour, Pixel(10, 20, 30, 75), Pixel(10, 20, 30, 128)},
      {yblend::kInvert, kGround, 0xFF000000u, Pixel(136, 139, 142, 17), Pixel(187, 204, 221, 17)},
      {yblend::kAlphaBlend, kGround, 0x001E140Au, kGround, kGround},
      {yblend::kCopy, kGround, 0x001E140Au, Pixel(10, 20, 30, 0), Pixel(10, 20, 30, 0)},
  };
  for (const Case& c : cases) {
    Board b(c.ground);
    b.drawer.FillCircle({1, 1}, 1, c.colour, c.mode);
    EXPECT_EQ(b.bitmap.PixelAt(0, 0), c.corner) << c.mode;
    EXPECT_EQ(b.bitmap.PixelAt(1, 1), c.centre) << c.mode;
    EXPECT_EQ(b.bitmap.PixelAt(3, 3), c.ground) << c.mode;
  }
}

TEST(DrawerCircles, EveryModeTouchesOnlyTheWalksSites) {
  const YRect clip{2, 3, 27, 25};
  // The outline and the disc overlap, so a set merges shared pixels. The alpha is dropped because
  // a site of alpha 0 may change too.
  std::set<std::pair<int32_t, int32_t>> sites;
  const auto record = [&](int32_t x, int32_t y, uint32_t) { sites.emplace(x, y); };
  ycircles::WalkCircle(clip, {12, 12}, 11, record);
  ycircles::WalkFilledCircle(clip, {20, 18}, 6, record);
  constexpr uint32_t kGrey = 0x80406080u;
  for (int32_t mode = 0; mode <= 27; ++mode) {
    Board b(kGrey, 30);
    b.drawer.SetClipRect(clip);
    b.drawer.Circle({12, 12}, 11, 0xC0C02080u, mode);
    b.drawer.FillCircle({20, 18}, 6, 0xC0C02080u, mode);
    testutil::ExpectChangesOnlyAtSites(b.bitmap, kGrey, sites, mode);
  }
}

}  // namespace
