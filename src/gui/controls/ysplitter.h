#pragma once
// A container that lays its children out in a grid of cells with a bar between neighbouring
// columns and rows; dragging a bar moves space between the two columns (rows) beside it.
// Column widths and row heights are kept as sizes the layout scales to the room it gets, so
// the proportions survive resizing, and they are saved with the window.
#include <cstdint>
#include <vector>

#include "gui/controlbase/ycontrol.h"

class YGuiTypeCreator;
class YXmlItem;

class YSplitter : public YControl {
 public:
  struct Cell {
    int32_t minimalWidth = 0;
    int32_t minimalHeight = 0;
    uint8_t cellFlags = 1;
    YControl* control = nullptr;  // not owned
  };
  // One column or row. Before the first layout the size holds a weight.
  struct Track {
    double size = 0;
    bool changed = false;
    int32_t minimum = 1;
    bool stretchable = true;
  };

  // The style's bar widths.
  static constexpr int32_t kMetricHSplitterSize = 22;
  static constexpr int32_t kMetricVSplitterSize = 23;
  // Cursors over the bars.
  static constexpr int32_t kCursorBoth = 10;
  static constexpr int32_t kCursorRows = 11;
  static constexpr int32_t kCursorColumns = 12;
  // The bar kinds the style paints.
  static constexpr int32_t kBarBetweenRows = 1;
  static constexpr int32_t kBarBetweenColumns = 2;

  YSplitter(YControl* parent, const YString& name, bool framed);

  void SetCellCount(int32_t columns, int32_t rows);
  void SetCellControl(int32_t column, int32_t row, YControl* control);
  int32_t GetColumnCount() const { return static_cast<int32_t>(columns.size()); }
  int32_t GetRowCount() const { return static_cast<int32_t>(rows.size()); }

  // The base attributes and children, then "background", "columns" and "rows"; the
  // children fill the cells row by row.
  void LoadDescription(const YXmlItem& element) override;
  // The column bar and the row bar under a point in the splitter's coordinates, -1 each
  // for none; with remember, the grab offsets are kept for a drag.
  void HitTestBars(int32_t x, int32_t y, bool remember, int32_t& columnBar, int32_t& rowBar);
  void ComputeMinima();
  // Fits the sizes of tracks into available pixels.
  static void DistributeSizes(int32_t available, std::vector<Track>& tracks);

  YExtent GetMinimalSize() override;
  uint8_t GetPlasticFlags() override;
  void UpdateGeometry() override;
  void Paint(YDrawer& drawer) override;
  int32_t ProcessEvent(YControlEvent& event) override;
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override;
  bool SaveWindowState(YXmlItem& state) override;
  void LoadWindowState(const YXmlItem& state) override;

  std::vector<Cell> cells;  // row by row
  std::vector<Track> columns;
  std::vector<Track> rows;
  int32_t draggedColumn = -1;
  int32_t draggedRow = -1;
  int32_t grabX = 0;
  int32_t grabY = 0;
  // Room on each side of a bar.
  int32_t spacing = 2;

 private:
  // A bar region: the bar and the spacing on both sides.
  int32_t ColumnGap() const;
  int32_t RowGap() const;
  int32_t Metric(int32_t index) const;
  // Moves the bar after track index to the pointer at offset from the client edge.
  static bool DragBar(std::vector<Track>& tracks, int32_t index, int32_t offset, int32_t gap);
  void Refit();
};

// The description creator of "splitter".
YGuiTypeCreator* MakeSplitterCreator();
