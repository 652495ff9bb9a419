// The envelope-editor scene: a graph editor with its axes, labels, grid and zoomers showing an
// envelope, two named position markers and a selected range, painted by the embedded default
// style. The plot is 300 pixels wide; its rectangle in the picture goes to stderr for the pixel
// checks.
#include <cstdio>
#include <memory>

#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ystandinwindow.h"
#include "gui/controls/yzoomer.h"
#include "gui/graph/yenvelopegraph.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/graph/yoverlaygraphs.h"
#include "gui/style/ytexturedstyle.h"
#include "scenes.h"

namespace {

constexpr int32_t kHeight = 240;
constexpr int32_t kPlotWidth = 300;

YString Name(const char* text) { return YString::ConstructFromAscii(text); }

void PlaceEditor(YControl* editor, int32_t width) {
  editor->position = {0, 0};
  editor->size = {width, kHeight};
  editor->contentRect = editor->clientRect = {0, 0, width - 1, kHeight - 1};
}

// The zoomers and their buttons take their minimal sizes from what they show.
void SizeFromContent(YControl* control) {
  control->flags.autoMinimalWidth = 1;
  control->flags.autoMinimalHeight = 1;
  for (YControl* child : control->children) SizeFromContent(child);
}

// The picture at a width; the plot's width is returned, and the picture drawn when bitmap is
// given.
int32_t DrawAtWidth(YTexturedStyle& style, int32_t width, YBitmap* bitmap) {
  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  auto* window = new YControl(root.get(), Name("Envelope editor"));
  window->controlType = kControlWindow;
  window->style = &style;

  YEnvelope envelope;
  envelope.AddPoint(YEnvelopePoint(0, 0.1, 0));
  envelope.AddPoint(YEnvelopePoint(0.3, 0.45, 0.4));
  envelope.AddPoint(YEnvelopePoint(0.6, 0.2, 0));
  envelope.AddPoint(YEnvelopePoint(1, 0.55, 0));
  envelope.GetPoint(1).Flags |= YEnvelopePoint::Selected;
  envelope.GetPoint(2).SmoothX1 = 0.5;
  envelope.BumpChangeCounter();
  YEnvelopeGraph curve;
  curve.SetEnvelope(&envelope, false);

  double start = 0.2, end = 0.35;
  YPositionMarker first, second;
  first.Name = Name("Start");
  first.Value = &start;
  first.Color = 0xFFFFB040u;
  second.Name = Name("End");
  second.Value = &end;
  second.Color = 0xFF40C0FFu;
  second.TagPosition = 1;
  YRangeGraph range;
  range.Start = &start;
  range.End = &end;
  range.AlphaFactor = 0.3f;

  auto* editor = new YGraphEditor(window, Name("EnvelopeEditorGraph"));
  editor->GridColor = 0x50FFFFFFu;
  SizeFromContent(editor->ZoomerX);
  SizeFromContent(editor->ZoomerY);
  editor->AddGraph(&first, false);
  editor->AddGraph(&second, false);
  editor->AddGraph(&curve, true);
  editor->AddGraph(&range, false);
  window->ApplyStyle();
  PlaceEditor(editor, width);
  int32_t plotWidth = 0;
  {
    YStandInWindow native(window, width, kHeight);
    native.Layout();
    const YRect& p = editor->PlotRect;
    plotWidth = p.right - p.left + 1;
    if (bitmap != nullptr) {
      const YPoint at = editor->windowPosition;
      std::fprintf(stderr, "plot %d %d %d %d\n", at.x + p.left, at.y + p.top, at.x + p.right, at.y + p.bottom);
      PaintStandIn(native, *bitmap);
    } else {
      native.Forget();
    }
  }
  delete window;
  return plotWidth;
}

}  // namespace

void DrawEnvelopeEditor(YBitmap& bitmap) {
  YTexturedStyle style;
  LoadDemoStyle(style, 1);
  // The margins and the zoomers come from the style: the width follows from a first layout.
  const int32_t trial = kPlotWidth + 120;
  DrawAtWidth(style, trial + kPlotWidth - DrawAtWidth(style, trial, nullptr), &bitmap);
}
