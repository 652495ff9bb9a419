#pragma once
// The preset sections of the signal generator's editor and its windows: the generator's own
// presets ("YSignalGenerator") and those of the windows that store a part of its settings.
// The GUI cannot include the preset library, so the editor asks for the caption-bar buttons
// through a hook that the preset library installs; without it the windows show none.
#include <cstdint>
#include <memory>

#include "core/yevent.h"
#include "core/ystring.h"
#include "io/ycurrentpreset.h"
#include "plugin/ypresetable.h"

class YControl;
class YSignalGenerator;

// The generator as a settings object of its own: its whole settings tree.
class YSignalGeneratorPresets : public YStorePresetable {
 public:
  explicit YSignalGeneratorPresets(YSignalGenerator& edited) : generator(edited) {}

  bool HasOwnPresets() const override { return true; }
  // Only in Harmonics mode: a full draw of the harmonics generator, generated and committed.
  void Randomize() override;
  void Store(YArchive& archive) override;

  YSignalGenerator& generator;
};

// Whatever keeps one section's preset manager and its buttons; the preset library makes it.
class YGeneratorPresetBar {
 public:
  virtual ~YGeneratorPresetBar() = default;
  // The page button "Presets": a random preset with Ctrl held, else the presets window;
  // nothing while the section has no name.
  virtual void OpenPresets(YControl* window) = 0;
  // The page button "Randomize": random settings mixed from the section's presets.
  virtual void MixRandom(YControl* window) = 0;
  // The Presets button shows the current preset's name again.
  virtual void UpdateButtons() = 0;
  // The preset the section loaded last, which the generator stores with its settings; set
  // from stored settings, it shows on the Presets button again.
  virtual YCurrentPreset GetCurrentPreset() const = 0;
  virtual void SetCurrentPreset(const YCurrentPreset& preset) = 0;
};

struct YGeneratorPresetRequest {
  // The window whose caption bar gets Random, the preset bar and Copy and Paste.
  YControl* owner = nullptr;
  YPresetable* target = nullptr;
  YString section;
  // Runs after a preset was loaded, drawn at random or mixed into the target.
  YEventHandler loaded;
};

using YGeneratorPresetBarMaker = std::unique_ptr<YGeneratorPresetBar> (*)(const YGeneratorPresetRequest& request);
YGeneratorPresetBarMaker& GeneratorPresetBarMaker();
// The bar of the request, or null while no maker is installed.
std::unique_ptr<YGeneratorPresetBar> MakeGeneratorPresetBar(const YGeneratorPresetRequest& request);
