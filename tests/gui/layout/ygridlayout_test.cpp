#include "gui/layout/ygridlayout.h"

#include <gtest/gtest.h>

#include <vector>

#include "control/modulator_text.h"
#include "gui/controlbase/control_test_util.h"
#include "io/yxmlitem.h"

namespace {

using controltest::Tree;
using modtext::V;

struct Grid {
  Tree t;
  YControl* panel = t.Add(t.window, "panel", 0, 0, 200, 200);
  YGridLayout* grid;
  std::vector<YControl*> cells;

  explicit Grid(int32_t columns) : grid(new YGridLayout(panel, columns)) {}

  YControl* Add(int32_t w, int32_t h, const char* hspan = nullptr, const char* vspan = nullptr) {
    YControl* m = t.Add(panel, "cell", 0, 0, w, h);
    m->flags.layoutSaveRatioX = 0;
    m->flags.layoutSaveRatioY = 0;
    m->layoutRatio = {0, 0};
    m->layoutPlacement = 16;
    grid->AddControlDefault(m);
    YXmlItem element;
    if (hspan != nullptr) element.SetAttribute("hspan", V(hspan));
    if (vspan != nullptr) element.SetAttribute("vspan", V(vspan));
    grid->LoadControlAttributes(m, element);
    cells.push_back(m);
    return m;
  }
};

}  // namespace

TEST(GridLayout, MembersFillTheCellsInReadingOrder) {
  Grid g(2);
  for (int32_t i = 0; i < 5; ++i) g.Add(10, 10);
  EXPECT_EQ(g.grid->GetRowCount(), 3);
  EXPECT_EQ(g.grid->GetCell(0, 2), g.cells[4]);
  EXPECT_EQ(g.grid->GetCell(1, 2), nullptr);

  Grid spans(2);
  YControl* wide = spans.Add(10, 10, "2");
  YControl* next = spans.Add(10, 10);
  EXPECT_EQ(spans.grid->GetCell(0, 0), wide);
  EXPECT_EQ(spans.grid->GetCell(0, 1), next);
  const YRect rest = spans.grid->Arrange(spans.panel, YRect{0, 0, 99, 99});
  // Both columns: the first 10 wide from the member below, the second empty.
  EXPECT_EQ(wide->size.x, 10);
  EXPECT_EQ(rest.top, 20);
  EXPECT_EQ(rest.bottom, 99);
}

TEST(GridLayout, SpansAreClippedAndRowsShareTheFreeHeight) {
  Grid g(2);
  g.Add(10, 10);
  YControl* last = g.Add(30, 10, "3");
  YControl* tall = g.Add(10, 10, nullptr, "2");
  g.Add(10, 10);
  g.Add(10, 10);
  g.grid->Arrange(g.panel, YRect{0, 0, 99, 99});
  EXPECT_EQ(last->size.x, 30);  // measured and placed as one column
  EXPECT_EQ(tall->size.y, 20);  // rows 1 and 2, each 10
  EXPECT_EQ(tall->position.y, 10);

  Grid fill(1);
  YXmlItem element;
  element.SetAttribute("verticalfill", V("1"));
  fill.grid->LoadDescription(element);
  YControl* a = fill.Add(10, 10);
  YControl* b = fill.Add(10, 10);
  a->layoutRatio.y = 1;
  b->layoutRatio.y = 3;
  fill.grid->Arrange(fill.panel, YRect{0, 0, 99, 99});
  EXPECT_EQ(a->size.y, 25);
  EXPECT_EQ(b->size.y, 75);
  EXPECT_EQ(b->position.y, 25);

  // A row whose members are all hidden takes no room and no gap.
  Grid hidden(1);
  YControl* first = hidden.Add(10, 10);
  hidden.Add(10, 10)->flags.visible = 0;
  YControl* third = hidden.Add(10, 10);
  hidden.grid->Arrange(hidden.panel, YRect{0, 0, 99, 99});
  EXPECT_EQ(first->position.y, 0);
  EXPECT_EQ(third->position.y, 10);
}

TEST(GridLayout, MinimalSizeOfTheTable) {
  Grid g(2);
  g.Add(10, 8);
  g.Add(30, 12);
  g.Add(50, 5, "2");
  YSizeAccumulator sizes;
  g.grid->ComputeMinimalSize(g.panel, sizes);
  // Columns 10 and 30 grow to the spanning 50 in proportion: the first by 10 x 10 / 40 = 2, the
  // second by the 8 left; rows 12 and 5.
  EXPECT_EQ(sizes.restWidth, 50);
  EXPECT_EQ(sizes.usedHeight, 17);
}

TEST(GridLayout, HostileDescriptionsAreClamped) {
  YXmlItem none;
  none.SetAttribute("columns", V("0"));
  Grid g(0);
  EXPECT_EQ(g.grid->columns, 1);
  g.grid->LoadDescription(none);
  EXPECT_EQ(g.grid->columns, 1);
  YControl* huge = g.Add(10, 10, "1000000000", "1000000000");
  YControl* negative = g.Add(10, 10, "-5", "-5");
  EXPECT_EQ(g.grid->GetRowCount(), 2);
  EXPECT_EQ(YGridLayout::HorizontalSpan(*negative), 1);
  EXPECT_EQ(YGridLayout::VerticalSpan(*negative), 1);
  // Row 0 holds no member of one row, so it has no height and is skipped with the huge one.
  const YRect rest = g.grid->Arrange(g.panel, YRect{0, 0, 99, 99});
  EXPECT_EQ(huge->size, (YExtent{10, 10}));
  EXPECT_EQ(negative->position.y, 0);
  EXPECT_EQ(rest.top, 10);
}
