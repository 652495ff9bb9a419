#pragma once
// The display of a "meter" element of the product editor: the level of a meter
// multiparameter as a bar over the control, filled in the graph's first colour from the
// bar's start (or, for the "Meter down" kinds, from its end) to the level, with a line of
// the second colour at the level. A control wider than tall runs left to right, any other
// bottom to top. It shows what the audio side measures and takes no input.
#include <cstdint>
#include <vector>

#include "control/ymultiparameter.h"
#include "gui/controlbase/ycontrol.h"

class YMeterElement : public YControl {
 public:
  // One graph of the list: the multiparameter whose value it shows and which of its two
  // meter graphs (0 rises, 1 hangs) gives the colours.
  struct Graph {
    YMultiParameter* multi = nullptr;
    int32_t index = 0;
  };

  YMeterElement(YControl* parentControl, const YString& controlName);

  bool PaintBackground(YDrawer& drawer) override;

  std::vector<Graph> graphs;
  // Thickness of the level line in pixels; 0 draws none.
  int32_t lineSize = 0;
};
