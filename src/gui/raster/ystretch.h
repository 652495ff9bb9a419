#pragma once
// Stretched blits of the software drawer: a source rectangle mapped corner to corner onto a
// destination rectangle, scaled in both directions, or scaled across with the source rows
// repeated downwards (H), or scaled downwards with the columns repeated across (V). The
// samples' alpha is folded with the global alpha and combined in the mode; modes outside 1
// to 26 draw nothing.
#include <cstdint>

#include "gui/image/ybitmap.h"
#include "plugin/ygeometry.h"

// Sampling: 0 nearest, 1 bilinear, 2 bicubic; a source one pixel wide or high is always
// sampled at the nearest pixel.
void BlendStretched(int32_t mode, YBitmap& target, YRect dest, const YBitmap& source,
                    const YRect& sourceRect, uint8_t alpha, int32_t sampling);
void BlendStretchedH(int32_t mode, YBitmap& target, YRect dest, const YBitmap& source,
                     const YRect& sourceRect, uint8_t alpha);
void BlendStretchedV(int32_t mode, YBitmap& target, YRect dest, const YBitmap& source,
                     const YRect& sourceRect, uint8_t alpha);
