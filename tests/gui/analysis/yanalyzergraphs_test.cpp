// An analyzer's graphs and the graph editors bound to them: axes, graph order, shared view,
// display maximum, and that neither side keeps a pointer to the other once one is gone.
#include "gui/analysis/yanalyzergraphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "../graph/graph_test_util.h"
#include "core/yvalueformat.h"

namespace {

using graphtest::EditorScreen;

TEST(AnalyzerGraphs, ABoundEditorShowsFrequencyAndDecibelAxesAndTheGraphsInOrder) {
  EditorScreen s(400, 300);
  Analyzer analyzer;
  analyzer.Flags = Analyzer::kLogFrequencyAxis | Analyzer::kSecondaryLevelAxis;
  AnalyzerGraphs graphs(analyzer);
  YGraphEditor& e = *s.editor;
  graphs.AttachGraphEditor(e);
  EXPECT_TRUE(graphs.HasAttachedViews());
  EXPECT_DOUBLE_EQ(e.XRange[0], std::log10(20.0));
  EXPECT_DOUBLE_EQ(e.XRange[1], std::log10(20000.0));
  EXPECT_TRUE(e.XLabelFormatter(e, 3.0) == FormatFrequency(1000.0));
  EXPECT_EQ(e.XAxisScale, &analyzer.FrequencyScale)
      << "the axis is laid out by the analyzer's frequency labels";
  EXPECT_TRUE(e.Option1(YGraphEditor::ShowLabelsRight));
  EXPECT_TRUE(e.RightLabelFormatter(e, 3.0) == YString("+3.00 dB"));
  EXPECT_TRUE(e.RightLabelFormatter(e, -12.5) == YString("-12.50 dB"));
  // The right axis is the decibel scale from the floor to 0 dB, rebuilt when the floor moves.
  EXPECT_EQ(e.RightAxisScale, &graphs.levelScale);
  EXPECT_EQ(e.RightRange[0], analyzer.ResolutiondB);
  const int32_t marks = graphs.levelScale.GetItemCount();
  EXPECT_GT(marks, 0);
  analyzer.ResolutiondB = -120;
  graphs.ApplyDisplaySettings(analyzer);
  EXPECT_EQ(e.RightRange[0], -120.0);
  EXPECT_GT(graphs.levelScale.GetItemCount(), marks);
  ASSERT_EQ(e.GetGraphCount(), 10);
  EXPECT_EQ(e.GetGraph(0), &graphs.sonogram);
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(e.GetGraph(1 + i), &graphs.curves[i]);
  EXPECT_EQ(e.GetGraph(9), &graphs.comparison);
  graphs.AttachGraphEditor(e);
  EXPECT_EQ(e.GetGraphCount(), 10) << "binding twice changes nothing";

  // Two editors share the view.
  EditorScreen t(400, 300);
  graphs.AttachGraphEditor(*t.editor);
  graphs.sharedView.MinX = 0.25;
  EXPECT_DOUBLE_EQ(e.XStart.Get(), 0.25);
  EXPECT_DOUBLE_EQ(t.editor->XStart.Get(), 0.25);
  graphs.DetachGraphEditor(e);
  EXPECT_EQ(e.GetGraphCount(), 0);
  EXPECT_EQ(e.RightAxisScale, nullptr) << "a detached editor keeps no scale of the analyzer";
  EXPECT_EQ(e.XAxisScale, nullptr);
}

// Bit 0x10 gives the left axis the decibels from the floor to 0 dB, bit 0x40 a readout of
// the frequency and its note; without them the editor keeps its own.
TEST(AnalyzerGraphs, TheLevelAxisAndReadoutBitsReachTheEditor) {
  for (const bool on : {true, false}) {
    EditorScreen s(400, 300);
    Analyzer analyzer;
    analyzer.Flags = static_cast<uint8_t>(
        Analyzer::kLogFrequencyAxis | (on ? Analyzer::kPrimaryLevelAxis | Analyzer::kFrequencyReadout : 0));
    analyzer.ResolutiondB = -90;
    AnalyzerGraphs graphs(analyzer);
    YGraphEditor& e = *s.editor;
    graphs.AttachGraphEditor(e);
    if (on) {
      EXPECT_TRUE(e.Option1(YGraphEditor::ShowLabelsY));
    }
    EXPECT_EQ(e.YAxisScale == &graphs.levelScale, on);
    EXPECT_EQ(e.YRange[0], on ? -90.0 : 0.0);
    EXPECT_EQ(e.YRange[1], on ? 0.0 : 1.0);
    EXPECT_EQ(e.YLabelFormatter(e, -12.5) == YString("-12.50 dB"), on);
    // The plot's left edge is 20 Hz: the frequency, then its note and deviation.
    const YString text = e.GetPositionText(e.PlotRect.left, e.PlotRect.bottom);
    const YString readout = [] {
      YString t = FormatFrequency(20.0);
      t.Append(YString("\n"));
      t.Append(FormatNoteAndCents(20.0));
      return t;
    }();
    EXPECT_EQ(text == readout, on);
    if (on) {
      // The floor moves the left axis with the right one.
      analyzer.ResolutiondB = -120;
      graphs.ApplyDisplaySettings(analyzer);
      EXPECT_EQ(e.YRange[0], -120.0);
      graphs.DetachGraphEditor(e);
      EXPECT_EQ(e.YAxisScale, nullptr);
      EXPECT_TRUE(e.GetPositionText(e.PlotRect.left, e.PlotRect.bottom) != readout)
          << "a detached editor reads its positions its own way again";
    } else {
      EXPECT_EQ(e.HintFormatter, &YGraphEditor::DefaultHintFormatter);
    }
  }
}

// A curve of an owner that reports a fixed maximum.
class LevelCurve : public SpectrumCurve {
 public:
  explicit LevelCurve(float maximum) : level(maximum) {}
  void FetchValues(float* out) override { std::fill(out, out + kPoints, level); }
  float Refresh() override { return level; }
  float level;
};

TEST(AnalyzerGraphs, ExtraGraphsFollowTheAnalyzersOwnInEveryEditor) {
  EditorScreen s(400, 300);
  Analyzer analyzer;
  analyzer.Enabled = false;
  AnalyzerGraphs graphs(analyzer);
  analyzer.Setup(48000);
  LevelCurve early(2.0f), late(3.0f);
  graphs.AddExtraGraph(early);
  graphs.AddExtraGraph(early);
  EXPECT_EQ(graphs.GetExtraGraphCount(), 1) << "listed once";
  graphs.AttachGraphEditor(*s.editor);
  graphs.AddExtraGraph(late);
  YGraphEditor& e = *s.editor;
  ASSERT_EQ(e.GetGraphCount(), 12);
  EXPECT_EQ(e.GetGraph(9), &graphs.comparison);
  EXPECT_EQ(e.GetGraph(10), &early);
  EXPECT_EQ(e.GetGraph(11), &late) << "an editor bound earlier gets a graph added later";

  // Only a shown extra graph that normalises by the analyzer's maximum takes part in it.
  struct Case {
    bool earlyShown, earlyTied, lateShown, lateTied;
    float maximum;
  };
  const Case cases[] = {
      {false, true, false, true, 0.0f},
      {true, false, true, false, 0.0f},
      {true, true, false, true, 2.0f},
      {true, true, true, true, 3.0f},
  };
  for (const Case& c : cases) {
    early.SetFlag(YGraph::GraphVisible, c.earlyShown);
    late.SetFlag(YGraph::GraphVisible, c.lateShown);
    early.shaping.peakMaximum = c.earlyTied ? &analyzer.PeakMaximum : nullptr;
    late.shaping.peakMaximum = c.lateTied ? &analyzer.PeakMaximum : nullptr;
    s.Paint();
    EXPECT_EQ(graphs.displayMaximum, c.maximum);
  }

  graphs.RemoveExtraGraph(early);
  graphs.RemoveExtraGraph(early);
  EXPECT_EQ(graphs.GetExtraGraphCount(), 1);
  ASSERT_EQ(e.GetGraphCount(), 11);
  EXPECT_EQ(e.GetGraph(10), &late);
  EXPECT_EQ(early.Owner, nullptr);
  graphs.DetachGraphEditor(e);
  EXPECT_EQ(e.GetGraphCount(), 0);
  EXPECT_EQ(late.Owner, nullptr) << "a detached editor lets go of the extra graphs too";
}

TEST(AnalyzerGraphs, TheDisplayMaximumIsZeroWithNothingVisible) {
  EditorScreen s(400, 300);
  Analyzer analyzer;
  analyzer.Enabled = false;
  AnalyzerGraphs graphs(analyzer);
  analyzer.Setup(48000);
  graphs.AttachGraphEditor(*s.editor);
  graphs.displayMaximum = 5.0f;
  s.Paint();
  EXPECT_EQ(graphs.displayMaximum, 0.0f);
  s.Paint();
  EXPECT_EQ(graphs.displayMaximum, 0.0f);
}

TEST(AnalyzerGraphs, DisplaySettingsReachTheCurvesAndCountColourStrips) {
  Analyzer analyzer;
  AnalyzerGraphs graphs(analyzer);
  analyzer.Alpha = 0.5f;
  analyzer.SonogramAlpha = 0.5f;
  AnalyzerGraphSettings& r = analyzer.TraceStyles[1];
  r.Line = 0.7f;
  r.LineWidth = 3;
  r.Peaks = true;
  r.ShowColorValues = true;
  r.Color1 = 0xFF112233u;
  analyzer.TraceStyles[2].ShowColorValues = true;
  analyzer.TraceStyles[0].Color0 = analyzer.TraceStyles[0].Color1 = 0x00123456u;
  const bool shown[8] = {true, false, true, true, true, false, false, false};
  graphs.SetVisibility(shown, true, false);
  graphs.ApplyDisplaySettings(analyzer);
  const AnalyzerCurve& first = graphs.curves[2];
  EXPECT_FLOAT_EQ(first.AlphaFactor, 0.5f);
  EXPECT_FLOAT_EQ(first.line, 0.7f);
  EXPECT_EQ(first.lineWidth, 3);
  EXPECT_TRUE(first.ShowsPeaks());
  EXPECT_FALSE(graphs.curves[3].ShowsPeaks()) << "channel 1 never labels its peaks";
  EXPECT_EQ(graphs.curves[3].Color, 0xFF112233u);
  EXPECT_EQ(graphs.curves[0].Color >> 24, 0u) << "alpha 0 means the style's colour";
  // Kind 0 shows colour values from the start: its visible channel-0 curve has strip 0.
  EXPECT_EQ(graphs.curves[0].colorValueIndex, 0);
  EXPECT_EQ(graphs.curves[2].colorValueIndex, 1);
  EXPECT_EQ(graphs.curves[3].colorValueIndex, 2);
  EXPECT_EQ(graphs.curves[4].colorValueIndex, 3);
  EXPECT_FLOAT_EQ(graphs.sonogram.alphaFactor, 0.25f);
}

// Editors opened and closed over one analyzer, in both orders of going: no editor keeps a
// graph that is gone and the analyzer keeps no editor that is gone (the sanitizers watch).
TEST(AnalyzerGraphs, ClosingAndReopeningEditorsLeavesNoDanglingViewer) {
  EditorScreen screen(400, 300);
  Analyzer analyzer;
  analyzer.Setup(48000);
  AnalyzerGraphs graphs(analyzer);
  for (int32_t round = 0; round < 50; ++round) {
    YGraphEditor* first = graphs.CreateDisplay(screen.tree.window);
    YGraphEditor* second = graphs.CreateDisplay(screen.tree.window);
    ASSERT_EQ(graphs.GetEditorCount(), 2);
    if (round % 2 == 0) {
      delete first;
      EXPECT_EQ(graphs.curves[0].Owner, second) << "the remaining editor takes the graphs over";
      delete second;
    } else {
      delete second;
      delete first;
    }
    EXPECT_EQ(graphs.GetEditorCount(), 0);
    EXPECT_FALSE(graphs.HasAttachedViews());
    EXPECT_EQ(graphs.curves[0].Owner, nullptr);
  }
  // The analyzer's side going first: its graphs leave the editors that stay.
  for (int32_t round = 0; round < 50; ++round) {
    auto owned = std::make_unique<YEditorAnalyzer>();
    owned->Setup(48000, false);
    YGraphEditor* a = owned->graphs.CreateDisplay(screen.tree.window);
    YGraphEditor* b = owned->graphs.CreateDisplay(screen.tree.window);
    screen.tree.Show();
    owned.reset();
    EXPECT_EQ(a->GetGraphCount(), 0);
    EXPECT_EQ(b->GetGraphCount(), 0);
    graphtest::StyleDrawer drawer(400, 300);
    a->Paint(drawer);
    delete a;
    delete b;
  }
}

// The sonogram switched off and on while the analyzer is fed and painted: the rows stop, the
// ring is rebuilt by the next paint, and new rows arrive again (the sanitizers watch the ring).
TEST(AnalyzerGraphs, SwitchingTheSonogramOffAndOnWhileFedIsClean) {
  EditorScreen s(400, 300);
  Analyzer analyzer;
  analyzer.SonogramEnabled = true;
  AnalyzerGraphs graphs(analyzer);
  analyzer.Setup(48000);
  graphs.AttachGraphEditor(*s.editor);
  std::vector<float> tone(8192);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<float>(0.5 * std::sin(0.13 * i));
  float* block[1] = {tone.data()};
  for (int32_t round = 0; round < 3; ++round) {
    s.Paint();
    analyzer.FeedSource(block, 8192, 1, -1);
    EXPECT_GT(graphs.sonogram.GetPendingCount(), 0) << round;
    s.Paint();
    EXPECT_GT(graphs.sonogram.GetWriteIndex(), 0) << round;
    analyzer.SonogramEnabled = false;
    analyzer.UpdateChannels(true);
    EXPECT_EQ(graphs.sonogram.GetRowCount(), 0);
    analyzer.FeedSource(block, 8192, 1, -1);
    EXPECT_EQ(graphs.sonogram.GetPendingCount(), 0);
    s.Paint();
    analyzer.SonogramEnabled = true;
    analyzer.UpdateChannels(true);
  }
}

}  // namespace
