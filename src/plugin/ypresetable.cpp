/*
 * Reads a preset's caption from its element and, on a save, asks the installed prompt for a name
 * and information. Both texts are written only after a nonempty name is accepted, so a declined
 * save leaves the element as it was.
 */
#include "plugin/ypresetable.h"

#include "core/yvariant.h"
#include "io/yxmlitem.h"
#include "plugin/ycaption.h"

YPresetNamePrompt*& PresetNamePrompt() {
  static YPresetNamePrompt* prompt = nullptr;
  return prompt;
}

bool YPresetable::GetPresetCaption(const YXmlItem& element, YCaptionHandle& caption) {
  if (!element.HasAttribute(YHashedName("name"))) return false;
  YString text = element.GetAttribute().ToString();
  if (text.IsEmpty()) text = YString("Unnamed preset");
  caption = YCaptionHandle(text, YCaptionHandle::kValueFlags);
  return true;
}

bool YPresetable::SavePreset(YXmlItem& element, int32_t number, YControl* window,
                             bool skipPrompt, const YString& name) {
  static_cast<void>(window);
  if (skipPrompt) return true;
  YPresetNamePrompt* prompt = PresetNamePrompt();
  if (prompt == nullptr) return false;
  YString entered = name;
  if (entered.IsEmpty()) {
    entered = YString("Preset ");
    // number counts from zero, so 0 suggests "Preset 1"; the sum is made in 64 bits so that the
    // largest int32_t cannot overflow.
    entered.Append(YString::FromInteger(int64_t{number} + 1));
  }
  YString info = element.GetAttributeText(YHashedName("info"), YString());
  for (;;) {
    if (!prompt->AskPresetName(entered, info)) return false;
    if (!entered.IsEmpty()) break;
  }
  YVariant value;
  value.SetText(entered);
  element.SetAttribute(YHashedName("name"), value);
  value.SetText(info);
  element.SetAttribute(YHashedName("info"), value);
  return true;
}
