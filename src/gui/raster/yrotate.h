#pragma once
// Rotated and arc blits of the software drawer: a source rectangle mapped corner to corner
// onto the destination and turned about its centre by an angle, or stretched and drawn only
// inside the sector between two angles (the arc of a knob image). Modes outside 1 to 26
// draw nothing.
#include <cstdint>

#include "gui/image/ybitmap.h"
#include "plugin/ygeometry.h"

void BlendRotated(int32_t mode, YBitmap& target, YRect dest, const YBitmap& source,
                  const YRect& sourceRect, float angle, uint8_t alpha);
void BlendArc(int32_t mode, YBitmap& target, YRect dest, const YBitmap& source,
              const YRect& sourceRect, double angle1, double angle2, uint8_t alpha);
