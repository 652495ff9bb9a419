// Captions: shared handles that copy on write, colours and alphas, the icon beside the text,
// the alignment inside the painted rectangle, the text shadow, and the description keys.
#include "plugin/ycaption.h"

#include <gtest/gtest.h>

#include "core/yvariant.h"
#include "gui/draw/ydrawer.h"
#include "gui/richtext/yrichtext.h"
#include "gui/style_test_util.h"
#include "io/yxmlitem.h"
#include "plugin/yiconnames.h"
#include "text_util.h"

namespace {

using testutil::FixedFont;
using testutil::StyleDrawer;
using testutil::S;

YVariant V(const char* text) {
  YVariant value;
  value.SetText(YString::ConstructFromAscii(text));
  return value;
}

struct CaptionFixture : ::testing::Test {
  CaptionFixture() : drawer(&target) {
    target.Fill(0);
    drawer.defaultFont = &font;
  }
  YBitmap target{YSize{200, 100}};
  FixedFont font{10, 12};
  StyleDrawer drawer;
};

TEST(CaptionHandle, SharesUntilChangedThenCopies) {
  YCaptionHandle a(YString("old"), 8);
  YCaptionHandle b = a;
  ASSERT_EQ(a.shared, b.shared);
  EXPECT_EQ(a.shared->references.load(), 2);
  YSharedCaption::SetText(b, YString("new"));
  ASSERT_NE(a.shared, b.shared);
  EXPECT_EQ(a.shared->references.load(), 1);
  EXPECT_EQ(b.shared->references.load(), 1);
  YString text;
  YSharedCaption::GetText(a, text);
  EXPECT_EQ(S(text), "old");
  YSharedCaption::GetText(b, text);
  EXPECT_EQ(S(text), "new");
  {
    const YCaptionHandle c = a;
    EXPECT_EQ(a.shared->references.load(), 2);
  }
  EXPECT_EQ(a.shared->references.load(), 1);
}

TEST(CaptionHandle, AnEmptyHandleGetsADefaultCaptionAtItsFirstChange) {
  YCaptionHandle handle;
  YString text;
  YSharedCaption::GetText(handle, text);
  EXPECT_TRUE(text.IsEmpty());
  YSharedCaption::SetText(handle, YString("x"));
  ASSERT_NE(handle.Get(), nullptr);
  EXPECT_EQ(handle.Get()->alignment, 5);
  EXPECT_EQ(handle.Get()->options, YCaption::kText);
}

TEST(CaptionHandle, ATextCallbackAnswersEvenAfterSetText) {
  YCaptionHandle handle(YString("stored"), 8);
  handle.Edit().textCallback = [](YString& out, const YCaptionHandle&) { out = YString("live"); };
  YSharedCaption::SetText(handle, YString("changed"));
  YString text;
  YSharedCaption::GetText(handle, text);
  EXPECT_EQ(S(text), "live");
  // The caption's own SetText removes it.
  handle.Edit().SetText(YString("own"));
  YSharedCaption::GetText(handle, text);
  EXPECT_EQ(S(text), "own");
}

TEST(CaptionHandle, BuildersFillTheirFields) {
  YCaptionHandle icon;
  MakeIconCaption(icon, 5, 0);
  EXPECT_EQ(icon.Get()->iconKind, YCaption::kIconStandard);
  EXPECT_EQ(icon.Get()->iconId, 5);
  EXPECT_EQ(icon.Get()->iconAlignment, 0);
  YCaptionHandle styled;
  MakeStyledTextCaption(styled, "Save", 36, YCaption::kIconRight);
  EXPECT_EQ(styled.Get()->options, YCaption::kText | YCaption::kIcon);
  EXPECT_EQ(styled.Get()->iconPosition, YCaption::kIconRight);
  EXPECT_TRUE(styled.Get()->text.IsNarrow());
  YCaptionHandle rich;
  auto document = std::make_unique<YRichText>();
  document->SetMarkup(YString("<b>x</b>"));
  YSharedCaption::FromRichText(rich, std::move(document));
  EXPECT_EQ(rich.Get()->options, YCaption::kRichText);
  // A copy of the caption owns a copy of the rich text.
  YCaptionHandle copy = rich;
  copy.Edit();
  ASSERT_NE(copy.Get()->richText.get(), rich.Get()->richText.get());
  EXPECT_EQ(copy.Get()->richText->children.size(), rich.Get()->richText->children.size());
}

TEST(Caption, AnOwnedIconLivesAsLongAsACaptionShowsIt) {
  YCaptionHandle a(YString("t"), 8);
  auto bitmap = std::make_unique<YBitmap>(YSize{4, 4});
  YBitmap* raw = bitmap.get();
  a.Edit().SetOwnedIcon(std::move(bitmap));
  YCaptionHandle b = a;
  b.Edit();
  a.Release();
  EXPECT_EQ(b.Get()->iconBitmap, raw);
  EXPECT_EQ(b.Get()->ownedIcon.get(), raw);
  EXPECT_EQ(b.Get()->ownedIcon.use_count(), 1);
}

TEST_F(CaptionFixture, TextAlphaCombinesTheColourTheCaptionAndThePaint) {
  struct Case {
    uint8_t paintAlpha;
    bool drawn;
    uint32_t alpha;
  };
  for (const Case c : {Case{255, true, 128}, Case{0, false, 0}}) {
    YCaptionHandle handle(YString("ab"), 0);
    YCaption& caption = handle.Edit();
    caption.colorIndex = -1;
    caption.fixedColor = 0x80FF0000u;
    caption.SetBorders(0, 0);
    drawer.texts.clear();
    caption.Paint(handle, drawer, {0, 0, 99, 19}, nullptr, c.paintAlpha);
    ASSERT_EQ(drawer.texts.size(), c.drawn ? 1u : 0u);
    if (c.drawn) {
      EXPECT_EQ(drawer.texts[0].colour >> 24, c.alpha);
    }
  }
}

TEST_F(CaptionFixture, TheIconSitsBesideTheTextByItsPosition) {
  auto icon = testutil::SolidMask(16, 16);
  drawer.icons[7] = icon.get();
  drawer.metrics[0] = 4;
  drawer.metrics[1] = 3;
  drawer.colours[1] = 0xFF00FF00u;
  struct Case {
    int32_t position;
    YRect text;
    YPoint iconPixel;  // painted green
  };
  const Case cases[] = {
      {YCaption::kIconLeft, {20, 0, 99, 19}, {0, 2}},
      {YCaption::kIconRight, {0, 0, 79, 19}, {84, 2}},
      {YCaption::kIconBelow, {0, 0, 99, 0}, {42, 4}},
      {YCaption::kIconAbove, {0, 19, 99, 19}, {42, 0}},
  };
  for (const Case& c : cases) {
    target.Fill(0);
    drawer.texts.clear();
    YCaptionHandle handle(YString("ab"), 0);
    YCaption& caption = handle.Edit();
    caption.SetStandardIcon(7);
    caption.iconPosition = c.position;
    caption.SetBorders(0, 0);
    caption.Paint(handle, drawer, {0, 0, 99, 19}, nullptr, 255);
    ASSERT_EQ(drawer.texts.size(), 1u) << c.position;
    EXPECT_EQ(drawer.texts[0].rect, c.text) << c.position;
    EXPECT_EQ(target.PixelAt(c.iconPixel.x, c.iconPixel.y) & 0x00FFFFFFu, 0x00FF00u) << c.position;
  }
  // The left icon is centred in (0, 0, 15, 19): rows 2 to 17.
  EXPECT_EQ(target.PixelAt(0, 1) & 0x00FFFFFFu, 0u);
}

TEST_F(CaptionFixture, AlignmentPlacesTheNaturalSize) {
  // "abcd" is 40 wide and one 12-pixel line high in the fixed font.
  struct Case {
    uint8_t alignment;
    YRect content;
  };
  const Case cases[] = {
      {2, {60, 4, 99, 15}},   // right, centred vertically
      {1, {0, 4, 99, 15}},    // left: the full width
      {0, {30, 4, 69, 15}},   // centred both ways
      {10, {60, 8, 99, 19}},  // right, bottom
      {6, {60, 0, 99, 19}},   // right, top: the full height
  };
  for (const Case& c : cases) {
    YCaptionHandle handle(YString("abcd"), 0);
    YCaption& caption = handle.Edit();
    caption.SetBorders(0, 0);
    caption.alignment = c.alignment;
    drawer.texts.clear();
    caption.Paint(handle, drawer, {0, 0, 99, 19}, nullptr, 255);
    ASSERT_EQ(drawer.texts.size(), 1u);
    EXPECT_EQ(drawer.texts[0].rect, c.content) << int(c.alignment);
  }
}

TEST_F(CaptionFixture, ATextShadowNeedsAFontAboveTenPixelsAndEnoughStrength) {
  struct Case {
    int32_t pixelSize;
    uint8_t strength;
    YColor colour;
    int32_t shadowAlpha;  // -1: none
  };
  const Case cases[] = {
      {11, 128, 0xFF102030u, 128}, {11, 1, 0xFF102030u, 1}, {11, 1, 0x7F102030u, -1},
      {11, 0, 0xFF102030u, -1},    {10, 128, 0xFF102030u, -1},
  };
  for (const Case& c : cases) {
    FixedFont sized(10, 12, c.pixelSize);
    drawer.textShadow = c.strength;
    drawer.texts.clear();
    YRect rect{5, 5, 50, 20};
    EXPECT_EQ(YDrawer::AlignedTextOut(drawer, &sized, rect, YString("x"), 0, c.colour, 1), 1);
    ASSERT_EQ(drawer.texts.size(), c.shadowAlpha < 0 ? 1u : 2u) << c.pixelSize << " " << int(c.strength);
    if (c.shadowAlpha >= 0) {
      EXPECT_EQ(drawer.texts[0].rect, (YRect{6, 6, 51, 21}));
      EXPECT_EQ(drawer.texts[0].colour, (static_cast<uint32_t>(c.shadowAlpha) << 24) | 0xEFDFCFu);
    }
    EXPECT_EQ(drawer.texts.back().colour, c.colour);
  }
  // Nothing at alpha 0 or without a face.
  YFont faceless;
  YRect rect{0, 0, 9, 9};
  EXPECT_EQ(YDrawer::AlignedTextOut(drawer, &font, rect, YString("x"), 0, 0x00FFFFFFu, 1), 0);
  EXPECT_EQ(YDrawer::AlignedTextOut(drawer, &faceless, rect, YString("x"), 0, 0xFFFFFFFFu, 1), 0);
  // The drawer's origin moves the caller's rectangle.
  drawer.textShadow = 0;
  drawer.origin = {3, 4};
  EXPECT_EQ(YDrawer::AlignedTextOut(drawer, &font, rect, YString("x"), 0, 0xFFFFFFFFu, 1), 1);
  EXPECT_EQ(rect, (YRect{3, 4, 12, 13}));
}

TEST_F(CaptionFixture, AnAlignedMaskIsFittedKeepingItsProportions) {
  auto mask = testutil::SolidMask(32, 16);
  const YRect got = drawer.PaintAlignedMask({0, 0, 15, 15}, mask.get(), {0, 0, 31, 15}, 0,
                                            0xFFFF0000u, 1, 32, 16);
  EXPECT_EQ(got, (YRect{0, 4, 15, 11}));
  EXPECT_NE(target.PixelAt(8, 8) & 0x00FF0000u, 0u);
  EXPECT_EQ(target.PixelAt(8, 2), 0u);
  // An image one pixel wide is never drawn.
  EXPECT_TRUE(drawer.PaintAlignedMask({0, 0, 15, 15}, mask.get(), {0, 0, 0, 15}, 0, 0xFFFF0000u,
                                      1, 1, 16)
                  .IsEmpty());
}

TEST_F(CaptionFixture, HashBetweenBlanksBecomesOneBlank) {
  YString text("a # b # c");
  YCaption::PrepareDisplayText(text);
  EXPECT_EQ(S(text), "a b c");
  YCaptionHandle handle(YString("ab # cd"), 0);
  YCaption& caption = handle.Edit();
  caption.SetBorders(0, 0);
  int32_t w = 0, h = 0;
  caption.GetPreferredSize(handle, drawer, w, h);
  EXPECT_EQ(w, 50);
  caption.Paint(handle, drawer, {0, 0, 99, 19}, nullptr, 255);
  ASSERT_EQ(drawer.texts.size(), 1u);
  EXPECT_EQ(S(drawer.texts[0].text), "ab cd");
}

// A painter that answers fixed sizes and records where it was painted.
class BoxPainter : public YCaptionPainter {
 public:
  explicit BoxPainter(int* live) : live_(live) { ++*live_; }
  ~BoxPainter() override { --*live_; }
  YCaptionPainter* Clone() const override { return new BoxPainter(live_); }
  void Paint(const YCaptionHandle&, YDrawer&, YRect rect, uint8_t alpha) override {
    painted = rect;
    paintedAlpha = alpha;
  }
  void GetPreferredSize(const YCaptionHandle&, YDrawer&, int32_t& w, int32_t& h) override {
    w = 30;
    h = 10;
  }
  bool DependsOnWidth(const YCaptionHandle&) override { return true; }
  int32_t GetWidthForHeight(const YCaptionHandle&, YDrawer&, int32_t) override { return 30; }
  int32_t GetHeightForWidth(const YCaptionHandle&, YDrawer&, int32_t, int32_t* used) override {
    if (used != nullptr) *used = 30;
    return 10;
  }
  int32_t GetWidth(const YCaptionHandle&, YDrawer&) override { return 20; }
  int32_t GetHeight(const YCaptionHandle&, YDrawer&) override { return 5; }
  YRect painted;
  uint8_t paintedAlpha = 0;

 private:
  int* live_;
};

TEST_F(CaptionFixture, APainterPaintsTheContentAndMeasuresWithinTheBorders) {
  int live = 0;
  {
    YCaptionHandle handle;
    YCaption& caption = handle.Edit();
    auto* painter = new BoxPainter(&live);
    caption.SetPainter(painter, true);
    caption.SetBorders(2, 3);
    caption.alignment = 0;
    caption.Paint(handle, drawer, {0, 0, 99, 39}, nullptr, 255);
    // Its measured size with the borders (34 x 16) centred, then the borders taken off: the
    // painter gets its own 30 x 10.
    EXPECT_EQ(painter->painted, (YRect{35, 15, 64, 24}));
    EXPECT_EQ(painter->paintedAlpha, 255);  // the text colour's alpha
    int32_t w = 0, h = 0;
    caption.GetPreferredSize(handle, drawer, w, h);
    EXPECT_EQ(w, 30 + 4);
    EXPECT_EQ(h, 10 + 6);
    EXPECT_EQ(caption.GetWidth(handle, drawer), 24);
    EXPECT_EQ(caption.GetHeight(handle, drawer), 11);
    EXPECT_TRUE(caption.DependsOnWidth(handle));
    // A copy owns a clone of an owned painter.
    YCaptionHandle copy = handle;
    copy.Edit();
    EXPECT_NE(copy.Get()->painter, handle.Get()->painter);
    EXPECT_EQ(live, 2);
  }
  EXPECT_EQ(live, 0);
  // An unowned painter is shared by copies and deleted by none.
  BoxPainter kept(&live);
  {
    YCaption caption;
    caption.SetPainter(&kept, false);
    const YCaption copy(caption);
    EXPECT_EQ(copy.painter, &kept);
  }
  EXPECT_EQ(live, 1);
}

TEST(CaptionXml, ReadsTheDescriptionKeys) {
  YXmlItem item;
  item.SetAttribute("text", V("Go"));
  item.SetAttribute("icon", V("nosuchicon"));
  item.SetAttribute("font", V("LARGE2"));
  item.SetAttribute("alignment", V("right,bottom"));
  item.SetAttribute("borderx", V("7"));
  item.SetAttribute("spacebetweentextandbitmap", V("9"));
  YCaption caption;
  caption.ReadXml(item);
  EXPECT_EQ(S(caption.text), "Go");
  EXPECT_EQ(caption.iconKind, YCaption::kIconStandard);
  EXPECT_EQ(caption.iconId, 0);
  EXPECT_EQ(caption.fontId, 5);
  EXPECT_EQ(caption.alignment, 10);
  EXPECT_EQ(caption.borderX, 7);
  EXPECT_TRUE(caption.options & YCaption::kFixedBorderX);
  EXPECT_EQ(caption.iconSpacing, 9);

  YXmlItem rich;
  rich.SetAttribute("alignment", V("left,top"));
  rich.SetAttribute("bitmap", V("question"));
  YCaption second;
  second.alignment = 0;
  second.ReadXml(rich);
  EXPECT_EQ(second.iconKind, YCaption::kIconStandardBitmap);
  EXPECT_EQ(second.iconId, 3);
  second.SetRichText(std::make_unique<YRichText>());
  EXPECT_EQ(second.alignment, 5);
  EXPECT_EQ(second.options, YCaption::kRichText);

  YXmlItem stml;
  stml.SetAttribute("stml", V("<b>x</b>"));
  stml.SetAttribute("text", V("ignored"));
  YCaption third;
  third.ReadXml(stml);
  EXPECT_EQ(third.options, YCaption::kRichText);
  EXPECT_TRUE(third.text.IsEmpty());
}

}  // namespace
