// The envelope graph's picture: curve and area, dots by state, handles and the preset
// thumbnail.
#include <gtest/gtest.h>

#include "graph_test_util.h"
#include "gui/graph/yenvelopegraph.h"
#include "gui/image/ybitmap.h"
#include "io/yxmlitem.h"
#include "plugin/ycaption.h"
#include "text_util.h"

namespace {

using P = YEnvelopePoint;

// Paints an envelope graph into a recording drawer and checks the picture as lines of text,
// counted by how they start. The fixture puts one graph over a bare 101 by 101 editor; a test
// edits the envelope, bumps its change counter and calls PaintGraph. The thumbnail tests use the
// same log or look at the finished caption bitmap.
struct PaintScreen : graphtest::EditorScreen {
  PaintScreen() : EditorScreen(101, 101) {
    editor->HideDecorations();
    editor->Options2 &= static_cast<uint8_t>(~YGraphEditor::AxisLines);
    editor->UpdateGeometry();
    graph.SetEnvelope(&envelope, false);
    editor->AddGraph(&graph, true);
  }
  // Builds a new drawer on each call, so the returned log holds one paint and counts from two
  // calls never add up.
  std::vector<std::string> PaintGraph() {
    graphtest::StyleDrawer drawer(101, 101);
    graph.Paint(*editor, drawer);
    return drawer.GetLog();
  }
  // A call counts when its line begins with start: rfind with position 0 can match at the front
  // only. "LineToF(" therefore does not count "EndLineToF()".
  static int Count(const std::vector<std::string>& log, const std::string& start) {
    int n = 0;
    for (const std::string& line : log) n += line.rfind(start, 0) == 0 ? 1 : 0;
    return n;
  }
  // Declared before the graph that is given its address, so it is destroyed after the graph.
  YEnvelope envelope;
  YEnvelopeGraph graph;
};

TEST(YEnvelopeGraphPaint, DotsShowSelectionAndLocksAndDrawingModeShowsOnlyTheCurve) {
  PaintScreen s;
  EXPECT_TRUE(s.PaintGraph().empty()) << "no points, nothing painted";
  s.envelope.AddPoint(P(0, 0, 0));
  s.envelope.AddPoint(P(0.5, 0.5, 0));
  s.envelope.AddPoint(P(1, 1, 0));
  s.envelope.GetPoint(0).Flags |= P::Locked | P::Selected;
  s.envelope.GetPoint(1).Flags |= P::Locked;
  s.envelope.BumpChangeCounter();
  auto log = s.PaintGraph();
  // Pixel rows run downwards: value (0, 0) lands on pixel (0,100).
  EXPECT_EQ(PaintScreen::Count(log, "FillCircle((0,100),3,0xff00ff00"), 1) << "selected and locked: green";
  EXPECT_EQ(PaintScreen::Count(log, "FillCircle((50,50),3,0xffff0000"), 1) << "locked: red";
  EXPECT_EQ(PaintScreen::Count(log, "FillCircle("), 3 + 2) << "three dots, two curvature handles";
  // The handle of a straight segment sits at its middle: between (0, 0) and (0.5, 0.5) that is
  // (0.25, 0.25), pixel (25,75).
  EXPECT_EQ(PaintScreen::Count(log, "FillCircle((25,75),4,0x9d000000"), 1) << "a light graph colour gives black circles";
  EXPECT_EQ(PaintScreen::Count(log, "PaintHorizontalGraph("), 1);
  // Set without bumping the change counter, so the next paint has to drop all five circles because
  // of this flag alone.
  s.envelope.DrawingMode = true;
  log = s.PaintGraph();
  EXPECT_EQ(PaintScreen::Count(log, "FillCircle("), 0);
  EXPECT_EQ(PaintScreen::Count(log, "PaintHorizontalGraph("), 1);
  EXPECT_GT(PaintScreen::Count(log, "LineToF("), 0);
}

TEST(YEnvelopeGraphPaint, AThumbnailDrawsOneLineAcrossAndNothingBelowThreePixels) {
  YEnvelope e;
  e.AddPoint(P(0, 0, 0));
  e.AddPoint(P(1, 1, 0));
  e.BumpChangeCounter();
  graphtest::StyleDrawer narrow(2, 40);
  PaintEnvelopeThumbnail(e, narrow, YBlendMode::Overlay);
  EXPECT_TRUE(narrow.GetLog().empty());
  graphtest::StyleDrawer icon(12, 12);
  PaintEnvelopeThumbnail(e, icon, YBlendMode::Overlay);
  // Must stop the test when it fails, because front() and back() below need a log that is not
  // empty. The first call, at (1,10) on a 12 by 12 icon, shows one pixel left free at the left and
  // at the bottom.
  ASSERT_EQ(PaintScreen::Count(icon.GetLog(), "LineToF("), 10);
  EXPECT_EQ(icon.GetLog().front(), "LineToF((1,10),pen(0xc8ffffff,1,13))");
  EXPECT_EQ(icon.GetLog().back(), "EndLineToF()");
}

}  // namespace

namespace {

TEST(YEnvelopeGraphPaint, APresetCaptionGetsAThumbnailInTheGraphsOwnRangesWhenThePresetHasNone) {
  PaintScreen s;
  // The stored envelope climbs to y 4, which is the top of the plot only with this range.
  s.envelope.MaxY = 4;
  YXmlItem preset;
  preset.name = testutil::T("Preset");
  YEnvelope stored;
  stored.AddPoint(P(0, 0, 0));
  stored.AddPoint(P(1, 4, 0));
  YArchive archive{YArchive::Storing, &preset};
  stored.Store(archive, true);
  YCaptionHandle caption;
  EXPECT_TRUE(s.graph.GetPresetCaption(preset, caption));
  ASSERT_NE(caption.Get(), nullptr);
  ASSERT_NE(caption.Get()->iconBitmap, nullptr);
  EXPECT_EQ(caption.Get()->iconBitmap->GetWidth(), 48);
  EXPECT_EQ(caption.Get()->iconBitmap->GetHeight(), 48);
}

}  // namespace
