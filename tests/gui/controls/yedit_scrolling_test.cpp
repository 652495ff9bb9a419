#include <gtest/gtest.h>

#include <string>

#include "controls_test_util.h"
#include "gui/controls/yedit.h"
#include "gui/controls/yscrollbar.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "text_util.h"

namespace {

using controlstest::MonoFont;
using testutil::T;
using controlstest::Place;
using controltest::Tree;

// A multi-line edit ten cells wide and three lines high plus the bars' room, laid out
// through its own geometry update so the bars take their edges.
class EditScrollingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.style.font = &mono.font;
    edit = new YEdit(t.window, T("E"), YString(), false);
    edit->SetMultiLine(true);
    bar = edit->vScrollBar->GetMinimalSize().x;
    Place(edit, 4, 4, 10 * mono.cell + 1 + bar, 3 * mono.line + bar);
    t.Show();
    Layout();
    edit->SetFocus();
  }
  void Layout() {
    edit->ApplyStyle();
    edit->UpdateGeometry();
  }
  static YString Lines(int32_t count) {
    std::string s;
    for (int32_t i = 0; i < count; ++i) s += (i > 0 ? "\n" : "") + std::to_string(i);
    return YString::ConstructFromAscii(s.c_str());
  }
  void Wheel(int32_t delta, uint8_t modifiers = 0) {
    YControlEvent event;
    event.type = YControlEvent::kMouseWheel;
    event.wheelDelta = delta;
    event.modifiers = modifiers;
    edit->ProcessEvent(event);
  }

  YHeadlessWindowSystem windows;
  MonoFont mono;
  Tree t{300, 200};
  YEdit* edit = nullptr;
  int32_t bar = 0;
};

TEST_F(EditScrollingTest, TheBarsShowByKindAndTakeTheirEdges) {
  ASSERT_GT(mono.line, 0);
  EXPECT_TRUE(edit->vScrollBar->flags.visible);
  EXPECT_FALSE(edit->hScrollBar->flags.visible);
  EXPECT_EQ(edit->clientRect.right - edit->clientRect.left + 1, 10 * mono.cell + 1);
  edit->SetWrapLines(false);
  Layout();
  EXPECT_TRUE(edit->hScrollBar->flags.visible);
  EXPECT_EQ(edit->clientRect.bottom - edit->clientRect.top + 1, 3 * mono.line);
  edit->SetMultiLine(false);
  Layout();
  EXPECT_FALSE(edit->vScrollBar->flags.visible);
  EXPECT_FALSE(edit->hScrollBar->flags.visible);
}

TEST_F(EditScrollingTest, TheVerticalBarCoversTheLinesAndPagesByTheVisibleOnes) {
  edit->SetText(Lines(2));
  EXPECT_EQ(edit->vScrollBar->maximum, 1);
  EXPECT_EQ(edit->vScrollBar->page, 2);
  EXPECT_FALSE(edit->vScrollBar->flags.enabled);
  edit->SetText(Lines(10));
  EXPECT_EQ(edit->vScrollBar->maximum, 9);
  EXPECT_EQ(edit->vScrollBar->page, 3);
  EXPECT_TRUE(edit->vScrollBar->flags.enabled);
  // The caret going to the last line scrolls the bar with the view.
  edit->SetCaretPos(edit->GetText().GetLength());
  edit->ScrollCaretIntoView();
  EXPECT_EQ(edit->firstVisibleLine, 7);
  EXPECT_EQ(edit->vScrollBar->scrollPos, 7);
}

TEST_F(EditScrollingTest, TheWheelAndTheBarMoveTheFirstVisibleLine) {
  edit->SetText(Lines(40));
  edit->SetCaretPos(0);
  edit->ScrollCaretIntoView();
  ASSERT_EQ(edit->vScrollBar->GetStep(), 1);
  Wheel(-240);
  EXPECT_EQ(edit->firstVisibleLine, 2);
  // With a modifier the wheel is not the edit's.
  Wheel(-120, YControlEvent::kControl);
  EXPECT_EQ(edit->firstVisibleLine, 2);
  edit->vScrollBar->SetPosition(30, true);
  EXPECT_EQ(edit->firstVisibleLine, 30);
  // Past the last page the bar holds the view to the end.
  edit->vScrollBar->SetPosition(1000, true);
  EXPECT_EQ(edit->firstVisibleLine, 37);
}

TEST_F(EditScrollingTest, TheHorizontalBarFollowsTheWidestLineWithoutWrapping) {
  edit->SetWrapLines(false);
  Layout();
  edit->SetText(YString("short\nabcdefghijklmnopqrst"));
  const int32_t widest = 20 * mono.cell;
  EXPECT_EQ(edit->widestLine, widest);
  EXPECT_EQ(edit->hScrollBar->maximum, widest);
  EXPECT_EQ(edit->hScrollBar->page, 10 * mono.cell);
  EXPECT_TRUE(edit->hScrollBar->flags.enabled);
  edit->hScrollBar->SetPosition(3 * mono.cell, true);
  EXPECT_EQ(edit->horizontalOffset, 3 * mono.cell);
  // A short text fits: the bar has nothing to scroll and the view goes back to the start.
  edit->SetText(YString("ab"));
  EXPECT_EQ(edit->horizontalOffset, 0);
  EXPECT_FALSE(edit->hScrollBar->flags.enabled);
}

TEST_F(EditScrollingTest, AnEditWithNoRoomKeepsOneLineAndItsBars) {
  Place(edit, 4, 4, 0, 0);
  Layout();
  edit->SetText(Lines(5));
  Wheel(-120);
  EXPECT_GE(edit->GetLines().size(), 1u);
  EXPECT_GE(edit->firstVisibleLine, 0);
}

}  // namespace
