// The skinned XY pad: its reader's refusals, the handle's travel inside the border, the
// images it picks by state and scale, and a drag through the headless window.
#include "gui/controls/yskinxypad.h"

#include <gtest/gtest.h>

#include <string>

#include "skin_test_util.h"
#include "value_test_util.h"

namespace {

using skintest::Set;
using E = YControlEvent;

struct Fixture {
  Fixture() {
    pad = new YSkinXYPad(&bench.owner, "pad", &x, &y);
    item = root.AppendSubItem("control");
    skintest::PutImage(cache, "handle", 24, 24, 0xFF0000FFu);
    Set(item, "image", "handle");
    Set(item, "size", "100,100");
    target.SetSize({100, 100});
  }
  void Read() { pad->ReadSkin(*item, YSkinImageSource{&cache, YString()}); }
  // The pad placed in the owner window at (10, 10) with its own size, painted once.
  skintest::BlitDrawer& Paint() {
    controlstest::Place(pad, 10, 10, pad->size.x, pad->size.y);
    bench.owner.UpdateWindowPositions();
    drawer = std::make_unique<skintest::BlitDrawer>(&target);
    pad->Paint(*drawer);
    return *drawer;
  }
  YPoint Handle() {
    double hx = 0;
    double hy = 0;
    pad->GetHandlePosition(hx, hy);
    return {static_cast<int32_t>(hx), static_cast<int32_t>(hy)};
  }
  YDoubleValue x{nullptr, 0.5, 0, 1};
  YDoubleValue y{nullptr, 0.5, 0, 1};
  valuetest::Bench bench;
  YImageCache cache;
  YBitmap target;
  YSkinXYPad* pad = nullptr;
  YXmlItem root;
  YXmlItem* item = nullptr;
  std::unique_ptr<skintest::BlitDrawer> drawer;
};

TEST(SkinXYPad, ReaderRefusesAPadWithoutAHandleImageOrASize) {
  const std::pair<const char*, const char*> cases[] = {
      {"image", "No images are available for an XY pad."},
      {"size", "Could not find required attribute (size)."}};
  for (const auto& [missing, message] : cases) {
    Fixture f;
    f.item->RemoveAttribute(YHashedName(testutil::U(missing)));
    EXPECT_EQ(skintest::ErrorOf([&] { f.Read(); }), message) << missing;
  }
}

// The handle's centre keeps half the handle and the border away from every edge: 4 + 12.
TEST(SkinXYPad, TheHandleTravelsInsideTheBorderAndHalfTheHandle) {
  Fixture f;
  Set(f.item, "border", "4,4");
  f.Read();
  EXPECT_EQ(f.pad->handleSize, (YPoint{24, 24}));
  f.x.SetNormalized(0);
  f.y.SetNormalized(1);
  f.Paint();
  EXPECT_EQ(f.Handle(), (YPoint{16, 16}));
  ASSERT_EQ(f.drawer->blits.size(), 1u);
  EXPECT_EQ(f.drawer->blits[0].dest, (YRect{4, 4, 27, 27}));
  f.x.SetNormalized(1);
  f.y.SetNormalized(0);
  EXPECT_EQ(f.Handle(), (YPoint{84, 84}));
}

TEST(SkinXYPad, AnOddHandleIsCentredWithTheExtraColumnToTheRight) {
  Fixture f;
  skintest::PutImage(f.cache, "wide", 25, 24);
  Set(f.item, "image", "wide");
  f.Read();
  const YPoint at = (f.Paint(), f.Handle());
  ASSERT_EQ(f.drawer->blits.size(), 1u);
  EXPECT_EQ(f.drawer->blits[0].dest.left, at.x - 12);
  EXPECT_EQ(f.drawer->blits[0].dest.right, at.x + 12);
}

// A disabled pad draws its disabled handle at full alpha, else its handle at the disabled
// alpha (the root's, the item's own, or 30).
TEST(SkinXYPad, ADisabledPadFadesItsHandleUnlessItHasADisabledImage) {
  struct Case {
    const char* disabledImage;
    const char* alpha;
    uint8_t drawn;
  };
  for (const Case c : {Case{nullptr, nullptr, 30}, Case{nullptr, "100", 100}, Case{"grey", nullptr, 255}}) {
    Fixture f;
    skintest::PutImage(f.cache, "grey", 24, 24, 0xFF808080u);
    if (c.disabledImage != nullptr) Set(f.item, "imagedisabled", c.disabledImage);
    if (c.alpha != nullptr) Set(f.item, "disabledalpha", c.alpha);
    f.Read();
    f.pad->flags.enabled = 0;
    f.Paint();
    ASSERT_EQ(f.drawer->blits.size(), 1u);
    const YImageVariants& shown = c.disabledImage != nullptr ? f.pad->disabledHandleImage : f.pad->handleImage;
    EXPECT_EQ(f.drawer->blits[0].bitmap, &shown.entries.back()->bitmap);
    EXPECT_EQ(f.drawer->blits[0].alpha, c.drawn);
  }
}

// "circle" decides the travel after the builder's morph corners; the overlay needs the disc.
TEST(SkinXYPad, CircleAndPaintLinesFollowTheDescription) {
  struct Case {
    int32_t corners;
    const char* circle;
    bool disc;
  };
  for (const Case c : {Case{3, "0", false}, Case{4, "1", true}, Case{3, nullptr, true}, Case{4, nullptr, false}}) {
    Fixture f;
    f.pad->SetMorphCorners(c.corners);
    if (c.circle != nullptr) Set(f.item, "circle", c.circle);
    Set(f.item, "paintlines", "1");
    f.Read();
    EXPECT_EQ((f.pad->shape & YXYPad::kDisc) != 0, c.disc) << c.corners << " " << (c.circle ? c.circle : "-");
    EXPECT_EQ(f.pad->cornerCount, c.corners);
    EXPECT_EQ(f.Paint().lines > 0, c.disc) << c.corners;
  }
}

// Images "bg" (80 wide) and "bg2" (40 wide): a pad of 40 takes the smaller, the same pad at
// scale 2 (80 wide) the double-size one; the handle's variant follows its scaled width.
TEST(SkinXYPad, AtScaleTwoThePadTakesTheDoubleSizeVariants) {
  for (const double scale : {1.0, 2.0}) {
    Fixture f;
    skintest::PutImage(f.cache, "bg", 80, 80);
    skintest::PutImage(f.cache, "bg2", 40, 40);
    skintest::PutImage(f.cache, "handle2", 12, 12);
    Set(f.item, "imagebg", "bg");
    Set(f.item, "size", scale == 1.0 ? "40,40" : "80,80");
    f.Read();
    f.pad->scaleX = f.pad->scaleY = scale / 2;
    f.Paint();
    ASSERT_EQ(f.drawer->blits.size(), 2u) << scale;
    EXPECT_EQ(f.drawer->blits[0].bitmap->GetWidth(), scale == 1.0 ? 40 : 80) << scale;
    EXPECT_EQ(f.drawer->blits[1].bitmap->GetWidth(), scale == 1.0 ? 12 : 24) << scale;
    EXPECT_EQ(f.drawer->blits[1].dest.right - f.drawer->blits[1].dest.left + 1, scale == 1.0 ? 12 : 24);
  }
}

// Dragging in the window moves the values as the plain pad does, a two-hundredth a pixel,
// and the handle shows inside its inset.
TEST(SkinXYPad, AHeadlessDragMovesTheValuesAndTheHandle) {
  Fixture f;
  Set(f.item, "size", "60,40");
  f.Read();
  f.Paint();
  EXPECT_EQ(f.pad->GetPadRect(), (YRect{12, 12, 47, 27}));
  f.bench.Send(E::kLeftDown, 40, 30);
  f.bench.Send(E::kMouseMove, 50, 26);
  EXPECT_NEAR(f.x.GetNormalized(), 0.55, 1e-12);
  EXPECT_NEAR(f.y.GetNormalized(), 0.52, 1e-12);
  f.bench.Send(E::kLeftUp, 50, 26);
  // 36 columns and 16 rows of travel: 12 + trunc(36 * 0.55), 12 + trunc(16 * 0.48).
  EXPECT_EQ(f.Handle(), (YPoint{31, 19}));
}

}  // namespace
