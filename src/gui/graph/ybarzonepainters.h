#pragma once
// Painters a bar meter keeps among its layers to colour its value in two or three zones split
// at thresholds: each zone is one stretch of the bar (YBarMeter::PaintBar) in its own colour.
#include <cstdint>

#include "gui/controlbase/ybarmeter.h"
#include "plugin/ygeometry.h"

// What both painters share: the stretch painted and the values it is copied from.
class YBarZonePainterBase : public YBarMeterLayer {
 public:
  // Copies the sources into low and high; done once per paint.
  void Update() override {
    low = *lowSource;
    high = *highSource;
  }

  double low = 0, high = 0;
  double lowSourceValue = 0;
  double* lowSource = &lowSourceValue;
  double highSourceValue = 0;
  double* highSource = &highSourceValue;

 protected:
  // Colour id 1 is the meter's own style colour, other ids the drawer's; a modifier with an
  // alpha gives its colour at the colour's alpha scaled by the modifier's.
  static YColor ZoneColor(YBarMeter& meter, YDrawer& drawer, int32_t id, YColor modifier);
};

class YTwoZoneBarPainter : public YBarZonePainterBase {
 public:
  void Paint(YBarMeter& meter, YDrawer& drawer) override;

  int32_t colourIds[2] = {1, 2};
  YColor modifiers[2] = {0xFFFFFF, 0xFFFFFF};
  double threshold = 0.5;
};

class YThreeZoneBarPainter : public YBarZonePainterBase {
 public:
  void Paint(YBarMeter& meter, YDrawer& drawer) override;

  int32_t colourIds[3] = {1, 1, 2};
  YColor modifiers[3] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  double borders[2] = {1.0 / 3, 2.0 / 3};
};
