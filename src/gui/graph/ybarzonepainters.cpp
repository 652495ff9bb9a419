#include "gui/graph/ybarzonepainters.h"

#include <algorithm>

#include "gui/draw/ydrawer.h"

YColor YBarZonePainterBase::ZoneColor(YBarMeter& meter, YDrawer& drawer, int32_t id, YColor modifier) {
  const YColor c = id == 1 ? meter.GetStyleColor(1) : drawer.GetColor(id);
  const uint32_t m = modifier >> 24;
  if (m == 0) return c;
  return (modifier & 0x00FFFFFFu) | ((((c >> 24) * (m + 1)) / 256) << 24);
}

void YTwoZoneBarPainter::Paint(YBarMeter& meter, YDrawer& drawer) {
  YColor first = ZoneColor(meter, drawer, colourIds[0], modifiers[0]);
  meter.PaintBar(drawer, low, std::min(threshold, high), first);
  if (high > threshold) {
    YColor second = ZoneColor(meter, drawer, colourIds[1], modifiers[1]);
    meter.PaintBar(drawer, std::max(low, threshold), high, second);
  }
}

void YThreeZoneBarPainter::Paint(YBarMeter& meter, YDrawer& drawer) {
  YColor first = ZoneColor(meter, drawer, colourIds[0], modifiers[0]);
  meter.PaintBar(drawer, low, std::min(borders[0], high), first);
  if (high > borders[0]) {
    YColor second = ZoneColor(meter, drawer, colourIds[1], modifiers[1]);
    meter.PaintBar(drawer, std::max(low, borders[0]), std::min(high, borders[1]), second);
  }
  if (high > borders[1]) {
    YColor third = ZoneColor(meter, drawer, colourIds[2], modifiers[2]);
    meter.PaintBar(drawer, std::max(low, borders[1]), high, third);
  }
}
