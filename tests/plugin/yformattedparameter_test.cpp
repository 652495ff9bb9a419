/*
 * Checks how a parameter ties together a normalized position, a stored value, the value used in
 * processing and a display text. The stored and the processing value can move apart until a snap
 * joins them, and a separate previous value is where the next gain ramp starts. Further tests
 * write parameters to XML items and read them back, and bind them to an owner that learns of
 * changes through a flag and a queued event.
 */
#include "plugin/yformattedparameter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/yvalueformat.h"
#include "io/yxmlitem.h"
#include "plugin/yboundparameter.h"
#include "text_util.h"

namespace {

using testutil::T;

YVariant Number(double x) {
  YVariant v;
  v.SetDouble(x);
  return v;
}

struct Counter : YEventReceiver {
  void On(YEventArgs*) { ++calls; }
  int calls = 0;
};

}  // namespace

TEST(YFormattedParameter, ProcessingValueFollowsTargetsAndSnaps) {
  YTimeParameter p;
  p.value.min = 0;
  p.value.max = 16;
  p.value.def = 1;
  p.value.Set(4);
  p.value.UpdateIncrements();
  p.InitializeFormatted(nullptr, T("Release"), YString(), YString());
  // The processing value starts at the default, not at the variable.
  EXPECT_EQ(p.GetProcessing(), 1);
  EXPECT_EQ(p.previous, 1);
  EXPECT_EQ(p.optionsA & YValueEvent::kImmediate, 0);
  // The time curve is a fourth power: position 0.5 gives 0.5^4 = 0.0625 of the range 0 to 16, so
  // 1. Only the processing value moves; GetNormalized still reports the stored 4 as (4/16)^(1/4),
  // about 0.707.
  p.SetTargetNormalized(0.5);
  EXPECT_DOUBLE_EQ(p.GetProcessing(), 16 * 0.0625);
  EXPECT_DOUBLE_EQ(p.GetNormalizedTarget(), 0.5);
  EXPECT_DOUBLE_EQ(p.GetNormalized(), std::pow(4.0 / 16, 0.25));
  EXPECT_DOUBLE_EQ(p.GetDefaultNormalized(), std::pow(1.0 / 16, 0.25));
  EXPECT_TRUE(p.SetNormalized(1));
  EXPECT_EQ(p.value.Get(), 16);
  EXPECT_FALSE(p.SetNormalized(1));
  p.SnapToTarget();
  EXPECT_EQ(p.GetProcessing(), 16);
  EXPECT_EQ(p.previous, 16);
  // The queue is global, so it is emptied while p still exists and before another test counts its
  // events.
  GlobalEventQueue.ExecutePendingEvents();
}

TEST(YFormattedParameter, TextsOfTheDisplayClasses) {
  YPercentParameter percent;
  EXPECT_TRUE(percent.FormatValue(0.5) == FormatPercent(0.5));
  EXPECT_DOUBLE_EQ(percent.ParseValue(T("25")), 0.25);

  YTimeParameter time;
  time.value.max = 1;
  // 0.5^4 of 1 second is 0.0625 s, shown as 62.5 ms; parsing takes the fourth root to come back to
  // 0.5.
  EXPECT_TRUE(time.FormatValue(0.5) == FormatTimeMs(0.0625));
  EXPECT_DOUBLE_EQ(time.ParseValue(T("62.5")), 0.5);

  YTimeParameterWithMinText timeOff(T("Off"));
  timeOff.value.max = 1;
  EXPECT_TRUE(timeOff.FormatValue(0) == YString("Off"));

  YLogParameter log;
  log.value.min = std::log10(20.0);
  log.value.max = std::log10(20000.0);
  log.value.UpdateIncrements();
  // The range holds base-10 logarithms, so the middle position is the geometric mean, sqrt(20 *
  // 20000) = 632.4555.
  EXPECT_TRUE(log.FormatValue(0.5) == FormatFrequency(std::sqrt(20.0 * 20000.0)));
  EXPECT_NEAR(log.ParseValue(T("632.4555")), 0.5, 1e-6);
  EXPECT_EQ(log.ParseValue(T("-5")), 0);

  YGainParameter gain;
  gain.value.max = 2;
  gain.value.UpdateIncrements();
  EXPECT_TRUE(gain.FormatValue(0.5) == FormatDecibels(1.0));
  EXPECT_NEAR(gain.ParseValue(T("0")), 0.5, 1e-12);

  YQParameter q;
  EXPECT_EQ(q.FormatValue(0.8746168546108438), FormatQText(0.8746168546108438));
  EXPECT_TRUE(q.FormatValue(0.8746168546108438) == YString("0.71"));

  // The value rule: plain numbers with 4 decimals, or the format.
  YValueParameter plain;
  plain.value.max = 10;
  EXPECT_TRUE(plain.FormatValue(0.25) == YString("2.5000"));
  plain.value.SetFormat(YShortString("{0.1} x"));
  EXPECT_TRUE(plain.FormatValue(0.25) == YString("2.5 x"));
  EXPECT_DOUBLE_EQ(plain.ParseValue(T("5.0 x")), 0.5);
  EXPECT_EQ(plain.ParseValue(T("five")), 0);
}

TEST(YFormattedParameter, DecibelRampsAndGainFactors) {
  YDecibelParameter db;
  db.value.min = -60;
  db.value.max = 12;
  db.value.UpdateIncrements();
  db.previous = -6;
  db.SetProcessing(0);
  double start = 0, increment = 0;
  // The ramp runs from previous to the processing value in linear gain: it starts at 10^(-6/20) =
  // 0.501187 and adds (1 - 0.501187) / 100 per sample. The call also moves previous to the target,
  // so the same call repeated finds nothing to ramp and returns false.
  EXPECT_TRUE(db.GetGainRamp(100, start, increment, 1));
  EXPECT_NEAR(start, 0.501187, 1e-6);
  EXPECT_NEAR(increment, 0.00498813, 1e-8);
  EXPECT_FALSE(db.GetGainRamp(100, start, increment, 1));
  EXPECT_DOUBLE_EQ(start, 1);
  EXPECT_EQ(increment, 0);
  // At rest away from 0 dB the ramp is the target's gain, scaled, to the bit; a ramp starts
  // from the gain it had.
  db.SetProcessing(-6);
  EXPECT_TRUE(db.GetGainRamp(10, start, increment, 2));
  EXPECT_EQ(start, 2);
  EXPECT_EQ(increment, (std::exp(-6 * 0.11512925464970228) * 2 - 2) / 10);
  EXPECT_EQ(db.previous, -6);
  EXPECT_FALSE(db.GetGainRamp(10, start, increment, 2));
  EXPECT_EQ(start, std::exp(-6 * 0.11512925464970228) * 2);
  EXPECT_EQ(increment, 0);
  EXPECT_EQ(db.previous, -6);
  db.value.Set(0);
  // Doubling the gain adds 20 * log10(2) = 6.0206 dB, to the stored and the processing value
  // alike. The factor of 1000 below would add 60 dB and is held to the maximum of 12.
  EXPECT_TRUE(db.ApplyGainFactor(2));
  EXPECT_NEAR(db.value.Get(), 6.0206, 1e-4);
  EXPECT_NEAR(db.GetProcessing(), 6.0206, 1e-4);
  db.ApplyGainFactor(1000);
  EXPECT_EQ(db.value.Get(), 12);

  YRampedGainParameter g;
  g.value.min = 0;
  g.value.max = 1.5;
  g.value.UpdateIncrements();
  g.value.Set(0.5);
  // The gain is the square of the value, so a factor of 4 doubles the value: 0.5 becomes 1.0, and
  // the next 2.0 is held to 1.5.
  g.ApplyGainFactor(4);
  EXPECT_DOUBLE_EQ(g.value.Get(), 1.0);
  g.ApplyGainFactor(4);
  EXPECT_DOUBLE_EQ(g.value.Get(), 1.5);
  g.previous = 1;
  g.SetProcessing(0.5);
  // Squared again: the gain goes from 1 to 0.25, both times the scale 2, which makes -0.15 per
  // sample.
  EXPECT_TRUE(g.GetGainRamp(10, start, increment, 2));
  EXPECT_DOUBLE_EQ(start, 2);
  EXPECT_DOUBLE_EQ(increment, (0.25 * 2 - 2) / 10);
}

TEST(YFormattedParameter, StoresDoublesLogTwinsAndModulation) {
  YLogStoredParameterWithMaxText freq(T("Off"));
  freq.value.min = 20;
  freq.value.max = 1000;
  freq.value.def = 100;
  freq.value.UpdateIncrements();
  freq.InitializeLog(nullptr, T("Cutoff"), YString(), YString());
  freq.value.Set(1000);
  YXmlItem item;
  YArchive store{YArchive::Storing | YArchive::HashKeys, &item};
  freq.Store(store, false);
  ASSERT_TRUE(item.HasAttribute("#Cutoff"));
  // What is stored is the base-10 logarithm, 3 for 1000. GetAttribute() names no attribute, so it
  // depends on the HasAttribute call just before it.
  EXPECT_DOUBLE_EQ(item.GetAttribute().ToDouble(), 3);
  YXmlItem load;
  // 10^3.00001 is about 1000.02, just past the maximum, and loads as exactly 1000.
  load.SetAttribute("#Cutoff", Number(3.00001));
  YArchive archive{YArchive::HashKeys, &load};
  freq.value.Set(50);
  freq.Store(archive, false);
  EXPECT_EQ(freq.value.Get(), 1000);
  YXmlItem absent;
  YArchive loadAbsent{YArchive::HashKeys, &absent};
  // Without the attribute a load does not keep the old value; it goes back to the default 100.
  freq.Store(loadAbsent, false);
  EXPECT_EQ(freq.value.Get(), 100);

  struct Depth : YParameterModulation {
    void Store(YArchive& a) override {
      if (a.IsStoring()) {
        a.item->SetAttribute("Depth", Number(depth));
      } else if (a.item->HasAttribute("Depth")) {
        depth = a.item->GetAttribute().ToDouble();
      }
    }
    double depth = 0.5;
  };
  YValueParameter mix;
  mix.InitializeFormatted(nullptr, T("Mix"), YString(), YString());
  auto owned = std::make_unique<Depth>();
  Depth* depth = owned.get();
  mix.SetModulation(std::move(owned));
  YXmlItem tree;
  YArchive storeTree{YArchive::Storing | YArchive::HashKeys, &tree};
  mix.Store(storeTree, false);
  // mix still has its starting value and writes no attribute, yet its modulation gets a sub-item
  // of its own.
  EXPECT_FALSE(tree.HasAttribute("#Mix"));
  ASSERT_NE(tree.FindSubItem(T("MOD#Mix")), nullptr);
  depth->depth = 0;
  YArchive loadTree{YArchive::HashKeys, &tree};
  mix.Store(loadTree, false);
  EXPECT_EQ(depth->depth, 0.5);
}

TEST(YBoundParameter, ReportsEveryChangeOnceWhilePendingAndSnapsTheOwner) {
  // binding holds raw pointers into the Owner around it, so the Owner must stay in place and
  // outlive the parameters bound to it; here it is declared first and destroyed last.
  struct Owner {
    uint8_t changed = 0;
    YEvent<YEventArgs> event;
    int snaps = 0;
    YBoundOwner binding;
  } owner;
  owner.binding.parametersChanged = &owner.changed;
  owner.binding.changeEvent = &owner.event;
  owner.binding.object = &owner;
  owner.binding.snapPrevious = [](void* o) { ++static_cast<Owner*>(o)->snaps; };

  YBoundDecibelParameter gain;
  gain.value.min = -24;
  gain.value.max = 24;
  gain.value.UpdateIncrements();
  gain.owner = &owner.binding;

  // No handler: the flag is set, nothing is posted.
  gain.SetNormalized(0.75);
  EXPECT_EQ(owner.changed, 1);
  EXPECT_EQ(GlobalEventQueue.CountOf(&owner.event), 0);
  Counter counter;
  owner.event.AddHandler(&counter, &Counter::On);
  owner.changed = 0;
  // The same value again: false, yet reported.
  EXPECT_FALSE(gain.SetNormalized(0.75));
  EXPECT_EQ(owner.changed, 1);
  gain.SetTargetNormalized(0.2);
  // Two changes were reported since the handler was added, but there is one event: a post that is
  // still pending is not repeated.
  EXPECT_EQ(GlobalEventQueue.CountOf(&owner.event), 1);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(counter.calls, 1);
  gain.SnapToTarget();
  EXPECT_EQ(owner.snaps, 1);
  EXPECT_EQ(gain.GetProcessing(), gain.value.Get());

  YBoundSwitchParameter enabled;
  enabled.owner = &owner.binding;
  enabled.SetNormalized(1);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(counter.calls, 2);
}
