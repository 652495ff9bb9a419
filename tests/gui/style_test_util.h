#pragma once
// A font with fixed metrics and a style that answers from tables, so captions and rich texts
// measure to numbers worked out by hand: every character (a space too) advances by the
// font's advance, every line is the font's line height, and printable characters have a
// solid mask of advance x line height.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "gui/image/yalphamask.h"
#include "gui/image/ybitmap.h"
#include "gui/image/yfont.h"
#include "gui/image/yfontface.h"
#include "gui/raster/ydrawertoybitmap.h"

namespace testutil {

class FixedFont : public YFont {
 public:
  FixedFont(int32_t advance, int32_t lineHeight, int32_t pixelSize = 12) {
    auto* made = new YFontFace;
    made->lineHeight = lineHeight;
    made->ascender = lineHeight;
    for (int32_t code = 0; code < 256; ++code) {
      YGlyph& g = made->glyphs[code];
      g.loaded = true;
      g.index = 1;
      g.advanceX = advance * 64;
      if (code > 32) {
        g.top = lineHeight;
        g.mask = std::make_unique<YAlphaMask>();
        g.mask->SetSize({advance, lineHeight});
        g.mask->Fill(255);
      }
    }
    face = made;
    height = -pixelSize;
  }
};

// The software drawer with a style: fonts, colours, metrics, icons and bitmaps by number,
// a display scale, and every text call recorded.
class StyleDrawer : public YDrawerToYBitmap {
 public:
  struct TextCall {
    YRect rect;
    YString text;
    uint8_t flags;
    YColor colour;
  };

  explicit StyleDrawer(YBitmap* target) : YDrawerToYBitmap(target) {}

  YFont* GetFont(int32_t id) override {
    const auto found = fonts.find(id);
    return found != fonts.end() ? found->second : defaultFont;
  }
  YColor GetColor(int32_t id) override {
    const auto found = colours.find(id);
    return found != colours.end() ? found->second : 0xFF000000u;
  }
  int32_t GetMetric(int32_t index) override {
    const auto found = metrics.find(index);
    return found != metrics.end() ? found->second : 0;
  }
  YAlphaMask* GetIcon(int32_t id) override {
    const auto found = icons.find(id);
    return found != icons.end() ? found->second : nullptr;
  }
  YBitmap* GetBitmap(int32_t id) override {
    const auto found = bitmaps.find(id);
    return found != bitmaps.end() ? found->second : nullptr;
  }
  int32_t ScaleX(int32_t size) override { return size * scale; }
  int32_t ScaleY(int32_t size) override { return size * scale; }
  void AlignedTextOut(YFont* font, YRect rect, const YString& text, uint8_t flags, YColor colour,
                      int32_t mode) override {
    texts.push_back({rect, text, flags, colour});
    YDrawerToYBitmap::AlignedTextOut(font, rect, text, flags, colour, mode);
  }

  YFont* defaultFont = nullptr;
  std::map<int32_t, YFont*> fonts;
  std::map<int32_t, YColor> colours;
  std::map<int32_t, int32_t> metrics;
  std::map<int32_t, YAlphaMask*> icons;
  std::map<int32_t, YBitmap*> bitmaps;
  int32_t scale = 1;
  std::vector<TextCall> texts;
};

// A solid mask of the size.
inline std::unique_ptr<YAlphaMask> SolidMask(int32_t width, int32_t height) {
  auto mask = std::make_unique<YAlphaMask>();
  mask->SetSize({width, height});
  mask->Fill(255);
  return mask;
}

}  // namespace testutil
