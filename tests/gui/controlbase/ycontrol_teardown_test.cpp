/*
 * Destroys controls in the middle of hovering, focus, capture and dragging, then keeps sending
 * input to show that the window has let go of them. Input enters through the native window, so it
 * takes the usual route by way of the window's child pointers down to the control. The drag tests
 * follow the one drag source that YControl holds, from its start to a drop, a cancel or the death
 * of the source. Dropped files are tested last, by the position of the mouse.
 */
#include <gtest/gtest.h>

#include "control_test_util.h"

using controltest::LoggingControl;
using controltest::Tree;

namespace {

using E = YControlEvent;

// Destroying one control of a live window leaves no pointer to it anywhere: the sanitizer
// build turns any later use into a failure.
TEST(ControlTeardown, DestroyingControlsInALiveWindowLeavesNoDanglingPointer) {
  struct Case {
    const char* role;
    // Brings the victim into the role under test after Show; it lies at 10,10 to 29,29 in the
    // window, so 15,15 hits it.
    void (*arrange)(Tree& t, YControl* victim);
  };
  const Case cases[] = {
      {"hovered", [](Tree& t, YControl*) { t.native->MouseMove(15, 15); }},
      {"focused", [](Tree&, YControl* victim) { victim->SetFocus(); }},
      {"captured", [](Tree& t, YControl*) { t.native->Press(E::kLeftDown, 15, 15); }},
      {"default", [](Tree& t, YControl* victim) { t.window->AddGlobalHandler(victim); }},
  };
  for (const Case& k : cases) {
    Tree t;
    YControl* panel = t.Add(t.window, "panel", 0, 0, 50, 50);
    YControl* victim = t.Add(panel, "victim", 10, 10, 20, 20);
    t.Add(t.window, "other", 60, 0, 20, 20);
    t.Show();
    k.arrange(t, victim);
    delete victim;
    EXPECT_EQ(panel->GetChildCount(), 0) << k.role;
    // Each of these inputs would reach the victim through one of the window's pointers if it had
    // stayed behind.
    t.native->MouseMove(16, 16);
    t.native->Key(E::kKeyDown, E::kVkTab);
    t.native->Key(E::kKeyDown, E::kVkEnter);
    t.native->Press(E::kLeftUp, 16, 16);
    t.native->Tick();
    EXPECT_EQ(t.window->globalHandlers.GetCount(), 0) << k.role;
    // Only the address is compared; nothing is read through victim any more.
    EXPECT_NE(t.window->focusedControl, victim) << k.role;
  }
}

TEST(ControlTeardown, ADyingParentTakesItsSubtreeOutOfEveryPath) {
  Tree t;
  YControl* panel = t.Add(t.window, "panel", 0, 0, 50, 50);
  YControl* deep = t.Add(panel, "deep", 10, 10, 20, 20);
  t.Show();
  t.native->MouseMove(15, 15);
  deep->SetFocus();
  t.native->Press(E::kLeftDown, 15, 15);
  // The window remembers its direct child and not deep itself, so deleting panel must clear this
  // link.
  ASSERT_EQ(t.window->hoverChild, panel);
  delete panel;
  EXPECT_EQ(t.window->hoverChild, nullptr);
  EXPECT_EQ(t.window->captureChild, nullptr);
  EXPECT_EQ(t.window->focusChild, nullptr);
  EXPECT_EQ(t.window->focusedControl, nullptr);
  // The native capture has to go too, or later mouse input would still be directed at a control
  // that no longer exists.
  EXPECT_FALSE(t.native->captured);
  // The ring closes over the gap.
  EXPECT_EQ(t.window->nextInRing, t.window);
  t.native->Key(E::kKeyDown, E::kVkTab);
  t.native->MouseMove(20, 20);
}

TEST(ControlTeardown, TheDestroyEventSeesTheTreeIntact) {
  struct Watcher : YEventReceiver {
    // Runs while the control is being destroyed. A parent that still counts it among its children
    // shows that the event is sent before the control is unlinked.
    void OnDestroy(YEventArgs* args) {
      auto* c = static_cast<YControl*>(args->sender);
      parentName = c->parent != nullptr ? c->parent->GetChildCount() : -1;
    }
    // Starts at -2, so an event that was never sent can be told from a control without a parent,
    // which gives -1.
    int32_t parentName = -2;
  } watcher;
  Tree t;
  YControl* c = t.Add(t.window, "c", 0, 0, 1, 1);
  c->destroyEvent.AddHandler(&watcher, &Watcher::OnDestroy);
  delete c;
  EXPECT_EQ(watcher.parentName, 1);
}

TEST(ControlDragDrop, ADropDeliversOneDropAndOneEndDragAndEscapeEndsItAtTheSource) {
  Tree t;
  LoggingControl* source = t.Add(t.window, "source", 0, 0, 20, 20);
  LoggingControl* target = t.Add(t.window, "target", 30, 0, 20, 20);
  t.Show();
  // The press gives source the capture, which starting the drag must release so that the mouse can
  // find other controls.
  t.native->Press(E::kLeftDown, 5, 5);
  YControl::StartDragDrop(source, YString("knob:3"));
  EXPECT_FALSE(t.native->captured);
  t.native->MouseMove(35, 6);
  EXPECT_EQ(t.native->cursor, 14);
  t.native->Press(E::kLeftUp, 35, 6);
  EXPECT_EQ(target->drops, 1);
  EXPECT_TRUE(target->dropText == YString("knob:3"));
  // The point is in the target's own coordinates: 35 - 30 = 5, while 6 stays because the target
  // starts at row 0.
  EXPECT_EQ(target->dropPoint, (YPoint{5, 6}));
  EXPECT_EQ(source->endDrags, 1);
  EXPECT_EQ(source->endTarget, target);
  EXPECT_TRUE(source->endAccepted);
  // The release happened over another control, so the drag has to clear the pressed state of the
  // source.
  EXPECT_FALSE(source->flags.leftPressed);
  EXPECT_EQ(YControl::GetDragSource(), nullptr);
  // A second release finds no drag.
  t.native->Press(E::kLeftUp, 35, 6);
  EXPECT_EQ(target->drops, 1);

  // Escape cancels at the source, even where Escape would not close the window.
  t.window->flags.closeOnEscape = 0;
  // The focus is on target, so Escape has to end the drag before it is treated as a key for the
  // focused control.
  target->SetFocus();
  YControl::StartDragDrop(source, YString("knob:4"));
  t.native->Key(E::kKeyDown, E::kVkEscape);
  // The counter goes on from the first drag; a cancel by Escape does tell the source, with no
  // target and not accepted.
  EXPECT_EQ(source->endDrags, 2);
  EXPECT_EQ(source->endTarget, nullptr);
  EXPECT_FALSE(source->endAccepted);
  EXPECT_EQ(YControl::GetDragSource(), nullptr);
}

TEST(ControlDragDrop, APressCancelsSilentlyAndADyingSourceEndsTheDrag) {
  Tree t;
  LoggingControl* source = t.Add(t.window, "source", 0, 0, 20, 20);
  t.Add(t.window, "target", 30, 0, 20, 20);
  t.Show();
  YControl::StartDragDrop(source, YString("x"));
  t.native->Press(E::kRightDown, 35, 5);
  EXPECT_EQ(YControl::GetDragSource(), nullptr);
  // Unlike a drop or Escape, a press ends the drag without a call to the source.
  EXPECT_EQ(source->endDrags, 0);
  t.native->Press(E::kRightUp, 35, 5);
  YControl::StartDragDrop(source, YString("x"));
  delete source;
  EXPECT_EQ(YControl::GetDragSource(), nullptr);
  // The release comes where a drop would have landed, with the source already deleted.
  t.native->Press(E::kLeftUp, 35, 5);
}

TEST(ControlDragDrop, DroppedFilesGoToTheNearestAncestorThatTakesThem) {
  struct FileTaker : LoggingControl {
    using LoggingControl::LoggingControl;
    bool AcceptFiles(const YStringArray& files) override {
      // Adds the number of files and not the number of calls, so one file delivered twice would
      // give 2.
      taken += files.GetCount();
      return true;
    }
    int32_t taken = 0;
  };
  Tree t;
  auto* panel = new FileTaker(t.window, "panel", &t.log);
  panel->size = {50, 50};
  panel->flags.acceptsDroppedFiles = 1;
  t.Add(panel, "plain", 0, 0, 20, 20);
  t.Show();
  // The window must carry the flag when a descendant takes files. Either it has it since Show, or
  // the call finds the panel now.
  EXPECT_TRUE(t.window->flags.acceptsDroppedFiles || t.window->PropagateAcceptFiles());
  YStringArray files;
  files.Add(YString("a.wav"));
  // DropFiles gets no point and goes by the mouse position. 5,5 lies over "plain", which does not
  // take files, so they go up to panel.
  t.native->mouse = {5, 5};
  EXPECT_TRUE(t.window->DropFiles(files));
  EXPECT_EQ(panel->taken, 1);
  // 90,70 is outside the panel's 50 by 50, and the window itself takes nothing.
  t.native->mouse = {90, 70};
  EXPECT_FALSE(t.window->DropFiles(files));
}

}  // namespace
