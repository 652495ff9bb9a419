// The envelope menu's tool windows run modally over the menu on the headless screen: the
// step sequencer's accepted list becomes stairs, and the audio-level window's points match
// numpy's per-slice peaks of a sox tone.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/ylock.h"
#include "gui/graph/yaudiolevelwindow.h"
#include "gui/graph/yenvelopegraph.h"
#include "gui/graph/yenvelopegraphmenu.h"
#include "gui/graph/ystepsequencer.h"
#include "../window/window_test_util.h"
#include "graph_test_util.h"
#include "reference_script.h"
#include "sox_tones.h"
#include "text_util.h"

namespace {

using P = YEnvelopePoint;
using testutil::S;

// Runs the envelope tools without a user: when a modal window opens, the screen's responder passes
// it to the test's answer function, which inspects and closes it. The step sequencer is reached
// through the menu, while the audio-level window is built directly, filled with samples and told
// to analyse. Results are read from the envelope that the graph shares with both. A test has to
// set answer before it opens a modal window.
struct ToolScreen : windowtest::SoftwareScreen, graphtest::EditorScreen {
  ToolScreen() : EditorScreen(101, 101) {
    envelope.Lock = &lock;
    graph.SetEnvelope(&envelope, false);
    editor->AddGraph(&graph, true);
    envelope.Changed.AddHandler(&log, &ChangeCount::On);
    windows.dialogResponder = [this](YWindowControl* window) {
      if (window != nullptr && answer) answer(window);
    };
  }
  struct ChangeCount : YEventReceiver {
    void On(YEnvelopeChangeArgs*) { ++count; }
    int32_t count = 0;
  };
  std::function<void(YWindowControl*)> answer;
  YReadWriteLock lock;
  YEnvelope envelope;
  YEnvelopeGraph graph;
  ChangeCount log;
};

}  // namespace

TEST(YEnvelopeTools, AnAcceptedStepSequenceBecomesStairsKeepingTheEndsFixedX) {
  ToolScreen s;
  s.envelope.MinY = -1;
  s.envelope.MaxY = 1;
  s.envelope.BaseLevel = 0.25;
  // Three points that the sequence will replace. Only the first gets FixedX, to see whether the
  // flag passes to the new end point.
  for (double x : {0.0, 0.5, 1.0}) s.envelope.AddPoint(P(x, 0, 0));
  s.envelope.Points[0]->Flags |= P::FixedX;
  s.graph.StepCount = 4;
  const double steps[4] = {0.1, -0.2, 0.3, 0.4};
  std::copy(steps, steps + 4, s.graph.StepValues);
  YEnvelopeGraphMenu menu(s.editor, s.graph, {}, {}, true);
  std::string name, title;
  // Runs inside OnStepSequencer, while that call waits for the window, so capturing the test's
  // local variables by reference is fine.
  s.answer = [&](YWindowControl* window) {
    name = S(window->name);
    title = S(window->caption);
    auto* sequencer = dynamic_cast<YStepSequencerWindow*>(window);
    // A failure here leaves only this function, not the test around it.
    ASSERT_NE(sequencer, nullptr);
    // The sequencer takes its range and default level from the envelope, not from fixed values.
    EXPECT_EQ(sequencer->Sequencer->Graph.Minimum, -1);
    EXPECT_EQ(sequencer->Sequencer->Graph.Maximum, 1);
    EXPECT_EQ(sequencer->Sequencer->Graph.Default, 0.25);
    window->CloseWindow(kModalAccepted);
  };
  menu.OnStepSequencer(nullptr);
  EXPECT_EQ(name, "EnvelopeStepSequencerEditor");
  EXPECT_EQ(title, "Step sequencer");
  ASSERT_EQ(s.envelope.GetPointCount(), 5);
  // Four steps need five points at x 0, 0.25, 0.5, 0.75 and 1. The last one repeats 0.4 so that
  // the fourth stair reaches the right end.
  const double ys[5] = {0.1, -0.2, 0.3, 0.4, 0.4};
  for (int32_t i = 0; i < 5; ++i) {
    const P& p = s.envelope.GetPoint(i);
    EXPECT_DOUBLE_EQ(p.x, 0.25 * i);
    EXPECT_DOUBLE_EQ(p.y, ys[i]);
    EXPECT_EQ(p.Type, kCurveStairs);
    EXPECT_EQ(p.Has(P::FixedX), i == 0) << i;
  }
  EXPECT_GE(s.log.count, 1);
}

TEST(YEnvelopeTools, ACancelledFirstStepSequenceStartsAtTheBaseLevelAndChangesNothing) {
  ToolScreen s;
  s.envelope.BaseLevel = 0.3;
  s.envelope.AddPoint(P(0.2, 0.7, 0));
  YEnvelopeGraphMenu menu(s.editor, s.graph, {}, {}, true);
  int32_t steps = 0;
  s.answer = [&](YWindowControl* window) {
    auto* sequencer = dynamic_cast<YStepSequencerWindow*>(window);
    ASSERT_NE(sequencer, nullptr);
    steps = *sequencer->Sequencer->Count;
    window->CloseWindow(kModalCancelled);
  };
  menu.OnStepSequencer(nullptr);
  EXPECT_EQ(steps, 8);
  // The level has passed through a float, and 0.3 as a float is not equal to the double 0.3, so
  // the expected value is converted the same way.
  for (double v : s.graph.StepValues) EXPECT_EQ(v, static_cast<double>(0.3f));
  ASSERT_EQ(s.envelope.GetPointCount(), 1);
  // The step values were prepared in the graph before the window was cancelled; the envelope must
  // keep its point and announce nothing.
  EXPECT_EQ(s.envelope.GetPoint(0).y, 0.7);
  EXPECT_EQ(s.log.count, 0);
}

TEST(YEnvelopeTools, TheAudioLevelPointsAreNumpysPerSlicePeaks) {
  ToolScreen s;
  // Ranges that are not 0 to 1, so that a missing scale or offset in either direction shows up
  // against the reference.
  s.envelope.MinX = 0.5;
  s.envelope.MaxX = 2;
  s.envelope.MinY = 0.1;
  s.envelope.MaxY = 0.9;
  const std::vector<float> tone = testutil::Sox("synth 2 sine 440 fade t 0.5 2 0.5");
  YAudioLevelWindow window(s.editor, &s.graph);
  window.samples.Setup(1, 48000, static_cast<int32_t>(tone.size()), true);
  std::copy(tone.begin(), tone.end(), window.samples.GetChannel(0));
  struct Case {
    double start, end, detail;
  };
  // The middle case has slices of 0.0137 * 48000 = 657.6 samples, so the slice length does not
  // come out even. The last uses half-second slices over the whole tone.
  for (const Case& c : {Case{0, 1, 0.01}, Case{0.25, 1.9, 0.0137}, Case{0, 2, 0.5}}) {
    SCOPED_TRACE(c.detail);
    window.startPosition = c.start;
    window.endPosition = c.end;
    window.detail = c.detail;
    window.Analyse();
    const std::vector<double> want = testutil::RunReferenceOnArrays<float>(
        "audio_level_points.py", {tone},
        {"48000", std::to_string(c.start), std::to_string(c.end), std::to_string(c.detail), "0.5", "2", "0.1",
         "0.9"});
    // The script returns x and y in turn, so point i is at 2 * i and 2 * i + 1, and the size check
    // guards those reads.
    ASSERT_EQ(static_cast<size_t>(s.envelope.GetPointCount()) * 2, want.size());
    for (int32_t i = 0; i < s.envelope.GetPointCount(); ++i) {
      EXPECT_NEAR(s.envelope.GetPoint(i).x, want[2 * i], 1e-12) << i;
      // The levels come from float samples, hence the wider tolerance than for x.
      EXPECT_NEAR(s.envelope.GetPoint(i).y, want[2 * i + 1], 1e-7) << i;
    }
  }
  // 10 ms at 48 kHz over the first second: 100 points, the loudest on MaxY.
  window.startPosition = 0;
  window.endPosition = 1;
  window.detail = 0.01;
  window.Analyse();
  EXPECT_EQ(s.envelope.GetPointCount(), 100);
  double top = 0;
  for (int32_t i = 0; i < s.envelope.GetPointCount(); ++i) top = std::max(top, s.envelope.GetPoint(i).y);
  // The peaks are scaled so that the loudest slice lands exactly on MaxY.
  EXPECT_DOUBLE_EQ(top, 0.9);
  // The end mark before the start mark leaves no point.
  window.endPosition = 0.2;
  window.startPosition = 0.5;
  window.Analyse();
  EXPECT_EQ(s.envelope.GetPointCount(), 0);
}

TEST(YEnvelopeTools, TheFinestDetailAtALowRateEndsWithBoundedSlices) {
  ToolScreen s;
  YAudioLevelWindow window(s.editor, &s.graph);
  // 4000 Hz: 0.0001 s is 0.4 samples, which rounds to none.
  window.samples.Setup(1, 4000, 8000, true);
  for (int32_t i = 0; i < 8000; ++i) window.samples.GetChannel(0)[i] = (i % 7) * 0.1f;
  window.detail = 0.0001;
  window.startPosition = 0;
  window.endPosition = 2;
  window.Analyse();
  // Two seconds are 8000 samples. With a slice held to at least one sample the analysis moves
  // forward and ends, here with 7999 points.
  EXPECT_EQ(s.envelope.GetPointCount(), 7999);
  // A long stretch at one sample per slice is held to the point cap.
  window.samples.Setup(1, 4000, 200000, true);
  // 50 seconds at 4000 Hz are 200000 samples, and one slice per sample would mean about as many
  // points.
  window.endPosition = 50;
  window.Analyse();
  EXPECT_LE(s.envelope.GetPointCount(), YAudioLevelWindow::kMaxPoints);
  // The lower bound makes sure the slices are widened no more than the cap asks for, instead of
  // leaving a coarse envelope.
  EXPECT_GT(s.envelope.GetPointCount(), YAudioLevelWindow::kMaxPoints / 2);
}

TEST(YEnvelopeTools, ACancelledLoadDropsTheAudioAndKeepsTheEnvelope) {
  ToolScreen s;
  YAudioLevelWindow window(s.editor, &s.graph);
  window.samples.Setup(1, 48000, 4800, true);
  window.samples.GetChannel(0)[100] = 0.5f;
  // The samples were written in directly, so the view has to be told to show them.
  window.UpdateView();
  EXPECT_TRUE(window.editor->flags.visible);
  // 4800 samples at 48000 Hz last 0.1 seconds, which becomes the end of the time axis.
  EXPECT_DOUBLE_EQ(window.editor->XRange[1], 0.1);
  window.Analyse();
  const int32_t points = s.envelope.GetPointCount();
  ASSERT_GT(points, 0);
  std::string title;
  s.answer = [&](YWindowControl* w) {
    title = S(w->caption);
    w->CloseWindow(kModalCancelled);
  };
  window.LoadFile();
  EXPECT_EQ(title, "Convert audio level into graph");
  // Cancelling does not bring the earlier audio back: the samples are gone and the view is hidden,
  // while the points already made from them stay.
  EXPECT_FALSE(window.HasAudio());
  EXPECT_FALSE(window.editor->flags.visible);
  EXPECT_EQ(s.envelope.GetPointCount(), points);
}
