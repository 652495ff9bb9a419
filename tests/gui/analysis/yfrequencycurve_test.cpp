// The analyzer curves' common shaping, normalising, peak memory and transform.
#include "gui/analysis/yfrequencycurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../graph/graph_test_util.h"

namespace {

// A curve whose source is a fixed array.
class FixedCurve : public SpectrumCurve {
 public:
  // Refresh takes its input through this override, so a test changes the curve by writing to
  // source between two refreshes. It writes exactly kPoints values, so out needs room for that
  // many.
  void FetchValues(float* out) override { std::copy(source, source + kPoints, out); }
  float source[kPoints] = {};
};

// Turns an amplitude ratio into decibels: 1 gives 0, 0.5 gives about -6.02. The ratio has to be
// above zero.
double Db(double ratio) { return 20.0 * std::log10(ratio); }

TEST(CurveShaping, TiltAndGainFollowTheirSettings) {
  struct Case {
    double slope;
    double gain;
    // The base-2 logarithm of 1000 is 9.9658, the octaves from 20 Hz to 20 kHz, so a slope of 3 dB
    // per octave gives 3 * 9.9658 * 1023 / 1024, about 29.87 dB. Point 0 keeps its level whatever
    // the slope is.
    double lastOverFirstDb;  // point 1023 against point 0
    double firstGainDb;
  } cases[] = {
      {3.0, 0.0, 3 * 9.9658 * 1023 / 1024, 0.0},
      {-6.0, 0.0, -6 * 9.9658 * 1023 / 1024, 0.0},
      {0.5e-4, 0.0, 0.0, 0.0},
      {0.0, 6.0, 0.0, 6.0},
  };
  for (const Case& c : cases) {
    CurveShaping shaping;
    // The shaping holds pointers to its settings, so the case has to outlive the call to Apply.
    shaping.slope = &c.slope;
    shaping.gain = &c.gain;
    float v[kDisplayPoints];
    std::fill(v, v + kDisplayPoints, 0.25f);
    shaping.Apply(v);
    // Dividing by v[0] cancels the gain and leaves the tilt alone. The slope of 0.5e-4 could add
    // only about 0.0005 dB, which is below the tolerance.
    EXPECT_NEAR(Db(v[1023] / v[0]), c.lastOverFirstDb, 0.01) << c.slope;
    EXPECT_NEAR(Db(v[0] / 0.25), c.firstGainDb, 1e-4) << c.gain;
  }
  CurveShaping none;
  float v[kDisplayPoints];
  for (int32_t i = 0; i < kDisplayPoints; ++i) v[i] = static_cast<float>(i);
  none.Apply(v);
  for (int32_t i = 0; i < kDisplayPoints; ++i) ASSERT_EQ(v[i], static_cast<float>(i));
}

// View type 1 stands for 30 bars and type 2 for 10, while types 0 and 3 give none. A bar count
// above zero wins over the view type, as the last case with 7 shows.
TEST(CurveShaping, ViewTypesAndBarCountsMakeFlatBands) {
  struct Case {
    int32_t viewType;
    int32_t barCount;
    int32_t bars;
  } cases[] = {{1, 0, 30}, {2, 0, 10}, {3, 0, 0}, {0, 0, 0}, {1, 7, 7}};
  for (const Case& c : cases) {
    CurveShaping shaping;
    shaping.viewType = &c.viewType;
    shaping.barCount = &c.barCount;
    ASSERT_EQ(shaping.GetBarCount(), c.bars);
    float v[kDisplayPoints];
    for (int32_t i = 0; i < kDisplayPoints; ++i) v[i] = static_cast<float>(i);
    shaping.Apply(v);
    for (int32_t k = 1; k <= c.bars; ++k) {
      // The bounds use integer division, so bands may differ by a point: with 30 bars band 1 is 0
      // to 33 and band 2 is 34 to 67. The input is a rising ramp, so a band's maximum is the index
      // of its last point. With no bars the loop does not run and nothing is divided by zero.
      const int32_t from = kDisplayPoints * (k - 1) / c.bars;
      const int32_t to = kDisplayPoints * k / c.bars - 1;
      EXPECT_EQ(v[from], static_cast<float>(to)) << "every point of a band is its maximum";
      EXPECT_EQ(v[to], static_cast<float>(to));
    }
    if (c.bars == 30) {
      EXPECT_EQ(v[33], 33.0f) << "band 1 covers points 0 to 33";
    }
    if (c.bars == 0) {
      EXPECT_EQ(v[5], 5.0f);
    }
  }
}

TEST(CurveShaping, NormalisingPutsTheMaximumAtOneOrOnlyPullsItDown) {
  struct Case {
    float maximum;
    bool normalize;
    bool above0;
    // With normalize on, 0.5 is raised to 1. With only above0 on, 0.5 stays and 2 comes down to 1.
    // With the shared peak in use the divisor is 4, so 2 becomes 0.5. Silence stays 0.
    bool shared;  // the shared peak maximum of 4 in use
    float expected;
  } cases[] = {
      {0.0f, true, false, false, 0.0f}, {0.5f, false, true, false, 0.5f},
      {2.0f, false, true, false, 1.0f}, {0.5f, true, false, false, 1.0f},
      {2.0f, true, true, true, 0.5f},   {2.0f, false, false, false, 2.0f},
  };
  for (const Case& c : cases) {
    CurveShaping shaping;
    const float peak = 4.0f;
    const bool use = c.shared;
    shaping.normalize = &c.normalize;
    shaping.normalizeAbove0 = &c.above0;
    shaping.peakMaximum = &peak;
    shaping.usePeakMaximum = &use;
    float v[kDisplayPoints] = {};
    v[100] = c.maximum;
    shaping.Normalize(v);
    EXPECT_FLOAT_EQ(v[100], c.expected) << c.maximum << " " << c.normalize << c.above0 << c.shared;
  }
  CurveShaping unset;
  float v[kDisplayPoints] = {};
  v[3] = 8.0f;
  unset.Normalize(v);
  EXPECT_FLOAT_EQ(v[3], 1.0f) << "no normalize-above-0 setting counts as on";
}

// The memory is multiplied by the square root of the decay, here 0.9, at each refresh: 1, 0.9,
// 0.81. The next step would be 0.729, so the fetched 0.95 replaces it.
TEST(SpectrumCurve, ThePeakMemoryFallsByTheRootOfTheDecayPerRefresh) {
  FixedCurve curve;
  const double decay = 0.81;
  curve.decay = &decay;
  curve.source[500] = 1.0f;
  EXPECT_FLOAT_EQ(curve.Refresh(), 1.0f);
  curve.source[500] = 0.0f;
  EXPECT_NEAR(curve.Refresh(), 0.9f, 1e-6);
  EXPECT_NEAR(curve.Refresh(), 0.81f, 1e-6);
  curve.source[500] = 0.95f;
  EXPECT_NEAR(curve.Refresh(), 0.95f, 1e-6) << "a new value above the memory wins";
  curve.decay = nullptr;
  curve.source[500] = 0.25f;
  EXPECT_FLOAT_EQ(curve.Refresh(), 0.25f) << "without a decay the curve is what it fetches";
}

TEST(SpectrumCurve, TheTransformFollowsTheViewOnlyOnAxesWhoseBitIsSet) {
  graphtest::EditorScreen s(400, 300);
  YGraphEditor& e = *s.editor;
  e.XStart.Put(0.25);
  e.XEnd.Put(0.75);
  e.YStart.Put(0.5);
  e.YEnd.Put(1.0);
  FixedCurve curve;
  const YRect& p = e.PlotRect;
  curve.UpdateTransform(e);
  EXPECT_DOUBLE_EQ(curve.transform.ToPixelX(0.25), p.left);
  // The view from 0.25 to 0.75 fills the plot's width. Pixels count downwards, so the lower Y
  // value lies at the bottom edge.
  EXPECT_DOUBLE_EQ(curve.transform.ToPixelX(0.75), p.right);
  EXPECT_DOUBLE_EQ(curve.transform.ToPixelY(0.5), p.bottom);
  EXPECT_DOUBLE_EQ(curve.transform.ToPixelY(1.0), p.top);
  EXPECT_NEAR(curve.transform.FromPixelX(p.right), 0.75, 1e-12);
  curve.SetFlag(YGraph::GraphFollowViewX | YGraph::GraphFollowViewY, false);
  // The editor is still zoomed, but with both bits cleared the curve's full range of 0 to 1 spans
  // the plot.
  curve.UpdateTransform(e);
  EXPECT_DOUBLE_EQ(curve.transform.ToPixelX(0.0), p.left);
  EXPECT_DOUBLE_EQ(curve.transform.ToPixelX(1.0), p.right);
  EXPECT_DOUBLE_EQ(curve.transform.ToPixelY(1.0), p.top);
}

}  // namespace
