#include "plugin/yeditorhook.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "plugin/test_host.h"
#include "text_util.h"
#include "audio_plugin_probe.h"

namespace {

using testutil::T;

// Puts a hook in place for one test (null: the plug-in core as a process without the GUI
// toolkit sees it) and gives the one before back.
class HookScope {
 public:
  explicit HookScope(YEditorHook* hook) : saved_(YEditorHook::Get()) { YEditorHook::Install(hook); }
  ~HookScope() { YEditorHook::Install(saved_); }

 private:
  YEditorHook* saved_;
};

class RecordingHook : public YEditorHook {
 public:
  YAudioPluginEditor* CreateEditorWindow(YAudioPlugin&, YWindowControl*, const YString&) override {
    calls.push_back("CreateEditorWindow");
    return nullptr;
  }
  void DeleteEditorRoot(YAudioPluginEditor*) override { calls.push_back("DeleteEditorRoot"); }
  void CheckEditorResize(YAudioPlugin&) override { calls.push_back("CheckEditorResize"); }
  void InvalidateEditor(YAudioPlugin&) override { calls.push_back("InvalidateEditor"); }
  void RelayoutEditor(YAudioPlugin&) override { calls.push_back("RelayoutEditor"); }
  void RefreshEditor(YAudioPlugin&) override { calls.push_back("RefreshEditor"); }
  void SetupGUI(YAudioPlugin&) override { calls.push_back("SetupGUI"); }
  bool ShowParameterMenu(YAudioPlugin&, int32_t, void*) override {
    calls.push_back("ShowParameterMenu");
    return true;
  }
  void ShowReplacementLog(YAudioPlugin&, const YString& log) override {
    calls.push_back("ShowReplacementLog");
    shownLog = log;
  }
  void LeaveControl(YControl&, YParameter&) override { calls.push_back("LeaveControl"); }
  void ShowControlState(YControl&, bool, bool) override { calls.push_back("ShowControlState"); }
  void SetControlValue(YControl&, double) override { calls.push_back("SetControlValue"); }
  void UpdateGUIControls(YMultiParameter&, bool) override { calls.push_back("UpdateGUIControls"); }

  std::vector<std::string> calls;
  YString shownLog;
};

class SetupCountingPlugin : public testhost::GainPlugin {
 public:
  void SetupGUIExtra() override { ++setups; }
  int setups = 0;
};

struct Operation {
  const char* name;
  std::function<void(SetupCountingPlugin&)> run;
};

// Each editor operation of the plug-in core with the hook call it hands over to.
const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {"CreateEditorWindow",
       [](SetupCountingPlugin& p) { EXPECT_EQ(p.CreateEditorWindow(nullptr, T("E")), nullptr); }},
      {"CheckEditorResize",
       [](SetupCountingPlugin& p) {
         p.EditorResizePending = true;
         p.CheckEditorResize();
       }},
      {"InvalidateEditor", [](SetupCountingPlugin& p) { p.InvalidateEditor(); }},
      {"RelayoutEditor", [](SetupCountingPlugin& p) { p.RelayoutEditor(); }},
      {"RefreshEditor", [](SetupCountingPlugin& p) { p.RefreshEditor(); }},
      {"SetupGUI", [](SetupCountingPlugin& p) { p.SetupGUI(); }},
      {"ShowParameterMenu", [](SetupCountingPlugin& p) { p.ShowParameterMenu(0, nullptr); }},
      {"ShowReplacementLog",
       [](SetupCountingPlugin& p) {
         const YString line = T("a   >>>>   b\n");
         p.LogParameterReplacement(true, &line);
         EXPECT_TRUE(p.settings->parameterReplacementLog.IsEmpty());
       }},
  };
  return operations;
}

// Without the toolkit nothing of the editor exists: every operation is harmless, makes no
// editor and shows no menu, and the set-up still runs the plug-in's own part.
TEST(EditorHook, WithoutTheToolkitEveryEditorOperationIsHarmless) {
  HookScope none(nullptr);
  for (const Operation& operation : Operations()) {
    SCOPED_TRACE(operation.name);
    SetupCountingPlugin p;
    YAudioPluginProbe::guiStateSettings(p)->editorVisible = true;
    p.RuntimeFlags |= YAudioPlugin::kShowReplacementLog;
    operation.run(p);
    EXPECT_FALSE(p.ShowParameterMenu(0, nullptr));
    p.DestroyPluginWindow();
    EXPECT_EQ(p.setups, operation.name == std::string("SetupGUI") ? 1 : 0);
  }
}

// With an open, visible editor each operation reaches the toolkit once, through the hook.
TEST(EditorHook, EachOperationReachesTheHookOnceWithAVisibleEditor) {
  RecordingHook hook;
  HookScope installed(&hook);
  int editorStandIn = 0;
  for (const Operation& operation : Operations()) {
    SCOPED_TRACE(operation.name);
    hook.calls.clear();
    SetupCountingPlugin p;
    YAudioPluginProbe::guiStateSettings(p)->editorVisible = true;
    p.RuntimeFlags |= YAudioPlugin::kShowReplacementLog;
    // Never touched by the core: only the hook would reach through it.
    p.EditorControl = reinterpret_cast<YWindowControl*>(&editorStandIn);
    operation.run(p);
    EXPECT_EQ(hook.calls, std::vector<std::string>{operation.name});
    // The set-up is the hook's to run, around the plug-in's own part.
    EXPECT_EQ(p.setups, 0);
    p.DestroyPluginWindow();
    EXPECT_EQ(p.EditorControl, nullptr);
  }
  EXPECT_TRUE(hook.shownLog == T("a   >>>>   b\n"));
}

}  // namespace
