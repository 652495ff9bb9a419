// The EQ scene: the EQ display of a six-band side-chain EQ at 48 kHz in a graph editor
// painted by the embedded default style: the band handles with their guides and width bars,
// one selected, each band's own curve, the whole EQ's curve and two rows of named areas. For
// the response check the plot rectangle, the rate, the bands and every painted curve point
// (column and row, unrounded) go to stderr.
#include <cmath>
#include <cstdio>
#include <memory>

#include "dsp/ysidechain.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ystandinwindow.h"
#include "gui/controls/yzoomer.h"
#include "gui/eq/yeqdisplay.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/style/ytexturedstyle.h"
#include "scenes.h"

namespace {

constexpr int32_t kWidth = 720;
constexpr int32_t kHeight = 360;
constexpr double kRate = 48000;

struct BandSetting {
  int32_t type;
  double hertz;
  double gain;
  double q;
  int32_t order;
};

// Shelves at both ends, three peaks of either sign and a high-pass of two sections.
constexpr BandSetting kBands[6] = {
    {YEqBandType::LowShelf, 90, 6, 0.7071, 0},  {YEqBandType::Peak, 260, -9, 2.5, 0},
    {YEqBandType::Peak, 1200, 8, 1.2, 0},       {YEqBandType::HighPass, 35, 0, 0.9, 1},
    {YEqBandType::Peak, 4500, -5, 4, 0},        {YEqBandType::HighShelf, 11000, 4, 0.8, 0},
};

void AddArea(YAreaRows& rows, const char* name, double low, double high, int32_t row, YColor colour) {
  auto* area = new YAreaRow();
  area->Name = YString::ConstructFromAscii(name);
  area->Min = std::log10(low);
  area->Max = std::log10(high);
  area->Row = row;
  area->Color = colour;
  rows.Items.Add(area);
}

void PrintCurve(const char* kind, int32_t index, const YEqBandGraph& graph) {
  for (const YPointF& p : graph.CurvePoints) std::fprintf(stderr, "%s %d %.6f %.6f\n", kind, index, p.x, p.y);
}

}  // namespace

void DrawEq(YBitmap& bitmap) {
  YTexturedStyle style;
  LoadDemoStyle(style, 1);

  YSideChain chain;
  chain.Init(nullptr);
  chain.SideChainEqEnabled = true;
  YEqGraph& eq = chain.eq;
  for (int32_t i = 0; i < 6; ++i) {
    YEqBand& band = *eq.Bands[i];
    band.Type = kBands[i].type;
    band.X = std::log10(kBands[i].hertz);
    band.Y = kBands[i].gain;
    band.Width = EqQToWidth(kBands[i].q);
    band.Order = kBands[i].order;
    band.Enabled = true;
  }
  eq.Bands[2]->Selected = true;
  chain.SetSampleRate(kRate);
  AddArea(eq.Areas, "Low end", 20, 160, 0, 0xC0D04020u);
  AddArea(eq.Areas, "Presence", 2000, 6000, 1, 0xC02080E0u);
  eq.Areas.RowHeight = 14;
  eq.Areas.MaximizeRows = false;
  eq.Areas.Alpha = 0.35;

  YEqDisplay display(eq);
  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  auto* window = MakeDemoWindow(root.get(), YString("EQ"), &style);
  {
    YStandInWindow native(window, kWidth, kHeight);
    auto* editor = new YGraphEditor(window, YString("EqGraph"));
    editor->GridColor = 0x40FFFFFFu;
    display.AddTo(*editor);
    window->ApplyStyle();
    editor->position = {0, 0};
    editor->size = {kWidth, kHeight};
    editor->contentRect = editor->clientRect = {0, 0, kWidth - 1, kHeight - 1};
    native.Layout();
    const YRect& p = editor->PlotRect;
    const YPoint at = editor->windowPosition;
    std::fprintf(stderr, "plot %d %d %d %d\n", at.x + p.left, at.y + p.top, at.x + p.right, at.y + p.bottom);
    std::fprintf(stderr, "rate %.1f\n", kRate);
    std::fprintf(stderr, "gain %.1f %.1f\n", display.LeftCurveGraph.Transform.MinY, display.LeftCurveGraph.Transform.MaxY);
    for (int32_t i = 0; i < 6; ++i) {
      const YEqBand& band = *eq.Bands[i];
      std::fprintf(stderr, "band %d %d %.17g %.17g %.17g %d\n", i, band.Type, std::pow(10.0, band.X), band.Y,
                   EqWidthToQ(band.Width), band.Order);
    }
    PaintStandIn(native, bitmap);
    // The points are in the editor's coordinates; the picture's are the window's.
    std::fprintf(stderr, "origin %d %d\n", at.x, at.y);
    PrintCurve("whole", 0, display.LeftCurveGraph);
    for (int32_t i = 0; i < display.BandCurves.GetCount(); ++i) PrintCurve("band-curve", i, *display.BandCurves[i]);
  }
  delete window;
}
