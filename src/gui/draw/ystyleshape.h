#pragma once
// The record by which styles describe the frames, buttons and panels they draw: a rectangle,
// a border, a fill with an optional second colour, and a corner size. YDrawer::PaintShape
// turns it into drawer operations, so it draws alike on every drawer.
#include <cstdint>

#include "gui/draw/yblendmode.h"
#include "plugin/ygeometry.h"

struct YStyleShape {
  // Inclusive, as every rectangle of the drawers.
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = -1;
  int32_t bottom = -1;
  YBlendMode borderMode = YBlendMode::AlphaBlend;
  YBlendMode fillMode = YBlendMode::AlphaBlend;
  int32_t borderWidth = 0;
  // The radius of rounded corners, the length of a chamfer.
  int32_t cornerSize = 0;
  // An alpha of 0 leaves the border out; the same for the fill.
  YColor borderColor = 0;
  YColor fillColor = 0;
  // Equal to the fill colour (all 32 bits) for a flat fill.
  YColor gradientColor = 0;
  // 0 and 1 run downwards, 4 and 5 across, 2, 3, 6 and 7 mirror about the middle; the odd
  // kinds start from the gradient colour. Other kinds leave the fill out.
  int32_t gradientKind = 0;
  // 0 plain rectangle, 1 rounded rectangle, 2 a border whose outer corners are quarter discs
  // of the border width, 3 to 8 single borders (left, right, left and right, top, bottom, top
  // and bottom), 9 chamfered (an octagon), 10 a border with stepped 45-degree corners.
  int32_t type = 0;
};
