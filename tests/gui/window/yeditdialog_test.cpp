// The text edit dialogs under scripted input: what each entry point returns for Ok, Enter,
// Escape and Cancel, and how the dialog is built for its mode.
#include "gui/window/yeditdialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "dialog_test_util.h"
#include "gui/controls/yedit.h"
#include "gui/controls/ykeyboard.h"

namespace {

using dialogtest::Screen;

// Looks at direct children only, unlike ChildNamed below, which searches the whole tree.
bool HasChildNamed(const YControl& control, const char* name) {
  for (int32_t i = 0; i < control.GetChildCount(); ++i) {
    if (control.GetChild(i)->name == YString::ConstructFromAscii(name)) return true;
  }
  return false;
}

// Gives null for a window of another type, so callers that can't be sure check the result first.
YEditDialogWindow* AsDialog(YWindowControl* window) {
  return dynamic_cast<YEditDialogWindow*>(window);
}

enum class Answer { kOkClick, kEnter, kEscape, kCancelClick };

// Returns void because ASSERT_NE leaves the function with a plain return. A failed check therefore
// ends only Give, and its caller carries on.
void Give(YWindowControl* window, Answer answer) {
  YEditDialogWindow* dialog = AsDialog(window);
  ASSERT_NE(dialog, nullptr);
  switch (answer) {
    case Answer::kOkClick:
      dialog->okButton->Click({});
      break;
    case Answer::kEnter:
      dialogtest::PressEnter(dialog);
      break;
    case Answer::kEscape:
      dialogtest::PressEscape(dialog);
      break;
    case Answer::kCancelClick:
      dialog->cancelButton->Click({});
      break;
  }
}

TEST(YEditDialog, TypingReplacesTheSelectedTextAndOnlyAcceptingReturnsIt) {
  struct Case {
    Answer answer;
    bool accepted;
  };
  const Case cases[] = {{Answer::kOkClick, true},
                        {Answer::kEnter, true},
                        {Answer::kEscape, false},
                        {Answer::kCancelClick, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    Screen screen;
    YString text("old");
    bool selectedAll = false;
    // The responder runs while EditDialog is waiting, so the dialog must be inspected here; the
    // checks after the call see only what was stored.
    screen.Answer([&](YWindowControl* window) {
      YEditDialogWindow* dialog = AsDialog(window);
      ASSERT_NE(dialog, nullptr);
      // Starts at -1, so a range that was never filled in can't pass as a selection.
      int32_t first = -1;
      int32_t last = -1;
      dialog->GetEdit()->GetSelectionRange(first, last);
      // The range is inclusive: the three letters of "old" are 0 to 2.
      selectedAll = first == 0 && last == 2;
      // Since everything is selected, the typed text takes the place of the old one; with only a
      // caret at the end it would give "oldnew".
      dialogtest::TypeText(dialog, "new");
      Give(window, c.answer);
    });
    EXPECT_EQ(EditDialog(&screen.owner, YString("Name"), text), c.accepted);
    EXPECT_TRUE(selectedAll);
    // The string is both input and output, and a refused dialog leaves it untouched.
    EXPECT_EQ(text, YString::ConstructFromAscii(c.accepted ? "new" : "old"));
  }
}

TEST(YEditDialog, APasswordShowsHashesAndReturnsWhatWasTyped) {
  Screen screen;
  YString text;
  YString shown;
  screen.Answer([&](YWindowControl* window) {
    dialogtest::TypeText(window, "pw1");
    // Only the display is masked, one hash for each character, while the edit keeps the real text
    // for the return.
    shown = AsDialog(window)->GetEdit()->GetDisplayText();
    dialogtest::PressEnter(window);
  });
  ASSERT_TRUE(EditDialog(&screen.owner, YString("Password"), text, true, nullptr, true));
  EXPECT_EQ(shown, YString("###"));
  EXPECT_EQ(text, YString("pw1"));
}

TEST(YEditDialog, IsBuiltForItsModeWithAnEmptyExtraPanelBesideTheEdit) {
  Screen screen;
  struct Case {
    int32_t mode;
    bool readOnly;
    bool cancel;
    const char* title;
  };
  const Case cases[] = {{YEditDialogWindow::kSingleLine, false, true, "T"},
                        {YEditDialogWindow::kMultiLine, false, false, ""},
                        {YEditDialogWindow::kLineWithInfo, false, true, "T"},
                        {YEditDialogWindow::kMultiLine, true, false, "T"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 2 + (c.readOnly ? 1 : 0));
    // The dialog is built but never shown, so everything checked here is the constructor's work.
    YEditDialogWindow dialog(&screen.owner, YString("D"), YString::ConstructFromAscii(c.title),
                             YString("x"), c.cancel, nullptr, false, c.mode, c.readOnly);
    ASSERT_NE(dialog.GetEdit(), nullptr);
    EXPECT_EQ(dialog.GetEdit()->name, YString("Editor"));
    EXPECT_EQ(dialog.GetEdit()->IsMultiLine(), c.mode == YEditDialogWindow::kMultiLine);
    EXPECT_EQ(dialog.GetEdit()->IsReadOnly(), c.readOnly);
    // The second edit exists only in the mode with info; in the other modes its getter returns
    // null.
    EXPECT_EQ(dialog.GetInfoEdit() != nullptr, c.mode == YEditDialogWindow::kLineWithInfo);
    if (dialog.GetInfoEdit() != nullptr) {
      EXPECT_TRUE(dialog.GetInfoEdit()->IsMultiLine());
    }
    EXPECT_EQ(dialog.GetCancelButton() != nullptr, c.cancel);
    EXPECT_EQ(dialog.GetOkButton()->name, YString("Ok"));
    // An empty title leaves the window without a caption.
    EXPECT_EQ(dialog.captionType, c.title[0] == 0 ? 0 : 1);
    // A text that can't be changed needs no keyboard.
    EXPECT_EQ(HasChildNamed(dialog, "Keyboard"), !c.readOnly);
    EXPECT_EQ(dialog.focusedControl, dialog.GetEdit());
    ASSERT_NE(dialog.GetExtraPanel(), nullptr);
    EXPECT_EQ(dialog.GetExtraPanel()->children.GetCount(), 0);
    // The panel has no children yet, but it already has its place in the dialog's layout and one
    // layout of its own.
    EXPECT_NE(dialog.GetExtraPanel()->ownerLayout.layout, nullptr);
    EXPECT_EQ(dialog.GetExtraPanel()->layouts.GetCount(), 1);
    // A read-only dialog is at least a quarter of the available width and remembers its size,
    // while one for typing has no minimum and keeps no size.
    const int32_t quarter = ycontrolwindow::GetAvailableSize(&dialog).x / 4;
    EXPECT_EQ(dialog.minimalClientSize.x, c.readOnly ? quarter : 0);
    EXPECT_EQ(dialog.flags.saveWindowSize, c.readOnly ? 1 : 0);
    EXPECT_EQ(dialog.flags.saveSubControlState, 0);
  }
}

TEST(YEditDialog, SettingTheEditTextGoesThroughTheMainEdit) {
  Screen screen;
  YEditDialogWindow dialog(&screen.owner, YString("D"), YString("T"), YString(), true, nullptr,
                           false, YEditDialogWindow::kSingleLine, false);
  // The text is set through the dialog and read back from the edit, then through the dialog again,
  // so both accessors are tied to the same control.
  dialog.SetEditText(YString("440"));
  EXPECT_EQ(dialog.GetEdit()->GetText(), YString("440"));
  EXPECT_EQ(dialog.GetEditText(), YString("440"));
}

TEST(YEditDialog, WithInfoReturnsBothTextsOnlyWhenConfirmed) {
  for (bool confirm : {true, false}) {
    SCOPED_TRACE(confirm);
    Screen screen;
    YString text("a");
    YString info("b");
    YString infoCaption;
    screen.Answer([&](YWindowControl* window) {
      YEditDialogWindow* dialog = AsDialog(window);
      EXPECT_EQ(dialog->GetInfoEdit()->GetText(), YString("b"));
      infoCaption = dialog->GetInfoEdit()->caption;
      // Both texts are changed in the cancelled run as well, so the old values afterwards prove
      // that the edits were thrown away.
      dialog->GetEdit()->SetText(YString("a2"));
      dialog->GetInfoEdit()->SetText(YString("b2"));
      Give(window, confirm ? Answer::kOkClick : Answer::kCancelClick);
    });
    EXPECT_EQ(EditDialogWithInfo(&screen.owner, YString("T"), text, YString("Comment"), info),
              confirm);
    EXPECT_EQ(infoCaption, YString("Comment"));
    EXPECT_EQ(text, YString::ConstructFromAscii(confirm ? "a2" : "a"));
    EXPECT_EQ(info, YString::ConstructFromAscii(confirm ? "b2" : "b"));
  }
}

TEST(YEditDialog, ViewTextShowsTheTextReadOnlyWithOkAlone) {
  Screen screen;
  // ViewTextDialog returns nothing, so this flag is what tells that the dialog opened and the
  // checks inside ran.
  bool checked = false;
  screen.Answer([&](YWindowControl* window) {
    YEditDialogWindow* dialog = AsDialog(window);
    EXPECT_EQ(dialog->name, YString("EditDialogMultiLine"));
    EXPECT_EQ(dialog->GetEdit()->GetText(), YString("long text"));
    EXPECT_TRUE(dialog->GetEdit()->IsReadOnly());
    EXPECT_EQ(dialog->GetCancelButton(), nullptr);
    checked = true;
    // Enter ends the dialog even though its edit is read-only and Ok is the only button.
    dialogtest::PressEnter(window);
  });
  ViewTextDialog(&screen.owner, YString("View"), YString("long text"));
  EXPECT_TRUE(checked);
}

// Records the texts a modeless dialog hands over.
struct TextRecorder : YEventReceiver {
  // Text and sender are stored during the call, so the test can look at them after the event is
  // over.
  void OnText(YEditDialogTextArgs* args) {
    texts.push_back(args->GetText());
    senders.push_back(args->GetControl());
  }
  std::vector<YString> texts;
  std::vector<YControl*> senders;
};

TEST(YEditDialog, TheModelessHandlerRunsOnceAfterOkWithTheFinalText) {
  for (bool confirm : {true, false}) {
    SCOPED_TRACE(confirm);
    Screen screen;
    TextRecorder recorder;
    // Returns at once with the dialog on screen. The test doesn't delete it: such a dialog is
    // deleted through the event queue after it closes.
    YEditDialogWindow* dialog = EditDialogModeless(
        &screen.owner, YString("T"), YString("start"),
        YEventHandler::Make<YEditDialogTextArgs>(&recorder, &TextRecorder::OnText));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(screen.windows.IsVisible(dialog));
    // The text is changed after opening, so a handler given the starting text would be noticed.
    dialog->SetEditText(YString("final"));
    if (confirm) {
      dialog->okButton->Click({});
    } else {
      dialogtest::PressEscape(dialog);
    }
    // The queue runs twice so that a text handed over a second time would show up as a size of 2.
    GlobalEventQueue.ExecutePendingEvents();
    GlobalEventQueue.ExecutePendingEvents();
    EXPECT_EQ(recorder.texts.size(), confirm ? 1u : 0u);
    if (confirm) {
      EXPECT_EQ(recorder.texts[0], YString("final"));
      // Only the address is compared, since the closed dialog may already have been deleted by the
      // queue.
      EXPECT_EQ(recorder.senders[0], static_cast<YControl*>(dialog));
    }
  }
}

// Searches depth first: a child is compared before its own children, and the first match wins. The
// starting control is not compared, and null means that nothing below it has the name.
YControl* ChildNamed(const YControl& control, const char* name) {
  for (int32_t i = 0; i < control.GetChildCount(); ++i) {
    if (control.GetChild(i)->name == YString::ConstructFromAscii(name)) return control.GetChild(i);
    if (YControl* found = ChildNamed(*control.GetChild(i), name)) return found;
  }
  return nullptr;
}

// The value-entry layout: the field spans the dialog above the keyboard (the empty extra
// panel beside it once took the field's whole width), and the BackSpace key is as high as
// the other special key (its pictogram alone made it a thin strip).
TEST(YEditDialog, TheSingleLineFieldSpansTheDialogAboveItsKeyboard) {
  Screen screen;
  YEditDialogWindow dialog(&screen.owner, YString("ValueByText"), YString("Enter new value"),
                           YString("0.00 dB"), true, nullptr, false, YEditDialogWindow::kSingleLine, false);
  // The flat test style measures no text: the field gets a line's height of its own.
  dialog.GetEdit()->minimalClientSize = {20, 20};
  // Showing the dialog lays out its children, so sizes and positions are read only after this
  // call.
  ycontrolwindow::ShowWindow(&dialog);
  const YControl* edit = dialog.GetEdit();
  const YControl* keyboard = ChildNamed(dialog, "Keyboard");
  ASSERT_NE(keyboard, nullptr);
  EXPECT_GT(edit->size.y, 0);
  // The field may be up to 11 pixels narrower than the keyboard, five on either side and one more:
  // beside a keyboard 300 wide it must measure at least 289.
  EXPECT_GE(edit->size.x, keyboard->size.x - 2 * 5 - 1);
  // Both are placed within the dialog, so their positions can be compared directly: the field's
  // bottom must not reach into the keyboard.
  EXPECT_LE(edit->position.y + edit->size.y, keyboard->position.y);
  const YControl* backSpace = ChildNamed(*keyboard, "BackSpace");
  const YControl* del = ChildNamed(*keyboard, "Delete");
  ASSERT_NE(backSpace, nullptr);
  ASSERT_NE(del, nullptr);
  EXPECT_GE(backSpace->size.y, del->size.y);
  EXPECT_EQ(dialog.GetExtraPanel()->size.y, 0) << "an empty extra panel takes no room";
}

TEST(YEditDialog, OpenedFromAControlInsideAWindowItSitsBelowThatControl) {
  Screen screen;
  YControl inner(&screen.owner, YString("Inner"));
  // Set by hand, because nothing here lays out the owner. It puts the control's top at y = 100.
  inner.windowPosition = {50, 100};
  inner.size = {40, 20};
  YEditDialogWindow dialog(&screen.owner, YString("D"), YString("T"), YString(), true, nullptr,
                           false, YEditDialogWindow::kSingleLine, false);
  EXPECT_EQ(dialog.ownerWindow, &screen.owner);
  YEditDialogWindow below(&inner, YString("D"), YString("T"), YString(), true, nullptr, false,
                          YEditDialogWindow::kSingleLine, false);
  // The owner is the window that holds the control, not the control itself.
  EXPECT_EQ(below.ownerWindow, &screen.owner);
  // Centring has to be off, or the first layout would move the dialog away from the control.
  EXPECT_EQ(below.flags.moveToScreenCenter, 0);
  // The limit is the control's last row: with a displayed height of 20 the dialog starts at 100 +
  // 20 - 1 = 119 or lower.
  EXPECT_GE(below.position.y, 100 + inner.GetDisplayedHeight() - 1);
}

}  // namespace

namespace {

// A modeless edit dialog as EditDialogModeless makes it, counting its destructions.
struct CountedDialog : YEditDialogWindow {
  // The count lives outside the dialog, because it is read after the dialog is gone.
  CountedDialog(YControl* owner, int32_t* counter)
      : YEditDialogWindow(owner, YString("EditDialog"), YString("T"), YString("x"), true, nullptr,
                          false, kSingleLine, false),
        deletions(counter) {
    // Closing will delete the object, so it must be made with new and its pointer not used once
    // the queue has run.
    deleteWhenClosed = true;
    ycontrolwindow::ShowModeless(this);
  }
  ~CountedDialog() override { ++*deletions; }
  int32_t* deletions;
};

TEST(YEditDialog, AModelessDialogDeletedBeforeItsCloseIsDeliveredGoesOnce) {
  Screen screen;
  // OK closes at once and hands the text over; the dialog's deletion waits in the queue.
  int32_t deletedEarly = 0;
  int32_t reaped = 0;
  auto* early = new CountedDialog(&screen.owner, &deletedEarly);
  auto* left = new CountedDialog(&screen.owner, &reaped);
  early->okButton->Click({});
  left->okButton->Click({});
  // Both dialogs are still alive after their clicks, which proves that deletion is queued and not
  // done inside Click.
  ASSERT_EQ(deletedEarly + reaped, 0);
  // Deleted by hand while its queued deletion is still waiting, which is the case under test.
  delete early;
  EXPECT_EQ(deletedEarly, 1);
  // The first run delivers what is queued, and the second covers anything posted during it.
  GlobalEventQueue.ExecutePendingEvents();
  GlobalEventQueue.ExecutePendingEvents();
  // The queued deletion of the dialog deleted meanwhile does nothing (a second delete would
  // count again, or be reported by the sanitizer build); the other one goes, once.
  EXPECT_EQ(deletedEarly, 1);
  EXPECT_EQ(reaped, 1);
}

}  // namespace
