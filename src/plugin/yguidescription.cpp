/*
 * Keeps the preset targets of a plug-in's display in parallel lists, looked up by name, and reads
 * a folder display setting from the settings tree.
 */
#include "plugin/yguidescription.h"

#include "core/yvariant.h"
#include "io/yattributes.h"
#include "plugin/yanalyzerset.h"

YGuiDescription::YGuiDescription()
    : oversampling(nullptr, 0, 0, kMaxOversamplingIndex) {
  // The unnamed target comes first, at index 0.
  AddPresetTarget(YString());
}

YGuiDescription::~YGuiDescription() = default;

void YGuiDescription::AddPresetTarget(const YString& name) {
  // All five lists grow together, so one index serves them all.
  presetTargetNames.Add(name);
  presetFoldersA.Add(YString());
  presetFoldersB.Add(YString());
  presetNamesA.Add(YString("INIT"));
  presetNamesB.Add(YString("INIT"));
}

int32_t YGuiDescription::FindPresetIndex(const YString& id) const {
  for (int32_t i = 0; i < presetTargetNames.count; ++i) {
    const YString& name = presetTargetNames[i];
    // Equal lengths are required, so a mere prefix never matches.
    if (name.GetLength() == id.GetLength() && name.CompareNoCase(0, id, 0, id.GetLength()) == 0) return i;
  }
  return -1;
}

int32_t YGuiDescription::GetShowPresetFolders() const {
  return yxml::ReadInt(root, "presetfoldersshow", 0);
}
