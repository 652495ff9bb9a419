/*
 * Carries out drawing calls on the bitmap held in target_. The drawing calls run inside
 * GuardedRun, take the target from Drawable, check their input, and then hand over to a shape
 * routine or let Dispatch pick a template whose Run clips the rectangle and loops over its rows.
 * Plain copies and opaque fills bypass the templates and go to the bitmap's own methods. The clip
 * and the current line points live in the bitmap, while lineSequenceCount_ lives in the drawer, so
 * a chain of LineTo or LineToF calls needs EndLineToF before the next chain starts.
 */
#include "gui/raster/ydrawertoybitmap.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/yexception.h"
#include "core/ysystem.h"
#include "gui/analysis/ygraphfill.h"
#include "gui/image/yfont.h"
#include "gui/image/ytextlayout.h"
#include "gui/raster/yblendrows.h"
#include "gui/raster/yblendrows_avx2.h"
#include "gui/raster/yblendrules.h"
#include "gui/raster/ycircles.h"
#include "gui/raster/ylines.h"
#include "gui/raster/youtlineruns.h"
#include "gui/raster/ypolygons.h"
#include "gui/raster/yrotate.h"
#include "gui/raster/yroundrects.h"
#include "gui/raster/ystretch.h"

namespace {

using yblend::Blend;

bool IsDrawingMode(int32_t mode) { return mode >= 1 && mode <= yblend::kModeCount; }

// A colour as a source pixel of the rules: its effective alpha at full coverage is its alpha.
template <int Mode>
struct FillRoutine {
  static void Run(YBitmap& target, YRect rect, uint32_t colour) {
    // The rectangle is a by-value copy that the clip trims in place; a true result means there is
    // nothing to paint.
    if (target.ClipRectangle(rect)) return;
    // The alpha serves directly as the weight because folding it with full coverage changes
    // nothing: for alpha 128, (129 * 255) >> 8 is 128 again.
    const uint32_t m = colour >> 24;
    if constexpr (Mode == yblend::kAlphaBlend) {
      // Opaque colours are filled as copies before they get here.
      if (m == 0) return;
      const int32_t n = rect.right - rect.left + 1;
      // The AVX2 rows may run only at this processor level; below it done stays 0 and the baseline
      // row function mixes the whole width.
      const bool wide = GetProcessorLevel() >= 8;
      for (int32_t y = rect.top; y <= rect.bottom; ++y) {
        uint32_t* row = target.GetRow(y) + rect.left;
        // The wide call mixes whole blocks of eight and returns their pixel count, and the next
        // call takes the rest. With n = 21 it mixes 16 pixels and leaves 5.
        const int32_t done = wide ? yblend::avx2::AlphaBlendSolidRowWide(row, n, colour, m) : 0;
        yblend::AlphaBlendSolidRow(row + done, n - done, colour, m);
      }
      return;
    }
    // A weight of 0 cannot end the routine early for these modes: copy still writes the pixel, and
    // overlay and average still give their colour to a fully transparent pixel.
    for (int32_t y = rect.top; y <= rect.bottom; ++y) {
      uint32_t* row = target.GetRow(y);
      for (int32_t x = rect.left; x <= rect.right; ++x) Blend<Mode>(row[x], colour, m);
    }
  }
};

template <int Mode>
struct OutlineRoutine {
  static void Run(YBitmap& target, const YRect& rect, uint32_t colour) {
    // The four edges are drawn as they are, also where they coincide: a one-row outline
    // paints its row twice and a one-column outline its inner rows twice, each pass applying
    // the mode again, as every other drawer of these outlines does.
    target.PaintHorizontalSpan<Mode>(rect.left, rect.top, rect.right, colour);
    target.PaintHorizontalSpan<Mode>(rect.left, rect.bottom, rect.right, colour);
    // Two rows or fewer have no inner part, so the sides are skipped: top 5 and bottom 6 stop
    // here, while top 5 and bottom 7 leave row 6. The difference is taken in 64 bits because that
    // of two int32 edges can overflow.
    if (static_cast<int64_t>(rect.bottom) - rect.top < 2) return;
    // The sides start one row below the top edge and end one row above the bottom edge, since the
    // horizontal spans have already painted the corners and a second pass would blend them twice.
    target.PaintVerticalSpan<Mode>(rect.left, rect.top + 1, rect.bottom - 1, colour);
    target.PaintVerticalSpan<Mode>(rect.right, rect.top + 1, rect.bottom - 1, colour);
  }
};

template <int Mode>
struct BitmapRoutine {
  static void Run(YBitmap& target, YRect rect, const YBitmap& source, YPoint position,
                  uint32_t alpha) {
    // Clipping has to adjust rect and position together: the loops below take position as the
    // source pixel that belongs to the clipped top left corner.
    if (target.ClipBlit(rect, source.GetSize(), position)) return;
    if constexpr (Mode == yblend::kAlphaBlend) {
      const int32_t n = rect.right - rect.left + 1;
      const bool wide = GetProcessorLevel() >= 8;
      for (int32_t y = rect.top; y <= rect.bottom; ++y) {
        uint32_t* row = target.GetRow(y) + rect.left;
        // The source row follows the distance from the clipped top. With position.y = 4 and
        // rect.top = 10, target row 12 reads source row 6.
        const uint32_t* from = source.GetRow(position.y + y - rect.top) + position.x;
        const int32_t done = wide ? yblend::avx2::AlphaBlendSourceRowWide(row, from, n, alpha) : 0;
        yblend::AlphaBlendSourceRow(row + done, from + done, n - done, alpha);
      }
      return;
    }
    for (int32_t y = rect.top; y <= rect.bottom; ++y) {
      uint32_t* row = target.GetRow(y);
      const uint32_t* from = source.GetRow(position.y + y - rect.top) + position.x;
      for (int32_t x = rect.left; x <= rect.right; ++x) {
        const uint32_t s = from[x - rect.left];
        // The pixel's own alpha is folded with the global one before the rule sees it: alpha 200
        // under a global alpha of 128 gives (201 * 128) >> 8 = 100. A global alpha of 255 leaves
        // 200 as it is.
        Blend<Mode>(row[x], s, yblend::EffectiveAlpha(s >> 24, alpha));
      }
    }
  }
};

template <int Mode>
struct PatternRoutine {
  static void Run(YBitmap& target, YRect rect, const YBitmap& pattern, const YRect& tile,
                  uint32_t alpha, YPoint origin) {
    // The origin is passed separately because this call may move rect's corner. Measuring from the
    // unclipped corner keeps the pattern in place when the clip cuts off its left or top part.
    if (target.ClipRectangle(rect)) return;
    // The tile's edges are inclusive, hence the + 1. The caller rejects empty tiles, so neither
    // divisor below can be 0.
    const int64_t pw = static_cast<int64_t>(tile.right) - tile.left + 1;
    const int64_t ph = static_cast<int64_t>(tile.bottom) - tile.top + 1;
    // Clipping only moves the left and top edges inwards, so both offsets are >= 0.
    const int32_t sx =
        tile.left + static_cast<int32_t>((static_cast<int64_t>(rect.left) - origin.x) % pw);
    // The first pattern row is found by remainder. With tile rows 2 to 6, origin.y = -3 and
    // rect.top = 0, the offset is 3 % 5 = 3, so drawing starts at row 5, goes on to 6 and wraps to
    // 2.
    int32_t py = tile.top + static_cast<int32_t>((static_cast<int64_t>(rect.top) - origin.y) % ph);
    for (int32_t y = rect.top; y <= rect.bottom; ++y) {
      // The wrap is tested before the row is fetched, so the increment at the end of the loop may
      // leave py one past the tile.
      if (py > tile.bottom) py = tile.top;
      uint32_t* row = target.GetRow(y);
      const uint32_t* from = pattern.GetRow(py);
      int32_t px = sx;
      for (int32_t x = rect.left; x <= rect.right; ++x) {
        const uint32_t s = from[px];
        Blend<Mode>(row[x], s, yblend::EffectiveAlpha(s >> 24, alpha));
        px = px < tile.right ? px + 1 : tile.left;
      }
      ++py;
    }
  }
};

template <int Mode>
struct MaskRoutine {
  static void Run(YBitmap& target, YRect rect, const YAlphaMask& mask, YPoint position,
                  uint32_t colour) {
    // As with bitmaps, position must follow the clipped corner, because the coverage pointers are
    // built from it.
    if (target.ClipBlit(rect, mask.GetSize(), position)) return;
    const uint32_t a = colour >> 24;
    if constexpr (Mode == yblend::kAlphaBlend) {
      // Text comes here once per glyph, so the rows go eight or four pixels at a time.
      const int32_t n = rect.right - rect.left + 1;
      // Room is counted to the end of the bitmap's row, not to the clip edge. A padded last block
      // may load and store pixels beyond n, and those come back unchanged because their coverage
      // is 0.
      const int32_t room = target.GetWidth() - rect.left;
      const uint8_t* from = mask.GetRow(position.y) + position.x;
      // The wide call handles all rows at once and steps by the two widths, so it relies on rows
      // of target and mask lying one after another, top row first, without gaps.
      const int32_t done =
          GetProcessorLevel() >= 8
              ? yblend::avx2::AlphaBlendMaskRowsWide(
                    target.GetRow(rect.top) + rect.left, target.GetWidth(), from, mask.GetWidth(),
                    rect.bottom - rect.top + 1, n, room, colour, a)
              : 0;
      // A padded block can finish every row. With n = 11 and room = 40 the call returns 11; with
      // room = 14 a second block does not fit, it returns 8, and the loop below mixes the last 3
      // pixels of each row.
      if (done == n) return;
      for (int32_t y = rect.top; y <= rect.bottom; ++y, from += mask.GetWidth()) {
        yblend::AlphaBlendMaskRow(target.GetRow(y) + rect.left + done, from + done, n - done,
                                  room - done, colour, a);
      }
      return;
    }
    for (int32_t y = rect.top; y <= rect.bottom; ++y) {
      uint32_t* row = target.GetRow(y);
      const uint8_t* from = mask.GetRow(position.y + y - rect.top) + position.x;
      for (int32_t x = rect.left; x <= rect.right; ++x) {
        // Coverage takes the place of the global alpha here: colour alpha 128 at coverage 64 gives
        // a weight of (129 * 64) >> 8 = 32.
        Blend<Mode>(row[x], colour, yblend::EffectiveAlpha(a, from[x - rect.left]));
      }
    }
  }
};

// A point moved by an offset with wrapping sums: an offset that carries a point past the
// int32 range moves it far off the clip, where the clips drop it, instead of being undefined.
YPoint Shifted(YPoint p, YPoint offset) {
  // Unsigned addition wraps by definition, so x = 2147483647 moved by 1 becomes -2147483648 where
  // a signed sum would overflow.
  return {static_cast<int32_t>(static_cast<uint32_t>(p.x) + static_cast<uint32_t>(offset.x)),
          static_cast<int32_t>(static_cast<uint32_t>(p.y) + static_cast<uint32_t>(offset.y))};
}

// Cuts a point list back to its count on the way out, also when an exception passes: the
// graph operations lend the caller's list their closing points only for the call.
struct CountRestorer {
  // A reference to the caller's own list, which therefore has to outlive this object.
  YPointFArray& list;
  int32_t count;
  // Points are taken off the end only, so the caller's first count points keep their places and
  // values.
  ~CountRestorer() {
    while (list.GetCount() > count) list.RemoveAt(list.GetCount() - 1, true, false);
  }
};

// Used for targets as well as sources. The null test comes first because the other two read
// through the pointer.
bool IsSource(const YBitmap* bitmap) {
  return bitmap != nullptr && !bitmap->IsPalette() && !bitmap->IsEmpty();
}

}  // namespace

YBitmap* YDrawerToYBitmap::Drawable() const {
  // Palette bitmaps hold indexes, not pixels: the rules would read them as colours.
  return IsSource(target_) ? target_ : nullptr;
}

int32_t YDrawerToYBitmap::GetWidth() { return target_ ? target_->GetWidth() : 0; }
int32_t YDrawerToYBitmap::GetHeight() { return target_ ? target_->GetHeight() : 0; }

YRect YDrawerToYBitmap::GetClipRect() { return target_ ? target_->GetClip() : YRect{}; }

// The clip is stored in the bitmap, so it holds for everything that draws there through the
// bitmap's clip and stays after this drawer is done.
void YDrawerToYBitmap::SetClipRect(YRect clip) {
  if (target_) target_->SetClipRect(clip);
}

void YDrawerToYBitmap::PatBlt(YRect dest, const YBitmap* pattern, YRect source, uint8_t alpha,
                              int32_t mode) {
  GuardedRun("YDrawerToYBitmap::PatBlt", [&] {
    YBitmap* target = Drawable();
    if (!target || !IsSource(pattern) || !IsDrawingMode(mode)) return;
    // The tile is held inside the pattern, so a style's rectangle that is reversed or reaches
    // past the image never reads beyond its pixels.
    if (source.IsEmpty() || source.left > pattern->GetWidth() - 1 ||
        source.top > pattern->GetHeight() - 1)
      return;
    // The tile is the overlap of the source rectangle and the pattern. For a pattern 16 pixels
    // wide, source columns 10 to 20 become 10 to 15, and those six columns repeat.
    YRect tile{std::max(source.left, 0), std::max(source.top, 0),
               std::min(source.right, pattern->GetWidth() - 1),
               std::min(source.bottom, pattern->GetHeight() - 1)};
    // A source lying wholly left of or above the pattern passes the first test and is caught here.
    // Columns -8 to -1 become 0 to -1, a width of 0 that the remainder in PatternRoutine could not
    // divide by.
    if (tile.IsEmpty()) return;
    yblend::Dispatch<PatternRoutine>(mode, *target, dest, *pattern, tile,
                                     static_cast<uint32_t>(alpha), YPoint{dest.left, dest.top});
  });
}

void YDrawerToYBitmap::BitBlt(YRect dest, const YBitmap* bitmap, YPoint source, uint8_t alpha,
                              int32_t mode) {
  GuardedRun("YDrawerToYBitmap::BitBlt", [&] {
    YBitmap* target = Drawable();
    if (!target || !IsSource(bitmap) || !IsDrawingMode(mode)) return;
    // Copying goes straight to the bitmap, and the alpha argument plays no part in it.
    if (mode == yblend::kCopy) {
      target->CopyRect(dest, *bitmap, source);
      return;
    }
    yblend::Dispatch<BitmapRoutine>(mode, *target, dest, *bitmap, source,
                                    static_cast<uint32_t>(alpha));
  });
}

void YDrawerToYBitmap::AlphaMask(YRect dest, const YAlphaMask* mask, YPoint source, YColor colour,
                                 int32_t mode) {
  GuardedRun("YDrawerToYBitmap::AlphaMask", [&] {
    YBitmap* target = Drawable();
    // A mask object without coverage data is refused as well, since MaskRoutine forms row pointers
    // from it.
    if (!target || mask == nullptr || mask->GetCoverage() == nullptr || !IsDrawingMode(mode))
      return;
    yblend::Dispatch<MaskRoutine>(mode, *target, dest, *mask, source, colour);
  });
}

void YDrawerToYBitmap::Rectangle(YRect rect, YColor colour, int32_t mode) {
  GuardedRun("YDrawerToYBitmap::Rectangle", [&] {
    // The edges are put in order first, because the outline's height test and its spans expect top
    // above bottom and left before right.
    rect.Normalize();
    YBitmap* target = Drawable();
    if (!target || !IsDrawingMode(mode)) return;
    if (mode == yblend::kCopy) {
      target->FrameRect(rect, colour);
      return;
    }
    yblend::Dispatch<OutlineRoutine>(mode, *target, rect, colour);
  });
}

void YDrawerToYBitmap::FillRectangle(YRect rect, YColor colour, int32_t mode) {
  GuardedRun("YDrawerToYBitmap::FillRectangle", [&] {
    rect.Normalize();
    YBitmap* target = Drawable();
    if (!target || !IsDrawingMode(mode)) return;
    // Opaque blending must not reach FillRoutine, whose wide row takes weights from 1 to 254. At
    // 255 a white source channel would come out as (255 * 255) >> 8 = 254.
    if (mode == yblend::kCopy || (mode == yblend::kAlphaBlend && (colour >> 24) == 255)) {
      target->FillRect(rect, colour);
      return;
    }
    yblend::Dispatch<FillRoutine>(mode, *target, rect, colour);
  });
}

void YDrawerToYBitmap::FillRectangleGradient(YRect rect, YColor from, YColor to, int32_t direction,
                                             int32_t mode) {
  GuardedRun("YDrawerToYBitmap::FillRectangleGradient", [&] {
    rect.Normalize();
    FillGradientLines(rect, from, to, direction, mode);
  });
}

void YDrawerToYBitmap::SetPixel(YPoint point, YColor colour) {
  GuardedRun("YDrawerToYBitmap::SetPixel", [&] {
    YBitmap* target = Drawable();
    if (!target) return;
    const YRect& clip = target->GetClip();
    // The clip's right and bottom edges still belong to it, so points on them are drawn. The
    // colour then replaces the whole pixel, alpha included, without any blend rule.
    if (point.x < clip.left || point.x > clip.right || point.y < clip.top || point.y > clip.bottom)
      return;
    target->PixelAt(point.x, point.y) = colour;
  });
}

void YDrawerToYBitmap::RoundRectangle(YRect rect, int32_t radius, YColor colour, int32_t mode) {
  // A radius that clamps to 0 takes the same walk: its runs start at the corners, so each
  // corner is painted twice (a one-pixel rectangle four times), unlike the plain outline.
  GuardedRun("YDrawerToYBitmap::RoundRectangle", [&] {
    rect.Normalize();
    if (YBitmap* target = Drawable()) DrawRoundRectangle(mode, *target, rect, radius, colour);
  });
}

void YDrawerToYBitmap::FillRoundRectangle(YRect rect, int32_t radius, YColor colour, int32_t mode) {
  GuardedRun("YDrawerToYBitmap::FillRoundRectangle", [&] {
    rect.Normalize();
    const int64_t w = static_cast<int64_t>(rect.right) - rect.left + 1;
    const int64_t h = static_cast<int64_t>(rect.bottom) - rect.top + 1;
    // The radius is limited so that opposite corners cannot overlap. A 10 by 7 rectangle allows (7
    // - 1) / 2 = 3, which leaves one middle row, and a single pixel allows 0. The sizes are 64-bit
    // because a full int32 range does not fit in 32 bits.
    const int32_t r = static_cast<int32_t>(std::min<int64_t>(radius, (std::min(w, h) - 1) / 2));
    // The leading :: is needed: name lookup would otherwise stop at this class's member of the
    // same name. FillCircle below needs it for the same reason.
    if (YBitmap* target = Drawable()) ::FillRoundRectangle(mode, *target, rect, r, colour);
  });
}

void YDrawerToYBitmap::Circle(YPoint centre, int32_t radius, YColor colour, int32_t mode) {
  GuardedRun("YDrawerToYBitmap::Circle", [&] {
    // The mode is not tested here because Dispatch runs nothing for a mode outside the table.
    if (YBitmap* target = Drawable()) DrawCircle(mode, *target, centre, radius, colour);
  });
}

void YDrawerToYBitmap::FillCircle(YPoint centre, int32_t radius, YColor colour, int32_t mode) {
  GuardedRun("YDrawerToYBitmap::FillCircle", [&] {
    if (YBitmap* target = Drawable()) ::FillCircle(mode, *target, centre, radius, colour);
  });
}

// The scaled, rotated and arc blits: each source is checked here, the routines clip the
// destination and skip modes outside the table.
void YDrawerToYBitmap::StretchBlt(YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                                  int32_t mode) {
  GuardedRun("YDrawerToYBitmap::StretchBlt", [&] {
    YBitmap* target = Drawable();
    if (target && IsSource(bitmap)) BlendStretched(mode, *target, dest, *bitmap, source, alpha, 1);
  });
}
void YDrawerToYBitmap::StretchBltH(YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                                   int32_t mode) {
  GuardedRun("YDrawerToYBitmap::StretchBltH", [&] {
    YBitmap* target = Drawable();
    if (target && IsSource(bitmap)) BlendStretchedH(mode, *target, dest, *bitmap, source, alpha);
  });
}
void YDrawerToYBitmap::StretchBltV(YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                                   int32_t mode) {
  GuardedRun("YDrawerToYBitmap::StretchBltV", [&] {
    YBitmap* target = Drawable();
    if (target && IsSource(bitmap)) BlendStretchedV(mode, *target, dest, *bitmap, source, alpha);
  });
}
void YDrawerToYBitmap::RotatedBlt(YRect dest, const YBitmap* bitmap, YRect source, float angle,
                                  uint8_t alpha, int32_t mode) {
  GuardedRun("YDrawerToYBitmap::RotatedBlt", [&] {
    YBitmap* target = Drawable();
    if (target && IsSource(bitmap))
      BlendRotated(mode, *target, dest, *bitmap, source, angle, alpha);
  });
}
void YDrawerToYBitmap::StretchBltArc(YRect dest, const YBitmap* bitmap, YRect source, double angle1,
                                     double angle2, uint8_t alpha, int32_t mode) {
  GuardedRun("YDrawerToYBitmap::StretchBltArc", [&] {
    YBitmap* target = Drawable();
    if (target && IsSource(bitmap))
      BlendArc(mode, *target, dest, *bitmap, source, angle1, angle2, alpha);
  });
}
void YDrawerToYBitmap::AlignedTextOut(YFont* font, YRect rect, const YString& text, uint8_t flags,
                                      YColor colour, int32_t mode) {
  GuardedRun("YDrawerToYBitmap::AlignedTextOut", [&] {
    YBitmap* target = Drawable();
    if (!target || font == nullptr || font->face == nullptr || !IsDrawingMode(mode)) return;
    // The text rectangle places the lines; only the target's clip cuts the glyphs.
    YStringTextSource source(text, font);
    // The layout is given the address of source, so source is declared first and is destroyed
    // after it.
    YTextLayout layout(&source, rect, flags);
    YGlyphPlacement placement;
    while (layout.NextGlyph(placement)) {
      // A glyph may come without a mask; it is skipped, and the loop goes on with the glyphs after
      // it.
      if (placement.mask == nullptr) continue;
      const YAlphaMask& mask = *placement.mask;
      // Edges are inclusive: a mask 7 pixels wide at glyphX = 20 covers columns 20 to 26. The box
      // is left unclipped, as MaskRoutine cuts it and moves the mask position to match.
      const YRect dest{placement.glyphX, placement.glyphY, placement.glyphX + mask.GetWidth() - 1,
                       placement.glyphY + mask.GetHeight() - 1};
      yblend::Dispatch<MaskRoutine>(mode, *target, dest, mask, YPoint{0, 0}, colour);
    }
  });
}
void YDrawerToYBitmap::LineTo(YPoint point, YPen pen) {
  GuardedRun("YDrawerToYBitmap::LineTo", [&] {
    if (YBitmap* target = Drawable()) {
      // The first call of a chain only sets the starting point. Calls with A, B and C therefore
      // draw A to B and B to C.
      if (lineSequenceCount_ <= 0) {
        target->currentPoint = point;
      } else if (IsDrawingMode(BlendModeValue(pen.mode)) && point != target->currentPoint) {
        DrawLine(BlendModeValue(pen.mode), *target, target->currentPoint, point, pen.color);
        target->currentPoint = point;
      }
    }
    // The call is counted even when nothing was drawn or no target was usable. An exception from
    // DrawLine skips both this and the move of the current point.
    ++lineSequenceCount_;
  });
}

void YDrawerToYBitmap::Line(YPoint from, YPoint to, YPen pen) {
  GuardedRun("YDrawerToYBitmap::Line", [&] {
    YBitmap* target = Drawable();
    if (target && IsDrawingMode(BlendModeValue(pen.mode))) DrawLine(BlendModeValue(pen.mode), *target, from, to, pen.color);
  });
}

void YDrawerToYBitmap::LineToF(YPointF point, YPen pen) {
  GuardedRun("YDrawerToYBitmap::LineToF", [&] {
    if (YBitmap* target = Drawable()) {
      // This chain keeps its own floating-point position but shares the counter with LineTo. One
      // chain should use only one of the two, or a line starts from a point that the other call
      // never set.
      YPointF& pen_at = target->currentPointF;
      if (lineSequenceCount_ <= 0) {
        pen_at = point;
      } else if (IsDrawingMode(BlendModeValue(pen.mode)) && !(std::fabs(pen_at.x - point.x) < 1e-10 &&
                                              std::fabs(pen_at.y - point.y) < 1e-10)) {
        YPointF from = pen_at, to = point;
        DrawLineF(BlendModeValue(pen.mode), *target, from, to, pen.color);
        pen_at = point;
      }
    }
    ++lineSequenceCount_;
  });
}

void YDrawerToYBitmap::Line(YPointF from, YPointF to, YPen pen) {
  GuardedRun("YDrawerToYBitmap::Line", [&] {
    YBitmap* target = Drawable();
    if (target && IsDrawingMode(BlendModeValue(pen.mode))) DrawLineF(BlendModeValue(pen.mode), *target, from, to, pen.color);
  });
}

// Only the counter is reset. The points stay in the bitmap, and the next LineTo or LineToF
// overwrites its own one as a new start.
void YDrawerToYBitmap::EndLineToF() { lineSequenceCount_ = 0; }
void YDrawerToYBitmap::FillTriangle(YPoint a, YPoint b, YPoint c, YColor colour, int32_t mode) {
  GuardedRun("YDrawerToYBitmap::FillTriangle", [&] {
    YBitmap* target = Drawable();
    if (!target || !IsDrawingMode(mode)) return;
    const YPoint corners[3] = {a, b, c};
    YPolygonEdgeList edges;
    // Corners are fetched by index through a callback, which lets the triangle and both polygon
    // overloads share one edge builder.
    ypolygons::AddOutline(
        edges, [&](int32_t i) { return corners[i]; }, 3);
    FillPolygonEdges(mode, *target, edges, colour);
  });
}
void YDrawerToYBitmap::PolyLine(YPointArray& points, YPen pen, YPoint offset) {
  GuardedRun("YDrawerToYBitmap::PolyLine", [&] {
    YBitmap* target = Drawable();
    if (!target || !IsDrawingMode(BlendModeValue(pen.mode)) || points.GetCount() < 2) return;
    const auto shifted = [&](YPoint p) { return Shifted(p, offset); };
    YPoint p = shifted(points[0]);
    // The bitmap's current point follows the polyline and ends at its last distinct vertex. The
    // chain counter is untouched, so a LineTo chain already under way continues from there.
    target->currentPoint = p;
    for (int32_t i = 1; i < points.GetCount(); ++i) {
      const YPoint q = shifted(points[i]);
      // Repeated vertices draw nothing: A, A, B gives one line. No line is added from the last
      // point back to the first.
      if (q == p) continue;
      DrawLine(BlendModeValue(pen.mode), *target, p, q, pen.color);
      target->currentPoint = q;
      p = q;
    }
  });
}

void YDrawerToYBitmap::PolyLineF(YPointFArray& points, YPen pen, YPoint offset) {
  GuardedRun("YDrawerToYBitmap::PolyLine", [&] {
    YBitmap* target = Drawable();
    if (!target || !IsDrawingMode(BlendModeValue(pen.mode)) || points.GetCount() < 2) return;
    // The offset is widened to double, so these sums need no wrapping as in Shifted.
    const double ox = offset.x, oy = offset.y;
    YPointF p{points[0].x + ox, points[0].y + oy};
    target->currentPointF = p;
    for (int32_t i = 1; i < points.GetCount(); ++i) {
      const YPointF q{points[i].x + ox, points[i].y + oy};
      // The distance is measured from the last point drawn to, not from the previous list entry.
      // Two steps of 6e-11 from 0 therefore skip the first point and draw to the second, at
      // 1.2e-10.
      if (std::fabs(p.x - q.x) < 1e-10 && std::fabs(p.y - q.y) < 1e-10) continue;
      YPointF from = p, to = q;
      DrawLineF(BlendModeValue(pen.mode), *target, from, to, pen.color);
      target->currentPointF = q;
      p = q;
    }
  });
}

void YDrawerToYBitmap::FillPolygon(YPointArray& points, YColor colour, int32_t mode,
                                   YPoint offset) {
  GuardedRun("YDrawerToYBitmap::FillPolygon", [&] {
    YBitmap* target = Drawable();
    // Only an empty list is turned away here; lists of one or two points still go to the edge
    // builder.
    if (!target || !IsDrawingMode(mode) || points.GetCount() == 0) return;
    YPolygonEdgeList edges;
    ypolygons::AddOutline(
        edges, [&](int32_t i) { return Shifted(points[i], offset); }, points.GetCount());
    FillPolygonEdges(mode, *target, edges, colour);
  });
}

void YDrawerToYBitmap::FillPolygon(YPointFArray& points, YColor colour, int32_t mode,
                                   YPoint offset) {
  GuardedRun("YDrawerToYBitmap::FillPolygon", [&] {
    YBitmap* target = Drawable();
    if (!target || !IsDrawingMode(mode) || points.GetCount() == 0) return;
    // A corner that is not a number (a curve computed from nothing) drops the whole outline:
    // no pixel position can stand for it.
    std::vector<YPoint> corners(static_cast<std::size_t>(points.GetCount()));
    // All corners are converted before any edge is added, so a bad one at the end of the list
    // still leaves the target untouched.
    for (int32_t i = 0; i < points.GetCount(); ++i) {
      // The offset is added while the value is still a double, so a coordinate of -0.5 moved by 1
      // is converted as 0.5.
      if (!ypolygons::TruncatedCoordinate(points[i].x + offset.x, corners[i].x) ||
          !ypolygons::TruncatedCoordinate(points[i].y + offset.y, corners[i].y))
        return;
    }
    YPolygonEdgeList edges;
    ypolygons::AddOutline(
        edges, [&](int32_t i) { return corners[i]; }, points.GetCount());
    FillPolygonEdges(mode, *target, edges, colour);
  });
}

void YDrawerToYBitmap::PaintHorizontalPolyLine(YPointFArray& points, YPen pen, YPoint offset) {
  PolyLineF(points, pen, offset);
}
void YDrawerToYBitmap::PaintHorizontalGraph(YPointFArray& points, int32_t baseline,
                                            YGraphFill* fill, int32_t mode, YPoint offset) {
  GuardedRun("YDrawerToYBitmap::PaintHorizontalGraph", [&] {
    const int32_t n = points.GetCount();
    if (n < 2) return;
    // Created before the first Add, so the list is cut back on each way out, including the return
    // for a missing fill and an exception from Add.
    const CountRestorer restore{points, n};
    // The curve is closed along the baseline, last point first, so the outline does not cross
    // itself there. Points (0, 5) and (10, 8) with baseline 20 gain (10, 20) and (0, 20).
    points.Add(YPointF{points[n - 1].x, static_cast<double>(baseline)});
    points.Add(YPointF{points[0].x, static_cast<double>(baseline)});
    if (fill == nullptr) return;
    // The whole area gets the one colour fetched here. The baseline moves with the offset too,
    // because its two points are now part of the list.
    FillPolygon(points, fill->GetSecondColor(0), mode, offset);
  });
}

void YDrawerToYBitmap::PaintHorizontalIntervalGraph(YPointFArray& upper, YPointFArray& lower,
                                                    YColor colour, int32_t mode, YPoint offset) {
  GuardedRun("YDrawerToYBitmap::PaintHorizontalIntervalGraph", [&] {
    const int32_t n = upper.GetCount();
    if (n < 2) return;
    // Adding the lower curve backwards turns both curves into one ring: u0, u1, u2, l2, l1, l0. If
    // both parameters are the same list, the indexes read stay below n, where nothing changes. An
    // empty lower list leaves the upper curve as the whole outline.
    const CountRestorer restore{upper, n};
    // By index and counted first: the second list may be the first one, which grows here.
    for (int32_t i = lower.GetCount() - 1; i >= 0; --i) upper.Add(YPointF{lower[i]});
    FillPolygon(upper, colour, mode, offset);
  });
}
