/*
 * Supplies the parts of a drawing surface that do not depend on how pixels are made: blend mode
 * names, defaults for virtual operations, and the placement of images and shadowed text. Style
 * questions climb the parent chain until a drawer answers them or the chain ends. Drawing requests
 * are reduced to the virtual operations, so a concrete drawer receives whole-number rectangles and
 * a mode number. Aligned images first get their rectangle from FitAligned, which also decides
 * between a plain copy and a stretch.
 */
#include "gui/draw/ydrawer.h"

#include <cmath>

#include "core/yexception.h"
#include "core/yintlimits.h"
#include "gui/image/yalphamask.h"
#include "gui/image/yfont.h"

namespace {

// The position in this table is the mode number, so entries cannot be reordered freely, and the
// bound 26 in the two functions below has to follow the number of entries.
constexpr const char* kModeNames[] = {"None",
                                      "AlphaBlend",
                                      "Combine",
                                      "Modulate",
                                      "Screen",
                                      "ModulateScreen",
                                      "ScreenModulate",
                                      "Color",
                                      "ColorWithSaturation",
                                      "ColorMulSaturation",
                                      "CopyS",
                                      "CopyV",
                                      "Copy",
                                      "Overlay",
                                      "Invert",
                                      "Add",
                                      "Subtract",
                                      "Average",
                                      "Min",
                                      "Max",
                                      "Lighten",
                                      "Darken",
                                      "Difference",
                                      "IncContrast",
                                      "DecContrast",
                                      "LightenByContrast",
                                      "DarkenByContrast"};

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

// A number outside 0 to 26 gives null, so the caller has to test the result before using it as
// text.
const char* BlendModeName(int32_t mode) {
  return mode >= 0 && mode <= 26 ? kModeNames[mode] : nullptr;
}

int32_t FindBlendMode(const YString& name) {
  for (int32_t mode = 0; mode <= 26; ++mode) {
    const char* keyword = kModeNames[mode];
    int32_t i = 0;
    while (keyword[i] != 0 && i < name.GetLength() &&
           Lower(name.GetAt(i)) == Lower(static_cast<char16_t>(keyword[i]))) {
      ++i;
    }
    // Both ends must be reached together, which makes the match exact: "copy" leaves the S of
    // "CopyS" over, goes on and matches "Copy" as mode 12. An empty name matches no entry and ends
    // at -1.
    if (keyword[i] == 0 && i == name.GetLength()) return mode;
  }
  return -1;
}

YDrawer::~YDrawer() = default;

// The nearest ancestor that overrides a question answers it, since these defaults only hand it
// upwards. The parent links must not form a ring, or the calls would not end.
YAlphaMask* YDrawer::GetIcon(int32_t id) { return parent ? parent->GetIcon(id) : nullptr; }
YBitmap* YDrawer::GetBitmap(int32_t id) { return parent ? parent->GetBitmap(id) : nullptr; }
YFont* YDrawer::GetFont(int32_t id) { return parent ? parent->GetFont(id) : nullptr; }
YColor YDrawer::GetColor(int32_t id) { return parent ? parent->GetColor(id) : 0; }
YColor YDrawer::AdjustColor(YColor color) { return parent ? parent->AdjustColor(color) : color; }
int32_t YDrawer::GetMetric(int32_t index) { return parent ? parent->GetMetric(index) : 0; }
int32_t YDrawer::ScaleX(int32_t size) { return parent ? parent->ScaleX(size) : size; }
int32_t YDrawer::ScaleY(int32_t size) { return parent ? parent->ScaleY(size) : size; }
YVisualState YDrawer::GetState() { return parent ? parent->GetState() : 0; }
void YDrawer::SetState(YVisualState state) {
  if (parent) parent->SetState(state);
}

void YDrawer::StretchBlt(YRectF dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                         int32_t mode) {
  // Coordinates beyond the int32 range (or not numbers) cannot name pixels of any surface.
  const auto round = [](double v, int32_t& out) {
    const double r = std::nearbyint(v);
    // The range test is negated so that NaN, for which both comparisons are false, is refused too.
    // Casting such a value to int32 would be undefined.
    if (!(r >= double{kInt32Min} && r <= double{kInt32Max})) return false;
    out = static_cast<int32_t>(r);
    return true;
  };
  YRect rect;
  if (!round(dest.left, rect.left) || !round(dest.top, rect.top) ||
      !round(dest.right, rect.right) || !round(dest.bottom, rect.bottom)) {
    return;
  }
  // rect holds integers, so this selects the pure virtual overload and does not call this function
  // again.
  StretchBlt(rect, bitmap, source, alpha, mode);
}

void YDrawer::AlphaMask2(YRect dest, const YAlphaMask* mask, YPoint source, YColor colour,
                         int32_t mode) {
  AlphaMask(dest, mask, source, colour, mode);
}

void YDrawer::BitBlt2(YRect dest, const YBitmap* bitmap, YPoint source, uint8_t alpha,
                      int32_t mode) {
  BitBlt(dest, bitmap, source, alpha, mode);
}

namespace {

// Where an image of the size (or, negative, of the source's extents) goes in the target:
// shrunk in proportion when too large, stretched in a direction asked to fill, placed by the
// flags. False, with (0, 0, -1, -1), when either has no extent; scaled says whether the
// result differs from the source's own extents.
bool FitAligned(YRect target, YRect source, uint8_t align, int32_t imageWidth,
                int32_t imageHeight, YRect& result, bool& scaled) {
  // Rectangles include their right and bottom edges, so an extent is the size in pixels less one.
  // A side of one pixel has extent 0 and is not placed.
  int64_t w = static_cast<int64_t>(imageWidth) - 1, h = static_cast<int64_t>(imageHeight) - 1;
  if (imageWidth < 0 || imageHeight < 0) {
    w = source.right - source.left;
    h = source.bottom - source.top;
  }
  const int64_t W = static_cast<int64_t>(target.right) - target.left;
  const int64_t H = static_cast<int64_t>(target.bottom) - target.top;
  result = YRect{0, 0, -1, -1};
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return false;
  if (w > W || h > H) {
    // Cross-multiplying finds the tighter direction without fractions. Extents 199 by 99 in a
    // target of 99 by 99 compare 19701 with 9801, so the width limits: h becomes 99 * 99 / 199 =
    // 49 and w becomes 99.
    if (H * w < W * h) {
      w = H * w / h;
      h = H;
    } else {
      h = h * W / w;
      w = W;
    }
  }
  int64_t x, y;
  // Fill wins over left and left over right. Filling comes after the shrink and changes this
  // direction alone, so proportions are given up here. When centring, odd spare space goes to the
  // left: W 10 and w 7 give an offset of 2.
  if (align & 0x04) {
    w = W;
    x = target.left;
  } else if (align & 0x01) {
    x = target.left;
  } else if (align & 0x02) {
    x = target.right - w;
  } else {
    x = target.left + (W - w + 1) / 2;
  }
  if (align & 0x20) {
    h = H;
    y = target.top;
  } else if (align & 0x08) {
    y = target.top;
  } else if (align & 0x10) {
    y = target.bottom - h;
  } else {
    y = target.top + (H - h + 1) / 2;
  }
  result = YRect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + w),
                 static_cast<int32_t>(y + h)};
  // The comparison is with the source rectangle, not the image size, because a plain copy takes
  // source pixels one to one.
  scaled = !(w == source.right - source.left && h == source.bottom - source.top);
  return true;
}

}  // namespace

YRect YDrawer::PaintAlignedBitmap(YRect target, const YBitmap* image, YRect source, uint8_t align,
                                  uint8_t opacity, int32_t mode, int32_t imageWidth,
                                  int32_t imageHeight) {
  YRect result;
  bool scaled = false;
  if (!FitAligned(target, source, align, imageWidth, imageHeight, result, scaled)) return result;
  if (!scaled) {
    BitBlt(result, image, YPoint{source.left, source.top}, opacity, mode);
  } else {
    StretchBlt(result, image, source, opacity, mode);
  }
  return result;
}

YRect YDrawer::PaintAlignedMask(YRect target, YAlphaMask* mask, YRect source, uint8_t align,
                                YColor colour, int32_t mode, int32_t imageWidth,
                                int32_t imageHeight) {
  YRect result;
  bool scaled = false;
  if (!FitAligned(target, source, align, imageWidth, imageHeight, result, scaled)) return result;
  if (!scaled) {
    AlphaMask2(result, mask, YPoint{source.left, source.top}, colour, mode);
  } else {
    // The colour goes into the bitmap, so the stretch itself runs at full opacity.
    StretchBlt(result, mask->GetColoredBitmap(colour), source, 255, mode);
  }
  return result;
}

int32_t YDrawer::AlignedTextOut(YDrawer& drawer, YFont* font, YRect& rect, const YString& text,
                                uint8_t flags, YColor colour, int32_t mode) {
  try {
    const uint32_t alpha = colour >> 24;
    // Leaving before the move below keeps rect unchanged for the caller.
    if (alpha == 0 || font == nullptr || font->face == nullptr) return 0;
    // The drawing operations of a drawer with an origin move their rectangles themselves, so
    // the text goes there unmoved; the caller learns where it landed.
    const YRect given = rect;
    rect.left += drawer.origin.x;
    rect.right += drawer.origin.x;
    rect.top += drawer.origin.y;
    rect.bottom += drawer.origin.y;
    const double size = font->height < 0 ? -font->height : font->height;
    if (static_cast<int32_t>(size + 0.5) > 10) {
      // The shadow's opacity is scaled by that of the text: alpha 127 with textShadow 128 gives
      // 128 * 128 = 16384, and 16384 / 256 = 64. Below 256 the shadow's alpha would be 0, so it is
      // skipped.
      const uint32_t v = (alpha + 1) * drawer.textShadow;
      if (v >= 256) {
        const YColor shadow = ((~colour) & 0x00FFFFFFu) | ((v / 256) << 24);
        // The shadow is drawn first so that the text covers it.
        drawer.AlignedTextOut(font, {given.left + 1, given.top + 1, given.right + 1, given.bottom + 1},
                              text, flags, shadow, mode);
      }
    }
    drawer.AlignedTextOut(font, given, text, flags, colour, mode);
    return 1;
  } catch (const YException&) {
    return 0;
  } catch (...) {
    yguard::ReportForeign("YDrawer::AlignedTextOut");
    return 0;
  }
}
