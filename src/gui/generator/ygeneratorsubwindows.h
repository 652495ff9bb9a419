#pragma once
// The windows the signal generator's editor opens: the advanced settings, the harmonics
// generator, the custom shape editor and the step sequencer. Each is a top-level window
// owned by the editor's window; the first two hold the controls whose handlers
// ygeneratorwindows.h defines, as the window's client, with their own preset sections.
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/analysis/yscale.h"
#include "gui/controls/ycheckbox.h"
#include "gui/generator/ygeneratorpresets.h"
#include "gui/graph/ycustomshapeeditor.h"
#include "gui/graph/yenvelopeeditor.h"
#include "gui/graph/ygeneratorwindows.h"
#include "gui/graph/ystepsequencer.h"
#include "gui/window/ywindowsystem.h"
#include "plugin/yvalue.h"

class YEnvelopeEditorGraph;
class YGraphEditor;
class YKnob;

// Values of these windows: every increment is (max - min) x 2.5e-4, its maximum ten times
// that, and the bound setting is clamped into the range when the window is built.
void PrepareWindowValue(YDoubleValue& value, double defaultValue);

class YSignalGeneratorAdvancedWindow : public YWindowControl {
 public:
  YSignalGeneratorAdvancedWindow(YSignalGenerator& edited, YControl* ownerEditor);
  ~YSignalGeneratorAdvancedWindow() override;

  YSignalGenerator& generator;
  YControl* editor;
  // The handlers, the custom-sample group and the presets' target; the window's client.
  YGeneratorSettingsWindow* settings = nullptr;
  std::unique_ptr<YGeneratorPresetBar> presets;
  YCheckBox* showPosition = nullptr;
  YControl* transformations = nullptr;
  YEnvelopeEditorGraph* transform = nullptr;
  YEnvelopeEditorGraph* amplitudeTransform = nullptr;
  // Mirrors of the generator's bools for the check boxes and the caption buttons.
  bool showPositionFlag = false;

 private:
  // What a control of the window does on a change beside telling the window.
  struct Binding {
    const void* control;
    bool toWindow;
    bool commit;
    int32_t setting;
    int32_t harmonic;
  };
  const Binding* FindBinding(const void* control) const;
  void OnCommit(YEventArgs* args);
  void OnForward(YEventArgs* args);
  void OnShapeOperations(YEventArgs* args);
  void OnLoadClicked(YControlPositionArgs* args);
  void OnClearClicked(YControlPositionArgs* args);
  // A knob or value button of a panel; forwarded (when setting >= 0) to that setting's event.
  YControl* AddValue(YControl* panel, bool knob, const char* name, const char* caption, YDoubleValue* value,
                     int32_t setting);

  std::vector<Binding> bindings_;
};

class YHarmonicsGeneratorWindow : public YWindowControl {
 public:
  YHarmonicsGeneratorWindow(YSignalGenerator& edited, YControl* ownerEditor);
  ~YHarmonicsGeneratorWindow() override;

  YSignalGenerator& generator;
  YControl* editor;
  YHarmonicGeneratorWindow* content = nullptr;
  std::unique_ptr<YGeneratorPresetBar> presets;
  YScale percentScale;

 private:
  void OnRegenerate(YEventArgs* args);
  void OnAnalyze(YEventArgs* args);
  void OnNewSeedClicked(YControlPositionArgs* args);
  void OnFileClicked(YControlPositionArgs* args);
  void OnGroupChanged(YEventArgs* args);

  struct KnobSetting {
    YControl* knob;
    YGeneratorSetting setting;
  };
  std::vector<KnobSetting> knobSettings_;
};

// The custom shape's editor: the envelope editor on the generator's CustomShape over the
// cycles 1 to 5, its extra scale holding bars and beats as the X axis, with presets of its
// own section "YOscillatorCustomShape".
class YSignalShapeEditor : public YCustomShapeEditor {
 public:
  YSignalShapeEditor(YControl* ownerEditor, YSignalGenerator& edited);
  ~YSignalShapeEditor() override;

  YSignalGenerator& generator;
};

// The step sequencer of the generator's steps in a window of its own; the sequencer's
// changes are the window's.
class YGeneratorStepSequencerWindow : public YStepSequencerWindow {
 public:
  YGeneratorStepSequencerWindow(YControl* ownerEditor, YSignalGenerator& edited);

  YSignalGenerator& generator;

 private:
  void OnSequencerChanged(YEventArgs* args);
};
