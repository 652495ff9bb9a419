// The skinned slider: how its reader sizes and orients it, where its fill and handle go, which
// images it takes disabled and at scale 2, and how it is dragged in a window.
#include "gui/controls/yskinslider.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "plugin/yvalue.h"
#include "skin_test_util.h"
#include "value_test_util.h"

namespace {

using skintest::AddImage;
using skintest::RecordingDrawer;
using skintest::Set;
using E = YControlEvent;

class SliderValue : public YValue {
 public:
  bool ResetToDefault() override { return false; }
  double GetNormalized() const override { return normalized; }
  double GetOriginNormalized() const override { return origin; }
  double normalized = 0.0;
  double origin = 0.0;
};

struct Fixture {
  Fixture() : slider(new YSkinSlider(&bench.owner, "slider", &value, false)) {
    item = root.AppendSubItem("control");
  }
  void Read() { slider->ReadSkin(*item, YSkinImageSource{&cache, YString()}); }
  std::unique_ptr<RecordingDrawer> Paint(double normalized) {
    value.normalized = normalized;
    target.SetSize({slider->size.x, slider->size.y});
    auto drawer = std::make_unique<RecordingDrawer>(&target);
    slider->PaintBackground(*drawer);
    return drawer;
  }
  YImageCache cache;
  YBitmap target;
  SliderValue value;
  valuetest::Bench bench;
  YSkinSlider* slider;
  YXmlItem root;
  YXmlItem* item = nullptr;
};

TEST(SkinSlider, ReaderTakesItsSizeAndOrientation) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> attributes;
    YExtent size;
    bool vertical;
  };
  const Case cases[] = {
      {{{"size", "40,200"}}, {40, 200}, true},
      {{{"size", "40;200"}}, {40, 200}, true},
      {{{"size", "200,40"}}, {200, 40}, false},
      {{{"size", "200,40"}, {"vertical", "1"}}, {200, 40}, true},
      {{{"image", "handle"}, {"height", "150"}}, {12, 150}, true},
      {{{"image", "handle"}, {"vertical", "0"}, {"width", "300px"}}, {300, 30}, false},
      {{{"image", "handle"}, {"vertical", "0"}}, {0, 30}, false},
      {{{"image", "handle"}, {"imagebg", "track"}}, {16, 90}, true},
  };
  for (const Case& c : cases) {
    Fixture f;
    AddImage(f.cache, "handle", 12, 30);
    AddImage(f.cache, "track", 16, 90);
    for (const auto& [key, text] : c.attributes) Set(f.item, key, text);
    f.Read();
    const std::string first = c.attributes[0].second;
    EXPECT_EQ(f.slider->size, c.size) << first;
    EXPECT_EQ(f.slider->vertical, c.vertical) << first;
  }
}

// Without "size" the handle image must give the size; a vertical one without a track image
// needs a height above 0.
TEST(SkinSlider, ReaderRefusesDescriptionsWithoutASize) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> attributes;
    const char* message;
  };
  const Case cases[] = {
      {{}, "Slider requires size if there are no images."},
      {{{"image", "missing"}, {"height", "100"}}, "Slider requires size if there are no images."},
      {{{"image", "handle"}}, "Could not find required attribute (height)."},
      {{{"image", "handle"}, {"height", "0"}}, "Height not available."},
      {{{"image", "handle"}, {"height", "-4"}}, "Height not available."},
      {{{"image", "handle"}, {"vertical", "0"}}, "no error"},
  };
  for (const Case& c : cases) {
    Fixture f;
    AddImage(f.cache, "handle", 12, 30);
    for (const auto& [key, text] : c.attributes) Set(f.item, key, text);
    EXPECT_EQ(skintest::ErrorOf([&] { f.Read(); }), c.message)
        << (c.attributes.empty() ? "nothing" : c.attributes.back().second);
  }
}

// A vertical track 200 high with a handle 40 high at the track's width and a border of 5: at
// 0 it covers rows 155 to 194, at 1 rows 5 to 44; the shadow lies under it in the same place.
TEST(SkinSlider, TheHandleTravelsTheTrackInsideItsBorder) {
  struct Case {
    double normalized;
    double top, bottom;
  };
  const Case cases[] = {{0.0, 155, 194}, {1.0, 5, 44}, {0.5, 80, 119}};
  for (const Case& c : cases) {
    Fixture f;
    YImageEntry* handle = AddImage(f.cache, "handle", 10, 20);
    YImageEntry* shadow = AddImage(f.cache, "shadow", 10, 20);
    AddImage(f.cache, "track", 20, 200);
    Set(f.item, "image", "handle");
    Set(f.item, "imageshadow", "shadow");
    Set(f.item, "imagebg", "track");
    Set(f.item, "border", "5");
    f.Read();
    const auto drawer = f.Paint(c.normalized);
    ASSERT_GE(drawer->blits.size(), 2u);
    const auto& under = drawer->blits[drawer->blits.size() - 2];
    const auto& top = drawer->blits.back();
    EXPECT_EQ(under.bitmap, &shadow->bitmap);
    EXPECT_EQ(under.alpha, 128);
    EXPECT_EQ(top.bitmap, &handle->bitmap);
    EXPECT_EQ(top.alpha, 255);
    for (const auto* blit : {&under, &top}) {
      EXPECT_DOUBLE_EQ(blit->dest.top, c.top) << c.normalized;
      EXPECT_DOUBLE_EQ(blit->dest.bottom, c.bottom) << c.normalized;
      EXPECT_DOUBLE_EQ(blit->dest.left, 0);
      EXPECT_DOUBLE_EQ(blit->dest.right, 19);
    }
  }
}

// The path points are the handle's centre: a quarter lies halfway between the first two,
// three quarters halfway between the last two.
TEST(SkinSlider, OnAPathTheHandleCentreFollowsTheThreePoints) {
  struct Case {
    double normalized;
    double x, y;
  };
  const Case cases[] = {{0.0, 10, 90}, {0.25, 30, 70}, {0.5, 50, 50}, {0.75, 70, 30}, {1.0, 90, 10}};
  for (const Case& c : cases) {
    Fixture f;
    AddImage(f.cache, "handle", 10, 6);
    Set(f.item, "image", "handle");
    Set(f.item, "size", "100,100");
    Set(f.item, "pos0", "10,90");
    Set(f.item, "pos1", "50,50");
    Set(f.item, "pos2", "90,10");
    Set(f.item, "subpixel", "0");
    f.Read();
    const auto drawer = f.Paint(c.normalized);
    ASSERT_EQ(drawer->blits.size(), 1u);
    const YRectF& dest = drawer->blits[0].dest;
    EXPECT_DOUBLE_EQ(dest.left, c.x - 5) << c.normalized;
    EXPECT_DOUBLE_EQ(dest.top, c.y - 3) << c.normalized;
    EXPECT_DOUBLE_EQ(dest.right, c.x + 5) << c.normalized;
    EXPECT_DOUBLE_EQ(dest.bottom, c.y + 3) << c.normalized;
  }
}

// The fill runs from the reference to the value, one row or column thick when they meet, and
// the highlight shows only inside it and not at all when they meet.
TEST(SkinSlider, TheFillRunsFromTheReferenceToTheValue) {
  struct Case {
    const char* size;
    double normalized, origin;
    YRect fill;
    bool highlight;
  };
  const Case cases[] = {
      {"20,101", 0.5, 0.5, {0, 50, 19, 50}, false},
      {"20,101", 1.0, 0.5, {0, 0, 19, 50}, true},
      {"20,101", 0.25, 0.0, {0, 75, 19, 100}, true},
      {"101,20", 0.5, 0.5, {50, 0, 50, 19}, false},
      {"101,20", 0.75, 0.0, {0, 0, 75, 19}, true},
  };
  for (const Case& c : cases) {
    Fixture f;
    AddImage(f.cache, "glow", 8, 8);
    Set(f.item, "size", c.size);
    Set(f.item, "color", "FF0000");
    Set(f.item, "imagehighlight", "glow");
    f.Read();
    f.value.origin = c.origin;
    const auto drawer = f.Paint(c.normalized);
    ASSERT_EQ(drawer->fills.size(), 1u) << c.size << " at " << c.normalized;
    EXPECT_EQ(drawer->fills[0].rect, c.fill) << c.size << " at " << c.normalized;
    EXPECT_EQ(drawer->fills[0].colour, 0xFFFF0000u);
    EXPECT_EQ(!drawer->blits.empty(), c.highlight) << c.size << " at " << c.normalized;
    if (c.highlight) {
      ASSERT_GE(drawer->clips.size(), 2u);
      EXPECT_EQ(drawer->clips[0], c.fill);
    }
  }
}

TEST(SkinSlider, ADisabledSliderTakesItsDisabledImageOrFadesTheHandle) {
  struct Case {
    bool withDisabled;
    const char* disabledAlpha;
    uint8_t alpha;
  };
  const Case cases[] = {{true, nullptr, 255}, {false, nullptr, 30}, {false, "100", 100}};
  for (const Case& c : cases) {
    Fixture f;
    YImageEntry* handle = AddImage(f.cache, "handle", 20, 10);
    YImageEntry* grey = AddImage(f.cache, "grey", 20, 10);
    Set(f.item, "image", "handle");
    Set(f.item, "size", "20,100");
    if (c.withDisabled) Set(f.item, "imagedisabled", "grey");
    if (c.disabledAlpha != nullptr) Set(f.item, "disabledalpha", c.disabledAlpha);
    f.Read();
    f.slider->flags.enabled = 0;
    const auto drawer = f.Paint(0.5);
    ASSERT_EQ(drawer->blits.size(), 1u);
    EXPECT_EQ(drawer->blits[0].bitmap, c.withDisabled ? &grey->bitmap : &handle->bitmap);
    EXPECT_EQ(drawer->blits[0].alpha, c.alpha);
  }
}

// A track of two variants, 20 and 40 pixels wide: without corners the control's width picks
// one, so at scale 2 the slider takes the large one; with corners the largest width times the
// scale does.
TEST(SkinSlider, AtScaleTwoTheTrackTakesItsLargeVariant) {
  struct Case {
    const char* corner;
    double scale;
    bool large;
  };
  const Case cases[] = {{nullptr, 1.0, false}, {nullptr, 2.0, true}, {"8,8", 0.5, false},
                        {"8,8", 1.0, true}};
  for (const Case& c : cases) {
    Fixture f;
    YImageEntry* large = AddImage(f.cache, "track", 40, 200);
    YImageEntry* small = AddImage(f.cache, "track2", 20, 100);
    Set(f.item, "imagebg", "track");
    Set(f.item, "size", "20,100");
    if (c.corner != nullptr) Set(f.item, "bgcorner", c.corner);
    f.Read();
    // What the editor does at its zoom.
    f.slider->scaleX = f.slider->scaleY = c.scale;
    f.slider->SetSize(static_cast<int32_t>(20 * c.scale), static_cast<int32_t>(100 * c.scale));
    const auto drawer = f.Paint(0.5);
    ASSERT_FALSE(drawer->blits.empty());
    EXPECT_EQ(drawer->blits[0].bitmap, c.large ? &large->bitmap : &small->bitmap)
        << c.scale << (c.corner != nullptr ? " with corners" : "");
  }
}

// A vertical drag moves the value at half a knob's rate; with "verticaldragging" 0 the
// horizontal movement does, and the vertical one does nothing.
TEST(SkinSlider, DraggingMovesTheValueAtHalfTheKnobRate) {
  struct Case {
    const char* verticalDragging;
    int32_t dx, dy;
    double expected;
  };
  const Case cases[] = {{nullptr, 0, -3, 2024}, {nullptr, 0, 3, 1976}, {"0", 3, 0, 2024},
                        {"0", 0, -3, 2000}};
  for (const Case& c : cases) {
    valuetest::Bench b;
    auto* slider = new YSkinSlider(&b.owner, "slider", valuetest::Units(), true);
    YXmlItem root;
    YXmlItem* item = root.AppendSubItem("control");
    Set(item, "size", "60,40");
    if (c.verticalDragging != nullptr) Set(item, "verticaldragging", c.verticalDragging);
    slider->ReadSkin(*item, YSkinImageSource{});
    b.Put(slider);
    b.Send(E::kLeftDown, 30, 30, E::kLeftButton);
    b.Send(E::kMouseMove, 30 + c.dx, 30 + c.dy, E::kLeftButton);
    b.Send(E::kLeftUp, 30 + c.dx, 30 + c.dy);
    EXPECT_EQ(valuetest::Of(slider), c.expected) << c.dx << "," << c.dy;
  }
}

}  // namespace
