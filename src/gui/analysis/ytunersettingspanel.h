#pragma once
// The tuner's settings window, opened by a right click on a tuner display: the base
// frequency, the single-pitch detector's method and accuracy, the eight string notes and
// the tuner presets (set "TunerSettings"). Every change reaches the engines at once.
//
// The presets live in a module that builds on the GUI, not the other way round: the panel
// offers its preset target and its preset-loaded handler, and the presets module installs
// the maker of the preset bar (TunerPresetBarMaker).
#include <cstdint>

#include "plugin/yenumvalue.h"
#include "plugin/ypresetable.h"
#include "plugin/yvalue.h"
#include "gui/window/ywindowsystem.h"

class YCheckBox;
class YKnob;
class YPanel;
class YSwitcher;
class YTunerDisplay;
class YValueButton;
struct YTunerSettings;

// The pitch-detection methods "Robust", "Spectrum" and "Loudest frequency" as a keyword
// value: an empty or unknown name selects "Robust".
const YEnumType& GetPitchDetectionModeType();

class YPitchDetectionModeValue : public YEnumValue {
 public:
  explicit YPitchDetectionModeValue(int32_t* variable);
};

// A string note: a MIDI note number from -1 (no string) to 127, shown as "40 (E2)" or "Off".
class YTunerNoteValue : public YIntValue {
 public:
  explicit YTunerNoteValue(int32_t* variable);

  YString GetText() const override;
  YString GetFormattedText() override { return GetText(); }
  YString FormatValue(double x) override;
  void AddEntryPanels(YEditDialogWindow* dialog) override;

  // "Off" for a negative note or one above 127, else "{0} ({1})" with its name.
  static YString FormatNote(int32_t note);
};

// The settings record as a preset: saving and loading are its Store; a load holds the values
// to what the engines can run.
class YTunerSettingsPresets : public YStorePresetable {
 public:
  explicit YTunerSettingsPresets(YTunerSettings* target) : settings(target) {}
  void Store(YArchive& archive) override;

  YTunerSettings* settings;
};

class YTunerSettingsPanel;

// What the presets module builds on the panel: its preset manager and bar. The panel owns
// it; it must call OnSettingsLoaded after it loaded a preset into the panel's target.
class YTunerPresetBar {
 public:
  virtual ~YTunerPresetBar() = default;
};
using YTunerPresetBarMaker = YTunerPresetBar* (*)(YTunerSettingsPanel* panel);
// The installed maker; null: the panel has no preset bar.
YTunerPresetBarMaker& TunerPresetBarMaker();

class YTunerSettingsPanel : public YWindowControl {
 public:
  // A window named "TunerSettings", owned by the display's window, for the display's
  // settings record. Needs a window system.
  explicit YTunerSettingsPanel(YTunerDisplay* display);
  ~YTunerSettingsPanel() override;

  // A preset was loaded: every detector setting, the frame length and the string
  // frequencies follow the record.
  void OnSettingsLoaded(YEventArgs* args = nullptr);
  // The detection mode changed: the detector's range, stabilization and mode follow.
  void OnDetectionChanged(YEventArgs* args = nullptr);
  // The accuracy switch changed: the single-pitch frame length follows.
  void OnAccuracyChanged(YEventArgs* args = nullptr);
  // A string note changed: the string frequencies follow.
  void OnNoteChanged(YEventArgs* args = nullptr);

  YTunerDisplay* display;
  YTunerSettings* settings;
  YTunerSettingsPresets presetTarget;
  YTunerPresetBar* presetBar = nullptr;

  // The values belong to the controls that show them.
  YDoubleValue* baseFrequency = nullptr;
  YPitchDetectionModeValue* detectionMode = nullptr;
  YTunerNoteValue* notes[8] = {};
  // The check box binds a byte; HighAccuracy follows it.
  uint8_t highAccuracy = 0;

  YKnob* baseKnob = nullptr;
  YPanel* tunerPanel = nullptr;
  YPanel* stringPanel = nullptr;
  YSwitcher* modeSwitcher = nullptr;
  YCheckBox* accuracyBox = nullptr;
  YValueButton* noteButtons[8] = {};

 private:
  void ApplyDetector();
};
