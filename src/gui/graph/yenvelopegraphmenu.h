#pragma once
// The envelope graph's right-click window: the envelope's drawing and grid settings, the
// Locked state and the operations of the points it was opened for, CSV export and import,
// the envelope tools and presets, and the curve type, curvature and smoothing of the points.
//
// The window edits the envelope at once while it is open, so the graph behind it shows
// every change; each edit ends with the envelope's Changed event and a repaint of the owner.
#include <cstdint>
#include <memory>

#include "core/yarray.h"
#include "gui/graph/yenvelopeedits.h"
#include "gui/image/yalphamask.h"
#include "gui/window/ypopupwindow.h"

class YButton;
class YCaptionButton;
class YCheckBox;
class YEnvelopeGraph;
class YGraphEditor;
class YSelector;

// Whatever keeps the "yenvelope" preset buttons of an envelope control alive; the preset
// library makes it.
class YEnvelopeMenuPresets {
 public:
  virtual ~YEnvelopeMenuPresets() = default;
  // The presets of another section from now on (an editor of one kind of curve keeps its
  // own); the buttons stay.
  virtual void SetSection(const YString& section) { static_cast<void>(section); }
};

// Where the preset buttons go and which of them: the presets of graph's envelope, with the
// current preset's name (showPresetName above 0 also offers saving), the Random button of
// its own, and the clipboard's Copy and Paste.
struct YEnvelopePresetRequest {
  YControl* owner = nullptr;
  YEnvelopeGraph* graph = nullptr;
  int32_t showPresetName = 1;
  bool randomButton = false;
  bool clipboard = false;
  // Runs after a preset was loaded, drawn at random or randomized into the graph (none:
  // nothing to run).
  YEventHandler presetArrived;
};

// The choice of a file for the CSV items: the path, or an empty text when the user
// cancelled. For an import, replace comes in true and holds the user's choice.
struct YEnvelopeCsvFileRequest {
  bool save = false;
  YString title;
  YString extensions;
  bool replace = true;
};

class YEnvelopeGraphMenu : public YPopupWindow {
 public:
  // Modal results of the window's own buttons.
  static constexpr int32_t kInsertResult = 10;
  static constexpr int32_t kClearResult = 12;

  // The preset library cannot be included here; it installs a maker that adds the preset
  // buttons to an envelope control (this menu and the envelope editors).
  using PresetsMaker = std::unique_ptr<YEnvelopeMenuPresets> (*)(const YEnvelopePresetRequest& request);
  static PresetsMaker& InstalledPresetsMaker();
  // The file dialog comes with the file selector; without one installed the CSV items say so.
  using CsvFileChooser = YString (*)(YEnvelopeGraphMenu& menu, YEnvelopeCsvFileRequest& request);
  static CsvFileChooser& InstalledCsvFileChooser();
  // Makes the graph's right click open this menu.
  static void InstallAsGraphMenu();

  YEnvelopeGraphMenu(YGraphEditor* ownerControl, YEnvelopeGraph& envelopeGraph, YPoint mousePosition,
                     const YEnvelopePointRefs& points, bool insertAllowed);
  ~YEnvelopeGraphMenu() override;

  // Shows the window at the pointer and carries out Insert points or Clear points when the
  // window closed with one of them.
  void ExecuteMenu();
  // What ExecuteMenu does for a modal result.
  void RunResult(int32_t result);

  // ---- handlers ----

  void OnGlobalChange(YEventArgs* args);
  void OnLockChange(YEventArgs* args);
  void OnSnapUnits(YControlPositionArgs* args);
  // The X (axis 0) or Y units from a chosen popup value: below 3 is automatic.
  void SetSnapUnits(int32_t axis, int32_t units);
  void OnDistribute(YControlPositionArgs* args);
  void OnRandomize(YControlPositionArgs* args);
  void OnInvertX(YControlPositionArgs* args);
  void OnInvertY(YControlPositionArgs* args);
  void OnExportCSV(YControlPositionArgs* args);
  void OnImportCSV(YControlPositionArgs* args);
  // The CSV handlers after the file was chosen; false (and an error box) on failure.
  bool ExportCsvTo(const YString& path);
  bool ImportCsvFrom(const YString& path, bool replace);
  // The tool windows over the menu (yenvelopetools.cpp): an accepted step sequence becomes
  // the envelope and closes the menu with result 1; the expression and audio-level windows
  // change the envelope while they are open.
  void OnStepSequencer(YControlPositionArgs* args);
  void OnExpressionEvaluator(YControlPositionArgs* args);
  void OnAnalyseAudio(YControlPositionArgs* args);
  // The graph's step list as "Stairs" points over the whole X range, in place of every point.
  void ApplyStepSequence();
  void OnCurvatureChange(YEventArgs* args);
  void OnClearCurvature(YControlPositionArgs* args);
  void OnIntegralCurvature(YEventArgs* args);
  void OnLockSidesChange(YEventArgs* args);
  void OnProportionalChange(YEventArgs* args);
  void OnSmoothnessCheckChange(YEventArgs* args);
  void OnClearSmoothing(YControlPositionArgs* args);

  // ---- members ----

  YGraphEditor* owner;
  YEnvelope* envelope;
  YEnvelopeGraph* graph;
  YEnvelopePointRefs targets;
  YPoint mouse;
  int32_t lockedCount = 0;
  YCheckBox* drawingModeBox = nullptr;
  YCheckBox* snapXBox = nullptr;
  YCheckBox* snapYBox = nullptr;
  YCheckBox* lockedBox = nullptr;
  YSelector* curvatureSelector = nullptr;
  YCaptionButton* integralButton = nullptr;
  YCaptionButton* proportionalButton = nullptr;
  YCaptionButton* lockSidesButton = nullptr;
  YCaptionButton* fasterSmoothingButton = nullptr;
  YAlphaMask icons[13];
  std::unique_ptr<YEnvelopeMenuPresets> presets;

 private:
  void Build(bool insertAllowed);
  void OnToolWindowChanged(YEventArgs* args);
  // Bumps the change counter, runs Changed and repaints the owner.
  void Notify();
  void SetPoints(YEnvelopePointSetting setting, int32_t value);
};

// Draws the 48 x 48 picture of a curve type (0..12) into the mask.
void DrawCurveTypeIcon(YAlphaMask& mask, int32_t type);
