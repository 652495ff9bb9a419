// The envelope menu's edits on a 0..1 envelope: what each does to free, locked and fixed
// points.
#include "gui/graph/yenvelopeedits.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/ylock.h"
#include "core/yrandom.h"

namespace {

using P = YEnvelopePoint;

// Builds an envelope from rows of x, y and flags. The flags are added to those a new point already
// has, so defaults stay set.
struct Shape {
  explicit Shape(const std::vector<std::array<double, 3>>& points) {
    envelope.Lock = &lock;
    for (const auto& p : points) {
      YEnvelopePoint* point = envelope.AddPoint(P(p[0], p[1], 0));
      point->Flags = static_cast<uint8_t>(point->Flags | static_cast<uint8_t>(p[2]));
    }
    // The references are collected in a second pass, when every point is in place, so they follow
    // the list order of the envelope and not the order of the rows.
    for (int32_t i = 0; i < envelope.GetPointCount(); ++i) all.Add(&envelope.GetPoint(i));
  }
  double X(int32_t i) const { return envelope.GetPoint(i).x; }
  double Y(int32_t i) const { return envelope.GetPoint(i).y; }
  YReadWriteLock lock;
  YEnvelope envelope;
  YEnvelopePointRefs all;
};

// The flags are held as double to fit into the numeric rows. A sum such as kFixedX + kLocked
// stands for both flags and is cast back to uint8_t when the point is built.
constexpr double kLocked = P::Locked;
constexpr double kFixedX = P::FixedX;
constexpr double kFixedY = P::FixedY;

// Distribute consults no flag: FixedX and Locked targets take their places like the rest.
TEST(YEnvelopeEdits, DistributeSpacesEveryTargetEvenlyWhateverItsFlags) {
  // The outer points stay at 0 and 1 and the step is a third of that span, so 0.1 moves to 1/3 and
  // 0.9 to 2/3.
  for (const double flags : {0.0, kFixedX, kLocked, kFixedX + kLocked + kFixedY}) {
    Shape s({{0, 0, 0}, {0.1, 0, flags}, {0.9, 0, 0}, {1, 0, 0}});
    DistributeEnvelopePoints(s.envelope, s.all);
    const double expected[] = {0, 1.0 / 3, 2.0 / 3, 1};
    for (int32_t i = 0; i < 4; ++i) EXPECT_NEAR(s.X(i), expected[i], 1e-12) << flags << " " << i;
    // The point may carry default flags as well, so only the bits under test are compared.
    EXPECT_EQ(s.envelope.GetPoint(1).Flags & static_cast<uint8_t>(flags), static_cast<uint8_t>(flags));
  }
  Shape s({{0, 0, 0}, {0.1, 0, 0}, {0.2, 0, kLocked}, {0.3, 0, kFixedX}, {0.9, 0, 0}, {1, 0, 0}});
  DistributeEnvelopePoints(s.envelope, s.all);
  for (int32_t i = 0; i < 6; ++i) EXPECT_NEAR(s.X(i), 0.2 * i, 1e-12) << i;

  // Fewer than three targets move nothing.
  Shape two({{0, 0, 0}, {0.7, 0, 0}});
  DistributeEnvelopePoints(two.envelope, two.all);
  EXPECT_EQ(two.X(1), 0.7);
}

// Every point without FixedY takes the next draw, Locked or not.
TEST(YEnvelopeEdits, RandomizeFollowsTheSharedGeneratorAndSkipsOnlyFixedY) {
  Shape s({{0, 0.5, 0}, {0.3, 0.5, kLocked}, {0.5, 0.5, kFixedY}, {1, 0.5, 0}});
  // The generator state is shared by the whole process. Seeding it makes the draws repeatable, and
  // putting the saved state back keeps this test from changing the numbers others draw.
  const uint64_t saved = YRandom::GetSharedState();
  YRandom::SetSharedState(12345);
  RandomizeEnvelopePoints(s.envelope);
  YRandom::SetSharedState(saved);
  // (s * 25214903917 + 11) mod 2^48, its top 32 bits, r in [-1, 1), a tenth of the range.
  EXPECT_NEAR(s.Y(0), 0.4211763137535137, 1e-15);
  EXPECT_NEAR(s.Y(1), 0.5596519412378902, 1e-15);
  EXPECT_EQ(s.Y(2), 0.5);
  EXPECT_NEAR(s.Y(3), 0.4032117913484601, 1e-15);
}

// Only FixedX holds X and only FixedY holds Y; Locked is not consulted, and fixed ends swap
// their levels whether locked or not.
TEST(YEnvelopeEdits, MirrorsKeepFixedPointsAndMoveLockedOnes) {
  struct Case {
    const char* name;
    bool mirrorX;
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<double, 2>> expected;  // (x, y) after the mirror, in list order
  };
  const double fixedLockedX = kFixedX + kLocked;
  // Mirroring X turns x into 1 - x and the list is in X order again afterwards: in the second case
  // 0.2 becomes 0.8 and 0.4 becomes 0.6, so these two change places and keep their own Y.
  // Mirroring Y turns 0.75 into 0.25. Levels are swapped only when both ends have FixedX.
  const Case cases[] = {
      {"X: fixed ends stay and swap their Y", true,
       {{0, 0.1, kFixedX}, {0.2, 0.3, 0}, {1, 0.9, kFixedX}},
       {{0, 0.9}, {0.8, 0.3}, {1, 0.1}}},
      {"X: a locked point is mirrored", true,
       {{0, 0.1, kFixedX}, {0.2, 0.3, 0}, {0.4, 0.4, kLocked}, {1, 0.9, kFixedX}},
       {{0, 0.9}, {0.6, 0.4}, {0.8, 0.3}, {1, 0.1}}},
      {"X: locked fixed ends still swap", true,
       {{0, 0.1, fixedLockedX}, {0.3, 0.5, 0}, {1, 0.9, fixedLockedX}},
       {{0, 0.9}, {0.7, 0.5}, {1, 0.1}}},
      {"X: one fixed end swaps nothing", true,
       {{0, 0.1, kFixedX}, {0.3, 0.5, 0}, {0.9, 0.9, 0}},
       {{0, 0.1}, {0.1, 0.9}, {0.7, 0.5}}},
      {"Y: MinY goes to MaxY, FixedY stays, Locked is mirrored", false,
       {{0, 0, 0}, {0.5, 0.2, kFixedY}, {0.7, 0.3, kLocked}, {1, 0.75, 0}},
       {{0, 1}, {0.5, 0.2}, {0.7, 0.7}, {1, 0.25}}},
  };
  for (const Case& c : cases) {
    Shape s(c.points);
    if (c.mirrorX) {
      MirrorEnvelopePointsX(s.envelope, s.all);
    } else {
      MirrorEnvelopePointsY(s.envelope, s.all);
    }
    // The loop below indexes expected by point number, so a wrong count has to stop the test here.
    ASSERT_EQ(s.envelope.GetPointCount(), static_cast<int32_t>(c.expected.size())) << c.name;
    for (int32_t i = 0; i < s.envelope.GetPointCount(); ++i) {
      EXPECT_NEAR(s.X(i), c.expected[i][0], 1e-12) << c.name << ", point " << i;
      EXPECT_NEAR(s.Y(i), c.expected[i][1], 1e-12) << c.name << ", point " << i;
    }
  }
}

// Each setting reaches every target, the Locked one too.
TEST(YEnvelopeEdits, PointSettingsChangeEveryTargetLockedOrNot) {
  struct Case {
    YEnvelopePointSetting setting;
    int32_t value;
    // Tells whether the setting has taken effect on a point. It has to be false for an untouched
    // point, or the check on the point not targeted would fail.
    bool (*applied)(const P&);
  };
  // Curve type 8 is stored as given, while 40 is limited to 12.
  const Case cases[] = {
      {YEnvelopePointSetting::kCurveType, 8, [](const P& p) { return p.Type == 8; }},
      {YEnvelopePointSetting::kCurveType, 40, [](const P& p) { return p.Type == 12; }},
      {YEnvelopePointSetting::kClearCurvature, 0, [](const P& p) { return p.c == 0 && p.cx == 0; }},
      {YEnvelopePointSetting::kIntegralCurvature, 0, [](const P& p) { return !p.Has(P::IntegralCurvature); }},
      {YEnvelopePointSetting::kLockSides, 0, [](const P& p) { return !p.Has(P::LockSides); }},
      {YEnvelopePointSetting::kProportional, 0, [](const P& p) { return !p.Has(P::Proportional); }},
      {YEnvelopePointSetting::kFasterSmoothing, 1, [](const P& p) { return p.SmoothingType == 1; }},
      {YEnvelopePointSetting::kClearSmoothing, 0, [](const P& p) { return p.SmoothX1 == 0 && p.SmoothX2 == 0; }},
  };
  for (const Case& c : cases) {
    Shape s({{0, 0, 0}, {0.5, 0.5, 0}, {1, 1, kLocked}});
    // Gives each point curvature and smoothing first, so that the clearing settings have something
    // to clear and the untargeted point visibly keeps its values.
    for (YEnvelopePoint* p : s.all) {
      p->c = 0.5;
      p->cx = 0.25;
      p->SmoothX1 = p->SmoothX2 = 0.1;
    }
    YEnvelopePointRefs targets;
    targets.Add(&s.envelope.GetPoint(0));
    targets.Add(&s.envelope.GetPoint(2));
    SetEnvelopePointSetting(s.envelope, targets, c.setting, c.value);
    EXPECT_TRUE(c.applied(s.envelope.GetPoint(0))) << static_cast<int>(c.setting);
    EXPECT_TRUE(c.applied(s.envelope.GetPoint(2))) << static_cast<int>(c.setting) << " on the locked point";
    EXPECT_FALSE(c.applied(s.envelope.GetPoint(1))) << static_cast<int>(c.setting) << " on a point not targeted";
    // None of the settings in the table may unlock the point; only kLocked, tried below, changes
    // that flag.
    EXPECT_TRUE(s.envelope.GetPoint(2).Has(P::Locked));
  }
  Shape s({{0, 0, 0}, {1, 1, kLocked}});
  SetEnvelopePointSetting(s.envelope, s.all, YEnvelopePointSetting::kLocked, 0);
  EXPECT_FALSE(s.envelope.GetPoint(1).Has(P::Locked));
}

TEST(YEnvelopeEdits, ClearingKeepsFixedPointsAndEmptiesTheTargets) {
  Shape s({{0, 0, kFixedX}, {0.3, 0.2, 0}, {0.5, 0.5, kLocked}, {1, 1, kFixedY}});
  // The free point at 0.3 and the locked one at 0.5 are removed and counted. Either FixedX or
  // FixedY is enough to keep a point, while Locked is not.
  EXPECT_EQ(ClearEnvelopePoints(s.envelope, s.all), 2);
  ASSERT_EQ(s.envelope.GetPointCount(), 2);
  EXPECT_EQ(s.X(0), 0);
  EXPECT_EQ(s.X(1), 1);
  // The target list is emptied as well, since it would otherwise still refer to the removed
  // points.
  EXPECT_EQ(s.all.GetCount(), 0);
}

}  // namespace
