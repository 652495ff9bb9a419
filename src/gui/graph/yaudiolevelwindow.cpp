/*
 * Rebuilds the graph's envelope from the peaks of the first channel of a loaded audio file.
 * LoadFile fills samples, hands them to the waveform and runs Analyse, then UpdateView fits the
 * axis and marks to the file's duration. The marks and the Detail knob write startPosition,
 * endPosition and detail, and their change events call Analyse directly. Analyse rewrites the
 * points under the envelope's lock and notifies the graph once the lock is released.
 */
#include "gui/graph/yaudiolevelwindow.h"

#include <algorithm>
#include <cmath>

#include "core/yintlimits.h"
#include "core/ylock.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ydialogbuttons.h"
#include "gui/controls/ytracker.h"
#include "gui/filesel/yfiledialogs.h"
#include "gui/graph/yenvelopegraph.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/ymessagebox.h"

namespace {

YCaptionHandle Caption(const YString& text) {
  YCaptionHandle caption(text, YCaptionHandle::kValueFlags);
  caption.Edit().fontId = 24;
  return caption;
}

// Rounds a time to a frame within 0 to last: 0.5 s at 44100 Hz is frame 22050. The negated test
// also sends NaN to 0, and the upper limit is applied before the cast, so a huge time cannot
// overflow.
int32_t NearestFrame(double seconds, double rate, int32_t last) {
  const double frame = std::nearbyint(seconds * rate);
  if (!(frame > 0)) return 0;
  return frame >= last ? last : static_cast<int32_t>(frame);
}

}  // namespace

YAudioLevelWindow::YAudioLevelWindow(YControl* caller, YEnvelopeGraph* envelopeGraph)
    : YWindowControl(nullptr, YString("SampleLevelAnalyzer")),
      graph(envelopeGraph),
      detailValue(&detail, 0.01, 0.0001, 1.0) {
  YWindowControl* owner = nullptr;
  // The owner stays null when the caller is a help root or its window is not a YWindowControl.
  if (caller != nullptr && !caller->flags.helpRoot) owner = dynamic_cast<YWindowControl*>(caller->window);
  ycontrolwindow::CreateWindow(this, owner, YString("Convert audio level into graph"), 1, YPoint{}, YExtent{1, 1},
                               false);
  if (caller != nullptr) SetStyleFrom(caller);
  detailValue.def = 0.01;
  // The steps are 1/4000 and 1/400 of the 0.9999 between 0.0001 and 1.0.
  detailValue.inc = 0.000249975;
  detailValue.maxinc = 0.00249975;
  timeScale.SetTimeRange(0, 0, 0.1);
  percentScale.SetPercentRange(0, 100, 20);

  AddCloseButton(this);
  auto* top = new YSideLayout(this, YSideLayout::kTop);
  auto* file = new YButton(this, YString("File"), Caption(YString("Load file")),
                           YEventHandler::Make<YControlPositionArgs>(this, &YAudioLevelWindow::LoadFile));
  file->SetHelp(YString("<name>Load file</name> button lets you select an audio file to analyse."));
  top->AddControlDefault(file);
  YKnob* knob = AddKnob(this, Caption(YString("Detail")), YString(), &detailValue, false);
  if (knob != nullptr) {
    knob->changeEvent.AddHandler(this, &YAudioLevelWindow::Analyse);
    knob->SetHelp(YString(
        "<name>Detail</name> controls how the time interval represented by one point. Lower values give more "
        "points and a more exact curve at a higher CPU cost; too many points may give erratic results. Higher "
        "values give a smoother graph."));
  }

  editor = new YGraphEditor(this, YString("Sample"));
  editor->SetCaption(YString("Sample"), 2);
  editor->SetVisible(false);
  // Both marks share one handler, since Analyse reads the two positions afresh on each call.
  for (YTimeMarker* mark : {&startMark, &endMark}) {
    mark->ColorId = 2;
    mark->ChangeEvent.AddHandler(this, &YAudioLevelWindow::Analyse);
  }
  startMark.Name = YString("Start");
  startMark.Value = &startPosition;
  startMark.TagPosition = 0;
  startMark.TagSide = 1;
  endMark.Name = YString("End");
  endMark.Value = &endPosition;
  endMark.TagPosition = 1;
  endMark.TagSide = -1;
  editor->AddGraph(&startMark, true);
  editor->AddGraph(&endMark, true);
  editor->AddGraph(&waveform, false);
  editor->minimalClientSize = YExtent{250, 150};
  editor->SetXFormatter(&YGraphEditor::FormatTimeCallback);
  editor->XAxisScale = &timeScale;
  editor->YAxisScale = &percentScale;
  editor->YRange[0] = -1;
  editor->YRange[1] = 1;
  SetClientControl(editor);
  editor->SetHelp(YString(
      "<name>Sample graph</name> shows the analyzed sample and contains a position marks which control the portion "
      "of the audio to be analyzed."));
}

// The editor was given pointers to graphs that are members of this window. Members die before the
// base class part, so the graphs are taken out while they still exist.
YAudioLevelWindow::~YAudioLevelWindow() {
  if (editor != nullptr) {
    editor->RemoveGraph(&waveform);
    editor->RemoveGraph(&endMark);
    editor->RemoveGraph(&startMark);
  }
  // samples is declared after waveform and is destroyed first, so the waveform must let go of it
  // here.
  waveform.SetSamples(nullptr);
}

// Analyse depends on both conditions: it reads channel 0 and takes the frame count minus one as
// the last index.
bool YAudioLevelWindow::HasAudio() const { return samples.GetChannelCount() >= 1 && samples.GetFrameCount() >= 1; }

void YAudioLevelWindow::LoadFile(YControlPositionArgs* args) {
  static_cast<void>(args);
  try {
    // The old audio goes before the dialog opens, so cancelling leaves the window without audio.
    // The envelope keeps its points in that case, because Analyse is not run.
    samples.Clear();
    waveform.SetSamples(nullptr);
    if (!LoadAudioFileDialog(this, samples, YString("Convert audio level into graph"),
                             YString("SampleLevelAnalyzerLoad"), nullptr, YString())) {
      UpdateView();
      return;
    }
    fileName = samples.FileName;
    waveform.SetSamples(&samples);
    waveform.MarkDirty();
    if (editor != nullptr) editor->Invalidate();
    Analyse();
    UpdateView();
  } catch (const YException& e) {
    ErrorBox(this, Caption(e.message));
    UpdateView();
  }
}

void YAudioLevelWindow::UpdateView() {
  const bool audio = HasAudio();
  if (editor != nullptr) editor->SetVisible(audio);
  if (audio) {
    waveform.SetSamples(&samples);
    waveform.MarkDirty();
    const double rate = samples.GetSampleRate();
    // A rate below 1, or NaN, gives a duration of 0 instead of a division by a useless rate;
    // 441000 frames at 44100 Hz give 10 s.
    const double duration = rate >= 1 ? samples.GetFrameCount() / rate : 0.0;
    if (editor != nullptr) {
      editor->XRange[0] = 0;
      editor->XRange[1] = duration;
    }
    // The marks get the same range as the axis, so their positions and the waveform share one time
    // scale.
    startMark.XRange[1] = duration;
    endMark.XRange[1] = duration;
    timeScale.SetTimeRange(0, duration, 0.1);
  }
  ApplyStyle();
  Relayout();
}

int32_t YAudioLevelWindow::SliceLength(int32_t first, int32_t last) const {
  const double slice = std::nearbyint(detail * samples.GetSampleRate());
  // A detail of 0.01 at 44100 Hz gives 441 samples. Anything below one sample, and NaN, becomes 1,
  // and values too large for 32 bits become kInt32Max.
  int64_t length = slice >= 1 && slice < double{kInt32Max} ? static_cast<int64_t>(slice) : (slice >= 1 ? kInt32Max : 1);
  const int64_t span = static_cast<int64_t>(last) - first;
  // A span of 1000000 frames at length 4 would need 250000 slices, so the length rises to 16 and
  // gives 62500. Rounding up in both divisions keeps the count within the limit.
  if (span > 0 && (span + length - 1) / length > kMaxPoints) length = (span + kMaxPoints - 1) / kMaxPoints;
  return static_cast<int32_t>(length);
}

void YAudioLevelWindow::Analyse(YEventArgs* args) {
  static_cast<void>(args);
  if (!HasAudio() || graph == nullptr || graph->GetEnvelope() == nullptr) return;
  YEnvelope& envelope = *graph->GetEnvelope();
  const double rate = samples.GetSampleRate();
  // A header rate that is no rate at all maps every mark to the first frame: no points.
  const bool usableRate = rate >= 1 && std::isfinite(rate);
  const int32_t frames = samples.GetFrameCount();
  const int32_t last = frames - 1;
  // If the start is not before the end, the loop below adds nothing and the envelope is left
  // without points from the audio.
  const int32_t s = usableRate ? NearestFrame(startPosition, rate, last) : 0;
  const int32_t e = usableRate ? NearestFrame(endPosition, rate, last) : 0;
  const int32_t slice = SliceLength(s, e);
  const float* channel = samples.GetChannel(0);
  {
    // Held from the deletion to the final normalising, so code that takes the same lock never
    // meets a half-built or unscaled envelope.
    YLock lock(envelope.Lock, true, true);
    envelope.DeletePoints(false);
    envelope.BumpChangeCounter();
    const double span = envelope.MaxX - envelope.MinX;
    double peak = 0;
    // The position is 64-bit because adding a slice of up to kInt32Max could overflow 32 bits.
    for (int64_t p = s; p < e; p += slice) {
      // The last slice is cut at the end of the file, not at the end mark: with marks at 0 and
      // 1000 and a slice of 441, the slice from 882 may read up to frame 1322.
      const int32_t n = static_cast<int32_t>(std::min<int64_t>(frames - p, slice));
      // The first point falls on MinX and later ones stay below MaxX, since p is less than e; that
      // also keeps the divisor above zero.
      const double x = static_cast<double>(p - s) * span * (1.0 / (e - s)) + envelope.MinX;
      float level = 0;
      for (int32_t i = 0; i < n; ++i) level = std::max(level, std::fabs(channel[p + i]));
      envelope.AddPoint(YEnvelopePoint(x, level, 0.0));
      peak = std::max(peak, static_cast<double>(level));
    }
    if (envelope.Points.GetCount() > 0) {
      // Scaling needs the overall peak and so waits for a second pass. A peak of 0.5 gives a
      // factor of 2; for silence the floor of 1e-10 avoids dividing by zero and every point lands
      // on MinY.
      const double factor = 1.0 / std::max(peak, 1e-10);
      const double range = envelope.MaxY - envelope.MinY;
      for (YEnvelopePoint* point : envelope.Points) point->y = envelope.MinY + point->y * range * factor;
    }
    envelope.Sort();
    envelope.Normalize();
    envelope.BumpChangeCounter();
  }
  // Owners refresh what they derive from the points only on Changed.
  graph->NotifyEnvelopeChanged();
  if (graph->Owner != nullptr) graph->Owner->Invalidate();
}
