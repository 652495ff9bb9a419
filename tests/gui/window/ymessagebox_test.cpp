// The framework's message boxes under scripted clicks, Enter and Escape, how a box is built,
// and the core's warning box once a window system runs.
#include "gui/window/ymessagebox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../controls/controls_test_util.h"
#include "dialog_test_util.h"
#include "gui/controls/ystatic.h"
#include "gui/window/ywindows.h"
#include "io/yxmlitem.h"

namespace {

using dialogtest::Screen;

YMessageBoxWindow* AsBox(YWindowControl* window) {
  return dynamic_cast<YMessageBoxWindow*>(window);
}

// How the user answers: a click on a button, Enter or Escape.
constexpr int32_t kEnter = -1;
constexpr int32_t kEscape = -2;
constexpr int32_t kOwnerCancelled = -3;

void Give(YWindowControl* window, int32_t answer) {
  YMessageBoxWindow* box = AsBox(window);
  ASSERT_NE(box, nullptr);
  if (answer == kEnter) {
    dialogtest::PressEnter(box);
  } else if (answer == kEscape) {
    dialogtest::PressEscape(box);
  } else if (answer == kOwnerCancelled) {
    box->ownerWindow->CancelWindow();
  } else {
    ASSERT_LT(answer, box->buttonCount);
    box->buttons[answer]->Click({});
  }
}

YCaptionHandle Text(const char* text) { return MessageText(YString::ConstructFromAscii(text)); }
YCaptionHandle Button(const char* text) {
  return YCaptionHandle(YString::ConstructFromAscii(text), 24);
}

TEST(YMessageBox, EachBoxAnswersItsButtonsEnterAndEscape) {
  enum Box { kError, kInformation, kQuestionYes, kQuestionNo, kChoice };
  struct Case {
    Box box;
    int32_t answer;
    // The box's answer: nothing, a bool as 1 or 0, or the choice; -1 where the box stays open.
    int32_t expected;
    bool closes;
  };
  const Case cases[] = {
      {kError, 0, 0, true},          {kError, kEnter, 0, true},
      {kError, kEscape, 0, true},    {kInformation, 0, 0, true},
      {kInformation, kEnter, 0, true}, {kInformation, kEscape, 0, true},
      {kQuestionYes, 0, 1, true},    {kQuestionYes, 1, 0, true},
      {kQuestionYes, kEnter, 1, true}, {kQuestionYes, kEscape, 0, false},
      {kQuestionNo, kEnter, 0, true}, {kQuestionNo, 0, 1, true},
      {kChoice, 0, 1, true},         {kChoice, 1, 2, true},
      {kChoice, 2, 3, true},         {kChoice, kEnter, 3, true},
      {kChoice, kEscape, kChoiceBoxCancelled, true},
      {kChoice, kOwnerCancelled, kChoiceBoxCancelled, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.box) + " answer " + std::to_string(c.answer));
    Screen screen;
    bool closed = false;
    screen.Answer([&](YWindowControl* window) {
      Give(window, c.answer);
      closed = window->modalResult != 0;
    });
    int32_t result = 0;
    switch (c.box) {
      case kError:
        ErrorBox(&screen.owner, Text("Failed."));
        break;
      case kInformation:
        InformationBox(&screen.owner, Text("Done."));
        break;
      case kQuestionYes:
      case kQuestionNo:
        result = QuestionBox(&screen.owner, Text("Sure?"), c.box == kQuestionYes) ? 1 : 0;
        break;
      case kChoice:
        result = ChoiceBox(&screen.owner, Text("Save?"), Button("Save"), Button("Discard"),
                           Button("Keep"), 2);
        break;
    }
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(closed, c.closes);
  }
}

TEST(YMessageBox, TitlesButtonsAndTheFocusFollowTheBox) {
  Screen screen;
  struct Seen {
    YString title;
    std::vector<YString> names;
    std::vector<YString> captions;
    int32_t focused = -1;
    int32_t defaults = 0;
  } seen;
  auto look = [&](YWindowControl* window) {
    YMessageBoxWindow* box = AsBox(window);
    seen = Seen{};
    seen.title = box->caption;
    for (int32_t i = 0; i < box->buttonCount; ++i) {
      seen.names.push_back(box->buttons[i]->name);
      YString text;
      YSharedCaption::GetText(box->buttons[i]->GetCaptionHandle(), text);
      seen.captions.push_back(text);
      if (box->focusedControl == box->buttons[i]) seen.focused = i;
      if ((box->buttons[i]->buttonFlags2 & YButton::kDefaultButton) != 0) ++seen.defaults;
    }
    dialogtest::PressEnter(window);
  };
  screen.Answer(look);
  ErrorBox(&screen.owner, Text("x"));
  EXPECT_EQ(seen.title, YString("Error"));
  EXPECT_EQ(seen.captions, std::vector<YString>{YString("Close")});
  screen.Answer(look);
  InformationBox(&screen.owner, Text("x"), YString("Saved"));
  EXPECT_EQ(seen.title, YString("Saved"));
  screen.Answer(look);
  InformationBox(&screen.owner, Text("x"));
  EXPECT_EQ(seen.title, YString("Information"));
  screen.Answer(look);
  QuestionBox(&screen.owner, Text("x"), false);
  EXPECT_EQ(seen.title, YString("Question"));
  EXPECT_EQ(seen.captions, (std::vector<YString>{YString("Yes"), YString("No")}));
  EXPECT_EQ(seen.focused, 1);
  EXPECT_EQ(seen.defaults, 1);
  screen.Answer(look);
  ChoiceBox(&screen.owner, Text("x"), Button("A"), Button("B"), Button("C"), 7);
  EXPECT_EQ(seen.names,
            (std::vector<YString>{YString("Button0"), YString("Button1"), YString("Button2")}));
  EXPECT_EQ(seen.defaults, 0);
}

TEST(YMessageBox, TheBoxChangesItsOwnCopyOfTheMessage) {
  Screen screen;
  YCaptionHandle message(YString("Shared"), 24);
  YCaptionHandle keeper = message;
  YMessageBoxWindow box(&screen.owner, YString("T"), message, YCaptionHandle(), 1, 0);
  EXPECT_EQ(box.messageControl->name, YString("Info"));
  EXPECT_EQ(box.clientControl, box.messageControl);
  EXPECT_EQ(box.messageControl->GetCaptionHandle().Get()->textFlags, 8);
  EXPECT_EQ(box.messageControl->GetCaptionHandle().Get()->alignment, 0);
  EXPECT_EQ(keeper.Get()->textFlags, 24);
  EXPECT_EQ(keeper.Get(), message.Get());
  EXPECT_EQ(box.flags.resizableX, 0);
  EXPECT_EQ(box.flags.autoSaveState, 0);
}

TEST(YMessageBox, ALongMessageIsAtMostTheScaledWidthAShortOneItsOwn) {
  Screen screen;
  controlstest::MonoFont mono;
  screen.style.font = &mono.font;
  YMessageBoxWindow shortBox(&screen.owner, YString("T"), Text("Hi"), YCaptionHandle(), 1, 0);
  EXPECT_GE(shortBox.size.x, 2 * mono.cell);
  EXPECT_LT(shortBox.size.x, 10 * mono.cell);
  std::string longText(2000, 'w');
  YMessageBoxWindow longBox(&screen.owner, YString("T"), Text(longText.c_str()), YCaptionHandle(),
                            1, 0);
  EXPECT_EQ(longBox.size.x, longBox.ScaleX(800));
}

TEST(YMessageBox, AShownBoxIsSizedToItsMessageAndButtons) {
  Screen screen;
  controlstest::MonoFont mono;
  screen.style.font = &mono.font;
  YMessageBoxWindow box(&screen.owner, YString("T"), Text("Save the changes?"), YCaptionHandle(),
                        2, 0);
  ycontrolwindow::ShowWindow(&box);
  EXPECT_GE(box.GetDisplayedHeight(), mono.line + 24);
  EXPECT_GE(box.GetDisplayedWidth(), 17 * mono.cell);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_GE(box.buttons[i]->GetDisplayedHeight(), 24);
    EXPECT_GT(box.buttons[i]->GetDisplayedWidth(), 0);
  }
}

using dialogtest::Gui;

TEST(YMessageBox, ABoxShowsTheNormalCursorAndTheWaitCursorReturnsAfterIt) {
  Gui gui;
  YWindows& manager = *YWindows::Get();
  // A framework window under the pointer, active, covering the work area the box opens on.
  windowtest::QuestionWindow under("Under");
  gui.windows->CreateWindow(&under, YString("Under"), 1, 0, 0, 1280, 720, false);
  ycontrolwindow::ShowWindow(&under);
  gui.windows->Activate(&under);
  gui.windows->SetCursorPos(nullptr, {640, 360});
  manager.BeginSpecialMode();
  ASSERT_EQ(gui.windows->cursorType, 1) << "the special mode shows the wait cursor";
  int32_t during = -2;
  gui.windows->dialogResponder = [&](YWindowControl* window) {
    if (window == nullptr) return;
    window->UpdateCursor();
    during = gui.windows->cursorType;
    dialogtest::PressEnter(window);
  };
  QuestionBox(nullptr, Text("Sure?"), true);
  // The box's own cursor (the arrow, or a hand over a button), never the wait cursor.
  EXPECT_GE(during, 0);
  EXPECT_NE(during, 1);
  // The window the system activates again shows the wait cursor at its next update.
  gui.windows->Activate(&under);
  under.UpdateCursor();
  EXPECT_EQ(gui.windows->cursorType, 1) << "the wait cursor is back";
  gui.windows->dialogResponder = nullptr;
  manager.EndSpecialMode();
  EXPECT_EQ(gui.windows->cursorType, 0);
}

TEST(YMessageBox, TheWarningBoxIsTheFrameworksOnceAWindowSystemRuns) {
  windowtest::Environment env;
  ShowWarningBox(YString("before"));
  EXPECT_EQ(windowtest::Warnings(), std::vector<std::string>{"before"});
  {
    Gui gui;
    YString shown;
    YString title;
    gui.windows->dialogResponder = [&](YWindowControl* window) {
      YMessageBoxWindow* box = AsBox(window);
      if (box == nullptr) return;
      YSharedCaption::GetText(box->messageControl->GetCaptionHandle(), shown);
      title = box->caption;
      box->buttons[0]->Click({});
    };
    ShowWarningBox(YString("while up"));
    EXPECT_EQ(shown, YString("while up"));
    EXPECT_EQ(title, YString("Error"));
    EXPECT_EQ(windowtest::Warnings().size(), 1u);
    gui.windows->dialogResponder = nullptr;
  }
  ShowWarningBox(YString("after"));
  EXPECT_EQ(windowtest::Warnings().size(), 2u);
}

TEST(YMessageBox, AWindowThatCannotBeMadeWarnsInTheSystemsBox) {
  Gui gui;
  int frameworkBoxes = 0;
  gui.windows->dialogResponder = [&](YWindowControl* window) {
    if (AsBox(window) != nullptr) ++frameworkBoxes;
  };
  windowtest::QuestionWindow window{"W"};
  gui.windows->windowCreationFails = true;
  ycontrolwindow::CreateNativeWindow(&window, 1, false);
  EXPECT_EQ(frameworkBoxes, 0);
  ASSERT_EQ(windowtest::Warnings().size(), 1u);
  EXPECT_EQ(windowtest::Warnings()[0],
            "Sorry, your system is out of resources.\n\nInformation: Could not create a window.");
  gui.windows->dialogResponder = nullptr;
}

}  // namespace
