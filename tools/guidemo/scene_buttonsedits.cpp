// The buttons-and-edits scene: statics, labels and panels, every kind of button in its
// default, pressed and disabled look, two- and three-state check boxes with the radio look,
// an edit with a selection and a caret, and a progress bar at a quarter, painted by the
// product's default style into a stand-in window.
#include <memory>

#include "gui/controlbase/ystandinwindow.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ycheckbox.h"
#include "gui/controls/yedit.h"
#include "gui/controls/yprogress.h"
#include "gui/controls/ystatic.h"
#include "gui/style/ytexturedstyle.h"
#include "scenes.h"

namespace {

constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 300;

// Gives a new control its place and hands the same pointer back, so creation and placing fit in
// one expression. The rectangles include their last pixel: a size of 84 by 24 gives {0, 0, 83,
// 23}.
template <typename C>
C* At(C* control, int32_t x, int32_t y, int32_t w, int32_t h) {
  control->position = {x, y};
  control->size = {w, h};
  control->contentRect = {0, 0, w - 1, h - 1};
  control->clientRect = {0, 0, w - 1, h - 1};
  return control;
}

YCaptionHandle Text(const char* text) { return YCaptionHandle(YString::ConstructFromAscii(text), 24); }
YString Name(const char* text) { return YString::ConstructFromAscii(text); }

// The caption doubles as the control's name. The size is fixed at 84 by 24, so a caller that wants
// another width must change the size and both rectangles afterwards.
YButton* Button(YControl* parent, const char* caption, int32_t x, int32_t y) {
  return At(new YButton(parent, Name(caption), Text(caption)), x, y, 84, 24);
}

// state goes straight into the bound value; the scene passes 0 for unchecked, 1 for checked and 2
// for indeterminate.
YCheckBox* Box(YControl* parent, const char* caption, uint8_t state, int32_t x, int32_t y) {
  return At(new YCheckBox(parent, Name(caption), Text(caption), YBoundBool::Value(state)), x, y, 110, 18);
}

}  // namespace

void DrawButtonsEdits(YBitmap& bitmap) {
  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  YTexturedStyle style;
  LoadDemoStyle(style, 1);
  auto* window = At(new YPanel(root.get(), Name("Window"), true), 0, 0, kWidth, kHeight);
  window->controlType = kControlWindow;
  window->style = &style;
  {
    YStandInWindow native(window, kWidth, kHeight);
    // Captions and panels.
    At(new YStatic(window, Name("Static"), Text("A static text"), false), 10, 8, 110, 18);
    At(new YLabel(window, Name("Label"), Text("Label:")), 130, 8, 60, 18);
    auto* framed = At(new YPanel(window, Name("Framed"), true), 200, 6, 130, 24);
    // Placed relative to the panel, not the window.
    At(new YStatic(framed, Name("Inside"), Text("In a panel"), false), 6, 3, 110, 18);
    auto* bare = At(new YPanel(window, Name("Bare"), false), 340, 6, 130, 24);
    At(new YStatic(bare, Name("Bare text"), Text("Bare panel"), false), 6, 3, 110, 18);

    // Buttons: push, default, pressed, disabled, toggle, dialog and repeat buttons.
    Button(window, "Push", 10, 40);
    Button(window, "Default", 100, 40)->SetDefaultButton();
    // No mouse events reach this scene, so the pressed look is set through the flag itself.
    Button(window, "Pressed", 190, 40)->buttonFlags |= YButton::kPressedByMouse;
    Button(window, "Disabled", 280, 40)->SetEnabled(false);
    YButton* toggle = Button(window, "Toggle on", 370, 40);
    toggle->buttonFlags |= YButton::kSwitchable;
    toggle->buttonFlags2 |= YButton::kColoredByState;
    toggle->SetSwitched(true);
    At(new YButton(window, Name("Ok"), YStandardButton::kOk), 10, 72, 84, 24);
    At(new YButton(window, Name("Cancel"), YStandardButton::kCancel), 100, 72, 84, 24);
    At(new YRepeaterButton(window, Name("Repeat"), Text("Repeat +")), 190, 72, 84, 24);
    // The three buttons get the address of this variable, so it is static and outlives the call.
    // Its value 1 matches the switched value of the second button, Radio B.
    static int32_t radio = 1;
    for (int32_t i = 0; i < 3; ++i) {
      const char* names[] = {"Radio A", "Radio B", "Radio C"};
      YButton* member = Button(window, names[i], 280 + i * 64, 72);
      // Narrowed from 84 to 60 so that three fit at a step of 64: they start at 280, 344 and 408,
      // and the last ends at 467, inside the width of 480. The right edges follow as 60 - 1.
      member->size.x = 60;
      member->contentRect.right = member->clientRect.right = 59;
      member->buttonFlags |= YButton::kSwitchable;
      member->SetGroupVariable(&radio);
      member->SetSwitchedValue(i);
    }
    YButton* flatHot = Button(window, "Flat hot", 10, 104);
    flatHot->SetFramed(false);
    // Set by hand for the same reason as the pressed flag: no pointer is there to hover.
    flatHot->flags.hovered = 1;
    YButton* flatOn = Button(window, "Flat on", 100, 104);
    flatOn->SetFramed(false);
    flatOn->buttonFlags |= YButton::kSwitchable;
    flatOn->SetSwitched(true);
    Button(window, "Flat idle", 190, 104)->SetFramed(false);

    // Check boxes: two-state, three-state and the radio look in a group.
    Box(window, "Unchecked", 0, 10, 140);
    Box(window, "Checked", 1, 130, 140);
    YCheckBox* three = Box(window, "Indeterminate", 2, 250, 140);
    // State 2 was given at construction; this flag makes the box a three-state one. The longer
    // caption also gets 130 pixels instead of 110.
    three->boxFlags |= YCheckBox::kThreeState;
    three->size.x = 130;
    three->contentRect.right = three->clientRect.right = 129;
    static YControlGroup group;
    // The group is static and would otherwise start a second call with the members and the
    // selection of the first, whose window has been deleted.
    group.Clear();
    group.selected = nullptr;
    for (int32_t i = 0; i < 2; ++i) {
      // The second box starts checked, and the two stand at x 10 and 130.
      YCheckBox* member = Box(window, i == 0 ? "Radio one" : "Radio two", i == 1 ? 1 : 0, 10 + i * 120, 164);
      member->boxFlags |= YCheckBox::kRadioLook;
      group.Add(member);
    }
    At(new YCheckBox(window, Name("Titled"), YString("Titled box"), YString("with a line of description"),
                     YBoundBool::Value(1)),
       250, 162, 220, 36);

    // An edit with a selection and a caret, and a progress bar at 25 %.
    YEdit* edit = At(new YEdit(window, Name("Edit"), YString("Hello edit world"), false), 10, 208, 220, 22);
    edit->SetSelection(6, 10);
    // Counted from 0, position 10 lies just behind the word "edit", which starts at 6.
    edit->SetCaretPos(10);
    edit->caretVisible = true;
    auto* bar = At(new YProgressBar(window, Name("Progress")), 250, 208, 220, 22);
    bar->value = 25;
    YEdit* notes = At(new YEdit(window, Name("Notes"), YString("A multi-line edit wraps its words at the blanks, line after line"), false),
                      10, 240, 220, 50);
    notes->SetMultiLine(true);

    // The picture is taken here, so the states above have to be set before this call.
    PaintStandIn(native, bitmap);
  }
  // The window points to style, and style is destroyed before root because it was declared later.
  // Deleting the window here ends that use while style still exists.
  delete window;
}
