// The scan-line fill: spans by the non-zero winding rule, clipping, the order it leaves the
// edges in, and outlines far outside the int16 range and above the clip.
#include "gui/raster/ypolygonfill.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "reference_script.h"

namespace {

using Pixels = std::set<std::pair<int32_t, int32_t>>;

Pixels Fill(const YRect& clip, const std::vector<YPoint>& points, YPoint offset = {}) {
  YPolygonEdgeList edges;
  ypolygons::AddOutline(
      edges,
      [&](int32_t i) {
        return YPoint{points[i].x + offset.x, points[i].y + offset.y};
      },
      static_cast<int32_t>(points.size()));
  Pixels painted;
  ypolygons::FillEdges(clip, edges, [&](int32_t x, int32_t y, uint32_t c) {
    EXPECT_EQ(c, 255u);
    EXPECT_TRUE(painted.emplace(x, y).second) << "painted twice: " << x << "," << y;
  });
  return painted;
}

Pixels Block(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Pixels p;
  for (int32_t y = top; y <= bottom; ++y)
    for (int32_t x = left; x <= right; ++x) p.emplace(x, y);
  return p;
}

Pixels Row(const Pixels& p, int32_t y) {
  Pixels row;
  for (const auto& q : p)
    if (q.second == y) row.insert(q);
  return row;
}

constexpr YRect kClip{0, 0, 99, 99};

TEST(PolygonFill, RectanglesTrianglesAndFlatOutlines) {
  EXPECT_EQ(Fill(kClip, {{0, 0}, {10, 0}, {10, 5}, {0, 5}}), Block(0, 0, 10, 5));
  const Pixels triangle = Fill(kClip, {{5, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(Row(triangle, 0), Block(5, 0, 5, 0));
  EXPECT_EQ(Row(triangle, 10), Block(0, 10, 10, 10));
  EXPECT_TRUE(Fill(kClip, {{1, 4}, {9, 4}, {5, 4}}).empty());
  EXPECT_TRUE(Fill(kClip, {}).empty());
}

TEST(PolygonFill, StarCentreIsFilledByNonZeroWinding) {
  // The points of a star taken in star order: the pentagon in the middle winds twice.
  const Pixels star = Fill(kClip, {{50, 10}, {74, 84}, {12, 38}, {88, 38}, {26, 84}});
  EXPECT_TRUE(star.count({50, 55}));
  EXPECT_TRUE(star.count({50, 45}));
  EXPECT_FALSE(star.count({50, 90}));
}

TEST(PolygonFill, SliverPaintsOnePixelAtItsStart) {
  YPolygonEdge left{}, right{};
  left = {static_cast<int64_t>(3.2 * 65536), 3, 0, 3, 10, 1};
  right = {static_cast<int64_t>(3.7 * 65536), 4, 0, 4, 10, -1};
  Pixels painted;
  const auto sink = [&](int32_t x, int32_t y, uint32_t) { painted.emplace(x, y); };
  ypolygons::PaintSpans(kClip, {left, right}, 5, sink);
  EXPECT_EQ(painted, Block(4, 5, 4, 5));
}

TEST(PolygonFill, ClippedRowsEqualTheUnclippedOnes) {
  const std::vector<YPoint> outline = {{-30, -40}, {70, 5}, {20, 60}, {90, 95}, {-10, 80}};
  const Pixels whole = Fill({-200, -200, 200, 200}, outline);
  const YRect clips[] = {{0, 0, 99, 99}, {10, 20, 60, 70}, {0, 30, 5, 31}, {40, 0, 40, 99}};
  for (const YRect& c : clips) {
    Pixels expected;
    for (const auto& p : whole)
      if (p.first >= c.left && p.first <= c.right && p.second >= c.top && p.second <= c.bottom)
        expected.insert(p);
    Pixels clipped = Fill(c, outline);
    // A span cut by a side of the clip starts at that side: only span ends can move.
    EXPECT_EQ(clipped, expected) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
  }
  EXPECT_TRUE(Fill(kClip, {{0, 120}, {10, 120}, {10, 130}}).empty());
}

TEST(PolygonFill, EdgesAreLeftSortedByTopThenX) {
  YPolygonEdgeList edges;
  const std::vector<YPoint> p = {{8, 6}, {2, 0}, {9, 0}, {4, 6}, {0, 3}};
  ypolygons::AddOutline(
      edges, [&](int32_t i) { return p[i]; }, 5);
  ypolygons::FillEdges(kClip, edges, [](int32_t, int32_t, uint32_t) {});
  for (size_t i = 1; i < edges.size(); ++i) {
    const YPolygonEdge &a = edges[i - 1], &b = edges[i];
    EXPECT_TRUE(a.yTop < b.yTop || (a.yTop == b.yTop && a.x <= b.x));
  }
}

TEST(PolygonFill, FarAwayCornersFinishAndFillOnlyTheClip) {
  // Sides 40,000 px apart: a 32-bit 16.16 difference would sort them the wrong way round.
  EXPECT_EQ(Fill(kClip, {{-20000, 0}, {20000, 0}, {20000, 5}, {-20000, 5}}).size(), 600u);
  // Points 200,000 px apart: the diagonal side passes exactly through (y, y).
  EXPECT_EQ(Fill(kClip, {{-100000, -100000}, {100000, -100000}, {100000, 100000}}).size(), 5050u);
  // A corner at y = -1e9: the rows above the clip are not walked one by one.
  const Pixels tall = Fill(kClip, {{50, -1000000000}, {99, 99}, {0, 99}});
  EXPECT_EQ(Row(tall, 99).size(), 100u);
  EXPECT_EQ(Fill(kClip, {{INT32_MIN, INT32_MIN},
                         {INT32_MAX, INT32_MIN},
                         {INT32_MAX, INT32_MAX},
                         {INT32_MIN, INT32_MAX}}),
            Block(0, 0, 99, 99));
  // Two outlines with a row between them that no edge covers, both above the clip's top:
  // the walk ends at that row, as it does when it steps through every row.
  YPolygonEdgeList edges;
  const std::vector<YPoint> upper = {{0, -50}, {10, -50}, {10, -40}, {0, -40}};
  const std::vector<YPoint> lower = {{0, -30}, {10, -30}, {10, 10}, {0, 10}};
  ypolygons::AddOutline(
      edges, [&](int32_t i) { return upper[i]; }, 4);
  ypolygons::AddOutline(
      edges, [&](int32_t i) { return lower[i]; }, 4);
  int32_t painted = 0;
  ypolygons::FillEdges(kClip, edges, [&](int32_t, int32_t, uint32_t) { ++painted; });
  EXPECT_EQ(painted, 0);
  EXPECT_EQ(Fill(kClip, lower).size(), 11u * 11u);
}

}  // namespace

namespace {

constexpr int32_t kGrid = 48;

// The fill's rows as "0"/"1" text, in the form of the brute-force reference.
std::vector<std::string> FillRows(const std::vector<YPoint>& outline) {
  std::vector<std::string> rows(kGrid, std::string(kGrid, '0'));
  for (const auto& [x, y] : Fill({0, 0, kGrid - 1, kGrid - 1}, outline)) rows[y][x] = '1';
  return rows;
}

std::vector<std::vector<std::string>> WindingReference(
    const std::vector<std::vector<YPoint>>& outlines) {
  std::ostringstream input;
  for (const auto& outline : outlines) {
    input << kGrid << ' ' << kGrid;
    for (const YPoint& p : outline) input << ' ' << p.x << ' ' << p.y;
    input << '\n';
  }
  std::istringstream output(testutil::RunReference("polygon_winding.py", {}, input.str()));
  std::vector<std::vector<std::string>> all(outlines.size());
  std::string line;
  for (auto& rows : all) {
    while (std::getline(output, line) && !line.empty()) rows.push_back(line);
  }
  return all;
}

TEST(PolygonFill, AxisAlignedAndDiagonalOutlinesEqualTheWindingBruteForce) {
  const std::vector<std::vector<YPoint>> outlines = {
      {{3, 2}, {40, 2}, {40, 30}, {3, 30}},
      {{2, 2}, {30, 2}, {30, 10}, {12, 10}, {12, 40}, {2, 40}},
      // Two rectangles drawn as one outline that crosses itself, and one wound twice.
      {{5, 5}, {30, 5}, {30, 20}, {15, 20}, {15, 40}, {45, 40}, {45, 12}, {5, 12}},
      {{4, 4}, {20, 4}, {20, 20}, {4, 20}, {4, 4}, {20, 4}, {20, 20}, {4, 20}},
      {{24, 2}, {46, 24}, {24, 46}, {2, 24}},
      {{14, 2}, {34, 2}, {44, 12}, {44, 32}, {34, 42}, {14, 42}, {4, 32}, {4, 12}},
      {{10, 10}, {30, 30}, {10, 30}, {30, 10}},
  };
  const auto reference = WindingReference(outlines);
  for (size_t i = 0; i < outlines.size(); ++i) EXPECT_EQ(FillRows(outlines[i]), reference[i]) << i;
}

TEST(PolygonFill, OtherSlopesDifferFromTheBruteForceOnlyAtSpanEnds) {
  const std::vector<std::vector<YPoint>> outlines = {
      {{24, 2}, {33, 36}, {5, 15}, {43, 15}, {15, 36}},
      {{3, 5}, {44, 11}, {29, 45}},
      {{1, 40}, {17, 3}, {46, 29}, {30, 44}, {22, 20}},
  };
  const auto reference = WindingReference(outlines);
  for (size_t i = 0; i < outlines.size(); ++i) {
    const auto fill = FillRows(outlines[i]);
    for (int32_t y = 0; y < kGrid; ++y) {
      const std::string &a = fill[y], &b = reference[i][y];
      for (int32_t x = 0; x < kGrid; ++x) {
        if (a[x] == b[x]) continue;
        // A pixel that differs must sit next to where one of the two rows starts or ends a run.
        const auto edge = [&](const std::string& r) {
          return (x > 0 && r[x - 1] != r[x]) || (x + 1 < kGrid && r[x + 1] != r[x]);
        };
        EXPECT_TRUE(edge(a) || edge(b)) << "outline " << i << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
