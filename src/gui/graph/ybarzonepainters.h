#pragma once
// How a text control paints its background as a bar over its value range: one stretch of the
// bar at a time (PaintBarRange), optionally cut into LED-like segments, and the painters a
// bar keeps to colour its value in two or three zones split at thresholds.
#include <cstdint>

#include "gui/draw/ygeometry.h"

class YDrawer;

// What the painting reads of the bar control: its value range, segment size in style units
// (0 or less: the style's metric 29), orientation (1 horizontal, 0 horizontal when wider than
// tall, other values vertical), client rectangle, its style element's metrics 29 and 30 and
// its own style colour.
struct YBarZoneBar {
  double minimum = 0;
  double maximum = 1;
  int32_t segmentSize = 0;
  int32_t orientation = 0;
  YRect client;
  int32_t metric29 = 0;
  int32_t metric30 = 0;
  YColor barColour = 0;
};

// Paints the stretch [from, to] of the bar; colour's alpha may be scaled (written back).
void PaintBarRange(const YBarZoneBar& bar, YDrawer& drawer, double from, double to, YColor& colour);
// The darker or lighter colour of a segment's edge.
YColor BarEdgeColor(YColor colour);

// What both painters share: the stretch painted and the values it is copied from.
class YBarZonePainterBase {
 public:
  virtual void Paint(const YBarZoneBar& bar, YDrawer& drawer) = 0;
  // Copies the sources into low and high; done once per paint.
  virtual void Update() {
    low = *lowSource;
    high = *highSource;
  }

  uint8_t enabled = 1;
  double low = 0, high = 0;
  double lowSourceValue = 0;
  double* lowSource = &lowSourceValue;
  double highSourceValue = 0;
  double* highSource = &highSourceValue;

 protected:
  ~YBarZonePainterBase() = default;
};

class YTwoZoneBarPainter : public YBarZonePainterBase {
 public:
  void Paint(const YBarZoneBar& bar, YDrawer& drawer) override;

  int32_t colourIds[2] = {1, 2};
  YColor modifiers[2] = {0xFFFFFF, 0xFFFFFF};
  double threshold = 0.5;

 protected:
  ~YTwoZoneBarPainter() = default;
};

class YThreeZoneBarPainter : public YBarZonePainterBase {
 public:
  void Paint(const YBarZoneBar& bar, YDrawer& drawer) override;

  int32_t colourIds[3] = {1, 1, 2};
  YColor modifiers[3] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  double borders[2] = {1.0 / 3, 2.0 / 3};

 protected:
  ~YThreeZoneBarPainter() = default;
};

// The concrete painters (the owners free them).
class YTwoZonePainter final : public YTwoZoneBarPainter {};
class YThreeZonePainter final : public YThreeZoneBarPainter {};
