// The filled shapes paint their runs of full coverage as whole rows; every pixel must come out
// as the rule gives it site by site, in every mode and at the alphas where the rows take their
// shortcuts (0, 255) and where they mix.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/raster/yblendrules.h"
#include "gui/raster/ycirclewalk.h"
#include "gui/raster/ydrawertoybitmap.h"
#include "gui/raster/ypolygonfill.h"
#include "gui/raster/yroundrectwalk.h"

namespace {

constexpr int32_t kSize = 96;
// The bounds are inclusive. The rounded rectangle spans columns 0 to 95, so the clip cuts both its
// sides, at 3 and at 90, while the disc, columns 4 to 86 and rows 9 to 91, fits inside.
constexpr YRect kClip{3, 2, 90, 93};

using Sink = std::function<void(int32_t, int32_t, uint32_t)>;

// draw paints through the drawer; walk hands the sites of the same figure to a sink with their
// coverage. Both need the same geometry, or the comparison says nothing about the painting.
struct Shape {
  std::string name;
  std::function<void(YDrawerToYBitmap&, YColor, int32_t)> draw;
  std::function<void(const Sink&)> walk;
};

// Odd rows are forced opaque; even rows keep whatever alpha the wrapping unsigned arithmetic
// gives, so the modes also meet translucent destinations.
YBitmap Ground() {
  YBitmap b({kSize, kSize});
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x)
      b.PixelAt(x, y) =
          static_cast<uint32_t>(x * 2654435761u ^ y * 40503u) | (y & 1 ? 0xFF000000u : 0);
  return b;
}

TEST(SiteSpans, FilledShapesEqualTheirSitesPaintedOneByOne) {
  // The outline crosses itself: the closing edge from 60,40 to 10,5 cuts the one from 85,20 to
  // 40,50, so the edge on a run's left becomes the one on its right.
  const std::vector<YPoint> outline = {{10, 5}, {85, 20}, {40, 50}, {88, 88}, {6, 70}, {60, 40}};
  const std::vector<Shape> shapes = {
      {"disc",
       [](YDrawerToYBitmap& d, YColor c, int32_t m) {
         d.FillCircle({45, 50}, 41, c, m);
       },
       [](const Sink& s) {
         ycircles::WalkFilledCircle(kClip, {45, 50}, 41, s);
       }},
      {"rounded rectangle",
       [](YDrawerToYBitmap& d, YColor c, int32_t m) {
         d.FillRoundRectangle({0, 8, 95, 80}, 17, c, m);
       },
       [](const Sink& s) {
         yroundrects::WalkFilledRoundRectangle(kClip, {0, 8, 95, 80}, 17, s);
       }},
      {"polygon",
       [&](YDrawerToYBitmap& d, YColor c, int32_t m) {
         YPointArray points;
         for (const YPoint& p : outline) points.Add(p);
         d.FillPolygon(points, c, m, YPoint{0, 0});
       },
       [&](const Sink& s) {
         YPolygonEdgeList edges;
         ypolygons::AddOutline(
             edges, [&](int32_t i) { return outline[i]; }, static_cast<int32_t>(outline.size()));
         ypolygons::FillEdges(kClip, edges, s);
       }},
  };
  for (const Shape& shape : shapes)
    for (int32_t mode = 1; mode <= 26; ++mode)
      for (YColor colour : {0xC0336699u, 0xFF336699u, 0x00336699u, 0x01FFFFFFu}) {
        // Fresh grounds for each combination keep one mode's result from feeding the next.
        YBitmap drawn = Ground(), expected = Ground();
        YDrawerToYBitmap drawer(&drawn);
        drawer.SetClipRect(kClip);
        shape.draw(drawer, colour, mode);
        shape.walk([&](int32_t x, int32_t y, uint32_t c) {
          // The rule runs even where the effective alpha is 0, because a mode may still write
          // there.
          yblend::BlendByMode(mode, expected.PixelAt(x, y), colour,
                              yblend::EffectiveAlpha(colour >> 24, c));
        });
        // The whole bitmap is compared, not just the clip, so a row that runs past column 90 fails
        // too.
        for (int32_t y = 0; y < kSize; ++y)
          for (int32_t x = 0; x < kSize; ++x)
            ASSERT_EQ(drawn.PixelAt(x, y), expected.PixelAt(x, y))
                << shape.name << " mode " << mode << " colour " << std::hex << colour << std::dec
                << " at " << x << "," << y;
      }
}

}  // namespace
