#pragma once
// The step sequencer editor: up to 32 step values (and, for a signal generator, their
// shapes) shown as bars in a graph editor. It works on the owner's storage through pointers
// and keeps the list as it was when it opened, which Cancel writes back.
#include <cstdint>
#include <memory>

#include "dsp/analysis/yscale.h"
#include "gui/image/ybitmap.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/graph/yvaluebargraph.h"
#include "gui/window/ywindowsystem.h"
#include "plugin/ypresetable.h"
#include "plugin/yvalue.h"

class YButton;
class YCaptionButton;
class YGraphEditor;
class YKnob;
struct YControlPositionArgs;
class YSignalGenerator;

// An integer value that reads as a word (such as "Off") at one value.
class YOffIntValue : public YIntValue {
 public:
  YOffIntValue(int32_t* variable, int32_t initial, int32_t offValue, const YString& offText, int32_t minimum,
               int32_t maximum);
  YString GetText() const override;

  int32_t OffValue;
  YString OffText;
};

// A scale of evenly spaced integer levels 0 .. n - 1 over 0..1.
class YLevelScale : public YScale {
 public:
  void SetLevels(int32_t levels);
};

// The 32 x 32 picture of step shape j in the colour c: the curve's column fills in c's
// contrast colour and the curve itself in c, both in the Overlay mode over c at alpha 0.
void PaintStepShapeIcon(YBitmap& icon, int32_t shape, YColor c);

class YStepSequencer;

// Whatever keeps the "YStepSequence" preset buttons of an editor alive; the preset library
// makes it, since the GUI cannot include it.
class YStepSequencePresets {
 public:
  virtual ~YStepSequencePresets() = default;
};

class YStepSequencer : public YControl {
 public:
  static constexpr int32_t kSteps = 32;
  static constexpr int32_t kShapes = 37;

  using PresetsMaker = std::unique_ptr<YStepSequencePresets> (*)(YStepSequencer& editor);
  static PresetsMaker& InstalledPresetsMaker();

  // Without a generator, count and values are the caller's list; with one, its step
  // settings are edited and count and values are ignored.
  YStepSequencer(YControl* owner, const YString& windowId, const YString& caption, int32_t* count, double* values,
                 YSignalGenerator* generator, YControl* generatorEditor);
  ~YStepSequencer() override;

  // The axes and the bars' quantization from the current settings.
  void Refresh();
  // Publishes a change: into the generator, then to the listeners.
  void Apply();
  void OnCountChanged();
  void OnQuantizationChanged();
  void OnCancel();
  void OnRandomValues();
  void OnRandomShapes();

  bool SavePreset(YXmlItem& element, int32_t number, YControl* window, bool skipPrompt,
                  const YString& name) override;
  bool LoadPreset(YXmlItem& tree, YControl* window) override;

  // First, so that its buttons go before the rest.
  std::unique_ptr<YStepSequencePresets> Presets;
  int32_t* Count;
  double* Values;
  int32_t* Types = nullptr;
  YSignalGenerator* Generator;
  YControl* GeneratorEditor;
  double SavedValues[kSteps] = {};
  int32_t SavedTypes[kSteps] = {};
  int32_t SavedCount = 2;
  YGraphEditor* Editor = nullptr;
  YKnob* CountKnob = nullptr;
  YKnob* QuantizationKnob = nullptr;
  YIntValue CountValue;
  YScale StepScale;
  YScale PercentScale;
  YLevelScale LevelScale;
  // One picture per step shape, made only with a generator.
  YBitmap Icons[kShapes];
  YOffIntValue Quantization;
  YStepSequencerGraph Graph;
  // With a generator: the "Base on 0%" toggle of the caption bar and the shape buttons.
  YCaptionButton* BaseButton = nullptr;
  YButton* TypeButtons[kShapes] = {};

 private:
  void OnBarChanged(YBarIndexArgs* args);
  void OnGeneratorSettings(YEventArgs* args);
  void OnCountKnob(YEventArgs* args);
  void OnQuantizationKnob(YEventArgs* args);
  void OnCancelClicked(YControlPositionArgs* args);
  void OnRandomValuesClicked(YControlPositionArgs* args);
  void OnRandomShapesClicked(YControlPositionArgs* args);
  void OnBaseClicked(YEventArgs* args);
  void OnTypeClicked(YControlPositionArgs* args);
  void AddTypeButtons();
  bool BaseOnZero() const;
  int32_t Levels() const;
};

// The step sequencer as a dialog of its own over the owner's window, titled caption: the
// envelope menu runs it modally, and its Ok and Cancel end the dialog.
class YStepSequencerWindow : public YWindowControl {
 public:
  YStepSequencerWindow(YControl* owner, const YString& windowId, const YString& caption, int32_t* count,
                       double* values, YSignalGenerator* generator, YControl* generatorEditor);

  YStepSequencer* Sequencer;
};
