// The vector editor's description value, its drag, its window state and its circle.
#include "gui/controls/yvectoreditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gui/draw/yrecordingdrawer.h"
#include "gui/layout/yguityperegistry.h"
#include "io/yxmlitem.h"
#include "value_test_util.h"
#include "text_util.h"

namespace {

using testutil::T;
using E = YControlEvent;

TEST(YVectorEditor, TheDescriptionValueIsReadWithEitherSeparatorAndNormalised) {
  struct Case {
    const char* text;
    double x;
    double y;
  };
  // "3,4" has length 5 and so reads as (0.6, 0.8), with the semicolon giving the same. Text
  // without numbers gives the zero vector, which has no direction to normalise and has to stay (0,
  // 0).
  for (const Case c : {Case{"3,4", 0.6, 0.8}, Case{"3;4", 0.6, 0.8}, Case{"-2,0", -1, 0}, Case{"north", 0, 0}}) {
    valuetest::Bench b;
    YXmlItem root;
    YXmlItem* element = root.AppendSubItem(YString("vector2deditor"));
    element->SetAttribute("value", YVariant()).SetText(T(c.text));
    YGuiTypeRegistry::CreateChildren(&b.owner, root);
    ASSERT_EQ(b.owner.GetChildCount(), 1);
    auto* editor = dynamic_cast<YVectorEditor*>(b.owner.GetChild(0));
    ASSERT_NE(editor, nullptr);
    EXPECT_NEAR(editor->Get().x, c.x, 1e-12) << c.text;
    EXPECT_NEAR(editor->Get().y, c.y, 1e-12) << c.text;
  }
}

TEST(YVectorEditor, PressingAndDraggingPointsTheVectorAtTheMouse) {
  valuetest::Bench b;
  YVector2 bound{1, 0};
  auto* editor = b.Put(new YVectorEditor(&b.owner, T("Vec"), &bound));
  // Offsets from the centre of the 60 x 40 client area.
  struct Case {
    int32_t type;
    int32_t dx;
    int32_t dy;
    uint8_t buttons;
    double vx;
    double vy;
  };
  // The rows run in order on one editor, so each starts from the state the previous one left. A
  // press on the exact centre gives the zero vector. The offset (0, 21) lies beyond half the
  // height of 20, yet the drag still follows it, and downwards counts as positive y. The last row
  // moves without a button held, so the vector keeps (0, 1).
  const Case cases[] = {{E::kLeftDown, 0, 0, E::kLeftButton, 0, 0},
                        {E::kMouseMove, -10, 0, E::kLeftButton, -1, 0},
                        {E::kMouseMove, 0, 21, E::kLeftButton, 0, 1},
                        {E::kMouseMove, 30, 0, 0, 0, 1}};
  const YRect c = editor->clientRect;
  // The centre is taken in client coordinates and shifted by the window position, since the mouse
  // events are sent in the coordinates of the surrounding window.
  const int32_t cx = editor->windowPosition.x + (c.left + c.right) / 2;
  const int32_t cy = editor->windowPosition.y + (c.top + c.bottom) / 2;
  int32_t posted = 0;
  for (const Case& k : cases) {
    b.Send(k.type, cx + k.dx, cy + k.dy, k.buttons);
    GlobalEventQueue.ExecutePendingEvents();
    EXPECT_NEAR(bound.x, k.vx, 1e-12) << k.dx << "," << k.dy;
    EXPECT_NEAR(bound.y, k.vy, 1e-12) << k.dx << "," << k.dy;
    // Each row with the button held adds one change, the press included; the move without a button
    // adds none. Pending events run first so that the count is up to date.
    if (k.buttons != 0) ++posted;
    EXPECT_EQ(b.changes.count, posted);
  }
}

TEST(YVectorEditor, AWindowStateNearTheVectorChangesNothing) {
  valuetest::Bench b;
  auto* editor = b.Put(new YVectorEditor(&b.owner, T("Vec"), nullptr));
  editor->Set(0, 1);
  YXmlItem state;
  editor->SaveWindowState(state);
  YVariant nearly;
  // The difference of 5e-11 is small enough to count as no change, so y must still be exactly 1
  // afterwards, not merely close to it.
  nearly.SetDouble(1 + 5e-11);
  state.SetAttribute(YHashedName("y"), nearly);
  editor->LoadWindowState(state);
  EXPECT_EQ(editor->Get().y, 1);
  YVariant turned;
  // Now x differs clearly, so the whole state is taken and normalised. The state still holds y = 1
  // + 5e-11, which gives x = -3 / sqrt(10), about -0.9487.
  turned.SetDouble(-3);
  state.SetAttribute(YHashedName("x"), turned);
  editor->LoadWindowState(state);
  EXPECT_NEAR(editor->Get().x, -3 / std::hypot(3.0, 1 + 5e-11), 1e-12);
}

TEST(YVectorEditor, TheCircleTakesHalfTheShorterSide) {
  valuetest::Bench b;
  auto* editor = b.Put(new YVectorEditor(&b.owner, T("Vec"), nullptr));
  controlstest::Place(editor, 10, 10, 100, 60);
  editor->Set(1, 0);
  YRecordingDrawer drawer{100, 60};
  editor->Paint(drawer);
  bool found = false;
  for (const std::string& call : drawer.GetLog()) {
    if (call.rfind("Circle(", 0) == 0) {
      // Half of the shorter side, 60, gives the radius 30. The centre (49,29) is half of 99 and
      // 59, rounded down.
      EXPECT_NE(call.find("(49,29),30,"), std::string::npos) << call;
      found = true;
    }
  }
  // Without this flag the loop would pass when no circle is drawn at all.
  EXPECT_TRUE(found);
  EXPECT_EQ(editor->GetMinimalSize(), (YExtent{editor->ScaleX(64), editor->ScaleY(64)}));
}

}  // namespace
