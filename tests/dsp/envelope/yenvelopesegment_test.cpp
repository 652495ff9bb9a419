#include "dsp/envelope/yenvelopesegment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dsp/envelope/yenvelopepoint.h"
#include "dsp/envelope/yenvelope_reference.h"
#include "noise.h"

namespace {

using testutil::Number;

// One segment under test: the name the reference knows it by, its parameters and the C++
// object built from them.
struct Case {
  std::string kind;
  YSegmentPoint p0, p1;
  double c, cx, n;
  YEnvelopeSegment segment;
  std::vector<double> xs;
};

// Deterministic parameters in [lo, hi).
struct Draw {
  testutil::Lcg lcg;
  double operator()(double lo, double hi) { return lo + (hi - lo) * lcg.Unit(); }
};

YEnvelopeSegment Build(const std::string& kind, YSegmentPoint a, YSegmentPoint b, double c,
                       double cx, double n) {
  if (kind == "linear") return YLinearSegment(a, b);
  if (kind == "mode1") return YQuadraticSegment(a, b, c);
  if (kind == "mode2") return YQuarticSegment(a, b, c);
  if (kind == "mode3") return YPowerSegment(a, b, c);
  if (kind == "free1") return YBezierSegment(a, b, cx, c);
  if (kind == "double1") return YDoubleQuarticSegment(a, b, c);
  if (kind == "double2") return YDoublePowerSegment(a, b, c);
  if (kind == "cubic") return YCubicSegment(a, c, b, cx);  // c and cx carry the two slopes
  if (kind == "stairs") return YStairsSegment(a, b, n);
  if (kind == "pulses") return YPulsesSegment(a, b, c, n);
  if (kind == "saw") return YSawSegment(a, b, c, n);
  if (kind == "triangles") return YTrianglesSegment(a, b, c, n);
  return YSinesSegment(a, b, c, n);
}

std::vector<Case> MakeCases() {
  const char* const kinds[] = {"linear", "mode1", "mode2",  "mode3",  "free1",     "double1",
                               "double2", "cubic", "stairs", "pulses", "saw", "triangles",
                               "sines"};
  std::vector<Case> cases;
  Draw draw{testutil::Lcg(12345u)};
  for (const char* kind : kinds) {
    const std::string k = kind;
    const bool repeated =
        k == "stairs" || k == "pulses" || k == "saw" || k == "triangles" || k == "sines";
    for (int variant = 0; variant < 6; ++variant) {
      Case cs;
      cs.kind = k;
      const double x0 = draw(-2.0, 1.0);
      cs.p0 = {x0, draw(-2.0, 2.0)};
      cs.p1 = {x0 + draw(0.2, 3.0), draw(-2.0, 2.0)};
      // Curvatures of both signs and the extremes; a Free 1 control point either straight
      // above the chord's middle (x runs linearly) or clearly off it.
      const double curvatures[] = {0.6, -0.6, 1.0, -1.0, 0.15, -0.35};
      cs.c = k == "cubic" ? draw(-3.0, 3.0) : curvatures[variant];
      cs.cx = k == "cubic" ? draw(-3.0, 3.0)
                           : (variant == 4 ? 0.0 : (variant % 2 == 0 ? 0.8 : -0.45));
      // Whole counts, fractional ones and the half count of a curvature without integral
      // rounding.
      const double counts[] = {4.0, 16.0, 2.3, 0.5, 64.0, 7.0};
      cs.n = counts[variant];
      if (k == "stairs" && cs.n <= 1.0) cs.n = 3.0;
      if (!repeated) cs.n = 1.0;
      cs.segment = Build(k, cs.p0, cs.p1, cs.c, cs.cx, cs.n);
      const double dx = cs.p1.x - cs.p0.x;
      for (int i = 0; i < 257; ++i) cs.xs.push_back(cs.p0.x + dx * (i + 0.1234) / 257.0);
      cs.xs.push_back(cs.p0.x);
      // The middle, where the pair shapes switch halves (a jump of the repeated ones).
      if (!repeated) cs.xs.push_back((cs.p0.x + cs.p1.x) * 0.5);
      cases.push_back(cs);
    }
  }
  return cases;
}

std::string ToJson(const std::vector<Case>& cases) {
  std::string json = "{\"segments\": [";
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& cs = cases[i];
    if (i > 0) json += ",";
    json += "[\"" + cs.kind + "\"," + Number(cs.p0.x) + "," + Number(cs.p0.y) + "," +
            Number(cs.p1.x) + "," + Number(cs.p1.y) + "," + Number(cs.c) + "," + Number(cs.cx) +
            "," + Number(cs.n) + ",[";
    for (size_t j = 0; j < cs.xs.size(); ++j) json += (j > 0 ? "," : "") + Number(cs.xs[j]);
    json += "]]";
  }
  return json + "]}";
}

double Scale(const Case& cs) { return 1.0 + std::fabs(cs.p0.y) + std::fabs(cs.p1.y); }

// Every shape against the normalised formulas of the reference, in double through Evaluate and
// both double block forms (1e-10 of the Y scale), and in float through both float forms
// (2e-5 of the Y scale, plus how far the curve moves when x moves by a float rounding).
TEST(EnvelopeSegmentTest, EveryShapeMatchesTheReferenceInAllForms) {
  const std::vector<Case> cases = MakeCases();
  const auto reference = testutil::RunEnvelopeReference(ToJson(cases));
  ASSERT_EQ(reference.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& cs = cases[i];
    SCOPED_TRACE(cs.kind + " case " + std::to_string(i % 6));
    const YEnvelopeSegment& s = cs.segment;
    const std::vector<double>& ref = reference[i];
    ASSERT_EQ(ref.size(), cs.xs.size());
    const int32_t n = static_cast<int32_t>(cs.xs.size());
    const double tol = 1e-10 * Scale(cs);

    std::vector<double> mapped(cs.xs.size());
    s.MapDouble(mapped.data(), cs.xs.data(), n);
    for (int32_t j = 0; j < n; ++j) {
      ASSERT_NEAR(s.Evaluate(cs.xs[j]), ref[j], tol) << "x = " << cs.xs[j];
      ASSERT_NEAR(mapped[j], ref[j], tol) << "x = " << cs.xs[j];
    }
    // The first 257 inputs are equally spaced.
    const double x0 = cs.xs[0];
    const double dx = cs.xs[1] - cs.xs[0];
    std::vector<double> filled(257);
    s.FillDouble(filled.data(), x0, dx, 257);
    for (int32_t j = 0; j < 257; ++j) {
      ASSERT_NEAR(filled[j], s.Evaluate(x0 + j * dx), tol) << "fill " << j;
    }

    std::vector<float> in(cs.xs.begin(), cs.xs.end());
    std::vector<float> out(in.size());
    std::vector<float> fill(257);
    s.MapFloat(out.data(), in.data(), n);
    s.FillFloat(fill.data(), x0, dx, 257);
    auto floatTolerance = [&](double x) {
      const double d = 3e-7 * (1.0 + std::fabs(x));
      return 2e-5 * Scale(cs) + std::fabs(s.Evaluate(x + d) - s.Evaluate(x - d));
    };
    for (int32_t j = 0; j < n; ++j) {
      const double x = in[j];
      ASSERT_NEAR(out[j], s.Evaluate(x), floatTolerance(x)) << "map x = " << x;
    }
    for (int32_t j = 0; j < 257; ++j) {
      const double x = x0 + j * dx;
      ASSERT_NEAR(fill[j], s.Evaluate(x), floatTolerance(x)) << "fill x = " << x;
    }
  }
}

// Map forms run in place; a block of one and of none are handled.
TEST(EnvelopeSegmentTest, BlockFormsRunInPlaceAndOnTinyBlocks) {
  const YEnvelopeSegment s = YQuarticSegment({0.0, 0.0}, {1.0, 1.0}, 0.5);
  float buffer[5] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  s.MapFloat(buffer, buffer, 5);
  for (int i = 0; i < 5; ++i) {
    const double x = static_cast<float>(0.1 * (i + 1));
    EXPECT_NEAR(buffer[i], s.Evaluate(x), 1e-6);
  }
  double one = 0.25;
  s.MapDouble(&one, &one, 1);
  EXPECT_DOUBLE_EQ(one, s.Evaluate(0.25));
  float untouched = 7.0f;
  s.MapFloat(&untouched, &untouched, 0);
  s.FillFloat(&untouched, 0.0, 0.1, -3);
  EXPECT_EQ(untouched, 7.0f);
}

// The pair shapes fill across their middle in one block: both halves, and the middle itself
// from the first block's side or the second's (both give the middle point).
TEST(EnvelopeSegmentTest, PairShapesFillAcrossTheMiddle) {
  for (const YEnvelopeSegment& s : {YEnvelopeSegment(YDoubleQuarticSegment({0, 0}, {1, 1}, 0.7)),
                                    YEnvelopeSegment(YDoublePowerSegment({0, 0}, {1, 1}, 0.7))}) {
    double filled[11];
    float filledFloat[11];
    s.FillDouble(filled, 0.0, 0.1, 11);
    s.FillFloat(filledFloat, 0.0, 0.1, 11);
    for (int i = 0; i < 11; ++i) {
      EXPECT_NEAR(filled[i], s.Evaluate(0.1 * i), 1e-12) << i;
      EXPECT_NEAR(filledFloat[i], s.Evaluate(0.1 * i), 2e-6) << i;
    }
    EXPECT_NEAR(s.Evaluate(0.5), 0.5, 1e-12);
    // A block that starts at or after the middle is the second half alone.
    double tail[3];
    s.FillDouble(tail, 0.5, 0.25, 3);
    EXPECT_NEAR(tail[0], 0.5, 1e-12);
    EXPECT_NEAR(tail[2], 1.0, 1e-12);
  }
}

TEST(EnvelopeSegmentTest, ShapeEdgeCases) {
  // Mode 1 with c = 1 starts flat and ends with twice the chord slope; c = -1 the reverse.
  const YEnvelopeSegment up = YQuadraticSegment({1, 0}, {3, 1}, 1.0);
  EXPECT_NEAR(up.SlopeRight(1.0), 0.0, 1e-12);
  EXPECT_NEAR(up.SlopeLeft(3.0), 1.0, 1e-12);
  const YEnvelopeSegment down = YQuadraticSegment({1, 0}, {3, 1}, -1.0);
  EXPECT_NEAR(down.SlopeRight(1.0), 1.0, 1e-12);
  EXPECT_NEAR(down.SlopeLeft(3.0), 0.0, 1e-12);

  // Mode 2 with -c is the point reflection of +c through the middle.
  const YEnvelopeSegment plus = YQuarticSegment({0, 0}, {2, 4}, 0.5);
  const YEnvelopeSegment minus = YQuarticSegment({0, 0}, {2, 4}, -0.5);
  for (double x : {0.1, 0.5, 0.9, 1.3, 1.95}) {
    EXPECT_NEAR(minus.Evaluate(x), 4.0 - plus.Evaluate(2.0 - x), 1e-12) << x;
  }

  // Mode 3 with c = 0 is the straight line.
  const YEnvelopeSegment straight = YPowerSegment({0, 1}, {2, 3}, 0.0);
  for (double x : {0.0, 0.3, 1.0, 1.7}) EXPECT_NEAR(straight.Evaluate(x), 1.0 + x, 1e-12);

  // Free 1 with cx = 1 and c = 0 still ends at P1.
  const YEnvelopeSegment free = YBezierSegment({0, 0}, {1, 2}, 1.0, 0.0);
  EXPECT_NEAR(free.Evaluate(1.0), 2.0, 1e-12);
  EXPECT_NEAR(free.Evaluate(0.0), 0.0, 1e-12);

  // Double 1 and Double 2 pass through the middle point for any c.
  for (double c : {-1.0, -0.3, 0.0, 0.8, 1.0}) {
    EXPECT_NEAR(YEnvelopeSegment(YDoubleQuarticSegment({1, 1}, {3, 5}, c)).Evaluate(2.0), 3.0,
                1e-12);
    EXPECT_NEAR(YEnvelopeSegment(YDoublePowerSegment({1, 1}, {3, 5}, c)).Evaluate(2.0), 3.0,
                1e-12);
  }

  // Stairs with N = 4 over 0..1 from 0 to 1: 0, 0.25, 0.5, 0.75 on the quarters; never y1.
  const YEnvelopeSegment stairs = YStairsSegment({0, 0}, {1, 1}, 4.0);
  const double quarters[] = {0.1, 0.3, 0.6, 0.99};
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(stairs.Evaluate(quarters[i]), 0.25 * i);

  // Pulses with c = 0.5 (N = 16) start at y1, with c = -0.5 at y0.
  EXPECT_EQ(YEnvelopeSegment(YPulsesSegment({0, 0}, {1, 1}, 0.5, 16)).Evaluate(0.01), 1.0);
  EXPECT_EQ(YEnvelopeSegment(YPulsesSegment({0, 0}, {1, 1}, -0.5, 16)).Evaluate(0.01), 0.0);

  // Triangles and Sines with N = 0.5 are flat at the base; Saw with N = 0.5 rises to half.
  const double half = GetRepeatCount(0.0, false);
  ASSERT_EQ(half, 0.5);
  for (double x : {0.0, 0.4, 0.99}) {
    EXPECT_NEAR(YEnvelopeSegment(YTrianglesSegment({0, 0}, {1, 1}, 0.0, half)).Evaluate(x), 0.0,
                1e-15);
    EXPECT_NEAR(YEnvelopeSegment(YSinesSegment({0, 0}, {1, 1}, 0.0, half)).Evaluate(x), 0.0,
                1e-15);
  }
  EXPECT_NEAR(YEnvelopeSegment(YSawSegment({0, 0}, {1, 1}, 0.0, half)).Evaluate(0.999999), 0.5,
              1e-6);

  // Stairs and Pulses report slope 0 everywhere, also at their jumps; the numeric slope of a
  // saw at a tooth's jump is large.
  const YEnvelopeSegment pulses = YPulsesSegment({0, 0}, {1, 1}, 0.5, 4);
  EXPECT_EQ(stairs.SlopeLeft(0.25), 0.0);
  EXPECT_EQ(stairs.SlopeRight(0.25), 0.0);
  EXPECT_EQ(pulses.SlopeLeft(0.125), 0.0);
  const YEnvelopeSegment saw = YSawSegment({0, 0}, {1, 1}, 0.0, 4);
  EXPECT_LT(saw.SlopeLeft(0.5 + 1e-11), -1e8);
  EXPECT_NEAR(saw.SlopeRight(0.3), 4.0, 1e-3);
}

// Closed-form slopes against a central difference; the others are the numeric differences.
TEST(EnvelopeSegmentTest, SlopesFollowTheCurve) {
  const std::vector<YEnvelopeSegment> closed = {
      YLinearSegment({0, 1}, {2, -1}), YQuadraticSegment({0, 1}, {2, -1}, 0.4),
      YQuarticSegment({0, 1}, {2, -1}, 0.7), YQuarticSegment({0, 1}, {2, -1}, -0.7),
      YCubicSegment({0, 1}, 2.0, {2, -1}, -0.5)};
  for (const YEnvelopeSegment& s : closed) {
    for (double x : {0.2, 1.0, 1.7}) {
      const double central = (s.Evaluate(x + 1e-6) - s.Evaluate(x - 1e-6)) / 2e-6;
      EXPECT_NEAR(s.SlopeLeft(x), central, 1e-6);
      EXPECT_EQ(s.SlopeLeft(x), s.SlopeRight(x));
    }
  }
  const YEnvelopeSegment power = YPowerSegment({0, 0}, {1, 1}, 0.5);
  EXPECT_EQ(power.SlopeLeft(0.4), power.NumericSlopeLeft(0.4));
  EXPECT_EQ(power.SlopeRight(0.4), power.NumericSlopeRight(0.4));
  EXPECT_EQ(power.NumericSlopeRight(0.4),
            (power.Evaluate(0.4 + 1e-10) - power.Evaluate(0.4)) * 1e10);
  const YEnvelopeSegment cubic = YCubicSegment({1, 2}, 0.5, {3, 0}, -1.5);
  EXPECT_NEAR(cubic.Evaluate(1.0), 2.0, 1e-12);
  EXPECT_NEAR(cubic.Evaluate(3.0), 0.0, 1e-12);
  EXPECT_NEAR(cubic.SlopeRight(1.0), 0.5, 1e-12);
  EXPECT_NEAR(cubic.SlopeLeft(3.0), -1.5, 1e-12);
}

TEST(EnvelopeSegmentTest, FittingHelpers) {
  double line[4];
  FitLineSegment(line, {2, 1}, 0.5);
  EXPECT_EQ(std::vector<double>(line, line + 4), (std::vector<double>{0, 0, 0.5, 0}));

  double cubic[4];
  EXPECT_EQ(FitCubicSegment(cubic, {1, 2}, 0.5, {3, 0}, -1.5), 1.0);
  const YEnvelopeSegment fitted = YCubicSegment({1, 2}, 0.5, {3, 0}, -1.5);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cubic[i], fitted.Numbers[i]);

  double bezier[9];
  FitBezierSegment(bezier, {0, 0}, {0.2, 0.6}, {1, 1});
  const YEnvelopeSegment corner = YBezierSegment({0, 0}, {0.2, 0.6}, {1, 1});
  for (int i = 0; i < 9; ++i) EXPECT_EQ(bezier[i], corner.Numbers[i]);

  double block[6] = {0, 0.9, 0, 0, 0.1, 0};
  YSegmentPoint a{0, 0};
  YSegmentPoint b{0.5, 0.5};
  FitQuarticSegment(block, a, b);
  const double first[] = {-0.0, 7.2, 0, 0, 0.1, 0};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(block[i], first[i], 1e-12) << i;
  EXPECT_EQ(a.x, 0.0);
  EXPECT_EQ(b.x, 0.5);
  // The same curve as "Mode 2" with c = 0.9 on that interval.
  const YEnvelopeSegment mode2 = YQuarticSegment({0, 0}, {0.5, 0.5}, 0.9);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(block[i], mode2.Numbers[i], 1e-12) << i;

  double second[6] = {0, -0.9, 3.6, -5.4, 3.7, 0};
  YSegmentPoint c{0.5, 0.5};
  YSegmentPoint d{1, 1};
  FitQuarticSegment(second, c, d);
  const double expected[] = {-0.5, -7.2, 14.4, -10.8, 3.7, 0.5};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(second[i], expected[i], 1e-12) << i;
  EXPECT_EQ(c.x, 0.0);
  EXPECT_EQ(d.x, 0.5);
}

}  // namespace
