// The skinned knob: how its reader sizes the strip and which frame, arc and clip each value
// gives.
#include "gui/controls/yskinknob.h"

#include <gtest/gtest.h>

#include <numbers>
#include <optional>
#include <tuple>
#include <vector>

#include "../image/font_test_util.h"
#include "../style_test_util.h"
#include "core/yexception.h"
#include "core/yvariant.h"
#include "gui/image/ybitmap.h"
#include "gui/image/yimagecache.h"
#include "io/yxmlitem.h"
#include "plugin/yvalue.h"
#include "text_util.h"
#include "value_test_util.h"

namespace {

using testutil::S;
using testutil::U;

// Position and reference are plain fields that a test writes directly between two paints, while
// the text stays "50 %" at every position, so the units inside can be compared against one fixed
// string.
class KnobValue : public YValue {
 public:
  bool ResetToDefault() override { return false; }
  double GetNormalized() const override { return normalized; }
  double GetOriginNormalized() const override { return origin; }
  YString GetText() const override { return YString("50 %"); }
  double normalized = 0.0;
  double origin = 0.0;
};

// Notes the arc angles, the rotation angles and the first clip, then passes the call on to
// StyleDrawer, so one paint can be judged by its arguments and by the pixels in the target. The
// records pile up over a drawer's life; a test that paints twice makes a new drawer for each
// paint.
class RecordingDrawer : public testutil::StyleDrawer {
 public:
  using StyleDrawer::StyleDrawer;
  void StretchBltArc(YRect dest, const YBitmap* bitmap, YRect source, double angle1, double angle2,
                     uint8_t alpha, int32_t mode) override {
    arcs.push_back({angle1, angle2});
    StyleDrawer::StretchBltArc(dest, bitmap, source, angle1, angle2, alpha, mode);
  }
  void RotatedBlt(YRect dest, const YBitmap* bitmap, YRect source, float angle, uint8_t alpha,
                  int32_t mode) override {
    angles.push_back(angle);
    StyleDrawer::RotatedBlt(dest, bitmap, source, angle, alpha, mode);
  }
  void SetClipRect(YRect clip) override {
    // A later clip, such as a call that puts the old one back, must not overwrite the one under
    // test.
    if (!firstClip) firstClip = clip;
    StyleDrawer::SetClipRect(clip);
  }
  std::vector<std::pair<double, double>> arcs;
  std::vector<float> angles;
  std::optional<YRect> firstClip;
};

// The attribute is stored as text even when it holds a number, so the reader's own parsing is
// exercised too.
void Set(YXmlItem* item, const char* key, const char* text) {
  YVariant value;
  value.SetText(U(text));
  item->SetAttribute(YHashedName(U(key)), value);
}

// A strip of square frames whose blue channel is the frame's number.
YImageEntry* NumberedStrip(int32_t side, int32_t frames) {
  auto* entry = new YImageEntry;
  entry->bitmap.SetSize({side, side * frames});
  uint32_t* pixels = entry->bitmap.GetPixels();
  for (int32_t y = 0; y < side * frames; ++y) {
    // Opaque alpha with y / side in the low byte: with a side of 4, rows 4 to 7 hold 1. The number
    // has to stay below 256, or it would spill into the green channel and FrameAt, which keeps
    // only the low byte, would misread it.
    for (int32_t x = 0; x < side; ++x) pixels[y * side + x] = 0xFF000000u | (y / side);
  }
  entry->loaded = true;
  return entry;
}

struct Fixture {
  // Members are built in the order of their declaration, so value and bench already exist when the
  // knob takes their addresses; keep knob below both. On the way out bench goes before value,
  // target and cache.
  Fixture() : knob(new YSkinKnob(&bench.owner, "knob", &value, false)) {
    target.SetSize({80, 80});
    item = root.AppendSubItem("control");
  }
  void Read() { knob->ReadSkin(*item, YSkinImageSource{&cache, YString()}); }
  // The frame number the knob shows at the value.
  uint32_t FrameAt(double normalized) {
    value.normalized = normalized;
    // Wipes what the previous call painted, so the pixel read below comes from this paint alone.
    target.Fill(0);
    RecordingDrawer drawer(&target);
    knob->PaintBackground(drawer);
    // Index width + 1 is column 1 of row 1, which lies inside even the 4 x 4 knobs; the mask
    // leaves the channel that NumberedStrip filled with the frame number.
    return target.GetPixels()[target.GetWidth() + 1] & 0xFF;
  }
  YString ReadError() {
    // Only a YException becomes text here; any other exception leaves the helper and fails the
    // test.
    try {
      Read();
    } catch (const YException& error) {
      return error.message;
    }
    return YString("no error");
  }
  YImageCache cache;
  YBitmap target;
  KnobValue value;
  valuetest::Bench bench;
  YSkinKnob* knob;
  YXmlItem root;
  YXmlItem* item = nullptr;
};

TEST(SkinKnob, SquareFramesShowTheNearestFrame) {
  Fixture f;
  // Neither a count nor a height is given, so the reader has to derive both from the 4 x 400
  // strip: square frames of side 4, and 400 / 4 = 100 of them.
  f.cache.Insert("strip", NumberedStrip(4, 100));
  Set(f.item, "image", "strip");
  f.Read();
  EXPECT_EQ(f.knob->frameCount, 100);
  EXPECT_EQ(f.knob->size, (YExtent{4, 4}));
  // The expected frames equal normalized * 99, rounded: 0.25 gives 24.75 and so 25, 0.5 gives 49.5
  // and so 50, and 1 gives the last frame, 99, not 100.
  const std::pair<double, uint32_t> cases[] = {{0.0, 0}, {0.25, 25}, {0.5, 50}, {1.0, 99}};
  for (const auto& [normalized, frame] : cases)
    EXPECT_EQ(f.FrameAt(normalized), frame) << normalized;
}

// At a quarter of five frames the blend lands exactly on frame 1, so frame 2 adds nothing.
TEST(SkinKnob, BlendMixesNeighbouringFrames) {
  Fixture f;
  f.cache.Insert("strip", NumberedStrip(4, 5));
  Set(f.item, "image", "strip");
  Set(f.item, "count", "5");
  Set(f.item, "blend", "1");
  f.Read();
  EXPECT_EQ(f.FrameAt(0.25), 1u);
  // At 1 the position is the last frame, 4, which has no next frame to be mixed with.
  EXPECT_EQ(f.FrameAt(1.0), 4u);
}

TEST(SkinKnob, ReaderRefusesDescriptionsWithoutAFrameHeight) {
  // 6400 is 91 * 70 + 30, so a height of 70 leaves a remainder. A height of 0 is reported just
  // like a description that has neither image nor height.
  const std::pair<const char*, const char*> cases[] = {
      {"70", "Incorrect image size 64,6400 not vertically divisible by ImageHeight 70."},
      {"0", "Height not available."},
      {nullptr, "Height not available."}};
  for (const auto& [height, message] : cases) {
    Fixture f;
    if (height != nullptr) {
      auto* entry = new YImageEntry;
      entry->bitmap.SetSize({64, 6400});
      entry->loaded = true;
      f.cache.Insert("strip", entry);
      Set(f.item, "image", "strip");
      Set(f.item, "height", height);
    }
    EXPECT_EQ(S(f.ReadError()), message) << (height != nullptr ? height : "no image");
  }
}

TEST(SkinKnob, ArcRunsFromTheReferenceToTheValue) {
  Fixture f;
  f.cache.Insert("arc", NumberedStrip(40, 1));
  Set(f.item, "imagearc", "arc");
  Set(f.item, "alwaysshowarc", "1");
  f.Read();
  RecordingDrawer full(&f.target);
  // The reference is still 0, so the arc covers the whole sweep, 40 to 320 degrees, given to the
  // drawer in radians.
  f.value.normalized = 1.0;
  f.knob->PaintBackground(full);
  ASSERT_EQ(full.arcs.size(), 1u);
  // A quarter turn divided by 40 is 2.25 degrees; the arc is widened by that much at both ends.
  const double margin = (std::numbers::pi / 2) / 40;
  EXPECT_NEAR(full.arcs[0].first, 40 * std::numbers::pi / 180 - margin, 1e-9);
  EXPECT_NEAR(full.arcs[0].second, 320 * std::numbers::pi / 180 + margin, 1e-9);
  RecordingDrawer thin(&f.target);
  // Value and reference now meet at 40 + 0.5 * 280 = 180 degrees, so only the two margins remain:
  // an arc from 177.75 to 182.25 degrees.
  f.value.normalized = 0.5;
  f.value.origin = 0.5;
  f.knob->PaintBackground(thin);
  ASSERT_EQ(thin.arcs.size(), 1u);
  EXPECT_NEAR(thin.arcs[0].first, std::numbers::pi - margin, 1e-9);
  EXPECT_NEAR(thin.arcs[0].second, std::numbers::pi + margin, 1e-9);
}

TEST(SkinKnob, AutomaticFillerRowsClipFromTheTop) {
  Fixture f;
  auto* entry = new YImageEntry;
  entry->bitmap.SetSize({20, 200});
  entry->loaded = true;
  f.cache.Insert("strip", entry);
  Set(f.item, "image", "strip");
  Set(f.item, "count", "10");
  Set(f.item, "autofillery", "1");
  f.Read();
  // Each of the ten steps is 200 / 10 = 20 rows high, and ten steps need eleven edges.
  EXPECT_EQ(f.knob->fillerRows,
            (std::vector<int32_t>{200, 180, 160, 140, 120, 100, 80, 60, 40, 20, 0}));
  // The count of 10 now only spaces the rows; the image itself is a single frame, and the clip
  // shows the value.
  EXPECT_EQ(f.knob->frameCount, 1);
  // The fixture's 80 x 80 target is smaller than the 20 x 200 knob, so it is enlarged before the
  // paint.
  f.target.SetSize({20, 200});
  f.value.normalized = 0.5;
  RecordingDrawer drawer(&f.target);
  f.knob->PaintBackground(drawer);
  ASSERT_TRUE(drawer.firstClip.has_value());
  // A value of 0.5 picks the middle of the eleven rows, 100. The bottom edge is inclusive, hence
  // 199 for 200 rows.
  EXPECT_EQ(drawer.firstClip->top, 100);
  EXPECT_EQ(drawer.firstClip->bottom, 199);
}

TEST(SkinKnob, FillerEntriesKeepTheDigitsBeforeAnythingElse) {
  Fixture f;
  // There is no image here, so the size has to be given: a description with neither is refused
  // with "Height not available."
  Set(f.item, "size", "30,30");
  Set(f.item, "fillerx", "4,-7,12px,x");
  Set(f.item, "verticaldragging", "0");
  f.Read();
  // "12px" keeps its leading 12, and "x", which has no leading digits, becomes 0 rather than being
  // dropped, so the number of entries stays four.
  EXPECT_EQ(f.knob->fillerColumns, (std::vector<int32_t>{4, -7, 12, 0}));
  EXPECT_NE(f.knob->dragState & YDragValueControl::kDragAlongX, 0);
}

// A single column entry moves the clip's right edge from the whole width at 0 to the first
// column at 1.
TEST(SkinKnob, OneFillerColumnShrinksTheVisiblePart) {
  // Right edges are inclusive, so the full width of 30 is 29, and halfway 14.5 is expected as 14.
  // The entry's own number, 7, appears in none of the results.
  const std::pair<double, int32_t> cases[] = {{0.0, 29}, {0.5, 14}, {1.0, 0}};
  for (const auto& [normalized, right] : cases) {
    Fixture f;
    f.cache.Insert("strip", NumberedStrip(30, 1));
    Set(f.item, "image", "strip");
    Set(f.item, "count", "1");
    Set(f.item, "fillerx", "7");
    f.Read();
    f.value.normalized = normalized;
    RecordingDrawer drawer(&f.target);
    f.knob->PaintBackground(drawer);
    ASSERT_TRUE(drawer.firstClip.has_value()) << normalized;
    EXPECT_EQ(drawer.firstClip->left, 0) << normalized;
    EXPECT_EQ(drawer.firstClip->right, right) << normalized;
  }
}

TEST(SkinKnob, RotatedImageTurnsAgainstTheSweep) {
  Fixture f;
  f.cache.Insert("pointer", NumberedStrip(20, 1));
  Set(f.item, "imagerotated", "pointer");
  f.Read();
  f.value.normalized = 0.5;
  RecordingDrawer drawer(&f.target);
  f.knob->PaintBackground(drawer);
  ASSERT_EQ(drawer.angles.size(), 1u);
  // Halfway the sweep stands at 180 degrees, and the angle is the sweep's start minus that: 40 -
  // 180 = -140 degrees. The drawer receives a float, so the expectation is narrowed to one as
  // well.
  EXPECT_FLOAT_EQ(drawer.angles[0],
                  static_cast<float>(40 * std::numbers::pi / 180 - std::numbers::pi));
}

TEST(SkinKnob, UnitsInsideWhenDraggingShowOnlyDuringADrag) {
  // Declared before the fixture so that the font is there when the skin is read and outlives the
  // knob that uses it.
  testutil::TestFonts fonts{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
  Fixture f;
  Set(f.item, "size", "30,20");
  Set(f.item, "font", "DejaVu Sans Mono Book");
  Set(f.item, "unitsinside", "1");
  Set(f.item, "unitsinsidewhendragging", "1");
  f.Read();
  YSkinKnob* leader = new YSkinKnob(&f.bench.owner, "leader", &f.value, false);
  // The link is set on the knob's side only, which is enough for it to look up its leader's drag
  // state.
  f.knob->followedControl = leader;
  // Paints with a new drawer on each call and returns a copy of its texts, so one call never sees
  // those of another.
  const auto texts = [&]() {
    RecordingDrawer drawer(&f.target);
    f.knob->PaintBackground(drawer);
    return drawer.texts;
  };
  EXPECT_TRUE(texts().empty());
  // A drag of the leader alone is enough to show the follower's units.
  leader->dragState |= YDragValueControl::kDragging;
  const auto shown = texts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(S(shown[0].text), "50 %");
  EXPECT_EQ(shown[0].colour, 0xFFFFFFFFu);
  // The leader's drag ends first, so the last check rests on the knob's own drag alone.
  leader->dragState = 0;
  f.knob->dragState |= YDragValueControl::kDragging;
  EXPECT_EQ(texts().size(), 1u);
}

// A square highlight grows upward from the reference to the value; at the reference it is
// left out.
TEST(SkinKnob, HighlightFillsFromTheReferenceUpward) {
  // The reference is 0. At 0.5 rows 9 to 19 are lit, at 1 all twenty, and at 0 none, which a top
  // of 20, one past the last row, expresses.
  const std::tuple<double, int32_t> cases[] = {{0.5, 9}, {1.0, 0}, {0.0, 20}};
  for (const auto& [normalized, top] : cases) {
    Fixture f;
    YImageEntry* glow = NumberedStrip(20, 1);
    // The single frame of NumberedStrip has number 0 and so a blue channel of 0, which the check
    // below could not tell from an empty target.
    glow->bitmap.Fill(0xFFFFFFFFu);
    f.cache.Insert("glow", glow);
    Set(f.item, "imagehighlight", "glow");
    f.Read();
    f.value.normalized = normalized;
    f.target.Fill(0);
    RecordingDrawer drawer(&f.target);
    f.knob->PaintBackground(drawer);
    const uint32_t* pixels = f.target.GetPixels();
    const int32_t stride = f.target.GetWidth();
    for (int32_t y = 0; y < 20; ++y) {
      EXPECT_EQ((pixels[y * stride + 5] & 0xFF) != 0, y >= top) << normalized << " row " << y;
    }
  }
}

// What the window's painter does, background then the rest: the value's caption does not
// show over the skin, only the units inside when asked for.
TEST(SkinKnob, OnlyTheSkinAndTheUnitsInsideArePainted) {
  testutil::TestFonts fonts{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
  for (const bool units : {false, true}) {
    valuetest::Bench bench;
    auto* knob = bench.Put(new YSkinKnob(&bench.owner, "knob", valuetest::Units(), true));
    YXmlItem root;
    YXmlItem* item = root.AppendSubItem("control");
    Set(item, "size", "60,40");
    Set(item, "font", "DejaVu Sans Mono Book");
    if (units) Set(item, "unitsinside", "1");
    knob->ReadSkin(*item, YSkinImageSource{});
    YBitmap target;
    target.SetSize({80, 80});
    testutil::FixedFont styleFont(6, 10);
    RecordingDrawer drawer(&target);
    drawer.defaultFont = &styleFont;
    // The rest is painted only when the background asks for it by returning true, so a caption
    // from either step would be counted.
    if (knob->PaintBackground(drawer)) knob->Paint(drawer);
    EXPECT_EQ(drawer.texts.size(), units ? 1u : 0u) << units;
  }
}

}  // namespace
