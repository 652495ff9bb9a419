// A check box under a textured style: the style reads its state and look, paints the mark
// where it has glyphs, and the box draws its own mark only where the style has none.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "gui/controls/ycheckbox.h"
#include "gui/draw/yrecordingdrawer.h"
#include "gui/style/ytexturedstyle.h"
#include "../style/style_test_util.h"

namespace {

using styletest::Mark;

struct Scene {
  Scene() {
    window.style = &style;
    box.size = {80, 16};
    box.clientRect = {0, 0, 79, 15};
  }
  int32_t Count(const char* prefix) const {
    return static_cast<int32_t>(std::count_if(drawer.GetLog().begin(), drawer.GetLog().end(),
                                              [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }
  YTexturedStyle style;
  std::unique_ptr<YControl> root{YControl::MakeGuiRoot()};
  YControl window{root.get(), YString::ConstructFromAscii("w")};
  YCheckBox box{&window, YString::ConstructFromAscii("b"), YCaptionHandle(), YBoundBool::Value(0)};
  YRecordingDrawer drawer{100, 20};
};

}  // namespace

TEST(CheckBoxStyle, TheStyleReadsTheStateAndTheLook) {
  Scene s;
  YStyleControlHooks* hooks = StyleHooksOf(&s.box);
  ASSERT_NE(hooks, nullptr);
  const uint8_t states[] = {0, 1, 2};
  for (uint8_t v : states) {
    s.box.state.Put(v);
    EXPECT_EQ(hooks->GetStyleCheckValue(), v);
  }
  EXPECT_FALSE(hooks->IsStyleRadioButton());
  s.box.boxFlags |= YCheckBox::kRadioLook;
  EXPECT_TRUE(hooks->IsStyleRadioButton());
}

TEST(CheckBoxStyle, TheBoxDrawsItsOwnMarkOnlyWhereTheStyleHasNoGlyphs) {
  Scene s;
  EXPECT_EQ(s.style.GetCheckMarkColumn(&s.box), 0);
  s.box.Paint(s.drawer);
  EXPECT_EQ(s.Count("Rectangle("), 1);

  Mark(s.style.checkbox.on, 0xFF00FF00u, 10, 10);
  Mark(s.style.checkbox.off, 0xFF0000FFu, 10, 10);
  s.style.checkbox.image.borderx = 2;
  EXPECT_EQ(s.style.GetCheckMarkColumn(&s.box), 14);
  s.box.state.Put(1);
  s.drawer.Clear();
  s.style.PaintControl(&s.box, s.drawer);
  s.box.Paint(s.drawer);
  EXPECT_EQ(s.Count("Rectangle("), 0);
  // The style's "on" glyph, centred in its column and across the box's height.
  EXPECT_EQ(std::count(s.drawer.GetLog().begin(), s.drawer.GetLog().end(),
                       std::string("FillRectangle({2,3,11,12},0xff00ff00,1)")),
            1);
}
