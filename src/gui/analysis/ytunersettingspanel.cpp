/*
 * Builds the tuner's settings window and carries its changes to the engines. The values are bound
 * directly to fields of the display's settings record, so a control edits the record itself and
 * the change handlers only have to bring the engines into line with it. The accuracy box is the
 * exception: it edits a byte that its handler copies into the record. A loaded preset replaces
 * many fields at once, so OnSettingsLoaded performs the work of all the handlers together.
 */
#include "gui/analysis/ytunersettingspanel.h"

#include <cmath>

#include "core/ylock.h"
#include "core/yvalueformat.h"
#include "dsp/analysis/ytuner.h"
#include "dsp/analysis/ytunersettings.h"
#include "gui/analysis/ytunerdisplay.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ycheckbox.h"
#include "gui/controls/ydialogbuttons.h"
#include "gui/controls/ystatic.h"
#include "gui/controls/yswitcher.h"
#include "gui/controls/ytracker.h"
#include "gui/layout/ygridlayout.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/yinformationwindow.h"

namespace {

YString Ascii(const char* text) { return YString::ConstructFromAscii(text); }

// A control built in code measures itself, as a described one does.
template <typename C>
C* Measured(C* control) {
  control->flags.autoMinimalWidth = 1;
  control->flags.autoMinimalHeight = 1;
  return control;
}

// A member of the window's stack: as wide as the window, as high as it needs.
template <typename C>
C* Stacked(C* control) {
  Measured(control)->layoutRatio = {100, 0};
  return control;
}

// The control with its label as one row of the panel, both measuring themselves.
void AddRow(YControl* panel, const char* label, YControl* control) {
  Measured(AddControlWithLabel(panel, Ascii(label), Measured(control)));
}

// Returns the position in the name table, ignoring case, or -1 for an unknown name. That position
// is the number stored in the record and handed to the detector, so reordering the table changes
// the meaning of stored modes.
int32_t FindModeName(const YString& text) {
  for (int32_t i = 0; i < 3; ++i) {
    if (text.CompareNoCase(0, Ascii(kPitchDetectionModeNames[i]), 0, INT32_MAX) == 0) return i;
  }
  return -1;
}

const YEnumType kModeType{"pitchdetectionmode", kPitchDetectionModeNames, 3, 0, FindModeName};

}  // namespace

const YEnumType& GetPitchDetectionModeType() { return kModeType; }

// Clamp runs on the bound variable, so merely creating the value can correct an out-of-range mode
// in the record.
YPitchDetectionModeValue::YPitchDetectionModeValue(int32_t* variable) : YEnumValue(kModeType, variable) {
  def = 0;
  Clamp();
}

// The range starts at -1 so that "no string" is an ordinary step below note 0.
YTunerNoteValue::YTunerNoteValue(int32_t* variable) : YIntValue(variable, 0, -1, 127) {
  inc = 1;
  maxinc = 10;
  Clamp();
}

YString YTunerNoteValue::FormatNote(int32_t note) {
  if (note < 0 || note >= 128) return Ascii("Off");
  YString text = YString::FromInteger(note);
  text.Append(Ascii(" ("));
  text.Append(FormatNoteNumber(note));
  text.Append(Ascii(")"));
  return text;
}

YString YTunerNoteValue::GetText() const { return FormatNote(Get() < 0 ? -1 : Get()); }

YString YTunerNoteValue::FormatValue(double x) {
  const double v = FromNormalized(x);
  // The range is tested before the cast, so an out-of-range number or NaN shows as "Off" instead
  // of being converted. Fractions are cut: 40.7 shows note 40.
  return FormatNote(v >= 0 && v < 128 ? static_cast<int32_t>(v) : -1);
}

void YTunerNoteValue::AddEntryPanels(YEditDialogWindow* dialog) { AddEntryPanelsForNotes(dialog); }

void YTunerSettingsPresets::Store(YArchive& archive) {
  if (settings != nullptr) settings->Store(archive);
}

// The function-local static is set up on first use, so a module may install its maker from its own
// static initialisation, whatever the order. The panel reads it only while being constructed; a
// maker installed later has no effect on a panel that already exists.
YTunerPresetBarMaker& TunerPresetBarMaker() {
  static YTunerPresetBarMaker maker = nullptr;
  return maker;
}

YTunerSettingsPanel::YTunerSettingsPanel(YTunerDisplay* owner)
    : YWindowControl(nullptr, Ascii("TunerSettings")),
      display(owner),
      settings(owner->settings),
      presetTarget(owner->settings) {
  guiModule = owner->guiModule;
  flags.autoMinimalWidth = 1;
  flags.autoMinimalHeight = 1;
  // The cast gives null when the display's window is not a YWindowControl.
  ycontrolwindow::CreateWindow(this, dynamic_cast<YWindowControl*>(owner->window), Ascii("Tuner settings"), 1,
                               YPoint{}, YExtent{}, true);
  style = owner->GetStyle();

  // The maker receives a panel still under construction: settings and presetTarget are ready, but
  // the values and controls created below are still null.
  if (TunerPresetBarMaker() != nullptr) presetBar = TunerPresetBarMaker()(this);
  Measured(AddCloseButton(this));

  // The base frequency: held to the knob's range when the panel is made.
  baseFrequency = new YDoubleValue(&settings->BaseFrequency, 440, 400, 480);
  baseFrequency->def = 440;
  // The 80 Hz range times 0.00025 makes a step of 0.02 Hz.
  baseFrequency->inc = (480.0 - 400.0) * 2.5e-4;
  baseFrequency->maxinc = 0.2;
  baseFrequency->SetFormat(YShortString("{0.2} Hz"));
  baseFrequency->Clamp();
  auto* stack = new YLinearLayout(this, YLinearLayout::kColumn);
  baseKnob = CreateKnob(this, "Base frequency", Ascii("BaseFrequency"), baseFrequency, true);
  baseKnob->SetHelp(
      Ascii("<name>Base frequency</name> defines the pitch standard, the predefined middle A frequency, which is "
            "normally 440Hz, but you may want to define it differently for specific musical purposes."));
  // Room for the knob itself between its label and its value.
  baseKnob->minimalClientSize = {64, 64};
  stack->AddControl(Stacked(baseKnob));

  tunerPanel = Stacked(new YPanel(this, Ascii("Tuner"), true));
  tunerPanel->SetCaption(Ascii("Tuner settings"), 2);
  stack->AddControl(tunerPanel);
  // Loaded before the box is bound to it. The box keeps working on this member, so the record's
  // flag must be copied here again whenever it changes elsewhere.
  highAccuracy = settings->HighAccuracy ? 1 : 0;
  auto* below = new YSideLayout(tunerPanel, YSideLayout::kBottom);
  accuracyBox = new YCheckBox(tunerPanel, Ascii("HighAccuracy"),
                              YCaptionHandle(Ascii("High accuracy detector"), YCaptionHandle::kValueFlags),
                              YBoundBool::Bind(&highAccuracy));
  below->AddControl(Measured(accuracyBox));
  accuracyBox->changeEvent.AddHandler(this, &YTunerSettingsPanel::OnAccuracyChanged);
  new YGridLayout(tunerPanel, 2);
  detectionMode = new YPitchDetectionModeValue(&settings->PitchDetectionMode);
  modeSwitcher = new YSwitcher(tunerPanel, Ascii("PitchDetectionMode"), detectionMode, true, true);
  AddRow(tunerPanel, "Pitch detection mode", modeSwitcher);
  modeSwitcher->changeEvent.AddHandler(this, &YTunerSettingsPanel::OnDetectionChanged);
  // The group stays visible but disabled when the display has no single-pitch engine; the string
  // group below follows the same rule for its own engine.
  tunerPanel->SetEnabled(display->pitchTracker != nullptr);

  stringPanel = Stacked(new YPanel(this, Ascii("Tuner"), true));
  stringPanel->SetCaption(Ascii("PolyTuner settings"), 2);
  stack->AddControl(stringPanel);
  new YGridLayout(stringPanel, 2);
  // notes and noteButtons have eight entries, so kStrings must not grow beyond that without
  // enlarging them. Names and labels count from 1 while the record counts from 0: Note[0] is shown
  // as "Note 1".
  for (int32_t i = 0; i < YTunerSettings::kStrings; ++i) {
    YString number = YString::FromInteger(i + 1);
    notes[i] = new YTunerNoteValue(&settings->Note[i]);
    YString buttonName = Ascii("Note");
    buttonName.Append(number);
    noteButtons[i] = new YValueButton(stringPanel, buttonName, notes[i], true);
    YString label = Ascii("Note ");
    label.Append(number);
    Measured(AddControlWithLabel(stringPanel, label, Measured(noteButtons[i])));
    noteButtons[i]->changeEvent.AddHandler(this, &YTunerSettingsPanel::OnNoteChanged);
  }
  stringPanel->SetEnabled(display->stringTuner != nullptr);
  // The window opens at the size its contents need.
  SetCaptionType(2);
  // Styling and sizing come last, once every row exists, because the window's size is taken from
  // its contents.
  ApplyStyle();
  SetSizeLimited(0, 0);
}

YTunerSettingsPanel::~YTunerSettingsPanel() {
  // The bar's buttons are children of this window and go with it: the manager goes first.
  delete presetBar;
  presetBar = nullptr;
}

// Copies the detector's part of the record into the running detector. The lock is held until the
// function returns, so other holders of tunerLock never meet new limits combined with an old bin
// range or mode.
void YTunerSettingsPanel::ApplyDetector() {
  YTunerPitchTracker* tracker = display->pitchTracker;
  if (tracker == nullptr) return;
  YLock guard(&tracker->tunerLock, true, true);
  YPitchDetector& detector = tracker->detector;
  detector.minimumFrequency = settings->MinFrequency;
  detector.maximumFrequency = settings->MaxFrequency;
  // Must follow both limits, since the bin range is derived from them.
  detector.UpdateBinRange();
  // The frame count is worked out again only if the time really changed; differences under 1e-10
  // count as equal.
  if (std::fabs(settings->Stabilization - detector.stabilityTime) >= 1e-10) {
    detector.stabilityTime = settings->Stabilization;
    detector.UpdateFrameCount();
  }
  detector.mode = settings->PitchDetectionMode;
}

void YTunerSettingsPanel::OnSettingsLoaded(YEventArgs* args) {
  static_cast<void>(args);
  // The check box shows the byte, not the record, so without this copy it would keep its state
  // from before the load.
  highAccuracy = settings->HighAccuracy ? 1 : 0;
  if (YTunerPitchTracker* tracker = display->pitchTracker) {
    ApplyDetector();
    // The rate itself is unchanged; setting it again makes the tracker rework its frame length for
    // the loaded accuracy.
    tracker->SetSampleRate(tracker->detector.sampleRate);
  }
  if (display->stringTuner != nullptr) display->stringTuner->UpdateNoteFrequencies();
  // The controls read their bound values when they paint.
  Invalidate();
}

void YTunerSettingsPanel::OnDetectionChanged(YEventArgs* args) {
  static_cast<void>(args);
  // The switcher has already written the mode into the record through its bound value, so copying
  // the record to the detector is enough.
  ApplyDetector();
}

void YTunerSettingsPanel::OnAccuracyChanged(YEventArgs* args) {
  static_cast<void>(args);
  // The record must be updated before the tracker is told, because the frame length depends on
  // this flag.
  settings->HighAccuracy = highAccuracy != 0;
  if (YTunerPitchTracker* tracker = display->pitchTracker) tracker->SetSampleRate(tracker->detector.sampleRate);
}

// Shared by all the note buttons: the frequencies are updated from the record as a whole, so the
// handler need not know which note changed.
void YTunerSettingsPanel::OnNoteChanged(YEventArgs* args) {
  static_cast<void>(args);
  if (display->stringTuner != nullptr) display->stringTuner->UpdateNoteFrequencies();
}
