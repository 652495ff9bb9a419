/*
 * Drives a plug-in's editor through its life against a headless window system, which records
 * window calls as strings, so that tests can compare both the calls and their order. CreateEditor
 * builds the root, ShowEditor gives it a native window, SetEditorVisible switches the state that
 * refreshes and resizes depend on, and DestroyPluginWindow takes everything down again.
 * Constructing the window system is what makes it available to the plug-in, so a test has to do
 * that before CreateEditor can succeed. The last test replaces analyzers and tuners with fakes
 * that log their calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../plugin/fake_window.h"
#include "gui/window/window_test_util.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/ywindows.h"
#include "io/yxmlitem.h"
#include "gui/plugineditor/yaudioplugineditor.h"
#include "plugin/yconfiguration.h"
#include "plugin/yformattedparameter.h"
#include "../../plugin/test_host.h"
#include "text_util.h"

namespace {

using Calls = std::vector<std::string>;

using testutil::T;

// A plug-in that counts the notifications its editor causes. Clearing canCreate makes it one that
// has no editor to offer.
class EditorPlugin : public testhost::GainPlugin {
 public:
  bool CanCreateEditor() override { return canCreate; }
  void ProcessUpdateIfEditorOpen() override {
    ++updates;
    // Passed on to the base, so that counting does not replace the regular update.
    GainPlugin::ProcessUpdateIfEditorOpen();
  }
  void OnEditorClosing() override { ++closings; }
  bool canCreate = true;
  int updates = 0;
  int closings = 0;
};

// What a host adapter does when the host opens the editor and closes it again.
TEST(PluginEditor, OpeningAndClosingRunsTheCallsInOrder) {
  // Declared before the plug-in and therefore destroyed after it.
  YHeadlessWindowSystem windows;
  windows.scale = 1.25;
  windows.workArea = {0, 0, 1279, 719};
  EditorPlugin p;
  // Scaled by 1.25 this is 1000 x 750; the work area is 720 high, which holds the request to 1000
  // x 720.
  p.StoredEditorSize[0] = 800;
  p.StoredEditorSize[1] = 600;
  ASSERT_TRUE(p.CreateEditor());
  YAudioPluginEditor* root = p.EditorRoot.get();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->plugin, &p);
  Calls expected = {"Create Test", "MarkAsEditorRoot", "PrepareRootFocus", "SetFocus", "SetFitSetting"};
  // This call depends on a switch, so the expected list has to follow the switch to hold in either
  // setting.
  if (IsPluginSwitchOn(YPluginSwitch::kAllowStyleChangeToFit)) expected.push_back("EnsureWindowFitsTheScreen");
  for (const char* call : {"SetupFocusChain", "Relayout", "RequestSize 1000x720"}) expected.push_back(call);
  EXPECT_EQ(windows.calls, expected);
  // The one handler is the tick that later calls the plug-in's editor update.
  EXPECT_EQ(windows.timer.GetHandlerCount(), 1);
  // A second request while the root exists changes nothing.
  windows.calls.clear();
  EXPECT_TRUE(p.CreateEditor());
  EXPECT_EQ(p.EditorRoot.get(), root);
  EXPECT_TRUE(windows.calls.empty());

  int hostWindow = 0;
  EXPECT_EQ(p.ShowEditor(0), 1);
  root->SetNativeParent(&hostWindow);
  p.SetEditorVisible(true);
  p.RestoreEditorSize(false);
  EXPECT_TRUE(p.HasVisibleEditor());
  // Runs the timer's handlers at once, so the test need not wait for a real tick.
  windows.timer.ExecuteImmediately(nullptr);
  EXPECT_EQ(p.updates, 1);

  p.SetEditorVisible(false);
  EXPECT_FALSE(p.HasVisibleEditor());
  p.DestroyPluginWindow();
  // The first three entries come from ShowEditor, SetNativeParent and RestoreEditorSize;
  // SetEditorVisible(true) adds none. On the way out the window is hidden, released from the
  // host's window and detached before the root is destroyed.
  EXPECT_EQ(windows.calls, (Calls{"CreateNativeWindow 0 popup", "SetNativeParent", "RequestSize 1000x720",
                                  "HideWindow", "SetNativeParent none", "DetachNativeWindow", "Destroy Test"}));
  // Hiding an editor with a native window tells the plug-in once, and destroying the plug-in
  // window tells it again.
  EXPECT_EQ(p.closings, 2);
  EXPECT_EQ(p.EditorRoot, nullptr);
  EXPECT_TRUE(windows.controls.empty());
  // No tick reaches the plug-in once the editor is gone.
  EXPECT_EQ(windows.timer.GetHandlerCount(), 0);
  windows.timer.ExecuteImmediately(nullptr);
  EXPECT_EQ(p.updates, 1);
}

// The same through a GUI module: the root's native window paints into its back buffer on
// the GUI tick, and the tick runs the plug-in's editor update.
TEST(PluginEditor, TheRootOpensThroughTheGuiModuleAndPaintsIntoItsBackBuffer) {
  windowtest::Environment env;
  auto* windows = new YHeadlessWindowSystem();
  // Time moves only through AdvanceClock, which makes the number of ticks exact.
  windows->UseManualClock(5000);
  YWindowsModule module;
  windows->InitializeGUI(&module, YXmlItem());
  ASSERT_NE(windows->GetModuleParent(), nullptr);
  ygpu::Settings().Enable = 0;
  {
    // The inner block ends the plug-in's life before that of the module and the environment.
    EditorPlugin p;
    p.StoredEditorSize[0] = 320;
    p.StoredEditorSize[1] = 200;
    ASSERT_TRUE(p.CreateEditor());
    YAudioPluginEditor* root = p.EditorRoot.get();
    EXPECT_EQ(windows->controls[root].parent, windows->GetModuleParent());
    ASSERT_EQ(p.ShowEditor(0), 1);
    int hostWindow = 0;
    root->SetNativeParent(&hostWindow);
    p.SetEditorVisible(true);
    windows->Show(root);
    // Valid only while the editor is shown: after SetEditorVisible(false) the lookup gives null,
    // so data must not be read past that point.
    YHeadlessWindowData* data = YHeadlessWindowSystem::GetWindowData(root);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->foreignParent, &hostWindow);
    // The stored 320 x 200 as an inclusive rectangle, hence 319 and 199.
    EXPECT_EQ(windows->GetRect(root), (YRect{0, 0, 319, 199}));
    EXPECT_TRUE(YWindows::Get()->HasWindow(root));

    // One step of 25 brings exactly one tick, which both updates the plug-in and paints the
    // window.
    windows->AdvanceClock(25);
    EXPECT_EQ(p.updates, 1);
    EXPECT_EQ(data->paints, 1);
    EXPECT_EQ(data->backBuffer.GetWidth(), 320);
    EXPECT_EQ(data->backBuffer.GetHeight(), 200);

    p.SetEditorVisible(false);
    EXPECT_EQ(YHeadlessWindowSystem::GetWindowData(root), nullptr);
    EXPECT_FALSE(YWindows::Get()->HasWindow(root));
    p.DestroyPluginWindow();
  }
}

TEST(PluginEditor, NoEditorWithoutOneToMakeOrAWindowSystem) {
  EditorPlugin p;
  // No window system exists yet, so this fails although the plug-in could make an editor.
  EXPECT_FALSE(p.CreateEditor());
  YHeadlessWindowSystem windows;
  p.canCreate = false;
  EXPECT_FALSE(p.CreateEditor());
  EXPECT_TRUE(windows.calls.empty());
  // Without a root there is nothing to show, which is reported as -1.
  EXPECT_EQ(p.ShowEditor(0), -1);
  // Hiding an editor that never had a native window only clears the flag.
  p.canCreate = true;
  ASSERT_TRUE(p.CreateEditor());
  windows.calls.clear();
  p.SetEditorVisible(true);
  p.SetEditorVisible(false);
  EXPECT_TRUE(windows.calls.empty());
  EXPECT_FALSE(p.settings->editorVisible);
  // Without a native window there was no open editor to close, so the plug-in is not told.
  EXPECT_EQ(p.closings, 0);
  // Called explicitly because windows is declared after p and is destroyed first.
  p.DestroyPluginWindow();
}

// The stored size is multiplied by the scale and then cut to the work area: 600 * 1.25 = 750 fits
// a height of 1080 but becomes 720 on the smaller screen. With notSmaller set, a current 1200 x
// 900 wins over the stored 800 x 600. A zero in either dimension means that no request is made.
TEST(PluginEditor, TheStoredSizeIsScaledAndHeldToTheScreen) {
  struct Case {
    int32_t stored[2];
    double scale;
    YWorkArea area;
    int32_t current[2];
    bool notSmaller;
    // Null when no request is expected.
    const char* request;
  };
  const Case cases[] = {
      {{800, 600}, 1.25, {0, 0, 1919, 1079}, {0, 0}, false, "RequestSize 1000x750"},
      {{800, 600}, 1.25, {0, 0, 1279, 719}, {0, 0}, false, "RequestSize 1000x720"},
      {{800, 600}, 1.0, {0, 0, 1919, 1079}, {1200, 900}, true, "RequestSize 1200x900"},
      {{800, 600}, 1.0, {0, 0, 1919, 1079}, {1200, 900}, false, "RequestSize 800x600"},
      {{0, 600}, 1.0, {0, 0, 1919, 1079}, {0, 0}, false, nullptr},
      {{800, 0}, 1.0, {0, 0, 1919, 1079}, {0, 0}, false, nullptr},
  };
  for (const Case& c : cases) {
    YHeadlessWindowSystem windows;
    EditorPlugin p;
    ASSERT_TRUE(p.CreateEditor());
    // Scale, area and stored size are set only after CreateEditor, and the record is cleared, so
    // that what remains comes from RestoreEditorSize alone.
    windows.scale = c.scale;
    windows.workArea = c.area;
    windows.controls[p.EditorRoot.get()].width = c.current[0];
    windows.controls[p.EditorRoot.get()].height = c.current[1];
    windows.calls.clear();
    p.StoredEditorSize[0] = c.stored[0];
    p.StoredEditorSize[1] = c.stored[1];
    p.EditorResizePending = true;
    p.RestoreEditorSize(c.notSmaller);
    EXPECT_EQ(windows.calls, c.request != nullptr ? Calls{c.request} : Calls{}) << c.stored[0] << " " << c.scale;
    // The pending mark goes only when a request was really made; with an incomplete stored size it
    // stays.
    EXPECT_EQ(p.EditorResizePending, c.request == nullptr);
    p.DestroyPluginWindow();
  }
}

TEST(PluginEditor, APendingResizeWaitsForAVisibleEditor) {
  YHeadlessWindowSystem windows;
  EditorPlugin p;
  ASSERT_TRUE(p.CreateEditor());
  p.StoredEditorSize[0] = 640;
  p.StoredEditorSize[1] = 480;
  p.EditorResizePending = true;
  windows.calls.clear();
  // With the editor hidden the check neither requests a size nor drops the pending mark, so the
  // resize is still due once the editor is visible.
  p.CheckEditorResize();
  EXPECT_TRUE(windows.calls.empty());
  p.SetEditorVisible(true);
  p.CheckEditorResize();
  EXPECT_EQ(windows.calls, Calls{"RequestSize 640x480"});
  EXPECT_FALSE(p.EditorResizePending);
  p.DestroyPluginWindow();
}

// The start of the host's name is compared without regard to case. More text may follow, as in
// "reasonable", but a name that breaks off early, or an empty one, must not match.
TEST(PluginEditor, OnlyARealPrefixOfTheHostNameTurnsKeyboardInputOff) {
  struct Case {
    const char* host;
    bool grabs;
  };
  for (const Case& c : {Case{"Reason", true}, Case{"REASON 12", true}, Case{"reasonable", true},
                        Case{"Reas", false}, Case{"", false}, Case{"Rebirth", false}}) {
    EXPECT_EQ(IsKeyboardGrabbingHost(T(c.host)), c.grabs) << c.host;
  }
  for (const Case& c : {Case{"Reason 12", true}, Case{"Reas", false}}) {
    YHeadlessWindowSystem windows;
    testhost::RecordingHost host;
    auto* p = new EditorPlugin;
    // The host's name has to be known before CreateEditor, as the keyboard setting is checked
    // right after it.
    host.AttachPlugin(p, T(c.host));
    ASSERT_TRUE(p->CreateEditor());
    EXPECT_EQ(windows.keyboardInput, !c.grabs) << c.host;
    p->DestroyPluginWindow();
  }
}

TEST(PluginEditor, RefreshesReachOnlyAVisibleEditor) {
  YHeadlessWindowSystem windows;
  EditorPlugin p;
  ASSERT_TRUE(p.CreateEditor());
  windows.calls.clear();
  p.InvalidateEditor();
  p.RelayoutEditor();
  p.RefreshEditor();
  EXPECT_TRUE(windows.calls.empty());
  // The flag alone decides here; no native window was made.
  p.SetEditorVisible(true);
  p.InvalidateEditor();
  p.RelayoutEditor();
  p.RefreshEditor();
  // The first two entries belong to the first two calls. RefreshEditor adds the other two, layout
  // before repaint.
  EXPECT_EQ(windows.calls, (Calls{"Invalidate", "Relayout", "Relayout", "Invalidate"}));
  p.DestroyPluginWindow();
}

TEST(PluginEditor, ARefreshMeasuresTheEditorAgainBeforeItsLayout) {
  YHeadlessWindowSystem windows;
  EditorPlugin p;
  ASSERT_TRUE(p.CreateEditor());
  p.SetEditorVisible(true);
  // A control whose needs changed since the editor was last measured.
  auto* grown = new YControl(p.EditorRoot.get(), YString("Grown"));
  // The automatic flags let measuring derive minimalSize from minimalClientSize.
  grown->flags.autoMinimalWidth = 1;
  grown->flags.autoMinimalHeight = 1;
  grown->minimalClientSize = {321, 123};
  p.RefreshEditor();
  // At least, not exactly, which leaves room for whatever measuring adds around the client area.
  EXPECT_GE(grown->minimalSize.x, 321);
  EXPECT_GE(grown->minimalSize.y, 123);
  p.DestroyPluginWindow();
}

TEST(PluginEditor, SetupGUIKeepsTheRepaintFlagAndRelaysAVisibleEditor) {
  YHeadlessWindowSystem windows;
  EditorPlugin p;
  // An own parameter's control shows the parameter's enabled and visible options.
  testhost::FakeControl knob("Knob");
  YValueParameter level;
  level.InitializeFormatted(&p, T("Level"), YString(), YString());
  level.SetControl(&knob);
  // Clears the enabled bit and leaves the others, so the knob is expected to be disabled and still
  // shown.
  level.optionsB &= static_cast<uint8_t>(~YValueEvent::kEnabled);
  ASSERT_TRUE(p.CreateEditor());
  // Suppressed beforehand: SetupGUI has to lift this for its own work and put it back at the end.
  windows.controls[p.EditorRoot.get()].repaintSuppressed = true;
  windows.calls.clear();
  p.SetupGUI();
  EXPECT_EQ(windows.calls, (Calls{"AllowRepaint", "Disable", "Show", "SuppressRepaint"}));
  p.SetEditorVisible(true);
  // Without its control the parameter adds no Disable or Show, which leaves only the layout
  // between the two repaint calls.
  level.SetControl(nullptr);
  windows.calls.clear();
  p.SetupGUI();
  EXPECT_EQ(windows.calls, (Calls{"AllowRepaint", "Relayout", "SuppressRepaint"}));
  EXPECT_TRUE(windows.controls[p.EditorRoot.get()].repaintSuppressed);
  p.DestroyPluginWindow();
  // level was declared after p and is destroyed before it, so the plug-in's list is emptied while
  // level is still alive.
  p.ownParameters.Clear();
}

// Shared by the fakes, which hold it by reference and write to it even in their destructors, so it
// must outlive them.
struct Log {
  std::vector<std::string> entries;
};

class Analyzer : public YAnalyzerDisplay {
 public:
  explicit Analyzer(Log& newLog) : log(newLog) {}
  ~Analyzer() override { log.entries.push_back("delete analyzer"); }
  void Process(float**, float**, float**, int32_t, int32_t) override {}
  bool IsShowing() const override { return false; }
  void RefreshDisplays() override {}
  void Setup(double rate, bool flag) override {
    log.entries.push_back("setup " + std::to_string(static_cast<int>(rate)) + (flag ? " on" : " off"));
  }
  void SetLock(YLockable* newLock) override {
    this->lock = newLock;
    log.entries.push_back("lock");
  }
  Log& log;
  // Not owned; kept so that the test can compare it with the plug-in's data lock.
  YLockable* lock = nullptr;
};

class Tuner : public YTunerEngines {
 public:
  explicit Tuner(Log& newLog) : log(newLog) {}
  ~Tuner() override { log.entries.push_back("delete tuner"); }
  void RefreshNoteFrequencies() override { log.entries.push_back("notes"); }
  void SetupDetector(double rate) override { log.entries.push_back("detector " + std::to_string(static_cast<int>(rate))); }
  Log& log;
};

TEST(PluginEditor, AnalyzersAreSetUpForTheRateAndGoWithTheEditorsContents) {
  Log log;
  YAnalyzerSet set;
  auto* analyzer = new Analyzer(log);
  // Slot 3 leaves the slots before it unfilled, so the set-up has to pass over gaps.
  set.analyzers[3] = analyzer;
  set.tuners[0] = new Tuner(log);
  EditorPlugin p;
  p.Initialize();
  p.Analyzers = &set;
  p.ProcessingRate = 96000;
  // Neither the argument nor set.active is true, so nothing is set up. Either one is enough, as
  // the next two calls show, and therefore the log holds the same entries twice.
  p.SetupAnalyzers(false);
  EXPECT_TRUE(log.entries.empty());
  p.SetupAnalyzers(true);
  set.active = true;
  p.SetupAnalyzers(false);
  const std::vector<std::string> once = {"lock", "setup 96000 on", "notes", "detector 96000"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(log.entries, twice);
  EXPECT_EQ(analyzer->lock, p.GetDataLock());

  // The set-up runs them, too.
  log.entries.clear();
  // Setup takes the processing rate from the new sample rate, which replaces the 96000 assigned
  // above.
  p.SampleRate = 48000;
  p.Setup();
  EXPECT_EQ(log.entries, (std::vector<std::string>{"lock", "setup 48000 on", "notes", "detector 48000"}));

  log.entries.clear();
  YHeadlessWindowSystem windows;
  testhost::FakeControl control("Control");
  p.EditorControl = &control;
  // No root was ever created here, and still the contents go: the fakes are deleted, their slots
  // become null and the plug-in is told once. The analyzer pointer must not be used after this
  // call.
  p.DestroyPluginWindow();
  EXPECT_EQ(log.entries, (std::vector<std::string>{"delete analyzer", "delete tuner"}));
  EXPECT_FALSE(set.active.load());
  EXPECT_EQ(set.analyzers[3], nullptr);
  EXPECT_EQ(set.tuners[0], nullptr);
  EXPECT_EQ(p.EditorControl, nullptr);
  EXPECT_EQ(p.closings, 1);
}

}  // namespace
