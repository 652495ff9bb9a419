// The editor images as the editor gets them: filed through the global state into the image
// cache, sized from their headers at once and decoded on first use to exactly the pixels an
// independent reader (tests/reference/yimg_pixels.py) finds in the embedded data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/yglobals.h"
#include "core/ystring.h"
#include "gui/image/yimagecache.h"
#include "product/yproductdata.h"
#include "reference_script.h"
#include "temp_files.h"

namespace {

TEST(ProductImagesInTheCache, DecodeToThePixelsTheirDataHolds) {
  // Filed as RegisterProductImages files them (which files once per process, and another
  // test of this program may have done that with a recording filer).
  InstallEmbeddedImageFiler();
  int count = 0;
  for (const YEmbeddedImage* image = GetEmbeddedImages(); image->id != nullptr; ++image) {
    SCOPED_TRACE(image->id);
    const YString id = YString::ConstructFromAscii(image->id);
    if (YImageCache::Global().Find(id) == nullptr) {
      GetGlobals().AddEmbeddedImage(id, image->data, image->size);
    }
    YImageEntry* entry = YImageCache::Global().Find(id);
    ASSERT_NE(entry, nullptr);
    const YSize size = entry->GetSize();
    YBitmap& bitmap = entry->GetBitmap();
    ASSERT_EQ(bitmap.GetSize(), size);
    const testutil::TempFile file(std::string(reinterpret_cast<const char*>(image->data),
                                              static_cast<size_t>(image->size)));
    const testutil::TempFile pixels;
    testutil::RunReference("yimg_pixels.py", {file.path, pixels.path});
    const std::string expected = testutil::ReadFile(pixels.path);
    ASSERT_EQ(expected.size(), static_cast<size_t>(size.width) * size.height * 4);
    EXPECT_EQ(std::memcmp(expected.data(), bitmap.GetPixels(), expected.size()), 0);
    ++count;
  }
  EXPECT_EQ(count, 10);
}

}  // namespace
