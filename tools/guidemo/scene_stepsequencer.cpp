// The step-sequencer scene: above, the step sequencer's bars over an envelope's step list of
// 16 steps with five quantization levels and its level labels; below, a row of 16 harmonics
// with the octave bands and labels. Painted by the embedded default style.
#include <cmath>
#include <memory>

#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ystandinwindow.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/graph/ystepsequencer.h"
#include "gui/graph/yvaluebargraph.h"
#include "gui/style/ytexturedstyle.h"
#include "scenes.h"

namespace {

constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 200;

YString Name(const char* text) { return YString::ConstructFromAscii(text); }

void Place(YControl* control, int32_t y) {
  control->position = {0, y};
  control->size = {kWidth, kHeight};
  control->contentRect = control->clientRect = {0, 0, kWidth - 1, kHeight - 1};
}

}  // namespace

void DrawStepSequencer(YBitmap& bitmap) {
  YTexturedStyle style;
  LoadDemoStyle(style, 1);
  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  auto* window = new YControl(root.get(), Name("Step sequencer"));
  window->controlType = kControlWindow;
  window->style = &style;

  int32_t count = 16;
  double values[32] = {};
  for (int32_t i = 0; i < 32; ++i) values[i] = std::rint(2 * std::sin(i * 0.7)) / 2;
  auto* sequencer = new YStepSequencer(window, Name("EnvelopeStepSequencerEditor"), Name("Step sequencer"), &count,
                                       values, nullptr, nullptr);
  sequencer->Quantization.Set(5);
  sequencer->OnQuantizationChanged();

  int32_t harmonics = 16;
  float levels[256] = {};
  for (int32_t i = 0; i < harmonics; ++i) levels[i] = 1.0f / (1 + i);
  YHarmonicsGraph row;
  row.Values = levels;
  row.Count = &harmonics;
  auto* lower = new YGraphEditor(window, Name("Harmonics"));
  lower->Options1 &= static_cast<uint8_t>(~(YGraphEditor::ShowZoomerX | YGraphEditor::ShowZoomerY));
  lower->AddGraph(&row, false);

  window->ApplyStyle();
  Place(sequencer, 0);
  Place(sequencer->Editor, 0);
  Place(lower, kHeight);
  {
    YStandInWindow native(window, kWidth, 2 * kHeight);
    native.Layout();
    Place(sequencer, 0);
    Place(sequencer->Editor, 0);
    Place(lower, kHeight);
    PaintStandIn(native, bitmap);
  }
  delete window;
}
