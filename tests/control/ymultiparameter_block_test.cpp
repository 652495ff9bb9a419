// Per-block glide and ramps, and the propagation rules of the modes.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <thread>

#include "control/link_host.h"
#include "control/ymultiparameter.h"

using namespace linkhost;

namespace {

struct Fixture {
  explicit Fixture(const char* mode = "Normal", double speed = 0, double switchTime = 0) : plugin(10) {
    plugin.Initialize();
    plugin.ProcessingRate = 48000;
    YXmlItem element;
    SetText(element, "Mode", mode);
    SetNumber(element, "Speed", speed);
    SetNumber(element, "SwitchTime", switchTime);
    SetNumber(element, "Value", 0);
    AddLink(element, "T0");
    LoadMulti(multi(), element);
    multi().Setup();
  }
  YMultiParameter& multi() { return *plugin.Multi(0); }
  double target() { return plugin.Target(0)->GetNormalized(); }
  // One block as the plug-in core runs it.
  void Block(int32_t n) {
    if (multi().CheckActive()) multi().ProcessBlock(n);
  }
  MultiParameterScope scope;
  LinkHostPlugin plugin;
};

}  // namespace

TEST(YMultiParameterBlocks, GlideReachesItsTargetInTheSpeedsTimeAtBlockSizesOneAnd4096) {
  for (int32_t n : {1, 4096, 480}) {
    Fixture f("Normal", 1.0);
    Move(f.multi(), 1.0);
    EXPECT_EQ(f.target(), 0.0) << "a move of a gliding multiparameter sends no jump";
    int64_t samples = 0;
    bool halfway = false;
    while (f.multi().CheckActive() && samples < 200000) {
      f.multi().ProcessBlock(n);
      samples += n;
      if (!halfway && samples >= 24000) {
        halfway = true;
        EXPECT_NEAR(f.target(), std::min(1.0, samples / 48000.0), 1e-9) << n;
      }
    }
    // One second at 48 kHz, to the block.
    EXPECT_GE(samples, 48000 - 1) << n;
    EXPECT_LT(samples, 48000 + n) << n;
    EXPECT_EQ(f.multi().CurrentValue, 1.0);
    EXPECT_EQ(f.target(), 1.0);
  }
}

TEST(YMultiParameterBlocks, SwitchAndTriggerRampOverTheSwitchTime) {
  {
    Fixture f("Switch", 0, 0.5);
    Move(f.multi(), 1.0);
    int blocks = 0;
    while (f.multi().CheckActive()) {
      f.multi().ProcessBlock(480);
      ++blocks;
      if (blocks == 10) {
        EXPECT_NEAR(f.multi().RampPosition, 0.2, 1e-12);
      }
    }
    EXPECT_EQ(blocks, 50);
    EXPECT_EQ(f.multi().RampPosition, 1.0);
    EXPECT_NEAR(f.target(), 1.0, 1e-12);
  }
  {
    Fixture f("Trigger", 0, 0.5);
    Move(f.multi(), 1.0);
    int up = 0;
    while (f.multi().CheckActive() && f.multi().RampDirection > 0) {
      f.multi().ProcessBlock(480);
      ++up;
    }
    EXPECT_EQ(up, 50);
    EXPECT_EQ(f.multi().GetTarget(), 0.0) << "the trigger releases at the top";
    int down = 0;
    while (f.multi().CheckActive()) {
      f.multi().ProcessBlock(480);
      ++down;
    }
    EXPECT_EQ(down, 50);
    EXPECT_EQ(f.multi().RampPosition, 0.0);
    EXPECT_EQ(f.target(), 0.0);
  }
}

// IsMoving, which the plug-in core asks of every multiparameter on every block, answers as
// CheckActive at every block of a move in every mode, and a switch or trigger asked through it
// starts its ramp as CheckActive does: two twins, one asked each way, stay alike.
TEST(YMultiParameterBlocks, IsMovingAnswersAsCheckActiveInEveryMode) {
  const struct {
    const char* mode;
    double speed;
    double switchTime;
  } cases[] = {{"Normal", 0.5, 0}, {"Normal", 0, 0}, {"Banks", 0.5, 0}, {"Switch", 0, 0.25}, {"Trigger", 0, 0.25}};
  for (const auto& c : cases) {
    Fixture asked(c.mode, c.speed, c.switchTime);
    Fixture checked(c.mode, c.speed, c.switchTime);
    for (Fixture* f : {&asked, &checked}) Move(f->multi(), 1.0);
    int32_t moving = 0;
    for (int32_t block = 0; block < 400; ++block) {
      if (block == 200) {
        for (Fixture* f : {&asked, &checked}) Move(f->multi(), 0.25);
      }
      const bool a = asked.multi().IsMoving();
      const bool b = checked.multi().CheckActive();
      ASSERT_EQ(a, b) << c.mode << " block " << block;
      moving += a ? 1 : 0;
      if (a) asked.multi().ProcessBlock(480);
      if (b) checked.multi().ProcessBlock(480);
      ASSERT_EQ(asked.multi().CurrentValue, checked.multi().CurrentValue) << c.mode << " block " << block;
      ASSERT_EQ(asked.multi().RampPosition, checked.multi().RampPosition) << c.mode << " block " << block;
      ASSERT_EQ(asked.target(), checked.target()) << c.mode << " block " << block;
    }
    // Every mode but an immediate glide moves for a while after each move, and comes to rest.
    if (c.speed > 0 || c.switchTime > 0) EXPECT_GT(moving, 2) << c.mode;
    EXPECT_FALSE(asked.multi().IsMoving()) << c.mode;
  }
}

TEST(YMultiParameterBlocks, ActivityAndMeters) {
  Fixture idle("Normal", 0);
  UpdateMultiParameterActivity(&idle.plugin);
  EXPECT_FALSE(idle.plugin.MultiParametersActivity()) << "Speed 0 needs no blocks";
  Move(idle.multi(), 0.7);
  EXPECT_FALSE(idle.multi().CheckActive());
  EXPECT_NEAR(idle.target(), 0.7, 1e-12);

  Fixture meter("Meter");
  UpdateMultiParameterActivity(&meter.plugin);
  EXPECT_TRUE(meter.plugin.MultiParametersActivity());
  YParameterLink& link = *meter.multi().Links[0];
  link.Value.SetTargetNormalized(0.2);
  link.MaxValue.SetTargetNormalized(0.6);
  for (const auto& [t, shown] : {std::pair{0.4, 0.5}, {0.1, 0.0}, {0.9, 1.0}}) {
    meter.plugin.Target(0)->SetNormalized(t);
    meter.multi().ProcessMeter();
    EXPECT_NEAR(meter.multi().Value.GetNormalized(), shown, 1e-12) << t;
  }
}

// A meter that nothing reads stops reading its source once kMeterIdleBlocks blocks have gone
// by unread, and shows silence (its default) until it is read again; a read through its value
// brings it back from the next block, and a display that follows it or another
// multiparameter's expression keeps it measured throughout.
TEST(YMultiParameterBlocks, AMeterNobodyReadsRestsAtItsDefault) {
  struct Display : YEventReceiver {
    void On(YEventArgs*) {}
  };
  enum Reader { kNobody, kDisplay, kDependent };
  for (Reader reader : {kNobody, kDisplay, kDependent}) {
    Fixture f("Meter");
    YMultiParameter& meter = f.multi();
    meter.DefaultValue = 0;
    Display display;
    if (reader == kDisplay) meter.Value.Changed.AddHandler(&display, &Display::On);
    if (reader == kDependent) meter.AddDependent(1);
    YParameterLink& link = *meter.Links[0];
    link.Value.SetTargetNormalized(0.2);
    link.MaxValue.SetTargetNormalized(0.6);
    const auto shown = [&] { return meter.Value.value.Get(); };
    f.plugin.Target(0)->SetNormalized(0.3);
    // A read, then the blocks it keeps the meter measured for: its own and kMeterIdleBlocks.
    meter.Value.GetNormalized();
    for (int32_t i = 0; i <= YMultiParameter::kMeterIdleBlocks; ++i) meter.ProcessMeter();
    EXPECT_NEAR(shown(), 0.25, 1e-12) << reader << ": measured while it may still be read";
    f.plugin.Target(0)->SetNormalized(0.5);
    meter.ProcessMeter();
    EXPECT_NEAR(shown(), reader == kNobody ? 0.0 : 0.75, 1e-12) << reader;
    if (reader != kNobody) continue;
    meter.ProcessMeter();
    EXPECT_EQ(shown(), 0.0) << "a resting meter reads nothing";
    EXPECT_EQ(meter.Value.GetNormalized(), 0.0) << "what a late reader reads first is silence";
    meter.ProcessMeter();
    EXPECT_NEAR(shown(), 0.75, 1e-12) << "measured again from the block after the read";
  }
}

TEST(YMultiParameterBlocks, PropagationRulesOfTheModes) {
  // Steps: 5 positions and 0.6 give 0.5; 2 positions and 0.5 give 0 (halves to even).
  for (const auto& [steps, x, sent] : {std::tuple{5, 0.6, 0.5}, {2, 0.5, 0.0}}) {
    Fixture f;
    f.multi().StepCount.value.Set(steps);
    Move(f.multi(), x);
    EXPECT_EQ(f.target(), sent) << steps;
  }
  // Disabled sends nothing unless FuncDisabled; Meter never sends.
  Fixture f;
  f.multi().Enabled.SetOn(false);
  EXPECT_FALSE(f.multi().PropagateValue(false, true));
  Move(f.multi(), 0.8);
  EXPECT_EQ(f.target(), 0.0);
  f.multi().FuncDisabled = true;
  EXPECT_TRUE(f.multi().PropagateValue(false, true));
  EXPECT_NEAR(f.target(), 0.8, 1e-12);
  f.multi().Mode = YMultiParameter::kMeter;
  EXPECT_FALSE(f.multi().PropagateValue(false, true));
}

// The audio thread may give a host's change to processing ahead of the shown value only where
// the links are driven from the processing value alone and the value applies at once; the
// target it is told is the one the value would give once set.
TEST(YMultiParameterBlocks, AnImmediateTargetIsToldOnlyWhereTheLinksFollowTheProcessingValue) {
  const struct {
    const char* mode;
    bool immediate;
    bool dependent;
    bool told;
  } cases[] = {{"Normal", true, false, true},  {"Banks", true, false, true},   {"Switch", true, false, false},
               {"Trigger", true, false, false}, {"Normal", false, false, false}, {"Normal", true, true, false}};
  for (const auto& c : cases) {
    Fixture f(c.mode);
    f.multi().StepCount.value.Set(5);
    if (c.immediate) f.multi().Value.optionsA |= YValueEvent::kImmediate;
    if (c.dependent) f.multi().AddDependent(1);
    double target = -1;
    EXPECT_EQ(f.multi().Value.GetImmediateTarget(0.6, target), c.told) << c.mode << c.immediate << c.dependent;
    if (!c.told) continue;
    EXPECT_EQ(f.multi().Value.GetNormalized(), 0.0) << c.mode << " is not set";
    f.multi().Value.SetNormalized(0.6);
    EXPECT_EQ(target, f.multi().Value.GetNormalized()) << c.mode;
  }
  // A busy list lock (a link being edited) says nothing.
  Fixture f("Banks");
  f.multi().Value.optionsA |= YValueEvent::kImmediate;
  std::promise<void> held;
  std::promise<void> release;
  std::thread editor([&] {
    YLock list(&f.multi().ListLock, true, true);
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();
  double target = -1;
  EXPECT_FALSE(f.multi().Value.GetImmediateTarget(0.6, target));
  release.set_value();
  editor.join();
  EXPECT_TRUE(f.multi().Value.GetImmediateTarget(0.6, target));
}

TEST(YMultiParameterBlocks, RandomTriggerFiresOnRisesThroughTheMiddleOnly) {
  Fixture f("Trigger");
  f.multi().Randomizer = true;
  double last = f.target();
  for (const auto& [v, fires] : {std::pair{0.0, false}, {0.7, true}, {0.8, false}, {0.3, false}, {0.9, true}}) {
    f.multi().RampPosition = v;
    f.multi().PropagateValue(false, false);
    EXPECT_EQ(f.target() != last, fires) << v;
    last = f.target();
  }
}

TEST(YMultiParameterBlocks, MultiparametersThatDriveEachOtherStop) {
  MultiParameterScope scope;
  LinkHostPlugin plugin(0, 2);
  plugin.Initialize();
  for (int k = 0; k < 2; ++k) {
    YXmlItem element;
    AddLink(element, k == 0 ? "Param 2" : "Param 1");
    LoadMulti(*plugin.Multi(k), element);
  }
  RebuildMultiParameterDependents(&plugin);
  Move(*plugin.Multi(0), 0.25);
  EXPECT_NEAR(plugin.Multi(1)->Value.GetNormalized(), 0.25, 1e-12);
  EXPECT_EQ(plugin.Multi(0)->PropagationGuard.load(), 0);
  EXPECT_EQ(plugin.Multi(1)->PropagationGuard.load(), 0);
}

TEST(YMultiParameterBlocks, XYPadCornerGivesTheLastBank) {
  MultiParameterScope scope;
  LinkHostPlugin plugin(5, 2);
  plugin.Initialize();
  YXmlItem element;
  SetText(element, "Mode", "Banks");
  SetNumber(element, "XYPad4Banks", 1);
  YXmlItem* link = AddLink(element, "T0");
  SetNumber(*link, "ExtRes", 1);
  const double banks[4] = {0.1, 0.2, 0.3, 0.45};
  link->SetBinaryValue(banks, sizeof(banks), false);
  LoadMulti(*plugin.Multi(0), element);
  Move(*plugin.Multi(1), 0.0);
  Move(*plugin.Multi(0), 1.0);
  EXPECT_NEAR(plugin.Target(0)->GetNormalized(), 0.45, 1e-12);
  Move(*plugin.Multi(1), 1.0);
  EXPECT_NEAR(plugin.Target(0)->GetNormalized(), 0.2, 1e-12) << "the Y axis drives the pad too";
}

namespace {

// A target whose first write waits until the test lets it go, so that a second thread can
// move the multiparameter while the first propagation is under way.
class GateParameter : public YValueParameter {
 public:
  bool SetNormalized(double x) override {
    if (armed.exchange(false)) {
      entered.set_value();
      release.get_future().wait();
    }
    return YValueParameter::SetNormalized(x);
  }
  std::atomic<bool> armed{false};
  std::promise<void> entered;
  std::promise<void> release;
};

class GatePlugin : public LinkHostPlugin {
 public:
  GatePlugin() : LinkHostPlugin(0, 1) {}
  void CreateParameters() override {
    LinkHostPlugin::CreateParameters();
    gate.InitializeFormatted(this, T("Gate"), YString(), YString());
  }
  ~GatePlugin() override { ClearParameters(); }
  GateParameter gate;
};

}  // namespace

TEST(YMultiParameterBlocks, AMoveFromAnotherThreadDuringAPropagationIsNotLost) {
  MultiParameterScope scope;
  GatePlugin plugin;
  plugin.Initialize();
  YMultiParameter& multi = *plugin.Multi(0);
  YXmlItem element;
  AddLink(element, "Gate");
  LoadMulti(multi, element);
  plugin.gate.armed = true;
  std::thread first([&] { Move(multi, 0.3); });
  plugin.gate.entered.get_future().wait();
  Move(multi, 0.9);
  plugin.gate.release.set_value();
  first.join();
  EXPECT_NEAR(plugin.gate.GetNormalized(), 0.9, 1e-12);
  EXPECT_EQ(multi.PropagationGuard.load(), 0);
}
