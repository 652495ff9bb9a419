#pragma once
// An EQ model at 48 kHz with its display in a graph editor of a stand-in window, and helpers
// that find a band's handle on the screen.
#include <memory>

#include "../graph/graph_test_util.h"
#include "dsp/eq/yeqgraph.h"
#include "gui/eq/yeqdisplay.h"

namespace eqtest {

// Every band a peak of 0 dB at the default width, spread over the axis, all enabled.
struct EqScreen {
  explicit EqScreen(int32_t bands = 6, int32_t width = 700, int32_t height = 400) : screen(width, height) {
    eq.BandCount = bands;
    eq.ResetBands(true);
    for (YEqBand* band : eq.Bands) {
      band->Type = YEqBandType::Peak;
      band->Enabled = true;
    }
    eq.SetSampleRate(1, 48000);
    display = std::make_unique<YEqDisplay>(eq);
    display->AddTo(*screen.editor);
    screen.editor->ApplyZoomers();
    screen.Paint();
  }
  YEqBandPointGraph& Points() { return display->BandGraph; }
  YEqBand& Band(int32_t i) { return *eq.Bands[i]; }
  // The handle of band i, in window coordinates (the editor sits at the window's origin).
  YPoint At(int32_t i) { return Points().PointPixel(Band(i)); }
  // Places band i so that its handle is at pixel p.
  void MoveTo(int32_t i, YPoint p) {
    Band(i).X = Points().Transform.FromPixelX(p.x);
    Band(i).Y = Points().Transform.FromPixelY(p.y);
  }

  YEqGraph eq;
  graphtest::EditorScreen screen;
  std::unique_ptr<YEqDisplay> display;
};

}  // namespace eqtest
