/*
 * Checks how a plug-in builds its parameter table, which rows hosts get to see, how controllers
 * are tied to rows by name, and how a change travels on to listeners and the host. RowPlugin is
 * the shared fixture: it adds rows from a list of names, then records the table just before the
 * base class reorders it, so a test can compare registration order with final order. Settings such
 * as controller counts, feature bits and host features are put on the plug-in before it is
 * initialized or attached, because the build reads them. Later changes to names or flags show up
 * only after another rebuild or resolution.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control/link_host.h"
#include "fake_window.h"
#include "gui/plugineditor/yaudioplugineditor.h"
#include "test_host.h"
#include "win32/message_box.h"

namespace {

using linkhost::T;
using testhost::GainPlugin;

bool HostVisible(const YParameter* parameter) {
  return (parameter->optionsA & YValueEvent::kHostVisible) != 0;
}

// Missing names show a warning box; the tests keep them off standard error.
int QuietBox(const char16_t*, const char16_t*, uint32_t) { return platform::IDOK; }
// Swaps the message box hook for the lifetime of the object. The setter hands back the hook it
// replaces, and the destructor puts that one back, so the change also ends when an ASSERT leaves
// the test early.
struct QuietBoxes {
  QuietBoxes() : previous(platform::SetMessageBoxHook(&QuietBox)) {}
  ~QuietBoxes() { platform::SetMessageBoxHook(previous); }
  platform::MessageBoxHook previous;
};

// Own parameters given by name (a leading '-' makes one hidden from hosts), and the rows in
// the order they were registered, before the build moves the host-visible ones first.
class RowPlugin : public GainPlugin {
 public:
  explicit RowPlugin(std::vector<std::string> newNames, int32_t multis = 0)
      : names(std::move(newNames)) {
    MultiParameterCount = multis;
    withBuiltIns = true;
  }
  // The parameters in owned are freed right after this body, before the base class destructor
  // runs. The tables hold plain pointers to them, so they are emptied first; otherwise the base
  // would be left with pointers to freed parameters.
  ~RowPlugin() override {
    ClearParameters();
    ownParameters.Clear();
  }
  // Own rows are set up before the base call, which puts them ahead of the built-in ones in
  // registration order. An empty name is allowed: its first character reads as the terminator, so
  // it counts as not hidden.
  void CreateParameters() override {
    for (const std::string& rowName : names) {
      const bool hidden = rowName[0] == '-';
      auto p = std::make_unique<YValueParameter>();
      p->InitializeFormatted(this, T(hidden ? rowName.substr(1) : rowName), YString(), YString());
      // Cleared after the parameter is initialized, so that initialization cannot set the bit
      // again.
      if (hidden) p->optionsA &= static_cast<uint8_t>(~YValueEvent::kHostVisible);
      owned.push_back(std::move(p));
    }
    GainPlugin::CreateParameters();
    if (visibleHQ) HQOversampling.optionsA |= YValueEvent::kHostVisible;
  }
  // The snapshot has to be taken before the base call, since that call moves the host-visible rows
  // to the front. Clearing first makes each rebuild replace the old snapshot instead of adding to
  // it. onRebuild runs last but still inside the rebuild, so it can observe the state the rebuild
  // holds.
  void ApplyHostVisibility() override {
    registered.clear();
    for (int32_t i = 0; i < GetTable().GetCount(); ++i) registered.push_back(GetTable()[i].parameter);
    GainPlugin::ApplyHostVisibility();
    if (onRebuild) onRebuild();
  }
  bool CanCreateEditor() override { return true; }
  YParameter* Own(size_t i) { return owned[i].get(); }
  // Gives the place in the last snapshot, not the row in the present table, or -1 for a parameter
  // that was not registered.
  int32_t RegisteredAt(const YParameter* parameter) const {
    for (size_t i = 0; i < registered.size(); ++i) {
      if (registered[i] == parameter) return static_cast<int32_t>(i);
    }
    return -1;
  }

  std::vector<std::string> names;
  // Held by pointer so that a parameter keeps its address while the vector grows; the table refers
  // to these addresses.
  std::vector<std::unique_ptr<YValueParameter>> owned;
  std::vector<YParameter*> registered;
  bool visibleHQ = false;
  std::function<void()> onRebuild;
};

TEST(PluginRegistration, RowsComeInTheirOrderAndHostsSeeNoBuiltIn) {
  // Declared before the plug-in, so it is destroyed after it.
  linkhost::MultiParameterScope factory;
  RowPlugin p({"A", "-B", "C"}, 2);
  p.withMIDIControllers = true;
  p.MIDIControllerCount = 2;
  // A built-in that a subclass marked host-visible is hidden all the same.
  p.visibleHQ = true;
  p.Initialize();
  ASSERT_EQ(p.MultiParameters.count, 2);
  // Listed in the expected registration order: own rows, bypass, oversampling, multiparameters,
  // MIDI controllers, note controllers. Each must have been registered later than the one before.
  // The hidden row B keeps its place here, because hiding moves it only in the final table.
  const std::vector<const YParameter*> anchors = {
      p.Own(0), p.Own(1), p.Own(2), &p.Bypass, &p.OversamplingNormal, &p.OversamplingOffline,
      &p.HQOversampling, &p.MultiParameters[0]->GetValueParameter(), &p.MultiParameters[1]->GetValueParameter(),
      &p.MIDIControllers[0]->Enabled, &p.NoteControllers[0]->Enabled};
  for (size_t i = 0; i < anchors.size(); ++i) {
    ASSERT_GE(p.RegisteredAt(anchors[i]), 0) << i;
    if (i > 0) {
      EXPECT_LT(p.RegisteredAt(anchors[i - 1]), p.RegisteredAt(anchors[i])) << i;
    }
  }
  // Hosts see the visible own rows, then the multiparameters' visible rows, in registration
  // order; the built-in parameters stay behind them.
  const int32_t publicCount = p.GetPublicParameterCount();
  // With A, hidden B and C registered in that order, the final table starts A, C; B lands behind
  // the public rows.
  EXPECT_EQ(p.GetTable()[0].parameter, p.Own(0));
  EXPECT_EQ(p.GetTable()[1].parameter, p.Own(2));
  for (int32_t i = 1; i < publicCount; ++i) {
    EXPECT_LT(p.RegisteredAt(p.GetTable()[i - 1].parameter), p.RegisteredAt(p.GetTable()[i].parameter));
  }
  EXPECT_LT(p.GetParameterRowIndex(anchors[7]), publicCount);
  EXPECT_LT(p.GetParameterRowIndex(anchors[8]), publicCount);
  EXPECT_GE(p.GetParameterRowIndex(p.Own(1)), publicCount);
  for (const YParameter* builtIn : {anchors[3], anchors[4], anchors[5], anchors[6]}) {
    EXPECT_FALSE(HostVisible(builtIn));
    EXPECT_GE(p.GetParameterRowIndex(builtIn), publicCount);
  }
}

TEST(PluginRegistration, FeatureBitsDecideWhichBuiltInsAreRegistered) {
  struct Case {
    uint8_t outputOptions;
    uint8_t parameterFeatures;
    uint8_t pluginFlags;
    bool bypass;
    bool oversampling;
  };
  // The first case is the baseline and each other case changes one byte. Dropping 0x10 from the
  // output options (0x78 to 0x68) removes bypass; dropping 0x01 from the parameter features (0x2B
  // to 0x2A) or adding 0x80 to the plug-in flags (0x08 to 0x88) removes all three oversampling
  // rows.
  const Case cases[] = {
      {0x78, 0x2B, 0x08, true, true},
      {0x68, 0x2B, 0x08, false, true},
      {0x78, 0x2A, 0x08, true, false},
      {0x78, 0x2B, 0x88, true, false},
  };
  for (const Case& c : cases) {
    RowPlugin p({"A"});
    p.OutputOptions = c.outputOptions;
    p.ParameterFeatures = c.parameterFeatures;
    p.PluginFlags = c.pluginFlags;
    p.Initialize();
    // A negative row index means the parameter is not in the table at all, which is different from
    // being registered but hidden.
    EXPECT_EQ(p.GetParameterRowIndex(&p.Bypass) >= 0, c.bypass) << int(c.outputOptions);
    for (const YParameter* o : {static_cast<YParameter*>(&p.OversamplingNormal),
                                static_cast<YParameter*>(&p.OversamplingOffline),
                                static_cast<YParameter*>(&p.HQOversampling)}) {
      EXPECT_EQ(p.GetParameterRowIndex(o) >= 0, c.oversampling) << int(c.parameterFeatures);
    }
    EXPECT_EQ(p.GetPublicParameterCount(), 1);
  }
}

TEST(PluginRegistration, OnlyMultiParametersWhenTheHostMustSeeOnlyThem) {
  linkhost::MultiParameterScope factory;
  std::vector<std::string> names;
  for (int i = 0; i < 30; ++i) names.push_back("P" + std::to_string(i));
  RowPlugin p(names, 4);
  // Set before the build, this takes the host-visible bit from all 30 own rows, so the four
  // multiparameters move up to rows 0 to 3 although they were registered later.
  p.HostFeatures |= YAudioPlugin::kHostSeesMultiParametersOnly;
  p.Initialize();
  ASSERT_EQ(p.GetPublicParameterCount(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(p.GetTable()[i].parameter, &p.MultiParameters[i]->GetValueParameter());
  }
  for (size_t i = 0; i < names.size(); ++i) EXPECT_FALSE(HostVisible(p.Own(i)));
}

// A state that names a renamed and a removed row: the rebuild maps both, holds the root's
// locks while it does, reports each line once and leaves the other rows where hosts had them.
TEST(PluginRegistration, ARebuildReportsEachReplacementOnceUnderTheLocks) {
  QuietBoxes quiet;
  YHeadlessWindowSystem windows;
  testhost::RecordingHost host;
  auto* plugin = new RowPlugin({"Gain", "Depth", "knob size", "Mix", "Old knob"});
  RowPlugin& p = *plugin;
  p.withMIDIControllers = true;
  p.MIDIControllerCount = 3;
  host.AttachPlugin(plugin, T("Host"));
  const int32_t gain = p.FindRowByName(T("Gain"));
  const int32_t mix = p.FindRowByName(T("Mix"));
  const int32_t knob = p.FindRowByName(T("knob size"));
  ASSERT_GE(gain, 0);
  ASSERT_GE(mix, 0);

  // The loaded state: the controllers name rows the new version renamed and removed.
  p.Own(1)->name = T("Depth amount");
  // Without this bit the next rebuild leaves the row out of the table. The parameter object itself
  // lives on in owned.
  p.Own(4)->optionsA &= static_cast<uint8_t>(~YValueEvent::kRegistrable);
  p.MIDIControllers[0]->ParameterName = T("Depth");
  p.MIDIControllers[1]->ParameterName = T("Old knob");
  // A name that shares no word with any row stays unresolved.
  p.MIDIControllers[2]->ParameterName = T("Zzz");

  // If the hook never ran, lockedElsewhere would keep its starting value of true and prove
  // nothing. Suppression starts at 0 and must end at 1 or more, which shows that the hook did run.
  bool lockedElsewhere = true;
  int32_t suppression = 0;
  p.onRebuild = [&] {
    suppression = p.GetAutomationSuppression();
    // The try is made from a second thread because a lock that lets its holder enter again would
    // succeed on the rebuilding thread. Joining before the hook returns keeps the try within the
    // rebuild, and a try that succeeds is undone so the lock is not left held.
    std::thread other([&] {
      YLockable* lock = p.GetProcessingLock();
      lockedElsewhere = !lock->TryLock(true);
      if (!lockedElsewhere) lock->Unlock(true);
    });
    other.join();
  };
  ASSERT_TRUE(p.CreateEditor());
  p.SetEditorVisible(true);
  EXPECT_EQ(p.ReportParameterReplacements(true), 0);
  EXPECT_TRUE(lockedElsewhere);
  EXPECT_GE(suppression, 1);

  ASSERT_EQ(windows.boxes.size(), 1u);
  EXPECT_TRUE(windows.boxes[0].title == T("Parameter replacement log"));
  // One line per replaced name, in controller order. "Depth" follows its renamed parameter; "Old
  // knob" has no row left and goes to "knob size", with which it shares a word, so the line is
  // marked as a similarity match. "Zzz" gets no line.
  const YString expected = T(
      "Depth   >>>>   Depth amount\n"
      "Old knob   >>>>   knob size   (similarity!)\n");
  EXPECT_TRUE(windows.boxes[0].text == expected);
  EXPECT_TRUE(p.settings->parameterReplacementLog.IsEmpty());
  EXPECT_EQ(p.MIDIControllers[0]->targetIndex, p.FindRowByName(T("Depth amount")));
  EXPECT_EQ(p.MIDIControllers[1]->targetIndex, p.FindRowByName(T("knob size")));
  EXPECT_EQ(p.MIDIControllers[2]->targetIndex, -1);
  // These indices were read before the rebuild, so equal values show that the surviving rows did
  // not move.
  EXPECT_EQ(p.FindRowByName(T("Gain")), gain);
  EXPECT_EQ(p.FindRowByName(T("Mix")), mix);
  EXPECT_EQ(p.FindRowByName(T("knob size")), knob);
  EXPECT_LT(p.FindRowByName(T("Old knob")), 0);
  // Nothing of the rebuild reached the host.
  EXPECT_EQ(host.Count("AutomateParameter"), 0);

  // After a load the log is kept for whoever shows it, and a hidden editor shows nothing.
  p.SetEditorVisible(false);
  p.OnLoadComplete();
  EXPECT_FALSE(p.settings->parameterReplacementLog.IsEmpty());
  // The editor is hidden, so the box count stays at 1, yet the log is emptied all the same.
  p.LogParameterReplacement(true);
  EXPECT_EQ(windows.boxes.size(), 1u);
  EXPECT_TRUE(p.settings->parameterReplacementLog.IsEmpty());
  p.DestroyPluginWindow();
}

TEST(PluginRegistration, TheLogTakesTextAndIsEmptiedWithoutAnEditor) {
  GainPlugin p;
  const YString line = T("a   >>>>   b\n");
  // Covers both ways in: text handed over directly must not pile up in the stored log, and text
  // already stored is dropped by the second call.
  p.LogParameterReplacement(false, &line);
  EXPECT_TRUE(p.settings->parameterReplacementLog.IsEmpty());
  p.settings->parameterReplacementLog = line;
  p.LogParameterReplacement(true);
  EXPECT_TRUE(p.settings->parameterReplacementLog.IsEmpty());
}

TEST(PluginRegistration, SetBypassReportsWhetherTheStateChanged) {
  GainPlugin p;
  p.Initialize();
  EXPECT_TRUE(p.SetBypass(true));
  // Asking for the state already in force returns false and leaves bypass on.
  EXPECT_FALSE(p.SetBypass(true));
  EXPECT_TRUE(p.Bypass.IsOn());
  EXPECT_TRUE(p.SetBypass(false));
}

// One row driven by each kind of controller; every other row reads as not driven.
TEST(PluginRegistration, ModulatedRowsAreThoseAControllerDrives) {
  linkhost::MultiParameterScope factory;
  RowPlugin p({"ByMulti", "ByLock", "ByMIDI", "ByNote", "Free", "First"}, 1);
  p.withMIDIControllers = true;
  p.MIDIControllerCount = 1;
  p.Initialize();
  ASSERT_EQ(p.MultiParameters.count, 1);
  ASSERT_NE(p.ParamLock, nullptr);
  // Gives the link a name only; its target row is unknown until ResolveParameterReferences runs,
  // so links must be added before that call.
  auto link = [&](YParameterController& controller, const char* name) {
    auto* l = new YParameterLink(&p);
    l->ParameterName = T(name);
    controller.Links.Add(l);
  };
  link(*p.MultiParameters[0], "ByMulti");
  link(*p.ParamLock, "ByLock");
  // A link without a name is left at row 0 by the resolution; it drives nothing.
  link(*p.MultiParameters[0], "");
  p.MIDIControllers[0]->ParameterName = T("ByMIDI");
  p.NoteControllers[0]->ParameterName = T("ByNote");
  p.ResolveParameterReferences();
  ASSERT_EQ(p.GetTable()[0].parameter, p.Own(0));
  // In the order of the names: the first four rows each have one controller, the last two have
  // none.
  const bool expected[] = {true, true, true, true, false, false};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(p.IsParameterModulated(p.Own(i)), expected[i]) << p.names[i];
  EXPECT_FALSE(p.IsParameterModulated(nullptr));
  // An unresolved controller targets no row.
  p.MIDIControllers[0]->targetIndex = -1;
  EXPECT_FALSE(p.IsParameterModulated(p.Own(2)));
}

// Three changes give three events but a single host call. A step of 5e-9 is below the threshold,
// 0.25 is above it, and the hidden row's change updates the cached value and fires the event
// without going to the host.
TEST(PluginRegistration, ChangesFireTheEventAndReachTheHostAboveTheThreshold) {
  testhost::RecordingHost host;
  auto* plugin = new RowPlugin({"A", "-B"});
  RowPlugin& p = *plugin;
  host.AttachPlugin(plugin, T("Host"));
  struct Listener : YEventReceiver {
    void On(YParameterChangedArgs* args) { seen.push_back({args->index, args->value}); }
    std::vector<std::pair<int32_t, double>> seen;
  } listener;
  p.ParameterChangedEvent.AddHandler(&listener, &Listener::On);
  // Looked up rather than assumed, because the build places hidden rows behind the public ones.
  const int32_t hidden = p.GetParameterRowIndex(p.Own(1));
  const double start = p.GetTable().GetCachedValue(0);
  p.ParameterChanged(0, start + 5e-9);
  EXPECT_EQ(host.Count("AutomateParameter"), 0);
  p.ParameterChanged(0, start + 0.25);
  p.ParameterChanged(hidden, 0.75);
  EXPECT_EQ(host.Count("AutomateParameter"), 1);
  EXPECT_DOUBLE_EQ(p.GetTable().GetCachedValue(hidden), 0.75);
  ASSERT_EQ(listener.seen.size(), 3u);
  EXPECT_EQ(listener.seen[2].first, hidden);
  EXPECT_DOUBLE_EQ(listener.seen[2].second, 0.75);
}

}  // namespace
