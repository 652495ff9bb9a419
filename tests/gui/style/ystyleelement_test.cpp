// Element records read from definition elements: state defaults and inheritance, keyword
// fallbacks, image scaling by oversampling, the inversion of rectangle colours, the
// nearest-neighbour mark and transposition.
#include "gui/style/ystyleelement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/yexception.h"
#include "gui/style/ybasestyle.h"
#include "io/yresourcelibrary.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "style_library_util.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::U;

// A style at a scale over a library of PNG pictures, each a gradient of the given size.
class StyleElementTest : public ::testing::Test {
 protected:
  // The pointer can be set while the library is still empty, since pictures are looked up during
  // Read. Members are destroyed in reverse order, so library_ outlives style_.
  void SetUp() override { style_.resources = &library_; }

  // Queues a PNG under an id; the library knows nothing of it until BuildLibrary. The default
  // gradient makes position visible in the colour: pixel (1, 2) has green 7 and blue 10, giving
  // FF00070A.
  void AddPicture(const std::string& id, int32_t width, int32_t height,
                  uint32_t (*pixel)(int32_t x, int32_t y) = nullptr) {
    YBitmap b({width, height});
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        b.PixelAt(x, y) = pixel != nullptr ? pixel(x, y)
                                           : 0xFF000000u | static_cast<uint32_t>((x * 7) << 8 | (y * 5));
    pictures_.emplace_back(id, styletest::PngBytes(b));
  }
  // Call it after the last AddPicture and before Read, as it packs the list as it stands.
  void BuildLibrary() {
    styletest::PackPictures(library_, pictures_);
  }
  // Appends a new image on each call, so two calls with the same id give the state two images. The
  // returned reference lets a test add further keys.
  static YXmlItem& Image(YXmlItem& parent, const char* id) {
    YXmlItem& image = *parent.AppendSubItem(U("image"));
    image.SetAttribute("id", YVariant()).SetText(U(id));
    return image;
  }
  static void Set(YXmlItem& item, const char* key, const char* value) {
    item.SetAttribute(YHashedName(U(key)), YVariant()).SetText(U(value));
  }
  // The scale has to be in the style before the record reads, since sizes are converted on the way
  // in. Reading into the same record again replaces what it held, which lets tests loop over
  // cases.
  void Read(YXmlItem& element, double scale, int32_t mode = kScaleOversampled) {
    style_.scale = scale;
    record_.Read(element, style_, mode);
  }

  styletest::PictureList pictures_;
  YResourceLibrary library_;
  YBaseStyle style_;
  YStyleElement record_;
};

TEST_F(StyleElementTest, AnEmptyElementHasANormalStateOfDefaults) {
  YXmlItem element;
  Read(element, 1.5);
  const YStyleState& normal = record_.states[0];
  EXPECT_EQ(normal.loaded, 1u);
  EXPECT_TRUE(normal.images.empty());
  const YStyleRectangle& r = normal.rectangle;
  EXPECT_EQ(r.width, 0);
  EXPECT_EQ(r.height, 0);
  // Without an oversampled image the rectangle stays in definition units.
  EXPECT_EQ(r.linewidth, 1);
  EXPECT_EQ(r.op, YBlendMode::AlphaBlend);
  EXPECT_EQ(r.alpha, 255);
  EXPECT_EQ(r.gradient, 16);
  EXPECT_EQ(r.gradienttype, 2);
  EXPECT_EQ(r.cornertype, 1);
  EXPECT_EQ(r.inversion, 3);
  EXPECT_EQ(record_.borderx, 2);
  EXPECT_EQ(record_.bordery, 2);
  // Of the states, the normal one alone counts as loaded when the definition names none.
  for (int32_t i = 1; i < YStyleElement::kStateCount; ++i) EXPECT_EQ(record_.states[i].loaded, 0u);
  // The reading adds the missing state element to the tree it was given.
  EXPECT_NE(element.FindSubItem(U("normal")), nullptr);
  YXmlItem all;
  Read(all, 1.5, kKeepImages);
  // In this mode the line width follows the scale even without images: 1 * 1.5 = 1.5, rounded to
  // the even 2.
  EXPECT_EQ(record_.states[0].rectangle.linewidth, 2);
}

// Three levels are at work: a key in the state, the same key on the element, and a built-in
// default. A key that the state lacks comes from the element, while an unknown keyword gives the
// default. An empty value differs by key: an empty fill still takes the element's Pattern, but an
// empty gradienttype gives the default 2.
TEST_F(StyleElementTest, KeysInheritAndFallBack) {
  YXmlItem element;
  Set(element, "fill", "Pattern");
  Set(element, "color", "000000");
  Set(element, "gradienttype", "Horizontal");
  YXmlItem& normal = *element.AppendSubItem(U("normal"));
  Set(normal, "fill", "");
  Set(normal, "gradienttype", "");
  Set(normal, "op", "Sparkle");
  Set(normal, "rectanglecolor", "FF000080");
  YXmlItem& hl = *element.AppendSubItem(U("HL"));
  Set(hl, "color", "FF0000");
  Set(hl, "op", "screen");
  Set(hl, "cornertype", "Triangle");
  Set(hl, "inversion", "nonsense");
  Read(element, 1.0);
  const YStyleState& n = record_.states[0];
  EXPECT_EQ(n.settings.fill, kFillPattern);
  EXPECT_EQ(n.rectangle.gradienttype, 2);
  EXPECT_EQ(n.rectangle.op, YBlendMode::AlphaBlend);
  // Eight digits are red, green, blue, alpha, so FF000080 becomes alpha 80 over red. Six digits,
  // as in the next check, mean an opaque colour.
  EXPECT_EQ(n.rectangle.rectanglecolor, 0x80FF0000u);
  EXPECT_EQ(n.rectangle.color, 0xFF000000u);
  const YStyleState& h = record_.states[2];
  EXPECT_EQ(h.loaded, 1u);
  EXPECT_EQ(h.rectangle.color, 0xFFFF0000u);
  EXPECT_EQ(h.rectangle.op, YBlendMode::Screen);
  // HL does not write this key, so it gets the element's Horizontal, unlike the normal state with
  // its empty value.
  EXPECT_EQ(h.rectangle.gradienttype, 4);
  EXPECT_EQ(h.rectangle.cornertype, 9);
  EXPECT_EQ(h.rectangle.inversion, 3);
}

TEST_F(StyleElementTest, InversionOfRectangleColoursRepeatsInEveryReading) {
  YXmlItem element;
  Set(element, "rectanglecolor", "000000");
  YXmlItem& normal = *element.AppendSubItem(U("normal"));
  Set(normal, "color", "000000");
  // Has to be set before Read, because inversion happens while the colours are parsed. The black
  // written in the state is inverted once and ends up white.
  style_.invertColors = 1;
  Read(element, 1.0);
  EXPECT_EQ(record_.states[0].rectangle.color, 0xFFFFFFFFu);
  // Written on the element only: inverted there and again in the state.
  EXPECT_EQ(record_.states[0].rectangle.rectanglecolor, 0xFF000000u);
}

// An image needs room for both corners and one pixel between them, so the minimum is at least 2 *
// 10 + 1 = 21. The values 15 and 20 are raised to that, and 30 stays. The library is never built
// here, so the image's id finds nothing.
TEST_F(StyleElementTest, CornersRaiseTheMinimalSize) {
  struct Case {
    const char* minw;
    int32_t expected;
  };
  for (const Case& c : {Case{"15", 21}, Case{"30", 30}, Case{"20", 21}}) {
    YXmlItem element;
    YXmlItem& image = Image(*element.AppendSubItem(U("normal")), "missing");
    Set(image, "hcorner", "10");
    Set(image, "minw", c.minw);
    Read(element, 1.0);
    ASSERT_EQ(record_.states[0].images.size(), 1u);
    EXPECT_EQ(record_.states[0].images[0]->settings.minw, c.expected) << c.minw;
    // No such resource: one transparent pixel.
    EXPECT_EQ(record_.states[0].images[0]->bitmap.GetSize(), (YSize{1, 1}));
  }
}

// An image drawn at twice its size is scaled by 1.5 / 2 = 0.75: 200 x 100 becomes 150 x 75, the
// corner 20 becomes 15 and the border 4 becomes 3. Without oversampling the default mode leaves
// everything as drawn, while kScaleAll multiplies image and corner by 1.5 but leaves the border at
// 4. Oversampling values of 0 and below count as 1.
TEST_F(StyleElementTest, OversampledImagesAreScaledDown) {
  AddPicture("strip", 200, 100);
  BuildLibrary();
  struct Case {
    const char* oversampling;
    int32_t mode;
    YSize size;
    int32_t hcorner, borderx, linewidth;
  };
  // A line width of 3 at scale 1.5 is 4.5, which rounds to the even 4.
  for (const Case& c : {Case{"2", kScaleOversampled, {150, 75}, 15, 3, 4},
                        Case{"1", kScaleOversampled, {200, 100}, 20, 4, 3},
                        Case{"1", kScaleAll, {300, 150}, 30, 4, 4},
                        Case{"0", kScaleOversampled, {200, 100}, 20, 4, 3},
                        Case{"-3", kScaleAll, {300, 150}, 30, 4, 4}}) {
    SCOPED_TRACE(std::string(c.oversampling) + " mode " + std::to_string(c.mode));
    YXmlItem element;
    Set(element, "borderx", "4");
    YXmlItem& normal = *element.AppendSubItem(U("normal"));
    Set(normal, "linewidth", "3");
    YXmlItem& image = Image(normal, "strip");
    Set(image, "Oversampling", c.oversampling);
    Set(image, "hcorner", "20");
    Set(image, "minw", "50");
    Read(element, 1.5, c.mode);
    const YStyleImage& read = *record_.states[0].images[0];
    EXPECT_EQ(read.bitmap.GetSize(), c.size);
    EXPECT_EQ(read.settings.hcorner, c.hcorner);
    // The minimum stays in definition units in both modes. The corner rule is also applied before
    // scaling: 2 * 20 + 1 = 41 is below 50, whereas the scaled corner of 30 would have forced 61.
    EXPECT_EQ(read.settings.minw, 50);
    EXPECT_GE(read.settings.Oversampling, 1);
    EXPECT_EQ(record_.borderx, c.borderx);
    EXPECT_EQ(record_.states[0].rectangle.linewidth, c.linewidth);
    // Both the recorded first image size and the rectangle take the size after scaling.
    EXPECT_EQ(record_.states[0].firstImageSize[0], c.size.width);
    EXPECT_EQ(record_.states[0].rectangle.height, c.size.height);
  }
}

// The mark is a flag on the bitmap, set while reading. It needs a state with a single image and a
// scale far enough from 1: 1.25 and 0.8 qualify, 1.1 does not.
TEST_F(StyleElementTest, SinglePlainImagesAreMarkedForNearestEnlargement) {
  AddPicture("plain", 4, 4);
  BuildLibrary();
  struct Case {
    double scale;
    int32_t images;
    bool marked;
  };
  for (const Case& c : {Case{1.25, 1, true}, Case{1.1, 1, false}, Case{0.8, 1, true},
                        Case{1.25, 2, false}}) {
    YXmlItem element;
    YXmlItem& normal = *element.AppendSubItem(U("normal"));
    // The images are identical, so the last case differs from the first in their number alone, and
    // then neither one is marked.
    for (int32_t i = 0; i < c.images; ++i) Image(normal, "plain");
    Read(element, c.scale);
    for (const auto& image : record_.states[0].images)
      EXPECT_EQ((image->bitmap.flags & YBitmap::kTextureOption) != 0, c.marked) << c.scale;
  }
}

TEST_F(StyleElementTest, TransposeTurnsAHorizontalElement) {
  AddPicture("bar", 10, 40);
  BuildLibrary();
  YXmlItem element;
  Set(element, "borderx", "3");
  YXmlItem& image = Image(*element.AppendSubItem(U("normal")), "bar");
  Set(image, "hcorner", "2");
  Set(image, "hfill", "HPattern");
  Read(element, 1.0);
  // Taken before turning as a tracer. The gradient gives it blue 39 * 5 = 195, while the top left
  // pixel has blue 0, so the two cannot be confused.
  const uint32_t bottomLeft = record_.states[0].images[0]->bitmap.PixelAt(0, 39);
  YStyleElement copy;
  copy.CopyFrom(record_);
  // This is a quarter turn clockwise, which brings the bottom left pixel to the top left; a mirror
  // along the diagonal would leave the top left pixel in place. Corners, fills, borders and
  // rectangle sizes swap their axes along with the pixels.
  copy.Transpose();
  const YStyleImage& turned = *copy.states[0].images[0];
  EXPECT_EQ(turned.bitmap.GetSize(), (YSize{40, 10}));
  EXPECT_EQ(turned.bitmap.PixelAt(0, 0), bottomLeft);
  EXPECT_EQ(turned.settings.vcorner, 2);
  // The fill moves to the other axis but keeps its keyword value.
  EXPECT_EQ(turned.settings.vfill, kFillHPattern);
  EXPECT_EQ(copy.bordery, 3);
  EXPECT_EQ(copy.states[0].rectangle.width, 40);
  EXPECT_EQ(copy.states[0].rectangle.height, 10);
  // The copy is deep: the original is unchanged.
  EXPECT_EQ(record_.states[0].images[0]->bitmap.GetSize(), (YSize{10, 40}));
  // Clearing gives zeros and an unloaded normal state, unlike reading an empty element, which sets
  // borders of 2.
  record_.Clear();
  EXPECT_EQ(record_.states[0].loaded, 0u);
  EXPECT_TRUE(record_.states[0].images.empty());
  EXPECT_EQ(record_.borderx, 0);
}

// A state's images copy deeply, colorized copies included, into a list with room for a
// count of up to two exactly and the next power of two beyond.
TEST(StyleStateImages, CopyDeeplyIntoAListSizedByPowersOfTwo) {
  for (const size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{5}}) {
    YStyleState from;
    for (size_t i = 0; i < count; ++i) {
      auto image = std::make_unique<YStyleImage>();
      image->bitmap.CopyFrom(YBitmap(YSize{2, 2}));
      // The index goes into a pixel and a setting, so a swapped or repeated image would show up in
      // the copy.
      image->bitmap.PixelAt(0, 0) = 0xFF000000u | static_cast<uint32_t>(i);
      image->settings.minw = static_cast<int32_t>(i);
      YStyleImage::CachedColorization cached;
      cached.color = 0xFF112233u;
      cached.bitmap = std::make_unique<YBitmap>(YSize{1, 1});
      image->colorizeCache.push_back(std::move(cached));
      from.images.push_back(std::move(image));
    }
    YStyleState to;
    // The target starts with four images of its own. The copy has to drop them and also give up
    // their storage, since for counts up to two the expected capacity is smaller than the four
    // already held.
    for (int i = 0; i < 4; ++i) to.images.push_back(std::make_unique<YStyleImage>());
    to.CopyImagesFrom(from);
    // Three images get room for 4 and five get room for 8.
    const size_t capacity = count <= 2 ? count : (count == 3 ? 4 : 8);
    ASSERT_EQ(to.images.size(), count);
    EXPECT_EQ(to.images.capacity(), capacity) << count;
    for (size_t i = 0; i < count; ++i) {
      EXPECT_NE(to.images[i].get(), from.images[i].get());
      EXPECT_EQ(to.images[i]->bitmap.PixelAt(0, 0), 0xFF000000u | static_cast<uint32_t>(i));
      EXPECT_EQ(to.images[i]->settings.minw, static_cast<int32_t>(i));
      ASSERT_EQ(to.images[i]->colorizeCache.size(), 1u);
      EXPECT_EQ(to.images[i]->colorizeCache[0].color, 0xFF112233u);
      // Different addresses show that the cached bitmap is duplicated too; the copy can then
      // outlive its source.
      EXPECT_NE(to.images[i]->colorizeCache[0].bitmap.get(), from.images[i]->colorizeCache[0].bitmap.get());
    }
  }
}

TEST_F(StyleElementTest, KnobStripsAreDecodedAndRecolouredAtLoad) {
  // Two frames of 2 x 2: the second stored as differences, all "no change" (0x80).
  AddPicture("knob", 2, 4, [](int32_t x, int32_t y) {
    return y < 2 ? 0xFF204060u + static_cast<uint32_t>(x + 2 * y) : 0x80808080u;
  });
  BuildLibrary();
  YXmlItem element;
  YXmlItem& normal = *element.AppendSubItem(U("normal"));
  // Written on the state, so it reaches both images and the state's shape colour.
  Set(normal, "changecolortomain1", "255");
  Set(normal, "colorizewithbrightness", "0");
  Set(normal, "color", "808080");
  YXmlItem& image = Image(normal, "knob");
  // The first image is decoded frame by frame, while the second uses the same picture without this
  // key and keeps the raw differences for comparison.
  Set(image, "knobcompression", "1");
  YXmlItem& plain = Image(normal, "knob");
  Set(plain, "changecontrast", "2");
  // Recolouring is part of the reading, so the target colour must be in place first.
  style_.mainColors[1] = 0xFFFF0000u;
  Read(element, 1.0);
  const YBitmap& strip = record_.states[0].images[0]->bitmap;
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) {
      // Equal frames also fix the order of the steps: decoding comes before recolouring, which
      // would otherwise change the neutral 80 values and with them the second frame.
      EXPECT_EQ(strip.PixelAt(x, y + 2), strip.PixelAt(x, y)) << x << " " << y;
      // Recoloured to the hue and saturation of main colour 1 (red), keeping the value.
      EXPECT_EQ(strip.PixelAt(x, y) & 0xFFu, strip.PixelAt(x, y) >> 8 & 0xFFu);
      EXPECT_GT(strip.PixelAt(x, y) >> 16 & 0xFFu, strip.PixelAt(x, y) & 0xFFu);
    }
  // Without frame coding the differences stay: grey 80, contrast 2 makes it 81, then red.
  EXPECT_EQ(record_.states[0].images[1]->bitmap.PixelAt(0, 2) & 0x00FFFFFFu, 0x00810000u);
  // The shape colour takes the target's hue and saturation too.
  EXPECT_EQ(record_.states[0].rectangle.color, 0xFF800000u);
  // An alpha plane that the library lacks is an error.
  YXmlItem broken;
  Set(Image(*broken.AppendSubItem(U("normal")), "knob"), "knobcompression", "2");
  EXPECT_THROW(Read(broken, 1.0), YException);
}

// An unknown id merely yields a transparent pixel, but a missing id stops the reading. The try
// block is used to compare the message as well as the exception type; ADD_FAILURE is reached if
// nothing is thrown.
TEST_F(StyleElementTest, AnImageWithoutIdFailsTheReading) {
  YXmlItem element;
  element.AppendSubItem(U("normal"))->AppendSubItem(U("image"));
  try {
    Read(element, 1.0);
    ADD_FAILURE() << "read an image without id";
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "Could not find required attribute (id).");
  }
}

}  // namespace
