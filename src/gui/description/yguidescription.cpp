#include "gui/description/yguidescription.h"

#include "core/yvariant.h"

YGuiDescription::YGuiDescription()
    : oversampling(nullptr, 0, 0, kMaxOversamplingIndex) {
  AddPresetTarget(YString());
}

YGuiDescription::~YGuiDescription() = default;

void YGuiDescription::AddPresetTarget(const YString& name) {
  presetTargetNames.Add(name);
  presetFoldersA.Add(YString());
  presetFoldersB.Add(YString());
  presetNamesA.Add(YString("INIT"));
  presetNamesB.Add(YString("INIT"));
}

int32_t YGuiDescription::GetShowPresetFolders() const {
  const YHashedName key(YString("presetfoldersshow"));
  return root.HasAttribute(key) ? root.GetAttribute().ToInt() : 0;
}
