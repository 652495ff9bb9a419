#include "plugin/ypresetable.h"

#include "core/yvariant.h"
#include "io/yxmlitem.h"

YPresetNamePrompt*& PresetNamePrompt() {
  static YPresetNamePrompt* prompt = nullptr;
  return prompt;
}

bool YPresetable::SavePreset(YXmlItem& item, bool askName) {
  if (!askName) return true;
  YPresetNamePrompt* prompt = PresetNamePrompt();
  if (prompt == nullptr) return false;
  YString name;
  YString info;
  if (!prompt->AskPresetName(name, info)) return false;
  YVariant value;
  value.SetText(name);
  item.SetAttribute(YHashedName("name"), value);
  value.SetText(info);
  item.SetAttribute(YHashedName("info"), value);
  return true;
}
