#include "gui/controls/yedit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "controls_test_util.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "menu_test_util.h"
#include "text_util.h"
#include "io/yxmlitem.h"
#include "win32/message_box.h"

namespace {

using controlstest::Counter;
using controlstest::MonoFont;
using testutil::T;
using controlstest::Place;
using controlstest::Type;
using controltest::Tree;

constexpr uint8_t kCtrl = YControlEvent::kControl;
constexpr uint8_t kShift = YControlEvent::kShift;

class EditTest : public ::testing::Test {
 protected:
  // The edit lies at 4,4 and is ten cells plus one pixel wide and three lines high. Pixel
  // positions in the tests start from that 4, and the wrapping tests rely on the ten cells.
  void SetUp() override {
    t.style.font = &mono.font;
    edit = Place(new YEdit(t.window, T("E"), YString(), false), 4, 4, 10 * mono.cell + 1, 3 * mono.line);
    t.Show();
    edit->SetFocus();
  }
  void Key(int32_t key, uint8_t modifiers = 0) {
    t.native->Key(YControlEvent::kKeyDown, key, modifiers);
    t.native->Key(YControlEvent::kKeyUp, key, modifiers);
  }
  std::u16string Text() const { return Units(edit->GetText()); }
  // Copies the text unit by unit into a standard string, which the checks can compare with u""
  // literals.
  static std::u16string Units(const YString& s) {
    std::u16string out;
    for (int32_t i = 0; i < s.GetLength(); ++i) out.push_back(s.GetAt(i));
    return out;
  }
  // Both ends are inclusive here, while SetSelection takes an exclusive end. SetSelection(1, 3)
  // selects units 1 and 2 and would be reported as {1, 2}.
  std::pair<int32_t, int32_t> Selection() const {
    int32_t first = 0;
    int32_t last = 0;
    edit->GetSelectionRange(first, last);
    return {first, last};
  }

  // The context menu's rows, a disabled one in brackets.
  std::string MenuRows() const {
    std::string out;
    // Without a menu the loop does not run and the result is an empty string.
    YPopupMenu* menu = edit->contextMenu.get();
    for (int32_t i = 0; menu != nullptr && i < menu->GetCount(); ++i) {
      YMenuItem* item = menu->GetMenuItem(i);
      const std::string text = testutil::S(item->GetText());
      out += (i > 0 ? "," : "") + (item->IsSelectable() ? text : "(" + text + ")");
    }
    return out;
  }

  // Declared before the tree, so the window system and the font exist when the tree is built and
  // are destroyed after it.
  YHeadlessWindowSystem windows;
  MonoFont mono;
  Tree t{200, 100};
  YEdit* edit = nullptr;
};

TEST_F(EditTest, TypedTextSelectedAllAndCopiedReachesTheClipboard) {
  ASSERT_GT(mono.cell, 0);
  Type(t, u"hi there");
  EXPECT_EQ(Text(), u"hi there");
  EXPECT_EQ(edit->GetCaretPos(), 8);
  Key('A', kCtrl);
  Key('C', kCtrl);
  EXPECT_TRUE(windows.clipboardHasText);
  EXPECT_EQ(Units(windows.clipboard), u"hi there");
  EXPECT_EQ(edit->GetCaretPos(), 8);
}

TEST_F(EditTest, PastingFiltersAndCleansTheClipboardText) {
  struct Case {
    const char16_t* clipboard;
    const YCharacterFilter* filter;
    bool multiLine;
    const char16_t* result;
  };
  // The integer filter drops the letter from "12a3", and the decimal one keeps sign and point but
  // drops the e. In a single-line edit a line feed and a tab each become a blank, while a
  // multi-line edit keeps the feed.
  const Case cases[] = {
      {u"12a3", &GetIntegerFilter(), false, u"123"},
      {u"-1.5e", &GetDecimalFilter(), false, u"-1.5"},
      {u"a\nb\tc", &GetAnyCharacterFilter(), false, u"a b c"},
      {u"a\nb", &GetAnyCharacterFilter(), true, u"a\nb"},
  };
  for (const Case& c : cases) {
    // Emptied on each round, so the result holds nothing but what this paste let through.
    edit->SetText(YString());
    edit->SetFilter(c.filter);
    edit->SetMultiLine(c.multiLine);
    windows.SetClipboardText(YString(c.clipboard, static_cast<int32_t>(std::u16string(c.clipboard).size())));
    Key('V', kCtrl);
    EXPECT_EQ(Text(), c.result);
  }
}

TEST_F(EditTest, PastingIsCutToTheLimitsAndReplacesTheSelection) {
  std::u16string big(100000, u'x');
  windows.SetClipboardText(YString(big.data(), static_cast<int32_t>(big.size())));
  edit->Paste();
  // With no smaller maximum set, a paste of 100000 units is cut to 65536.
  EXPECT_EQ(edit->GetText().GetLength(), 65536);

  edit->SetText(YString("abcdef"));
  edit->SetMaxLength(7);
  edit->SetSelection(1, 3);
  windows.SetClipboardText(YString("123456"));
  edit->Paste();
  // The selection covers "bc". Without it four units remain, and the maximum of 7 leaves room for
  // three, so only "123" of the pasted text goes in.
  EXPECT_EQ(Text(), u"a123def");
  // At the maximum length a typed character is ignored even over a selection.
  edit->SetSelection(0, 2);
  Type(t, u"Z");
  EXPECT_EQ(Text(), u"a123def");
}

TEST_F(EditTest, ClipboardFailuresGoToTheErrorBoxAndChangeNothing) {
  std::vector<std::string> boxes;
  static std::vector<std::string>* sink = nullptr;
  // The hook lambda captures nothing and reaches the vector through this static pointer. It is
  // assigned on each run, because a static initialiser runs only once while boxes is a new local
  // every time.
  sink = &boxes;
  auto previous = platform::SetMessageBoxHook([](const char16_t* text, const char16_t*, uint32_t) {
    std::string s;
    for (const char16_t* p = text; p != nullptr && *p != 0; ++p) s.push_back(static_cast<char>(*p));
    sink->push_back(s);
    return 1;
  });
  edit->SetText(YString("abc"));
  // Nothing has been put on the clipboard yet, so this paste produces the first message. The copy
  // below produces the second.
  edit->Paste();
  windows.clipboardFails = true;
  edit->SetSelection(0, 2);
  edit->CopySelection();
  // Restored before the ASSERT below, which may leave the test early. A hook still installed would
  // write through sink into a destroyed vector.
  platform::SetMessageBoxHook(previous);
  EXPECT_EQ(Text(), u"abc");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("No data present in clipboard."), std::string::npos);
  EXPECT_NE(boxes[1].find("Error opening system clipboard."), std::string::npos);
}

TEST_F(EditTest, AStateOrDescriptionOutOfRangeLoadsClamped) {
  edit->SetText(YString("hello world"));
  edit->SetCaretPos(11);
  edit->SetSelection(2, 11);
  YXmlItem state;
  state.SetAttribute("text", YVariant()).SetText(YString("hi"));
  // The state carries only a text. The caret at 11 and the selection from 2 to 11 belong to the
  // longer text and must not reach past the two units of "hi".
  edit->LoadWindowState(state);
  EXPECT_EQ(Text(), u"hi");
  EXPECT_LE(edit->GetCaretPos(), 2);
  EXPECT_LE(edit->selectionEnd, 2);
  EXPECT_FALSE(edit->HasSelection());
  // This removes the unit before the caret. That "h" remains shows the caret was clamped to the
  // end, 2, and not reset to the start.
  Key(8);
  EXPECT_EQ(Text(), u"h");

  YXmlItem element;
  element.SetAttribute("text", YVariant()).SetText(YString("abc"));
  element.SetAttribute("selectionstart", YVariant()).SetInt32(-5);
  element.SetAttribute("selectionend", YVariant()).SetInt32(99);
  element.SetAttribute("cursorpos", YVariant()).SetInt32(1000);
  edit->LoadDescription(element);
  EXPECT_EQ(edit->GetCaretPos(), 3);
  // The start -5 is raised to 0 and the end 99 is lowered to the length 3, which reads as 0 to 2
  // with an inclusive end.
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{0, 2}));
  Key(46);
  EXPECT_EQ(Text(), u"");
  // Select all on an empty text selects nothing.
  edit->OnMenuCommand(YEdit::kMenuSelectAll);
  EXPECT_FALSE(edit->HasSelection());
  Key(8);
  EXPECT_EQ(Text(), u"");
}

TEST_F(EditTest, WordMovesAndShiftSelections) {
  edit->SetText(YString("alpha beta"));
  edit->SetCaretPos(8);
  // From 8, inside "beta", the caret goes to the word's start at 6 and then to 0. The move forward
  // stops at 5, the end of "alpha", and not at the start of the next word.
  Key(37, kCtrl);
  EXPECT_EQ(edit->GetCaretPos(), 6);
  Key(37, kCtrl);
  EXPECT_EQ(edit->GetCaretPos(), 0);
  Key(39, kCtrl);
  EXPECT_EQ(edit->GetCaretPos(), 5);

  edit->SetCaretPos(2);
  // An end of -1 means no selection. Three shifted steps from 2 then take in units 2 to 4.
  edit->SetSelection(2, -1);
  for (int32_t i = 0; i < 3; ++i) Key(39, kShift);
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{2, 4}));
  Key(37);
  // The unshifted key drops the selection and puts the caret at its start, 2, instead of moving
  // one step back from 5.
  EXPECT_EQ(edit->GetCaretPos(), 2);
  EXPECT_FALSE(edit->HasSelection());
  Key(36, kShift);
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{0, 1}));
  Key(35);
  EXPECT_EQ(edit->GetCaretPos(), 10);
}

TEST_F(EditTest, BackspaceAtTheStartPostsTheChangeAndCtrlXDoesNothing) {
  edit->SetText(YString("ab"));
  edit->SetCaretPos(0);
  Counter changes;
  edit->changeEvent.AddHandler(&changes, &Counter::OnEvent);
  Key(8);
  // The change event is posted, not called, so the counter stays at zero until the queue runs. It
  // is sent even though there was nothing to delete.
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(changes.count, 1);
  EXPECT_EQ(Text(), u"ab");
  Key('A', kCtrl);
  // The whole text is selected at this point, so a cut by this key would have emptied it.
  Key('X', kCtrl);
  EXPECT_EQ(Text(), u"ab");
}

TEST_F(EditTest, ADoubleClickSelectsAWordWithAccentedLetters) {
  edit->SetText(YString(u"x caf\u00e9-bar"));
  edit->SetCaretPos(0);
  // Two pixels into the fourth cell, which is the 'a' of the accented word. The selection runs
  // from 2 to 5: the accented letter belongs to the word and the hyphen ends it.
  const int32_t x = 4 + mono.cell * 3 + 2;
  t.native->Press(YControlEvent::kLeftDoubleClick, x, 10);
  t.native->Press(YControlEvent::kLeftUp, x, 10);
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{2, 5}));
}

TEST_F(EditTest, AClickPutsTheCaretBeforeTheCharacterUnderThePointer) {
  edit->SetText(YString("abcdef"));
  // Over the right half of 'c': still before it.
  t.native->Press(YControlEvent::kLeftDown, 4 + mono.cell * 2 + mono.cell - 1, 10);
  t.native->Press(YControlEvent::kLeftUp, 4 + mono.cell * 2 + mono.cell - 1, 10);
  EXPECT_EQ(edit->GetCaretPos(), 2);
}

TEST_F(EditTest, MultiLineLinesBreakAtFeedsAndWrapAtBlanks) {
  edit->SetMultiLine(true);
  edit->SetWrapLines(false);
  edit->SetText(YString(u"ab\n"));
  // Each line is a start and a length. The feed at 2 belongs to neither line, and as the last unit
  // it still opens an empty line at 3.
  EXPECT_EQ(edit->GetLines(), (std::vector<YEditLine>{{0, 2}, {3, 0}}));
  edit->SetWrapLines(true);
  // Ten cells wide: the blank after "beta" no longer fits, so the line ends after "alpha ".
  edit->SetText(YString("alpha beta gamma"));
  // The first line keeps its trailing blank, six units in all. "beta gamma" is exactly ten units
  // and just fits the second.
  EXPECT_EQ(edit->GetLines(), (std::vector<YEditLine>{{0, 6}, {6, 10}}));
  // A word wider than the edit is broken inside it.
  edit->SetText(YString("abcdefghijklmn"));
  EXPECT_EQ(edit->GetLines(), (std::vector<YEditLine>{{0, 10}, {10, 4}}));
  // Position 12 is column 2 of the second line, which starts at 10. Moving up keeps the column and
  // lands on 2.
  edit->SetCaretPos(12);
  EXPECT_EQ(edit->GetCaretLine(), 1);
  Key(38);
  EXPECT_EQ(edit->GetCaretPos(), 2);
}

TEST_F(EditTest, SetTextIgnoresAccentsAndClampsTheCaret) {
  edit->SetText(YString(u"caf\u00e9"));
  edit->SetSelection(1, 3);
  // Zero means the new text compares equal to the old one. The comparison ignores accents, so the
  // selection survives, whereas the differing text below drops it and pulls the caret back from 4
  // to 2.
  EXPECT_EQ(edit->SetText(YString("cafe")), 0);
  EXPECT_TRUE(edit->HasSelection());
  edit->SetCaretPos(4);
  EXPECT_NE(edit->SetText(YString("ab")), 0);
  EXPECT_EQ(edit->GetCaretPos(), 2);
  EXPECT_FALSE(edit->HasSelection());
}

TEST_F(EditTest, FiltersMasksAndReadOnly) {
  YXmlItem element;
  element.SetAttribute("filter", YVariant()).SetText(YString("INT"));
  element.SetAttribute("showchar", YVariant()).SetText(YString("*"));
  element.SetAttribute("text", YVariant()).SetText(YString("hello"));
  edit->LoadDescription(element);
  EXPECT_EQ(edit->filter, &GetIntegerFilter());
  // Five mask characters show that a text from a description is not passed through the filter, as
  // the integer filter would have left nothing of "hello".
  EXPECT_EQ(Units(edit->GetDisplayText()), u"*****");
  element.SetAttribute("filter", YVariant()).SetText(YString("integer"));
  edit->LoadDescription(element);
  // The filter name must be one the edit knows. "integer" is not, and it replaces the earlier
  // filter with the one that accepts any character.
  EXPECT_EQ(edit->filter, &GetAnyCharacterFilter());
  edit->SetMultiLine(true);
  // The mask applies to a single-line edit only, so the same text is shown plainly once the edit
  // is multi-line.
  EXPECT_EQ(Units(edit->GetDisplayText()), u"hello");

  edit->SetReadOnly(true);
  edit->SetSelection(0, 2);
  Type(t, u"x");
  EXPECT_EQ(Text(), u"hello");
  YControlEvent up;
  up.type = YControlEvent::kRightUp;
  edit->ProcessEvent(up);
  EXPECT_EQ(MenuRows(), "Copy,Select all") << "a read-only edit offers no editing";
}

TEST_F(EditTest, TheContextMenuDisablesWhatCannotBeDoneAndItsChoiceIsTheCommand) {
  edit->SetText(YString("hello"));
  YControlEvent up;
  up.type = YControlEvent::kRightUp;
  edit->ProcessEvent(up);
  EXPECT_EQ(MenuRows(), "(Copy),Paste,(Cut),Clear,Select all") << "nothing selected";
  // A mark on the first menu tells a new menu from it: its address may be the old one's,
  // which the heap hands out again.
  const YString shownBefore("Shown before");
  edit->contextMenu->name = shownBefore;
  edit->SetSelection(1, 3);
  edit->ProcessEvent(up);
  ASSERT_NE(edit->contextMenu, nullptr);
  EXPECT_FALSE(edit->contextMenu->name == shownBefore);
  EXPECT_EQ(MenuRows(), "Copy,Paste,Cut,Clear,Select all");
  edit->SetText(YString());
  edit->ProcessEvent(up);
  EXPECT_EQ(MenuRows(), "(Copy),Paste,(Cut),(Clear),Select all");

  // The modeless menu ends with "Select all"; its close runs the command.
  edit->SetText(YString("hello"));
  edit->SetCaretPos(2);
  edit->ProcessEvent(up);
  YPopupMenu* menu = edit->contextMenu.get();
  // Row 4 is "Select all", counting from 0. The command runs only on the tick after the key, so
  // the selection is checked after that.
  menu->GetList()->SetCurrentItem(4, false);
  menutest::Key(menu, YControlEvent::kVkEnter);
  t.native->Tick();
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{0, 4}));
  EXPECT_EQ(edit->GetCaretPos(), 2);
}

TEST_F(EditTest, MenuSelectAllKeepsTheCaretAndCutCopiesFirst) {
  edit->SetText(YString("abc"));
  edit->SetCaretPos(1);
  edit->OnMenuCommand(YEdit::kMenuSelectAll);
  EXPECT_EQ(edit->GetCaretPos(), 1);
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{0, 2}));
  edit->OnMenuCommand(YEdit::kMenuCut);
  EXPECT_EQ(Text(), u"");
  EXPECT_EQ(Units(windows.clipboard), u"abc");
}

TEST_F(EditTest, TheCaretBlinksOnTheManualClockWhileFocused) {
  // Created before the focus event, so that the blinking starts on the manual clock. Each 200
  // units of time flip the caret.
  controlstest::ManualTime time;
  edit->SetFocus();
  YControlEvent gained;
  gained.type = YControlEvent::kFocusGained;
  edit->ProcessEvent(gained);
  EXPECT_TRUE(edit->caretVisible);
  time.Advance(200);
  EXPECT_FALSE(edit->caretVisible);
  time.Advance(200);
  EXPECT_TRUE(edit->caretVisible);
  YControlEvent lost;
  lost.type = YControlEvent::kFocusLost;
  edit->ProcessEvent(lost);
  time.Advance(1000);
  EXPECT_FALSE(edit->caretVisible);
}

TEST_F(EditTest, PaintingShowsTheSelectionAndTheCaretInverted) {
  edit->SetText(YString("abcd"));
  edit->SetSelection(1, 3);
  edit->caretVisible = true;
  edit->SetCaretPos(3);
  // Cleared last, so the log holds only the one paint that the invalidation and the tick cause.
  t.native->recorder.Clear();
  edit->Invalidate();
  t.native->Tick();
  std::vector<std::string> inverted;
  for (const std::string& line : t.native->recorder.GetLog()) {
    if (line.find(",14)") != std::string::npos && line.rfind("FillRectangle", 0) == 0) inverted.push_back(line);
  }
  // The text lands at the edit's own place: the offset drawer moves it once.
  bool textAtEdit = false;
  for (const std::string& line : t.native->recorder.GetLog()) {
    if (line.rfind("AlignedTextOut(ptr,{4,4,", 0) == 0) textAtEdit = true;
  }
  EXPECT_TRUE(textAtEdit);
  ASSERT_EQ(inverted.size(), 2u);
  const int32_t c = mono.cell;
  // The selection covers units 1 and 2, so its fill runs from one cell to the last pixel before
  // the third cell ends. The caret's fill comes second and is one pixel wide at the start of unit
  // 3.
  EXPECT_NE(inverted[0].find("{" + std::to_string(4 + c) + ",4," + std::to_string(4 + 3 * c - 1)), std::string::npos)
      << inverted[0];
  EXPECT_NE(inverted[1].find("{" + std::to_string(4 + 3 * c) + ",4," + std::to_string(4 + 3 * c)), std::string::npos)
      << inverted[1];
}

TEST_F(EditTest, ABlinkShowsAtOnceWithoutWaitingForThePaintPass) {
  controlstest::ManualTime time;
  YControlEvent gained;
  gained.type = YControlEvent::kFocusGained;
  edit->ProcessEvent(gained);
  t.native->Tick();
  // The tick above used up any paint still pending. No tick follows, so an "E" in the list can
  // come only from the blink itself.
  t.style.painted.clear();
  time.Advance(200);
  EXPECT_FALSE(edit->caretVisible);
  EXPECT_NE(std::find(t.style.painted.begin(), t.style.painted.end(), "E"), t.style.painted.end());
}

TEST_F(EditTest, LoadingTheWindowStateRunsTheRestoredEventAtOnce) {
  Counter restored;
  edit->stateRestoredEvent.AddHandler(&restored, &Counter::OnEvent);
  YXmlItem state;
  state.SetAttribute("text", YVariant()).SetText(YString("ab"));
  // Unlike the change event, this one needs no run of the event queue before the counter is read.
  edit->LoadWindowState(state);
  // Nothing waits in the queue: the handler has run.
  EXPECT_EQ(restored.count, 1);
  EXPECT_EQ(Text(), u"ab");
}

}  // namespace
