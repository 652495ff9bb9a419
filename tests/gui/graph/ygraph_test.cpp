// The graph base: its colour rule, the standard transform and the unlinking of graph and
// editor.
#include "gui/graph/ygraph.h"

#include <gtest/gtest.h>

#include <cmath>

#include "graph_test_util.h"

namespace {

struct ColourCase {
  YColor style;
  YColor own;
  float factor;
  YColor expected;
};

TEST(YGraph, TheColourTakesTheStyleOrTheOwnColourAndIsNeverTransparent) {
  const ColourCase cases[] = {
      {0xC8102030u, 0x00FFFFFFu, 0.5f, 0x64102030u},  // style alpha 200 halved
      {0xC8102030u, 0x00FFFFFFu, 0.0f, 0x01102030u},  // never below 1
      {0x80102030u, 0xFFFF0000u, 1.0f, 0x80FF0000u},  // own red, own alpha scaled by the style's
      {0xFF102030u, 0x40FF0000u, 4.0f, 0xFFFF0000u},  // own alpha limited to 255 before scaling
  };
  for (const ColourCase& c : cases) {
    EXPECT_EQ(ComputeGraphColor(c.style, c.own, c.factor), c.expected) << std::hex << c.style << " " << c.own;
  }
}

TEST(YGraph, TheTransformFollowsTheViewOnlyWhenAskedAndRefusesEmptyRanges) {
  graphtest::EditorScreen s(300, 200);
  YGraphEditor& e = *s.editor;
  e.XStart.Put(0.25);
  e.XEnd.Put(0.5);
  YGraphTransform t;
  t.Compute(e, 10, 20, 0, 1, true, true);
  EXPECT_NEAR(t.ToPixelX(12.5), e.PlotRect.left, 1e-9);
  EXPECT_NEAR(t.ToPixelX(15), e.PlotRect.right, 1e-9);
  EXPECT_NEAR(t.FromPixelX(t.ToPixelX(13.3)), 13.3, 1e-9);
  EXPECT_NEAR(t.ToPixelY(0), e.PlotRect.bottom, 1e-9);
  EXPECT_NEAR(t.ToPixelY(1), e.PlotRect.top, 1e-9);
  t.Compute(e, 10, 20, 0, 1, false, true);
  EXPECT_NEAR(t.ToPixelX(10), e.PlotRect.left, 1e-9);
  EXPECT_NEAR(t.ToPixelX(20), e.PlotRect.right, 1e-9);
  for (double span : {0.0, 1e-310, std::nan("")}) {
    t.Compute(e, 1, 1 + span, 0, 1, true, true);
    EXPECT_FALSE(t.IsUsable()) << span;
  }
}

TEST(YGraph, GraphAndEditorUnlinkWhicheverDiesFirst) {
  graphtest::EditorScreen s(300, 200);
  auto* first = new YGraph;
  YGraph second;
  s.editor->AddGraph(first, false);
  s.editor->AddGraph(&second, false);
  EXPECT_EQ(second.Owner, s.editor);
  delete first;
  ASSERT_EQ(s.editor->GetGraphCount(), 1);
  EXPECT_EQ(s.editor->GetGraph(0), &second);
  delete s.editor;
  s.editor = nullptr;
  EXPECT_EQ(second.Owner, nullptr);
}

}  // namespace
