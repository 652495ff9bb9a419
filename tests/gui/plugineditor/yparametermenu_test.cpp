/*
 * Covers the context menu of a plugin parameter from its entries to the effect of its commands.
 * BuildParameterMenuItems lists what a row offers, ExecuteParameterMenuCommand carries out the
 * chosen command, and TouchAutomation joins the two when a context release arrives. A recording
 * host counts the automation calls, and a headless window system stands in for the desktop by
 * keeping message boxes and answering dialogs through a callback. That window system has to exist
 * before a menu can open.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../plugin/fake_window.h"
#include "../../plugin/test_host.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "plugin/ycontrolevent.h"
#include "plugin/yformattedparameter.h"
#include "text_util.h"
#include "audio_plugin_probe.h"

namespace {

using testutil::S;

using testutil::T;

// Two value parameters with defaults 0.25 and 0.75; the first has a help text.
class MenuPlugin : public testhost::GainPlugin {
 public:
  // The two parameters are set up before the base class adds its own, so they take rows 0 and 1.
  // Range and default are filled in before InitializeFormatted runs.
  void CreateParameters() override {
    for (int i = 0; i < 2; ++i) {
      YValueParameter& p = values[i];
      p.value.min = 0;
      p.value.max = 1;
      p.value.def = i == 0 ? 0.25 : 0.75;
      p.InitializeFormatted(this, T(i == 0 ? "Level" : "Plain"), YString(),
                            i == 0 ? T("<name>Level</name> sets the level.") : YString());
    }
    GainPlugin::CreateParameters();
  }
  // The values array is destroyed before the base class destructor runs, so the parameter lists
  // are emptied here while the parameters still exist.
  ~MenuPlugin() override {
    ClearParameters();
    ownParameters.Clear();
  }
  YValueParameter values[2];
};

// The window a popup menu belongs to.
YWindowControl* AsOwner(YPopupMenu* menu) { return dynamic_cast<YWindowControl*>(menu->ownerWindow); }

TEST(ParameterMenu, EntriesFollowTheRowAndItsHelpText) {
  MenuPlugin p;
  p.Initialize();
  struct Case {
    int32_t row;
    size_t entries;
  };
  // Rows -1 and 99 lie outside the table and still get the default entry; the help entry needs a
  // row with a help text, which is row 0 here.
  for (const Case& c : {Case{0, 2}, Case{1, 1}, Case{-1, 1}, Case{99, 1}}) {
    YArray<YMenuEntry> items;
    p.BuildParameterMenuItems(c.row, items);
    ASSERT_EQ(static_cast<size_t>(items.count), c.entries) << c.row;
    EXPECT_EQ(S(items[0].caption), "Default value");
    EXPECT_EQ(S(items[0].tooltip), "Resets the parameter to its default value.");
    EXPECT_EQ(items[0].icon, 116);
    EXPECT_EQ(items[0].command, 1);
    if (c.entries == 2) {
      EXPECT_EQ(S(items[1].caption), "Help");
      EXPECT_EQ(S(items[1].tooltip), "Displays information about the parameter.");
      EXPECT_EQ(items[1].icon, 30);
      EXPECT_EQ(items[1].command, 4);
    }
  }
}

TEST(ParameterMenu, DefaultValueRestoresTheRingAndTellsTheHostOnce) {
  testhost::RecordingHost host;
  auto* plugin = new MenuPlugin;
  host.AttachPlugin(plugin, T("Host"));
  MenuPlugin& p = *plugin;
  // A ring member outside the table resets with the row too, to its own default.
  YValueParameter outside;
  outside.value.min = 0;
  outside.value.max = 1;
  outside.value.def = 0.5;
  outside.SetNormalized(0.9);
  // The two links close a ring, values[0] to outside and back, so a walk from either member meets
  // the other and ends where it began.
  p.values[0].SetLinked(&outside);
  outside.SetLinked(&p.values[0]);
  p.values[0].SetNormalized(0.9);
  p.values[0].SetValueAndNotify(true, true, false);
  // Baseline for the counts below: the move to 0.9 has been reported once.
  ASSERT_EQ(host.Count("AutomateParameter"), 1);

  p.ExecuteParameterMenuCommand(0, YAudioPlugin::kMenuDefaultValue);
  EXPECT_DOUBLE_EQ(p.values[0].GetNormalized(), 0.25);
  EXPECT_DOUBLE_EQ(p.values[0].GetNormalizedTarget(), 0.25);
  EXPECT_DOUBLE_EQ(outside.GetNormalized(), 0.5);
  // One more call for the whole ring: the reset of outside, which has no row, is not reported.
  EXPECT_EQ(host.Count("AutomateParameter"), 2);
  EXPECT_EQ(host.calls.back().row, 0);
  EXPECT_DOUBLE_EQ(host.calls.back().value, 0.25);
  // At its default already: nothing new for the host. Unknown commands and rows do nothing.
  p.ExecuteParameterMenuCommand(0, YAudioPlugin::kMenuDefaultValue);
  p.ExecuteParameterMenuCommand(7, YAudioPlugin::kMenuDefaultValue);
  p.values[1].SetNormalized(0.1);
  // Command 2 is neither the 1 nor the 4 that the menu entries carry. Taken for a reset, it would
  // move values[1] from 0.1 to its default 0.75.
  p.ExecuteParameterMenuCommand(1, 2);
  EXPECT_EQ(host.Count("AutomateParameter"), 2);
  EXPECT_DOUBLE_EQ(p.values[1].GetNormalized(), 0.1);
  // The local outside is destroyed before the host declared above it, so the link is cut first and
  // the plugin's parameter keeps no pointer to a dead object.
  p.values[0].SetLinked(nullptr);
}

TEST(ParameterMenu, HelpShowsTheTextAfterTheTagSets) {
  YHeadlessWindowSystem windows;
  MenuPlugin p;
  p.Initialize();
  const std::string prelude =
      "<tagset name=\"name\"><l1><cred></tagset><tagset name=\"shortcut\"><p><cgreen></tagset>"
      "<tagset name=\"shortcutnop\"><cgreen></tagset><tagset name=\"control\"><cgreen></tagset>"
      "<tagset name=\"value\"><cgreen></tagset><tagset name=\"reference\"><cred><i></tagset>"
      "<tagset name=\"symbol\"><cgreen></tagset><tagset name=\"example\"><i></tagset>"
      "<tagset name=\"range\"><cgreen></tagset><tagset name=\"module\"><b><cred></tagset>";
  EXPECT_EQ(S(YAudioPluginProbe::GetHelpPrelude()), prelude);
  p.ExecuteParameterMenuCommand(0, YAudioPlugin::kMenuHelp);
  // Row -1 has no help text, yet a box still opens; its text is the prelude followed by 0.
  p.ExecuteParameterMenuCommand(-1, YAudioPlugin::kMenuHelp);
  ASSERT_EQ(windows.boxes.size(), 2u);
  EXPECT_EQ(S(windows.boxes[0].title), "Help");
  EXPECT_EQ(S(windows.boxes[0].text), prelude + "<name>Level</name> sets the level.");
  EXPECT_EQ(S(windows.boxes[1].text), prelude + "0");
}

// A right-button release without modifiers opens the menu over the control and runs the
// chosen command; the event is consumed. Without a window system the control keeps it.
TEST(ParameterMenu, TheContextButtonOpensTheMenu) {
  testhost::RecordingHost host;
  auto* plugin = new MenuPlugin;
  host.AttachPlugin(plugin, T("Host"));
  MenuPlugin& p = *plugin;
  YControlEvent event;
  event.type = YControlEvent::kContextRelease;
  // No window system exists yet, so the menu cannot open and the event must keep its type for the
  // control to handle.
  p.TouchAutomation(0, event);
  EXPECT_EQ(event.type, YControlEvent::kContextRelease);

  YHeadlessWindowSystem windows;
  ygpu::Settings().Enable = 0;
  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  YWindowControl editor(nullptr, T("Editor"));
  editor.size = YExtent{200, 100};
  ycontrolwindow::CreateNativeWindow(&editor, 1, false);
  ycontrolwindow::ShowWindow(&editor);
  // The sender tells TouchAutomation which control the menu belongs to; the responder compares the
  // menu's owner window with it.
  event.sender = &editor;
  // The menu shows the rows of the entries; "Default value" is the first.
  std::vector<std::string> rows;
  YWindowControl* over = nullptr;
  // Runs inside the TouchAutomation call while the menu is open, and has to end the menu itself.
  // Enter picks the first entry, so the default value command follows.
  windows.dialogResponder = [&](YWindowControl* window) {
    auto* menu = dynamic_cast<YPopupMenu*>(window);
    ASSERT_NE(menu, nullptr);
    over = AsOwner(menu);
    for (int32_t i = 0; i < menu->GetCount(); ++i) rows.push_back(std::to_string(menu->GetMenuItem(i)->value));
    YControlEvent enter;
    enter.type = YControlEvent::kKeyDown;
    enter.key = YControlEvent::kVkEnter;
    menu->DispatchEvent(enter);
  };
  // Moves the value away from its default of 0.25, since a reset at the default would send the
  // host nothing to count.
  p.values[0].SetNormalized(1.0);
  p.values[0].SetValueAndNotify(true, true, false);
  const int32_t heard = host.Count("AutomateParameter");
  p.TouchAutomation(0, event);
  // The type -1 marks the event as consumed, so the control does not act on the same release
  // again.
  EXPECT_EQ(event.type, -1);
  EXPECT_EQ(over, &editor);
  EXPECT_EQ(rows, (std::vector<std::string>{"1", "4"}));
  EXPECT_DOUBLE_EQ(p.values[0].GetNormalized(), 0.25);
  EXPECT_EQ(host.Count("AutomateParameter"), heard + 1);
  EXPECT_DOUBLE_EQ(host.calls.back().value, 0.25);

  YControlEvent shifted;
  shifted.type = YControlEvent::kContextRelease;
  shifted.modifiers = YControlEvent::kShift;
  shifted.sender = &editor;
  // The first opening left two rows here; emptied, the list shows whether the responder ran for
  // the shifted release.
  rows.clear();
  p.TouchAutomation(0, shifted);
  EXPECT_TRUE(rows.empty());
  // The callback holds references to rows and over, which are destroyed before the window system,
  // so it is dropped while they are still alive.
  windows.dialogResponder = nullptr;
}

}  // namespace
