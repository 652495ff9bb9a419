// The skinned image: the size its reader gives, which picture it draws with which alpha, and
// that the mouse goes through it.
#include "gui/controls/yskinimage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../style_test_util.h"
#include "gui/controls/yskinbutton.h"
#include "gui/image/ybitmap.h"
#include "gui/image/yimagecache.h"
#include "io/yxmlitem.h"
#include "skin_test_util.h"
#include "text_util.h"
#include "value_test_util.h"

namespace {

using skintest::Set;
using testutil::S;
using valuetest::E;

class BlitDrawer : public testutil::StyleDrawer {
 public:
  using StyleDrawer::StyleDrawer;
  void StretchBlt(YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                  int32_t mode) override {
    blits.push_back({dest, bitmap, source, alpha});
    StyleDrawer::StretchBlt(dest, bitmap, source, alpha, mode);
  }
  struct Blit {
    YRect dest;
    const YBitmap* bitmap;
    YRect source;
    uint8_t alpha;
  };
  std::vector<Blit> blits;
};

YImageEntry* Solid(int32_t width, int32_t height) {
  auto* entry = new YImageEntry;
  entry->bitmap.SetSize({width, height});
  entry->bitmap.Fill(0xFFFFFFFFu);
  entry->loaded = true;
  return entry;
}

struct Fixture {
  Fixture() : image(new YSkinImage(&bench.owner, "picture")) {
    item = root.AppendSubItem("control");
    cache.Insert("panel", panel);
    cache.Insert("panel2", smallPanel);
    cache.Insert("grey", grey);
  }
  void Read() { image->ReadSkin(*item, YSkinImageSource{&cache, YString()}); }
  YString ReadError() {
    return skintest::ReadError([this] { Read(); });
  }
  std::vector<BlitDrawer::Blit> Paint() {
    YBitmap target;
    target.SetSize({64, 64});
    BlitDrawer drawer(&target);
    image->PaintBackground(drawer);
    return drawer.blits;
  }
  YImageCache cache;
  YImageEntry* panel = Solid(40, 30);
  YImageEntry* smallPanel = Solid(20, 15);
  YImageEntry* grey = Solid(12, 10);
  valuetest::Bench bench;
  YSkinImage* image;
  YXmlItem root;
  YXmlItem* item = nullptr;
};

TEST(SkinImage, TheReaderSizesTheControlByItsLargestImage) {
  struct Case {
    const char* image;
    const char* disabled;
    YExtent extent;
    const char* message;
  };
  const Case cases[] = {
      {nullptr, nullptr, {0, 0}, nullptr},
      {"panel", nullptr, {40, 30}, nullptr},
      {"panel", "grey", {40, 30}, nullptr},
      {nullptr, "grey", {12, 10}, nullptr},
      {"", nullptr, {0, 0}, nullptr},
      // A name that finds nothing is a fault of the description, not an empty picture.
      {"knob", nullptr, {}, "Image \"knob\" is not available."},
      {"panel", "panelgrey", {}, "Image \"panelgrey\" is not available."},
  };
  for (const Case& c : cases) {
    Fixture f;
    const std::string label =
        std::string(c.image ? c.image : "-") + " / " + (c.disabled ? c.disabled : "-");
    if (c.image != nullptr) Set(f.item, "image", c.image);
    if (c.disabled != nullptr) Set(f.item, "imagedisabled", c.disabled);
    EXPECT_EQ(S(f.ReadError()), c.message != nullptr ? c.message : "no error") << label;
    if (c.message == nullptr) {
      EXPECT_EQ(f.image->size, c.extent) << label;
    }
  }
}

// Enabled it draws the image at its alpha; disabled, the disabled image at full alpha, else
// the image faded by the disabled alpha (30 unless the description or its parent says).
TEST(SkinImage, DisabledItDrawsTheDisabledImageOrFadesTheImage) {
  struct Case {
    const char* name;
    bool enabled;
    bool withImage;
    bool withDisabled;
    const char* alpha;
    const char* parentDisabledAlpha;
    int32_t blits;
    bool disabledDrawn;
    uint8_t drawnAlpha;
  };
  const Case cases[] = {
      {"enabled", true, true, false, nullptr, nullptr, 1, false, 255},
      {"enabled at half alpha", true, true, true, "128", nullptr, 1, false, 128},
      {"disabled without its image", false, true, false, nullptr, nullptr, 1, false, 30},
      {"disabled, the root's alpha", false, true, false, nullptr, "80", 1, false, 80},
      {"disabled at half alpha", false, true, false, "128", nullptr, 1, false, 15},
      {"disabled with its image", false, true, true, nullptr, nullptr, 1, true, 255},
      {"only a disabled image, enabled", true, false, true, nullptr, nullptr, 0, false, 0},
      {"only a disabled image, disabled", false, false, true, nullptr, nullptr, 1, true, 255},
  };
  for (const Case& c : cases) {
    Fixture f;
    if (c.withImage) Set(f.item, "image", "panel");
    if (c.withDisabled) Set(f.item, "imagedisabled", "grey");
    if (c.alpha != nullptr) Set(f.item, "alpha", c.alpha);
    if (c.parentDisabledAlpha != nullptr) Set(&f.root, "disabledalpha", c.parentDisabledAlpha);
    f.Read();
    f.image->SetEnabled(c.enabled);
    const auto blits = f.Paint();
    ASSERT_EQ(static_cast<int32_t>(blits.size()), c.blits) << c.name;
    if (c.blits == 0) continue;
    EXPECT_EQ(blits[0].bitmap == &f.grey->bitmap, c.disabledDrawn) << c.name;
    EXPECT_EQ(blits[0].alpha, c.drawnAlpha) << c.name;
    EXPECT_EQ(blits[0].dest, (YRect{0, 0, f.image->size.x - 1, f.image->size.y - 1})) << c.name;
    EXPECT_EQ(blits[0].source.right, blits[0].bitmap->GetWidth() - 1) << c.name;
  }
}

// The control's width picks the variant: at the largest size the large picture, at half of
// it the small one.
TEST(SkinImage, TheLargerVariantShowsAtTwiceTheSize) {
  Fixture f;
  Set(f.item, "image", "panel");
  f.Read();
  auto blits = f.Paint();
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0].bitmap, &f.panel->bitmap);
  f.image->size = {20, 15};
  blits = f.Paint();
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0].bitmap, &f.smallPanel->bitmap);
}

// An image laid over a button, even as the first child found at the point, lets the click
// reach the button; it takes no focus and no hover look.
TEST(SkinImage, AClickOnTheImageReachesTheControlBeneath) {
  Fixture f;
  f.Read();
  f.bench.Put(f.image);
  auto* button = f.bench.Put(new YSkinPushButton(&f.bench.owner, "beneath", nullptr, false));
  valuetest::Counter clicks;
  button->buttonClickEvent.AddHandler(&clicks, &valuetest::Counter::OnPosition);
  f.bench.Send(E::kLeftDown, 30, 30, E::kLeftButton);
  f.bench.Send(E::kLeftUp, 30, 30);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(clicks.count, 1);
  EXPECT_FALSE(f.image->CanTakeFocus());
  EXPECT_EQ(f.image->flags.hotTracking, 0);
  EXPECT_EQ(f.image->controlType, kControlStatic);
}

}  // namespace
