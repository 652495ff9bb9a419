#pragma once
// A table of columns and rows at the top of the rectangle, filled in reading order; a
// member may span columns ("hspan") and rows ("vspan"), kept in its layoutData (low and high
// 16 bits). Column widths follow the members and the column ratios; with "verticalfill" the
// rows with a ratio share the free height. The rest of the rectangle below goes on.
#include <cstdint>
#include <vector>

#include "gui/layout/ylayout.h"

class YGridLayout : public YLayout {
 public:
  // A column count below 1 leaves no cell for the cursor, so it counts as 1.
  YGridLayout(YControl* control, int32_t columnCount);

  void LoadDescription(const YXmlItem& element) override;
  void LoadControlAttributes(YControl* member, const YXmlItem& element) override;
  void RemoveControl(YControl* member) override;
  void AddControlDefault(YControl* member) override;
  void SetControlSpan(YControl* member, int32_t span, int32_t advance) override;
  YRect Arrange(YControl* control, YRect rect) override;
  // Heights stretch only with verticalfill.
  uint8_t GetPlasticFlags() override;
  void ComputeSize(YControl* control, YSizeAccumulator& sizes,
                   const YLayoutSizeGetter& getter) override;

  void AddRow();
  void Advance();
  int32_t GetRowCount() const { return static_cast<int32_t>(rows.size()); }
  YControl* GetCell(int32_t column, int32_t row) const;

  // A span as stored in layoutData: each held to 1 .. 32767.
  static int32_t HorizontalSpan(const YControl& member);
  static int32_t VerticalSpan(const YControl& member);
  static void SetVerticalSpan(YControl& member, int32_t span);

  struct Row {
    int32_t height = 0;
    int32_t ratio = 0;
    uint8_t allPlastic = 0;
  };

  int32_t columns = 1;
  int32_t cursorRow = 0;
  int32_t cursorColumn = 0;
  std::vector<Row> rows;
  std::vector<YControl*> cells;
  uint8_t verticalfill = 0;

 private:
  int32_t ColumnGap() const;
  // The rows without a solid member take the height their plastic members need at the widths.
  void FitPlasticRows(const std::vector<int64_t>& width);
};
