/*
 * Builds the buttons an envelope control asks for, backed by a preset manager of their own for
 * each request. The graph is the manager's target and the owner carries the buttons. The caller
 * receives the manager inside the returned object and can later switch its section.
 */
#include "presets/yenvelopepresets.h"

#include <memory>

#include "gui/graph/yenvelopegraph.h"
#include "gui/graph/yenvelopegraphmenu.h"
#include "presets/ypresetmanager.h"

namespace {

class EnvelopePresets : public YEnvelopeMenuPresets {
 public:
  void SetSection(const YString& section) override {
    // Target and owner are passed back unchanged, so only the section moves; the buttons are then
    // updated to follow it.
    manager.SetTarget(manager.target, section, manager.owner, YString());
    manager.UpdateButtons();
  }
  YPresetManager manager;
};

std::unique_ptr<YEnvelopeMenuPresets> MakeEnvelopePresets(const YEnvelopePresetRequest& request) {
  if (request.owner == nullptr || request.graph == nullptr) return nullptr;
  auto presets = std::make_unique<EnvelopePresets>();
  presets->manager.SetTarget(request.graph, YString("yenvelope"), request.owner, YString());
  if (request.randomButton) presets->manager.AddRandomButton(request.owner, true, true);
  // The third argument is the inverse of randomButton, so it is true just when no random button
  // was added above.
  presets->manager.AddPresetButtons(request.owner, request.showPresetName, !request.randomButton, true, true);
  if (request.clipboard) presets->manager.AddClipboardButtons(request.owner);
  if (request.presetArrived.receiver != nullptr) {
    // One handler serves all three events, so the requester hears of new settings whether they
    // were loaded or randomised.
    presets->manager.PresetLoaded.AddHandler(request.presetArrived);
    presets->manager.Randomized.AddHandler(request.presetArrived);
    presets->manager.RandomPresetLoaded.AddHandler(request.presetArrived);
  }
  return presets;
}

}  // namespace

void InstallEnvelopePresetButtons() { YEnvelopeGraphMenu::InstalledPresetsMaker() = &MakeEnvelopePresets; }
