// Undo and redo: merge windows on a fake clock, seeding, the history's depth, settings
// steps, and what the audio thread and nested modules record.
#include <gtest/gtest.h>

#include <vector>

#include "io/ystream.h"
#include "plugin/ycontrolevent.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yundo.h"
#include "test_host.h"
#include "text_util.h"
#include "audio_plugin_probe.h"

using testhost::GainPlugin;
using testhost::ManualClock;
using testhost::RecordingHost;

namespace {

using testutil::T;

struct UndoPlugin : GainPlugin {
  UndoPlugin() {
    a.InitializeFormatted(this, T("A"), YString(), YString());
    b.InitializeFormatted(this, T("B"), YString(), YString());
    c.InitializeFormatted(this, T("C"), YString(), YString());
    steps.value.max = 8;
    steps.InitializeInt(this, T("Steps"), YString(), YString(), 2);
  }
  // A controller that moves A while a block runs.
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) override {
    if (moveInBlock >= 0) {
      a.SetNormalized(moveInBlock);
      a.SetValueAndNotify(true, true, false);
    }
    GainPlugin::ProcessBasicPlugin(inputs, outputs, n);
  }
  YValueParameter a, b, c;
  YIntParameter steps;
  double moveInBlock = -1;
};

struct Session {
  Session() {
    plugin = new UndoPlugin;
    plugin->MaxChannelCount = 2;
    host.AttachPlugin(plugin, T("Host"));
    host.SetSampleRate(48000);
    host.SetChannelCounts(2, 2);
    host.UpdateChannelConfiguration(false);
  }
  ~Session() { GlobalEventQueue.ExecutePendingEvents(); }

  // A change as an edit in the plug-in makes it: the value, then its report.
  static void Change(YParameter& p, double x) {
    p.SetNormalized(x);
    p.SetValueAndNotify(true, true, false);
  }
  void At(uint64_t ms, YParameter& p, double x) {
    clock.Now() = start + ms;
    Change(p, x);
  }
  std::vector<double> Values() {
    std::vector<double> v;
    for (int32_t i = 0; i < plugin->GetTable().GetCount(); ++i) {
      v.push_back(plugin->GetTable()[i].parameter->GetNormalized());
    }
    return v;
  }
  // The values a step lists, as {row, value} pairs.
  std::vector<std::pair<int32_t, double>> StepValues(int32_t i) {
    std::vector<std::pair<int32_t, double>> v;
    YUndoStep& step = YAudioPluginProbe::undoHistory(*plugin)[i];
    for (int32_t k = 0; k < step.values.count; ++k) {
      v.emplace_back(step.values[k].row, step.values[k].value);
    }
    return v;
  }
  int32_t Row(YParameter& p) { return plugin->GetParameterRowIndex(&p); }

  ManualClock clock;
  uint64_t start = ManualClock::Now();
  RecordingHost host;
  UndoPlugin* plugin;
};

}  // namespace

TEST(YUndo, QuickChangesMergeByTheClock) {
  {
    // One knob three times at 50 ms: one step with the value before the first change.
    Session s;
    s.At(0, s.plugin->a, 0.1);
    s.At(50, s.plugin->a, 0.2);
    s.At(100, s.plugin->a, 0.3);
    ASSERT_EQ(YAudioPluginProbe::undoHistory(*s.plugin).GetCount(), 1);
    EXPECT_EQ(s.StepValues(0), (std::vector<std::pair<int32_t, double>>{{s.Row(s.plugin->a), 0}}));
  }
  {
    // A at 0 and B at 100 ms: one step with both old values.
    Session s;
    s.At(0, s.plugin->a, 0.4);
    s.At(100, s.plugin->b, 0.5);
    ASSERT_EQ(YAudioPluginProbe::undoHistory(*s.plugin).GetCount(), 1);
    EXPECT_EQ(s.StepValues(0), (std::vector<std::pair<int32_t, double>>{{s.Row(s.plugin->a), 0},
                                                                        {s.Row(s.plugin->b), 0}}));
  }
  {
    // A at 0, B at 500: two steps (the second carries A's new value along); a further
    // change of B at 1000 adds nothing.
    Session s;
    s.At(0, s.plugin->a, 0.4);
    s.At(500, s.plugin->b, 0.5);
    EXPECT_EQ(YAudioPluginProbe::undoHistory(*s.plugin).GetCount(), 2);
    s.At(1000, s.plugin->b, 0.6);
    EXPECT_EQ(YAudioPluginProbe::undoHistory(*s.plugin).GetCount(), 2);
    EXPECT_EQ(s.StepValues(1), (std::vector<std::pair<int32_t, double>>{{s.Row(s.plugin->a), 0.4},
                                                                        {s.Row(s.plugin->b), 0}}));
  }
  {
    // A at 0, B at 500, then a third knob C at 1000: a third step.
    Session s;
    s.At(0, s.plugin->a, 0.4);
    s.At(500, s.plugin->b, 0.5);
    s.At(1000, s.plugin->c, 0.7);
    EXPECT_EQ(YAudioPluginProbe::undoHistory(*s.plugin).GetCount(), 3);
    // The window runs from the last change recorded: 1900 ms after C's change C still
    // merges, 2000 ms after that a change of C starts a step of its own.
    s.At(2900, s.plugin->c, 0.8);
    EXPECT_EQ(YAudioPluginProbe::undoHistory(*s.plugin).GetCount(), 3);
    s.At(4900, s.plugin->c, 0.9);
    EXPECT_EQ(YAudioPluginProbe::undoHistory(*s.plugin).GetCount(), 4);
  }
  {
    // Releasing the mouse button between two changes 50 ms apart makes them two steps.
    Session s;
    s.At(0, s.plugin->a, 0.4);
    YControlEvent up;
    up.type = YControlEvent::kEditEnd;
    s.plugin->TouchAutomation(s.Row(s.plugin->a), up);
    s.At(50, s.plugin->a, 0.5);
    EXPECT_EQ(YAudioPluginProbe::undoHistory(*s.plugin).GetCount(), 2);
  }
}

TEST(YUndo, AScriptedSessionUndoesAndRedoesEveryValueExactly) {
  Session s;
  UndoPlugin& p = *s.plugin;
  std::vector<std::vector<double>> states{s.Values()};
  uint64_t t = 0;
  auto param = [&](YParameter& which, double x) {
    t += 3000;
    s.At(t, which, x);
    states.push_back(s.Values());
  };
  // A change of many values at once, recorded first as the whole settings tree (as a preset
  // load does), with recording suspended while it runs.
  auto settings = [&](double x) {
    t += 3000;
    s.clock.Now() = s.start + t;
    p.UndoStoreSettings(false);
    p.undoSuspension.fetch_add(1);
    Session::Change(p.a, x);
    Session::Change(p.c, 1 - x);
    Session::Change(p.steps, 0.75);
    p.undoSuspension.fetch_sub(1);
    states.push_back(s.Values());
  };
  param(p.a, 0.125);
  param(p.b, 0.3333333333333333);
  param(p.steps, 0.5);
  settings(0.9);
  param(p.b, 0.71);
  param(p.b, 0.72);
  // Quick changes of two rows within a drag: one state.
  t += 3000;
  s.At(t, p.a, 0.01);
  s.At(t + 50, p.c, 0.02);
  states.push_back(s.Values());
  settings(0.4);
  settings(0.6);
  param(p.a, 0.999);

  const int32_t n = static_cast<int32_t>(states.size()) - 1;
  for (int32_t k = n - 1; k >= 0; --k) {
    ASSERT_TRUE(p.CanUndo()) << k;
    p.Undo();
    EXPECT_EQ(s.Values(), states[k]) << "undo to state " << k;
  }
  EXPECT_FALSE(p.CanUndo());
  for (int32_t k = 1; k <= n; ++k) {
    ASSERT_TRUE(p.CanRedo()) << k;
    p.Redo();
    EXPECT_EQ(s.Values(), states[k]) << "redo to state " << k;
  }
  EXPECT_FALSE(p.CanRedo());
  // Back and forth again from the middle.
  for (int32_t k = n - 1; k >= n / 2; --k) p.Undo();
  EXPECT_EQ(s.Values(), states[n / 2]);
  p.Redo();
  EXPECT_EQ(s.Values(), states[n / 2 + 1]);
  // The host hears every restored public value.
  EXPECT_GT(s.host.Count("AutomateParameter"), 0);
}

TEST(YUndo, TheTopIsRecordedAndSeedingCarriesChangedRows) {
  Session s;
  UndoPlugin& p = *s.plugin;
  s.At(0, p.a, 0.4);
  s.At(3000, p.b, 0.6);
  // The second step carries A's new value, because A changed since the first step.
  EXPECT_EQ(s.StepValues(1),
            (std::vector<std::pair<int32_t, double>>{{s.Row(p.a), 0.4}, {s.Row(p.b), 0}}));
  p.Undo();
  // Undo at the top recorded the last step's rows as they were.
  ASSERT_EQ(YAudioPluginProbe::undoHistory(p).GetCount(), 3);
  EXPECT_EQ(s.StepValues(2),
            (std::vector<std::pair<int32_t, double>>{{s.Row(p.a), 0.4}, {s.Row(p.b), 0.6}}));
  p.Undo();
  EXPECT_EQ(p.a.GetNormalized(), 0);
  EXPECT_EQ(p.b.GetNormalized(), 0);
  p.Redo();
  EXPECT_EQ(p.a.GetNormalized(), 0.4);
  EXPECT_EQ(p.b.GetNormalized(), 0);
  // A new change after an undo drops what could have been redone.
  s.At(6000, p.c, 0.9);
  EXPECT_FALSE(p.CanRedo());
  EXPECT_EQ(YAudioPluginProbe::undoHistory(p).position, YAudioPluginProbe::undoHistory(p).GetCount());
  // Undoing and redoing is not recorded as new steps.
  const int32_t count = YAudioPluginProbe::undoHistory(p).GetCount();
  p.Undo();
  p.Redo();
  EXPECT_EQ(YAudioPluginProbe::undoHistory(p).GetCount(), count + 1);
}

TEST(YUndo, TheHistoryKeepsThe32NewestSteps) {
  Session s;
  UndoPlugin& p = *s.plugin;
  for (int i = 0; i < 33; ++i)
    s.At(3000 * static_cast<uint64_t>(i), i % 2 == 0 ? p.a : p.b, 0.01 * (i + 1));
  EXPECT_EQ(YAudioPluginProbe::undoHistory(p).GetCount(), YUndoHistory::kDepth);
  // The oldest step (A before its first change) is gone: the oldest left is B's first,
  // which carries A's first value along.
  EXPECT_EQ(s.StepValues(0),
            (std::vector<std::pair<int32_t, double>>{{s.Row(p.a), 0.01}, {s.Row(p.b), 0}}));
  for (int i = 0; i < 40; ++i) p.Undo();
  EXPECT_LE(YAudioPluginProbe::undoHistory(p).GetCount(), YUndoHistory::kDepth);
  EXPECT_FALSE(p.CanUndo());
}

TEST(YUndo, EqualSettingsStepsAreRecordedOnceUnlessForced) {
  Session s;
  UndoPlugin& p = *s.plugin;
  p.UndoStoreSettings(false);
  p.UndoStoreSettings(false);
  EXPECT_EQ(YAudioPluginProbe::undoHistory(p).GetCount(), 1);
  p.UndoStoreSettings(true);
  EXPECT_EQ(YAudioPluginProbe::undoHistory(p).GetCount(), 2);
  p.undoSuspension.fetch_add(1);
  Session::Change(p.a, 0.5);
  p.undoSuspension.fetch_sub(1);
  EXPECT_EQ(YAudioPluginProbe::undoHistory(p).GetCount(), 2);
  p.UndoStoreSettings(false);
  EXPECT_EQ(YAudioPluginProbe::undoHistory(p).GetCount(), 3);
  EXPECT_TRUE(YAudioPluginProbe::undoHistory(p)[2].settings.name == T("Undo"));
}

TEST(YUndo, NestedModulesLoadsAndTheAudioThreadRecordNothing) {
  {
    // A module nested in another plug-in has undo suspended for life.
    UndoPlugin parent;
    parent.Initialize();
    auto* child = new UndoPlugin;
    parent.AttachChild(child, false);
    Session::Change(child->a, 0.5);
    child->UndoStoreSettings(true);
    child->Undo();
    EXPECT_EQ(YAudioPluginProbe::undoHistory(*child).GetCount(), 0);
    EXPECT_EQ(child->a.GetNormalized(), 0.5);
    child->Deinitialize();
    delete child;
  }
  {
    // After the host loads a state neither undo nor redo is available.
    Session s;
    s.At(0, s.plugin->a, 0.5);
    s.At(3000, s.plugin->b, 0.5);
    s.plugin->Undo();
    ASSERT_TRUE(s.plugin->CanUndo() && s.plugin->CanRedo());
    YMemoryStream out;
    ASSERT_TRUE(s.host.SaveState(out));
    ASSERT_TRUE(s.host.LoadState(out.GetData(), static_cast<int32_t>(out.GetSize())));
    EXPECT_FALSE(s.plugin->CanUndo());
    EXPECT_FALSE(s.plugin->CanRedo());
    EXPECT_EQ(YAudioPluginProbe::undoHistory(*s.plugin).GetCount(), 0);
  }
  {
    // A change reported while a block runs (a controller on the audio thread) leaves the
    // history alone; off the audio thread the same kind of change is recorded.
    Session s;
    s.plugin->moveInBlock = 0.3;
    std::vector<float> in(64, 0.5f), left(64), right(64);
    float* ins[4] = {in.data(), in.data(), nullptr, nullptr};
    float* outs[2] = {left.data(), right.data()};
    s.host.ProcessAudio(ins, outs, 64);
    ASSERT_EQ(s.plugin->processCalls, 1);
    EXPECT_EQ(s.plugin->a.GetNormalized(), 0.3);
    EXPECT_EQ(YAudioPluginProbe::undoHistory(*s.plugin).GetCount(), 0);
    EXPECT_FALSE(YAudioThreadScope::IsAudioThread());
    Session::Change(s.plugin->a, 0.6);
    ASSERT_EQ(YAudioPluginProbe::undoHistory(*s.plugin).GetCount(), 1);
    // The step starts from the value the controller left.
    EXPECT_EQ(s.StepValues(0).front().second, 0.3);
  }
}
