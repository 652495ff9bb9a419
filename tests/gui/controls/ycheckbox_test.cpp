/*
 * Follows the state of a check box, 0, 1 or 2, through clicks, direct toggles, group selection,
 * resets and loading from XML. The state lives either in the box or in a byte bound from outside,
 * and the box works on it the same way. A reset goes back to defaultState, which the constructor
 * takes from the initial state and LoadDescription can replace. The reset menu is modal, so a
 * responder in the headless window system answers it while ResetToDefault is still running.
 */
#include "gui/controls/ycheckbox.h"

#include <gtest/gtest.h>

#include "controls_test_util.h"
#include "menu_test_util.h"
#include "gui/controls/ypopupmenu.h"
#include "core/yexception.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace {

using controlstest::Counter;
using testutil::T;
using controlstest::Place;
using controltest::Tree;

// The box covers 30 x 10 pixels at (0, y). A second box at y = 20 is clear of the first, so clicks
// at heights 5 and 25 reach one box each.
YCheckBox* AddBox(Tree& t, const char* name, YBoundBool initial, int32_t y = 0) {
  return Place(new YCheckBox(t.window, T(name), YCaptionHandle(YString("c"), 24), initial), 0, y, 30, 10);
}

TEST(YCheckBox, ConstructorStatesAreClampedToTheThreeStates) {
  Tree t;
  struct Case {
    uint8_t in;
    uint8_t out;
  };
  // This is not a plain minimum with 2: 5 and 127 are cut to 2, but 128 and 200, which have the
  // top bit set, become 1. The default state takes the corrected value too.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{5, 2}, Case{127, 2}, Case{128, 1}, Case{200, 1}}) {
    YCheckBox box(t.window, T("B"), YCaptionHandle(), YBoundBool::Value(c.in));
    EXPECT_EQ(box.GetState(), c.out) << int(c.in);
    EXPECT_EQ(box.defaultState, c.out);
  }
}

TEST(YCheckBox, ClicksToggleTwoAndThreeStateBoxes) {
  Tree t;
  YCheckBox* two = AddBox(t, "Two", YBoundBool::Value(2));
  YCheckBox* three = AddBox(t, "Three", YBoundBool(), 20);
  three->boxFlags |= YCheckBox::kThreeState;
  t.Show();
  t.native->Press(YControlEvent::kLeftDown, 5, 5);
  t.native->Press(YControlEvent::kLeftUp, 5, 5);
  EXPECT_EQ(two->GetState(), 0) << "a two-state box holding 2 clears";
  std::vector<uint8_t> seen;
  for (int32_t i = 0; i < 3; ++i) {
    t.native->Press(YControlEvent::kLeftDown, 5, 25);
    t.native->Press(YControlEvent::kLeftUp, 5, 25);
    seen.push_back(three->GetState());
  }
  EXPECT_EQ(seen, (std::vector<uint8_t>{1, 2, 0}));
  // A double click toggles only on its press.
  t.native->Press(YControlEvent::kLeftDown, 5, 5);
  t.native->Press(YControlEvent::kLeftUp, 5, 5);
  t.native->Press(YControlEvent::kLeftDoubleClick, 5, 5);
  t.native->Press(YControlEvent::kLeftUp, 5, 5);
  // The first click took the box from 0 to 1. Had the double click toggled as well, it would be
  // back at 0.
  EXPECT_EQ(two->GetState(), 1);
}

TEST(YCheckBox, ABoundByteIsSharedWithItsOwner) {
  Tree t;
  uint8_t owned = 1;
  YCheckBox* box = AddBox(t, "B", YBoundBool::Bind(&owned));
  box->Toggle();
  EXPECT_EQ(owned, 0);
  // Binding a new value detaches the box from the caller's byte. The next toggle then changes only
  // the box's own state, and the byte stays 0.
  box->BindState(YBoundBool());
  box->Toggle();
  EXPECT_EQ(owned, 0);
  EXPECT_EQ(box->GetState(), 1);
}

TEST(YCheckBox, AGroupKeepsExactlyOneBoxChecked) {
  Tree t;
  YControlGroup group;
  YCheckBox* a = AddBox(t, "A", YBoundBool::Value(1));
  YCheckBox* b = AddBox(t, "B", YBoundBool::Value(1), 20);
  group.Add(a);
  group.Add(b);
  EXPECT_EQ(b->GetState(), 0) << "a checked box added after the selection is unchecked";
  int32_t changes = 0;
  struct Listener : YEventReceiver {
    int32_t* n;
    void On(YEventArgs*) { ++*n; }
  } listener;
  listener.n = &changes;
  a->changeEvent.AddHandler(&listener, &Listener::On);
  a->Toggle();
  EXPECT_EQ(a->GetState(), 1) << "clicking the checked member keeps it checked";
  // The change event is raised although the state stayed the same, and it arrives within Toggle,
  // without a run of the queue.
  EXPECT_EQ(changes, 1);
  b->Toggle();
  EXPECT_EQ(a->GetState(), 0);
  EXPECT_EQ(b->GetState(), 1);
  EXPECT_EQ(group.selected, b);
}

TEST(YCheckBox, RightClicksResetOrOfferTheMenu) {
  YHeadlessWindowSystem windows;
  Tree t;
  YCheckBox* box = AddBox(t, "B", YBoundBool());
  // The menu runs modally: the responder reads its rows and presses a key in it.
  // Each row's command and icon.
  std::vector<std::pair<int64_t, int32_t>> rows;
  int32_t key = 0;
  // Called while the menu is open. It stores what the menu offers and then presses the chosen key,
  // without which the modal call would get no answer. It captures by reference, so setting key
  // before a reset decides the answer.
  windows.dialogResponder = [&](YWindowControl* window) {
    auto* menu = dynamic_cast<YPopupMenu*>(window);
    ASSERT_NE(menu, nullptr);
    rows.clear();
    for (int32_t i = 0; i < menu->GetCount(); ++i) {
      rows.emplace_back(menu->GetMenuItem(i)->value, menu->GetMenuItem(i)->icon);
    }
    menutest::Key(menu, key);
  };
  YControlEvent ctrl;
  ctrl.type = YControlEvent::kRightUp;
  ctrl.modifiers = YControlEvent::kControl;
  // With Ctrl the reset skips the menu, which is why no rows are recorded, and the result tells
  // whether the state changed.
  EXPECT_FALSE(box->ResetToDefault(&ctrl)) << "already at its default";
  EXPECT_TRUE(rows.empty());
  box->Toggle();
  EXPECT_TRUE(box->ResetToDefault(&ctrl));
  EXPECT_EQ(box->GetState(), 0);

  YControlEvent plain = ctrl;
  plain.modifiers = 0;
  box->Toggle();
  key = YControlEvent::kVkEnter;
  EXPECT_TRUE(box->ResetToDefault(&plain));
  using Rows = std::vector<std::pair<int64_t, int32_t>>;
  EXPECT_EQ(rows, (Rows{{1, 116}})) << "no help text, no Help item";
  EXPECT_EQ(box->GetState(), 0);
  box->help = YString("Turns it on.");
  key = YControlEvent::kVkEscape;
  // The box is at its default here, yet the menu still opens and now lists the help row as well.
  // Escape makes the call return false.
  EXPECT_FALSE(box->ResetToDefault(&plain));
  EXPECT_EQ(rows, (Rows{{1, 116}, {2, 30}}));
}

TEST(YCheckBox, WindowStateAndDescription) {
  Tree t;
  YCheckBox* box = AddBox(t, "B", YBoundBool());
  YXmlItem state;
  state.SetAttribute("check", YVariant()).SetInt32(2);
  box->LoadWindowState(state);
  EXPECT_EQ(box->GetState(), 2) << "indeterminate until the next click";
  box->Toggle();
  EXPECT_EQ(box->GetState(), 0);
  // 300 does not fit in a byte. Only the range is checked, so the test does not fix which of the
  // valid states results.
  state.SetAttribute("check", YVariant()).SetInt32(300);
  box->LoadWindowState(state);
  EXPECT_LE(box->GetState(), 2);
  YXmlItem saved;
  box->state.Put(1);
  ASSERT_TRUE(box->SaveWindowState(saved));
  EXPECT_EQ(saved.GetAttributeText("check", YString()), YString("1"));

  YXmlItem element;
  element.SetAttribute("threestate", YVariant()).SetInt8(1);
  element.SetAttribute("default", YVariant()).SetInt8(1);
  element.SetAttribute("check", YVariant()).SetInt8(0);
  element.SetAttribute("radiobutton", YVariant()).SetInt8(1);
  box->LoadDescription(element);
  EXPECT_EQ(box->boxFlags, YCheckBox::kThreeState | YCheckBox::kRadioLook);
  EXPECT_EQ(box->defaultState, 1);
  EXPECT_EQ(box->GetState(), 0);
  // The description set the state to 0 and the default to 1, and RefreshValues puts the default
  // back in place.
  box->RefreshValues();
  EXPECT_EQ(box->GetState(), 1);
}

TEST(YCheckBox, StateImagesExistOnlyOnceSet) {
  Tree t;
  YCheckBox* box = AddBox(t, "B", YBoundBool());
  EXPECT_EQ(box->GetStateImage(1).Get(), nullptr);
  box->SetStateImage(1, YCaptionHandle(YString("x"), 24));
  EXPECT_NE(box->GetStateImage(1).Get(), nullptr);
  // There is one image for each state, so the valid indexes are 0 to 2 and 3 throws.
  EXPECT_THROW(box->GetStateImage(3), YException);
}

TEST(YCheckBox, ATitledBoxShowsRichTextAndKeepsItsCase) {
  Tree t;
  YCheckBox box(t.window, T("T"), YString("Loop"), YString("Repeats <i>the</i> curve"), YBoundBool());
  YCaption* caption = box.GetCaptionHandle().Get();
  ASSERT_NE(caption, nullptr);
  EXPECT_NE(caption->options & YCaption::kRichText, 0);
  EXPECT_EQ(caption->alignment, 1);
  EXPECT_EQ(box.flags.upperCase, 0);
  // A plain box lets the style upper-case its caption.
  YCheckBox plain(t.window, T("P"), YCaptionHandle(YString("c"), 24), YBoundBool());
  EXPECT_EQ(plain.flags.upperCase, 1);
}

}  // namespace
