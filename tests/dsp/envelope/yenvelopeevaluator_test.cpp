#include "dsp/envelope/yenvelopeevaluator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/yexception.h"
#include "core/ylock.h"
#include "dsp/envelope/envelope_test_util.h"
#include "dsp/envelope/yenvelope.h"
#include "text_util.h"

namespace {

using testutil::PointRow;
using testutil::SetPoints;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr uint8_t kDefault = YEnvelopePoint::DefaultFlags;
constexpr uint8_t kNoIntegral = YEnvelopePoint::LockSides | YEnvelopePoint::Proportional;

// ---- the reference comparison ----

struct RefCase {
  std::string name;
  std::vector<PointRow> points;
  double tolerance = 1e-9;  // looser where a rounded corner takes numeric slopes
  bool floatSafe = true;    // jumps sit on multiples of 1/1024, away from the float grid
  double minY = 0.0;
  double maxY = 1.0;
};

std::vector<RefCase> RefCases() {
  std::vector<RefCase> cases;
  // Every curve type with both signs of curvature between three points.
  for (int32_t type = 0; type < kCurveTypeCount; ++type) {
    for (double c : {0.5, -0.5}) {
      RefCase rc;
      rc.name = std::string(kCurveTypeNames[type]) + (c > 0 ? " +" : " -");
      rc.points = {{0.0, 0.1, c, 0.6, type}, {0.5, 0.9, c, -0.4, type}, {1.0, 0.3}};
      cases.push_back(rc);
    }
  }
  // Fractional repeat counts (no integral curvature): 64 * 0.1875^2 = 2.25.
  for (int32_t type = kCurveStairs; type <= kCurveSines; ++type) {
    RefCase rc;
    rc.name = std::string(kCurveTypeNames[type]) + " fractional";
    rc.points = {{0.125, 0.2, 0.1875, 0, type, kNoIntegral}, {0.875, 0.7}};
    rc.floatSafe = false;
    cases.push_back(rc);
  }
  // Curvature that leaves types 0 to 5 straight; flat segments; Free 1 curved in X only.
  cases.push_back({"straight", {{0, 0.2, 0, 0, 0}, {0.25, 0.6, 0, 0, 2}, {0.5, 0.6, 0.7, 0, 1},
                                {0.75, 0.1, 0, 0, 5}, {1, 0.4}}});
  cases.push_back({"free in x", {{0, 0.2, 0, 0.7, kCurveFree1}, {1, 0.9}}});
  // Rounded corners on straight segments: Bezier corners, cubic corners, unequal sides without
  // proportional reach, the first and the last point rounded too.
  const std::vector<PointRow> zigzag = {{0, 0.2}, {0.25, 0.9}, {0.5, 0.1}, {0.625, 0.6}, {1, 0.3}};
  for (int32_t smoothing : {0, 1}) {
    RefCase rc;
    rc.name = smoothing == 0 ? "bezier corners" : "cubic corners";
    rc.points = zigzag;
    for (PointRow& p : rc.points) {
      p.s1 = 0.6;
      p.smoothing = smoothing;
    }
    cases.push_back(rc);
  }
  {
    RefCase rc;
    rc.name = "free sides";
    rc.points = zigzag;
    const double s1[] = {0.5, 0.3, 1.0, 0.2, 0.7};
    const double s2[] = {0.9, 0.8, 0.0, 0.6, 0.4};
    for (size_t i = 0; i < rc.points.size(); ++i) {
      rc.points[i].flags = YEnvelopePoint::IntegralCurvature;
      rc.points[i].s1 = s1[i];
      rc.points[i].s2 = s2[i];
      rc.points[i].smoothing = static_cast<int32_t>(i % 2);
    }
    cases.push_back(rc);
  }
  // Rounded corners between curved segments take numeric slopes.
  cases.push_back({"curved corners",
                   {{0, 0.1, 0.6, 0, kCurveMode3, kDefault, 0.5},
                    {0.375, 0.8, -0.4, 0.3, kCurveFree1, kDefault, 0.8},
                    {0.75, 0.2, 0.5, 0, kCurveSines, kDefault, 0.4, 0, 1},
                    {1, 0.6, 0, 0, 1, kDefault, 0.5}},
                   1e-5});
  // Smooth segments: chains of Smooth 1 (the right neighbour still pending), Smooth 2 over a
  // peak and a valley, next to curved neighbours.
  cases.push_back({"smooth 1",
                   {{0, 0.1, 0.5, 0, kCurveMode1},
                    {0.25, 0.5, 0, 0, kCurveSmooth1},
                    {0.5, 0.9, 0, 0, kCurveSmooth1},
                    {0.625, 0.4, 0.5, 0, kCurveMode2},
                    {0.75, 0.3, 0, 0, kCurveSmooth1},
                    {1, 0.8}}});
  cases.push_back({"smooth 2",
                   {{0, 0.5, 0, 0, kCurveSmooth2},
                    {0.25, 0.9, 0, 0, kCurveSmooth2},
                    {0.5, 0.2, 0, 0, kCurveSmooth2},
                    {0.625, 0.7, 0, 0, kCurveSmooth2},
                    {0.75, 0.7, 0, 0, kCurveSmooth2},
                    {1, 0.1}}});
  // (Curvatures whose power curves meet the smooth segment with a finite slope: the other signs
  // end or start vertically, which the smooth segment would continue.)
  cases.push_back({"smooth next to power",
                   {{0, 0.1, -0.7, 0, kCurveMode3},
                    {0.5, 0.8, 0, 0, kCurveSmooth1},
                    {0.75, 0.2, 0.6, 0, kCurveDouble2},
                    {1, 0.9}},
                   1e-5});
  // Jumps: two and three points on one X.
  cases.push_back({"jumps", {{0, 0.1}, {0.5, 0.3}, {0.5, 0.8}, {0.75, 0.6}, {0.75, 0.1},
                             {0.75, 0.9}, {1, 0.4}}});
  // The curve comes to rest at zero, once with the resting corner rounded.
  cases.push_back({"rests at zero", {{0, 0.5}, {0.5, 0}, {0.75, 0}, {1, 0}}});
  cases.push_back({"rests at zero rounded", {{0, 0.5}, {0.5, 0, 0, 0, 1, kDefault, 0.5},
                                             {0.75, 0}, {1, 0}}});
  // Fewer than two points; a Y range that is not 0 to 1.
  cases.push_back({"empty", {}, 1e-9, true, -1.0, 3.0});
  cases.push_back({"one point", {{0.4, 0.7}}});
  return cases;
}

// Odd multiples of 1/4096 from -0.25 to 1.25 (exact in float, never on a jump), and for the
// double paths also the eighths themselves.
std::vector<double> FloatGrid() {
  std::vector<double> grid;
  for (int k = -512; k < 2560; ++k) grid.push_back((2 * k + 1) / 4096.0);
  return grid;
}

TEST(EnvelopeEvaluatorTest, EveryCurveMatchesTheReferenceModel) {
  const std::vector<RefCase> cases = RefCases();
  std::vector<double> grid = FloatGrid();
  const size_t floatCount = grid.size();
  for (int k = -2; k <= 10; ++k) grid.push_back(k / 8.0);

  std::vector<YEnvelope> envelopes(cases.size());
  std::string json = "{\"envelopes\":[";
  for (size_t i = 0; i < cases.size(); ++i) {
    envelopes[i].MinY = cases[i].minY;
    envelopes[i].MaxY = cases[i].maxY;
    SetPoints(envelopes[i], cases[i].points);
    json += (i > 0 ? "," : "") + testutil::EnvelopeJson(envelopes[i]);
  }
  json += "],\"grid\":[";
  for (size_t j = 0; j < grid.size(); ++j) json += (j > 0 ? "," : "") + testutil::Number(grid[j]);
  json += "]}";
  const auto reference = testutil::RunEnvelopeReference(json);
  ASSERT_EQ(reference.size(), cases.size());

  for (size_t i = 0; i < cases.size(); ++i) {
    const RefCase& rc = cases[i];
    SCOPED_TRACE(rc.name);
    const std::vector<double>& ref = reference[i];
    ASSERT_EQ(ref.size(), grid.size() + 1);
    YEnvelopeEvaluator ev;
    ASSERT_TRUE(ev.Update(envelopes[i], false, false));
    EXPECT_EQ(ev.ZeroFromX, ref.back());

    // One value at a time, forwards and then backwards through the position cache.
    for (size_t j = 0; j < grid.size(); ++j) {
      ASSERT_NEAR(ev.GetValue(grid[j]), ref[j], rc.tolerance) << "x = " << grid[j];
    }
    for (size_t j = grid.size(); j-- > 0;) {
      ASSERT_NEAR(ev.GetValue(grid[j]), ref[j], rc.tolerance) << "x = " << grid[j];
    }
    EXPECT_NEAR(YEnvelopeEvaluator::EvaluateOnce(envelopes[i], grid[777]), ref[777], rc.tolerance);

    // Blocks of equally spaced values, in double and in float.
    const double x0 = grid[0];
    const double dx = grid[1] - grid[0];
    const int32_t n = static_cast<int32_t>(floatCount);
    std::vector<double> rendered(floatCount);
    ev.RenderBlock(rendered.data(), x0, dx, n);
    for (size_t j = 0; j < floatCount; ++j) {
      ASSERT_NEAR(rendered[j], ref[j], rc.tolerance) << "render x = " << grid[j];
    }
    if (!rc.floatSafe) continue;
    std::vector<float> renderedFloat(floatCount);
    ev.RenderBlock(renderedFloat.data(), x0, dx, n);
    // Arbitrary X values, shuffled, mapped in place.
    std::vector<size_t> order(floatCount);
    for (size_t j = 0; j < floatCount; ++j) order[j] = (j * 7919) % floatCount;
    std::vector<float> mapped(floatCount);
    for (size_t j = 0; j < floatCount; ++j) mapped[j] = static_cast<float>(grid[order[j]]);
    ev.ProcessBlock(mapped.data(), mapped.data(), n);
    const double floatTolerance = std::max(rc.tolerance, 2e-5);
    for (size_t j = 0; j < floatCount; ++j) {
      ASSERT_NEAR(renderedFloat[j], ref[j], floatTolerance) << "render x = " << grid[j];
      ASSERT_NEAR(mapped[j], ref[order[j]], floatTolerance) << "map x = " << grid[order[j]];
    }
  }
}

// ---- the rebuild's rules ----

TEST(EnvelopeEvaluatorTest, FewPointsAndTheEnds) {
  YEnvelope e;
  e.MinY = -1.0;
  e.MaxY = 3.0;
  YEnvelopeEvaluator ev;
  ev.Update(e, false, false);
  for (double x : {-5.0, 0.0, 0.5, 7.0}) EXPECT_EQ(ev.GetValue(x), 1.0);

  SetPoints(e, {{0.3, 2.5}});
  ev.Update(e, false, false);
  EXPECT_EQ(ev.GetSegmentCount(), 1);
  for (double x : {-5.0, 0.3, 7.0}) EXPECT_EQ(ev.GetValue(x), 2.5);

  // Flat before the first point, the last point's value at and beyond the last point.
  SetPoints(e, {{0.25, 0.5}, {0.75, -0.5}});
  ev.Update(e, false, false);
  ASSERT_EQ(ev.GetSegmentCount(), 3);
  EXPECT_EQ(ev.GetSegment(0).EndX, 0.25);
  EXPECT_EQ(ev.GetSegment(2).EndX, 1.7e308);
  EXPECT_EQ(ev.GetValue(-100.0), 0.5);
  EXPECT_EQ(ev.GetValue(0.75), -0.5);
  EXPECT_EQ(ev.GetValue(1e300), -0.5);
  EXPECT_DOUBLE_EQ(ev.GetValue(0.5), 0.0);
}

TEST(EnvelopeEvaluatorTest, JumpsAndRepeatedShapesWithOneRepeat) {
  YEnvelope e;
  // Three points on one X: the value jumps there and the middle segment is selected by no X.
  SetPoints(e, {{0, 0.2}, {0.5, 0.2}, {0.5, 0.6}, {0.5, 0.9}, {1, 0.9}});
  YEnvelopeEvaluator ev;
  ev.Update(e, false, false);
  EXPECT_EQ(ev.GetValue(0.4999), 0.2);
  EXPECT_EQ(ev.GetValue(0.5), 0.9);
  EXPECT_EQ(ev.GetSegment(2).EndX, 0.5);
  EXPECT_EQ(ev.GetSegment(3).EndX, 0.5);

  // Stairs with c = 0.1 and integral curvature: one step, flat at the start's value.
  SetPoints(e, {{0, 0.2, 0.1, 0, kCurveStairs}, {1, 0.8}});
  ev.Update(e, false, false);
  EXPECT_EQ(ev.GetSegment(1).GetKind(), YSegmentKind::Constant);
  for (double x : {0.0, 0.5, 0.999}) EXPECT_EQ(ev.GetValue(x), 0.2);
}

TEST(EnvelopeEvaluatorTest, SmoothTwoSlopes) {
  YEnvelope e;
  SetPoints(e, {{0, 0.5, 0, 0, kCurveSmooth2},
                {0.25, 0.1, 0, 0, kCurveSmooth2},
                {0.5, 0.9, 0, 0, kCurveSmooth2},
                {1, 0.3}});
  YEnvelopeEvaluator ev;
  ev.Update(e, false, false);
  // The valley at 0.25 is flat; the peak at 0.5 takes the mean chord slope; the ends are flat.
  EXPECT_NEAR(ev.GetSegment(1).SlopeRight(0.0), 0.0, 1e-12);
  EXPECT_NEAR(ev.GetSegment(1).SlopeLeft(0.25), 0.0, 1e-12);
  EXPECT_NEAR(ev.GetSegment(2).SlopeRight(0.25), 0.0, 1e-12);
  const double mean = ((0.9 - 0.1) / 0.25 + (0.3 - 0.9) / 0.5) / 2;
  EXPECT_NEAR(ev.GetSegment(2).SlopeLeft(0.5), mean, 1e-9);
  EXPECT_NEAR(ev.GetSegment(3).SlopeRight(0.5), mean, 1e-9);
  EXPECT_NEAR(ev.GetSegment(3).SlopeLeft(1.0), 0.0, 1e-9);
}

TEST(EnvelopeEvaluatorTest, CornerRoundingInterval) {
  YEnvelope e;
  YEnvelopeEvaluator ev;
  // No smoothing: one segment per pair of points plus the two flat ends.
  SetPoints(e, {{0, 0}, {0.25, 1}, {1, 0}});
  ev.Update(e, false, false);
  EXPECT_EQ(ev.GetSegmentCount(), 4);
  // Full smoothing with locked sides and proportional reach: half the distance to the nearer
  // neighbour on each side (0.125 here), and one inserted segment.
  SetPoints(e, {{0, 0}, {0.25, 1, 0, 0, 1, kDefault, 1.0}, {1, 0}});
  ev.Update(e, false, false);
  ASSERT_EQ(ev.GetSegmentCount(), 5);
  EXPECT_DOUBLE_EQ(ev.GetSegment(1).EndX, 0.125);
  EXPECT_DOUBLE_EQ(ev.GetSegment(2).EndX, 0.375);
  EXPECT_EQ(ev.GetSegment(3).EndX, 1.0);
  // The rounding meets both neighbours.
  EXPECT_NEAR(ev.GetValue(0.125), 0.5, 1e-12);
  EXPECT_NEAR(ev.GetValue(0.375), 1.0 - 0.125 / 0.75, 1e-12);
  EXPECT_LT(ev.GetValue(0.25), 1.0);
  // A flat corner is not rounded; a straight slanted run is, by a cubic that stays on it.
  SetPoints(e, {{0, 0.5}, {0.5, 0.5, 0, 0, 1, kDefault, 1.0}, {1, 0.5}});
  ev.Update(e, false, false);
  EXPECT_EQ(ev.GetSegmentCount(), 4);
  SetPoints(e, {{0, 0}, {0.5, 0.5, 0, 0, 1, kDefault, 1.0}, {1, 1}});
  ev.Update(e, false, false);
  ASSERT_EQ(ev.GetSegmentCount(), 5);
  EXPECT_EQ(ev.GetSegment(2).GetKind(), YSegmentKind::Cubic);
  for (double x : {0.3, 0.5, 0.7}) EXPECT_NEAR(ev.GetValue(x), x, 1e-12);
}

TEST(EnvelopeEvaluatorTest, UpdateRebuildsOnlyOnChange) {
  YEnvelope e;
  SetPoints(e, {{0, 0}, {1, 1}});
  if (e.ChangeCounter == 0) e.BumpChangeCounter();
  YEnvelopeEvaluator ev;
  EXPECT_TRUE(ev.Update(e, false, false));
  EXPECT_FALSE(ev.Update(e, false, false));
  EXPECT_TRUE(ev.Update(e, false, true));
  e.BumpChangeCounter();
  EXPECT_TRUE(ev.Update(e, false, false));
  // Another envelope with the same counter.
  YEnvelope other(e);
  EXPECT_TRUE(ev.Update(other, false, false));
  // A counter of 0 rebuilds every time.
  e.ChangeCounter = 0;
  EXPECT_TRUE(ev.Update(e, false, false));
  EXPECT_TRUE(ev.Update(e, false, false));
}

TEST(EnvelopeEvaluatorTest, ModulatedPointsAreSortedUnlessIgnored) {
  for (int32_t count : {40, 3300}) {
    SCOPED_TRACE(count);
    YEnvelope e;
    std::vector<PointRow> points;
    for (int32_t i = 0; i < count; ++i) points.push_back({i / (count - 1.0), i % 2 ? 1.0 : 0.0});
    SetPoints(e, points);
    e.RefreshModulatedPoints();
    e.UseModulatedPoints = true;
    // Copy 31 moves beyond copy 32, and takes another height.
    const double x32 = e.GetPoint(32).x;
    const double x33 = e.GetPoint(33).x;
    e.ModulatedPoints.Write(31).x = (x32 + x33) / 2;
    e.ModulatedPoints.Write(31).y = 0.5;
    e.BumpChangeCounter();
    YEnvelopeEvaluator ev;
    ev.Update(e, false, false);
    for (int32_t i = 1; i < ev.PointCopies.count; ++i) {
      ASSERT_LE(ev.PointCopies[i - 1].x, ev.PointCopies[i].x);
    }
    EXPECT_NEAR(ev.GetValue(e.ModulatedPoints[31].x), 0.5, 1e-12);
    EXPECT_NEAR(ev.GetValue(x32), 0.0, 1e-12);
    // The stored shape, in stored order.
    ev.Update(e, true, true);
    EXPECT_EQ(ev.PointCopies[31].x, e.GetPoint(31).x);
    EXPECT_NEAR(ev.GetValue(e.GetPoint(31).x), 1.0, 1e-12);
  }
}

TEST(EnvelopeEvaluatorTest, InvalidTypeThrowsAndLeavesASafeCurve) {
  YEnvelope e;
  e.MinY = 0.0;
  e.MaxY = 2.0;
  SetPoints(e, {{0, 0.2, 0, 0, kCurveSmooth1}, {0.5, 0.4, 0, 0, 13}, {1, 0.6}});
  YEnvelopeEvaluator ev;
  try {
    ev.Update(e, false, false);
    FAIL() << "no exception";
  } catch (const YException& ex) {
    EXPECT_EQ(testutil::S(ex.message), "Invalid control point type.");
    EXPECT_EQ(ex.code, 0);
    EXPECT_TRUE(ex.context.IsEmpty());
  }
  EXPECT_EQ(ev.GetSegmentCount(), 1);
  EXPECT_EQ(ev.GetValue(0.7), 1.0);
  EXPECT_EQ(ev.SeenEnvelope, nullptr);
  e.GetPoint(1).Type = kCurveMode2;
  EXPECT_TRUE(ev.Update(e, false, false));
  EXPECT_NEAR(ev.GetValue(0.75), 0.5, 1e-12);
}

TEST(EnvelopeEvaluatorTest, NonFiniteInputsNeverStickTheCache) {
  YEnvelope e;
  SetPoints(e, {{0, 0.25}, {0.5, 1}, {1, 0.75}});
  YEnvelopeEvaluator ev;
  ev.Update(e, false, false);
  EXPECT_EQ(ev.GetValue(kInf), 0.75);
  EXPECT_EQ(ev.GetValue(-kInf), 0.25);
  EXPECT_EQ(ev.GetValue(0.9), ev.GetValue(0.9));
  // A NaN lands in the first segment, and the values after it are right again.
  EXPECT_EQ(ev.GetValue(kNaN), 0.25);
  EXPECT_NEAR(ev.GetValue(0.25), 0.625, 1e-12);
  EXPECT_NEAR(ev.GetValue(0.9), 0.8, 1e-12);

  const float in[] = {0.25f, static_cast<float>(kNaN), 0.75f, static_cast<float>(kInf),
                      static_cast<float>(-kInf), 0.5f};
  float out[6];
  ev.ProcessBlock(out, in, 6);
  const float expected[] = {0.625f, 0.25f, 0.875f, 0.75f, 0.25f, 1.0f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(out[i], expected[i], 1e-6) << i;
}

TEST(EnvelopeEvaluatorTest, RenderingMovesThePositionCache) {
  YEnvelope e;
  SetPoints(e, {{0, 0}, {0.25, 1}, {0.5, 0}, {0.75, 1}, {1, 0}});
  YEnvelopeEvaluator ev;
  ev.Update(e, false, false);
  EXPECT_NEAR(ev.GetValue(0.9), 0.4, 1e-12);
  float block[8];
  const int32_t last = ev.RenderBlock(block, 0.0, 0.05, 8);
  EXPECT_EQ(last, 2);
  EXPECT_NEAR(ev.LastX, 0.4, 1e-12);
  EXPECT_NEAR(block[7], 0.6, 1e-6);
  // The next single value after the block is looked up from there, not from 0.9.
  EXPECT_NEAR(ev.GetValue(0.45), 0.2, 1e-12);
  // A block that starts beyond the last point and blocks of one.
  double tail[3];
  EXPECT_EQ(ev.RenderBlock(tail, 2.0, 1.0, 3), ev.GetSegmentCount() - 1);
  EXPECT_EQ(tail[2], 0.0);
  double one;
  ev.RenderBlock(&one, 0.125, 0.01, 1);
  EXPECT_NEAR(one, 0.5, 1e-12);
}

TEST(EnvelopeEvaluatorTest, CopiesAndClearing) {
  YEnvelope e;
  SetPoints(e, {{0, 0}, {1, 1, 0, 0, 1}});
  if (e.ChangeCounter == 0) e.BumpChangeCounter();
  YEnvelopeEvaluator ev;
  ev.Update(e, false, false);
  YEnvelopeEvaluator copy(ev);
  EXPECT_EQ(copy.SeenChangeCounter, -1);
  EXPECT_EQ(copy.SeenEnvelope, nullptr);
  EXPECT_EQ(copy.GetValue(0.3), ev.GetValue(0.3));
  EXPECT_TRUE(copy.Update(e, false, false));
  YEnvelopeEvaluator assigned;
  assigned = ev;
  EXPECT_DOUBLE_EQ(assigned.GetValue(0.6), 0.6);

  const int32_t seen = ev.SeenChangeCounter;
  ev.Clear();
  EXPECT_EQ(ev.GetSegmentCount(), 0);
  EXPECT_EQ(ev.SeenChangeCounter, seen);
  EXPECT_EQ(ev.GetValue(0.5), 0.0);
  float out = 9.0f;
  const float in = 0.5f;
  ev.ProcessBlock(&out, &in, 1);
  EXPECT_EQ(out, 0.0f);
  EXPECT_TRUE(ev.Update(e, false, false));
  EXPECT_DOUBLE_EQ(ev.GetValue(0.5), 0.5);
}

TEST(EnvelopeEvaluatorTest, RestingAtZeroIsRecomputedOnEveryRebuild) {
  YEnvelope e;
  SetPoints(e, {{0, 1}, {0.5, 0}, {1, 0}});
  YEnvelopeEvaluator ev;
  ev.Update(e, false, false);
  EXPECT_EQ(ev.ZeroFromX, 0.5);
  SetPoints(e, {{0, 1}, {1, 0.5}});
  ev.Update(e, false, false);
  EXPECT_EQ(ev.ZeroFromX, 1.7e308);
  SetPoints(e, {{0, 0}, {1, 0}});
  ev.Update(e, false, false);
  EXPECT_EQ(ev.ZeroFromX, 0.0);
  // A single point leaves no stale value behind.
  SetPoints(e, {{0.5, 0.3}});
  ev.Update(e, false, false);
  EXPECT_EQ(ev.ZeroFromX, 1.7e308);
}

TEST(EnvelopeEvaluatorTest, RebuildsKeepTheirStorage) {
  YEnvelope e;
  std::vector<PointRow> points;
  for (int i = 0; i < 20; ++i) points.push_back({i / 19.0, (i * 37 % 11) / 10.0, 0.3, 0, i % 13});
  SetPoints(e, points);
  YEnvelopeEvaluator ev;
  ev.Update(e, false, false);
  const void* segments = ev.Segments.data;
  const void* copies = ev.PointCopies.data;
  const void* pending = ev.PendingSmooth.data;
  EXPECT_EQ(ev.PendingSmooth.capacity, 40);
  for (int round = 0; round < 3; ++round) {
    e.GetPoint(5).y = round / 3.0;
    e.BumpChangeCounter();
    ASSERT_TRUE(ev.Update(e, false, false));
  }
  EXPECT_EQ(ev.Segments.data, segments);
  EXPECT_EQ(ev.PointCopies.data, copies);
  EXPECT_EQ(ev.PendingSmooth.data, pending);
}

TEST(EnvelopeEvaluatorTest, UpdateTakesTheLockShared) {
  testutil::RecordingLock lock;
  YEnvelope e;
  e.Lock = &lock;
  SetPoints(e, {{0, 0}, {1, 1}});
  YEnvelopeEvaluator ev;
  ev.Update(e, false, false);
  EXPECT_EQ(lock.locks, 1);
  EXPECT_TRUE(lock.lastWait);
  EXPECT_FALSE(lock.lastExclusive);
  EXPECT_FALSE(lock.lastUnlockExclusive);
  EXPECT_EQ(lock.held, 0);

  lock.refuse = true;
  e.BumpChangeCounter();
  try {
    ev.Update(e, false, false);
    FAIL() << "no exception";
  } catch (const YException& ex) {
    EXPECT_EQ(testutil::S(ex.message), "Could not acquire lock.");
  }
  EXPECT_NE(ev.SeenChangeCounter, e.ChangeCounter);
  EXPECT_EQ(ev.GetSegmentCount(), 3);
}

// An editor thread changes the envelope under the lock while an audio thread updates and
// evaluates: every value the reader sees belongs to one whole version of the curve.
TEST(EnvelopeEvaluatorTest, EditsAndEvaluationMeetOnlyAtTheLock) {
  YReadWriteLock lock;
  YEnvelope e;
  e.Lock = &lock;
  {
    YLock hold(&lock, true, true);
    e.SetLine(0.0, 1.0);
  }
  std::atomic<bool> done{false};
  std::atomic<int32_t> bad{0};
  std::thread reader([&] {
    YEnvelopeEvaluator ev;
    float in[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    float out[4];
    while (!done.load()) {
      ev.Update(e, false, false);
      const double v = ev.GetValue(0.25);
      ev.ProcessBlock(out, in, 4);
      const bool rising = std::fabs(v - 0.25) < 1e-9 && std::fabs(out[2] - 0.75f) < 1e-6f;
      const bool falling = std::fabs(v - 0.75) < 1e-9 && std::fabs(out[2] - 0.25f) < 1e-6f;
      const bool stepped = std::fabs(v - 0.5) < 1e-9 && std::fabs(out[2] - 0.5f) < 1e-6f;
      if (!rising && !falling && !stepped) bad.fetch_add(1);
    }
  });
  for (int i = 0; i < 3000; ++i) {
    YLock hold(&lock, true, true);
    switch (i % 3) {
      case 0:
        e.SetLine(1.0, 0.0);
        break;
      case 1:
        SetPoints(e, {{0, 0.5}, {0.5, 0.5}, {1, 0.5}});
        break;
      default:
        e.SetLine(0.0, 1.0);
        break;
    }
  }
  done.store(true);
  reader.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
