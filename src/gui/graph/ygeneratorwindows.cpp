/*
 * Turns the control events of two windows into edits of one YSignalGenerator that both hold by
 * reference and neither owns. In the settings window a change commits the settings and then
 * updates the table; loading or clearing a sample and loading a preset also refresh the controls
 * and post the window's change event. In the harmonics window the handlers end in
 * RefreshHarmonics, which generates the edited harmonics, marks them pending, posts
 * SettingsChanged and redraws. Which sample controls are visible there follows from whether
 * SourceSample holds frames, so UpdateSampleControls has to run after that buffer changes.
 */
#include "gui/graph/ygeneratorwindows.h"

#include "core/yexception.h"
#include "core/yrandom.h"
#include "generator/audio/ysamples.h"
#include "generator/ysignalgenerator.h"
#include "gui/controls/yedit.h"
#include "gui/filesel/yfiledialogs.h"
#include "gui/window/ymessagebox.h"
#include "io/yarchive.h"

namespace {

void ShowError(YControl* window, const YException& e) {
  ErrorBox(window, YCaptionHandle(e.message, YCaptionHandle::kValueFlags));
}

// Both counts are tested, so a buffer that has channels but no frames counts as empty too.
bool HasFrames(const YSamples& samples) { return samples.GetChannelCount() >= 1 && samples.GetFrameCount() >= 1; }

void Commit(YSignalGenerator& generator) {
  generator.CommitSettings();
  generator.UpdateTable();
}

}  // namespace

// ---- settings window ----

YGeneratorSettingsWindow::YGeneratorSettingsWindow(YControl* owner, const YString& controlName, YSignalGenerator& edited)
    : YControl(owner, controlName), generator(edited) {}

YGeneratorSettingsWindow::~YGeneratorSettingsWindow() { customSampleControls.Clear(); }

void YGeneratorSettingsWindow::OnSettingsChanged() { Commit(generator); }

// Loading a sample, clearing it and loading a preset all end here. SampleLoaded is read after the
// commit, and the event goes to the global queue instead of running inside this call, so the
// handlers find the controls already enabled and laid out.
void YGeneratorSettingsWindow::ApplyGeneratorChange() {
  Commit(generator);
  customSampleControls.SetEnabled(generator.SampleLoaded);
  Relayout();
  YEventArgs args;
  args.sender = this;
  changeEvent.Post(&GlobalEventQueue, &args);
}

void YGeneratorSettingsWindow::OnLoadSample() {
  // The dialog fills a local buffer and the generator is handed it after the dialog reports
  // success, so a cancelled dialog returns with the generator's custom sample untouched.
  YSamples sample;
  try {
    if (!LoadAudioFileDialog(this, sample, YString("Load a custom sample"), YString("AudioFileAnalysis"), nullptr,
                             YString())) {
      return;
    }
    generator.SetCustomSample(sample);
    ApplyGeneratorChange();
  } catch (const YException& e) {
    ShowError(this, e);
  }
}

void YGeneratorSettingsWindow::OnClearSample() {
  try {
    generator.ClearCustomSample();
    ApplyGeneratorChange();
  } catch (const YException& e) {
    ShowError(this, e);
  }
}

void YGeneratorSettingsWindow::OnHarmonicChanged(int32_t knob) {
  // Knobs come in pairs, so halving the number gives the harmonic's index and the remainder picks
  // the event. Knob 5 gives index 2 and, being odd, raises HarmonicPhaseChanged; knob 4 gives the
  // same index with HarmonicLevelChanged. Numbers outside 0 to 13 are ignored.
  if (knob < 0 || knob >= 14) return;
  YGeneratorIndexArgs args;
  args.sender = this;
  args.index = knob / 2;
  if (knob % 2 == 0) {
    generator.HarmonicLevelChanged.ExecuteImmediately(&args);
  } else {
    generator.HarmonicPhaseChanged.ExecuteImmediately(&args);
  }
}

bool YGeneratorSettingsWindow::SavePreset(YXmlItem& element, int32_t number, YControl* promptOwner, bool skipPrompt,
                                          const YString& suggestedName) {
  // The base class decides whether a preset is saved at all; when it returns false, nothing of the
  // generator's shape is written to the element.
  if (!YControl::SavePreset(element, number, promptOwner, skipPrompt, suggestedName)) return false;
  YArchive archive{YArchive::Storing, &element};
  generator.StoreShape(archive);
  return true;
}

bool YGeneratorSettingsWindow::LoadPreset(YXmlItem& tree, YControl* presetWindow) {
  static_cast<void>(presetWindow);
  // StoreShape serves both directions: SavePreset passes the Storing flag, while 0 here makes the
  // same call read. A field added to it is therefore handled for saving and loading alike, and
  // both must keep the same order of meaning.
  YArchive archive{0, &tree};
  generator.StoreShape(archive);
  ApplyGeneratorChange();
  return true;
}

// ---- harmonics generator window ----

YHarmonicGeneratorWindow::YHarmonicGeneratorWindow(YControl* owner, const YString& controlName, YSignalGenerator& edited,
                                                   YControl* opener)
    : YControl(owner, controlName), generator(edited), openedBy(opener) {
  // The marker works on the generator's own field through a pointer, so the generator has to
  // outlive this window.
  positionMarker.Value = &generator.SamplePosition;
  positionMarker.ChangeEvent.AddHandler(this, &YHarmonicGeneratorWindow::OnAnalysisChanged);
}

YHarmonicGeneratorWindow::~YHarmonicGeneratorWindow() = default;

void YHarmonicGeneratorWindow::ShowSamples(YWaveformGraph& graph, YSamples& samples, YControl* view) {
  graph.SetSamples(&samples);
  if (view != nullptr) view->Invalidate();
}

// Brings the harmonics, the pending flags and the display in line with the generator's current
// fields. With commit false just CommitSettings is left out; the event, the redraw and the notice
// to the opener still happen.
void YHarmonicGeneratorWindow::RefreshHarmonics(bool commit) {
  generator.GenerateHarmonics(generator.EditedHarmonics);
  // Both flags are raised before the event is posted, so they are already set when a queued
  // handler starts to act on it.
  generator.UpdatePending.store(1, std::memory_order_relaxed);
  generator.HarmonicsPending.store(1, std::memory_order_relaxed);
  YEventArgs args;
  args.sender = &generator;
  generator.SettingsChanged.PostIfNonePending(&GlobalEventQueue, &args);
  if (commit) generator.CommitSettings();
  if (logView != nullptr) logView->SetText(generator.AnalysisMessage);
  ShowSamples(periodGraph, generator.PeriodSample, periodView);
  if (openedBy != nullptr) {
    openedBy->Invalidate();
    ExecuteOnChange(openedBy);
  }
}

void YHarmonicGeneratorWindow::UpdateSampleControls() {
  const bool loaded = HasFrames(generator.SourceSample);
  // The ratio knob has a wider condition than the other controls: it also shows while
  // SampleAvailable is set, even if SourceSample has no frames.
  if (sampleRatioKnob != nullptr) sampleRatioKnob->SetVisible(loaded || generator.SampleAvailable);
  // The cast gives the three list entries one type; without it the list of YControl and YEdit
  // pointers would not compile.
  for (YControl* view : {sampleView, periodView, static_cast<YControl*>(logView)}) {
    if (view != nullptr) view->flags.visible = loaded ? 1 : 0;
  }
  if (averagingKnob != nullptr) averagingKnob->SetVisible(loaded);
  if (detectionModeControl != nullptr) detectionModeControl->SetVisible(loaded);
  if (loaded) {
    sampleGraph.SetSamples(&generator.SourceSample);
    if (HasFrames(generator.PeriodSample)) periodGraph.SetSamples(&generator.PeriodSample);
  }
  ApplyStyle();
  Relayout();
}

void YHarmonicGeneratorWindow::OnGeneratorChanged() {
  // A knob of a generator whose modulator exposes it for assignment commits through the
  // parameter instead.
  RefreshHarmonics(generator.ParameterOwner == nullptr || !generator.Assignable);
}

void YHarmonicGeneratorWindow::OnNewSeed() {
  generator.Seed = YRandom::ToSeed(YRandom::DrawOf(YRandom::AdvanceShared()));
  RefreshHarmonics(true);
}

void YHarmonicGeneratorWindow::OnAnalysisChanged(YEventArgs* args) {
  static_cast<void>(args);
  // The analysis comes first because RefreshHarmonics then generates the harmonics and shows the
  // message and the period buffer.
  generator.AnalyzeSample();
  RefreshHarmonics(true);
}

void YHarmonicGeneratorWindow::OnLoadAnalysisFile() {
  try {
    // Unlike OnLoadSample, this loads straight into the generator's buffer. A failure can
    // therefore leave the buffer changed, which is why the error path updates the controls as
    // well.
    if (!LoadAudioFileDialog(this, generator.SourceSample, YString("Analyse audio file"),
                             YString("AudioFileAnalysis"), nullptr, YString())) {
      return;
    }
    // The path is kept beside the samples because ReloadSourceSample reads the file again from it
    // after a preset is loaded.
    generator.SampleFilePath = generator.SourceSample.FileName;
    ShowSamples(sampleGraph, generator.SourceSample, sampleView);
    RefreshHarmonics(true);
    UpdateSampleControls();
  } catch (const YException& e) {
    ShowError(this, e);
    UpdateSampleControls();
  }
}

bool YHarmonicGeneratorWindow::SavePreset(YXmlItem& element, int32_t number, YControl* promptOwner, bool skipPrompt,
                                          const YString& suggestedName) {
  if (!YControl::SavePreset(element, number, promptOwner, skipPrompt, suggestedName)) return false;
  YArchive archive{YArchive::Storing, &element};
  generator.StoreHarmonicGenerator(archive);
  return true;
}

bool YHarmonicGeneratorWindow::LoadPreset(YXmlItem& tree, YControl* presetWindow) {
  static_cast<void>(presetWindow);
  YArchive archive{0, &tree};
  generator.StoreHarmonicGenerator(archive);
  // The settings are read before the file they name, and the visibility is worked out last, from
  // the buffer that results.
  ReloadSourceSample();
  RefreshHarmonics(true);
  UpdateSampleControls();
  Relayout();
  return true;
}

void YHarmonicGeneratorWindow::ReloadSourceSample() {
  if (generator.SampleFilePath.IsEmpty()) {
    generator.SourceSample.Clear();
    return;
  }
  try {
    generator.SourceSample.LoadFile(generator.SampleFilePath);
  } catch (const YException&) {
    // A file that went away since the settings were saved just leaves no sample to show.
  }
}

void YHarmonicGeneratorWindow::Randomize() {
  generator.RandomizeHarmonicGenerator(1.0);
  generator.GenerateHarmonics(generator.EditedHarmonics);
  // Emptying the buffer before UpdateSampleControls hides the sample, period and log views with
  // the averaging and detection controls, since random settings no longer describe a loaded
  // sample.
  generator.SourceSample.Clear();
  UpdateSampleControls();
  RefreshHarmonics(true);
  Relayout();
}
