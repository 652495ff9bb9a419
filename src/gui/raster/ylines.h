#pragma once
// The one-pixel lines of the software drawer in pixels: one member per blend mode over the
// shared walks of ylinewalk.h, chosen once per segment. The colour is the pen's; its alpha
// and each site's coverage give the effective alpha of the mode's rule.
#include <cstdint>

#include "gui/image/yalphamask.h"
#include "gui/image/ybitmap.h"
#include "plugin/ygeometry.h"

// The integer line in the mode (1 to 26; any other draws nothing), clipped to the target.
void DrawLine(int32_t mode, YBitmap& target, YPoint from, YPoint to, uint32_t colour);
// The float line in the mode; the ends are scratch, changed by the clip.
void DrawLineF(int32_t mode, YBitmap& target, YPointF& from, YPointF& to, uint32_t colour);
// The integer line in the Average mode that also raises every painted pixel's alpha to at least
// the floor scaled by the site's coverage: the waveform traces, whose alpha keeps them visible
// over a transparent background. colour holds blue, green, red, alpha and the floor.
void DrawLineAverageAlphaFloor(YBitmap& target, YPoint from, YPoint to, const uint8_t colour[5]);
// The float line added into a coverage mask with the intensity, saturating at 255.
void DrawLineF(YAlphaMask& mask, YPointF& from, YPointF& to, uint8_t intensity);
