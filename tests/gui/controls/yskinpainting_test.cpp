// The skinned controls in a painted window: they draw only their skin, never the value
// control's caption that a plain value control shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../controlbase/control_test_util.h"
#include "../image/font_test_util.h"
#include "gui/controls/yskindropdown.h"
#include "gui/controls/yskinknob.h"
#include "gui/controls/yskinslider.h"
#include "gui/controls/yskinswitch.h"
#include "gui/controls/yskinvaluetext.h"
#include "plugin/yparameter.h"
#include "plugin/yvalue.h"
#include "skin_test_util.h"

namespace {

using skintest::Set;

// Serves both kinds of control: knob and slider bind to the inner value, the value text to the
// parameter itself, and both get their text from the same number.
class TextParameter : public YParameter {
 public:
  YValue* GetValueObject() override { return &value; }
  YString GetValueText() override { return value.GetValueText(); }
  YDoubleValue value{nullptr, 0.5, 0, 1};
};

// The texts one paint of the window draws.
int32_t TextsDrawn(const std::function<YValueControl*(YControl*, YXmlItem&)>& make) {
  testutil::TestFonts fonts{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
  YFont font;
  YFontRequest request;
  request.family = "DejaVu Sans Mono Book";
  request.height = request.width = -12;
  font.Set(request);
  // A new tree for each call, so the recorder starts empty. The font is declared before it because
  // the style keeps a pointer to it.
  controltest::Tree tree(200, 100);
  tree.style.font = &font;
  YXmlItem root;
  YXmlItem* item = root.AppendSubItem("control");
  Set(item, "size", "80,30");
  Set(item, "font", "DejaVu Sans Mono Book");
  YValueControl* control = make(tree.window, *item);
  control->position = {10, 10};
  // The rectangles are set by hand with inclusive edges: a size of 80 x 30 gives {0, 0, 79, 29}.
  control->clientRect = {0, 0, control->size.x - 1, control->size.y - 1};
  control->contentRect = control->clientRect;
  // Fills in the caption before the paint, so a count of 0 means that it was not drawn, not that
  // there was none.
  control->UpdateCaption();
  tree.Show();
  tree.window->Invalidate();
  // The paint asked for by Invalidate runs in this tick, so the texts can be counted only
  // afterwards.
  tree.native->Tick();
  return tree.native->recorder.Count("AlignedTextOut");
}

TEST(SkinPainting, SkinnedControlsDrawNoCaptionInAWindow) {
  const char* const modes[] = {"Clean", "Warm"};
  TextParameter parameter;
  YChoiceValue choice(nullptr, modes, 2, 1);
  struct Case {
    const char* name;
    std::function<YValueControl*(YControl*, YXmlItem&)> make;
    int32_t texts;
  };
  // The lambdas refer to this, parameter and choice, so all three have to outlive the cases. With
  // no images, the controls are drawn from size and font alone.
  const YSkinImageSource none;
  const Case cases[] = {
      {"plain drag control",
       [&](YControl* w, YXmlItem&) {
         // The counterexample: the plain control does draw its caption, which shows that the
         // recorder would catch one from a skinned control. It reads no skin, so it gets the same
         // 80 x 30 by hand.
         auto* c = new YDragValueControl(w, "plain", &parameter.value, false);
         c->SetSize(80, 30);
         return c;
       },
       1},
      {"knob",
       [&](YControl* w, YXmlItem& item) {
         auto* c = new YSkinKnob(w, "knob", &parameter.value, false);
         c->ReadSkin(item, none);
         return c;
       },
       0},
      {"value text",
       [&](YControl* w, YXmlItem& item) {
         // The one text is the control's own content; a caption drawn on top would make it two.
         // The same holds for the drop-down.
         auto* c = new YSkinValueText(w, "units", &parameter);
         c->ReadSkin(item, none);
         return c;
       },
       1},
      {"slider",
       [&](YControl* w, YXmlItem& item) {
         auto* c = new YSkinSlider(w, "slider", &parameter.value, false);
         c->ReadSkin(item, none);
         return c;
       },
       0},
      {"switch",
       [&](YControl* w, YXmlItem& item) {
         auto* c = new YSkinSwitch(w, "switch", &choice, false);
         c->ReadSkin(item, none);
         return c;
       },
       0},
      {"drop-down",
       [&](YControl* w, YXmlItem& item) {
         auto* c = new YSkinDropDown(w, "menu", &choice, false);
         c->ReadSkin(item, none);
         return c;
       },
       1},
  };
  for (const Case& c : cases) EXPECT_EQ(TextsDrawn(c.make), c.texts) << c.name;
}

}  // namespace
