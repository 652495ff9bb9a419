#pragma once
// Colour schemes as presets: the five main colours and the inversion and upper-case switches
// of a style's user settings, kept by an ordinary preset manager and shown in lists as a
// strip of colour swatches.
#include <cstdint>

#include "plugin/ypresetable.h"
#include "presets/ypresetmanager.h"

class YBaseStyle;

class YColorSchemeTarget : public YPresetable {
 public:
  using YPresetable::LoadPreset;
  using YPresetable::SavePreset;

  bool WantsDecodedCaption() const override { return true; }
  // The swatches of the scheme's colours become the caption's icon; its text stays.
  bool GetPresetCaption(const YXmlItem& element, YCaptionHandle& caption) override;
  // Writes the style's user colours and both switches; false while no style is set.
  bool SavePreset(YXmlItem& element, int32_t number, YControl* window, bool skipPrompt,
                  const YString& name) override;
  // Sets the style's user and current main colours and both switches (inversion off and
  // upper case on when absent); the style is applied again by whoever hears PresetLoaded.
  bool LoadPreset(YXmlItem& tree, YControl* window) override;
  void Randomize() override {}

  // Not owned; null until the configuration window sets it.
  YBaseStyle* style = nullptr;
  int32_t swatchWidth = 24;
  int32_t swatchHeight = 24;
};

// Bound at construction to the set "StyleSettings"; SelectStyle moves it to the set of one
// style.
class YColorSchemePresetManager : public YPresetManager {
 public:
  YColorSchemePresetManager();
  void SelectStyle(const YString& styleName);

  YColorSchemeTarget schemeTarget;
};

// The style settings' scheme reader: the settings of the index-th top-level scheme of the
// set; false when there is no such preset or it does not read. Errors in reading the set
// itself are passed on.
bool ReadColorSchemePreset(YBaseStyle& style, const YString& setName, int32_t index, YXmlItem& settings);
// Hands ReadColorSchemePreset to the style settings (the GUI cannot reach the presets).
void InstallColorSchemeReader();
