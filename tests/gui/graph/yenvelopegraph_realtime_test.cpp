// An audio-side reader evaluates the envelope through its own evaluator while the graph edits
// it on this thread: the reader only ever sees a whole segment list. Run under
// ThreadSanitizer as well (the filter EnvelopeGraphRealtime.*).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "graph_test_util.h"
#include "gui/graph/yenvelopegraph.h"

namespace {

using E = YControlEvent;

// Keeps an evaluator running on a second thread while scripted mouse edits change the same
// envelope here. The reader counts what it finds wrong in atomics, and the totals are compared
// only after the join.
TEST(EnvelopeGraphRealtime, AnAudioReaderNeverEvaluatesATornSegmentList) {
  graphtest::EditorScreen s(101, 101);
  s.editor->HideDecorations();
  s.editor->Options2 &= static_cast<uint8_t>(~YGraphEditor::AxisLines);
  s.editor->UpdateGeometry();
  YReadWriteLock lock;
  YEnvelope envelope;
  envelope.Lock = &lock;
  {
    // The inner scope releases the hold before the graph and the reader start to use the envelope.
    YLock hold(&lock, true, true);
    envelope.SetLine(0, 1);
  }
  YEnvelopeGraph graph;
  graph.SetEnvelope(&envelope, false);
  s.editor->AddGraph(&graph, true);

  std::atomic<bool> done{false};
  std::atomic<int64_t> rebuilds{0};
  std::atomic<int64_t> faults{0};
  std::thread reader([&] {
    // Owned by the reader thread alone; the two threads share the envelope and the atomics.
    YEnvelopeEvaluator evaluator;
    auto check = [&] {
      if (evaluator.Update(envelope, false, false)) rebuilds.fetch_add(1);
      const int32_t n = evaluator.GetSegmentCount();
      if (n < 1) faults.fetch_add(1);
      // Segment ends must not go backwards in x. A list caught halfway through an edit could be
      // empty or out of order.
      for (int32_t i = 1; i < n; ++i) {
        if (evaluator.GetSegment(i).EndX < evaluator.GetSegment(i - 1).EndX) faults.fetch_add(1);
      }
      // Samples 17 positions from 0 to 1, ends included. The edits stay inside the plot, so a
      // value outside 0 to 1, beyond rounding, is a fault.
      for (int32_t k = 0; k <= 16; ++k) {
        const double v = evaluator.GetValue(k / 16.0);
        if (!std::isfinite(v) || v < -1e-9 || v > 1 + 1e-9) faults.fetch_add(1);
      }
    };
    while (!done.load()) check();
    // One more pass after the flag is seen, so the reader checks at least once even if the edits
    // finish before its loop begins.
    check();
  });

  for (int32_t round = 0; round < 60; ++round) {
    // Stays within 10 to 89, so the stroke's end at x + 9 is at most 98 and inside the plot. Round
    // 12 gives 10 + 84 % 80 = 14.
    const int32_t x = 10 + (round * 7) % 80;
    s.tree.native->Press(E::kLeftDoubleClick, x, 20 + round % 60);
    s.tree.native->Press(E::kLeftUp, x, 20 + round % 60);
    s.tree.native->Press(E::kLeftDown, x, 10, E::kControl);
    s.tree.native->MouseMove(x + 9, 70, E::kControl | E::kLeftButton);
    s.tree.native->Press(E::kLeftUp, x + 9, 70, E::kControl);
    s.tree.native->Wheel(x, 40, 120);
    s.Paint();
  }
  done.store(true);
  reader.join();
  EXPECT_EQ(faults.load(), 0);
  EXPECT_GE(rebuilds.load(), 1);
  YEnvelopeEvaluator last;
  last.Update(envelope, false, false);
  EXPECT_GE(last.GetSegmentCount(), 1);
}

}  // namespace
