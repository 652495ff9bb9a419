/*
 * Presses the keys of an on-screen keyboard and reads the result from the edit they type into. One
 * fixture puts an edit and its keyboard in the same window and sends each key an Enter press and
 * release, then ticks the window before the text is read. The popup test goes through a window
 * system instead: the edit's key button opens a window with an edit and keyboard of its own, and
 * closing it hands the text back. Clicks there take effect through the global event queue, which
 * must run before the outcome is checked.
 */
#include "gui/controls/ykeyboard.h"

#include <gtest/gtest.h>

#include "controls_test_util.h"
#include "gui/controls/yedit.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "../window/window_test_util.h"
#include "text_util.h"

namespace {

using controlstest::MonoFont;
using testutil::T;
using controlstest::Place;
using controltest::Tree;

// Copies the text unit by unit so that it can be compared with u"" literals.
std::u16string Units(const YString& s) {
  std::u16string out;
  for (int32_t i = 0; i < s.GetLength(); ++i) out.push_back(s.GetAt(i));
  return out;
}

struct KeyboardWindow {
  explicit KeyboardWindow(const YCharacterFilter* filter = nullptr, bool multiLine = false) {
    t.style.font = &mono.font;
    edit = Place(new YEdit(t.window, T("E"), YString(), false), 0, 0, 200, 20);
    // The filter and the multi-line mode are set before CreateKeyboard, because they decide which
    // keys get built and enabled.
    if (filter != nullptr) edit->SetFilter(filter);
    edit->SetMultiLine(multiLine);
    keyboard = Place(edit->CreateKeyboard(t.window), 0, 30, 560, 200);
    new YSideLayout(t.window, YSideLayout::kTop);
    // GetLast is the side layout made on the line before, so the edit must be added before the row
    // layout is created.
    t.window->layouts.GetLast()->AddControl(edit);
    (new YLinearLayout(t.window, YLinearLayout::kRow))->AddControl(keyboard);
    t.Show();
  }
  // The key's own Enter press and release: the button's click path, as a mouse click takes.
  void Press(int32_t code, bool special = false) {
    YKeyButton* key = keyboard->FindKey(code, special);
    // Ends only this helper, not the calling test, which goes on and fails its own checks as well.
    ASSERT_NE(key, nullptr) << code;
    YControlEvent event;
    event.type = YControlEvent::kKeyDown;
    event.key = YControlEvent::kVkEnter;
    key->ProcessEvent(event);
    event.type = YControlEvent::kKeyUp;
    key->ProcessEvent(event);
    t.native->Tick();
  }
  // Declared before the tree, so it is destroyed after it: the tree's style keeps a pointer to
  // this font.
  MonoFont mono;
  Tree t{600, 260};
  YEdit* edit;
  YOnScreenKeyboard* keyboard;
};

TEST(YOnScreenKeyboard, TypingHiDotSpaceTCapitalisesSentences) {
  KeyboardWindow w;
  for (int32_t code : {'H', 'I', '.', ' ', 'T'}) w.Press(code);
  EXPECT_EQ(Units(w.edit->GetText()), u"Hi. T");
  EXPECT_FALSE(w.keyboard->FindKey('H')->IsFocused()) << "keys never take the focus";
}

TEST(YOnScreenKeyboard, ALetterLooksBackFromBeforeTheSelection) {
  KeyboardWindow w;
  w.edit->SetText(YString("abc"));
  // Selects "bc". The typed letter replaces it, and since 'a' stands before the selection it comes
  // out small.
  w.edit->SetSelection(1, 3);
  w.Press('X');
  EXPECT_EQ(Units(w.edit->GetText()), u"ax");
  w.edit->SetCaretPos(0);
  // Nothing is selected after this, so Q is inserted before "ax"; with no text in front of it,
  // it's a capital.
  w.edit->SetSelection(0, -1);
  w.Press('Q');
  EXPECT_EQ(Units(w.edit->GetText()), u"Qax");
}

TEST(YOnScreenKeyboard, BlocksAndEnabledKeysFollowTheFilter) {
  {
    KeyboardWindow w(&GetIntegerFilter());
    EXPECT_EQ(w.keyboard->FindKey('Q'), nullptr);
    ASSERT_NE(w.keyboard->FindKey('.'), nullptr);
    // The key exists but is disabled: a whole block is left out, as with the letters, while single
    // keys the filter refuses are greyed.
    EXPECT_FALSE(w.keyboard->FindKey('.')->flags.enabled);
    EXPECT_TRUE(w.keyboard->FindKey('-')->flags.enabled);
    EXPECT_EQ(w.keyboard->FindKey(YOnScreenKeyboard::kTab, true), nullptr);
  }
  {
    KeyboardWindow w(&GetDecimalFilter());
    EXPECT_TRUE(w.keyboard->FindKey('.')->flags.enabled);
  }
  {
    KeyboardWindow w;
    EXPECT_NE(w.keyboard->FindKey('Q'), nullptr);
    EXPECT_NE(w.keyboard->FindKey('7'), nullptr);
  }
}

TEST(YOnScreenKeyboard, SpecialKeysEditAndTabInsertsATabulation) {
  KeyboardWindow w(nullptr, true);
  ASSERT_NE(w.keyboard->FindKey(YOnScreenKeyboard::kEnter, true), nullptr);
  w.edit->SetText(YString("ab"));
  w.edit->SetCaretPos(2);
  w.Press(YOnScreenKeyboard::kTab, true);
  w.Press(YOnScreenKeyboard::kEnter, true);
  EXPECT_EQ(Units(w.edit->GetText()), u"ab\t\n");
  // Backspace takes the line break just typed. Delete at position 0 then takes the 'a', which
  // leaves "b" and the tabulation.
  w.Press(YOnScreenKeyboard::kBackSpace, true);
  w.edit->SetCaretPos(0);
  w.Press(YOnScreenKeyboard::kDelete, true);
  EXPECT_EQ(Units(w.edit->GetText()), u"b\t");
}

}  // namespace

namespace {

// A window of the window system holding an edit with its key button.
struct YKeyboardPopupOwner {
  // Creates and shows a native window, so a window system has to exist before an owner is
  // constructed.
  YKeyboardPopupOwner() {
    window.style = &style;
    window.size = YExtent{300, 100};
    edit = new YEdit(&window, YString("E"), YString(), true);
    ycontrolwindow::CreateNativeWindow(&window, 1, false);
    ycontrolwindow::ShowWindow(&window);
  }
  // Declared before the window that points to it, so that it is destroyed later.
  YFlatTestStyle style;
  windowtest::QuestionWindow window{"Owner"};
  YEdit* edit;
};

TEST(YKeyboardPopup, ClosingThePopupHandsItsTextBackAndFiresEnter) {
  windowtest::Environment env;
  YHeadlessWindowSystem windows;
  YKeyboardPopupOwner owner;
  YEdit* edit = owner.edit;
  edit->SetText(YString("ab"));
  edit->SetCaretPos(2);
  controlstest::Counter enters;
  edit->enterEvent.AddHandler(&enters, &controlstest::Counter::OnEvent);
  edit->keyButton->Click({});
  // The click only queues its work; the popup isn't looked up until the queue has run.
  GlobalEventQueue.ExecutePendingEvents();
  YKeyboardPopup* popup = edit->GetKeyboardPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(windows.IsVisible(popup));
  EXPECT_EQ(popup->popupEdit->GetText(), YString("ab"));
  // The keyboard types into the popup's own edit, so the owner's text stays "ab" until the popup
  // closes.
  EXPECT_EQ(popup->keyboard->target, popup->popupEdit);
  popup->popupEdit->SetCaretPos(2);
  popup->popupEdit->InsertCharacter(u'c');
  popup->closeButton->Click({});
  // The queue runs twice so that events posted during the first run are served too before the
  // results are read.
  GlobalEventQueue.ExecutePendingEvents();
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_FALSE(windows.IsVisible(popup));
  EXPECT_EQ(edit->GetText(), YString("abc"));
  EXPECT_EQ(enters.count, 1);
}

}  // namespace
