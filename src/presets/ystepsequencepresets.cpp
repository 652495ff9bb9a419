/*
 * Gives a step sequencer editor its own preset manager with preset and clipboard buttons, made
 * through the hook the editor class offers.
 */
#include "presets/ystepsequencepresets.h"

#include <memory>

#include "gui/graph/ystepsequencer.h"
#include "presets/ypresetmanager.h"

namespace {

class StepSequencePresets : public YStepSequencePresets {
 public:
  // Runs while manager is still whole, since members are destroyed after this body.
  ~StepSequencePresets() override { manager.ForgetButtons(); }
  YPresetManager manager;
};

std::unique_ptr<YStepSequencePresets> MakeStepSequencePresets(YStepSequencer& editor) {
  auto presets = std::make_unique<StepSequencePresets>();
  presets->manager.SetTarget(&editor, YString("YStepSequence"), &editor, YString());
  presets->manager.AddPresetButtons(&editor, 1, false, true, true);
  presets->manager.AddClipboardButtons(&editor);
  return presets;
}

}  // namespace

void InstallStepSequencePresetButtons() { YStepSequencer::InstalledPresetsMaker() = &MakeStepSequencePresets; }
