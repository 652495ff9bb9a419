// Image entries read on first use, the caches that name them and the size variants.
#include "gui/image/yimagecache.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "core/yglobals.h"
#include "temp_files.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::U;

// The framework's image format, zlib form: one colour over the whole image.
std::string YImg(int32_t width, int32_t height, uint32_t color) {
  // The header has 36 bytes: 4 for the signature and 24 for the six fields written below. The last
  // 8 keep the fill value 0xFF.
  std::string header(36, '\xFF');
  std::memcpy(header.data(), "YIMG", 4);
  const int32_t fields[6] = {width, height, 0, 0, 0, 0};
  std::memcpy(header.data() + 4, fields, sizeof fields);
  const std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, color);
  // compressBound gives the largest size the packed data can need. compress then stores the real
  // size in the same variable, and the string is cut to it.
  uLongf size = compressBound(static_cast<uLong>(pixels.size() * 4));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size,
           reinterpret_cast<const Bytef*>(pixels.data()), static_cast<uLong>(pixels.size() * 4));
  packed.resize(size);
  return header + packed;
}

// Each test gets its own folder and local cache, so names such as "knob" can be used again. The
// global cache is shared by the whole process, which is why the one image added to it has a name
// of its own.
class ImageCacheTest : public ::testing::Test {
 protected:
  // Writes a square image; width serves for both sides.
  void Image(const std::string& name, int32_t width, uint32_t color = 0xFF102030u) {
    testutil::WriteFile(folder_ / (name + ".yimg"), YImg(width, width, color));
  }
  YString Folder() const { return U(folder_.Path()); }
  testutil::TempFolder folder_;
  YImageCache local_;
  YColorizeSettings neutral_;
};

TEST_F(ImageCacheTest, AnImageOfTheOwnFormatIsSizedNowAndReadOnFirstUse) {
  Image("knob", 12);
  YImageEntry entry;
  // The name has no extension, and the entry finds knob.yimg by itself.
  entry.SetFile(U(folder_ / "knob"), neutral_);
  EXPECT_FALSE(entry.loaded);
  EXPECT_EQ(entry.GetSize(), (YSize{12, 12}));
  // The size came from the header alone; the pixels are read by the first GetBitmap.
  EXPECT_TRUE(entry.bitmap.IsEmpty());
  EXPECT_EQ(entry.GetBitmap().PixelAt(11, 11), 0xFF102030u);
  EXPECT_TRUE(entry.loaded);
}

TEST_F(ImageCacheTest, AMissingImageOfTheOwnFormatIsReplacedByItsPng) {
  YBitmap png({3, 2});
  png.Fill(0xFF0000FFu);
  png.SavePng(U(folder_ / "knob.png"));
  YImageEntry entry;
  // The folder holds no knob.yimg. The PNG is read at once, so the entry is already loaded after
  // SetFile.
  entry.SetFile(U(folder_ / "knob"), neutral_);
  EXPECT_TRUE(entry.loaded);
  EXPECT_EQ(entry.bitmap.GetSize(), (YSize{3, 2}));
}

TEST_F(ImageCacheTest, AFailedReadThrowsOnceAndIsNotRepeated) {
  Image("knob", 12);
  YImageEntry entry;
  entry.SetFile(U(folder_ / "knob.yimg"), neutral_);
  // Overwritten after SetFile accepted the good file, so the failure comes from the later read of
  // the pixels.
  testutil::WriteFile(folder_ / "knob.yimg", "YIMG broken");
  try {
    entry.GetBitmap();
    ADD_FAILURE();
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "Error loading image " + (folder_ / "knob.yimg") + ".");
  }
  Image("knob", 12);  // readable again, but the entry does not try again
  // After the failed read the entry hands out an empty bitmap without throwing again.
  EXPECT_TRUE(entry.GetBitmap().IsEmpty());

  YImageCache cache;
  std::string data = YImg(4, 4, 0);
  // 40 bytes are the 36 of the header and 4 of the packed pixels. The size can still be read, but
  // unpacking fails.
  cache.AddEmbedded("img", reinterpret_cast<const uint8_t*>(data.data()),
                    40);  // the header and a few bytes of the pixels
  try {
    cache.Find("IMG")->GetBitmap();
    ADD_FAILURE();
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "Error loading image from a data storage.");
  }
}

TEST_F(ImageCacheTest, EmbeddedImagesReachTheGlobalCacheThroughTheGlobalState) {
  // Static because the global cache outlives this test and the pixels are not read until
  // GetBitmap.
  static const std::string data = YImg(5, 3, 0x80FFFFFFu);
  // Installed before the image is added, since the filer is what carries it from the global state
  // into the image cache.
  InstallEmbeddedImageFiler();
  GetGlobals().AddEmbeddedImage("ImageCacheTestImage",
                                reinterpret_cast<const uint8_t*>(data.data()),
                                static_cast<int32_t>(data.size()));
  YImageEntry* entry = YImageCache::Global().Find("imagecachetestimage");
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->loaded);
  EXPECT_EQ(entry->GetSize(), (YSize{5, 3}));
  EXPECT_EQ(entry->GetBitmap().PixelAt(4, 2), 0x80FFFFFFu);
}

TEST_F(ImageCacheTest, VariantsAreNumberedOnFromTheName) {
  for (const char* name : {"knob", "knob2", "knob3", "dial7", "dial8", "7", "72"}) Image(name, 16);
  Image("knob5", 16);  // after the gap at 4: never reached
  YImageVariants knobs;
  knobs.Load("knob", &local_, neutral_, Folder());
  ASSERT_EQ(knobs.GetCount(), 3);
  // The entries stand in reverse order of loading: knob3, knob2, knob.
  EXPECT_EQ(knobs.entries[0], local_.Find("knob3"));
  EXPECT_EQ(knobs.entries[2], local_.Find("knob"));
  // No variant is 1000 wide, so the image with the plain name is chosen. Comparing addresses shows
  // that Select returns the entry's own bitmap, not a copy.
  EXPECT_EQ(&knobs.Select(1000, true), &local_.Find("knob")->bitmap);

  YImageVariants dials;
  // A name that ends in a digit is counted on from that digit: dial7, then dial8.
  dials.Load("dial7", &local_, neutral_, Folder());
  EXPECT_EQ(dials.GetCount(), 2);
  YImageVariants seven;
  // A name made of digits alone is not counted on but extended: "7" is followed by "72".
  seven.Load("7", &local_, neutral_, Folder());
  EXPECT_EQ(seven.GetCount(), 2);
  YImageVariants none;
  none.Load("missing", &local_, neutral_, Folder());
  EXPECT_EQ(none.GetCount(), 0);
  none.Load("knob", nullptr, neutral_, Folder());  // no local cache: only the global one
  EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(ImageCacheTest, SelectionHalvesTheSmallestVariantWhileItFits) {
  Image("big", 64);
  Image("small", 32);
  YImageVariants variants;
  ASSERT_TRUE(variants.Add("big", &local_, neutral_, Folder()));
  ASSERT_TRUE(variants.Add("small", &local_, neutral_, Folder()));
  // 32 is the smallest variant, and half of it is exactly 16. The halved image is kept as a third
  // variant, so the repeated call below adds none.
  EXPECT_EQ(variants.Select(16, true).GetWidth(), 16);
  EXPECT_EQ(variants.GetCount(), 3);
  EXPECT_EQ(variants.Select(16, true).GetWidth(), 16);
  EXPECT_EQ(variants.GetCount(), 3);
  // The 32 and 16 wide variants are too small for 40, so the 64 wide one is taken.
  EXPECT_EQ(variants.Select(40, true).GetWidth(), 64);
  // With the flag off, the halved variant made earlier is still found.
  EXPECT_EQ(variants.Select(16, false).GetWidth(), 16);

  Image("tiny", 7);
  YImageVariants narrow;
  narrow.Add("big", &local_, neutral_, Folder());
  narrow.Add("tiny", &local_, neutral_, Folder());
  // Although 7 would cover a width of 4, the tiny variant is passed over for the 64 wide one.
  EXPECT_EQ(narrow.Select(4, false).GetWidth(), 64);
}

TEST_F(ImageCacheTest, ChangingSettingsUseARecolouredCopy) {
  Image("plate", 8, 0xFF808080u);
  YColorizeSettings settings;
  settings.enabled = true;
  settings.brightness = 0.5;
  YImageVariants variants;
  ASSERT_TRUE(variants.Add("plate", &local_, settings, Folder()));
  YImageEntry* copy = variants.entries[0];
  // Settings that change pixels get an entry of their own, stored in the cache under the name, a
  // "#" and the text of the settings. The same name with other settings therefore does not
  // collide.
  ASSERT_NE(copy, local_.Find("plate"));
  EXPECT_EQ(copy->source, local_.Find("plate"));
  YString key("plate#");
  key.Append(settings.GetKeyText());
  EXPECT_EQ(copy, local_.Find(key));
  EXPECT_EQ(copy->GetSize(), (YSize{8, 8}));
  EXPECT_NE(copy->GetBitmap().PixelAt(0, 0), 0xFF808080u);
  // The original has to keep its pixels, because it stays in the cache under its plain name and is
  // the source of the copy.
  EXPECT_EQ(local_.Find("plate")->GetBitmap().PixelAt(0, 0), 0xFF808080u);
}

}  // namespace
