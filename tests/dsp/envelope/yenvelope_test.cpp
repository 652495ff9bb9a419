#include "dsp/envelope/yenvelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/yexception.h"
#include "core/yrandom.h"
#include "dsp/envelope/envelope_test_util.h"
#include "text_util.h"

namespace {

using testutil::PointRow;
using testutil::SetPoints;

constexpr uint8_t kFixedX = YEnvelopePoint::FixedX;
constexpr uint8_t kFixedY = YEnvelopePoint::FixedY;
constexpr uint8_t kDefault = YEnvelopePoint::DefaultFlags;

// The next draw of the shared generator, computed independently of YRandom.
int32_t NextCounterFrom(uint64_t state) {
  const uint64_t next = (state * 25214903917ULL + 11) & ((uint64_t{1} << 48) - 1);
  const uint32_t draw = static_cast<uint32_t>(next >> 16);
  return draw == 0xFFFFFFFFu ? 0 : static_cast<int32_t>(draw);
}

std::vector<double> Xs(const YEnvelope& e) {
  std::vector<double> xs;
  for (int32_t i = 0; i < e.GetPointCount(); ++i) xs.push_back(e.GetPoint(i).x);
  return xs;
}

TEST(EnvelopeTest, NewEnvelope) {
  YRandom::SetSharedState(0x123456789ABCULL);
  const YEnvelope e;
  EXPECT_EQ(e.ChangeCounter, NextCounterFrom(0x123456789ABCULL));
  EXPECT_EQ(e.GetPointCount(), 0);
  EXPECT_EQ(e.Lock, nullptr);
  EXPECT_EQ(e.MinX, 0.0);
  EXPECT_EQ(e.MaxX, 1.0);
  EXPECT_EQ(e.MinY, 0.0);
  EXPECT_EQ(e.MaxY, 1.0);
  EXPECT_EQ(e.BaseLevel, 0.0);
  EXPECT_EQ(e.OverrideUnitsX, 0);
  EXPECT_FALSE(e.SnapToGridX || e.SnapToGridY || e.DrawingMode);
  EXPECT_TRUE(e.Assignable);
  EXPECT_FALSE(e.UseModulatedPoints);
  EXPECT_FALSE(e.StoreRanges);
  EXPECT_TRUE(e.KeepModulatedPoints);
  for (int32_t i = 0; i < YEnvelope::kModulatedPointCount; ++i) {
    const YEnvelopePoint& p = e.ModulatedPoints[i];
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.Flags, 0x8C);
    EXPECT_EQ(p.Type, 1);
  }
  EXPECT_EQ(e.Changed.GetHandlerCount(), 0);

  // A draw with all 32 bits set becomes 0, so -1 never occurs: find the state before a state
  // whose upper 32 of 48 bits are all set (the multiplier is odd, so it has an inverse).
  uint64_t inverse = 25214903917ULL;
  for (int i = 0; i < 6; ++i) inverse *= 2 - 25214903917ULL * inverse;
  const uint64_t target = 0xFFFFFFFF1234ULL;
  const uint64_t before = ((target - 11) * inverse) & ((uint64_t{1} << 48) - 1);
  YRandom::SetSharedState(before);
  EXPECT_EQ(YEnvelope().ChangeCounter, 0);
}

TEST(EnvelopeTest, ChangeCounterBumps) {
  EXPECT_EQ(YEnvelope::NextChangeCounter(5), 6);
  EXPECT_EQ(YEnvelope::NextChangeCounter(0), 1);
  EXPECT_EQ(YEnvelope::NextChangeCounter(-7), 0);
  EXPECT_EQ(YEnvelope::NextChangeCounter(std::numeric_limits<int32_t>::max()),
            std::numeric_limits<int32_t>::min());
  EXPECT_EQ(YEnvelope::NextChangeCounter(std::numeric_limits<int32_t>::min()), 0);
}

TEST(EnvelopeTest, SetLineReplacesEverything) {
  YEnvelope e;
  SetPoints(e, {{0.1, 0.1}, {0.2, 0.2}, {0.3, 0.3}, {0.4, 0.4}, {0.5, 0.5}});
  e.ChangeCounter = 100;
  e.SetLine(0.2, 0.7);
  EXPECT_EQ(e.ChangeCounter, 102);
  ASSERT_EQ(e.GetPointCount(), 2);
  EXPECT_EQ(e.GetPoint(0).x, 0.0);
  EXPECT_EQ(e.GetPoint(0).y, 0.2);
  EXPECT_EQ(e.GetPoint(1).x, 1.0);
  EXPECT_EQ(e.GetPoint(1).y, 0.7);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(e.GetPoint(i).Flags, 0x8D);
    EXPECT_EQ(e.GetPoint(i).Type, 1);
    EXPECT_EQ(e.ModulatedPoints[i].y, e.GetPoint(i).y);
  }
  EXPECT_TRUE(e.Points.IsInline());
  // A negative counter becomes 0 on the first bump.
  e.ChangeCounter = -5;
  e.SetLine(0, 0);
  EXPECT_EQ(e.ChangeCounter, 1);
}

TEST(EnvelopeTest, CopiesAndAssignment) {
  testutil::RecordingLock lock;
  YEnvelope source;
  source.Lock = &lock;
  std::vector<PointRow> points;
  for (int i = 0; i < 11; ++i) points.push_back({i / 10.0, 0.5, 0.1 * i, 0, i % 13});
  SetPoints(source, points);
  source.MinY = -2.0;
  source.BaseLevel = 0.25;
  source.OverrideUnitsY = 7;
  source.SnapToGridX = true;
  source.DrawingMode = true;
  source.Assignable = false;
  source.UseModulatedPoints = true;
  source.StoreRanges = true;
  source.KeepModulatedPoints = false;
  source.ModulatedPoints.Write(3).y = 42.0;

  const YEnvelope copy(source);
  EXPECT_EQ(copy.ChangeCounter, source.ChangeCounter);
  EXPECT_EQ(copy.Lock, &lock);
  ASSERT_EQ(copy.GetPointCount(), 11);
  EXPECT_EQ(copy.Points.capacity, 16);
  for (int i = 0; i < 11; ++i) {
    EXPECT_NE(&copy.GetPoint(i), &source.GetPoint(i));
    EXPECT_EQ(copy.GetPoint(i).c, source.GetPoint(i).c);
    EXPECT_EQ(copy.GetPoint(i).Type, source.GetPoint(i).Type);
  }
  EXPECT_EQ(copy.ModulatedPoints[3].y, 42.0);
  EXPECT_TRUE(copy.UseModulatedPoints && copy.StoreRanges && !copy.KeepModulatedPoints);
  EXPECT_FALSE(copy.Assignable);
  EXPECT_EQ(copy.BaseLevel, 0.25);

  YEnvelope target;
  testutil::RecordingLock own;
  target.Lock = &own;
  SetPoints(target, {{0.5, 0.5}});
  YRandom::SetSharedState(77);
  target.Assign(source);
  EXPECT_EQ(target.ChangeCounter, NextCounterFrom(77));
  EXPECT_EQ(target.Lock, &own);
  EXPECT_EQ(target.GetPointCount(), 11);
  EXPECT_EQ(target.GetPoint(10).x, 1.0);
  EXPECT_EQ(target.MinY, -2.0);
  EXPECT_EQ(target.OverrideUnitsY, 7);
  EXPECT_TRUE(target.SnapToGridX && target.DrawingMode && target.StoreRanges);
  EXPECT_FALSE(target.KeepModulatedPoints);
  EXPECT_EQ(target.ModulatedPoints[3].y, 42.0);
  // Assigning makes an envelope assignable and switches modulation off.
  EXPECT_TRUE(target.Assignable);
  EXPECT_FALSE(target.UseModulatedPoints);
  target.Assign(target);
  EXPECT_EQ(target.GetPointCount(), 11);
  EXPECT_EQ(lock.locks + own.locks, 0);
}

// The copies take room only as far as a slot was written; every other slot reads as a new
// point, as the 32 copies a curve held did before anything wrote them.
TEST(EnvelopeTest, ModulatedCopiesTakeRoomOnlyForTheSlotsWritten) {
  const YEnvelopePoint fresh;
  auto same = [](const YEnvelopePoint& a, const YEnvelopePoint& b) {
    return a.x == b.x && a.y == b.y && a.c == b.c && a.Flags == b.Flags && a.Type == b.Type &&
           a.SmoothX1 == b.SmoothX1 && a.SmoothingType == b.SmoothingType;
  };
  YEnvelope e;
  EXPECT_EQ(e.ModulatedPoints.GetSize(), 0);
  EXPECT_EQ(e.ModulatedPoints.Find(0), nullptr);
  e.SetLine(0.25, 0.75);
  EXPECT_EQ(e.ModulatedPoints.GetSize(), 2);
  EXPECT_EQ(e.ModulatedPoints[1].y, 0.75);
  EXPECT_TRUE(same(e.ModulatedPoints[2], fresh));
  EXPECT_TRUE(same(e.ModulatedPoints[31], fresh));

  // A wider curve assigned a narrower one's copies reads the narrower one's everywhere.
  YEnvelope wide;
  wide.ModulatedPoints.Write(9).y = 3.0;
  wide.Assign(e);
  EXPECT_EQ(wide.ModulatedPoints[1].y, 0.75);
  EXPECT_TRUE(same(wide.ModulatedPoints[9], fresh));

  // Reserved: every slot is there and keeps what it held.
  e.ModulatedPoints.Reserve();
  EXPECT_EQ(e.ModulatedPoints.GetSize(), YEnvelope::kModulatedPointCount);
  ASSERT_NE(e.ModulatedPoints.Find(31), nullptr);
  EXPECT_EQ(e.ModulatedPoints.Find(32), nullptr);
  EXPECT_EQ(e.ModulatedPoints[0].y, 0.25);
  EXPECT_TRUE(same(e.ModulatedPoints[5], fresh));
}

TEST(EnvelopeTest, ScalingAndTranslating) {
  YEnvelope e;
  SetPoints(e, {{0.25, 0.5}, {0.5, 1.0}});
  e.ChangeCounter = 10;
  e.ScaleX(2.0, false);
  e.ScaleY(0.5, true);
  EXPECT_EQ(Xs(e), (std::vector<double>{0.5, 1.0}));
  EXPECT_EQ(e.GetPoint(1).y, 0.5);
  EXPECT_EQ(e.MaxX, 1.0);
  EXPECT_EQ(e.MaxY, 0.5);
  e.Translate(1.0, -0.25, true);
  EXPECT_EQ(Xs(e), (std::vector<double>{1.5, 2.0}));
  EXPECT_EQ(e.GetPoint(0).y, 0.0);
  EXPECT_EQ(e.MinX, 1.0);
  EXPECT_EQ(e.MaxX, 2.0);
  EXPECT_EQ(e.MinY, -0.25);
  EXPECT_EQ(e.ChangeCounter, 13);
  EXPECT_EQ(e.ModulatedPoints[1].x, 2.0);
  EXPECT_EQ(e.ModulatedPoints[1].y, 0.25);
}

TEST(EnvelopeTest, StretchY) {
  YEnvelope e;
  SetPoints(e, {{0, 0.2}, {0.5, 0.4}, {1, 0.6}});
  const int32_t counter = e.ChangeCounter;
  e.StretchY(false);
  EXPECT_NEAR(e.GetPoint(0).y, 0.0, 1e-15);
  EXPECT_NEAR(e.GetPoint(1).y, 0.5, 1e-15);
  EXPECT_NEAR(e.GetPoint(2).y, 1.0, 1e-15);
  EXPECT_EQ(e.ChangeCounter, counter);
  // With the first point kept, the others still span the whole range, also when the range
  // does not start at 0.
  e.MinY = -1.0;
  SetPoints(e, {{0, 0.3}, {0.5, -0.5}, {1, 0.5}});
  e.StretchY(true);
  EXPECT_EQ(e.GetPoint(0).y, 0.3);
  EXPECT_NEAR(e.GetPoint(1).y, -1.0, 1e-15);
  EXPECT_NEAR(e.GetPoint(2).y, 1.0, 1e-15);
  // Flat or single: nothing happens.
  SetPoints(e, {{0, 0.3}, {1, 0.3}});
  e.StretchY(false);
  EXPECT_EQ(e.GetPoint(1).y, 0.3);
  SetPoints(e, {{0, 0.3}});
  e.StretchY(false);
  EXPECT_EQ(e.GetPoint(0).y, 0.3);
}

TEST(EnvelopeTest, ConstrainClampsAndOrders) {
  YEnvelope e;
  // A free point behind a free point moves up to it; the order check still sorts, stably.
  SetPoints(e, {{0.5, 0.1}, {0.3, 0.2}});
  e.Constrain();
  EXPECT_EQ(Xs(e), (std::vector<double>{0.5, 0.5}));
  EXPECT_EQ(e.GetPoint(0).y, 0.1);
  // Behind a point fixed in X: just after it.
  SetPoints(e, {{0.5, 0.1, 0, 0, 1, kDefault | kFixedX}, {0.4, 0.2}});
  e.Constrain();
  EXPECT_EQ(e.GetPoint(1).x, 0.5 + 1e-10);
  // Ahead of a locked point: just before it. Clamped into the ranges.
  SetPoints(e, {{1.7, 2.0}, {0.6, -1.0, 0, 0, 1, kDefault | YEnvelopePoint::Locked}});
  e.Constrain();
  EXPECT_EQ(e.GetPoint(0).x, 0.6 - 1e-10);
  EXPECT_EQ(e.GetPoint(0).y, 1.0);
  EXPECT_EQ(e.GetPoint(1).y, 0.0);
  // Immovable points out of order are sorted.
  SetPoints(e, {{0.8, 0.1, 0, 0, 1, kDefault | kFixedX}, {0.2, 0.2, 0, 0, 1, kDefault | kFixedX}});
  e.Constrain();
  EXPECT_EQ(Xs(e), (std::vector<double>{0.2, 0.8}));
  EXPECT_EQ(e.GetPoint(0).y, 0.2);

  // Under UseModulatedPoints the copies are refreshed only when an x changed.
  SetPoints(e, {{0.2, 0.5}, {0.6, 0.5}});
  e.UseModulatedPoints = true;
  e.RefreshModulatedPoints();
  e.ModulatedPoints.Write(0).y = 42.0;
  e.GetPoint(1).y = 3.0;  // clamped, but no x moves
  e.Constrain();
  EXPECT_EQ(e.ModulatedPoints[0].y, 42.0);
  e.GetPoint(1).x = 1.5;
  e.Constrain();
  EXPECT_EQ(e.ModulatedPoints[0].y, 0.5);
  EXPECT_EQ(e.ModulatedPoints[1].x, 1.0);

  // Normalize bumps and refreshes.
  e.UseModulatedPoints = false;
  e.ChangeCounter = 3;
  e.GetPoint(0).x = -1.0;
  e.Normalize();
  EXPECT_EQ(e.ChangeCounter, 4);
  EXPECT_EQ(e.ModulatedPoints[0].x, 0.0);
}

TEST(EnvelopeTest, SortIsStableAndPrefersFixedPoints) {
  YEnvelope e;
  const uint8_t both = kDefault | kFixedX | kFixedY;
  SetPoints(e, {{0.5, 0.1}, {0.5 + 1e-11, 0.2, 0, 0, 1, both}, {0.2, 0.3}});
  e.Sort();
  EXPECT_EQ(e.GetPoint(0).y, 0.3);
  EXPECT_EQ(e.GetPoint(1).y, 0.2);
  EXPECT_EQ(e.GetPoint(2).y, 0.1);

  // Beyond the stack's limit the sort takes its scratch from the heap; the order is the
  // stable order by x either way.
  for (int32_t n : {1000, 30000}) {
    std::vector<PointRow> points;
    for (int32_t i = 0; i < n; ++i) points.push_back({(i * 7919 % 1000) / 1000.0, double(i)});
    SetPoints(e, points);
    e.Sort();
    std::stable_sort(points.begin(), points.end(),
                     [](const PointRow& a, const PointRow& b) { return a.x < b.x; });
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(e.GetPoint(i).x, points[i].x);
      ASSERT_EQ(e.GetPoint(i).y, points[i].y);
    }
  }
}

TEST(EnvelopeTest, QueriesAndRemoval) {
  YEnvelope e;
  EXPECT_EQ(e.FindSegment(0.5), 0);
  EXPECT_TRUE(e.IsFlat(0.3));
  SetPoints(e, {{0, 0.3}, {0.5, 0.3 + 1e-11}, {1, 0.3}});
  EXPECT_EQ(e.FindSegment(-0.1), -1);
  EXPECT_EQ(e.FindSegment(0.0), 0);
  EXPECT_EQ(e.FindSegment(0.7), 1);
  EXPECT_EQ(e.FindSegment(1.0), 3);
  EXPECT_TRUE(e.IsFlat(0.3));
  EXPECT_FALSE(e.IsFlat(0.31));

  try {
    e.RemovePoint(3, false, true);
    FAIL() << "no exception";
  } catch (const YException& ex) {
    EXPECT_EQ(testutil::S(ex.message), "Index out of range.");
    EXPECT_EQ(ex.code, 0);
  }
  EXPECT_THROW(e.RemovePoint(-1, false, true), YException);
  EXPECT_EQ(e.GetPointCount(), 3);
  YEnvelopePoint* kept = e.RemovePoint(1, true, false);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->x, 0.5);
  delete kept;
  EXPECT_EQ(e.RemovePoint(0, false, false), nullptr);
  EXPECT_EQ(Xs(e), std::vector<double>{1.0});

  // Removing with shrinking refits the storage.
  std::vector<PointRow> nine;
  for (int i = 0; i < 9; ++i) nine.push_back({i / 8.0, 0});
  SetPoints(e, nine);
  EXPECT_EQ(e.Points.capacity, 16);
  e.RemovePoint(8, false, true);
  EXPECT_TRUE(e.Points.IsInline());

  // Repeated positions within 1e-10 go, whatever their flags.
  SetPoints(e, {{0, 0}, {1e-11, 1e-11, 0, 0, 1, kFixedX}, {0.5, 0.5}, {0.5, 0.6}, {0.5, 0.6}});
  e.RemoveDuplicates();
  EXPECT_EQ(Xs(e), (std::vector<double>{0.0, 0.5, 0.5}));
}

TEST(EnvelopeTest, Selection) {
  YEnvelope e;
  e.SetLine(0.0, 1.0);
  e.AddPoint(YEnvelopePoint(0.5, 0.5, 0));
  e.AddPoint(YEnvelopePoint(0.7, 0.2, 0));
  e.Sort();
  EXPECT_EQ(e.CountSelected(), 0);
  e.SelectAll();
  EXPECT_EQ(e.CountSelected(), 4);
  e.DeleteSelected();
  // The line's end points are fixed in X and stay.
  ASSERT_EQ(e.GetPointCount(), 2);
  EXPECT_EQ(e.GetPoint(1).x, 1.0);
  e.DeselectAll();
  EXPECT_EQ(e.CountSelected(), 0);
  EXPECT_EQ(e.GetPoint(0).Flags, 0x8D);
}

TEST(EnvelopeTest, EvaluateThroughATemporaryEvaluator) {
  YEnvelope e;
  SetPoints(e, {{0, 0.2}, {1, 0.6}});
  EXPECT_NEAR(e.Evaluate(0.5), 0.4, 1e-12);
  EXPECT_EQ(e.Evaluate(-3.0), 0.2);
  EXPECT_EQ(e.Evaluate(4.0), 0.6);
}

}  // namespace
