// The skinned push button and the presets button: how the reader sizes the button, which
// presses click it, and what the presets button shows and does when clicked.
#include "gui/controls/yskinbutton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../image/font_test_util.h"
#include "../style_test_util.h"
#include "gui/image/ybitmap.h"
#include "gui/image/yimagecache.h"
#include "io/yxmlitem.h"
#include "plugin/yvalue.h"
#include "skin_test_util.h"
#include "text_util.h"
#include "value_test_util.h"

namespace {

using skintest::Set;
using testutil::S;
using testutil::U;
using valuetest::E;

// A strip whose blue channel is the frame's number (frames of `frame` rows) and whose green
// channel tells the variants apart.
YImageEntry* Strip(int32_t width, int32_t height, int32_t frame, uint32_t mark) {
  auto* entry = new YImageEntry;
  entry->bitmap.SetSize({width, height});
  uint32_t* pixels = entry->bitmap.GetPixels();
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      pixels[y * width + x] = 0xFF000000u | (mark << 8) | static_cast<uint32_t>(y / frame);
    }
  }
  entry->loaded = true;
  return entry;
}

class FakeHost : public YPresetsButtonHost {
 public:
  int32_t GetShowPresetFolders() override { return showFolders; }
  YString GetCurrentPresetFolder(const YString& sectionId) override {
    static_cast<void>(sectionId);
    return folder;
  }
  YString GetCurrentPresetName(const YString& sectionId) override {
    static_cast<void>(sectionId);
    return name;
  }
  void RandomizePresetSection(const YString& sectionId, bool small) override {
    calls.push_back("randomize " + S(sectionId) + (small ? " small" : ""));
  }
  void ShowPresetBrowser(YControl* parentControl, const YString& sectionId) override {
    calls.push_back("browser " + S(sectionId) +
                    (parentControl != nullptr ? "" : " without parent"));
  }
  int32_t showFolders = 0;
  YString folder;
  YString name = "Init";
  std::vector<std::string> calls;
};

struct Fixture {
  explicit Fixture(bool presets = false)
      : button(presets ? new YSkinPresetsButton(&bench.owner, "presets", &host)
                       : new YSkinPushButton(&bench.owner, "button", nullptr, false)) {
    item = root.AppendSubItem("control");
    button->buttonClickEvent.AddHandler(&clicks, &valuetest::Counter::OnPosition);
  }
  void Read() { button->ReadSkin(*item, YSkinImageSource{&cache, YString()}); }
  YString ReadError() {
    return skintest::ReadError([this] { Read(); });
  }
  // The frame and variant mark the button shows at the pixel (1, 1).
  uint32_t Shown() {
    YBitmap target;
    target.SetSize({80, 80});
    target.Fill(0);
    testutil::StyleDrawer drawer(&target);
    button->PaintBackground(drawer);
    return target.GetPixels()[target.GetWidth() + 1] & 0xFFFF;
  }
  YImageCache cache;
  valuetest::Bench bench;
  FakeHost host;
  YSkinPushButton* button;
  YXmlItem root;
  YXmlItem* item = nullptr;
  valuetest::Counter clicks;
};

TEST(SkinPushButton, TheReaderMakesOneFrameTheButtonsHeight) {
  struct Case {
    const char* image;  // "" for none
    const char* count;
    const char* height;
    const char* size;
    YExtent extent;
    const char* message;
  };
  const Case cases[] = {
      // Two frames by default, also where square frames would find other numbers.
      {"strip", nullptr, nullptr, nullptr, {40, 40}, nullptr},
      {"tall", nullptr, nullptr, nullptr, {40, 60}, nullptr},
      {"strip", nullptr, "20", nullptr, {40, 20}, nullptr},
      {"strip", "4", nullptr, nullptr, {40, 40}, nullptr},
      {"strip", "4", "20", nullptr, {40, 20}, nullptr},
      {"strip",
       nullptr,
       "30",
       nullptr,
       {},
       "Incorrect image size 40,80 not vertically divisible by ImageHeight 30."},
      {"strip", nullptr, "0", nullptr, {}, "Height not available."},
      {"strip", "2", "0", nullptr, {}, "Height not available."},
      {"strip", "2", "-5", nullptr, {}, "Height not available."},
      {"line", nullptr, nullptr, nullptr, {}, "Height not available."},
      {"missing", nullptr, nullptr, nullptr, {}, "Height not available."},
      {"", nullptr, nullptr, nullptr, {}, "Height not available."},
      // Without an image the size alone gives the button.
      {"", nullptr, nullptr, "30,12", {30, 12}, nullptr},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.cache.Insert("strip", Strip(40, 80, 40, 0));
    f.cache.Insert("tall", Strip(40, 120, 60, 0));
    f.cache.Insert("line", Strip(40, 1, 1, 0));
    const std::string label = std::string(c.image) + " count " + (c.count ? c.count : "-") +
                              " height " + (c.height ? c.height : "-");
    if (*c.image != 0) Set(f.item, "image", c.image);
    if (c.count != nullptr) Set(f.item, "count", c.count);
    if (c.height != nullptr) Set(f.item, "height", c.height);
    if (c.size != nullptr) Set(f.item, "size", c.size);
    EXPECT_EQ(S(f.ReadError()), c.message != nullptr ? c.message : "no error") << label;
    if (c.message == nullptr) {
      EXPECT_EQ(f.button->size, c.extent) << label;
    }
  }
}

// The button shows its pressed frame from the press on and clicks once on its release, at
// the release's place in the control.
TEST(SkinPushButton, APressShowsThePressedFrameAndItsReleaseClicks) {
  Fixture f;
  f.cache.Insert("strip", Strip(40, 80, 40, 0));
  Set(f.item, "image", "strip");
  f.Read();
  f.bench.Put(f.button);
  f.button->size = {40, 40};
  EXPECT_EQ(f.Shown(), 0u);
  f.bench.Send(E::kLeftDown, 20, 20, E::kLeftButton);
  EXPECT_EQ(f.Shown(), 1u);
  f.bench.Send(E::kLeftUp, 25, 30);
  EXPECT_EQ(f.Shown(), 0u);
  EXPECT_EQ(f.clicks.count, 0) << "the click is posted, not run inside the mouse handling";
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(f.clicks.count, 1);
  const YPoint corner = f.button->windowPosition;
  EXPECT_EQ(f.clicks.last, (YPoint{25 - corner.x, 30 - corner.y}));
}

// A release clicks only after a press the button took itself: a release arriving alone (the
// press went to a popup that it closed, say) does nothing. A double click clicks twice.
TEST(SkinPushButton, OnlyAReleaseOfItsOwnPressClicks) {
  struct Case {
    const char* name;
    std::vector<int32_t> events;
    int32_t clicks;
    bool direct = false;
  };
  const Case cases[] = {
      {"release alone", {E::kLeftUp}, 0},
      {"release handed to the button", {E::kLeftUp}, 0, true},
      {"press and release", {E::kLeftDown, E::kLeftUp}, 1},
      {"second release", {E::kLeftDown, E::kLeftUp, E::kLeftUp}, 1},
      {"double click", {E::kLeftDown, E::kLeftUp, E::kLeftDoubleClick, E::kLeftUp}, 2},
      {"right button", {E::kRightDown, E::kRightUp}, 0},
  };
  for (const Case& c : cases) {
    Fixture f;
    Set(f.item, "size", "40,40");
    f.Read();
    f.bench.Put(f.button);
    for (int32_t type : c.events) {
      if (c.direct) {
        YControlEvent event;
        event.type = type;
        event.position = {20, 20};
        f.button->HandleEvent(event, false);
        continue;
      }
      const uint8_t buttons = type == E::kLeftDown || type == E::kLeftDoubleClick ? E::kLeftButton
                              : type == E::kRightDown                             ? E::kRightButton
                                                                                  : 0;
      f.bench.Send(type, 20, 20, buttons);
    }
    GlobalEventQueue.ExecutePendingEvents();
    EXPECT_EQ(f.clicks.count, c.clicks) << c.name;
  }
}

// Dragging, the wheel and the value keys leave the bound value alone.
TEST(SkinPushButton, DraggingTheWheelAndKeysLeaveTheValue) {
  valuetest::Bench bench;
  auto* button = bench.Put(new YSkinPushButton(&bench.owner, "button", valuetest::Units(), true));
  bench.Send(E::kLeftDown, 30, 30, E::kLeftButton);
  bench.Send(E::kMouseMove, 30, 10, E::kLeftButton);
  bench.Send(E::kLeftUp, 30, 10);
  bench.Wheel(240);
  bench.Key(button, E::kVkUp);
  EXPECT_EQ(valuetest::Of(button), 2000);
  EXPECT_FALSE(button->IsDragging());
}

// At twice the size the button draws its strip's larger variant, at the plain size the
// smaller one.
TEST(SkinPushButton, TheLargerVariantShowsAtTwiceTheSize) {
  Fixture f;
  f.cache.Insert("face", Strip(40, 80, 40, 2));
  f.cache.Insert("face2", Strip(20, 40, 20, 1));
  Set(f.item, "image", "face");
  f.Read();
  EXPECT_EQ(f.button->size, (YExtent{40, 40}));
  EXPECT_EQ(f.Shown() >> 8, 2u);
  f.button->size = {20, 20};
  EXPECT_EQ(f.Shown() >> 8, 1u);
}

struct PresetsFixture : Fixture {
  PresetsFixture() : Fixture(true) {
    Set(item, "size", "60,20");
    Set(item, "font", "DejaVu Sans Mono Book");
  }
  YSkinPresetsButton* Presets() { return static_cast<YSkinPresetsButton*>(button); }
  testutil::TestFonts fonts{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
};

TEST(SkinPresetsButton, ShowsTheFolderOnlyForTheMainSectionWithFoldersShown) {
  struct Case {
    const char* section;
    int32_t showFolders;
    const char* folder;
    bool upper;
    const char* text;
  };
  const Case cases[] = {
      {"", 1, "Factory", false, "Factory / Init"},
      {"", 1, "", false, "Init"},            // in the section's root
      {"", 0, "Factory", false, "Init"},     // folders not shown
      {"osc", 1, "Factory", false, "Init"},  // a named section never shows its folder
      {"", 1, "Factory", true, "FACTORY / INIT"},
  };
  for (const Case& c : cases) {
    PresetsFixture f;
    if (*c.section != 0) Set(f.item, "presetid", c.section);
    if (c.upper) Set(f.item, "uppercase", "1");
    Set(f.item, "color", "FF8000");
    f.host.showFolders = c.showFolders;
    f.host.folder = U(c.folder);
    f.Read();
    EXPECT_EQ(S(f.Presets()->sectionId), c.section);
    YBitmap target;
    target.SetSize({60, 20});
    testutil::StyleDrawer drawer(&target);
    f.button->PaintBackground(drawer);
    ASSERT_EQ(drawer.texts.size(), 1u) << c.text;
    EXPECT_EQ(S(drawer.texts[0].text), c.text);
    EXPECT_EQ(drawer.texts[0].flags, 1 + 8 + 16);
    EXPECT_EQ(drawer.texts[0].colour, 0xFFFF8000u);
    EXPECT_EQ(drawer.texts[0].rect, (YRect{0, 0, 59, 19}));
  }
}

TEST(SkinPresetsButton, AnEmptyPresetNameDrawsNoText) {
  PresetsFixture f;
  f.host.name = YString();
  f.Read();
  YBitmap target;
  target.SetSize({60, 20});
  testutil::StyleDrawer drawer(&target);
  f.button->PaintBackground(drawer);
  EXPECT_TRUE(drawer.texts.empty());
}

// Alt randomizes a named section (Ctrl: by small steps); on the main section, and without
// Alt, the click opens the browser. The click event is posted in every case.
TEST(SkinPresetsButton, AltRandomizesANamedSectionAndOtherClicksOpenTheBrowser) {
  struct Case {
    const char* section;
    uint8_t keys;
    const char* call;
  };
  const Case cases[] = {
      {"osc", 0, "browser osc"},
      {"osc", E::kAlt, "randomize osc"},
      {"osc", E::kAlt | E::kControl, "randomize osc small"},
      {"osc", E::kControl, "browser osc"},
      {"", E::kAlt, "browser "},
  };
  for (const Case& c : cases) {
    PresetsFixture f;
    if (*c.section != 0) Set(f.item, "presetid", c.section);
    f.Read();
    f.bench.Put(f.button);
    f.bench.windows.mouseKeys = c.keys;
    f.bench.Send(E::kLeftDown, 20, 20, E::kLeftButton);
    f.bench.Send(E::kLeftUp, 20, 20);
    ASSERT_EQ(f.host.calls.size(), 1u) << c.call;
    EXPECT_EQ(f.host.calls[0], c.call);
    GlobalEventQueue.ExecutePendingEvents();
    EXPECT_EQ(f.clicks.count, 1) << c.call;
  }
}

}  // namespace
