// The tab set's geometry in its two modes, scrolling, selection by mouse, keys and saved
// state, and its description.
#include "gui/controls/ytabset.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/controls/ybutton.h"
#include "gui/draw/yrecordingdrawer.h"
#include "gui/layout/yguityperegistry.h"
#include "io/yxmlitem.h"
#include "value_test_util.h"
#include "text_util.h"

namespace {

using testutil::T;
using E = YControlEvent;

// Tab decorations of 6 on the left and 4 on the right, neighbours overlapping by 3.
class TabStyle : public YFlatTestStyle {
 public:
  // The decorations add 6 + 4 = 10 pixels to each tab's length, and each neighbour begins 3 pixels
  // early; the expected edges below rest on these numbers.
  int32_t GetMetric(int32_t index) const override {
    switch (index) {
      case YTabSet::kMetricLeftSize: return 6;
      case YTabSet::kMetricRightSize: return 4;
      case YTabSet::kMetricOverlapSize: return 3;
      default: return YFlatTestStyle::GetMetric(index);
    }
  }
};

struct Tabs {
  // The lengths are set by hand because the captions are empty, and before the strip is placed, so
  // that the layout uses them. The change handler is added last, which keeps the setup out of the
  // count.
  Tabs(bool fitAll, std::vector<int32_t> lengths, int32_t width) {
    b.owner.style = &style;
    tabSet = new YTabSet(&b.owner, T("Tabs"), fitAll);
    for (const int32_t length : lengths) tabSet->AddTab(YCaptionHandle())->length = length;
    controlstest::Place(tabSet, 10, 10, width, 20);
    b.owner.UpdateWindowPositions();
    tabSet->changeEvent.AddHandler(&b.changes, &controlstest::Counter::OnEvent);
  }
  std::vector<int32_t> Edges() {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < tabSet->GetTabCount(); ++i) {
      const YRect r = tabSet->GetTabRect(i);
      out.push_back(r.left);
      out.push_back(r.right);
    }
    return out;
  }
  // Change events wait in the global queue, so it is run before the count is read. The count is a
  // running total over the whole test.
  int32_t Posted() {
    GlobalEventQueue.ExecutePendingEvents();
    return b.changes.count;
  }
  // Declared before the bench, and so destroyed after it, since the bench's window points to this
  // style.
  TabStyle style;
  valuetest::Bench b;
  YTabSet* tabSet = nullptr;
};

TEST(YTabSet, FitAllDealsTheFreeSpaceOutAndEndsTheLastTabOverlapPastTheStrip) {
  struct Case {
    std::vector<int32_t> lengths;
    std::vector<int32_t> edges;
  };
  // Room to spare: 18 pixels in shares of 6. Too narrow: -73 in shares -24, -24 and the
  // remainder -25.
  const Case cases[] = {{{20, 30, 10}, {0, 36, 33, 79, 76, 102}}, {{50, 50, 51}, {0, 36, 33, 69, 66, 102}}};
  for (const Case& c : cases) {
    Tabs t(true, c.lengths, 100);
    // In the first case the tabs need 30 + 40 + 20 less two overlaps of 3, which is 84. The
    // strip's 100 and the overlap less 1 make 102, so 18 pixels are left; the first tab ends at 30
    // + 6 = 36 and the next starts 3 earlier, at 33.
    EXPECT_EQ(t.Edges(), c.edges);
    EXPECT_EQ(t.tabSet->GetPlasticFlags(), 0);
  }
}

TEST(YTabSet, ScrollingBringsTheSelectedTabIntoViewAndTheButtonsStepByOneTab) {
  Tabs t(false, {20, 30, 10}, 50);
  // Here the tabs keep their own widths: the first is 20 + 10 = 30 wide and covers 0 to 29, the
  // second starts at 30 - 3 = 27.
  EXPECT_EQ(t.Edges(), (std::vector<int32_t>{0, 29, 27, 66, 64, 83}));
  t.tabSet->ScrollLeft(nullptr);
  EXPECT_EQ(t.tabSet->scroll, 0) << "nothing to the left";
  t.tabSet->Select(2, false);
  // The tabs together are 84 pixels wide and the strip 50, so the last one fits after scrolling by
  // 34; its right edge moves from 83 to 49.
  EXPECT_EQ(t.tabSet->scroll, 34);
  EXPECT_EQ(t.tabSet->GetTabRect(2).right, 49);
  t.tabSet->ScrollRight(nullptr);
  EXPECT_EQ(t.tabSet->scroll, 34) << "the last tab's right edge stays on the strip's";
  t.tabSet->ScrollLeft(nullptr);
  EXPECT_EQ(t.tabSet->scroll, 0);
  EXPECT_TRUE(t.tabSet->rightButton->flags.visible);
  EXPECT_EQ(t.tabSet->GetPlasticFlags(), 3);
}

TEST(YTabSet, MouseAndKeysSelectWithTheChangeEventAndTheEndsAreConsumed) {
  Tabs t(false, {20, 30, 10}, 100);
  // The strip begins at 10, so this is x = 40 inside it, within the second tab's 27 to 66.
  t.b.Send(E::kLeftDown, 10 + 40, 20);
  EXPECT_EQ(t.tabSet->selected, 1);
  EXPECT_EQ(t.tabSet->pressed, 1);
  EXPECT_EQ(t.Posted(), 1);
  // Right of the last tab: consumed, no change, the hover still follows.
  EXPECT_EQ(t.b.Send(E::kLeftDown, 10 + 95, 20), 1);
  EXPECT_EQ(t.tabSet->hover, -1);
  EXPECT_EQ(t.Posted(), 1);
  EXPECT_EQ(t.b.Key(t.tabSet, E::kVkRight), 1);
  // Already on the last tab: the key is consumed, but the total below rises by one for both
  // presses.
  EXPECT_EQ(t.b.Key(t.tabSet, E::kVkRight), 1);
  EXPECT_EQ(t.tabSet->selected, 2);
  EXPECT_EQ(t.Posted(), 2);
  // Passing false selects without a change event, so the total stays at 2 to the end.
  t.tabSet->Select(0, false);
  EXPECT_EQ(t.b.Key(t.tabSet, E::kVkLeft), 1);
  EXPECT_EQ(t.Posted(), 2);
}

TEST(YTabSet, ASavedSelectionIsClampedAndRestoredWithoutTheChangeEvent) {
  Tabs t(true, {20, 30, 10}, 100);
  YXmlItem state;
  YVariant seven;
  seven.SetInt32(7);
  state.SetAttribute(YHashedName("selected"), seven);
  t.tabSet->LoadWindowState(state);
  // 7 is past the end of three tabs, so the last index, 2, is taken, and that is also what is
  // saved again.
  EXPECT_EQ(t.tabSet->selected, 2);
  EXPECT_EQ(t.Posted(), 0);
  YXmlItem saved;
  t.tabSet->SaveWindowState(saved);
  ASSERT_TRUE(saved.HasAttribute(YHashedName("selected")));
  EXPECT_EQ(saved.GetAttribute().ToInt(), 2);
}

TEST(YTabSet, ADescriptionWithoutItemsBuildsAnEmptyFitAllStrip) {
  valuetest::Bench b;
  YXmlItem root;
  YXmlItem* bare = root.AppendSubItem(YString("tabset"));
  bare->SetAttribute("name", YVariant()).SetText(T("Bare"));
  YXmlItem* listed = root.AppendSubItem(YString("tabset"));
  listed->SetAttribute("fitallbuttons", YVariant()).SetText(T("false"));
  YXmlItem* items = listed->AppendSubItem(YString("items"));
  for (const char* text : {"One", "Two"}) {
    items->AppendSubItem(YString("item"))->SetAttribute("text", YVariant()).SetText(T(text));
  }
  YGuiTypeRegistry::CreateChildren(&b.owner, root);
  ASSERT_EQ(b.owner.GetChildCount(), 2);
  auto* empty = dynamic_cast<YTabSet*>(b.owner.GetChild(0));
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->fitAll);
  EXPECT_EQ(empty->GetMinimalSize(), (YExtent{0, 0}));
  // With no tabs to choose from the selection stays at 0.
  empty->Select(1, true);
  EXPECT_EQ(empty->selected, 0);
  auto* two = dynamic_cast<YTabSet*>(b.owner.GetChild(1));
  ASSERT_NE(two, nullptr);
  EXPECT_FALSE(two->fitAll);
  ASSERT_EQ(two->GetTabCount(), 2);
  YString text;
  YSharedCaption::GetText(two->tabs[1]->caption, text);
  EXPECT_EQ(text, T("Two"));
}

TEST(YTabSet, AnotherControlTypeWashesTheStripAndPaintsTheSelectedTabSolidLast) {
  Tabs t(false, {20, 30, 10}, 100);
  t.tabSet->controlType = kControlPanel;
  // The strip shows the wash first and the selected tab after it, so that the tab is not covered.
  t.tabSet->Select(1, false);
  YRecordingDrawer drawer{100, 20};
  t.tabSet->Paint(drawer);
  std::vector<std::string> fills;
  for (const std::string& call : drawer.GetLog()) {
    // Matches only at the start of the entry, so other drawing calls are left out.
    if (call.rfind("FillRectangle(", 0) == 0) fills.push_back(call);
  }
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_NE(fills[0].find("{0,0,99,19}"), std::string::npos) << fills[0];
  // The relayout gave the scroll buttons their room, so the tab lies where it now is.
  const YRect tab = t.tabSet->GetTabRect(1);
  const std::string where = "{" + std::to_string(tab.left) + ",0," + std::to_string(tab.right) + ",19}";
  EXPECT_NE(fills[1].find(where), std::string::npos) << fills[1];
}

// Scrolling the selected tab into view runs with the window marked off screen, so nothing
// in it lays itself out before the one relayout at the end; the mark comes back.
TEST(YTabSet, SelectingScrollsWithTheWindowMarkedOffScreen) {
  struct Watching : YTabSet {
    using YTabSet::YTabSet;
    // Notes the window's flag before the base class runs, so the list shows what each relayout
    // saw.
    void Actualise() override {
      shown.push_back(window->flags.windowLaidOut);
      YTabSet::Actualise();
    }
    std::vector<int32_t> shown;
  };
  TabStyle style;
  valuetest::Bench b;
  b.owner.style = &style;
  auto* tabs = new Watching(&b.owner, T("Tabs"), false);
  for (const int32_t length : {20, 30, 10}) tabs->AddTab(YCaptionHandle())->length = length;
  controlstest::Place(tabs, 10, 10, 50, 20);
  b.owner.UpdateWindowPositions();
  // Set to 1, so that both the lowering during the selection and the return to the old value can
  // be seen.
  b.owner.flags.windowLaidOut = 1;
  // Drops what the setup recorded; the first entry left is then the first one caused by the
  // selection.
  tabs->shown.clear();
  tabs->Select(2, false);
  ASSERT_FALSE(tabs->shown.empty());
  EXPECT_EQ(tabs->shown.front(), 0);
  EXPECT_EQ(b.owner.flags.windowLaidOut, 1);
  EXPECT_EQ(tabs->scroll, 34);
}

}  // namespace
