// Value controls under injected input on a headless screen: dragging, the wheel, the keys,
// the resets, typed entry through the value-entry dialog and the menus of all steps.
#include "gui/controls/yvaluecontrol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "value_test_util.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/controls/ytracker.h"
#include "gui/draw/yrecordingdrawer.h"
#include "gui/window/yeditdialog.h"
#include "io/yxmlitem.h"
#include "plugin/yvalue.h"
#include "text_util.h"

namespace {

using controlstest::ManualTime;
using testutil::T;
using valuetest::Bench;
using valuetest::Of;
using valuetest::Steps;
using valuetest::Units;
using E = YControlEvent;

TEST(YDragValueControl, ADragMovesSixteenUnitsPerPixelAndEscapeRestoresItsStart) {
  Bench b;
  auto* knob = b.Put(new YDragValueControl(&b.owner, T("Knob"), Units(), true));
  EXPECT_EQ(knob->stepInterval, 1);
  b.Send(E::kLeftDown, 30, 30, E::kLeftButton);
  ASSERT_TRUE(knob->IsDragging());
  b.Send(E::kMouseMove, 30, 27, E::kLeftButton);
  EXPECT_EQ(Of(knob), 2048) << "three pixels up";
  const YPoint pressed{30 - knob->windowPosition.x, 30 - knob->windowPosition.y};
  EXPECT_EQ(knob->referencePoint, pressed) << "the pointer goes back to where the drag began";
  b.Send(E::kMouseMove, 30, 31, E::kLeftButton | E::kControl);
  EXPECT_EQ(Of(knob), 2044) << "Ctrl drags four units per pixel";
  const int32_t before = b.changes.count;
  b.Key(knob, E::kVkEscape);
  EXPECT_EQ(Of(knob), 2000);
  EXPECT_EQ(b.changes.count, before + 1);
  EXPECT_TRUE(knob->IsDragging()) << "Escape keeps the drag going";
  b.Send(E::kMouseMove, 30, 29, E::kLeftButton);
  EXPECT_EQ(Of(knob), 2016);
  b.Send(E::kLeftUp, 30, 29);
  EXPECT_FALSE(knob->IsDragging());
  b.Key(knob, E::kVkEscape);
  EXPECT_EQ(Of(knob), 2016) << "without a drag Escape is not the control's";
}

TEST(YDragValueControl, TheMiddleButtonDragsFinelyAndADiscreteValueNeedsLongerDrags) {
  Bench b;
  auto* knob = b.Put(new YDragValueControl(&b.owner, T("Knob"), Units(), true));
  b.Send(E::kMiddleDown, 30, 30, E::kMiddleButton);
  b.Send(E::kMouseMove, 30, 28, E::kMiddleButton);
  EXPECT_EQ(Of(knob), 2008);
  b.Send(E::kMiddleUp, 30, 28);
  EXPECT_FALSE(knob->IsDragging());
  delete knob;

  // Two steps: 500 units a step, 125 pixels of drag at scale 1.
  auto* flag = b.Put(new YDragValueControl(&b.owner, T("Flag"), new YBoolValue(nullptr, 0), true));
  EXPECT_EQ(flag->stepInterval, 500);
  flag->dragState |= YDragValueControl::kDragAlongX;
  b.Send(E::kLeftDown, 30, 30, E::kLeftButton);
  b.Send(E::kMouseMove, 154, 30, E::kLeftButton);
  EXPECT_EQ(flag->value->GetNormalized(), 0) << "124 pixels leave 496 units over";
  b.Send(E::kMouseMove, 31, 30, E::kLeftButton);
  EXPECT_EQ(flag->value->GetNormalized(), 1);
  b.Send(E::kLeftUp, 31, 30);
}

TEST(YDragValueControl, WheelNotchesAndKeysStepTheValue) {
  Bench b;
  auto* knob = b.Put(new YDragValueControl(&b.owner, T("Knob"), Units(), true));
  struct Case {
    int32_t delta;
    double moved;
  };
  for (const Case c : {Case{40, 4}, Case{240, 8}, Case{-119, -4}, Case{0, 0}}) {
    knob->value->ResetToDefault();
    EXPECT_EQ(b.Wheel(c.delta), 1);
    EXPECT_EQ(Of(knob), 2000 + c.moved) << c.delta;
  }
  knob->value->ResetToDefault();
  EXPECT_EQ(b.Wheel(120, E::kControl), 0) << "a wheel with a modifier key is not the control's";
  EXPECT_EQ(Of(knob), 2000);
  b.Key(knob, E::kVkUp);
  EXPECT_EQ(Of(knob), 2010);
  b.Key(knob, E::kVkLeft, E::kControl);
  EXPECT_EQ(Of(knob), 2009);
  b.Key(knob, 35);
  EXPECT_EQ(Of(knob), 4000) << "End";
  b.Key(knob, 36);
  EXPECT_EQ(Of(knob), 0) << "Home";
}

TEST(YDragValueControl, CtrlRightClickResetsAndOtherRightClicksOfferTheMenu) {
  Bench b;
  auto* knob = b.Put(new YDragValueControl(&b.owner, T("Knob"), Units(), true));
  static_cast<YDoubleValue*>(knob->value)->Set(3000);
  std::vector<std::string> menus;
  b.windows.dialogResponder = [&menus](YWindowControl* window) {
    if (window != nullptr) menus.push_back(testutil::S(window->name));
  };
  b.Send(E::kRightDown, 30, 30, E::kRightButton | E::kControl);
  b.Send(E::kRightUp, 30, 30, E::kControl);
  EXPECT_EQ(Of(knob), 2000);
  EXPECT_TRUE(menus.empty());

  static_cast<YDoubleValue*>(knob->value)->Set(3000);
  b.Send(E::kRightDown, 30, 30, E::kRightButton | E::kAlt);
  b.Send(E::kRightUp, 30, 30, E::kAlt);
  EXPECT_TRUE(menus.empty()) << "Alt with the right button taps for the maximum";

  b.Send(E::kRightDown, 30, 30, E::kRightButton | E::kControl | E::kShift);
  b.Send(E::kRightUp, 30, 30, E::kControl | E::kShift);
  EXPECT_EQ(menus.size(), 1u) << "Ctrl with Shift is not Ctrl alone";
  EXPECT_EQ(Of(knob), 3000) << "the menu was left without a choice";

  // The menu's first item is "Default value".
  b.windows.dialogResponder = [](YWindowControl* window) {
    if (window == nullptr) return;
    dialogtest::PressKey(window, E::kVkDown);
    dialogtest::PressKey(window, E::kVkEnter);
  };
  b.Send(E::kRightDown, 30, 30, E::kRightButton);
  b.Send(E::kRightUp, 30, 30);
  EXPECT_EQ(Of(knob), 2000);
}

TEST(YDragValueControl, TypedEntrySetsTheValueThroughTheDialog) {
  Bench b;
  auto* knob = b.Put(new YDragValueControl(&b.owner, T("Knob"), new YLogValue(nullptr, 1000, 20, 20000), true));
  auto* label = new YLabel(&b.owner, T("Label"), YCaptionHandle(YString("Cutoff"), 24));
  knob->linkedControl = label;
  b.Send(E::kLeftDown, 30, 30, E::kLeftButton | E::kShift);
  EXPECT_FALSE(knob->IsDragging()) << "Shift leaves the press to the release";
  b.Send(E::kLeftUp, 30, 30, E::kShift);
  auto* dialog = dynamic_cast<YEditDialogWindow*>(knob->entryWindow);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->name, YString("ValueByText"));
  EXPECT_TRUE(b.windows.IsVisible(dialog));
  EXPECT_EQ(YHeadlessWindowSystem::GetWindowData(dialog)->title, YString("Enter new value : Cutoff"));
  EXPECT_EQ(dialog->GetEditText(), YString("1000 Hz"));
  dialog->SetEditText(YString("440 Hz"));
  const int32_t before = b.changes.count;
  dialog->okButton->Click({});
  for (int32_t pass = 0; pass < 3; ++pass) GlobalEventQueue.ExecutePendingEvents();
  EXPECT_DOUBLE_EQ(Of(knob), 440);
  EXPECT_EQ(knob->GetCaptionText(), knob->value->GetValueText());
  EXPECT_EQ(b.changes.count, before + 1);
  // The closed dialog goes with its native window; it is not kept hidden for the next one.
  EXPECT_EQ(knob->entryWindow, nullptr);
}

TEST(YDragValueControl, AnAltPressAndReleaseTapsATime) {
  Bench b;
  ManualTime time;
  auto* knob = b.Put(new YDragValueControl(&b.owner, T("Knob"), new YLogValue(nullptr, 1000, 1, 20000), true));
  ManualTime::Clock() = 5000;
  b.Send(E::kLeftDown, 30, 30, E::kLeftButton | E::kAlt);
  ManualTime::Clock() = 5250;
  b.Send(E::kLeftUp, 30, 30, E::kAlt);
  EXPECT_DOUBLE_EQ(Of(knob), 4) << "a quarter second is 4 Hz";
  EXPECT_EQ(YValueControl::tapStartTime, 0u);
  b.Send(E::kLeftDown, 30, 30, E::kLeftButton);
  b.Send(E::kLeftUp, 30, 30, E::kAlt);
  EXPECT_DOUBLE_EQ(Of(knob), 4) << "a release without a tapped press changes nothing";
}

TEST(YValueControl, ARangeShowsBothEndsAndPutsCrossedEndsInOrder) {
  Bench b;
  auto* low = new YDoubleValue(nullptr, 3, 0, 10);
  auto* high = new YDoubleValue(nullptr, 7, 0, 10);
  auto* range = b.Put(new YValueControl(&b.owner, T("Range"), low, true, high, true));
  YString shown = low->GetValueText();
  shown.Append(YString(" .. "));
  shown.Append(high->GetValueText());
  low->Set(7);
  high->Set(3);
  range->UpdateCaption();
  EXPECT_EQ(range->GetCaptionText(), shown);
  EXPECT_EQ(b.changes.count, 1) << "the swap is a change";
  range->options |= YValueControl::kKeepOrder;
  low->Set(9);
  range->UpdateCaption();
  EXPECT_EQ(high->Get(), 7);
  EXPECT_EQ(b.changes.count, 1);
}

TEST(YValueControl, TheWindowStateKeepsTheValueAndItsMaximum) {
  Bench b;
  auto* range = b.Put(new YValueControl(&b.owner, T("Range"), Units(), true, Units(), true));
  static_cast<YDoubleValue*>(range->value)->Set(100);
  static_cast<YDoubleValue*>(range->maximum)->Set(300);
  YXmlItem state;
  EXPECT_TRUE(range->SaveWindowState(state));
  range->RefreshValues();
  EXPECT_EQ(Of(range), 2000);
  range->LoadWindowState(state);
  EXPECT_EQ(Of(range), 100);
  EXPECT_EQ(static_cast<YDoubleValue*>(range->maximum)->Get(), 300);
}

// Back at its defaults, the control tells its window at once, without the event queue.
TEST(YValueControl, ResettingToTheDefaultsFiresTheWindowsValuesChangedEvent) {
  Bench b;
  auto* range = b.Put(new YValueControl(&b.owner, T("Range"), Units(), true, Units(), true));
  controlstest::Counter resets;
  b.owner.valuesChangedEvent.AddHandler(&resets, &controlstest::Counter::OnEvent);
  static_cast<YDoubleValue*>(range->value)->Set(100);
  range->RefreshValues();
  EXPECT_EQ(Of(range), 2000);
  EXPECT_EQ(resets.count, 1);
}

// ---- the menu of all steps ----

// Names in runs of a first word: runs of the given lengths, then single names to count.
Steps Runs(std::vector<int32_t> runs, int32_t count) {
  std::vector<std::string> names;
  for (size_t r = 0; r < runs.size(); ++r) {
    for (int32_t i = 0; i < runs[r]; ++i) names.push_back("G" + std::to_string(r) + " Item" + std::to_string(i));
  }
  while (static_cast<int32_t>(names.size()) < count) names.push_back("Single" + std::to_string(names.size()));
  return Steps(names);
}

class ColumnChoice : public YChoiceValue {
 public:
  using YChoiceValue::YChoiceValue;
  int32_t GetExtra() const override { return 4; }
};

int32_t CountButtons(const YControl& window) {
  int32_t n = 0;
  for (int32_t i = 0; i < window.GetChildCount(); ++i) n += dynamic_cast<YButton*>(window.GetChild(i)) != nullptr;
  return n;
}

// Shows the menu: the modal window's name and its buttons (none for the plain menu), after
// which the window ends with the step of the button named pick.
struct MenuRun {
  std::string window;
  int32_t buttons = -1;
};
MenuRun ShowMenu(Bench& b, YValueControl* control, const char* pick) {
  MenuRun run;
  b.windows.dialogResponder = [&run, pick](YWindowControl* window) {
    if (window == nullptr) return;
    run.window = testutil::S(window->name);
    run.buttons = CountButtons(*window);
    for (int32_t i = 0; i < window->GetChildCount(); ++i) {
      if (window->GetChild(i)->name == T(pick)) static_cast<YButton*>(window->GetChild(i))->Click({});
    }
  };
  control->ShowChoiceMenu();
  return run;
}

TEST(YValueControl, AChoiceMenuOpensInItsPlainGridOrGroupedForm) {
  Bench b;
  struct Case {
    const char* what;
    Steps steps;
    bool grouped;
  };
  const Case cases[] = {
      {"20 steps with a run of five", Runs({5}, 20), true},
      {"20 steps with runs of four", Runs({4, 4}, 20), false},
      {"19 steps with a run of five", Runs({5}, 19), false},
      {"a hash caption among three", Steps({"Lows # Deep", "Lows # Warm", "Plain"}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Steps steps = c.steps;
    auto* control = b.Put(new YValueControl(&b.owner, T("Mode"), steps.Make(), true, nullptr, false));
    const MenuRun run = ShowMenu(b, control, "2");
    if (c.grouped) {
      EXPECT_EQ(run.window, "ModeMenu");
      EXPECT_EQ(run.buttons, static_cast<int32_t>(steps.texts.size()));
      EXPECT_EQ(static_cast<YChoiceValue*>(control->value)->Get(), 2);
      EXPECT_EQ(control->choicePopup, nullptr);
    } else {
      EXPECT_EQ(run.buttons, -1) << "the plain menu runs modelessly";
      ASSERT_NE(control->choicePopup, nullptr);
      EXPECT_EQ(control->choicePopup->GetCount(), static_cast<int32_t>(steps.texts.size()));
    }
    delete control;
  }

  Steps many = Runs({}, 64);
  auto* big = b.Put(new YValueControl(&b.owner, T("Big"), many.Make(), true, nullptr, false));
  big->options &= static_cast<uint8_t>(~YValueControl::kGroupedChoice);
  big->ShowChoiceMenu();
  ASSERT_NE(big->choicePopup, nullptr);
  EXPECT_EQ(big->choicePopup->GetList()->columnCount, 2);

  Steps grid({"A", "B", "", "D", "E"});
  auto* columns = b.Put(new YValueControl(&b.owner, T("Grid"),
                                          new ColumnChoice(nullptr, grid.pointers.data(), 5, 0), true, nullptr, false));
  const MenuRun run = ShowMenu(b, columns, "4");
  EXPECT_EQ(run.window, "GridMenu");
  EXPECT_EQ(run.buttons, 4) << "a step without a caption is left out";
  EXPECT_EQ(static_cast<YChoiceValue*>(columns->value)->Get(), 4);
}

TEST(YValueControl, ThePlainMenuSetsTheChosenStepWhenItCloses) {
  Bench b;
  Steps steps({"Off", "Low", "High", "Max"});
  auto* control = b.Put(new YValueControl(&b.owner, T("Mode"), steps.Make(), true, nullptr, false));
  control->ShowChoiceMenu();
  YPopupMenu* menu = control->choicePopup;
  ASSERT_NE(menu, nullptr);
  const int32_t before = b.changes.count;
  for (int32_t key : {E::kVkDown, E::kVkDown, E::kVkEnter}) dialogtest::PressKey(menu, key);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(static_cast<YChoiceValue*>(control->value)->Get(), 2);
  EXPECT_EQ(b.changes.count, before + 1);
}

TEST(YDragValueControl, ADiscreteClickCyclesThroughItsSteps) {
  Bench b;
  Steps steps({"A", "B", "C"});
  auto* button = b.Put(new YDragValueControl(&b.owner, T("Cycle"), steps.Make(), true));
  button->dragState |= YDragValueControl::kClickCycles;
  const auto click = [&b](int32_t down, int32_t up, uint8_t keys) {
    b.Send(down, 30, 30, keys);
    b.Send(up, 30, 30, keys);
  };
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < 3; ++i) {
    click(E::kLeftDown, E::kLeftUp, 0);
    seen.push_back(static_cast<YChoiceValue*>(button->value)->Get());
  }
  click(E::kRightDown, E::kRightUp, E::kControl);
  seen.push_back(static_cast<YChoiceValue*>(button->value)->Get());
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 0, 2}));
}

}  // namespace

namespace {

// Black text, a half-transparent red value colour and the unit metrics of value buttons.
class ValueColourStyle : public YFlatTestStyle {
 public:
  YColor GetColor(YControl* control, uint8_t state, int32_t id) override {
    return id == 0 ? 0xFF000000u : YFlatTestStyle::GetColor(control, state, id);
  }
  YColor GetValueButtonColor(YControl*, uint8_t) override { return 0x80FF0000u; }
  int32_t GetMetric(int32_t index) const override { return index == 43 ? 200 : index == 47 ? 256 : 0; }
};

struct ColourStyleHolder {
  ValueColourStyle colours;
};

struct ColourBench : ColourStyleHolder, Bench {
  ColourBench() { owner.style = &colours; }
};

TEST(YValueButton, TheBarRunsFromTheOriginAndTheCaptionTakesTheValueColour) {
  ColourBench b;
  auto* button = b.Put(new YValueButton(&b.owner, T("Amount"), new YDoubleValue(nullptr, 1000, 0, 4000), true));
  YRecordingDrawer drawer;
  button->Paint(drawer);
  ASSERT_FALSE(drawer.GetLog().empty());
  EXPECT_EQ(drawer.GetLog()[0].rfind("FillRectangle({0,0,15,39},0x80ff0000,", 0), 0u)
      << drawer.GetLog()[0] << ": a quarter of 59 pixels, rounded";
  YCaption* caption = button->GetCaption().Get();
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->textAlpha, 200);
  EXPECT_EQ(caption->colorIndex, -1);
  // Weight (128 + 1) x 256 / 256 = 129 of red over black: 255 x 129 / 256 = 128.
  EXPECT_EQ(caption->fixedColor, 0xFF800000u);
  EXPECT_EQ(caption->textFlags, 25);
}

}  // namespace
