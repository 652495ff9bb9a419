/*
 * Checks a colour button as a control that paints, saves and loads its colour, and as the opener
 * of a modal colour editor. For the editor, a responder is installed first, then the click opens
 * the dialog and the responder edits and answers it before the click returns. What it saw is left
 * in the fixture's fields for the test to compare afterwards. Change events travel through the
 * global queue, so they have to be executed before their effects can be read.
 */
#include "gui/controls/ycolorselectbutton.h"

#include <gtest/gtest.h>

#include <string>

#include "../controlbase/control_test_util.h"
#include "../window/window_test_util.h"
#include "core/yglobals.h"
#include "gui/controls/ycoloreditor.h"
#include "gui/draw/yrecordingdrawer.h"
#include "gui/layout/yguityperegistry.h"
#include "gui/window/ycontrolwindow.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace {

using testutil::T;

// Searches depth first and tests the control itself before its children, so the first match in
// tree order wins; null means that no control has the name.
YControl* FindNamed(YControl* control, const char* name) {
  if (testutil::S(control->name) == name) return control;
  for (int32_t i = 0; i < control->GetChildCount(); ++i) {
    if (YControl* found = FindNamed(control->GetChild(i), name)) return found;
  }
  return nullptr;
}

class Changes : public YEventReceiver {
 public:
  void OnChange(YEventArgs*) { ++count; }
  int32_t count = 0;
};

// An editing button in a shown window of a headless screen.
struct ButtonFixture {
  // The members are built in the order they are declared, so the environment and the screen exist
  // before the owner's window is created on it.
  ButtonFixture() : owner("Owner") {
    owner.size = YExtent{400, 300};
    ycontrolwindow::CreateNativeWindow(&owner, 1, false);
    ycontrolwindow::ShowWindow(&owner);
    button = new YColorSelectButton(&owner, T("pick"), YBoundInt::Value(static_cast<int32_t>(0xFF204060u)));
    button->opensEditor = true;
    button->changeEvent.AddHandler(&changes, &Changes::OnChange);
  }
  // Edits in the open editor with "Random", lets the GUI timer deliver, notes what the
  // button shows meanwhile, then presses the named dialog button.
  void AnswerWith(const char* buttonName) {
    // The lambda runs later, inside Click, and keeps only the pointer to the name, so the name
    // must live until then. An ASSERT in it leaves the lambda, not the test.
    screen.windows.dialogResponder = [this, buttonName](YWindowControl* window) {
      YColorEditor* editor = nullptr;
      for (int32_t i = 0; i < window->GetChildCount() && editor == nullptr; ++i) {
        editor = dynamic_cast<YColorEditor*>(window->GetChild(i));
      }
      ASSERT_NE(editor, nullptr);
      EXPECT_EQ(testutil::S(editor->name), "ColorEditor");
      startColour = editor->GetColor();
      previousColour = editor->previousSwatch->GetColor();
      editor->OnRandom();
      editor->OnRandom();
      // The button follows the editor through queued events; without this run, live would still
      // hold the colour from before the edits.
      GlobalEventQueue.ExecutePendingEvents();
      edited = editor->GetChannelColor();
      live = button->GetColor();
      auto* answer = dynamic_cast<YButton*>(FindNamed(window, buttonName));
      ASSERT_NE(answer, nullptr);
      answer->Click({1, 1});
    };
  }
  windowtest::Environment env;
  windowtest::SoftwareScreen screen;
  windowtest::QuestionWindow owner;
  YColorSelectButton* button;
  Changes changes;
  uint32_t startColour = 0;
  uint32_t previousColour = 0;
  uint32_t edited = 0;
  uint32_t live = 0;
};

TEST(ColorSelectButton, CancelRestoresTheColourFromBeforeTheClickAfterFollowingTheEdits) {
  ButtonFixture f;
  f.AnswerWith("Cancel");
  f.button->Click({1, 1});
  EXPECT_EQ(f.startColour, 0xFF204060u);
  // The editor's previous swatch starts with the same colour as the one being edited.
  EXPECT_EQ(f.previousColour, 0xFF204060u);
  EXPECT_NE(f.edited, 0xFF204060u);
  // While the editor ran, the button showed each edit.
  EXPECT_EQ(f.live, f.edited);
  EXPECT_EQ(f.button->GetColor(), 0xFF204060u);
  // Drops the events delivered during the edits, so the count below comes only from what was still
  // queued after the cancel.
  f.changes.count = 0;
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_GE(f.changes.count, 1);
}

TEST(ColorSelectButton, OkKeepsTheEditedColour) {
  ButtonFixture f;
  f.AnswerWith("Ok");
  f.button->Click({1, 1});
  EXPECT_EQ(f.button->GetColor(), f.edited);
}

TEST(ColorSelectButton, ADescribedButtonWithoutColourIsOpaqueWhite) {
  // The registry has to be filled before a creator can be looked up in it.
  GetGlobals().EnsureGuiTypes();
  auto* types = static_cast<YGuiTypeRegistry*>(GetGlobals().GetGuiTypes());
  YGuiTypeCreator* creator = types->FindControlCreator(T("colorselectbutton"));
  ASSERT_NE(creator, nullptr);
  windowtest::Environment env;
  windowtest::SoftwareScreen screen;
  windowtest::QuestionWindow owner("Owner");
  for (const char* text : {"", "11223344"}) {
    YXmlItem element;
    element.name = T("colorselectbutton");
    // The first round leaves the attribute off altogether, which is the case that must give opaque
    // white.
    if (*text != 0) {
      YVariant v;
      v.SetText(T(text));
      element.SetAttribute("color", v);
    }
    creator->Create(&owner, element, false);
    // The creator adds the new button as the owner's last child, also in the second round, when
    // the first button is still there.
    auto* button = dynamic_cast<YColorSelectButton*>(owner.GetChild(owner.GetChildCount() - 1));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->opensEditor);
    // The text is in the order red, green, blue, alpha, while the value holds alpha in its top
    // byte: "11223344" becomes 0x44112233.
    EXPECT_EQ(button->GetColor(), *text != 0 ? 0x44112233u : 0xFFFFFFFFu) << text;
  }
}

TEST(ColorSelectButton, ATransparentColourStillShowsItsRedGreenAndBlue) {
  windowtest::Environment env;
  windowtest::SoftwareScreen screen;
  windowtest::QuestionWindow owner("Owner");
  YColorSelectButton button(&owner, T("b"), YBoundInt::Value(0x00336699));
  // No layout runs here, so the test sets the rectangle that Paint works from.
  button.clientRect = {0, 0, 39, 19};
  YRecordingDrawer drawer(100, 100);
  button.Paint(drawer);
  bool filled = false;
  for (const std::string& call : drawer.GetLog()) {
    if (call.rfind("FillRectangle(", 0) != 0) continue;
    filled = true;
    // The fill lies 5 pixels inside the client rectangle on each side: 39 - 5 = 34 and 19 - 5 =
    // 14.
    EXPECT_NE(call.find("{5,5,34,14}"), std::string::npos) << call;
    // Only the six colour digits are looked for; the alpha that is drawn is left open.
    EXPECT_NE(call.find("336699"), std::string::npos) << call;
  }
  EXPECT_TRUE(filled);
}

TEST(ColorSelectButton, ItsStateKeepsTheColourAsHex) {
  windowtest::Environment env;
  windowtest::SoftwareScreen screen;
  windowtest::QuestionWindow owner("Owner");
  YColorSelectButton button(&owner, T("b"), YBoundInt::Value(static_cast<int32_t>(0x80102030u)));
  YXmlItem state;
  ASSERT_TRUE(button.SaveWindowState(state));
  EXPECT_EQ(testutil::S(state.GetAttributeText("color", YString())), "10203080");
  // Overwrites the colour so that the load has something to restore.
  button.SetColorValue(0xFFFFFFFFu);
  button.LoadWindowState(state);
  EXPECT_EQ(button.GetColor(), 0x80102030u);
  // A bound colour writes through to its owner's integer.
  int32_t outside = 0;
  // Replaces the button's own value with one bound to the variable, so the next SetColorValue
  // lands in outside.
  button.SetColor(YBoundInt::Bind(&outside));
  button.SetColorValue(0xFF010203u);
  EXPECT_EQ(static_cast<uint32_t>(outside), 0xFF010203u);
}

TEST(ColorSelectButton, AStateWithTheSameColourDoesNotRepaint) {
  controltest::Tree t(100, 40);
  auto* button = new YColorSelectButton(t.window, T("b"), YBoundInt::Value(static_cast<int32_t>(0xFF102030u)));
  button->size = {40, 20};
  button->contentRect = button->clientRect = {0, 0, 39, 19};
  t.Show();
  YXmlItem state;
  ASSERT_TRUE(button->SaveWindowState(state));
  // Showing the window made requests of its own, which would hide whether the load causes one.
  t.native->requests.clear();
  button->LoadWindowState(state);
  t.native->Tick();
  EXPECT_TRUE(t.native->requests.empty());
  // The counter-check: a real change does produce a request after a tick, so the empty list above
  // means something.
  button->SetColorValue(0xFF000000u);
  t.native->Tick();
  EXPECT_FALSE(t.native->requests.empty());
}

}  // namespace
