// The analyzer scene: three plain graph editors bound to analyzers fed with generated audio at
// 48 kHz, painted by the embedded default style. At the top, the moving average of a 1 kHz
// and a 5 kHz sine as a filled curve with its peak labels and colour strip; in the middle the
// same signal as 30 bars; at the bottom the sonogram of a tone rising from 100 Hz to 8 kHz,
// one analyzer frame per row, the oldest at the top. Each plot rectangle and the number of
// peak labels go to stderr for the pixel checks.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "gui/analysis/yanalyzergraphs.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ystandinwindow.h"
#include "gui/draw/yrecordingdrawer.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/style/ytexturedstyle.h"
#include "gui/window/ygpusettings.h"
#include "scenes.h"

namespace {

constexpr int32_t kWidth = 900;
constexpr int32_t kBand = 220;
constexpr double kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

std::vector<float> Sines(std::initializer_list<double> frequencies, int32_t n) {
  std::vector<float> samples(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    double v = 0;
    for (double f : frequencies) v += 0.3 * std::sin(2 * kPi * f * i / kRate);
    samples[static_cast<size_t>(i)] = static_cast<float>(v);
  }
  return samples;
}

void Feed(Analyzer& analyzer, std::vector<float>& samples) {
  for (size_t at = 0; at < samples.size(); at += 512) {
    float* block = samples.data() + at;
    analyzer.FeedSource(&block, static_cast<int32_t>(std::min<size_t>(512, samples.size() - at)), 1,
                        -1);
  }
}

YGraphEditor* Show(YEditorAnalyzer& display, YControl* window, int32_t top) {
  display.Setup(kRate, true);
  // The axes of the product editor's analyzers: decibels on the right, none on the left.
  Analyzer& analyzer = display.analyzer;
  analyzer.Flags = static_cast<uint8_t>((analyzer.Flags | Analyzer::kSecondaryLevelAxis) &
                                        ~Analyzer::kPrimaryLevelAxis);
  YGraphEditor* editor = display.graphs.CreateDisplay(window);
  editor->Options1 |= YGraphEditor::ShowLabelsX;
  editor->position = {0, top};
  editor->size = {kWidth, kBand};
  editor->contentRect = editor->clientRect = {0, 0, kWidth - 1, kBand - 1};
  return editor;
}

void Report(const char* what, YGraphEditor* editor) {
  const YPoint at = editor->windowPosition;
  const YRect& p = editor->PlotRect;
  std::fprintf(stderr, "%s %d %d %d %d\n", what, at.x + p.left, at.y + p.top, at.x + p.right,
               at.y + p.bottom);
}

}  // namespace

void DrawAnalyzer(YBitmap& bitmap) {
  ygpu::Settings().Enable = 0;
  YTexturedStyle style;
  LoadDemoStyle(style, 1);
  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  auto* window = new YControl(root.get(), YString("Analyzer"));
  window->controlType = kControlWindow;
  window->style = &style;

  YEditorAnalyzer curves;
  curves.analyzer.TraceStyles[0].Peaks = true;
  curves.analyzer.TraceStyles[0].ShowColorValues = true;
  curves.analyzer.Slope = 0.0;
  YEditorAnalyzer bars;
  bars.analyzer.ViewType = 1;
  bars.analyzer.Slope = 0.0;
  YEditorAnalyzer history;
  history.analyzer.Enabled = false;
  history.analyzer.SonogramEnabled = true;
  YGraphEditor* top = Show(curves, window, 0);
  YGraphEditor* middle = Show(bars, window, kBand);
  // The bars stand on their own, without grid lines through them.
  middle->Options2 &= static_cast<uint8_t>(~(YGraphEditor::GridLinesX | YGraphEditor::GridLinesY));
  YGraphEditor* bottom = Show(history, window, 2 * kBand);
  window->ApplyStyle();
  {
    YStandInWindow native(window, kWidth, 3 * kBand);
    native.Layout();
    std::vector<float> tones = Sines({1000.0, 5000.0}, 24000);
    Feed(curves.analyzer, tones);
    Feed(bars.analyzer, tones);
    // The first paint makes the sonogram's ring; then one frame per hop of a rising tone.
    YRecordingDrawer first(kWidth, kBand);
    history.graphs.sonogram.Paint(*bottom, first);
    const int32_t rows = bottom->PlotRect.bottom - bottom->PlotRect.top + 1;
    const int32_t hop = history.analyzer.GetFftSize() / 4;
    double phase = 0;
    std::vector<float> block(static_cast<size_t>(hop));
    for (int32_t r = 0; r < rows + 4; ++r) {
      const double f = 100.0 * std::pow(80.0, static_cast<double>(r) / rows);
      for (float& s : block) {
        s = static_cast<float>(0.5 * std::sin(phase));
        phase += 2 * kPi * f / kRate;
      }
      float* data = block.data();
      history.analyzer.FeedSource(&data, hop, 1, -1);
    }
    Report("curves", top);
    Report("bars", middle);
    Report("sonogram", bottom);
    PaintStandIn(native, bitmap);
    YRecordingDrawer labels(kWidth, kBand);
    top->Paint(labels);
    std::fprintf(stderr, "peak labels %d\n", labels.Count("FillCircle"));
  }
  delete window;
}
