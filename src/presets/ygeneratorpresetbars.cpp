/*
 * Gives a generator a bar of random, preset and clipboard buttons, run by one manager bound to the
 * request's target and section. OpenPresets and MixRandom enter the same manager through its click
 * handlers, so code can start these actions without a button.
 */
#include "presets/ygeneratorpresetbars.h"

#include "gui/controlbase/ycontrol.h"

YGeneratorPresetManagerBar::YGeneratorPresetManagerBar(const YGeneratorPresetRequest& request) {
  manager.SetTarget(request.target, request.section, request.owner, YString());
  manager.AddRandomButton(request.owner, true, true);
  manager.AddPresetButtons(request.owner, 1, false, true, true);
  manager.AddClipboardButtons(request.owner);
  // A request without a receiver gets the buttons but no notification.
  if (request.loaded.receiver != nullptr) {
    manager.PresetLoaded.AddHandler(request.loaded);
    manager.Randomized.AddHandler(request.loaded);
    manager.RandomPresetLoaded.AddHandler(request.loaded);
  }
}

// The body runs before the manager member is destroyed, so the manager is still whole when it
// forgets its buttons.
YGeneratorPresetManagerBar::~YGeneratorPresetManagerBar() { manager.ForgetButtons(); }

void YGeneratorPresetManagerBar::OpenPresets(YControl* window) {
  YEventArgs args;
  // The handler takes event arguments, so the window is passed as the sender.
  args.sender = window;
  manager.OnPresetsWindowClick(&args);
}

void YGeneratorPresetManagerBar::MixRandom(YControl* window) {
  YEventArgs args;
  args.sender = window;
  manager.OnRandomizeClick(&args);
}

void InstallGeneratorPresetBars() {
  GeneratorPresetBarMaker() = [](const YGeneratorPresetRequest& request) -> std::unique_ptr<YGeneratorPresetBar> {
    return std::make_unique<YGeneratorPresetManagerBar>(request);
  };
}
