/*
 * Shows one colour on a button and lets the user change it through a modal editor. Every colour
 * change, whether from a description, a saved window state or the editor, goes through
 * SetColorValue to SetColor, which repaints if the value differs but posts no event. Click keeps
 * the old colour, opens ColorEditorWindow and lets LivePreview copy each edit into the button. The
 * modal result then decides which colour stays, and PostChange announces it.
 */
#include "gui/controls/ycolorselectbutton.h"

#include "core/ycolor.h"
#include "gui/controls/ycoloreditor.h"
#include "gui/controls/ydialogbuttons.h"
#include "gui/draw/ydrawer.h"
#include "gui/layout/yguityperegistry.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/ycontrolwindow.h"
#include "io/yxmlitem.h"

namespace {

constexpr YBlendMode kBlend = YBlendMode::AlphaBlend;

YString Ascii(const char* text) { return YString::ConstructFromAscii(text); }

class ColorSelectButtonCreator : public YGuiTypeCreator {
 public:
  ColorSelectButtonCreator() : YGuiTypeCreator(Ascii("colorselectbutton")) {}
  using YGuiTypeCreator::Create;
  void Create(YControl* parent, const YXmlItem& element, bool addToLayout) override {
    if (parent == nullptr) return;
    auto* button = new YColorSelectButton(parent, element.GetAttributeText("name", YString()), YBoundInt());
    // Set here for buttons made from descriptions; one built directly keeps false, and its click
    // ends after the base handling.
    button->opensEditor = true;
    button->LoadDescription(element);
    YGuiTypeRegistry::JoinLayout(parent, button, element, addToLayout);
  }
};

// The modal window of the editing form: the editor over its Ok and Cancel buttons.
class ColorEditorWindow : public YWindowControl {
 public:
  explicit ColorEditorWindow(uint32_t start) : YWindowControl(nullptr, Ascii("ColorEditor")) {
    flags.autoMinimalWidth = 1;
    flags.autoMinimalHeight = 1;
    AddOkCancelButtons(this, kDefaultOk);
    editor = new YColorEditor(this, Ascii("ColorEditor"), YBoundInt::Value(static_cast<int32_t>(start)));
    (new YSideLayout(this, YSideLayout::kTop))->AddControl(editor);
  }
  YColorEditor* editor;
};

// Runs while the editor is open: the button follows every edit.
class LivePreview : public YEventReceiver {
 public:
  LivePreview(YColorSelectButton* button, YColorEditor* editor) : button_(button), editor_(editor) {}
  void OnEditorChanged(YEventArgs* args) {
    static_cast<void>(args);
    // The colour is stored before the event is posted, so a handler that reads GetColor gets the
    // edited value. The sender is the button rather than the editor, as in PostChange.
    button_->SetColorValue(editor_->GetChannelColor());
    YEventArgs change;
    change.sender = button_;
    button_->changeEvent.Post(&GlobalEventQueue, &change);
  }

 private:
  YColorSelectButton* button_;
  YColorEditor* editor_;
};

}  // namespace

YColorSelectButton::YColorSelectButton(YControl* parentControl, const YString& controlName, const YBoundInt& initial)
    : YButton(parentControl, controlName, YCaptionHandle(YString(), YCaptionHandle::kValueFlags)) {
  // As an unsigned colour, -1 is 0xFFFFFFFF, opaque white. It must be set before Take, so that an
  // argument without a value leaves it standing.
  colour.own = -1;
  colour.Take(initial);
}

void YColorSelectButton::SetColor(const YBoundInt& newColour) {
  if (colour.Take(newColour)) Invalidate();
}

void YColorSelectButton::LoadDescription(const YXmlItem& element) {
  YButton::LoadDescription(element);
  // GetAttribute returns what HasAttribute has just found, so no other lookup may come between
  // them. Without "color" the constructor's colour stays.
  if (element.HasAttribute("color")) SetColorValue(HexTextToColor(element.GetAttribute().ToString()));
}

YExtent YColorSelectButton::GetMinimalSize() { return {ScaleX(32), ScaleY(16)}; }

void YColorSelectButton::Paint(YDrawer& drawer) {
  const YRect c = clientRect;
  const YColor frame = GetStyleColor(1);
  // The fill is inset one pixel more than the frame, which leaves the frame's line visible. For a
  // client area of 0,0,32,16 the frame is 4,4,28,12 and the fill 5,5,27,11.
  drawer.Rectangle({c.left + 4, c.top + 4, c.right - 4, c.bottom - 4}, frame, kBlend);
  // The colour's own alpha is not shown: a transparent colour still shows what it is.
  const YColor fill = (frame & 0xFF000000u) | (GetColor() & 0x00FFFFFFu);
  drawer.FillRectangle({c.left + 5, c.top + 5, c.right - 5, c.bottom - 5}, fill, kBlend);
}

bool YColorSelectButton::SaveWindowState(YXmlItem& state) {
  YControl::SaveWindowState(state);
  YVariant text;
  text.SetText(ColorToHexText(GetColor()));
  state.SetAttribute("color", text);
  return true;
}

void YColorSelectButton::LoadWindowState(const YXmlItem& state) {
  YControl::LoadWindowState(state);
  SetColorValue(HexTextToColor(state.GetAttributeText("color", ColorToHexText(GetColor()))));
}

void YColorSelectButton::PostChange() {
  YEventArgs args;
  args.sender = this;
  changeEvent.Post(&GlobalEventQueue, &args);
}

void YColorSelectButton::Click(YPoint where) {
  YButton::Click(where);
  if (!opensEditor || GetWindowSystem() == nullptr) return;
  // Taken before the editor opens, because LivePreview overwrites the button's own colour during
  // editing.
  const uint32_t before = GetColor();
  ColorEditorWindow dialog(before);
  YColorEditor* editor = dialog.editor;
  ycontrolwindow::CreateWindow(&dialog, dynamic_cast<YWindowControl*>(window), Ascii("Select a color"), 1, YPoint{},
                               YExtent{}, false);
  dialog.SetCaptionType(2);
  dialog.style = GetStyle();
  dialog.ApplyStyle();
  dialog.SetSizeLimited(0, 0);
  editor->SetColorValue(before, true, true);
  LivePreview preview(this, editor);
  // Added after the editor has its start colour, so the button begins to follow only once the
  // dialog is set up.
  editor->changeEvent.AddHandler(&preview, &LivePreview::OnEditorChanged);
  const int32_t result = ycontrolwindow::ShowModal(&dialog);
  // Any result other than kModalAccepted restores the old colour, not just the Cancel button's.
  SetColorValue(result == kModalAccepted ? editor->GetChannelColor() : before);
  // Posted after a cancel too: if red was edited to blue, listeners have already heard of blue and
  // must learn that red is back.
  PostChange();
  ycontrolwindow::DetachNativeWindow(&dialog);
}

YGuiTypeCreator* MakeColorSelectButtonCreator() { return new ColorSelectButtonCreator(); }
