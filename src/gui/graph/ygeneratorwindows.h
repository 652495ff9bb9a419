#pragma once
// What the signal generator's settings window and harmonics generator window do when their
// controls are worked and their presets are saved, loaded or randomised. The generator's
// editor builds the windows, points the members below at the controls it made and connects
// the handlers; a member it did not make stays null and is skipped.
#include <cstdint>

#include "gui/controlbase/ycontrol.h"
#include "gui/controls/ycheckbox.h"
#include "gui/graph/yoverlaygraphs.h"
#include "gui/graph/ywaveformgraph.h"

class YEdit;
class YSignalGenerator;
class YXmlItem;

class YGeneratorSettingsWindow : public YControl {
 public:
  YGeneratorSettingsWindow(YControl* owner, const YString& controlName, YSignalGenerator& edited);
  // The group's members belong to the control tree, which deletes them.
  ~YGeneratorSettingsWindow() override;

  void OnSettingsChanged();
  void OnLoadSample();
  void OnClearSample();
  // The number of the knob that moved: 2i for the level and 2i + 1 for the phase of
  // harmonic i + 2, i = 0 to 6; the editor connects each knob with its number.
  void OnHarmonicChanged(int32_t knob);
  bool SavePreset(YXmlItem& element, int32_t number, YControl* promptOwner, bool skipPrompt,
                  const YString& suggestedName) override;
  bool LoadPreset(YXmlItem& tree, YControl* presetWindow) override;

  // Commit, regenerate, enable the custom-sample controls and tell the window's watchers.
  void ApplyGeneratorChange();

  YSignalGenerator& generator;
  // "Depth" and "Clear sample": usable only while a custom sample is loaded.
  YControlGroup customSampleControls;
};

class YHarmonicGeneratorWindow : public YControl {
 public:
  YHarmonicGeneratorWindow(YControl* owner, const YString& controlName, YSignalGenerator& edited, YControl* opener);
  ~YHarmonicGeneratorWindow() override;

  void OnGeneratorChanged();
  void OnNewSeed();
  // Also the marker's change handler, which the window connects itself.
  void OnAnalysisChanged(YEventArgs* args = nullptr);
  void OnLoadAnalysisFile();
  void UpdateSampleControls();
  void RefreshHarmonics(bool commit);
  // SourceSample read again from SampleFilePath (cleared for an empty path); a file that
  // cannot be read leaves it as it was.
  void ReloadSourceSample();
  bool SavePreset(YXmlItem& element, int32_t number, YControl* promptOwner, bool skipPrompt,
                  const YString& suggestedName) override;
  bool LoadPreset(YXmlItem& tree, YControl* presetWindow) override;
  void Randomize() override;

  YSignalGenerator& generator;
  YControl* openedBy;
  YWaveformGraph sampleGraph;
  YWaveformGraph periodGraph;
  // Where in the analysed sample the period is taken: the generator's "SamplePosition".
  YPositionMarker positionMarker;
  // "Sample", "SamplePeriod", "Log", "SampleRatio", "SampleAveraging", "DetectionMode".
  YControl* sampleView = nullptr;
  YControl* periodView = nullptr;
  YEdit* logView = nullptr;
  YControl* sampleRatioKnob = nullptr;
  YControl* averagingKnob = nullptr;
  YControl* detectionModeControl = nullptr;

 private:
  // The graph shows the buffer afresh; its editor, when there is one, repaints.
  static void ShowSamples(YWaveformGraph& graph, YSamples& samples, YControl* view);
};
