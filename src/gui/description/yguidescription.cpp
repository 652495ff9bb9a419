/*
 * Constructs a description that already holds one preset target with an empty name, and grows the
 * five parallel preset lists together, one entry each per target.
 */
#include "gui/description/yguidescription.h"

#include "gui/analysis/yanalyzerset.h"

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
