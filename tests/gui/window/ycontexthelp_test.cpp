// Context help through the GUI module: F1, Ctrl+H and the right-click menu open a control's
// help box, the help text is assembled from the control, its parents and its sub-controls,
// and a window that wants its closing confirmed asks first.
#include "gui/window/ycontexthelp.h"

#include <gtest/gtest.h>

#include <vector>

#include "dialog_test_util.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/window/ymessagebox.h"

namespace {

using dialogtest::Gui;

// A shown window with one child that has help, where the pointer can find it.
struct HelpScreen : Gui {
  // The window gets its style, size and native window before it is shown, and the child is added
  // afterwards with its rectangles set by hand, so no layout pass is needed for the pointer to
  // find it.
  HelpScreen() {
    window.style = &style;
    window.size = YExtent{300, 200};
    ycontrolwindow::CreateNativeWindow(&window, 1, false);
    ycontrolwindow::ShowWindow(&window);
    child = new YControl(&window, YString("Gain"));
    // The child covers x 20 to 59 and y 30 to 49 of the window. A pointer at (25, 35) is therefore
    // over it, while (200, 150) is over the bare window.
    child->windowPosition = {20, 30};
    child->size = {40, 20};
    // Edges are inclusive: a 40 by 20 control ends at 39 and 19.
    child->visibleRect = {0, 0, 39, 19};
    child->SetHelp(YString("Gain of the output."));
    // One responder serves both boxes, since picking from the menu leads on to the message box. A
    // window of another type is left unanswered and uncounted.
    windows->dialogResponder = [this](YWindowControl* box) {
      if (auto* menu = dynamic_cast<YPopupMenu*>(box)) {
        // The entries are copied before the key is sent, because that key answers the menu.
        for (int32_t i = 0; i < menu->GetCount(); ++i) menuValues.push_back(menu->GetMenuItem(i)->value);
        dialogtest::PressKey(menu, pickFromMenu ? YControlEvent::kVkEnter : YControlEvent::kVkEscape);
        return;
      }
      auto* message = dynamic_cast<YMessageBoxWindow*>(box);
      if (message == nullptr) return;
      ++boxes;
      boxTitle = message->caption;
      // A caption with richText set shows that the help arrived as markup rather than plain text.
      // It is read before the click that answers the box.
      shownInfo = message->messageControl->GetCaptionHandle().Get()->richText != nullptr;
      message->buttons[0]->Click({});
    };
  }
  // The responder captures this, so it must be cleared while the members it writes to still exist;
  // windows belongs to the base and outlives them.
  ~HelpScreen() { windows->dialogResponder = nullptr; }
  // Declared ahead of window, which points to it, so that the style is destroyed after the window.
  YFlatTestStyle style;
  windowtest::QuestionWindow window{"Main"};
  YControl* child = nullptr;
  int boxes = 0;
  std::vector<int64_t> menuValues;
  bool pickFromMenu = true;
  YString boxTitle;
  bool shownInfo = false;
};

YControlEvent KeyAt(int32_t key, uint8_t modifiers, YPoint at) {
  YControlEvent event;
  event.type = YControlEvent::kKeyDown;
  event.key = key;
  event.modifiers = modifiers;
  event.position = at;
  return event;
}

TEST(ContextHelp, F1OrCtrlHOverAControlOpensItsHelp) {
  struct Case {
    int32_t key;
    uint8_t modifiers;
    YPoint at;
    int expectedBoxes;
  };
  const Case cases[] = {{YControlEvent::kVkF1, 0, {25, 35}, 1},
                        {YControlEvent::kVkH, YControlEvent::kControl, {25, 35}, 1},
                        {YControlEvent::kVkH, 0, {25, 35}, 0},
                        // Over the bare window: its help lists what its children say.
                        {YControlEvent::kVkF1, 0, {200, 150}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key * 10 + c.modifiers);
    // A new screen for each case starts the box count at zero again.
    HelpScreen screen;
    YControlEvent event = KeyAt(c.key, c.modifiers, c.at);
    screen.window.DispatchEvent(event);
    EXPECT_EQ(screen.boxes, c.expectedBoxes);
    if (c.expectedBoxes > 0) {
      EXPECT_EQ(screen.boxTitle, YString("Help"));
      EXPECT_TRUE(screen.shownInfo);
    }
  }
}

TEST(ContextHelp, TheHelpMenuListsItsEntryAndPickingItShowsTheHelp) {
  for (bool pick : {true, false}) {
    SCOPED_TRACE(pick);
    HelpScreen screen;
    screen.pickFromMenu = pick;
    YControlEvent up;
    up.type = YControlEvent::kRightUp;
    up.position = {25, 35};
    // The event goes straight to the child, without the window's search for the control under the
    // pointer.
    screen.child->ProcessEvent(up);
    // The one entry "Help", command 2.
    EXPECT_EQ(screen.menuValues, std::vector<int64_t>{2});
    // Escape dismisses the menu without running its command, so no help box follows.
    EXPECT_EQ(screen.boxes, pick ? 1 : 0);
  }
}

TEST(ContextHelp, TheMarkupTakesTheNearestLenderAndListsSubControls) {
  HelpScreen screen;
  YString header = YString::ConstructFromAscii(kHelpTagSets);
  const YString hint(
      "<p/><p><i><cgreen>Move mouse cursor on a control and press F1 to get detailed info about "
      "it. If the F1 key is captured by another application, try using Ctrl+F1 or "
      "Ctrl+H.</cgreen></i>");

  // A label that lends its parent's help shows the parent's text.
  auto* label = new YControl(screen.child, YString("GainLabel"));
  // The nearest control with a text is screen.child, whose help was set in HelpScreen.
  label->flags.useParentHelp = 1;
  // With this flag off the expected markup ends after the text, without the hint that the panel
  // gets below.
  label->flags.showSubControlHelp = 0;
  YString own = header;
  own.Append(YString("<p><s/>Gain of the output."));
  EXPECT_EQ(BuildControlHelpMarkup(*label), own);

  // A panel without text of its own lists its children's texts and adds the hint.
  auto* panel = new YControl(&screen.window, YString("Panel"));
  auto* knob = new YControl(panel, YString("Knob"));
  knob->SetHelp(YString("Turn it."));
  auto* quiet = new YControl(panel, YString("Quiet"));
  quiet->SetHelp(YString("Left out."));
  // This takes the control out of its parent's list even though it has a text.
  quiet->flags.inParentHelp = 0;
  auto* button = new YCaptionButton(YString("B"), YCaptionHandle(), false);
  button->helpText = YString("A part.");
  // The part is added after the knob, yet its text comes first in the expected markup: parts are
  // listed before child controls.
  panel->AddPart(button);
  YString listed = header;
  listed.Append(YString("<p><s/><left>A part.<p><s/><left>Turn it."));
  listed.Append(hint);
  EXPECT_EQ(BuildControlHelpMarkup(*panel), listed);

  // With no text of its own and no list, nothing is left to show. The markup is then wholly empty,
  // without even the tag header, and ShowControlHelp opens no box.
  panel->flags.showSubControlHelp = 0;
  EXPECT_TRUE(BuildControlHelpMarkup(*panel).IsEmpty());
  ShowControlHelp(panel);
  EXPECT_EQ(screen.boxes, 0);
}

TEST(ContextHelp, AnEmptyHelpTextLeavesTheFlags) {
  HelpScreen screen;
  YControl control(&screen.window, YString("C"));
  control.flags.useParentHelp = 1;
  // The value is remembered instead of written out, because the test is about SetHelp leaving it
  // alone, whatever it starts as.
  const uint8_t buttons = control.captionButtons;
  control.SetHelp(YString());
  EXPECT_EQ(control.flags.useParentHelp, 1);
  EXPECT_EQ(control.captionButtons, buttons);
  // A real text ends the borrowing: from here on the control shows its own help.
  control.SetHelp(YString("x"));
  EXPECT_EQ(control.flags.useParentHelp, 0);
}

TEST(CloseConfirmation, AWindowThatWantsItAsksAndFollowsTheAnswer) {
  struct Case {
    bool confirm;
    int32_t answer;  // the button clicked, -1 for none asked
    bool expected;
  };
  // Button 0 lets the close go on and button 1 stops it. Without confirmClose no box opens and the
  // close is granted.
  const Case cases[] = {{false, -1, true}, {true, 0, true}, {true, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.confirm) * 10 + c.answer);
    Gui gui;
    dialogtest::Screen::Style style;
    windowtest::QuestionWindow window{"Main"};
    window.style = &style;
    ycontrolwindow::CreateNativeWindow(&window, 1, false);
    window.flags.confirmClose = c.confirm ? 1 : 0;
    int asked = 0;
    YString question;
    gui.windows->dialogResponder = [&](YWindowControl* box) {
      auto* message = dynamic_cast<YMessageBoxWindow*>(box);
      if (message == nullptr) return;
      ++asked;
      YSharedCaption::GetText(message->messageControl->GetCaptionHandle(), question);
      message->buttons[c.answer]->Click({});
    };
    // QueryClose returns only after the box is answered, so asked and question are already filled
    // in below.
    EXPECT_EQ(window.QueryClose(), c.expected);
    EXPECT_EQ(asked, c.confirm ? 1 : 0);
    if (c.confirm) {
      EXPECT_EQ(question, YString("Are you sure you want to close the application?"));
    }
    // The responder refers to locals that are destroyed before gui, so it is removed first.
    gui.windows->dialogResponder = nullptr;
  }
}

}  // namespace
