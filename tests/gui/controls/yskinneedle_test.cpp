// The skinned needle, ratio and label: their required attributes, where the needle points,
// what a press on a ratio sets, and what a label draws.
#include "gui/controlbase/cursor_at.h"
#include "gui/controls/yskinneedle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../image/font_test_util.h"
#include "../style_test_util.h"
#include "gui/image/ybitmap.h"
#include "io/yxmlitem.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yvalue.h"
#include "skin_test_util.h"
#include "text_util.h"
#include "value_test_util.h"

namespace {

using skintest::Set;
using testutil::S;
using valuetest::E;

// The display position is fixed at 0, so a needle that read it would point at "min" for every
// value, and the cases with a higher value would show it.
class PlainValue : public YValue {
 public:
  bool ResetToDefault() override { return false; }
  double GetNormalized() const override { return normalized; }
  // The display position is stepped; the needle must not follow it.
  double GetDisplayNormalized() const override { return 0.0; }
  double normalized = 0.0;
};

// Keeps the end points and the pen of each line as they were passed, then draws it. The
// using-declaration below is needed because overriding one Line hides the base's other overloads.
class LineDrawer : public testutil::StyleDrawer {
 public:
  using StyleDrawer::StyleDrawer;
  void Line(YPointF from, YPointF to, YPen pen) override {
    lines.push_back({from, to, pen});
    StyleDrawer::Line(from, to, pen);
  }
  using StyleDrawer::Line;
  struct Call {
    YPointF from;
    YPointF to;
    YPen pen;
  };
  std::vector<Call> lines;
};

// -60 to 12 dB, written "-6.0 dB".
struct Gain : YValueParameter {
  // The scale is linear over 72 dB, so -6 dB lies at 54 / 72 = 0.75, and the starting value of 0
  // dB at 60 / 72, about 0.83. The handler is given the address of edits, so a Gain has to stay
  // where it was built.
  Gain() {
    value.min = -60;
    value.max = 12;
    value.SetFormat(YShortString("{0.1} dB"));
    value.UpdateIncrements();
    value.Set(0);
    ValueChanged.AddHandler(&edits, &valuetest::Counter::OnEvent);
  }
  valuetest::Counter edits;
};

TEST(SkinNeedleRatioLabel, MissingRequiredAttributesAreNamed) {
  struct Case {
    const char* control;
    const char* attributes;  // key=value pairs separated by spaces
    const char* message;
  };
  // Apart from the "no error" rows, each row leaves out exactly one required attribute, so the
  // message can name only that one. The "no error" rows show that the attributes given there are
  // sufficient.
  const Case cases[] = {
      {"needle", "center=50,50 min=10,50 max=90,50", "Could not find required attribute (size)."},
      {"needle", "size=100,100 min=10,50 max=90,50", "Could not find required attribute (center)."},
      {"needle", "size=100,100 center=50,50 max=90,50", "Could not find required attribute (min)."},
      {"needle", "size=100,100 center=50,50 min=10,50", "Could not find required attribute (max)."},
      {"needle", "size=100,100 center=50,50 min=10,50 max=90,50", "no error"},
      {"ratio", "size=20,20", "Could not find required attribute (value)."},
      {"ratio", "value=1 ratio=0.5", "Could not find required attribute (size)."},
      {"ratio", "value=1 size=20,20", "no error"},
      {"label", "text=Gain", "Could not find required attribute (size)."},
      {"label", "size=40,12", "no error"},
  };
  for (const Case& c : cases) {
    valuetest::Bench bench;
    YXmlItem root;
    YXmlItem* item = root.AppendSubItem("control");
    std::string pairs = c.attributes;
    // Cuts the list at its spaces: "size=100,100 center=50,50" gives a first pair of 12
    // characters, and the next search starts at 13. After the last pair start lies past the end,
    // which stops the loop. A value cannot contain a space, and each pair needs its '='.
    for (size_t start = 0; start < pairs.size();) {
      size_t end = pairs.find(' ', start);
      if (end == std::string::npos) end = pairs.size();
      const std::string pair = pairs.substr(start, end - start);
      const size_t equals = pair.find('=');
      Set(item, pair.substr(0, equals).c_str(), pair.substr(equals + 1).c_str());
      start = end + 1;
    }
    const std::string name = c.control;
    // One callable hides the three control types, so a single expectation serves all rows. The
    // lambdas copy the pointers but refer to images, so read may only be called inside this loop
    // body.
    std::function<void()> read;
    const YSkinImageSource images;
    if (name == "needle") {
      // No value is bound: reading the attributes has to work without one, for the needle as for
      // the ratio.
      auto* needle = new YSkinNeedle(&bench.owner, "needle", nullptr);
      read = [needle, item, &images] { needle->ReadSkin(*item, images); };
    } else if (name == "ratio") {
      auto* ratio = new YSkinRatio(&bench.owner, "ratio", nullptr);
      read = [ratio, item, &images] { ratio->ReadSkin(*item, images); };
    } else {
      // Every name other than "needle" and "ratio" ends up here, so a new kind of control needs
      // its own branch.
      auto* label = new YSkinLabel(&bench.owner, "label");
      read = [label, item, &images] { label->ReadSkin(*item, images); };
    }
    EXPECT_EQ(S(skintest::ReadError(read)), c.message) << c.control << " " << c.attributes;
  }
}

// The needle keeps the length of centre to "min" and points along the straight blend of the
// two directions; a blend that cancels out collapses it onto the centre. The points are
// given in the editor's coordinates and follow the drawing scale.
TEST(SkinNeedleRatioLabel, TheNeedlePointsAlongTheBlendOfItsTwoDirections) {
  struct Case {
    const char* min;
    const char* max;
    double value;
    double scale;
    YPointF centre;
    YPointF tip;
  };
  // The needle is 40 long. Halfway between up and right it points at 45 degrees, which moves its
  // tip by 40 / sqrt(2), about 28.28, along each axis.
  const double diagonal = 40 / std::sqrt(2.0);
  // With the directions left and right, a value of 0.25 blends to -0.75 + 0.25 = -0.5, which still
  // points left, and the tip keeps the full length at x = 45 - 40 = 5. At 0.5 the two cancel out
  // and no direction is left.
  const Case cases[] = {
      {"10,50", "90,50", 0.0, 1, {45, 45}, {5, 45}},
      {"10,50", "90,50", 0.25, 1, {45, 45}, {5, 45}},
      {"10,50", "90,50", 0.5, 1, {45, 45}, {45, 45}},
      {"10,50", "90,50", 1.0, 1, {45, 45}, {85, 45}},
      {"50,10", "90,50", 1.0, 1, {45, 45}, {85, 45}},
      {"50,10", "90,50", 0.5, 1, {45, 45}, {45 + diagonal, 45 - diagonal}},
      {"50,10", "90,50", 0.0, 2, {90, 90}, {90, 10}},
  };
  for (const Case& c : cases) {
    valuetest::Bench bench;
    PlainValue value;
    value.normalized = c.value;
    auto* needle = new YSkinNeedle(&bench.owner, "needle", &value);
    // The offset shows that the points are relative to the editor, not the control: a centre of
    // 50,50 becomes 45,45 inside a control placed at 5,5.
    needle->position = {5, 5};
    YXmlItem root;
    YXmlItem* item = root.AppendSubItem("control");
    Set(item, "size", "100,100");
    Set(item, "center", "50,50");
    Set(item, "min", c.min);
    Set(item, "max", c.max);
    needle->ReadSkin(*item, YSkinImageSource{});
    // Set after the skin is read, so the points have to be scaled when they are asked for, not
    // when they are parsed. At scale 2 the centre 45,45 becomes 90,90.
    needle->scaleX = needle->scaleY = c.scale;
    const YPointF centre = needle->GetCentre();
    const YPointF tip = needle->GetTip();
    const std::string label = std::string(c.min) + " " + c.max + " at " + std::to_string(c.value);
    EXPECT_NEAR(centre.x, c.centre.x, 1e-9) << label;
    EXPECT_NEAR(centre.y, c.centre.y, 1e-9) << label;
    EXPECT_NEAR(tip.x, c.tip.x, 1e-9) << label;
    EXPECT_NEAR(tip.y, c.tip.y, 1e-9) << label;
  }
}

// The line's width follows the scale; disabled, its colour fades by the disabled alpha.
TEST(SkinNeedleRatioLabel, TheNeedleLineTakesItsWidthAndColour) {
  struct Case {
    bool enabled;
    double scale;
    const char* width;
    int32_t penWidth;
    YColor colour;
  };
  // Without "linewidth" the pen is 4 wide at scale 1. A width of 3 at scale 1.5 is 4.5 and
  // expected as 4; 1 at scale 0.25 would fall to 0.25, but the line stays at least 1 wide.
  // Disabled, the alpha drops from 0xFF to 0x1E and the colour itself is kept.
  const Case cases[] = {
      {true, 1, nullptr, 4, 0xFF102030u},
      {true, 1.5, "3", 4, 0xFF102030u},
      {true, 0.25, "1", 1, 0xFF102030u},
      {false, 1, nullptr, 4, 0x1E102030u},
  };
  for (const Case& c : cases) {
    valuetest::Bench bench;
    PlainValue value;
    auto* needle = new YSkinNeedle(&bench.owner, "needle", &value);
    YXmlItem root;
    YXmlItem* item = root.AppendSubItem("control");
    Set(item, "size", "40,40");
    Set(item, "center", "20,20");
    Set(item, "min", "0,20");
    Set(item, "max", "40,20");
    // Six digits carry no alpha, and the colour is then opaque, as the 0xFF of the enabled cases
    // shows.
    Set(item, "color", "102030");
    if (c.width != nullptr) Set(item, "linewidth", c.width);
    needle->ReadSkin(*item, YSkinImageSource{});
    needle->scaleX = needle->scaleY = c.scale;
    needle->SetEnabled(c.enabled);
    YBitmap target;
    target.SetSize({80, 80});
    LineDrawer drawer(&target);
    needle->PaintBackground(drawer);
    // An ASSERT leaves the whole test, so the element read below exists, but the remaining cases
    // are then not run.
    ASSERT_EQ(drawer.lines.size(), 1u);
    EXPECT_EQ(drawer.lines[0].pen.width, c.penWidth) << c.scale;
    EXPECT_EQ(drawer.lines[0].pen.color, c.colour) << c.scale;
    // The faded alpha of a disabled needle has an effect only if the pen blends.
    EXPECT_EQ(drawer.lines[0].pen.mode, YBlendMode::AlphaBlend);
  }
}

// Each press sets the parameter, as an edit the host hears of: to the ratio when one is
// given, whatever the value text says, else to the value text as the parameter reads it.
TEST(SkinNeedleRatioLabel, APressOnARatioSetsItsParameter) {
  struct Case {
    const char* value;
    const char* ratio;
    double normalized;
  };
  // The last row separates a ratio of 0 from a missing one: it has to set 0, not fall back to the
  // 0.75 of "-6.0 dB".
  const Case cases[] = {
      {"-6.0 dB", "0.5", 0.5},
      {"-6.0 dB", nullptr, 0.75},
      {"12.0 dB", nullptr, 1.0},
      {"-6.0 dB", "0", 0.0},
  };
  for (const Case& c : cases) {
    valuetest::Bench bench;
    Gain gain;
    auto* ratio = bench.Put(new YSkinRatio(&bench.owner, "ratio", &gain));
    YXmlItem root;
    YXmlItem* item = root.AppendSubItem("control");
    Set(item, "value", c.value);
    Set(item, "size", "60,40");
    if (c.ratio != nullptr) Set(item, "ratio", c.ratio);
    ratio->ReadSkin(*item, YSkinImageSource{});
    // The second press shows that the control is ready again after a release and that its stored
    // target has not changed.
    for (int32_t press = 1; press <= 2; ++press) {
      // Back to 0 dB, about 0.83 normalized, which none of the cases expects, so a press that did
      // nothing would be noticed.
      gain.value.Set(0);
      EXPECT_EQ(bench.Send(E::kLeftDown, 30, 30, E::kLeftButton), 1);
      bench.Send(E::kLeftUp, 30, 30);
      EXPECT_NEAR(gain.GetNormalized(), c.normalized, 1e-12) << c.value << " press " << press;
      // A press has to move the previous value along with the current one, since a difference
      // between them would be played as a glide.
      EXPECT_EQ(gain.previous, gain.value.Get()) << "no glide from the old value";
      // Exactly one edit per press. The reset through value.Set above must not count, or the total
      // would run ahead of the presses.
      EXPECT_EQ(gain.edits.count, press) << c.value;
    }
    EXPECT_EQ(controltest::CursorAt(*ratio, {0, 0}), 4);
  }
}

TEST(SkinNeedleRatioLabel, ALabelDrawsItsFormattedTextOrNothing) {
  struct Case {
    const char* text;
    bool enabled;
    const char* drawn;  // null: nothing drawn
    YColor colour;
  };
  // The caret becomes a line break, and the '#' goes together with one of the spaces around it, so
  // "Low # Cut" keeps a single space. The disabled label has the alpha 0x1E in place of 0xFF.
  const Case cases[] = {
      {"Gain^Level", true, "Gain\nLevel", 0xFF336699u},
      {"Low # Cut", false, "Low Cut", 0x1E336699u},
      {"", true, nullptr, 0},
  };
  testutil::TestFonts fonts{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
  for (const Case& c : cases) {
    valuetest::Bench bench;
    auto* label = new YSkinLabel(&bench.owner, "label");
    YXmlItem root;
    YXmlItem* item = root.AppendSubItem("control");
    Set(item, "text", c.text);
    Set(item, "size", "50,20");
    Set(item, "fontshift", "2,1");
    Set(item, "font", "DejaVu Sans Mono Book");
    Set(item, "color", "336699");
    label->ReadSkin(*item, YSkinImageSource{});
    label->SetEnabled(c.enabled);
    YBitmap target;
    target.SetSize({60, 30});
    testutil::StyleDrawer drawer(&target);
    label->PaintBackground(drawer);
    // An empty text must cause no drawing call at all, not a call with an empty string; the checks
    // below need one recorded text, so the case ends here.
    if (c.drawn == nullptr) {
      EXPECT_TRUE(drawer.texts.empty());
      continue;
    }
    ASSERT_EQ(drawer.texts.size(), 1u) << c.text;
    EXPECT_EQ(S(drawer.texts[0].text), c.drawn);
    EXPECT_EQ(drawer.texts[0].colour, c.colour) << c.text;
    // The shift of 2,1 moves the whole 50 x 20 box instead of shrinking it: the inclusive right
    // edge is 2 + 49 = 51 and the bottom 1 + 19 = 20.
    EXPECT_EQ(drawer.texts[0].rect, (YRect{2, 1, 51, 20})) << c.text;
  }
}

}  // namespace
