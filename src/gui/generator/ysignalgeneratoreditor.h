#pragma once
// The control that edits one signal generator of its own, on two pages that follow the
// generator's mode: Normal (the shape knobs, the shape buttons, the shape view and the
// doors to the custom shape, the step sequencer and the advanced settings) and Harmonics
// (the harmonic count, the harmonics generator and the level and phase bars). It carries the
// generator's preset bar and keeps the generator's settings in its window state.
//
// An edit commits and renders the generator at once, unless a modulator exposes the
// generator for assignment: then the editor only marks it and posts its SettingsChanged, so
// that the owner renders on its own schedule.
#include <cstdint>
#include <memory>

#include "gui/controlbase/ycontrol.h"
#include "gui/generator/ygeneratorpresets.h"
#include "gui/graph/yvaluebargraph.h"
#include "gui/image/yalphamask.h"
#include "gui/image/ybitmap.h"
#include "gui/layout/ysignalshapevalue.h"
#include "plugin/yvalue.h"

class YButton;
class YLayout;
struct YEnvelopeChangeArgs;
class YGraphEditor;
class YKnob;
class YPopupMenu;
class YSignalGenerator;
class YSignalShapeView;
class YSignalGeneratorAdvancedWindow;
class YHarmonicsGeneratorWindow;
class YSignalShapeEditor;
class YGeneratorStepSequencerWindow;
class YValueButton;

// The harmonic-number axis of the bar editors: Count + 1 marks, "0" at 0 to Count at 1.
class YHarmonicNumberScale : public YScale {
 public:
  void Rebuild(int32_t count);
};

class YSignalGeneratorEditor : public YControl {
 public:
  static constexpr int32_t kShapeCount = 16;
  // The shape buttons' shape indices: sine, triangle, rectangle, saw.
  static constexpr int32_t kButtonShapes[4] = {5, 1, 11, 13};

  YSignalGeneratorEditor(YControl* parent, const YString& name);
  ~YSignalGeneratorEditor() override;

  uint8_t GetPlasticFlags() override { return 3; }
  void UpdateGeometry() override;
  void Actualise() override;
  void PrepareForManual() override;
  bool SaveWindowState(YXmlItem& state) override;
  void LoadWindowState(const YXmlItem& state) override;
  // The control's help followed by the named text "F_SignalGenerator", as attribute "info".
  void StoreHelpInfo(YXmlItem& item) const;
  bool HasHelpPage() const { return true; }
  // The Harmonics page as a sub-window section (shown on the converted shape), then the
  // Normal page again, left uncommitted.
  void WriteManualSection(YManualWriter& writer) override;

  // ---- the handlers ----

  void ApplyEdit(YEventArgs* args = nullptr);
  void OnGeneratorPresetLoaded(YEventArgs* args = nullptr);
  void CallActualise(YEventArgs* args = nullptr);
  void OnModeButton(YEventArgs* args);
  void OnConvertToHarmonics(YControlPositionArgs* args = nullptr);
  void OnShapeButton(YControlPositionArgs* args);
  void ToggleAdvancedWindow(YControlPositionArgs* args = nullptr);
  void ToggleHarmonicsGenerator(YControlPositionArgs* args = nullptr);
  void ToggleShapeEditor(YControlPositionArgs* args = nullptr);
  void ToggleStepSequencer(YControlPositionArgs* args = nullptr);
  void OnHarmonicsCount(YEventArgs* args = nullptr);
  void OnHarmonicsGraph(YBarIndexArgs* args = nullptr);
  void OnRandomHarmonics(YControlPositionArgs* args = nullptr);
  void OnPresetsButton(YControlPositionArgs* args = nullptr);
  void OnRandomizeButton(YControlPositionArgs* args = nullptr);
  // The view's right click and the Shape knob's double click: with Ctrl the phase back to
  // 0, else the menu of the sixteen basic shapes.
  void OnShapeMenu(YControlPositionArgs* args = nullptr);
  void OnShapeMenuSelect(YEventArgs* args);
  // A shape chosen by command value; values outside 0 .. 99 are no choice.
  void SelectShape(int64_t value);

  // With a ParameterOwner, its Shape, EnvelopeDepth, StepDepth and Smoothness parameters
  // are bound to the four knobs, which then show them.
  void AttachOwnerParameters();
  // The mode buttons, the pages and Convert follow the generator's mode.
  void RefreshModeControls();
  void RebuildHarmonicsScale();
  // A shared caption of a text with the bitmap as its icon at placement (0 right of the text,
  // 1 left, 2 below, 3 above).
  static YCaptionHandle MakeTextBitmapCaption(const YString& text, YBitmap* bitmap, int32_t placement);
  // The picture of basic shape i, drawn at the first opening of the menu.
  const YBitmap& GetShapePicture(int32_t i);

  std::unique_ptr<YSignalGenerator> generator;
  YSignalShapeValue shapeValue;
  YPercentValue customValue;
  YPercentValue stepValue;
  YPercentValue smoothValue;
  YIntValue harmonicCountValue;
  YSignalGeneratorPresets presetTarget;
  std::unique_ptr<YGeneratorPresetBar> presets;

  YButton* modeShape = nullptr;
  YButton* modeHarmonics = nullptr;
  YButton* convertButton = nullptr;
  YControl* normalPage = nullptr;
  YControl* harmonicsPage = nullptr;
  YKnob* shapeKnob = nullptr;
  YKnob* customKnob = nullptr;
  YKnob* stepKnob = nullptr;
  YKnob* smoothKnob = nullptr;
  YSignalShapeView* view = nullptr;
  YButton* shapeButtonControls[4] = {};
  YValueButton* harmonicCountButton = nullptr;
  YGraphEditor* magnitudesEditor = nullptr;
  YGraphEditor* phasesEditor = nullptr;
  YHarmonicsGraphs harmonicsGraphs;
  YHarmonicNumberScale harmonicsScale;
  // Sine, triangle, rectangle and saw for the shape buttons, 32 x 22.
  YAlphaMask shapeMasks[4];
  YBitmap shapePictures[kShapeCount];
  bool shapePictureMade[kShapeCount] = {};
  YPopupMenu* shapeMenu = nullptr;

  YSignalGeneratorAdvancedWindow* advancedWindow = nullptr;
  YHarmonicsGeneratorWindow* harmonicsWindow = nullptr;
  YSignalShapeEditor* shapeEditor = nullptr;
  YGeneratorStepSequencerWindow* stepSequencer = nullptr;

 private:
  void Build();
  YControl* BuildNormalPage();
  YControl* BuildHarmonicsPage();
  YKnob* MakeKnob(YControl* parent, const char* name, const char* label, YValue* value, const char* help);
  void AddPageButtons(YControl* container, YLayout* layout);
  YButton* AddEditButton(YControl* container, const char* icon, const char* help,
                         void (YSignalGeneratorEditor::*handler)(YControlPositionArgs*));
  void OnMagnitudeBar(YBarIndexArgs* args);
  void OnPhaseBar(YBarIndexArgs* args);
  void OnEnvelopeChanged(YEnvelopeChangeArgs* args);
  void OnKnobChanged(YEventArgs* args);
  void OnViewChanged(YEventArgs* args);
  void RepaintView(YEventArgs* args);
  // The edit in the generator's way: handed to an assignable owner, else committed and
  // rendered.
  void CommitOrHandOver();
  // Marks the generator for its owner's render (with the harmonics to generate again when
  // asked) and posts SettingsChanged once.
  void HandToOwner(bool harmonics);
  void DeleteShapeMenu();
  // The manual export of the buttons that open windows: a temporary window for the same
  // generator, written as a sub-window section and destroyed. Unless the manual's mode
  // leaves sub-windows out.
  void ConnectManualExport(YButton* button, void (YSignalGeneratorEditor::*handler)(YEventArgs*));
  void ExportAdvancedWindow(YEventArgs* args);
  void ExportHarmonicsGenerator(YEventArgs* args);
  void ExportShapeEditor(YEventArgs* args);
  void ExportStepSequencer(YEventArgs* args);
  template <typename W>
  void ToggleKeptWindow(W*& window);
  template <typename W>
  void ToggleFreshWindow(W*& window);
};

// Registers the GUI type "signalgeneratoreditor".
class YGuiTypeRegistry;
void RegisterSignalGeneratorEditorCreator(YGuiTypeRegistry& registry);
