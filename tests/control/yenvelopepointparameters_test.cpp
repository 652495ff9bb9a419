// The points of an envelope as parameters: what each field reads and writes, the bounds and
// locks of a point, the cached copies that applied values move, the making and dropping of
// the parameters, their names and texts, and the way they follow an edited curve.
#include "control/yenvelopepointparameters.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <string>

#include "control/yexposedshapeparameters.h"
#include "control/ylfo.h"
#include "control/ymodulatorparameters.h"
#include "dsp/envelope/yenvelopeevaluator.h"
#include "io/yarchive.h"
#include "io/yfile.h"
#include "io/yxmlitem.h"
#include "plugin/test_host.h"
#include "plugin/yconfiguration.h"
#include "temp_files.h"
#include "text_util.h"

namespace {

using testutil::S;

// Points at x 0.2, 0.5 and 0.8 over the ranges 0..1, exposed with 32 slots.
struct Curve {
  Curve() : set(32, 5) {
    const double points[3][2] = {{0.2, 0.1}, {0.5, 0.6}, {0.8, 0.3}};
    for (const auto& p : points) envelope.AddPoint(YEnvelopePoint(p[0], p[1], 0));
    envelope.RefreshModulatedPoints();
    envelope.Lock = &lock;
    set.Attach(nullptr, &envelope, YString("Shape"), false);
  }
  YParameter& P(int point, int field) { return *set.GetParameter(4 * point + field); }

  YCriticalSection lock;
  YEnvelope envelope;
  YEnvelopePointParameters set;
};

struct Counter : YEventReceiver {
  void On(YEventArgs*) { ++calls; }
  int calls = 0;
};

TEST(YEnvelopePointParameters, SlotsBeyondThePointsReadNothingAndTakeNothing) {
  Curve c;
  ASSERT_EQ(c.set.GetParameterCount(), 128);
  // The applied values write the copies on the audio thread: the room is there already.
  EXPECT_EQ(c.envelope.ModulatedPoints.GetSize(), YEnvelope::kModulatedPointCount);
  for (int point = 3; point < 32; ++point) {
    for (int field = 0; field < 4; ++field) {
      EXPECT_EQ(c.P(point, field).GetNormalized(), 0) << point;
      EXPECT_TRUE(c.P(point, field).GetValueText().IsEmpty()) << point;
      EXPECT_FALSE(c.P(point, field).SetNormalized(0.5)) << point;
    }
  }
  EXPECT_EQ(c.envelope.GetPointCount(), 3);
  // Names come from the slot, whatever the curve holds.
  EXPECT_EQ(S(c.set.GetParameter(0)->GetName(true)), "Point 1 X");
  EXPECT_EQ(S(c.set.GetParameter(9)->GetName(true)), "Point 3 Y");
  EXPECT_EQ(S(c.set.GetParameter(10)->GetName(true)), "Point 3 curvature");
  EXPECT_EQ(S(c.set.GetParameter(127)->GetName(true)), "Point 32 smoothness");
  // Negative indices are refused by every operation.
  EXPECT_FALSE(c.set.SetNormalized(-1, 0.5));
  EXPECT_EQ(c.set.GetNormalized(-4), 0);
  EXPECT_TRUE(c.set.GetName(-1).IsEmpty());
  EXPECT_EQ(c.set.GetType(-1), 0);
  EXPECT_EQ(c.set.GetType(5), YValueEvent::kTypeContinuous);
}

TEST(YEnvelopePointParameters, WritesMoveTheFieldsWithinTheNeighbours) {
  const struct {
    int point, field;
    double v;
    double expected;
  } kCases[] = {
      {1, 0, 0.0, 0.2 + 1e-10}, {1, 0, 1.0, 0.8 - 1e-10}, {0, 0, 0.0, 0.0}, {2, 0, 1.0, 1.0},
      {1, 0, 0.4, 0.4},         {1, 1, 0.25, 0.25},        {1, 2, 0.75, 0.5}, {1, 3, 0.3, 0.3},
  };
  for (const auto& k : kCases) {
    Curve c;
    ASSERT_TRUE(c.P(k.point, k.field).SetNormalized(k.v));
    const YEnvelopePoint& p = c.envelope.GetPoint(k.point);
    const double got = k.field == 0 ? p.x : k.field == 1 ? p.y : k.field == 2 ? p.c : p.SmoothX1;
    EXPECT_DOUBLE_EQ(got, k.expected) << k.point << " " << k.field << " " << k.v;
    if (k.field == 3) {
      EXPECT_DOUBLE_EQ(p.SmoothX2, k.expected);
    }
    // What the parameter reads back is the normalized form of what it wrote.
    const double back = k.field == 2 ? 0.5 * k.expected + 0.5 : k.expected;
    EXPECT_NEAR(c.P(k.point, k.field).GetNormalized(), back, 1e-9) << k.point << " " << k.field;
  }
}

TEST(YEnvelopePointParameters, LockedPointsIgnoreTheirFields) {
  const struct {
    uint8_t flags;
    bool moves[4];
  } kCases[] = {
      {YEnvelopePoint::Locked, {false, false, false, false}},
      {YEnvelopePoint::FixedX, {false, true, true, true}},
      {YEnvelopePoint::FixedY, {true, false, true, true}},
  };
  for (const auto& k : kCases) {
    Curve c;
    c.envelope.GetPoint(1).Flags |= k.flags;
    for (int field = 0; field < 4; ++field) c.P(1, field).SetNormalized(0.45);
    const YEnvelopePoint& p = c.envelope.GetPoint(1);
    EXPECT_EQ(p.x != 0.5, k.moves[0]) << int(k.flags);
    EXPECT_EQ(p.y != 0.6, k.moves[1]) << int(k.flags);
    EXPECT_EQ(p.c != 0.0, k.moves[2]) << int(k.flags);
    EXPECT_EQ(p.SmoothX1 != 0.0, k.moves[3]) << int(k.flags);
  }
}

// An applied (modulated) value moves only the cached copy, which the curve's evaluators read
// once the set is registered; the stored curve keeps the drawn point.
TEST(YEnvelopePointParameters, AppliedValuesMoveOnlyTheCachedCopy) {
  Curve c;
  YXmlItem drawn;
  {
    YArchive store{YArchive::Storing, &drawn};
    c.envelope.Store(store, true);
  }
  const int32_t counter = c.envelope.ChangeCounter;
  c.P(1, 2).SetTargetNormalized(1.0);
  c.P(1, 1).SetTargetNormalized(1.0);
  EXPECT_EQ(c.envelope.ModulatedPoints[1].c, 1.0);
  EXPECT_EQ(c.envelope.ModulatedPoints[1].y, 1.0);
  EXPECT_EQ(c.envelope.GetPoint(1).c, 0.0);
  EXPECT_EQ(c.envelope.GetPoint(1).y, 0.6);
  EXPECT_EQ(c.envelope.ChangeCounter, YEnvelope::NextChangeCounter(YEnvelope::NextChangeCounter(counter)));
  EXPECT_DOUBLE_EQ(c.P(1, 1).GetNormalizedTarget(), 1.0);
  EXPECT_DOUBLE_EQ(c.P(1, 1).GetNormalized(), 0.6);
  YXmlItem after;
  {
    YArchive store{YArchive::Storing, &after};
    c.envelope.Store(store, true);
  }
  EXPECT_EQ(drawn.Compare(after), 0);
  // Registered, the curve is evaluated from the cached copies.
  EXPECT_NEAR(YEnvelopeEvaluator::EvaluateOnce(c.envelope, 0.5), 0.6, 1e-9);
  testhost::GainPlugin table;
  c.set.Register(&table);
  EXPECT_TRUE(c.envelope.UseModulatedPoints);
  EXPECT_NEAR(YEnvelopeEvaluator::EvaluateOnce(c.envelope, 0.5), 1.0, 1e-9);
  EXPECT_GE(table.FindParameterIndexByName(YString("Shape - Point 2 Y")), 0);
  EXPECT_GE(table.FindParameterIndexByName(YString("Shape - Point 32 smoothness")), 0);
  table.ClearParameters();
  // Snapping takes the drawn points back into the cached copies.
  c.P(1, 1).SnapToTarget();
  EXPECT_EQ(c.envelope.ModulatedPoints[1].y, 0.6);
}

TEST(YEnvelopePointParameters, ParametersExistWhileTheCurveIsAssignable) {
  Curve c;
  c.envelope.Assignable = false;
  EXPECT_TRUE(c.set.UpdateExposedParameters());
  EXPECT_EQ(c.set.GetParameterCount(), 0);
  EXPECT_FALSE(c.set.UpdateExposedParameters());
  // Without parameters nothing is read or written, and the set follows edits of the curve
  // by refreshing the cached copies itself.
  EXPECT_EQ(c.set.GetNormalized(4), 0);
  EXPECT_FALSE(c.set.SetNormalized(4, 0.1));
  c.envelope.GetPoint(0).y = 0.9;
  YEnvelopeChangeArgs args;
  c.envelope.Changed.ExecuteImmediately(&args);
  EXPECT_EQ(c.envelope.ModulatedPoints[0].y, 0.9);
  EXPECT_FALSE(c.set.IsAnyAssigned(nullptr));
  c.envelope.Assignable = true;
  EXPECT_TRUE(c.set.UpdateExposedParameters());
  EXPECT_EQ(c.set.GetParameterCount(), 128);
  EXPECT_FALSE(c.set.UpdateExposedParameters());
  // Only the leading points may be host-visible, and only with the set's flag.
  YEnvelopePointParameters visible(32, 5);
  visible.hostVisible = 1;
  visible.order = 90000;
  visible.Attach(nullptr, &c.envelope, YString(), false);
  EXPECT_TRUE(visible.GetParameter(19)->HasOption(visible.GetParameter(19)->optionsA, YValueEvent::kHostVisible));
  EXPECT_FALSE(visible.GetParameter(20)->HasOption(visible.GetParameter(20)->optionsA, YValueEvent::kHostVisible));
  EXPECT_FALSE(c.P(0, 0).HasOption(c.P(0, 0).optionsA, YValueEvent::kHostVisible));
  EXPECT_EQ(visible.GetParameter(127)->order, 90000);
}

TEST(YEnvelopePointParameters, TextsInPercent) {
  Curve c;
  EXPECT_EQ(S(c.P(1, 2).FormatValue(0.75)), "50.0%");
  EXPECT_EQ(S(c.P(1, 0).FormatValue(0.005)), "0.50%");
  EXPECT_DOUBLE_EQ(c.P(1, 2).ParseValue(YString("50")), 0.75);
  EXPECT_DOUBLE_EQ(c.P(1, 0).ParseValue(YString("50")), 0.5);
  EXPECT_DOUBLE_EQ(c.P(1, 1).ParseValue(YString("12,5")), 0.125);
  EXPECT_EQ(S(c.P(1, 1).GetValueText()), "60.0%");
  c.envelope.GetPoint(1).c = -0.25;
  EXPECT_EQ(S(c.P(1, 2).GetValueText()), "-25.0%");
  EXPECT_TRUE(c.P(1, 0).GetHelpText().IsEmpty());
  EXPECT_TRUE(c.P(1, 0).GetDisplayName(true).IsEmpty());
}

// An edit of the curve reaches the parameters of the edited point (or all of them), which
// apply the drawn value and tell their listeners; a set value tells the curve's listeners
// through one posted event.
TEST(YEnvelopePointParameters, ParametersFollowTheCurve) {
  Curve c;
  Counter second, third;
  c.P(1, 1).ValueChanged.AddHandler(&second, &Counter::On);
  c.P(2, 1).ValueChanged.AddHandler(&third, &Counter::On);
  c.envelope.GetPoint(1).y = 0.9;
  c.envelope.GetPoint(2).y = 0.7;
  YEnvelopeChangeArgs one;
  one.pointIndex = 1;
  c.envelope.Changed.ExecuteImmediately(&one);
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(third.calls, 0);
  EXPECT_DOUBLE_EQ(c.envelope.ModulatedPoints[1].y, 0.9);
  EXPECT_DOUBLE_EQ(c.envelope.ModulatedPoints[2].y, 0.3);
  YEnvelopeChangeArgs all;
  c.envelope.Changed.ExecuteImmediately(&all);
  EXPECT_EQ(second.calls, 2);
  EXPECT_EQ(third.calls, 1);
  EXPECT_DOUBLE_EQ(c.envelope.ModulatedPoints[2].y, 0.7);
  YEnvelopeChangeArgs beyond;
  beyond.pointIndex = 40;
  c.envelope.Changed.ExecuteImmediately(&beyond);
  EXPECT_EQ(second.calls + third.calls, 3);

  Counter curve;
  c.envelope.ParameterChanged.AddHandler(&curve, &Counter::On);
  c.P(0, 1).SetNormalized(0.5);
  c.P(0, 1).SetNormalized(0.4);
  EXPECT_EQ(c.envelope.ParameterChanged.GetPendingCount(), 1);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(curve.calls, 1);
}

// The generator variant tells the generator to render again, also without parameters.
TEST(YEnvelopePointParameters, TheGeneratorVariantReportsAppliedValues) {
  std::atomic<uint8_t> render{0};
  YGeneratorBinding generator;
  generator.needsUpdate = &render;
  YCriticalSection lock;
  YEnvelope envelope;
  envelope.Lock = &lock;
  envelope.AddPoint(YEnvelopePoint(0, 0, 0));
  envelope.AddPoint(YEnvelopePoint(1, 1, 0));
  YEnvelopePointParameters set(32, 5, &generator);
  set.Attach(nullptr, &envelope, YString(), false);
  set.Changed(5, 0.25);
  EXPECT_EQ(render.load(), 1);
  EXPECT_DOUBLE_EQ(envelope.ModulatedPoints[1].y, 0.25);
  render = 0;
  envelope.Assignable = false;
  set.UpdateExposedParameters();
  set.Changed(5, 0.5);
  EXPECT_EQ(render.load(), 1);
}

// The plug-in configuration's "ACM" keeps every curve's points and every shape's settings
// exposed, whatever the curve or the generator says.
TEST(YEnvelopePointParameters, TheACMOptionKeepsEverythingExposed) {
  testutil::TempFolder root;
  const char* old = getenv("OMBRIVOX_DATA_HOME");
  const std::string previous = old != nullptr ? old : "";
  setenv("OMBRIVOX_DATA_HOME", root.Path().c_str(), 1);
  // Earlier tests of this process may have found the folders already.
  ydatafolders::ResetSpecialFolders();
  const YString path = YDataFolders::GetDataPath_File_User(YString("YPluginConfiguration.xml"));
  // Never a configuration outside the test's own folder.
  ASSERT_EQ(S(path).rfind(root.Path(), 0), 0u) << S(path);
  YXmlItem file;
  file.name = YString("Configuration");
  YVariant on;
  on.SetInt32(1);
  file.SetAttribute("ACM", on);
  YXmlItem::SaveToFile(file, path, true);
  ForgetPluginConfiguration();
  ReadPluginConfiguration();
  ASSERT_TRUE(IsPluginSwitchOn(YPluginSwitch::kACM));
  {
    Curve c;
    c.envelope.Assignable = false;
    EXPECT_FALSE(c.set.UpdateExposedParameters());
    EXPECT_EQ(c.set.GetParameterCount(), 128);
    // Assignment is asked of the curve itself.
    EXPECT_FALSE(c.set.IsAnyAssigned(nullptr));
    YSignalGenerator generator;
    generator.Assignable = false;
    YModulatorShape shape;
    shape.Attach(nullptr, &generator, YString(), false);
    EXPECT_NE(shape.GetExposed(), nullptr);
    EXPECT_FALSE(shape.UpdateExposedParameters());
  }
  if (old != nullptr) {
    setenv("OMBRIVOX_DATA_HOME", previous.c_str(), 1);
  } else {
    unsetenv("OMBRIVOX_DATA_HOME");
  }
  ydatafolders::ResetSpecialFolders();
  ForgetPluginConfiguration();
}

}  // namespace
