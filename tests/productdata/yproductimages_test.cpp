// The editor images the library carries: each is read back by an independent reader of the
// image format (tests/reference/yimg_decode.py) and checked against what it is drawn to be,
// with sizes and places that follow from the descriptor's control layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "core/yglobals.h"
#include "core/ystring.h"
#include "product/yproductdata.h"
#include "product/yproductimages.h"
#include "reference_script.h"
#include "temp_files.h"

namespace {

const YEmbeddedImage* FindImage(const std::string& id) {
  for (const YEmbeddedImage* image = GetEmbeddedImages(); image->id != nullptr; ++image) {
    if (id == image->id) return image;
  }
  return nullptr;
}

// What a pixel must look like: transparent, or opaque grey within a brightness range, or an
// opaque red or yellow meter cell.
enum class Look { kClear, kGrey, kRed, kYellow };

struct PixelCheck {
  int x, y;
  Look look;
  int low = 0, high = 255;  // for kGrey: every channel within, all three equal within 1
};

struct ImageCase {
  const char* id;
  int width, height;
  std::vector<PixelCheck> pixels;
};

std::string Describe(const std::vector<double>& p) { return testutil::Join(p, " ", 6); }

void ExpectLook(const ImageCase& c, const PixelCheck& check, const std::vector<double>& p) {
  SCOPED_TRACE(std::string(c.id) + " pixel " + std::to_string(check.x) + "," +
               std::to_string(check.y) + " (b g r a) " + Describe(p));
  ASSERT_EQ(p.size(), 4u);
  const double b = p[0], g = p[1], r = p[2], a = p[3];
  switch (check.look) {
    case Look::kClear:
      EXPECT_EQ(a, 0);
      break;
    case Look::kGrey:
      EXPECT_EQ(a, 255);
      EXPECT_LE(std::fabs(r - g) + std::fabs(g - b), 2);
      EXPECT_GE(std::fmin(r, std::fmin(g, b)), check.low);
      EXPECT_LE(std::fmax(r, std::fmax(g, b)), check.high);
      break;
    case Look::kRed:
      EXPECT_EQ(a, 255);
      EXPECT_GE(r, 150);
      EXPECT_GT(r, 2.5 * g);
      EXPECT_GT(r, 2.5 * b);
      break;
    case Look::kYellow:
      EXPECT_EQ(a, 255);
      EXPECT_GE(r, 170);
      EXPECT_GE(g, 0.7 * r);
      EXPECT_LT(b, 0.5 * g);
      break;
  }
}

// A knob's pointer marks the value 0: at baseAngle past straight down towards the left. The
// pixel at 55 % of the radius on that ray is the light pointer, its mirror image the body.
ImageCase KnobCase(const char* id, int diameter, double baseAngleDegrees) {
  const double r = diameter / 2.0, b = baseAngleDegrees * 3.14159265358979323846 / 180;
  const int x = static_cast<int>(std::floor(r - std::sin(b) * 0.55 * r));
  const int y = static_cast<int>(std::floor(r + std::cos(b) * 0.55 * r));
  return {id,
          diameter,
          diameter,
          {{0, 0, Look::kClear},
           {diameter - 1, diameter - 1, Look::kClear},
           {x, y, Look::kGrey, 0xB8},
           {diameter - 1 - x, y, Look::kGrey, 0x40, 0x90},
           {diameter / 2, diameter / 4, Look::kGrey, 0x40, 0x90}}};
}

// A meter of cells 6 rows high with 2 clear rows between them, the lowest cell on the bottom
// row; height is the descriptor's meter height.
ImageCase MeterCase(const char* id, Look look) {
  return {id,
          24,
          312,
          {{12, 309, look},
           {12, 4, look},
           {12, 305, Look::kClear},
           {12, 1, Look::kClear},
           {0, 150, Look::kClear}}};
}

std::vector<ImageCase> Cases() {
  return {
      // The editor picture: 1200 square (twice the middle of the A/B knob, which is centred
      // over its value text at 487 + 226 / 2), opaque, dark grey; the mode menu's field is
      // darker than the panel and the A/B knob's scale starts with a bright tick at value 0.
      {"plugin",
       1200,
       1200,
       {{0, 0, Look::kGrey, 0x20, 0x48},
        {1199, 1199, Look::kGrey, 0x18, 0x40},
        {600, 227, Look::kGrey, 0x10, 0x30},
        {508, 674, Look::kGrey, 0x80}}},
      // Slider: the handle travels the slider's 500 pixels; the track (from x 387) runs between
      // the handle's centres, so the handle is 2 x (387 - 362) = 50 wide and 450 remain for the
      // track; the handle is centred on the track's 24 rows: 2 x (276 - 243) + 24 = 90 high.
      {"Handle",
       50,
       90,
       {{0, 0, Look::kClear}, {2, 45, Look::kClear}, {25, 20, Look::kGrey, 0xB0}}},
      KnobCase("InGain", 140, 38),
      // Two frames of 38 rows (the switch's "height" and "count" 2): off with the knob at the
      // left on a dark track, on with a light knob at the right on a lit track.
      {"Invert",
       76,
       76,
       {{19, 19, Look::kGrey, 0x50, 0x80},
        {57, 19, Look::kGrey, 0x00, 0x30},
        {57, 57, Look::kGrey, 0xB8},
        {19, 57, Look::kGrey, 0x70, 0xA0},
        {0, 0, Look::kClear}}},
      MeterCase("MeterRed", Look::kRed),
      MeterCase("MeterYellow", Look::kYellow),
      KnobCase("MixKnob", 230, 45),
      KnobCase("OutGain", 134, 42),
      {"SliderBackground", 450, 24, {{0, 0, Look::kClear}, {225, 12, Look::kGrey, 0x00, 0x30}}},
      {"SliderHighlight",
       450,
       24,
       {{1, 12, Look::kClear}, {10, 12, Look::kGrey, 0x90}, {440, 12, Look::kGrey, 0xC0}}},
  };
}

TEST(ProductImages, EveryImageReadsBackAsDrawn) {
  for (const ImageCase& c : Cases()) {
    SCOPED_TRACE(c.id);
    const YEmbeddedImage* image = FindImage(c.id);
    ASSERT_NE(image, nullptr);
    const testutil::TempFile file(std::string(reinterpret_cast<const char*>(image->data),
                                              static_cast<std::size_t>(image->size)));
    ASSERT_TRUE(file.ok);
    std::vector<std::string> args = {file.path};
    for (const PixelCheck& p : c.pixels)
      args.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
    const std::string output = testutil::RunReference("yimg_decode.py", args);
    const auto lines = testutil::ParseLines(output);
    ASSERT_GE(lines.size(), c.pixels.size() + 1) << output;

    // Width, height, type 0 (zlib pixels, lossless), no reference rows and no JPEG part
    // sizes, and the reserved bytes of a default header.
    const std::vector<double> expected = {double(c.width), double(c.height), 0, 0, 0, 0};
    EXPECT_EQ(std::vector<double>(lines[0].begin(), lines[0].begin() + 6), expected) << output;
    EXPECT_NE(output.find(" ffffffffffffffff\n"), std::string::npos) << output;
    for (std::size_t i = 0; i < c.pixels.size(); ++i) ExpectLook(c, c.pixels[i], lines[i + 1]);
  }
}

TEST(ProductImages, MeterCellsBrightenTowardsTheTop) {
  for (const char* id : {"MeterRed", "MeterYellow"}) {
    const YEmbeddedImage* image = FindImage(id);
    ASSERT_NE(image, nullptr);
    const testutil::TempFile file(std::string(reinterpret_cast<const char*>(image->data),
                                              static_cast<std::size_t>(image->size)));
    const auto lines = testutil::ParseLines(
        testutil::RunReference("yimg_decode.py", {file.path, "12,309", "12,4"}));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_GT(lines[2][2], lines[1][2] + 40) << id;  // red channel, top cell against bottom cell
  }
}

// The image system's stand-in: it records what is filed.
std::vector<std::string> g_filed;
const void* g_firstData = nullptr;

void RecordFiling(YGlobals&, const YString& id, const uint8_t* data, int32_t size) {
  YMemoryBuffer text = YString::ToUtf8(id, false);
  g_filed.emplace_back(reinterpret_cast<const char*>(text.data),
                       static_cast<std::size_t>(text.size));
  text.Clear();
  if (g_firstData == nullptr) g_firstData = data;
  EXPECT_GE(size, 36);
  EXPECT_EQ(std::memcmp(data, "YIMG", 4), 0);
}

TEST(ProductImages, RegisteredOncePerProcessUnderTheirIds) {
  YGlobals& globals = GetGlobals();
  // Without an image system the service is missing, not faked.
  const YEmbeddedImageFiler none = SetEmbeddedImageFiler(nullptr);
  try {
    globals.AddEmbeddedImage(YString("plugin"), GetEmbeddedImages()->data,
                             GetEmbeddedImages()->size);
    ADD_FAILURE() << "no exception";
  } catch (const YException& e) {
    EXPECT_EQ(e.code, 1);
  }

  // An editor test earlier in the same process may have opened the editor already; then the
  // images are filed and this registration must file nothing again.
  const bool filedEarlier = globals.images.Find(YString("plugin")) != nullptr;
  SetEmbeddedImageFiler(&RecordFiling);
  RegisterProductImages();
  RegisterProductImages();  // opening the editor a second time files nothing more
  SetEmbeddedImageFiler(none);
  const std::vector<std::string> ids = {"plugin",           "Handle",         "InGain",  "Invert",
                                        "MeterRed",         "MeterYellow",    "MixKnob", "OutGain",
                                        "SliderBackground", "SliderHighlight"};
  if (filedEarlier) {
    EXPECT_TRUE(g_filed.empty());
    for (const std::string& id : ids) {
      EXPECT_NE(globals.images.Find(YString::ConstructFromAscii(id.c_str())), nullptr) << id;
    }
    return;
  }
  EXPECT_EQ(g_filed, ids);
  EXPECT_EQ(g_firstData, FindImage("plugin")->data);
}

}  // namespace
