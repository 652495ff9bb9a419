// The line geometry: the two clips and the sites of the integer and float walks.
#include "gui/raster/ylinewalk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

namespace {

using Site = std::tuple<int32_t, int32_t, uint32_t>;

// Stores each callback call in the order it arrives, so a comparison with a table checks order and
// repeated pixels as well as coverage.
std::vector<Site> IntegerSites(YRect clip, YPoint a, YPoint b) {
  std::vector<Site> sites;
  ylines::WalkLine(clip, a, b,
                   [&](int32_t x, int32_t y, uint32_t c) { sites.emplace_back(x, y, c); });
  return sites;
}

std::vector<Site> FloatSites(YRect clip, YPointF a, YPointF b) {
  std::vector<Site> sites;
  ylines::WalkLineF(clip, a, b,
                    [&](int32_t x, int32_t y, uint32_t c) { sites.emplace_back(x, y, c); });
  return sites;
}

// One row of the integer clip table. q1 and q2 are the expected ends after the clip and are read
// only when visible is true, so rejected rows leave them empty.
struct ClipCase {
  YRect rect;
  YPoint p1, p2;
  bool visible;
  YPoint q1, q2;
};

TEST(LineClip, IntegerCutsTruncateTowardZeroInTheFixedEdgeOrder) {
  // The ends come back ordered by x: (5,6)-(1,2) returns as (1,2)-(5,6). For (10,1)-(-3,6) the
  // slope is -5/13. The left cut is 6 - 15/13 and the right cut 1 + 15/13, and as 15/13 truncates
  // to 1 they land on (0,5) and (7,2). Rounding each cut down instead would give y = 4 on the
  // left.
  const ClipCase cases[] = {
      {{0, 0, 7, 7}, {1, 2}, {5, 6}, true, {1, 2}, {5, 6}},
      {{0, 0, 7, 7}, {5, 6}, {1, 2}, true, {1, 2}, {5, 6}},
      {{0, 0, 7, 7}, {7, 0}, {7, 7}, true, {7, 0}, {7, 7}},
      {{0, 0, 7, 7}, {-5, -3}, {10, 12}, true, {0, 2}, {5, 7}},
      {{0, 0, 7, 7}, {10, 1}, {-3, 6}, true, {0, 5}, {7, 2}},
      {{0, 0, 99, 49}, {-37, 61}, {140, -23}, true, {0, 44}, {91, 0}},
      {{0, 0, 7, 7}, {-1, 0}, {-1, 7}, false, {}, {}},
      {{0, 0, 7, 7}, {0, -2}, {7, -2}, false, {}, {}},
      {{0, 0, -1, -1}, {0, 0}, {0, 0}, false, {}, {}},
      {{3, 0, 3, 9}, {3, -5}, {3, 20}, true, {3, 0}, {3, 9}},
      // Ends 100,000 px apart: 32-bit products would wrap and cut at (49, 0).
      {{0, 0, 99, 99}, {-100000, -100000}, {50, 50}, true, {0, 0}, {50, 50}},
      {{0, 0, 99, 99}, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, true, {0, 0}, {99, 99}},
  };
  for (const ClipCase& c : cases) {
    // The clip rewrites both points in place, so it gets copies and the table row stays intact for
    // the trace message.
    YPoint p1 = c.p1, p2 = c.p2;
    SCOPED_TRACE(testing::Message() << c.p1.x << "," << c.p1.y << " " << c.p2.x << "," << c.p2.y);
    ASSERT_EQ(ClipSegmentToRect(c.rect, p1, p2), c.visible);
    // A rejected segment has no defined ends to compare here, so just the return value counts.
    if (!c.visible) continue;
    EXPECT_EQ(p1, c.q1);
    EXPECT_EQ(p2, c.q2);
  }
}

TEST(LineClip, FloatClipOrdersByXAndRejectsRectanglesWithoutExtent) {
  // The same segment as in the integer table, given right to left. The call swaps the ends, so a
  // holds the left cut afterwards.
  YPointF a{10, 1}, b{-3, 6};
  ASSERT_TRUE(ClipSegmentToRectF({0, 0, 7, 7}, a, b));
  EXPECT_DOUBLE_EQ(a.x, 0);
  // x = 0 lies 3 px right of (-3,6), so y drops by 3 * 5/13 and the fraction is kept: about 4.846
  // where the integer clip gives 5.
  EXPECT_DOUBLE_EQ(a.y, 6 - 15.0 / 13);
  EXPECT_DOUBLE_EQ(b.x, 7);
  EXPECT_DOUBLE_EQ(b.y, 1 + 5.0 * 3 / 13);
  // The integer clip with left = right passes a vertical segment; converted, it passes nothing.
  YPoint i1{5, 0}, i2{5, 9};
  EXPECT_TRUE(ClipSegmentToRect({5, 0, 5, 99}, i1, i2));
  YPointF f1{5, 0}, f2{5, 9};
  EXPECT_FALSE(ClipSegmentToRectF({5, 0, 5, 99}, f1, f2));
}

TEST(IntegerLineWalk, WorkedExampleAndItsReverse) {
  // The line rises 1/4 row per column. Column 1 is at y = 0.25 and splits 255 into 191 for row 0
  // and 64 for row 1. At column 2 the halves are 127 and 128, with row 1 listed first, and from
  // there the upper-numbered row leads. Each pair sums to 255, and a column that lies exactly on a
  // row has a single site.
  const std::vector<Site> expected = {{0, 0, 255}, {1, 0, 191}, {1, 1, 64}, {2, 1, 127},
                                      {2, 0, 128}, {3, 1, 191}, {3, 0, 64}, {4, 1, 255}};
  EXPECT_EQ(IntegerSites({0, 0, 9, 9}, {0, 0}, {4, 1}), expected);
  // Swapping the ends must give the same list in the same order, not merely the same pixels.
  EXPECT_EQ(IntegerSites({0, 0, 9, 9}, {4, 1}, {0, 0}), expected);
}

TEST(IntegerLineWalk, AxisAndDiagonalLinesHaveFullCoverageOnly) {
  const YRect clip{0, 0, 9, 9};
  // The expected count is the longer of the two distances plus one: (2,7)-(2,1) gives 6 + 1 = 7,
  // and a line whose ends coincide gives one pixel.
  for (const auto& [a, b, count] :
       {std::tuple{YPoint{0, 0}, YPoint{3, 0}, 4}, std::tuple{YPoint{2, 7}, YPoint{2, 1}, 7},
        std::tuple{YPoint{0, 0}, YPoint{5, 5}, 6}, std::tuple{YPoint{6, 0}, YPoint{0, 6}, 7},
        std::tuple{YPoint{4, 4}, YPoint{4, 4}, 1}}) {
    const std::vector<Site> sites = IntegerSites(clip, a, b);
    // The exact count also proves that no neighbour with coverage 0 is reported. It is an ASSERT
    // because the coverage loop below would say little about a list of the wrong length.
    ASSERT_EQ(static_cast<int>(sites.size()), count);
    for (const Site& s : sites) EXPECT_EQ(std::get<2>(s), 255u);
  }
}

TEST(IntegerLineWalk, YMajorPairsAndNeighboursOutsideTheClip) {
  // The transpose of the worked example steps along y with the pair across x.
  const std::vector<Site> expected = {{0, 0, 255}, {0, 1, 191}, {1, 1, 64}, {1, 2, 127},
                                      {0, 2, 128}, {1, 3, 191}, {0, 3, 64}, {1, 4, 255}};
  EXPECT_EQ(IntegerSites({0, 0, 9, 9}, {0, 0}, {1, 4}), expected);
  // Clipped to column 1 only: the cut ends are full, the pair's neighbour in column 0 is gone.
  for (const Site& s : IntegerSites({1, 0, 1, 9}, {0, 0}, {1, 4})) EXPECT_EQ(std::get<0>(s), 1);
}

TEST(FloatLineWalk, SampleTablesOfTheWalk) {
  const YRect clip{0, 0, 99, 99};
  struct Case {
    YPointF a, b;
    std::vector<Site> sites;
  };
  // Samples start at the smaller x and go one pixel at a time, so 2 to 4.5 stops at 4. An end
  // between pixels spreads over four: at (10.25,20.75) column 11 gets 255 * 0.25, of which row 21
  // takes 255 * 0.25 * 0.75 = 47.8, cut to 47, and row 20 the remaining 16. Such a sample can
  // total 254, as here.
  const Case cases[] = {
      {{2, 3}, {5, 3}, {{2, 3, 255}, {3, 3, 255}, {4, 3, 255}, {5, 3, 255}}},
      {{2, 3}, {4.5, 3}, {{2, 3, 255}, {3, 3, 255}, {4, 3, 255}}},
      {{5, 3}, {2, 3}, {{2, 3, 255}, {3, 3, 255}, {4, 3, 255}, {5, 3, 255}}},
      {{2, 3.5}, {3, 3.5}, {{2, 4, 127}, {2, 3, 128}, {3, 4, 127}, {3, 3, 128}}},
      {{10.25, 20.75}, {10.25, 20.75}, {{11, 21, 47}, {11, 20, 16}, {10, 21, 143}, {10, 20, 48}}},
      {{10.5, 10.5}, {10.5, 10.5}, {{11, 11, 63}, {11, 10, 64}, {10, 11, 63}, {10, 10, 64}}},
      {{-10, 5}, {2, 5}, {{0, 5, 255}, {1, 5, 255}, {2, 5, 255}}},
      // On the bottom row the row below gets nothing.
      {{97, 99}, {99, 99}, {{97, 99, 255}, {98, 99, 255}, {99, 99, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y);
    EXPECT_EQ(FloatSites(clip, c.a, c.b), c.sites);
  }
}

TEST(FloatLineWalk, DiagonalSamplesOverlap) {
  // Samples lie one pixel apart along the line, not along x, so each moves 0.707 on both axes. The
  // sample at 1.707 adds 22 to (1,1) after the first gave it 255, and gives 127 to (2,2). The
  // next, at 2.414, adds 88 to (2,2). A sink therefore has to cope with several writes to one
  // pixel.
  const std::vector<Site> sites = FloatSites({0, 0, 99, 99}, {1, 1}, {3, 3});
  std::vector<uint32_t> at11, at22;
  for (const auto& [x, y, c] : sites) {
    if (x == 1 && y == 1) at11.push_back(c);
    if (x == 2 && y == 2) at22.push_back(c);
  }
  EXPECT_EQ(at11, (std::vector<uint32_t>{255, 22}));
  EXPECT_EQ(at22, (std::vector<uint32_t>{127, 88}));
}

TEST(FloatLineWalk, NearVerticalWalksUpFromTheSmallerY) {
  const std::vector<Site> up = FloatSites({0, 0, 99, 99}, {10, 50}, {10.04, 10});
  ASSERT_GE(up.size(), 2u);
  // The walk begins at y = 10 although the first end given is at y = 50. There x is 10.04, so
  // column 11 gets 255 * 0.04 = 10.2, cut to 10, and column 10 the other 245.
  EXPECT_EQ(up[0], (Site{11, 10, 10}));
  EXPECT_EQ(up[1], (Site{10, 10, 245}));
  const std::vector<Site> down = FloatSites({0, 0, 99, 99}, {10, 10}, {10, 20});
  const std::vector<Site> reversed = FloatSites({0, 0, 99, 99}, {10, 20}, {10, 10});
  EXPECT_EQ(down, reversed);
  // Rows 10 to 20 inclusive, one site each, since a whole x leaves nothing for the neighbouring
  // column.
  EXPECT_EQ(down.size(), 11u);
}

TEST(FloatLineWalk, HostileEndsFinishInsideTheClip) {
  const YRect clip{0, 0, 99, 99};
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Covers ends whose squared length overflows a double, NaN, infinite ends, and a nearly vertical
  // line of enormous height.
  const YPointF hostile[][2] = {{{-1e200, -1e200}, {50, 50}}, {{-1e300, 3}, {1e300, 4}},
                                {{nan, 5}, {50, 50}},         {{0, -inf}, {0, inf}},
                                {{-1e9, -1e9}, {1e9, 1e9}},   {{5, -1e200}, {5.0001, 1e200}}};
  for (const auto& segment : hostile) {
    const std::vector<Site> sites = FloatSites(clip, segment[0], segment[1]);
    // The clip's diagonal is about 140 px and a sample touches at most four pixels, so 808 sites
    // leave room to spare. A walk along the unclipped length would go far beyond that.
    EXPECT_LE(sites.size(), 4u * 202);
    for (const auto& [x, y, c] : sites) EXPECT_TRUE(ylines::Inside(clip, x, y));
  }
  // A one-column clip lets no float line through.
  EXPECT_TRUE(FloatSites({5, 0, 5, 99}, {0, 5}, {9, 5}).empty());
}

}  // namespace
