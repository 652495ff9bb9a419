// Style shapes and gradients, drawn only through the drawer's virtual operations so that
// they look alike on the bitmap and the OpenGL drawer.
#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/draw/ystyleshape.h"

namespace {

// Shapes come from style files: sums of a coordinate and a border width are taken in 64 bits
// and held to the int32 range, where they lie outside every surface, instead of wrapping.
int32_t Held(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The parameters are 64 bits wide so that callers' sums arrive whole; a sum taken in int32 would
// have overflowed before Held could limit it.
YRect Rect(int64_t l, int64_t t, int64_t r, int64_t b) {
  return {Held(l), Held(t), Held(r), Held(b)};
}

YPoint Point(int64_t x, int64_t y) { return {Held(x), Held(y)}; }

// Only an alpha of 0 counts as invisible.
bool Visible(YColor colour) { return (colour >> 24) != 0; }

// A colour between two, byte by byte with alpha alike; t = 0 gives a, 255 gives b.
YColor Mix(YColor a, YColor b, uint32_t t) {
  // The ends are returned directly because the shift below divides by 256, not 255: a byte of 255
  // in both colours would come out as 65025 >> 8 = 254.
  if (t == 0) return a;
  if (t == 255) return b;
  YColor out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t c1 = (a >> shift) & 255, c2 = (b >> shift) & 255;
    out |= (((c2 * t + c1 * (255 - t)) >> 8) & 255) << shift;
  }
  return out;
}

}  // namespace

// Draws the gradient as one-pixel lines, columns for direction 1 and rows for any other value. A
// line's weight is its distance from the rectangle's start, so clipping leaves out lines without
// shifting the colours of the rest.
void YDrawer::FillGradientLines(YRect rect, YColor first, YColor second, int32_t direction,
                                int32_t mode) {
  if (rect.IsEmpty()) return;
  const YRect clip = GetClipRect();
  const bool across = direction == 1;
  // Positions and weights in 64 bits: a line millions of pixels from the rectangle's start
  // (or a rectangle spanning the whole int32 range) must not wrap round.
  const int64_t start = across ? rect.left : rect.top;
  const int64_t end = across ? rect.right : rect.bottom;
  // At least 1, so a rectangle one line thick does not divide by zero and gets the first colour.
  const int64_t divisor = std::max<int64_t>(end - start, 1);
  const int64_t from = std::max<int64_t>(start, across ? clip.left : clip.top);
  const int64_t to = std::min<int64_t>(end, across ? clip.right : clip.bottom);
  for (int64_t p = from; p <= to; ++p) {
    const YColor colour = Mix(first, second, static_cast<uint32_t>(((p - start) * 255) / divisor));
    const int32_t at = static_cast<int32_t>(p);
    FillRectangle(
        across ? YRect{at, rect.top, at, rect.bottom} : YRect{rect.left, at, rect.right, at},
        colour, mode);
  }
}

// Kinds 0 and 1 run top to bottom and 4 and 5 left to right, the odd kind with the colours
// swapped. Kinds 2, 3, 6 and 7 mirror the run around the middle. Other kinds draw nothing.
void YDrawer::FillGradientRect(YRect r, YColor f, YColor g, int32_t kind, int32_t mode) {
  // The sum is taken in 64 bits, as two large coordinates would overflow. Rows 0 to 9 have their
  // middle at 4, so the halves are 0 to 4 and 5 to 9 and share no row.
  const int32_t midY = Held((int64_t{r.top} + r.bottom) / 2);
  const int32_t midX = Held((int64_t{r.left} + r.right) / 2);
  const YRect upper{r.left, r.top, r.right, midY},
      lower{r.left, Held(int64_t{midY} + 1), r.right, r.bottom};
  const YRect leftHalf{r.left, r.top, midX, r.bottom},
      rightHalf{Held(int64_t{midX} + 1), r.top, r.right, r.bottom};
  switch (kind) {
    case 0:
      FillRectangleGradient(r, f, g, 2, mode);
      return;
    case 1:
      FillRectangleGradient(r, g, f, 2, mode);
      return;
    case 2:
    case 3: {
      // a is the colour at both outer edges and b the one in the middle; the second half swaps
      // them so that b meets b.
      const YColor a = kind == 2 ? f : g, b = kind == 2 ? g : f;
      FillRectangleGradient(upper, a, b, 2, mode);
      FillRectangleGradient(lower, b, a, 2, mode);
      return;
    }
    case 4:
      FillRectangleGradient(r, f, g, 1, mode);
      return;
    case 5:
      FillRectangleGradient(r, g, f, 1, mode);
      return;
    case 6:
    case 7: {
      const YColor a = kind == 6 ? f : g, b = kind == 6 ? g : f;
      FillRectangleGradient(leftHalf, a, b, 1, mode);
      FillRectangleGradient(rightHalf, b, a, 1, mode);
      return;
    }
    default:
      return;
  }
}

// The same split as the mirrored kinds of FillGradientRect, with the colours named by place.
// Direction 2 halves the height; any other value halves the width and is passed on.
void YDrawer::FillMirroredGradient(YRect r, YColor edge, YColor middle, int32_t direction,
                                   int32_t mode) {
  if (direction == 2) {
    const int32_t mid = Held((int64_t{r.top} + r.bottom) / 2);
    FillRectangleGradient({r.left, r.top, r.right, mid}, edge, middle, 2, mode);
    FillRectangleGradient({r.left, Held(int64_t{mid} + 1), r.right, r.bottom}, middle, edge, 2,
                          mode);
    return;
  }
  const int32_t mid = Held((int64_t{r.left} + r.right) / 2);
  FillRectangleGradient({r.left, r.top, mid, r.bottom}, edge, middle, direction, mode);
  FillRectangleGradient({Held(int64_t{mid} + 1), r.top, r.right, r.bottom}, middle, edge, direction,
                        mode);
}

// The strips lie inside the shape: with left 10, right 50 and a border width of 3 they cover
// columns 10 to 12 and 48 to 50. The inset shortens them at top and bottom, leaving the corners to
// the caller.
void YDrawer::FillShapeVerticalBorders(const YStyleShape& s, int32_t inset, bool left, bool right) {
  const int64_t u = s.borderWidth, a = inset;
  if (left)
    FillRectangle(Rect(s.left, s.top + a, s.left + u - 1, s.bottom - a), s.borderColor,
                  s.borderMode);
  if (right)
    FillRectangle(Rect(s.right - u + 1, s.top + a, s.right, s.bottom - a), s.borderColor,
                  s.borderMode);
}

// The counterpart for top and bottom, where the inset shortens the strips at the left and right.
void YDrawer::FillShapeHorizontalBorders(const YStyleShape& s, int32_t inset, bool top,
                                         bool bottom) {
  const int64_t u = s.borderWidth, a = inset;
  if (top)
    FillRectangle(Rect(s.left + a, s.top, s.right - a, s.top + u - 1), s.borderColor, s.borderMode);
  if (bottom)
    FillRectangle(Rect(s.left + a, s.bottom - u + 1, s.right - a, s.bottom), s.borderColor,
                  s.borderMode);
}

void YDrawer::PaintShape(const YStyleShape& s) {
  const bool border = Visible(s.borderColor), fill = Visible(s.fillColor);
  if (!border && !fill) return;
  const int64_t l = s.left, t = s.top, r = s.right, b = s.bottom;
  const int64_t u = s.borderWidth, o = s.cornerSize;
  const int32_t type = s.type;

  const auto fillStep = [&] {
    if (!fill) return;
    // The fill keeps clear of a visible border, so a translucent border does not blend with it.
    // With no visible border it takes the whole rectangle.
    const int64_t in = border ? u : 0;
    const YRect area = Rect(l + in, t + in, r - in, b - in);
    if (s.gradientColor == s.fillColor) {
      FillRectangle(area, s.fillColor, s.fillMode);
    } else {
      FillGradientRect(area, s.fillColor, s.gradientColor, s.gradientKind, s.fillMode);
    }
  };
  // The strips of border types 3 to 8, inset by the border width.
  const auto typeStrips = [&] {
    const int32_t a = s.borderWidth;
    switch (type) {
      case 3:
        FillShapeVerticalBorders(s, a, true, false);
        break;
      case 4:
        FillShapeVerticalBorders(s, a, false, true);
        break;
      case 5:
        FillShapeVerticalBorders(s, a, true, true);
        break;
      case 6:
        FillShapeHorizontalBorders(s, a, true, false);
        break;
      case 7:
        FillShapeHorizontalBorders(s, a, false, true);
        break;
      case 8:
        FillShapeHorizontalBorders(s, a, true, true);
        break;
      default:
        break;
    }
  };

  // Types 1 and 9 need a corner size and the other types a border wider than 1 to get their own
  // drawing; type 0 never does. A type 2 shape with border width 1 therefore gets a plain outline.
  const bool special = type != 0 && ((type == 1 || type == 9) ? o > 0 : u > 1);
  if (!special) {
    fillStep();
    if (!border) return;
    if (type >= 3 && type <= 8) {
      typeStrips();
    } else if (u > 1) {
      FillShapeVerticalBorders(s, 0, true, true);
      // The vertical strips already run the full height, so these are inset by the border width; a
      // translucent colour would otherwise be laid twice over the corners.
      FillShapeHorizontalBorders(s, s.borderWidth, true, true);
    } else {
      Rectangle(Rect(l, t, r, b), s.borderColor, s.borderMode);
    }
    return;
  }

  // Cut corners, for borders thinner than the corner size. Wide borders are built from filled
  // pieces, and a border of 1 or less is a single closed line.
  if (type == 9 && u < o) {
    YPointArray points;
    const auto polygon = [&](std::initializer_list<YPoint> corners, YColor colour, YBlendMode mode) {
      // One array serves all the polygons, so the corners of the previous one must go first.
      points.Clear(false, false);
      for (const YPoint& p : corners) points.Add(p);
      FillPolygon(points, colour, mode, YPoint{0, 0});
    };
    if (u > 1) {
      if (fill)
        polygon({Point(l + u, t + o), Point(l + u, b - o), Point(l + o, b - u), Point(r - o, b - u),
                 Point(r - u + 1, b - o), Point(r - u + 1, t + o), Point(r - o, t + u - 1),
                 Point(l + o, t + u - 1)},
                s.fillColor, s.fillMode);
      if (border) {
        polygon(
            {Point(l, t + o), Point(l + u, t + o), Point(l + o + 1, t + u), Point(l + o + 1, t)},
            s.borderColor, s.borderMode);
        polygon({Point(l, b - o - 1), Point(l + u, b - o - 1), Point(l + o + 1, b - u),
                 Point(l + o + 1, b)},
                s.borderColor, s.borderMode);
        polygon(
            {Point(r, b - o - 1), Point(r - u, b - o - 1), Point(r - o, b - u), Point(r - o, b)},
            s.borderColor, s.borderMode);
        polygon({Point(r, t + o), Point(r - u, t + o), Point(r - o, t + u), Point(r - o, t)},
                s.borderColor, s.borderMode);
        // With a corner size of 8 the straight strips start 9 pixels in from each corner, next to
        // the slanted pieces drawn above.
        const int32_t a = Held(o + 1);
        FillShapeVerticalBorders(s, a, true, true);
        FillShapeHorizontalBorders(s, a, true, true);
      }
      return;
    }
    const YPoint octagon[] = {Point(l, t + o), Point(l, b - o), Point(l + o, b), Point(r - o, b),
                              Point(r, b - o), Point(r, t + o), Point(r - o, t), Point(l + o, t)};
    for (const YPoint& p : octagon) points.Add(p);
    if (fill) FillPolygon(points, s.fillColor, s.fillMode, YPoint{0, 0});
    if (border) {
      // The first corner is added again to lead the line back to its start. It comes after the
      // fill, which takes the eight corners alone.
      points.Add(octagon[0]);
      PolyLine(points, YPen{s.borderColor, 1, s.borderMode}, YPoint{0, 0});
    }
    return;
  }

  if (type == 1) {
    const YRect rect = Rect(l, t, r, b);
    // Unlike fillStep this covers the whole rectangle, and the outline is then drawn over its
    // edge.
    if (fill) FillRoundRectangle(rect, s.cornerSize, s.fillColor, s.fillMode);
    if (border) RoundRectangle(rect, s.cornerSize, s.borderColor, s.borderMode);
    return;
  }

  fillStep();
  if (!border) return;
  switch (type) {
    case 2: {
      // Each corner is a circle cut down to its square, which leaves a quarter: at corner (0,0)
      // with border width 4 the square is 0 to 3 both ways and the centre is (4,4). Both arrays
      // run top left, bottom left, bottom right, top right and must keep the same order.
      const YRect squares[] = {Rect(l, t, l + u - 1, t + u - 1), Rect(l, b - u + 1, l + u - 1, b),
                               Rect(r - u + 1, b - u + 1, r, b), Rect(r - u + 1, t, r, t + u - 1)};
      const YPoint centres[] = {Point(l + u, t + u), Point(l + u, b - u), Point(r - u, b - u),
                                Point(r - u, t + u)};
      {
        // The guard's block ends before the strips are drawn, because they lie outside the corner
        // squares.
        YClipGuard guard(*this, squares[0], true);
        for (int i = 0; i < 4; ++i) {
          if (i > 0) guard.SetRect(squares[i], true);
          if (!guard.IsEmpty()) FillCircle(centres[i], s.borderWidth, s.borderColor, s.borderMode);
        }
      }
      FillShapeVerticalBorders(s, s.borderWidth, true, true);
      FillShapeHorizontalBorders(s, s.borderWidth, true, true);
      return;
    }
    case 10: {
      // Only the steps that can meet the clip are drawn: a hostile border width would
      // otherwise ask for billions of rows.
      const YRect clip = GetClipRect();
      const auto row = [&](int64_t x1, int64_t x2, int64_t y) {
        // A step may be visited for just one of its two rows, so each row is tested by itself.
        if (y < clip.top || y > clip.bottom) return;
        // In a shape narrower than two borders the ends cross over: with l 0, r 4 and u 4 step 0
        // runs from 3 to 0 and is drawn as 0 to 3.
        FillRectangle(Rect(std::min(x1, x2), y, std::max(x1, x2), y), s.borderColor, s.borderMode);
      };
      const auto steps = [&](int64_t first, int64_t last) {
        first = std::max<int64_t>(first, 0);
        last = std::min<int64_t>(last, u - 1);
        // Each step is wider than the last by a pixel on either side: with l 0, r 20 and u 4 step
        // 0 spans 3 to 16 and step 1 spans 2 to 17. The bottom rows mirror the top ones.
        for (int64_t k = first; k <= last; ++k) {
          row(l + u - 1 - k, r - u + k, t + k);
          row(l + u - 1 - k, r - u + k, b - k);
        }
      };
      // The steps whose top row or whose bottom row is inside the clip, each visited once.
      const int64_t topFirst = clip.top - t, topLast = int64_t{clip.bottom} - t;
      const int64_t bottomFirst = b - clip.bottom, bottomLast = b - int64_t{clip.top};
      // Ranges that overlap or touch are walked as one. With t 0, b 99 and clip rows 0 to 49 they
      // are 0 to 49 and 50 to 99, giving one run of 0 to 99.
      if (std::max(topFirst, bottomFirst) <= std::min(topLast, bottomLast) + 1) {
        steps(std::min(topFirst, bottomFirst), std::max(topLast, bottomLast));
      } else {
        // Separate ranges get a run each, which skips the gap between them: clip rows 0 to 9 of
        // that shape give steps 0 to 9 and 90 to 99.
        steps(std::min(topFirst, bottomFirst), std::min(topLast, bottomLast));
        steps(std::max(topFirst, bottomFirst), std::max(topLast, bottomLast));
      }
      // The stepped rows reach across the shape, so only the sides between them are left to draw.
      FillShapeVerticalBorders(s, s.borderWidth, true, true);
      return;
    }
    default:
      // Types 3 to 8 with a border wider than 1 arrive here and get the same strips as the thin
      // ones above.
      typeStrips();
      return;
  }
}
