// What a multiparameter keeps for the editor's controls: the caption list of its list
// controls and the choice made there, the enabled and visible states of its controls, and
// the title-enable groups that decide them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "control/link_host.h"
#include "control/ymultiparameter.h"
#include "core/yevent.h"
#include "core/ylock.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/description/yitemlistvalue.h"
#include "gui/description/yproducteditor.h"
#include "text_util.h"

using namespace linkhost;

namespace {

struct Host {
  Host() : plugin(10) { plugin.Initialize(); }
  YMultiParameter& Load(int index, std::initializer_list<std::pair<const char*, std::string>> texts,
                        std::initializer_list<std::pair<const char*, double>> numbers = {}) {
    YXmlItem element;
    for (const auto& [key, text] : texts) SetText(element, key, text);
    for (const auto& [key, number] : numbers) SetNumber(element, key, number);
    YMultiParameter& multi = *plugin.Multi(index);
    LoadMulti(multi, element);
    return multi;
  }
  MultiParameterScope scope;
  LinkHostPlugin plugin;
};

// Plain controls of a window of their own.
struct Controls {
  Controls() : root(YControl::MakeGuiRoot()), window(new YControl(root.get(), YString("w"))) {}
  ~Controls() { delete window; }
  YControl* Add() { return new YControl(window, YString("c")); }
  std::unique_ptr<YControl> root;
  YControl* window;
};

}  // namespace

TEST(YMultiParameterControls, ItemListHasOneCaptionPerStepOrBankAndSelectsTheValue) {
  Host host;
  struct Case {
    const char* mode;
    double steps;
    double banks;
    bool cyclic;
    double value;
    int32_t items;
    int32_t current;
  } cases[] = {
      // A continuous value still offers its two ends.
      {"Normal", 1, 4, false, 1.0, 2, 1},
      {"Normal", 5, 4, false, 0.5, 5, 2},
      {"Banks", 1, 4, false, 1.0, 4, 3},
      // Cyclic banks wrap: the value 1 is bank 0 again.
      {"Banks", 1, 4, true, 1.0, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.value));
    YMultiParameter& multi = host.Load(0, {{"Mode", c.mode}, {"BankName0", "Low"}, {"BankName1", "Mid"}},
                                       {{"StepCount", c.steps}, {"BankCount", c.banks}, {"CyclicMode", c.cyclic}});
    multi.Value.SetNormalized(c.value);
    multi.ClearGUIControls();
    std::unique_ptr<YItemListValue> list(multi.BuildItemList());
    EXPECT_EQ(list->items.GetCount(), c.items);
    EXPECT_EQ(list->Get(), c.current);
    // Built once per editor.
    EXPECT_EQ(multi.BuildItemList(), list.get());
    multi.ClearGUIControls();
  }
}

TEST(YMultiParameterControls, ChoosingAnItemMovesTheValueAndAnUnknownTextChangesNothing) {
  Host host;
  YMultiParameter& multi = host.Load(0, {{"Mode", "Banks"}, {"BankName0", "Low"}, {"BankName1", "Mid"},
                                         {"BankName2", "High"}},
                                     {{"BankCount", 3}});
  std::unique_ptr<YItemListValue> list(multi.BuildItemList());
  EXPECT_EQ(testutil::S(list->items[2]), "High");
  // The value 0.5 is the middle bank already.
  EXPECT_EQ(list->Get(), 1);
  EXPECT_FALSE(list->ParseText(YString("Nowhere")));
  EXPECT_FALSE(list->ParseText(YString("mid")));
  EXPECT_TRUE(list->ParseText(YString("HIGH")));
  multi.OnItemSelected(nullptr);
  EXPECT_DOUBLE_EQ(multi.Value.GetNormalized(), 1.0);
  multi.ClearGUIControls();
}

// A title-enable button leads the neighbours of its group (and the unnamed ones between
// them) until the first multiparameter of another group; its value enables their controls.
TEST(YMultiParameterControls, TitleEnableGroupsDecideWhichControlsAreEnabled) {
  Host host;
  host.Load(0, {{"Name", "Low"}, {"Group", "Filter#2"}});
  YMultiParameter& button = host.Load(1, {{"Name", "On"}, {"Group", "filter#1"}, {"GUIEditorMode2", "Title enable button"}});
  host.Load(2, {{"Name", ""}});
  host.Load(3, {{"Name", "Cutoff"}, {"Group", "Filter"}});
  host.Load(4, {{"Name", "Drive"}, {"Group", "Dist"}});
  host.Load(5, {{"Name", "High"}, {"Group", "Filter"}});
  LinkTitleEnableGroups(host.plugin);
  const YMultiParameter* expected[] = {&button, nullptr, &button, &button, nullptr, nullptr};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(host.plugin.Multi(i)->EnablingMultiParameter, expected[i]) << i;

  Controls controls;
  YMultiParameter& cutoff = *host.plugin.Multi(3);
  YControl* control = controls.Add();
  cutoff.Controls.Add(control);
  for (const double on : {0.0, 1.0}) {
    button.Value.SetNormalized(on);
    cutoff.UpdateGUIControls(false);
    EXPECT_EQ(control->flags.enabled, on >= 0.5 ? 1 : 0) << on;
  }
  cutoff.Visible.SetNormalized(0);
  cutoff.UpdateGUIControls(false);
  EXPECT_EQ(control->flags.visible, 0);
  cutoff.ClearGUIControls();
  EXPECT_EQ(cutoff.Controls.GetCount(), 0);
  EXPECT_EQ(cutoff.EnablingMultiParameter, nullptr);
}

// A press toggles around one half; a trigger always fires to 1 and starts its ramp.
TEST(YMultiParameterControls, APressTogglesOrFires) {
  Host host;
  YMultiParameter& normal = host.Load(0, {{"Mode", "Normal"}});
  const double starts[] = {0.2, 0.5, 0.9};
  const double expected[] = {1.0, 0.0, 0.0};
  for (int i = 0; i < 3; ++i) {
    normal.Value.SetNormalized(starts[i]);
    normal.Press();
    EXPECT_EQ(normal.Value.GetNormalized(), expected[i]) << starts[i];
  }
  YMultiParameter& trigger = host.Load(1, {{"Mode", "Trigger"}});
  for (const double start : {0.0, 1.0}) {
    trigger.Value.SetNormalized(start);
    trigger.RampRunning = false;
    trigger.Press();
    EXPECT_EQ(trigger.Value.GetNormalized(), 1.0) << start;
    EXPECT_TRUE(trigger.RampRunning);
    EXPECT_EQ(trigger.RampDirection, 1.0);
  }
}

// Hiding a multiparameter's controls re-styles its panel, so that the panel's minimal size
// follows what it shows; the editor builder's own call leaves that to the layout after it.
TEST(YMultiParameterControls, AVisibilityChangeRestylesThePanel) {
  Host host;
  YMultiParameter& multi = host.Load(0, {{"Name", "Drive"}});
  Controls controls;
  multi.Panel = controls.Add();
  multi.Controls.Add(controls.Add());
  for (const bool repaint : {false, true}) {
    multi.Panel->flags.minimalSizeValid = 1;
    multi.Visible.SetNormalized(repaint ? 1 : 0);
    multi.UpdateGUIControls(repaint);
    EXPECT_EQ(multi.Panel->flags.minimalSizeValid, repaint ? 0 : 1) << repaint;
  }
  // A change of Visible from anywhere reaches the controls when its post is delivered.
  multi.Visible.SetNormalized(0);
  multi.Visible.SetValueAndNotify(false, false, true);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(multi.Controls[0]->flags.visible, 0);
  multi.Enabled.SetNormalized(0);
  multi.Enabled.SetValueAndNotify(false, false, true);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(multi.Controls[0]->flags.enabled, 0);
  // Nothing changes visibility now: the panel keeps its size.
  multi.Panel->flags.minimalSizeValid = 1;
  multi.UpdateGUIControls(true);
  EXPECT_EQ(multi.Panel->flags.minimalSizeValid, 1);
  multi.ClearGUIControls();
  EXPECT_EQ(multi.Panel, nullptr);
}

namespace {

// Looks at the plug-in while the randomizing press delivers the queued events.
class LockProbe : public YEventReceiver {
 public:
  explicit LockProbe(LinkHostPlugin& probed) : plugin(probed) {}
  void OnDelivered(YEventArgs*) {
    ran = true;
    suspension = plugin.GetUndoSuspension();
    // Another thread, because the press's own thread could take its locks again.
    std::thread other([this] {
      for (YLockable* lock : {plugin.GetProcessingLock(), plugin.GetDataLock()}) {
        const bool taken = lock->TryLock(true);
        if (taken) lock->Unlock(true);
        free = free && taken;
      }
    });
    other.join();
  }
  LinkHostPlugin& plugin;
  bool ran = false;
  bool free = true;
  int32_t suspension = -1;
};

}  // namespace

// An instant randomizer trigger records one undo point; the events it delivers run after
// the plug-in's locks are released and still record none.
TEST(YMultiParameterControls, ARandomizingPressDeliversItsEventsOutsideTheLocks) {
  Host host;
  YMultiParameter& trigger = host.Load(0, {{"Mode", "Trigger"}}, {{"Randomizer", 1}});
  ASSERT_TRUE(trigger.Randomizer);
  const int32_t before = host.plugin.GetUndoSuspension();
  LockProbe probe(host.plugin);
  YEvent<> queued;
  queued.AddHandler(&probe, &LockProbe::OnDelivered);
  YEventArgs args;
  ASSERT_TRUE(queued.Post(&GlobalEventQueue, &args));
  trigger.Press();
  EXPECT_TRUE(probe.ran);
  EXPECT_TRUE(probe.free);
  EXPECT_EQ(probe.suspension, before + 1);
  EXPECT_EQ(host.plugin.GetUndoSuspension(), before);
  EXPECT_EQ(trigger.Value.GetNormalized(), 0.0);
  EXPECT_EQ(trigger.LastTriggerValue, 0.0);
  EXPECT_EQ(trigger.RampPosition, 0.0);
}

// A bank's check name wins over its name; a name that starts with "~" is markup, which the
// list's menus show rendered; a plain name stays a plain text.
TEST(YMultiParameterControls, BankCaptionsComeFromCheckNamesOrMarkup) {
  Host host;
  YMultiParameter& multi = host.Load(0, {{"Mode", "Banks"}, {"BankName0", "~<b>Low</b>"}, {"BankName1", "Mid"},
                                         {"BankNameCheck1", "Middle"}, {"BankName2", ""}},
                                     {{"BankCount", 3}});
  std::unique_ptr<YItemListValue> list(multi.BuildItemList());
  struct Case {
    int32_t index;
    const char* text;
    bool markup;
  } cases[] = {{0, "<b>Low</b>", true}, {1, "Middle", false}, {2, "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(testutil::S(list->items[c.index]), c.text);
    YCaptionHandle caption = list->GetStepCaption(c.index);
    ASSERT_NE(caption.Get(), nullptr);
    EXPECT_EQ((caption.Get()->options & YCaption::kRichText) != 0, c.markup);
    EXPECT_EQ(caption.Get()->richText != nullptr, c.markup);
  }
  multi.ClearGUIControls();
}
