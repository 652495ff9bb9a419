// The skinned push button and the presets button: their readers, clicks and the preset text.
#include "gui/controls/yskinbutton.h"

#include "core/yexception.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/ybitmap.h"
#include "io/yxmlitem.h"

namespace {

// Each line centred both ways, on one line.
constexpr uint8_t kPresetTextLayout = 1 + 8 + 16;

}  // namespace

YSkinPushButton::YSkinPushButton(YControl* parentControl, const YString& controlName,
                                 YValue* boundValue, bool ownsValue)
    : YSkinKnob(parentControl, controlName, boundValue, ownsValue) {
  squareFrames = false;
}

void YSkinPushButton::ReadSkin(YXmlItem& item, const YSkinImageSource& images) {
  YSkinKnob::ReadSkin(item, images);
  // Without an image there is no strip to take a height from, so the base reader's result stands.
  if (image.GetCount() == 0) return;
  // Without "height" the strip is taken as two frames stacked vertically: a last image 60 high
  // gives frames of 30. An image one pixel high gives 0 and is refused below.
  frameHeight = item.HasAttribute("height") ? item.GetAttribute().ToInt()
                                            : image.entries.back()->GetSize().height / 2;
  // The knob's reader only checks "height" when it counts the frames by it; with "count"
  // (or a strip one pixel high) nothing else would stop a control without height.
  if (frameHeight <= 0) {
    throw YException(YString("YSkinPushButton"), YString("Height not available."), 0);
  }
  SetSize(size.x, frameHeight);
}

int32_t YSkinPushButton::ProcessEvent(YControlEvent& event) {
  switch (event.type) {
    case YControlEvent::kLeftDown:
      pressed_ = true;
      return 1;
    case YControlEvent::kLeftDoubleClick:
      // The second press of a double click clicks on its release like the first.
      pressed_ = true;
      return YControl::ProcessEvent(event);
    case YControlEvent::kLeftUp:
      if (pressed_) {
        // The press is cleared before the click runs, so a handler that leads back here cannot
        // click twice. A release without a press does nothing but is still taken.
        pressed_ = false;
        OnClick({event.position.x - windowPosition.x, event.position.y - windowPosition.y});
      }
      return 1;
    case YControlEvent::kHidden:
      // A button hidden while pressed forgets the press, so a later release does not click.
      pressed_ = false;
      return YControl::ProcessEvent(event);
    default:
      return YControl::ProcessEvent(event);
  }
}

void YSkinPushButton::OnClick(YPoint at) {
  YControlPositionArgs args;
  args.sender = this;
  args.x = at.x;
  args.y = at.y;
  buttonClickEvent.Post(&GlobalEventQueue, &args);
}

YSkinPresetsButton::YSkinPresetsButton(YControl* parentControl, const YString& controlName,
                                       YPresetsButtonHost* presetsHost)
    : YSkinPushButton(parentControl, controlName, nullptr, false), host(presetsHost) {}

void YSkinPresetsButton::ReadSkin(YXmlItem& item, const YSkinImageSource& images) {
  YSkinPushButton::ReadSkin(item, images);
  font.ReadXml(item);
  // An empty id is kept when the attribute is missing; GetPresetText and OnClick choose their
  // behaviour by it.
  sectionId = item.GetAttributeText("presetid", YString());
}

YString YSkinPresetsButton::GetPresetText() const {
  if (host == nullptr) return YString();
  YString text;
  // The folder is shown only without a section id, giving text such as "Bass / Deep"; with an id
  // the name stands alone.
  if (host->GetShowPresetFolders() != 0 && sectionId.IsEmpty()) {
    const YString folder = host->GetCurrentPresetFolder(sectionId);
    if (!folder.IsEmpty()) {
      text = folder;
      text.Append(" / ");
    }
  }
  text.Append(host->GetCurrentPresetName(sectionId));
  return text;
}

bool YSkinPresetsButton::PaintBackground(YDrawer& drawer) {
  YSkinKnob::PaintBackground(drawer);
  YString text = GetPresetText();
  if (text.IsEmpty() || size.x <= 0 || size.y <= 0) return true;
  // Only the local copy is changed, so the host's name keeps its case.
  if (font.upperCase) text.MakeUpper();
  font.PrepareFont(scaleX, scaleY);
  drawer.AlignedTextOut(&font.font, {0, 0, size.x - 1, size.y - 1}, text, kPresetTextLayout,
                        font.color, 1);
  return true;
}

void YSkinPresetsButton::OnClick(YPoint at) {
  // The click event is posted first, so listeners get it even when there is no host.
  YSkinPushButton::OnClick(at);
  if (host == nullptr) return;
  const uint8_t keys = GetModifierKeys();
  // Alt randomizes only a button with a section id, and Ctrl is passed on as the second argument.
  // Alt on a button without an id opens the browser like a plain click.
  if (!sectionId.IsEmpty() && (keys & YControlEvent::kAlt) != 0) {
    host->RandomizePresetSection(sectionId, (keys & YControlEvent::kControl) != 0);
    return;
  }
  host->ShowPresetBrowser(this, sectionId);
}
