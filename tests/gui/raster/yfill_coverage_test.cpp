// The anti-aliased fills beside cairo's: filled circles, rounded rectangles and polygons cover
// the same area (intersection over union of the coverages at least 0.98), and every pixel
// that cairo covers fully or not at all is covered the same here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gui/raster/ydrawertoybitmap.h"
#include "reference_script.h"

namespace {

constexpr int32_t kSize = 440;

using Coverage = std::vector<std::vector<int32_t>>;

// What the drawer paints in Copy mode with an opaque colour: the alpha byte is the coverage.
Coverage Ours(const std::function<void(YDrawerToYBitmap&)>& draw) {
  YBitmap bitmap({kSize, kSize});
  YDrawerToYBitmap drawer(&bitmap);
  drawer.FillRectangle({0, 0, kSize - 1, kSize - 1}, 0, 12);
  draw(drawer);
  Coverage c(kSize, std::vector<int32_t>(kSize));
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x) c[y][x] = static_cast<int32_t>(bitmap.PixelAt(x, y) >> 24);
  return c;
}

struct Case {
  std::string name;
  std::function<void(YDrawerToYBitmap&)> draw;
  // The same shape in cairo's coordinates, where pixel x spans x to x + 1: a pixel position
  // here is a pixel centre there, and a disc of radius r reaches to r + 0.5.
  std::string cairo;
  double minimumIou = 0.98;
};

struct Agreement {
  double iou = 0;      // of the coverages: the sum of the smaller over the sum of the larger
  double maskIou = 0;  // of the pixels covered at least half
  int32_t interiorMismatches = 0;
};

Agreement Compare(const Coverage& ours, const Coverage& theirs) {
  Agreement a;
  double both = 0, either = 0, maskBoth = 0, maskEither = 0;
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x) {
      const int32_t p = ours[y][x], q = theirs[y][x];
      both += std::min(p, q);
      either += std::max(p, q);
      maskBoth += p >= 128 && q >= 128;
      maskEither += p >= 128 || q >= 128;
      if ((q == 255 || q == 0) && p != q) ++a.interiorMismatches;
    }
  a.iou = either > 0 ? both / either : 0;
  a.maskIou = maskEither > 0 ? maskBoth / maskEither : 0;
  return a;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  const auto number = [](double v) { return testutil::Number(v); };
  for (int32_t r : {10, 20, 57, 100, 200}) {
    const YPoint c{219 - r / 3, 220 + r / 7};
    cases.push_back(
        {"disc " + std::to_string(r),
         [=](YDrawerToYBitmap& d) { d.FillCircle(c, r, 0xFFFFFFFFu, 12); },
         "circle " + number(c.x + 0.5) + " " + number(c.y + 0.5) + " " + number(r + 0.5)});
  }
  struct Round {
    YRect rect;
    int32_t radius;
  };
  for (const Round& q : {Round{{10, 20, 49, 39}, 6}, Round{{30, 40, 329, 179}, 24},
                         Round{{5, 5, 404, 204}, 90}, Round{{100, 100, 139, 399}, 200}}) {
    const int32_t r =
        std::min({q.radius, (q.rect.right - q.rect.left) / 2, (q.rect.bottom - q.rect.top) / 2});
    cases.push_back(
        {"rounded rectangle radius " + std::to_string(q.radius),
         [=](YDrawerToYBitmap& d) { d.FillRoundRectangle(q.rect, q.radius, 0xFFFFFFFFu, 12); },
         "roundrect " + number(q.rect.left) + " " + number(q.rect.top) + " " +
             number(q.rect.right + 1) + " " + number(q.rect.bottom + 1) + " " + number(r + 0.5)});
  }
  // Polygons cover the pixels whose positions lie inside or on the outline; cairo's outline
  // through the same pixel centres.
  const auto polygon = [&](const std::string& name, const std::vector<YPoint>& points,
                           double minimumIou = 0.98) {
    std::string text = "polygon";
    for (const YPoint& p : points) text += " " + number(p.x + 0.5) + " " + number(p.y + 0.5);
    cases.push_back({name,
                     [=](YDrawerToYBitmap& d) {
                       YPointArray list;
                       for (const YPoint& p : points) list.Add(p);
                       d.FillPolygon(list, 0xFFFFFFFFu, 12, YPoint{0, 0});
                     },
                     text, minimumIou});
  };
  for (int32_t radius : {20, 60, 200}) {
    std::vector<YPoint> ring;
    for (int32_t k = 0; k < 64; ++k) {
      const double a = 2 * M_PI * k / 64;
      ring.push_back({static_cast<int32_t>(std::lround(220 + radius * std::cos(a))),
                      static_cast<int32_t>(std::lround(220 + radius * 0.8 * std::sin(a)))});
    }
    // The hard edge includes the pixels on the outline, half of which cairo covers by less
    // than half: about one pixel in 25 of a polygon 40 pixels across.
    polygon("64-point polygon " + std::to_string(radius), ring, radius < 50 ? 0.95 : 0.98);
  }
  std::vector<YPoint> star;
  for (int32_t k = 0; k < 5; ++k) {
    const double a = -M_PI / 2 + k * 4 * M_PI / 5;
    star.push_back({static_cast<int32_t>(std::lround(220 + 180 * std::cos(a))),
                    static_cast<int32_t>(std::lround(220 + 180 * std::sin(a)))});
  }
  polygon("star", star);
  polygon("triangle", {{30, 400}, {410, 330}, {200, 25}});
  return cases;
}

TEST(FillCoverage, CirclesRoundedRectanglesAndPolygonsAgreeWithCairo) {
  const std::vector<Case> cases = Cases();
  std::ostringstream input;
  for (const Case& c : cases) input << kSize << ' ' << kSize << ' ' << c.cairo << '\n';
  std::istringstream output(testutil::RunReference("cairo_shapes.py", {}, input.str()));
  for (const Case& c : cases) {
    Coverage theirs;
    std::string line;
    while (std::getline(output, line) && !line.empty()) {
      std::vector<int32_t> row;
      for (double v : testutil::ParseNumbers(line)) row.push_back(static_cast<int32_t>(v));
      theirs.push_back(row);
    }
    ASSERT_EQ(theirs.size(), static_cast<size_t>(kSize)) << c.name;
    const Agreement a = Compare(Ours(c.draw), theirs);
    std::printf("%-30s IoU %.4f, of the masks %.4f, %d interior pixels differ\n", c.name.c_str(),
                a.iou, a.maskIou, a.interiorMismatches);
    EXPECT_GE(a.iou, c.minimumIou) << c.name;
    EXPECT_EQ(a.interiorMismatches, 0) << c.name;
  }
}

}  // namespace
