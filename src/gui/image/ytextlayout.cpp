/*
 * Breaks styled text into lines and yields a placement for each drawable unit, or measures text
 * without drawing it. A layout reads its source twice: the constructor measures every line for the
 * block's size, then StartLine measures each line again just before NextGlyph walks through it.
 * The measuring methods leave their results in the line fields, which StartLine turns into a pen
 * position and NextGlyphOnLine uses up. Measuring moves the source, so each pass has to seek back
 * before units are read again. The static measuring functions mostly build a temporary layout and
 * read its totals.
 */
#include "gui/image/ytextlayout.h"

#include <algorithm>

#include "gui/image/yalphamask.h"
#include "gui/image/yfont.h"
#include "gui/image/yfontface.h"

namespace {

// Leaves room for the + 1 of inclusive edges: a rectangle from 0 to kHuge is 2147483646 wide,
// which still fits int32_t.
constexpr int32_t kHuge = 2147483645;

bool HasFace(const YFont* font) { return font != nullptr && font->face != nullptr; }

// Tab is left out because it advances the pen like a space.
bool IsControl(uint16_t code) { return code < 32 && code != u'\t'; }

}  // namespace

YTextSource::~YTextSource() = default;

// ---- the layout ----

YTextLayout::YTextLayout(YTextSource* textSource, YRect layoutRect, uint8_t layoutFlags)
    : source(textSource), rect(layoutRect), flags(layoutFlags) {
  rectWidth = rect.right - rect.left + 1;
  rectHeight = rect.bottom - rect.top + 1;
  if (flags & kSingleLine) {
    lineCount = 1;
    source->Seek(0);
    MeasureSingleLine();
    totalHeight = lineHeight;
    maxWidth = lineWidth;
  } else {
    source->Seek(0);
    int32_t at = 0, lastHeight = 0, lastAdvance = 0;
    for (;;) {
      MeasureLine(rectWidth);
      // An empty line ends the loop. That is the end of the source, and it also stops a loop that
      // could make no progress because not even one character fits.
      if (unitsInLine == 0) break;
      ++lineCount;
      totalHeight += lineAdvance;
      maxWidth = std::max(maxWidth, lineWidth);
      lastHeight = lineHeight;
      lastAdvance = lineAdvance;
      at += unitsInLine;
      // Measuring may have read past the break, so the source goes back to the first unit of the
      // next line.
      source->Seek(at);
    }
    // The last line counts with its height, not its advance, as no line follows it. Two lines of
    // height 10 and advance 12 give 24 + 10 - 12 = 22.
    if (lineCount > 0) totalHeight += lastHeight - lastAdvance;
  }
  int32_t offset = 0;
  if (flags & kMiddle) {
    offset = (rectHeight - totalHeight) / 2;
  } else if (flags & kBottom) {
    offset = rectHeight - totalHeight;
  }
  // A block taller than the rectangle starts at its top: 30 pixels in 20, centred, would give -5
  // and are held at 0.
  nextLineTop = rect.top + std::max(offset, 0);
  position = 0;
  lineIndex = 0;
  StartLine();
}

// Leaves unitsToDraw alone; both measuring methods set it on every path.
void YTextLayout::ResetLine() {
  spaces = unitsInLine = extraPerUnit = 0;
  lineEnded = sourceEnded = false;
  lineAscender = lineWidth = lineHeight = lineAdvance = lineFontHeight = 0;
}

// Takes the maximum over the line's fonts, so mixed sizes share one height and baseline. Only
// characters raise lineFontHeight, so zero there means a line without a usable font.
void YTextLayout::GrowMetrics(const YFont& font) {
  const YFontFace& face = *font.face;
  lineHeight = std::max(lineHeight, face.lineHeight);
  lineFontHeight = std::max(lineFontHeight, face.lineHeight);
  lineAdvance = std::max(lineAdvance, face.lineHeight + font.verticalSpace);
  lineAscender = std::max(lineAscender, face.ascender);
}

// Reads units until one does not fit, a newline is met or the source ends, then goes back to the
// last blank if there was one. With a width of 50 and 10 per character, "ab cde" overflows at "e";
// the line takes 3 units, draws 2 and is 20 wide, and "c" starts the next line.
void YTextLayout::MeasureLine(int32_t width) {
  ResetLine();
  if (source->IsEnd()) {
    lineEnded = sourceEnded = true;
    unitsToDraw = 0;
    return;
  }
  int32_t w = 0, n = 0, breakAt = 0;
  struct Saved {
    int32_t width, ascender, height, advance, fontHeight;
  } saved{};
  for (;;) {
    if (source->IsCharacter()) {
      uint16_t code = 0;
      YFont* font = source->NextCharacter(code);
      if (HasFace(font)) {
        GrowMetrics(*font);
        bool advances = true;
        if (code <= 32) {
          // The break is noted before the fit is checked, so a blank that does not fit can still
          // end the line. The saved width leaves the blank out.
          saved = {w, lineAscender, lineHeight, lineAdvance, lineFontHeight};
          breakAt = n + 1;
          if (code == u'\n') {
            lineEnded = true;
            ++n;
            // A newline as the last unit also ends the source, so no empty line follows it.
            if (source->IsEnd()) sourceEnded = true;
            break;
          }
          if (IsControl(code)) {
            advances = false;
          } else {
            ++spaces;
          }
        }
        if (advances) {
          const int32_t a = font->GetAdvance(code);
          if (w + a > width) break;
          w += a;
        }
      }
    } else {
      YSize size;
      source->NextObject(size);
      int32_t ow = size.width;
      if (w + ow > width) {
        // After other content the object moves to the next line. On a line still zero wide it is
        // counted as the full width instead, so the layout can get past it.
        if (w > 0) break;
        ow = width;
      }
      w += ow;
      lineHeight = std::max(lineHeight, size.height);
    }
    ++n;
    if (source->IsEnd()) {
      lineEnded = sourceEnded = true;
      break;
    }
  }
  // At the end of the text, or in a word with no blank before the overflow, all units read so far
  // stay on the line.
  if (sourceEnded || breakAt == 0) {
    unitsToDraw = unitsInLine = n;
    lineWidth = w;
  } else {
    unitsInLine = breakAt;
    // The blank at the break belongs to the line but is not drawn, nor does it take a share of
    // justified space.
    unitsToDraw = breakAt - 1;
    --spaces;
    lineWidth = saved.width;
    lineAscender = saved.ascender;
    lineHeight = saved.height;
    lineAdvance = saved.advance;
    lineFontHeight = saved.fontHeight;
  }
  if (lineFontHeight == 0) lineAscender = lineHeight - 1;
}

// Width is not limited here: only a newline or the end of the source stops the line.
void YTextLayout::MeasureSingleLine() {
  ResetLine();
  int32_t w = 0, n = 0, lastAdvance = 0;
  bool lastBlank = false;
  while (!source->IsEnd()) {
    lastAdvance = 0;
    lastBlank = false;
    if (source->IsCharacter()) {
      uint16_t code = 0;
      YFont* font = source->NextCharacter(code);
      if (HasFace(font)) {
        GrowMetrics(*font);
        if (code == u'\n') {
          lineEnded = true;
          break;
        }
        if (code >= 1 && code <= 32) lastBlank = true;
        if (!IsControl(code)) {
          if (code == u' ' || code == u'\t') ++spaces;
          lastAdvance = font->GetAdvance(code);
          w += lastAdvance;
        }
      }
    } else {
      YSize size;
      source->NextObject(size);
      w += size.width;
      lineHeight = std::max(lineHeight, size.height);
      lineAdvance = std::max(lineAdvance, size.height);
    }
    ++n;
  }
  if (!lineEnded) {
    sourceEnded = true;
    // A closing blank or control is not part of the line.
    if (lastBlank) {
      --n;
      w -= lastAdvance;
    }
  }
  unitsToDraw = unitsInLine = n;
  lineWidth = w;
  if (lineFontHeight == 0) lineAscender = lineHeight - 1;
}

void YTextLayout::StartLine() {
  source->Seek(position);
  bool last = true;
  if (!(flags & kSingleLine)) {
    MeasureLine(rectWidth);
    last = sourceEnded;
  }
  // No units are left, so position and nextLineTop stay as they are.
  if (unitsInLine == 0) return;
  const int32_t first = position;
  position += unitsInLine;
  y = nextLineTop;
  extraPixels = 0;
  extraPerUnit = 0;
  // kJustify is 3, the bits of kCentre and kRight together, so it serves as mask and as value.
  const uint8_t align = flags & kJustify;
  if (align == kJustify) {
    x = rect.left;
    if (!last && !lineEnded) {
      const int32_t spare = rectWidth - lineWidth;
      // Spare pixels go evenly between units, and the remainder is kept for the spaces. With 10
      // spare and 4 units, each unit gets 10 / 3 = 3 and extraPixels is 1.
      extraPerUnit = unitsInLine < 2 ? 0 : spare / (unitsInLine - 1);
      extraPixels = spare - extraPerUnit * (unitsInLine - 1);
    }
  } else if (align == kCentre) {
    x = rect.left + ((rectWidth - lineWidth + 1) >> 1);
  } else if (align == kRight) {
    x = rect.left + rectWidth - lineWidth;
  } else {
    x = rect.left;
  }
  source->Seek(first);
  nextLineTop += lineAdvance;
}

bool YTextLayout::NextGlyphOnLine(YGlyphPlacement& placement) {
  for (;;) {
    if (source->IsEnd() || unitsToDraw < 1) return false;
    --unitsToDraw;
    placement = YGlyphPlacement{};
    int32_t a = 0, verticalAdvance = 0;
    if (source->IsCharacter()) {
      uint16_t code = 0;
      YFont* font = source->NextCharacter(code);
      if (HasFace(font)) {
        if (IsControl(code)) {
          currentGlyph = nullptr;
          continue;
        }
        const uint16_t mapped =
            font->upperCase && code >= u'a' && code <= u'z' ? static_cast<uint16_t>(code - 32)
                                                            : code;
        const YGlyph* g = font->face->GetGlyph(mapped);
        currentGlyph = g;
        if (g->mask) {
          placement.glyphX = x + g->left;
          // Every glyph hangs from the line's shared ascender, so fonts of different sizes stand
          // on one baseline.
          placement.glyphY = y + lineAscender - g->top - font->verticalShift;
          placement.mask = g->mask.get();
        }
        // GetAdvance would look the same glyph up again, taking the face's lock a second time.
        a = (g->advanceX + font->letterSpacing) / 64;
        verticalAdvance = g->advanceY;
        if ((code == u' ' || code == u'\t') && spaces >= 1) {
          // Dividing by the spaces still to come uses up every pixel: 5 over 2 spaces gives 2,
          // then 3.
          const int32_t e = extraPixels / spaces;
          a += e;
          extraPixels -= e;
          --spaces;
        }
      }
    } else {
      YSize size;
      source->NextObject(size);
      placement.isObject = true;
      currentGlyph = nullptr;
      a = size.width;
    }
    placement.cellLeft = x;
    placement.cellTop = y;
    placement.cellRight = x + a - 1;
    placement.cellBottom = y + lineHeight - 1;
    x += a + extraPerUnit;
    y += verticalAdvance;
    return true;
  }
}

bool YTextLayout::NextGlyph(YGlyphPlacement& placement) {
  while (lineIndex < lineCount) {
    if (NextGlyphOnLine(placement)) return true;
    // Lines that would start below the rectangle are not begun.
    if (rect.bottom < nextLineTop) return false;
    StartLine();
    ++lineIndex;
  }
  return false;
}

// ---- measuring ----

int32_t YTextSource::MeasureHeight(YTextSource& source, int32_t width, int32_t* widest,
                                   uint8_t flags) {
  YTextLayout layout(&source, {0, 0, width - 1, 2147483646}, flags);
  if (widest != nullptr) *widest = layout.maxWidth;
  return layout.totalHeight;
}

// Characters without a face are skipped and do not break the run; an inline object adds its width
// to it.
int32_t YTextSource::GetWidestWord(YTextSource& source) {
  source.Seek(0);
  int32_t widest = 0, run = 0;
  while (!source.IsEnd()) {
    if (source.IsCharacter()) {
      uint16_t code = 0;
      YFont* font = source.NextCharacter(code);
      if (!HasFace(font)) continue;
      if (code <= 32) {
        run = 0;
        continue;
      }
      run += font->GetAdvance(code);
    } else {
      YSize size;
      source.NextObject(size);
      run += size.width;
    }
    widest = std::max(widest, run);
  }
  return widest;
}

int32_t YTextSource::MeasureWidth(YTextSource& source, uint8_t flags) {
  if (flags & YTextLayout::kSingleLine) {
    return YTextLayout(&source, {0, 0, kHuge, kHuge}, flags).maxWidth;
  }
  return GetWidestWord(source);
}

// Searches by halving between the widest word and the widest unwrapped line. Too tall a result
// raises low; one that fits lowers high.
int32_t YTextSource::MeasureWidthForHeight(YTextSource& source, int32_t maxHeight, uint8_t flags) {
  if (flags & YTextLayout::kSingleLine) {
    return YTextLayout(&source, {0, 0, kHuge, kHuge}, 0).maxWidth;
  }
  int32_t low = GetWidestWord(source);
  int32_t high = YTextLayout(&source, {0, 0, kHuge, 2147483646}, 0).maxWidth;
  while (high - low > 1) {
    const int32_t mid = low + (high - low) / 2;
    YTextLayout layout(&source, {0, 0, mid - 1, 2147483646}, 0);
    if (layout.totalHeight > maxHeight) {
      low = mid;
    } else {
      // Takes the width really used, not the one tried: if 100 fits but the widest line is 87, the
      // search goes on from 87.
      high = layout.maxWidth;
    }
  }
  return high;
}

// ---- drawing into masks ----

void DrawTextIntoMask(YAlphaMask& mask, YRect rect, const YString& text, YFont* font,
                      uint8_t flags, uint8_t alpha) {
  if (!HasFace(font)) return;
  YStringTextSource source(text, font);
  YTextLayout layout(&source, rect, flags);
  mask.DrawTextLayout(layout, alpha);
}
