#include "gui/controls/ymeterdisplay.h"

#include <algorithm>
#include <cmath>

#include "gui/draw/ydrawer.h"

YMeterGraphDisplay::YMeterGraphDisplay(YControl* parentControl, const YString& controlName)
    : YControl(parentControl, controlName) {
  controlType = 1;  // "nobackground": the editor's image shows through
  flags.tabStop = 0;
  flags.acceptsInput = 0;
  flags.mouseTransparent = 1;
}

bool YMeterGraphDisplay::PaintBackground(YDrawer& drawer) {
  const int32_t w = size.x;
  const int32_t h = size.y;
  if (w <= 0 || h <= 0) return true;
  const bool horizontal = w > h;
  const int32_t span = horizontal ? w : h;
  for (const Graph& graph : graphs) {
    if (graph.multi == nullptr || graph.index < 0 || graph.index > 1) continue;
    double level = graph.multi->Value.GetNormalized();
    if (!std::isfinite(level)) level = 0;
    level = std::clamp(level, 0.0, 1.0);
    const bool hanging = graph.index == 1;
    const YMultiParameter::MeterGraph& colours = graph.multi->MeterGraphs[graph.index];
    // Distances d0..d1 from the bar's origin edge (left or bottom; right or top when
    // hanging) as the control's pixels.
    auto SpanRect = [&](int32_t d0, int32_t d1) {
      if (horizontal) return hanging ? YRect{w - 1 - d1, 0, w - 1 - d0, h - 1} : YRect{d0, 0, d1, h - 1};
      return hanging ? YRect{0, d0, w - 1, d1} : YRect{0, h - 1 - d1, w - 1, h - 1 - d0};
    };
    const int32_t length = static_cast<int32_t>(std::lround(level * span));
    if (length > 0) drawer.FillRectangle(SpanRect(0, length - 1), colours.colors[0], 1);
    if (lineSize > 0) {
      const int32_t thickness = std::min(lineSize, span);
      // The line ends at the level, inside the filled part, so a full bar still shows it.
      const int32_t d0 = std::clamp(length - thickness, 0, span - thickness);
      drawer.FillRectangle(SpanRect(d0, d0 + thickness - 1), colours.colors[1], 1);
    }
  }
  return true;
}
