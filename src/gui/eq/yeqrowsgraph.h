#pragma once
// The rows graph of the EQ display: the named frequency areas of an EQ as horizontal bars in
// rows over the plot, each from its low to its high edge, filled in its colour with a
// contrasting border and its name on it.
#include "gui/graph/ygraph.h"

class YAreaRows;

class YPointGraph : public YGraph {
 public:
  explicit YPointGraph(YAreaRows& rows);

  // Holds the rows' lock for the whole paint.
  void Paint(YGraphEditor& editor, YDrawer& drawer) override;

  // The areas and the row settings; owned by the EQ model.
  YAreaRows& Rows;
};
