/*
 * Checks the values an envelope point holds and what is derived from them: its defaults, the shape
 * text, resetting and copying a shape, the curve type tables and the repeat count. The curve type
 * is an index shared by the point, the name table and the info table. Repeated shapes turn their
 * curvature into a count, which the shape text shows as a whole number. Each test builds its own
 * points, so the tests can run in any order.
 */
#include "dsp/envelope/yenvelopepoint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "text_util.h"

namespace {

using testutil::S;
using testutil::U;

TEST(EnvelopePointTest, NewPointAndItsShape) {
  const YEnvelopePoint p(0.25, 0.75, -0.5);
  EXPECT_EQ(p.x, 0.25);
  EXPECT_EQ(p.y, 0.75);
  EXPECT_EQ(p.c, -0.5);
  EXPECT_EQ(p.Flags, 0x8C);
  EXPECT_EQ(p.cx, 0.0);
  EXPECT_EQ(p.SmoothX1, 0.0);
  EXPECT_EQ(p.SmoothX2, 0.0);
  EXPECT_EQ(p.Type, 1);
  EXPECT_EQ(p.SmoothingType, 0);
  EXPECT_EQ(S(YEnvelopePoint(0, 0, 0).GetShapeText()), "0%");
  EXPECT_STREQ(kCurveTypeNames[YEnvelopePoint().Type], "Mode 2");
}

TEST(EnvelopePointTest, ShapeTexts) {
  struct Row {
    int32_t type;
    double c;
    double cx;
    uint8_t flags;
    const char* text;
  };
  // The two flag sets differ in whether repeat counts are rounded. Rows with the same curvature
  // under both expect the same text, since the text shows a whole number either way.
  const uint8_t integral = YEnvelopePoint::DefaultFlags;
  const uint8_t fractional = YEnvelopePoint::LockSides;
  // Percentages round halves to even, so 37.5 becomes 38. Free 1 prints cx before c. Repeated
  // shapes drop the sign of c, so Sines at -0.5 still has 16 waves.
  const Row rows[] = {
      {kCurveMode1, -0.5, 0, integral, "-50%"},
      {kCurveMode3, 0.125, 0, integral, "12%"},  // 12.5 rounds to even
      {kCurveDouble1, 0.375, 0, integral, "38%"},
      {kCurveDouble2, 1.0, 0, integral, "100%"},
      {kCurveFree1, -0.25, 0.5, integral, "50% x -25%"},
      {kCurveStairs, 0.25, 0, integral, "4 stairs"},
      {kCurveStairs, 0.25, 0, fractional, "4 stairs"},
      {kCurveStairs, 0.1, 0, integral, "1 stair"},
      {kCurveStairs, 0.1, 0, fractional, "1 stair"},
      {kCurveStairs, 0.0, 0, fractional, "1 stair"},
      {kCurvePulses, 0.375, 0, integral, "9 pulses"},
      {kCurvePulses, 0.0, 0, integral, "1 pulse"},
      {kCurveSaw, 0.5, 0, integral, "16 teeth"},
      {kCurveTriangles, 1.0, 0, integral, "64 triangles"},
      {kCurveTriangles, 0.1875, 0, fractional, "2 triangles"},  // 2.25
      {kCurveSines, -0.5, 0, integral, "16 waves"},
      {kCurveSines, 0.0, 0, integral, "1 wave"},
      {kCurveSmooth1, 0.5, 0, integral, ""},
      {kCurveSmooth2, 0.5, 0, integral, ""},
      {13, 0.5, 0, integral, ""},
      {-1, 0.5, 0, integral, ""},
  };
  for (const Row& row : rows) {
    YEnvelopePoint p(0, 0, row.c);
    p.Type = row.type;
    p.cx = row.cx;
    p.Flags = row.flags;
    EXPECT_EQ(S(p.GetShapeText()), row.text) << row.type << " " << row.c;
  }
  // Curvatures set to anything by code still give a text.
  YEnvelopePoint wild(0, 0, 1e300);
  // The count grows with the square of c, and 1e300 squared overflows a double, so the test asks
  // only for some text and not for its digits.
  wild.Type = kCurveSaw;
  EXPECT_FALSE(wild.GetShapeText().IsEmpty());
  wild.Type = kCurveMode1;
  wild.c = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(S(wild.GetShapeText()), "0%");
}

TEST(EnvelopePointTest, ResetAndCopyShape) {
  YEnvelopePoint p(0.3, 0.4, 0.7);
  p.cx = 0.2;
  p.SmoothX1 = 0.5;
  p.SmoothX2 = 0.6;
  p.Type = kCurveSines;
  p.SmoothingType = 1;
  // 0x53 has bits 0, 1, 4 and 6 set. The reset keeps 0, 1 and 4, clears 6 and turns on the default
  // bits 2, 3 and 7, which gives 0x9F.
  p.Flags = 0x53;
  p.ResetShape();
  EXPECT_EQ(p.Flags, 0x9F);
  EXPECT_EQ(p.x, 0.3);
  EXPECT_EQ(p.y, 0.4);
  EXPECT_EQ(p.c, 0.0);
  EXPECT_EQ(p.cx, 0.0);
  EXPECT_EQ(p.SmoothX1, 0.0);
  EXPECT_EQ(p.SmoothX2, 0.0);
  EXPECT_EQ(p.Type, 1);
  EXPECT_EQ(p.SmoothingType, 0);
  // Bit 5 has no meaning but stays.
  YEnvelopePoint q;
  q.Flags = 0x20;
  q.ResetShape();
  EXPECT_EQ(q.Flags, 0xAC);

  YEnvelopePoint source(0, 0, 0.9);
  source.Type = kCurveSines;
  source.SmoothingType = 1;
  source.Flags = 0x84;
  YEnvelopePoint target(0.5, 0.6, -0.2);
  // Bits 2, 3 and 7 come from the source, so bit 3 is lost here, while the target keeps bits 0, 1
  // and 6: 0x84 | 0x43 = 0xC7.
  target.Flags = 0x4B;
  target.SmoothX1 = 0.3;
  target.CopyShape(source);
  EXPECT_EQ(target.Type, 12);
  EXPECT_EQ(target.SmoothingType, 1);
  EXPECT_EQ(target.Flags, 0xC7);
  EXPECT_EQ(target.c, -0.2);
  EXPECT_EQ(target.SmoothX1, 0.3);
  EXPECT_EQ(target.x, 0.5);
}

TEST(EnvelopePointTest, CurveTypeTables) {
  const uint64_t c = YCurveTypeInfo::UsesC;
  const uint64_t cx = YCurveTypeInfo::UsesCx;
  const uint64_t on = YCurveTypeInfo::HandleOnCurve;
  // Entries follow the type index, and the loop reads one for each type up to kCurveTypeCount, so
  // a new type needs its entry at the matching position.
  const uint64_t flags[] = {c | on, c | on, c | on, cx | c, c | on, c | on, on,
                            on,     c,      c,      c,      c,      c};
  for (int32_t t = 0; t < kCurveTypeCount; ++t) {
    EXPECT_EQ(kCurveTypeInfo[t].Flags, flags[t]) << t;
    // Compares addresses: the lookup returns the table's own entry, not a copy.
    EXPECT_EQ(GetCurveTypeInfo(t), &kCurveTypeInfo[t]);
    EXPECT_EQ(FindCurveType(U(kCurveTypeNames[t])), t) << kCurveTypeNames[t];
  }
  EXPECT_STREQ(kCurveTypeNames[kCurveTypeCount], "");
  EXPECT_EQ(GetCurveTypeInfo(13), nullptr);
  EXPECT_EQ(GetCurveTypeInfo(-1), nullptr);
  EXPECT_STREQ(kCurveTypeInfo[kCurveFree1].Description,
               "Normal speed, curvature adjustable in both axes.");
  EXPECT_STREQ(kCurveTypeInfo[kCurveSmooth2].Description,
               "Fast, no curvature, provides smooth connection between neighbouring segments.");

  // Whole names, case and accents ignored.
  EXPECT_EQ(FindCurveType(U("sines")), kCurveSines);
  EXPECT_EQ(FindCurveType(U("DOUBLE 2")), kCurveDouble2);
  EXPECT_EQ(FindCurveType(U("Tríangles")), kCurveTriangles);
  EXPECT_EQ(FindCurveType(U("Sine")), -1);
  EXPECT_EQ(FindCurveType(U("Sines ")), -1);
  EXPECT_EQ(FindCurveType(U("")), -1);
  EXPECT_EQ(FindSmoothingType(U("mode 2")), 1);
  EXPECT_EQ(FindSmoothingType(U("Mode 1")), 0);
  // Smoothing names have their own lookup, so a name that suits a curve type can still be unknown
  // here.
  EXPECT_EQ(FindSmoothingType(U("Mode 3")), -1);
}

TEST(EnvelopePointTest, RepeatCount) {
  // The count is 64 * c * c, here 64 * 0.0625 = 4, already whole, so rounding changes nothing.
  EXPECT_EQ(GetRepeatCount(0.25, true), 4.0);
  EXPECT_EQ(GetRepeatCount(0.25, false), 4.0);
  EXPECT_EQ(GetRepeatCount(-0.5, true), 16.0);
  EXPECT_EQ(GetRepeatCount(0.1, true), 1.0);     // floor(0.64 + 0.5)
  EXPECT_EQ(GetRepeatCount(0.0, true), 1.0);
  // Unrounded counts stop at 0.5 instead of reaching 0; the segment tests rely on this half count.
  EXPECT_EQ(GetRepeatCount(0.0, false), 0.5);
  EXPECT_DOUBLE_EQ(GetRepeatCount(0.1875, false), 2.25);
  EXPECT_EQ(GetRepeatCount(0.1875, true), 2.0);
}

}  // namespace
