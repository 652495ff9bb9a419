#include "scenes.h"

#include <algorithm>

#include "core/ycolor.h"
#include "core/yglobals.h"
#include "core/ystring.h"
#include "core/yexception.h"
#include "gui/image/yalphamask.h"
#include "gui/image/yfont.h"
#include "gui/image/yimagecache.h"
#include "gui/raster/ydrawertoybitmap.h"
#include "product/yproductdata.h"

namespace {

constexpr int32_t kCoverages[] = {0, 64, 128, 255};
constexpr int32_t kMargin = 40;     // the mode's number as tally marks
constexpr int32_t kCell = 192;      // one coverage: a grey ramp, then a hue ramp
constexpr int32_t kRowHeight = 18;  // one mode

// The destination every mode is drawn over: grey from black to white, then the hue circle,
// opaque; the top and bottom rows of a cell keep it unblended for comparison.
uint32_t RampPixel(int32_t x) {
  if (x < kCell / 2)
    return 0xFF000000u | static_cast<uint32_t>(x * 255 / (kCell / 2 - 1)) * 0x010101u;
  uint32_t c = 0xFF000000u;
  HSVToRGB(&c, static_cast<uint8_t>((x - kCell / 2) * 255 / (kCell / 2)), 255, 230);
  return c;
}

// The mode's number as tally marks: a tall bar per ten, a short one per unit.
void DrawNumber(YDrawerToYBitmap& drawer, int32_t top, int32_t number) {
  int32_t x = 4;
  const int32_t copy = static_cast<int32_t>(YBlendMode::Copy);
  for (int32_t i = 0; i < number / 10; ++i, x += 4)
    drawer.FillRectangle({x, top + 2, x + 1, top + 15}, 0xFFFFFFFFu, copy);
  x += 2;
  for (int32_t i = 0; i < number % 10; ++i, x += 3)
    drawer.FillRectangle({x, top + 8, x + 1, top + 15}, 0xFFFFD040u, copy);
}

// One row per blend mode 1 to 26; four cells for the coverages 0, 64, 128 and 255 through
// which an orange colour is painted with a mask over the ramp.
void DrawBlendModes(YBitmap& bitmap) {
  bitmap.SetSize({kMargin + 4 * kCell + 3 * 4, 26 * kRowHeight});
  YDrawerToYBitmap drawer(&bitmap);
  drawer.FillRectangle({0, 0, bitmap.GetWidth() - 1, bitmap.GetHeight() - 1}, 0xFF202020u,
                       static_cast<int32_t>(YBlendMode::Copy));
  YAlphaMask mask;
  mask.SetSize({kCell, kRowHeight - 4});
  for (int32_t mode = 1; mode <= 26; ++mode) {
    const int32_t top = (mode - 1) * kRowHeight;
    DrawNumber(drawer, top, mode);
    for (int32_t c = 0; c < 4; ++c) {
      const int32_t left = kMargin + c * (kCell + 4);
      for (int32_t y = top + 1; y < top + kRowHeight - 1; ++y) {
        for (int32_t x = 0; x < kCell; ++x) bitmap.PixelAt(left + x, y) = RampPixel(x);
      }
      mask.Fill(static_cast<uint8_t>(kCoverages[c]));
      drawer.AlphaMask({left, top + 3, left + kCell - 1, top + kRowHeight - 4}, &mask, {0, 0},
                       0xFFFF8020u, mode);
    }
  }
}

// The editor's images as the plug-in files them: through the global state into the image
// cache, decoded from their embedded data on first use, then laid out in rows over a
// checkerboard, so that their transparent parts show.
void DrawEditorImages(YBitmap& bitmap) {
  constexpr int32_t kGap = 8, kRowWidth = 1200;
  YGlobals& globals = GetGlobals();
  std::vector<YImageEntry*> entries;
  for (const YEmbeddedImage* image = GetEmbeddedImages(); image->id != nullptr; ++image) {
    const YString id = YString::ConstructFromAscii(image->id);
    if (YImageCache::Global().Find(id) == nullptr) {
      globals.AddEmbeddedImage(id, image->data, image->size);
    }
    entries.push_back(YImageCache::Global().Find(id));
  }
  // Places in rows of at most kRowWidth pixels.
  std::vector<YPoint> places;
  int32_t x = kGap, y = kGap, rowHeight = 0, width = 0;
  for (YImageEntry* entry : entries) {
    const YSize size = entry->GetSize();
    if (x > kGap && x + size.width > kRowWidth) {
      x = kGap;
      y += rowHeight + kGap;
      rowHeight = 0;
    }
    places.push_back({x, y});
    x += size.width + kGap;
    width = std::max(width, x);
    rowHeight = std::max(rowHeight, size.height);
  }
  bitmap.SetSize({width, y + rowHeight + kGap});
  for (int32_t py = 0; py < bitmap.GetHeight(); ++py) {
    for (int32_t px = 0; px < bitmap.GetWidth(); ++px) {
      bitmap.PixelAt(px, py) = ((px / 8 + py / 8) % 2) ? 0xFF9A9A9Au : 0xFF6A6A6Au;
    }
  }
  YDrawerToYBitmap drawer(&bitmap);
  for (size_t i = 0; i < entries.size(); ++i) {
    YBitmap& image = entries[i]->GetBitmap();
    const YRect dest{places[i].x, places[i].y, places[i].x + image.GetWidth() - 1,
                     places[i].y + image.GetHeight() - 1};
    drawer.BitBlt(dest, &image, {0, 0}, 255, static_cast<int32_t>(YBlendMode::AlphaBlend));
  }
}

// Text in the two faces the product uses, at three sizes, in wrapped, centred and justified
// blocks with a frame around each rectangle. The fonts come from the system font list.
void DrawText(YBitmap& bitmap) {
  constexpr int32_t kWidth = 300, kGap = 10;
  const char* const faces[] = {"DejaVu Sans Book", "OpenSans"};
  const double sizes[] = {-12, -20, -26};
  const uint8_t alignments[] = {0, 1, 3};
  const YString text(
      "Ombrivox by Brisvane: pitch, formant and frequency transformation, morphing with "
      "the side-chain.");
  bitmap.SetSize({kGap + 3 * (kWidth + kGap), kGap + 6 * (130 + kGap)});
  YDrawerToYBitmap drawer(&bitmap);
  const int32_t copy = static_cast<int32_t>(YBlendMode::Copy);
  const int32_t blend = static_cast<int32_t>(YBlendMode::AlphaBlend);
  drawer.FillRectangle({0, 0, bitmap.GetWidth() - 1, bitmap.GetHeight() - 1}, 0xFF1E1E22u, copy);
  int32_t top = kGap;
  for (const char* face : faces) {
    for (double size : sizes) {
      YFont font;
      YFontRequest request;
      request.family = YString::ConstructFromAscii(face);
      request.height = request.width = size;
      try {
        font.Set(request);
      } catch (const YException&) {
        top += 130 + kGap;  // a face the system lacks leaves its row empty
        continue;
      }
      for (int32_t column = 0; column < 3; ++column) {
        const YRect rect{kGap + column * (kWidth + kGap), top,
                         kGap + column * (kWidth + kGap) + kWidth - 1, top + 129};
        drawer.Rectangle(rect, 0xFF505058u, copy);
        drawer.AlignedTextOut(&font, {rect.left + 4, rect.top + 4, rect.right - 4, rect.bottom - 4},
                              text, alignments[column], 0xFFE8E8E8u, blend);
      }
      top += 130 + kGap;
    }
  }
}

}  // namespace

const std::vector<YDemoScene>& DemoScenes() {
  static const std::vector<YDemoScene> scenes = {
      {"blend-modes",
       "every blend mode 1-26 (one row each) over a ramp at coverages 0, 64, 128, 255",
       DrawBlendModes},
      {"editor-images",
       "the ten embedded editor images, decoded through the image cache, over a checkerboard",
       DrawEditorImages},
      {"text",
       "DejaVu Sans and Open Sans at 12, 20 and 26 pixels, left, centred and justified",
       DrawText},
  };
  return scenes;
}
