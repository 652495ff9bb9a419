/*
 * Checks the transfer curves that BuildTransferCurve makes from compressor or expander rows and an
 * optional gate, and the order SortTransferSegments leaves. Levels are designed in dB, turned into
 * linear amplitudes by Amp, and compared with the finished YEnvelope point by point in
 * ExpectPoints. The expected points are worked out by hand, so they do not depend on the builder's
 * own arithmetic. Later tests cover smoothing widths, a very low threshold, equal sort keys and
 * input that is not finite or out of range.
 */
#include "dsp/ytransfercurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// Both coordinates are linear amplitudes, not dB: x is the input level and y the output level, so
// 10 stands for +20 dB.
struct ExpectedPoint {
  double x;
  double y;
};

double Amp(double db) { return std::pow(10.0, db / 20.0); }

// Also checks what every curve here shares: the first and last points are fixed in x, no point is
// fixed in y, and c is 0.
void ExpectPoints(const YEnvelope& curve, const std::vector<ExpectedPoint>& expected,
                  const std::string& label) {
  // Must be an ASSERT: it leaves the helper on a mismatch, before the loop could index past the
  // end of expected.
  ASSERT_EQ(curve.GetPointCount(), static_cast<int32_t>(expected.size())) << label;
  for (int32_t i = 0; i < curve.GetPointCount(); ++i) {
    const YEnvelopePoint& p = curve.GetPoint(i);
    // The absolute part rules for small levels and the relative part for large ones. Near zero the
    // margin is 1e-12, far below the -140 dB floor of 1e-7, so an expected 0 is not met by a point
    // left at the floor.
    const double tolX = 1e-12 + 1e-12 * std::fabs(expected[i].x);
    const double tolY = 1e-12 + 1e-12 * std::fabs(expected[i].y);
    EXPECT_NEAR(p.x, expected[i].x, tolX) << label << " point " << i;
    EXPECT_NEAR(p.y, expected[i].y, tolY) << label << " point " << i;
    const bool endPoint = i == 0 || i == curve.GetPointCount() - 1;
    EXPECT_EQ(p.Has(YEnvelopePoint::FixedX), endPoint) << label << " point " << i;
    EXPECT_FALSE(p.Has(YEnvelopePoint::FixedY)) << label << " point " << i;
    EXPECT_EQ(p.c, 0.0);
  }
}

YTransferCurveRow Row(double thresholdDb, double ratio, double range, bool compress,
                      double smoothing = 0.0) {
  YTransferCurveRow row;
  row.threshold = Amp(thresholdDb);
  row.ratio = ratio;
  row.range = range;
  row.compress = compress;
  row.smoothing = smoothing;
  return row;
}

// Analytic curves worked out in dB from the design rules: a straight line, compression above
// a threshold, infinite ratio, limited range, expansion cut at the -140 dB floor, an expander
// knee within its range, and a gate falling to its floor.
TEST(TransferCurve, DesignedPoints) {
  struct Case {
    const char* label;
    std::vector<YTransferCurveRow> rows;
    // The gate member holds a value in every case; this flag decides whether its address or null
    // reaches the builder.
    bool hasGate;
    YTransferCurveGate gate;
    double topDb;
    bool extend;
    std::vector<ExpectedPoint> points;
  };
  const YTransferCurveGate gate{0.001, 0.0, 10.0, Amp(-90.0)};
  // Range counts input dB from the threshold, not gain change. "range 10" at 4:1 from -20 dB ends
  // at -10 dB in, where the output is -20 + 10/4 = -17.5 dB; from there 1:1 adds 30 dB up to the
  // top, giving 12.5 dB. A ratio of 20 counts as infinite: a true 20:1 would end at -18 dB, but
  // the expected output stays at 0.1. The extended curve goes on to +64 dB, where 84 dB above the
  // threshold at 4:1 gives 1 dB.
  const std::vector<Case> cases = {
      {"1:1", {}, false, {}, 20.0, false, {{0, 0}, {10, 10}}},
      {"4:1",
       {Row(-20, 4, 96, true)},
       false,
       {},
       20.0,
       false,
       {{0, 0}, {0.1, 0.1}, {10, Amp(-10)}}},
      {"4:1 extended",
       {Row(-20, 4, 96, true)},
       false,
       {},
       20.0,
       true,
       {{0, 0}, {0.1, 0.1}, {10, Amp(-10)}, {1584.893192461113, Amp(1)}}},
      {"infinite", {Row(-20, 20, 96, true)}, false, {}, 20.0, false, {{0, 0}, {0.1, 0.1}, {10, 0.1}}},
      {"range 10",
       {Row(-20, 4, 10, true)},
       false,
       {},
       20.0,
       false,
       {{0, 0}, {0.1, 0.1}, {Amp(-10), Amp(-17.5)}, {10, Amp(12.5)}}},
      {"expander cut",
       {Row(-40, 2, 96, false)},
       false,
       {},
       20.0,
       false,
       {{0, 0}, {Amp(-90), 0}, {0.01, 0.01}, {10, 10}}},
      {"expander range 20",
       {Row(-40, 2, 20, false)},
       false,
       {},
       20.0,
       false,
       {{0, 0}, {Amp(-60), Amp(-80)}, {0.01, 0.01}, {10, 10}}},
      {"gate",
       {},
       true,
       gate,
       20.0,
       false,
       {{0, 0}, {Amp(-70), Amp(-90)}, {0.001, 0.001}, {10, 10}}},
      {"gate above a compressor",
       {Row(-40, 2, 96, true)},
       true,
       {Amp(-20), 0.0, 10.0, 0.0},
       20.0,
       false,
       // 2:1 from -40 dB: -20 dB in gives -30 dB out; the floor 0 counts as -800 dB.
       {{0, 0}, {Amp(-30), 0}, {0.1, Amp(-30)}, {10, Amp(-10)}}},
  };
  for (const Case& c : cases) {
    YEnvelope curve;
    const double smallest =
        BuildTransferCurve(c.rows.data(), static_cast<int32_t>(c.rows.size()),
                           c.hasGate ? &c.gate : nullptr, curve, c.topDb, c.extend);
    ExpectPoints(curve, c.points, c.label);
    if (c.rows.empty()) {
      // Without rows the result is this huge value, even when a gate is given: the gate's
      // threshold does not count.
      EXPECT_EQ(smallest, 1.7e308) << c.label;
    } else {
      // Comparing with the first row is enough because no case in the table has more than one.
      EXPECT_EQ(smallest, c.rows[0].threshold) << c.label;
    }
  }
}

TEST(TransferCurve, SmoothingWidthsAndSmallestThreshold) {
  // The higher threshold comes first on purpose: the points must still come out in rising x, and
  // the returned threshold must be the smallest, not the first.
  const YTransferCurveRow rows[] = {Row(-10, 2, 96, true, 0.25), Row(-30, 3, 96, true, 0.5)};
  YEnvelope curve;
  EXPECT_DOUBLE_EQ(BuildTransferCurve(rows, 2, nullptr, curve, 20.0, false), Amp(-30));
  // -30 dB at 3:1 to -10 dB gives -30 + 20/3; above -10 dB 2:1.
  const double atMinus10 = -30.0 + 20.0 / 3.0;
  ExpectPoints(curve,
               {{0, 0}, {Amp(-30), Amp(-30)}, {Amp(-10), Amp(atMinus10)}, {10, Amp(atMinus10 + 15)}},
               "two rows");
  // Each knee takes the smoothing of its own row on both sides, so the widths follow the rows
  // through the reordering; the end point has none.
  EXPECT_EQ(curve.GetPoint(1).SmoothX1, 0.5);
  EXPECT_EQ(curve.GetPoint(1).SmoothX2, 0.5);
  EXPECT_EQ(curve.GetPoint(2).SmoothX1, 0.25);
  EXPECT_EQ(curve.GetPoint(2).SmoothX2, 0.25);
  EXPECT_EQ(curve.GetPoint(3).SmoothX1, 0.0);
}

// A compressor far down with the unlimited range keeps its ratio up to the top.
TEST(TransferCurve, UnlimitedRangeLowThreshold) {
  // The top is 120 dB above this threshold. Were 96 taken as a real limit, a knee would appear at
  // -4 dB; instead 4:1 holds throughout and gives -100 + 120/4 = -70 dB.
  const YTransferCurveRow row = Row(-100, 4, 96, true);
  YEnvelope curve;
  BuildTransferCurve(&row, 1, nullptr, curve, 20.0, false);
  ExpectPoints(curve, {{0, 0}, {Amp(-100), Amp(-100)}, {10, Amp(-70)}}, "low threshold");
}

TEST(TransferCurve, SortIsStableWithinTolerance) {
  for (const int32_t n : {0, 1, 7, 5000}) {
    std::vector<YTransferSegment> s(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      // Groups of equal keys (differing by less than the tolerance); y records the input order.
      const double key = static_cast<double>((i * 7919) % 13);
      // Entries 13 apart share a key but differ in parity, so they lie 5e-11 apart. Entries 0, 13
      // and 26 get 0, 5e-11 and 0: an exact comparison would put 26 before 13, while a stable sort
      // within the tolerance keeps the input order.
      s[i] = YTransferSegment{key + (i % 2) * 5e-11, 0, 0, 0, 0, static_cast<double>(i)};
    }
    SortTransferSegments(s.data(), n);
    for (int32_t i = 1; i < n; ++i) {
      const double d = s[i].x - s[i - 1].x;
      // A small step down is allowed, since entries that count as equal stay in input order.
      ASSERT_GT(d, -1e-10) << n << " at " << i;
      if (std::fabs(d) <= 1e-10) {
        ASSERT_LT(s[i - 1].y, s[i].y) << n << " at " << i;
      }
    }
  }
}

TEST(TransferCurve, BadInputEndsWithoutCrash) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const YTransferCurveRow rows[] = {
      {0.0, 4.0, 96.0, 0.0, true},     {-1.0, 2.0, 10.0, 0.0, false}, {kNaN, kNaN, kNaN, kNaN, true},
      {0.5, 0.0, -kInf, 0.0, true},    {0.2, kInf, 0.0, 0.0, false},  {kInf, -3.0, kInf, 0.0, true},
      {1e-300, 1e-300, 1e3, 0.0, false}};
  const YTransferCurveGate gates[] = {{kNaN, kNaN, kNaN, kNaN}, {0.0, 0.0, -kInf, -1.0}};
  // Each n passes a longer prefix of the rows, so every bad row is met after all those before it,
  // with each gate and top level.
  for (int32_t n = 0; n <= 7; ++n) {
    // The cast gives the list one element type; a bare nullptr beside the pointers would not let
    // it be deduced.
    for (const YTransferCurveGate* g : {static_cast<const YTransferCurveGate*>(nullptr), &gates[0],
                                        &gates[1]}) {
      for (const double top : {20.0, -200.0, kNaN}) {
        YEnvelope curve;
        BuildTransferCurve(rows, n, g, curve, top, true);
        EXPECT_GE(curve.GetPointCount(), 1);
      }
    }
  }
  YEnvelope curve;
  // A null row pointer with a count of 3 acts as no rows at all: the two end points remain.
  EXPECT_EQ(BuildTransferCurve(nullptr, 3, nullptr, curve, 20.0, false), 1.7e308);
  EXPECT_EQ(curve.GetPointCount(), 2);
}

}  // namespace
