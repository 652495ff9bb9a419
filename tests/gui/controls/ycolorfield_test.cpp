/*
 * Drives a colour field with mouse events through a test window and reads back its channels, its
 * square and strip images and the calls it draws with. A press or drag sets channel values at
 * once, while the change events are counted only after a tick of the window, so Deliver ticks
 * before it reads the counter. Tests that assign channels directly must call the update methods
 * before they look at the images.
 */
#include "gui/controls/ycolorfield.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "../controlbase/control_test_util.h"
#include "core/ycolor.h"
#include "gui/draw/yrecordingdrawer.h"
#include "text_util.h"

using testutil::T;
using controltest::Tree;

namespace {

using E = YControlEvent;

uint32_t Hsv(uint8_t h, uint8_t s, uint8_t v) {
  uint32_t c = 0xFF000000u;
  HSVToRGB(&c, h, s, v);
  return c;
}

// The field alone at (0, 0), with a counter of its change events.
struct FieldFixture : Tree, YEventReceiver {
  // Rectangles include their last pixel, so a field of 312 by 256 ends at 311, 255.
  FieldFixture() : Tree(400, 300) {
    field = new YColorField(window, T("field"));
    field->size = {312, 256};
    field->contentRect = field->clientRect = {0, 0, 311, 255};
    field->changeEvent.AddHandler(this, &FieldFixture::OnChange);
    Show();
  }
  void OnChange(YEventArgs*) { ++changes; }
  // Returns the events since the last call and resets the counter, so one test can measure several
  // steps.
  int32_t Deliver() {
    native->Tick();
    const int32_t n = changes;
    changes = 0;
    return n;
  }
  YColorField* field;
  int32_t changes = 0;
};

TEST(ColorField, TheImagesShowTheChannelsAlongTheirAxes) {
  FieldFixture f;
  // Hue strip: the top row is hue 255 at full saturation and value.
  EXPECT_EQ(f.field->strip.PixelAt(0, 0), Hsv(255, 255, 255));
  // Rows run opposite to the channel: row = 255 - hue, so the bottom row is hue 0.
  EXPECT_EQ(f.field->strip.PixelAt(23, 255), Hsv(0, 255, 255));
  // A new field has hue 0. Column 40 is saturation 40, and row 55 is value 200.
  EXPECT_EQ(f.field->square.PixelAt(40, 255 - 200), Hsv(0, 40, 200));
  // Assigning the channel does not redraw anything, hence the two updates below.
  f.field->stripChannel = YColorField::kStripValue;
  f.field->UpdateStrip();
  f.field->UpdateSquare();
  EXPECT_EQ(f.field->strip.PixelAt(5, 255 - 77), Hsv(0, 128, 77));
  // With value on the strip, the square shows hue across and saturation up, at the field's
  // starting value of 128.
  EXPECT_EQ(f.field->square.PixelAt(40, 255 - 200), Hsv(40, 200, 128));
}

TEST(ColorField, PicksClampToTheSquareAndTheStripStartsAfterItsMargin) {
  struct Case {
    int32_t x, y;
    int32_t hue, saturation, value;
  };
  // A press at (30, 10), then a drag to (x, y). With the hue strip, the square is
  // saturation across and value up.
  const Case cases[] = {
      {30, -10, 0, 30, 255},     // above the square: value 255
      {30, 400, 0, 30, 0},       // below it: value 0
      {260, 55, 0, 255, 200},    // right of the square, still a square pick
      {264, 55, 200, 30, 245},   // in the margin before the strip: a strip pick
  };
  for (const Case& c : cases) {
    FieldFixture f;
    f.native->Press(E::kLeftDown, 30, 10, E::kLeftButton);
    // The press decides nothing for the drag: at x = 264 the pick moves to the strip, giving hue
    // 255 - 55 = 200, while saturation 30 and value 255 - 10 = 245 stay from the press.
    f.native->MouseMove(c.x, c.y, E::kLeftButton);
    f.native->Press(E::kLeftUp, c.x, c.y, 0);
    EXPECT_EQ(f.field->hue, c.hue) << c.x << "," << c.y;
    EXPECT_EQ(f.field->saturation, c.saturation) << c.x << "," << c.y;
    EXPECT_EQ(f.field->value, c.value) << c.x << "," << c.y;
    // One event for the press and one for the move; the release at the same point adds none.
    EXPECT_EQ(f.Deliver(), 2);
  }
}

TEST(ColorField, ASquareDragRebuildsTheStripAndLeavesTheHue) {
  FieldFixture f;
  f.field->hue = 90;
  f.field->UpdateSquare();
  // Both flags are cleared after the setup so that only the drag can set them again.
  f.field->square.ClearChanged();
  f.field->strip.ClearChanged();
  f.native->Press(E::kLeftDown, 10, 10, E::kLeftButton);
  f.native->MouseMove(100, 50, E::kLeftButton);
  f.native->Press(E::kLeftUp, 100, 50, 0);
  EXPECT_EQ(f.field->hue, 90);
  EXPECT_EQ(f.field->saturation, 100);
  EXPECT_EQ(f.field->value, 205);
  EXPECT_TRUE(f.field->strip.IsChanged());
  // The square's image depends on the hue alone, which this drag leaves at 90.
  EXPECT_FALSE(f.field->square.IsChanged());
  EXPECT_EQ(f.Deliver(), 2);
}

TEST(ColorField, HoveringWithoutAButtonChangesNothing) {
  FieldFixture f;
  f.native->MouseMove(100, 50, 0);
  EXPECT_EQ(f.field->saturation, 128);
  EXPECT_EQ(f.field->value, 128);
  EXPECT_EQ(f.Deliver(), 0);
}

TEST(ColorField, TheMarkerIsWhiteOverDarkAndBlackOverLight) {
  for (const auto& [value, marker] : {std::pair{uint8_t{0}, "0xffffffff"}, std::pair{uint8_t{255}, "0xff000000"}}) {
    FieldFixture f;
    // Saturation 0 makes the colour a pure grey, so value 0 is black and value 255 is white.
    f.field->saturation = 0;
    f.field->value = value;
    f.field->UpdateSquare();
    YRecordingDrawer drawer(400, 300);
    f.field->Paint(drawer);
    bool found = false;
    for (const std::string& call : drawer.GetLog()) {
      if (call.rfind("Circle(", 0) != 0) continue;
      found = true;
      EXPECT_NE(call.find(marker), std::string::npos) << call;
    }
    // Without this check the test would pass when no circle was drawn at all.
    EXPECT_TRUE(found);
  }
}

}  // namespace
