// The tuner scene: three tuner displays painted by the embedded default style, fed with
// generated audio at 48 kHz: the single pitch of a 441 Hz sine (A4, a few cents sharp), the
// strings of a plucked-like chord of E2, A2 (a little flat) and D3 (sharp), each tone with
// all the harmonics the string tuner checks, in rows, and the same chord in columns; below them two of the editor's polyphonic tuners, which hold both
// engines: one hears all six strings and shows them, the other hears three (G3, B3, E4) and
// falls back to the single pitch; at the bottom a sonogram of a rising tone, and at the right
// the strings display's settings panel. What the engines found goes to stderr.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "dsp/analysis/ytuner.h"
#include "gui/analysis/ysonogram.h"
#include "gui/analysis/ytunercontrol.h"
#include "gui/analysis/ytunerdisplay.h"
#include "gui/analysis/ytunersettingspanel.h"
#include "gui/image/ybitmap.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ystandinwindow.h"
#include "gui/draw/ydrawer.h"
#include "gui/layout/ysidelayout.h"
#include "gui/style/ytexturedstyle.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "scenes.h"

namespace {

constexpr int32_t kWidth = 960;
constexpr int32_t kHeight = 620;
constexpr double kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// Decaying tones with a few harmonics each (three unless told), one second long.
std::vector<float> Chord(std::initializer_list<double> frequencies, int32_t harmonics = 3) {
  std::vector<float> samples(static_cast<size_t>(kRate));
  for (size_t n = 0; n < samples.size(); ++n) {
    const double t = static_cast<double>(n) / kRate;
    double v = 0;
    for (double f : frequencies) {
      for (int32_t h = 1; h <= harmonics; ++h) v += std::sin(2 * kPi * f * h * t) / h;
    }
    samples[n] = static_cast<float>(0.2 * v * std::exp(-t));
  }
  return samples;
}

void Feed(YOverlapFrame& engine, const std::vector<float>& samples) {
  for (size_t at = 0; at < samples.size(); at += 512) {
    const auto count = static_cast<int32_t>(std::min<size_t>(512, samples.size() - at));
    engine.AddSamples(samples.data() + at, count);
  }
}

// The first half second, as the plug-in's taps hand a mono source to the editor's tuner.
void Feed(YTunerControl& engines, const std::vector<float>& samples) {
  for (size_t at = 0; at + 512 <= samples.size() / 2; at += 512) {
    float* channels[1] = {const_cast<float*>(samples.data() + at)};
    engines.Process(channels, 512, 1);
  }
}

double NoteFrequency(int32_t note) { return 440.0 * std::exp2((note - 69) / 12.0); }

// A tone rising from 50 Hz to 10 kHz over the rows, as display spectra with a peak and a
// gentle slope of noise.
class SweepSonogram : public Sonogram {
 public:
  void FetchValues(float* stepValues) override {
    const double centre = 1023.0 * (std::log10(50.0 * std::pow(200.0, row / 149.0)) - std::log10(20.0)) / 3.0;
    for (int32_t i = 0; i < kPoints; ++i) {
      const double d = (i - centre) / 12.0;
      stepValues[i] = static_cast<float>(std::exp(-d * d) + 0.003 * (1.0 + 0.5 * std::sin(i * 0.37 + row)));
    }
    ++row;
  }
  int32_t row = 0;
};

// Paints the sonogram into the lower part of the window after the controls.
class SonogramControl : public YControl {
 public:
  SonogramControl(YControl* parentControl, const YString& controlName) : YControl(parentControl, controlName) {
    controlType = kControlDisplay;
    minimalClientSize = {900, 150};
    // The analyzer's usual display floor.
    sonogram.floorDb = -60;
  }
  // The first paint makes the ring; the frames then come as the audio thread would send them.
  void Paint(YDrawer& drawer) override {
    SonogramView view{clientRect, 0.0, 1.0};
    sonogram.Paint(view, drawer);
    for (int32_t i = 0; i < 150; ++i) sonogram.OnFrame();
    sonogram.Paint(view, drawer);
  }
  SweepSonogram sonogram;
};

}  // namespace

void DrawTuner(YBitmap& bitmap) {
  ygpu::Settings().Enable = 0;
  YHeadlessWindowSystem windows;
  YTexturedStyle style;
  LoadDemoStyle(style, 1);

  YTunerPitchTracker pitch;
  pitch.SetSampleRate(kRate);
  Feed(pitch, Chord({441.0}));
  YTuner rows;
  YTuner columns;
  const double e2 = 440.0 * std::exp2((40 - 69) / 12.0);
  const double a2 = 440.0 * std::exp2((45 - 69 - 0.1) / 12.0);
  const double d3 = 440.0 * std::exp2((50 - 69 + 0.15) / 12.0);
  for (YTuner* tuner : {&rows, &columns}) {
    tuner->SetSampleRate(kRate);
    tuner->UpdateNoteFrequencies();
    Feed(*tuner, Chord({e2, a2, d3}, 6));
  }

  // The editor's polyphonic tuners, six strings and three (harmonics up to the sixth, so the
  // string tuner sees the four it checks of each).
  YTunerControl sixStrings;
  YTunerControl threeStrings;
  sixStrings.SetupDetector(kRate);
  threeStrings.SetupDetector(kRate);

  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  auto* window = MakeDemoWindow(root.get(), YString("Tuner"), &style);
  {
    YStandInWindow native(window, kWidth, kHeight);
    auto* sonogram = new SonogramControl(window, YString("Sonogram"));
    sonogram->flags.autoMinimalWidth = 1;
    sonogram->flags.autoMinimalHeight = 1;
    (new YSideLayout(window, YSideLayout::kBottom))->AddControl(sonogram);
    auto* editorTuners = new YControl(window, YString("Editor tuners"));
    editorTuners->controlType = kControlNoBackground;
    editorTuners->flags.autoMinimalWidth = 1;
    editorTuners->flags.autoMinimalHeight = 1;
    auto* editorLine = new YLinearLayout(editorTuners, YLinearLayout::kRow);
    (new YSideLayout(window, YSideLayout::kBottom))->AddControl(editorTuners);
    YSkinTuner* polyphonic[2] = {
        new YSkinTuner(editorTuners, YString("Six strings"), sixStrings, false),
        new YSkinTuner(editorTuners, YString("Three strings"), threeStrings, false),
    };
    for (YSkinTuner* display : polyphonic) {
      display->minimalClientSize = {450, 200};
      display->flags.autoMinimalWidth = 1;
      display->flags.autoMinimalHeight = 1;
      editorLine->AddControl(display);
    }
    Feed(sixStrings, Chord({NoteFrequency(40), NoteFrequency(45), NoteFrequency(50), NoteFrequency(55),
                            NoteFrequency(59), NoteFrequency(64)},
                           6));
    Feed(threeStrings, Chord({NoteFrequency(55), NoteFrequency(59), NoteFrequency(64)}, 6));
    auto* line = new YLinearLayout(window, YLinearLayout::kRow);
    YTunerDisplay* displays[3] = {
        new YTunerDisplay(window, YString("Pitch"), nullptr, &pitch),
        new YTunerDisplay(window, YString("Rows"), &rows, nullptr),
        new YTunerDisplay(window, YString("Columns"), &columns, nullptr),
    };
    displays[1]->options = 0;
    displays[2]->options = YTunerDisplay::kColumns;
    pitch.settings = displays[0]->settings;
    rows.settings = displays[1]->settings;
    columns.settings = displays[2]->settings;
    for (YTunerDisplay* display : displays) {
      display->minimalClientSize = {300, 200};
      display->flags.autoMinimalWidth = 1;
      display->flags.autoMinimalHeight = 1;
      line->AddControl(display);
    }
    native.Layout();
    native.Tick();

    double frequency = 0;
    double deviation = 0;
    YString name;
    if (pitch.GetNote(frequency, deviation, name)) {
      YMemoryBuffer text = YString::ToUtf8(name, true);
      std::fprintf(stderr, "pitch %.2f Hz: %s %+.0f cents\n", frequency, reinterpret_cast<const char*>(text.data),
                   deviation * 100);
      text.Clear();
    } else {
      std::fprintf(stderr, "pitch: none\n");
    }
    for (int32_t i = 0; i < YTuner::kStrings; ++i) {
      if (rows.settings->Note[i] < 0) continue;
      std::fprintf(stderr, "string %d (note %d): %s, %+.3f semitones\n", i, rows.settings->Note[i],
                   rows.IsFound(i) ? "found" : "not found", rows.GetShownDeviation(i));
    }
    for (YSkinTuner* display : polyphonic) {
      YMemoryBuffer text = YString::ToUtf8(display->name, true);
      std::fprintf(stderr, "%s: %d strings found, %s\n", reinterpret_cast<const char*>(text.data),
                   display->CountFoundStrings(), display->ShowsStrings() ? "the strings" : "the single pitch");
      text.Clear();
    }
    std::fprintf(stderr, "sonogram rows %d, written up to %d\n", sonogram->sonogram.GetRowCount(),
                 sonogram->sonogram.GetWriteIndex());
    // The settings panel of the strings display, as its own window would show it, right of
    // the displays.
    YBitmap panel;
    YTunerSettingsPanel* settings = displays[1]->OpenSettingsPanel();
    if (settings == nullptr || !windows.GetScreenShot(settings, panel)) panel.SetSize({1, 1});
    std::fprintf(stderr, "settings panel %dx%d\n", panel.GetWidth(), panel.GetHeight());
    const int32_t w = kWidth + 10 + panel.GetWidth();
    const int32_t h = std::max(kHeight, panel.GetHeight());
    bitmap.SetSize({w, h});
    for (int32_t y = 0; y < h; ++y) {
      uint32_t* row = bitmap.GetRow(y);
      for (int32_t x = 0; x < w; ++x) {
        uint32_t pixel = 0xFF101216u;
        if (x < kWidth && y < kHeight) pixel = native.bitmap.GetRow(y)[x];
        if (x >= kWidth + 10 && y < panel.GetHeight()) pixel = panel.GetRow(y)[x - kWidth - 10];
        row[x] = pixel;
      }
    }
    native.Forget();
  }
  delete window;
}
