#pragma once
// What the skinned-control tests share: description attributes written as text, solid
// images put into a local cache, and a drawer that keeps the bitmaps it was asked to draw.
#include <cstdint>
#include <vector>

#include "../style_test_util.h"
#include "core/yexception.h"
#include "core/yvariant.h"
#include "gui/image/ybitmap.h"
#include "gui/image/yimagecache.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace skintest {

inline void Set(YXmlItem* item, const char* key, const char* text) {
  YVariant value;
  value.SetText(testutil::U(text));
  item->SetAttribute(YHashedName(testutil::U(key)), value);
}

// An image of one colour under the name.
inline void PutImage(YImageCache& cache, const char* name, int32_t width, int32_t height,
                     uint32_t colour = 0xFFFFFFFFu) {
  auto* entry = new YImageEntry;
  entry->bitmap.SetSize({width, height});
  entry->bitmap.Fill(colour);
  entry->loaded = true;
  cache.Insert(testutil::U(name), entry);
}

// The message of what the call throws; "no error" when it returns.
template <typename Call>
std::string ErrorOf(Call call) {
  try {
    call();
  } catch (const YException& error) {
    return testutil::S(error.message);
  }
  return "no error";
}

class BlitDrawer : public testutil::StyleDrawer {
 public:
  struct Blit {
    YRect dest;
    const YBitmap* bitmap;
    YRect source;
    uint8_t alpha;
  };
  struct Box {
    YRect rect;
    int32_t radius;
    YColor colour;
  };
  using StyleDrawer::StyleDrawer;
  void StretchBlt(YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                  int32_t mode) override {
    blits.push_back({dest, bitmap, source, alpha});
    StyleDrawer::StretchBlt(dest, bitmap, source, alpha, mode);
  }
  void BitBlt(YRect dest, const YBitmap* bitmap, YPoint source, uint8_t alpha,
              int32_t mode) override {
    blits.push_back({dest, bitmap, {source.x, source.y, source.x + dest.right - dest.left,
                                    source.y + dest.bottom - dest.top}, alpha});
    StyleDrawer::BitBlt(dest, bitmap, source, alpha, mode);
  }
  void FillRoundRectangle(YRect rect, int32_t radius, YColor colour, int32_t mode) override {
    boxes.push_back({rect, radius, colour});
    StyleDrawer::FillRoundRectangle(rect, radius, colour, mode);
  }
  void Line(YPoint from, YPoint to, YPen pen) override {
    ++lines;
    StyleDrawer::Line(from, to, pen);
  }
  std::vector<Blit> blits;
  std::vector<Box> boxes;
  int32_t lines = 0;
};

}  // namespace skintest
