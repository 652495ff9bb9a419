// The circle walks: the outline's sites and alphas, the disc's coverage maps, their clipped
// variants and the radii where single precision breaks the outline's closing step.
#include "gui/raster/ycirclewalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Offset = std::pair<int32_t, int32_t>;
using Site = std::tuple<int32_t, int32_t, uint32_t>;

// Wider than the largest radius drawn in full here, 42973, so the clip cuts nothing away.
constexpr YRect kWide{-100000, -100000, 100000, 100000};

// Returns the sites in the order of the walk, relative to the centre. Tests that look at the first
// sites depend on that order.
std::vector<Site> Outline(YRect clip, YPoint c, int32_t r) {
  std::vector<Site> sites;
  ycircles::WalkCircle(clip, c, r, [&](int32_t x, int32_t y, uint32_t a) {
    sites.emplace_back(x - c.x, y - c.y, a);
  });
  return sites;
}

// Offsets with the alphas they got, in order; a pixel visited twice shows two alphas.
std::map<Offset, std::vector<uint32_t>> ByPixel(const std::vector<Site>& sites) {
  std::map<Offset, std::vector<uint32_t>> map;
  for (const auto& [x, y, a] : sites) map[{x, y}].push_back(a);
  return map;
}

// Alpha expected at every pixel of an eight-fold symmetric class.
void ExpectClass(const std::map<Offset, std::vector<uint32_t>>& map, int32_t p, int32_t q,
                 uint32_t alpha) {
  // Classes on an axis or a diagonal have only four pixels, so some offsets are looked up twice,
  // which does no harm: (0, 1) gives (0, 1), (0, -1), (1, 0) and (-1, 0).
  for (int32_t sx : {-1, 1})
    for (int32_t sy : {-1, 1})
      for (const Offset& o : {Offset{sx * p, sy * q}, Offset{sx * q, sy * p}}) {
        auto it = map.find(o);
        // ASSERT leaves only this helper, so the calling test goes on with its next class.
        ASSERT_NE(it, map.end()) << o.first << "," << o.second;
        EXPECT_EQ(it->second, std::vector<uint32_t>{alpha}) << o.first << "," << o.second;
      }
}

TEST(CircleWalk, SiteCountsOfFullyVisibleCircles) {
  // The counts add up by symmetry. Radius 2 has 4 axis pixels, 4 of class (1, 1) and 8 of class
  // (1, 2), which makes 16.
  const std::pair<int32_t, size_t> counts[] = {{1, 8},    {2, 16},   {3, 32},   {4, 40},    {5, 56},
                                               {10, 112}, {20, 224}, {50, 560}, {100, 1128}};
  for (const auto& [r, n] : counts) {
    const auto sites = Outline(kWide, {0, 0}, r);
    EXPECT_EQ(sites.size(), n) << r;
    EXPECT_EQ(ByPixel(sites).size(), n) << "a pixel plotted twice at r = " << r;
  }
}

TEST(CircleWalk, AlphaTablesOfSmallRadii) {
  const auto r2 = Outline(kWide, {0, 0}, 2);
  EXPECT_EQ(std::vector<Site>(r2.begin(), r2.begin() + 4),
            (std::vector<Site>{{0, 2, 255}, {0, -2, 255}, {2, 0, 255}, {-2, 0, 255}}));
  // Radius, then the symmetric class (p, q) and the alpha of each of its pixels.
  const std::tuple<int32_t, int32_t, int32_t, uint32_t> classes[] = {
      {1, 0, 1, 255}, {1, 1, 1, 0},   {2, 1, 2, 186}, {2, 1, 1, 69},  {3, 0, 3, 255},
      {3, 1, 3, 211}, {3, 1, 2, 44},  {3, 2, 3, 60},  {3, 2, 2, 195}, {4, 1, 4, 222},
      {4, 1, 3, 33},  {4, 2, 4, 118}, {4, 2, 3, 137}, {4, 3, 3, 164}, {5, 3, 4, 255},
      {5, 3, 5, 0},   {5, 4, 4, 0}};
  // The alphas follow the root's fraction. For r = 2 and p = 1 the root of 3 is 1.732, so the
  // outer pixel (1, 2) gets 0.732 * 255 = 186 and the inner one (1, 1) the remaining 69. A whole
  // root, as 4 for r = 5 and p = 3, gives 255 and 0.
  for (const auto& [r, p, q, alpha] : classes) {
    SCOPED_TRACE(testing::Message() << "r = " << r);
    ExpectClass(ByPixel(Outline(kWide, {0, 0}, r)), p, q, alpha);
  }
  // The four axis sites are still reported when they coincide, so a blending caller hits the
  // centre four times.
  EXPECT_EQ(Outline(kWide, {0, 0}, 0).size(), 4u);
}

TEST(CircleWalk, NegativeRadiiAndClippedCircles) {
  const YRect clip{0, 0, 100, 100};
  const auto neg = Outline(clip, {50, 50}, -4);
  // Comparing by pixel leaves out the order, which differs between the two signs: the first site
  // is (0, r), so it lies at -4 for the negative radius.
  EXPECT_EQ(ByPixel(neg), ByPixel(Outline(clip, {50, 50}, 4)));
  EXPECT_EQ(std::get<1>(neg[0]), -4);
  // A negative radius is not clipped site by site like a positive one: once the circle crosses the
  // clip's edge, it yields nothing. With radius 4 the same circle keeps 19 of its 40 sites.
  EXPECT_TRUE(Outline(clip, {2, 2}, -4).empty());
  EXPECT_EQ(Outline(clip, {2, 2}, 4).size(), 19u);
  const YRect screen{0, 0, 99, 99};
  // The circle's rightmost column is -20 + 10 = -10, left of the clip; in the next case it is 5,
  // so part of the circle shows.
  EXPECT_TRUE(Outline(screen, {-20, 5}, 10).empty());
  EXPECT_EQ(Outline(screen, {-5, 5}, 10).size(), 30u);
  // Sites on the clip's edges are drawn.
  EXPECT_EQ(Outline({0, 0, 4, 4}, {0, 0}, 4).front(), (Site{0, 4, 255}));
}

TEST(CircleWalk, RadiiWhoseRootDropsTwoPixelsStillPlotEachPixelOnce) {
  // The squares of these radii are far above 16777216, up to which a float holds every whole
  // number, so the root can come out rounded.
  for (int32_t r : {24765, 39610, 42973}) {
    std::vector<int64_t> keys;
    ycircles::WalkCircle(kWide, {0, 0}, r, [&](int32_t x, int32_t y, uint32_t) {
      // One sortable key a pixel: y stays far below 2^19 in size, so two different pixels cannot
      // share a key. The product needs 64 bits.
      keys.push_back(static_cast<int64_t>(x) * (1 << 20) + y);
    });
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << r;
  }
  // Past the 32-bit products the outline draws nothing, and does so at once.
  EXPECT_TRUE(Outline(kWide, {0, 0}, 46341).empty());
  // 46341 squared is 2147488281, just over INT32_MAX, while 46340 squared still fits. INT32_MIN is
  // tried as well because it has no positive counterpart in 32 bits.
  EXPECT_TRUE(Outline(kWide, {0, 0}, INT32_MIN).empty());
}

std::map<Offset, uint32_t> Disc(YRect clip, YPoint c, int32_t r) {
  std::map<Offset, uint32_t> map;
  ycircles::WalkFilledCircle(clip, c, r, [&](int32_t x, int32_t y, uint32_t k) {
    // emplace refuses a key it already holds, so a second visit to a pixel fails the test at once.
    EXPECT_TRUE(map.emplace(Offset{x - c.x, y - c.y}, k).second) << "visited twice";
  });
  return map;
}

// The map sorts by x first, so the coverages of row offset i come out from left to right.
std::vector<uint32_t> Row(const std::map<Offset, uint32_t>& disc, int32_t i) {
  std::vector<uint32_t> row;
  for (const auto& [o, k] : disc)
    if (o.second == i) row.push_back(k);
  return row;
}

TEST(DiscWalk, CoverageMapsOfSmallRadii) {
  const YRect clip{0, 0, 99, 99};
  // Unlike the outline, a disc of radius 0 or less has no sites at all.
  EXPECT_TRUE(Disc(clip, {20, 20}, 0).empty());
  EXPECT_TRUE(Disc(clip, {20, 20}, -3).empty());
  const auto d1 = Disc(clip, {20, 20}, 1);
  // End coverages fit (r + 1 - distance) * 255, rounded. The corner of radius 1 lies 1.414 away,
  // which gives 0.586 * 255 = 149.
  EXPECT_EQ(Row(d1, -1), (std::vector<uint32_t>{149, 255, 149}));
  EXPECT_EQ(Row(d1, 0), (std::vector<uint32_t>{255, 255, 255}));
  EXPECT_EQ(Row(d1, 1), (std::vector<uint32_t>{149, 255, 149}));
  const auto d2 = Disc(clip, {20, 20}, 2);
  EXPECT_EQ(d2.size(), 21u);
  EXPECT_EQ(Row(d2, -2), (std::vector<uint32_t>{195, 255, 195}));
  EXPECT_EQ(Row(d2, 1), (std::vector<uint32_t>{195, 255, 255, 255, 195}));
  const auto d3 = Disc(clip, {20, 20}, 3);
  EXPECT_EQ(d3.size(), 45u);
  EXPECT_EQ(Row(d3, 3), (std::vector<uint32_t>{101, 214, 255, 214, 101}));
  EXPECT_EQ(Row(d3, -2), (std::vector<uint32_t>{101, 255, 255, 255, 255, 255, 101}));
  EXPECT_EQ(Row(d3, -1), (std::vector<uint32_t>{214, 255, 255, 255, 255, 255, 214}));
  const auto d4 = Disc(clip, {20, 20}, 4);
  EXPECT_EQ(d4.size(), 69u);
  EXPECT_EQ(Row(d4, -4), (std::vector<uint32_t>{135, 224, 255, 224, 135}));
  EXPECT_EQ(Row(d4, -3).front(), 193u);
  EXPECT_EQ(Row(d4, 2).front(), 135u);
  EXPECT_EQ(Row(d4, 1).back(), 224u);
}

TEST(DiscWalk, FirstAndLastRowsOfClippedDiscs) {
  const std::vector<uint32_t> top = {116, 192, 239, 255, 239, 192, 116};
  const std::vector<uint32_t> middle = {101, 255, 255, 255, 255, 255, 255, 255, 255, 255, 101};
  // Row 7 or -7 when the clip hides the row beyond it. As the outermost visible row it gets its
  // own coverage at every pixel, so the offsets -4 and 4 show 239 where the whole disc has 255.
  const std::vector<uint32_t> own = {101, 239, 255, 255, 255, 255, 255, 255, 255, 239, 101};
  const auto whole = Disc({0, 0, 99, 99}, {20, 20}, 8);
  EXPECT_EQ(Row(whole, -8), top);
  EXPECT_EQ(Row(whole, -7), middle);
  // Column offset -4 of row -7 lies between a row's ends; its mirror ends row -4.
  EXPECT_EQ(whole.at({-4, -7}), 255u);
  EXPECT_EQ(whole.at({-7, -4}), 239u);
  EXPECT_EQ(Row(Disc({0, 13, 99, 99}, {20, 20}, 8), -7), own);
  EXPECT_EQ(Row(Disc({0, 0, 99, 27}, {20, 20}, 8), 7), own);
  const auto below = Disc({0, 27, 99, 99}, {20, 20}, 8);
  // Here row 7 is the first one visible, but row 8 is still drawn beyond it, so it keeps the
  // values of an inner row.
  EXPECT_EQ(Row(below, 7), middle);
  EXPECT_EQ(Row(below, 8), top);
  // A side edge that cuts a span makes the pixel on it an end with its own coverage.
  const auto cut = Disc({20, 0, 99, 99}, {20, 20}, 8);
  EXPECT_EQ(Row(cut, -7).front(), ycircles::RimCoverage(8, -7, 0));
  EXPECT_TRUE(Disc({0, 0, 99, 99}, {-30, 20}, 8).empty());
  EXPECT_TRUE(Disc({5, 5, 4, 4}, {20, 20}, 8).empty());
}

TEST(DiscWalk, HugeRadiiStayInsideTheClipAndFinish) {
  const YRect clip{0, 0, 63, 63};
  for (int32_t r : {24765, 39610, 42973, 46341, INT32_MAX}) {
    const auto disc = Disc(clip, {32, 32}, r);
    // The clip lies deep inside each of these discs, so every one of its 64 * 64 pixels is
    // visited, and Disc checks that none comes twice. Radii at which the outline gives up still
    // fill.
    EXPECT_EQ(disc.size(), 64u * 64u) << r;
  }
}

}  // namespace
