/*
 * Saves and loads window states and presets as trees of XML items and checks which controls take
 * part. A control writes its own attributes and gives each saved child a sub-item under the
 * child's name; on loading, a child with a sub-item reads it, while one without refreshes its
 * values. The shared log records these refreshes and their order. Presets use the same path under
 * a "state" item, with some save options changed for the time of the call and restored afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/yvariant.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controlbase/ycontrol.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::U;

// A control that logs its refreshes and the window places it is asked for.
class StateControl : public YControl {
 public:
  StateControl(YControl* parentControl, const char* controlName,
               std::vector<std::string>* sharedLog)
      : YControl(parentControl, YString::ConstructFromAscii(controlName)), log(sharedLog) {}

  void RefreshValues() override {
    // Logged before the base class passes the call on to the children, so a parent stands before
    // its subtree in the log.
    log->push_back(S(name));
    YControl::RefreshValues();
  }
  void Actualise() override {
    ++actualised;
    YControl::Actualise();
  }

  std::vector<std::string>* log;
  int32_t placeLoads = 0;
  int32_t actualised = 0;

 protected:
  // Writes a fixed place, so the tests need no real window to find it in the saved item.
  bool SaveWindowPlace(YXmlItem& state) override {
    YVariant value;
    value.SetText(YString("1,2"));
    state.SetAttribute(YHashedName("WindowPos"), value);
    return true;
  }
  // Only counts the calls; a preset must not get here.
  bool LoadWindowPlace(const YXmlItem&) override {
    ++placeLoads;
    return true;
  }
};

// A window "Main" with two saved children, one holding a grandchild, an unnamed child and
// a child that saves nothing; the window and "Knobs" can collapse.
struct Tree {
  Tree() {
    root.reset(YControl::MakeGuiRoot());
    window.reset(new StateControl(root.get(), "Main", &log));
    main = window.get();
    main->flags.collapsable = 1;
    knobs = new StateControl(main, "Knobs", &log);
    knobs->flags.collapsable = 1;
    inner = new StateControl(knobs, "Inner", &log);
    (new StateControl(main, "", &log))->name = YString();
    off = new StateControl(main, "Off", &log);
    // Takes the control out of saving, and so out of the refreshes as well.
    off->flags.enableSaveState = 0;
    plain = new StateControl(main, "Plain", &log);
  }
  // Declared first and therefore destroyed last, because the controls keep a pointer to it.
  std::vector<std::string> log;
  std::unique_ptr<YControl> root;
  // Top-level windows are not the GUI root's to delete.
  std::unique_ptr<StateControl> window;
  // These only point into the tree that window holds; they do not own anything.
  StateControl* main;
  StateControl* knobs;
  StateControl* inner;
  StateControl* off;
  StateControl* plain;
};

TEST(YControlState, RefreshValuesReachesTheSavedChildrenInOrderAndDepthFirst) {
  Tree t;
  t.main->RefreshValues();
  // The unnamed child and Off are missing: a child needs a name and enableSaveState to be reached.
  EXPECT_EQ(t.log, (std::vector<std::string>{"Main", "Knobs", "Inner", "Plain"}));
}

TEST(YControlState, ASavedChildWithoutASubItemRefreshesItsValuesInstead) {
  Tree t;
  YXmlItem state;
  state.GetOrAddSubItem(YString("Knobs"));
  t.main->LoadWindowState(state);
  // Knobs has its sub-item (and Inner none inside it); Plain has none.
  EXPECT_EQ(t.log, (std::vector<std::string>{"Inner", "Plain"}));
}

TEST(YControlState, AChildWhoseOnlyStateIsACaptionButtonKeepsItsSubItem) {
  Tree t;
  // The button's switch is the only thing Plain has to save, so Plain's sub-item exists for its
  // sake alone.
  auto* pin = new YCaptionButton(YString("Pin"), YCaptionHandle(YString("Pin"), 0), true);
  t.plain->AddPart(pin);
  *pin->switchState.current = true;
  YXmlItem state;
  EXPECT_TRUE(t.main->SaveWindowState(state));
  const YXmlItem* plain = state.FindSubItem(YString("Plain"));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(S(plain->GetAttributeText(YHashedName("Pin"), YString())), "1");
  EXPECT_EQ(state.FindSubItem(YString("Off")), nullptr);

  *pin->switchState.current = false;
  // The switch was turned off after saving, so a true afterwards can only come from the saved "1".
  t.main->LoadWindowState(state);
  EXPECT_TRUE(pin->switchState.Get());
}

TEST(YControlState, APresetKeepsTheStateOfEverySubControlUnderItsStateItem) {
  Tree t;
  // With this option off, an ordinary save would leave the children out. The preset turns it on
  // for its own call, and so reaches Inner two levels down.
  t.main->flags.saveSubControlState = 0;
  t.inner->flags.collapsable = 1;
  t.inner->SetCollapsed(YCollapseRequest::Value(true));
  YXmlItem preset;
  preset.name = YString("preset");
  ASSERT_TRUE(t.main->SavePreset(preset, 0, nullptr, true, YString()));
  EXPECT_EQ(t.main->flags.saveSubControlState, 0) << "the forced option is given back";
  const YXmlItem* state = preset.FindSubItem(YString("state"));
  ASSERT_NE(state, nullptr);
  // Main can collapse but is open, so it writes "0" and does not leave the attribute out.
  EXPECT_EQ(S(state->GetAttributeText(YHashedName("collapsed"), YString())), "0");
  EXPECT_EQ(S(state->GetAttributeText(YHashedName("WindowPos"), YString())), "1,2");
  const YXmlItem* knobs = state->FindSubItem(YString("Knobs"));
  ASSERT_NE(knobs, nullptr);
  const YXmlItem* inner = knobs->FindSubItem(YString("Inner"));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(S(inner->GetAttributeText(YHashedName("collapsed"), YString())), "1");

  // Without a way to name it, a preset that asks for a name is not written.
  YXmlItem declined;
  // The fourth argument is false and the name is empty, unlike in the call above. The refusal
  // comes before anything is added to the item.
  EXPECT_FALSE(t.main->SavePreset(declined, 0, nullptr, false, YString()));
  EXPECT_EQ(declined.FindSubItem(YString("state")), nullptr);
}

TEST(YControlState, LoadingAPresetNeitherPlacesNorCollapsesTheControlItself) {
  Tree t;
  YXmlItem preset;
  YXmlItem* state = preset.GetOrAddSubItem(YString("state"));
  YVariant one;
  one.SetInt32(1);
  state->SetAttribute(YHashedName("collapsed"), one);
  // Main and Knobs carry the same attribute, which shows that only the control receiving the
  // preset ignores it.
  state->GetOrAddSubItem(YString("Knobs"))->SetAttribute(YHashedName("collapsed"), one);
  t.main->flags.windowLaidOut = 1;
  t.main->flags.saveSubControlState = 0;
  // Building and setting up may have logged something; only refreshes made by the load should
  // count.
  t.log.clear();
  ASSERT_TRUE(t.main->LoadPreset(preset));
  EXPECT_FALSE(t.main->IsCollapsed());
  EXPECT_EQ(t.main->placeLoads, 0);
  EXPECT_TRUE(t.knobs->IsCollapsed());
  EXPECT_EQ(t.main->actualised, 1);
  // Knobs has a sub-item and loads it. Inner and Plain have none, so they refresh.
  EXPECT_EQ(t.log, (std::vector<std::string>{"Inner", "Plain"}));
  EXPECT_EQ(t.main->flags.saveSubControlState, 0);
  // Place and size are switched off to protect the control during the load, and must be on again
  // for the next ordinary save.
  EXPECT_EQ(t.main->flags.saveWindowPos, 1);
  EXPECT_EQ(t.main->flags.saveWindowSize, 1);
  EXPECT_EQ(t.main->flags.windowLaidOut, 1);

  // A preset without a state gets an empty one: the control's own state stays, the saved
  // children refresh.
  t.main->SetCollapsed(YCollapseRequest::Value(true));
  t.log.clear();
  YXmlItem bare;
  // The load itself adds the missing "state" item to bare. Knobs is still collapsed from the first
  // preset, and an empty state must not open it.
  ASSERT_TRUE(t.knobs->LoadPreset(bare));
  EXPECT_NE(bare.FindSubItem(YString("state")), nullptr);
  EXPECT_TRUE(t.knobs->IsCollapsed());
  EXPECT_TRUE(t.main->IsCollapsed());
  EXPECT_EQ(t.log, (std::vector<std::string>{"Inner"}));
}

TEST(YControlState, WindowsWithoutAStateModuleKeepNoStateFile) {
  Tree t;
  // The module is set for the class and not for one tree, so the test sets it to null itself and
  // does not rely on what ran before.
  YControl::SetStateModule(nullptr);
  EXPECT_TRUE(t.main->GetStateFilePath().IsEmpty());
  EXPECT_EQ(t.main->SaveControlState(), 1);
  // Having no file counts as success, for saving as well as for loading.
  EXPECT_TRUE(t.main->LoadStateAtFirstLayout());
  t.main->RelayoutWindow();
  // The layout marks the state as loaded even though there was nothing to read.
  EXPECT_EQ(t.main->flags.stateLoaded, 1);
}

}  // namespace
