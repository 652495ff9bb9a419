// The embedded envelope editor and the Ok/Cancel envelope window: what they show, what they
// announce and what Cancel puts back.
#include "gui/graph/yenvelopeeditor.h"

#include <gtest/gtest.h>

#include "../window/window_test_util.h"
#include "core/ylock.h"
#include "gui/graph/ygrapheditor.h"
#include "graph_test_util.h"

namespace {

using P = YEnvelopePoint;

// Counts the two events separately: the change event of an editor and the Changed event of the
// envelope itself.
struct Counter : YEventReceiver {
  void OnChange(YEventArgs*) { ++changes; }
  void OnEnvelope(YEnvelopeChangeArgs*) { ++envelopeChanges; }
  int32_t changes = 0;
  int32_t envelopeChanges = 0;
};

// Bases are built in the order listed, so the software screen exists before EditorScreen creates
// its window and editor. The envelope's X range is set to its outer points, 0.25 and 1.5.
struct Screen : windowtest::SoftwareScreen, graphtest::EditorScreen {
  Screen() : EditorScreen(200, 200) {
    envelope.Lock = &lock;
    envelope.AddPoint(P(0.25, 0, 0));
    envelope.AddPoint(P(1.5, 1, 0));
    envelope.MinX = 0.25;
    envelope.MaxX = 1.5;
  }
  YReadWriteLock lock;
  YEnvelope envelope;
  Counter counter;
};

TEST(YEnvelopeEditorGraph, WithoutAnEnvelopeItIsDisabledOverItsOwnAndFollowsAnAttachedOne) {
  Screen s;
  YEnvelopeEditorGraph lone(s.tree.window, YString("Lone"), nullptr, YString(), 0, 1);
  EXPECT_FALSE(lone.flags.enabled);
  ASSERT_NE(lone.graph.envelope, nullptr);
  EXPECT_NE(lone.graph.envelope, &s.envelope);
  EXPECT_NE(lone.editor->XAxisScale, &lone.scaleX);

  lone.SetEnvelope(&s.envelope);
  EXPECT_TRUE(lone.flags.enabled);
  EXPECT_EQ(lone.graph.envelope, &s.envelope);
  // Attaching the same envelope a second time must leave it attached.
  lone.SetEnvelope(&s.envelope);
  EXPECT_EQ(lone.graph.envelope, &s.envelope);
  // Detaching disables the control again and takes the graph off the caller's envelope.
  lone.SetEnvelope(nullptr);
  EXPECT_FALSE(lone.flags.enabled);
  EXPECT_NE(lone.graph.envelope, &s.envelope);

  YEnvelopeEditorGraph live(s.tree.window, YString("Live"), &s.envelope, YString("Shape"), 120, 1);
  EXPECT_TRUE(live.flags.enabled);
  EXPECT_EQ(live.editor->XAxisScale, &live.scaleX);
  EXPECT_EQ(live.editor->minimalClientSize, (YExtent{120, 120}));
  live.changeEvent.AddHandler(&s.counter, &Counter::OnChange);
  live.graph.NotifyEnvelopeChanged();
  // The notification is queued, so the handler has counted it only after the pending events have
  // run.
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(s.counter.changes, 1);
}

TEST(YEnvelopeEditor, CancelRestoresPointsAndRangesButKeepsTheOwnersFlagsAndAnnouncesOnce) {
  Screen s;
  s.envelope.UseModulatedPoints = true;
  s.envelope.Assignable = false;
  // The state that RestoreEnvelope puts back is the one from before the edits below, so the window
  // has to be built first.
  YEnvelopeEditor window(s.tree.window, YString("EnvelopeEditor"), YString("Envelope"), s.envelope);
  EXPECT_EQ(window.editor->minimalClientSize, (YExtent{400, 400}));
  EXPECT_EQ(window.graph.envelope, &s.envelope);
  window.changeEvent.AddHandler(&s.counter, &Counter::OnChange);
  s.envelope.Changed.AddHandler(&s.counter, &Counter::OnEnvelope);

  {
    // The inner block limits the lock to the three edits and releases it before RestoreEnvelope
    // runs.
    YLock lock(&s.lock, true, true);
    s.envelope.GetPoint(0).y = 0.75;
    s.envelope.AddPoint(P(1, 0.5, 0));
    s.envelope.MaxX = 3;
  }
  window.RestoreEnvelope(nullptr);
  GlobalEventQueue.ExecutePendingEvents();
  ASSERT_EQ(s.envelope.GetPointCount(), 2);
  EXPECT_EQ(s.envelope.GetPoint(0).y, 0);
  EXPECT_EQ(s.envelope.GetPoint(1).x, 1.5);
  EXPECT_EQ(s.envelope.MaxX, 1.5);
  EXPECT_TRUE(s.envelope.UseModulatedPoints);
  EXPECT_FALSE(s.envelope.Assignable);
  // The whole restore, with a level, an extra point and a range to undo, is announced once on each
  // event rather than once per change.
  EXPECT_EQ(s.counter.envelopeChanges, 1);
  EXPECT_EQ(s.counter.changes, 1);
}

}  // namespace
