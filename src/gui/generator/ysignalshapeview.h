#pragma once
// The Normal page's picture of the generator's shape: one period as the edited settings
// render it, the zero line, the owner's current position and the custom sample's depth.
// Dragging in it (or the wheel) moves the generator's Phase; a drag never runs out of
// screen, since the pointer is put back where it started after every move.
#include <cstdint>

#include "gui/controlbase/ycontrol.h"
#include "gui/image/ybitmap.h"
#include "plugin/ygeometry.h"

class YSignalGenerator;

class YSignalShapeView : public YControl {
 public:
  static constexpr int32_t kTableSize = 8192;

  YSignalShapeView(YControl* parent, const YString& name, YSignalGenerator* shown);

  YExtent GetMinimalSize() override;
  uint8_t GetPlasticFlags() override { return 3; }
  void Paint(YDrawer& drawer) override;
  int32_t ProcessEvent(YControlEvent& event) override;
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override;

  YSignalGenerator* generator;
  // The Phase the view edits; null: the view only shows.
  double* target = nullptr;
  bool dragging = false;
  YPoint reference;
  // One guard before the 8192 entries, two after them, as the table reader expects.
  float preview[kTableSize + 3] = {};
  YPointFArray points;

 private:
  // Phase += delta held to [-1, 1], then the change event.
  void MovePhase(double delta);
};

// The picture of basic shape index (0 to 15) that the shape menu shows: a w x h bitmap in
// colour c (alpha 0 where nothing is drawn), the area between the centre row and the wave
// filled at a quarter of c's alpha and the wave traced opaque, both in the Overlay mode.
void PaintShapePicture(YBitmap& picture, int32_t index, int32_t width, int32_t height, YColor colour);
