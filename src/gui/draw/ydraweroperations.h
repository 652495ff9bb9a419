/*
 * Holds a table of signatures that produces no code until a user supplies a macro for X and
 * expands the list with it. Each entry carries the result, name and parameters needed to write an
 * override, and two ready argument lists for the call inside it: one passes the values on as they
 * came, the other wraps the coordinates in M. The kind lets the user's macro treat groups of
 * entries differently, for instance forward one group and leave another to the base class.
 * Parameter and argument names are tied together within an entry, so both lists compile only
 * inside a function declared with that entry's own parameters.
 */
#pragma once
// The virtual operations of YDrawer as one list, so that drawers which only pass calls on
// (recording, moving by an offset, answering style questions) are generated from it and
// cannot miss one. The destructor (slot 0) is each class's own.
//
// X(kind, result, name, (parameters), (arguments), (arguments moved by the offset))
//   kind Size:  GetWidth, GetHeight
//   kind Look:  the style questions
//   kind Clip:  the clip rectangle
//   kind Draw:  drawing that a moving drawer shifts by its offset (M(v) moves v)
//   kind Base:  forms that YDrawer's own implementation already maps onto a Draw operation
#include "gui/draw/ydrawer.h"

// M must be defined wherever the moved list is used and must accept YRect, YRectF, YPoint and
// YPointF. Source rectangles stay unmoved because they address the bitmap; point arrays are
// references to the caller's data, so their offset moves instead. Base entries stay unmoved
// because the Draw operation they reach applies the shift: with offset 10, a BitBlt2 at 5 arrives
// at 15, and moving it here too would give 25. SetClipRect's list is also unmoved, so shifting a
// clip is left to the user. StretchBlt, Line and FillPolygon occur twice as overloads, so names
// alone are not unique.
#define YDRAWER_OPERATIONS(X)                                                                       \
  X(Size, int32_t, GetWidth, (), (), ())                                                            \
  X(Size, int32_t, GetHeight, (), (), ())                                                           \
  X(Look, YAlphaMask*, GetIcon, (int32_t id), (id), (id))                                           \
  X(Look, YBitmap*, GetBitmap, (int32_t id), (id), (id))                                            \
  X(Look, YFont*, GetFont, (int32_t id), (id), (id))                                                \
  X(Look, YColor, GetColor, (int32_t id), (id), (id))                                               \
  X(Look, YColor, AdjustColor, (YColor color), (color), (color))                                    \
  X(Look, int32_t, GetMetric, (int32_t index), (index), (index))                                    \
  X(Look, int32_t, ScaleX, (int32_t units), (units), (units))                                       \
  X(Look, int32_t, ScaleY, (int32_t units), (units), (units))                                       \
  X(Look, YVisualState, GetState, (), (), ())                                                       \
  X(Look, void, SetState, (YVisualState state), (state), (state))                                   \
  X(Clip, YRect, GetClipRect, (), (), ())                                                           \
  X(Clip, void, SetClipRect, (YRect clip), (clip), (clip))                                          \
  X(Draw, void, PatBlt,                                                                             \
    (YRect dest, const YBitmap* pattern, YRect source, uint8_t alpha, int32_t mode),                \
    (dest, pattern, source, alpha, mode), (M(dest), pattern, source, alpha, mode))                  \
  X(Draw, void, BitBlt, (YRect dest, const YBitmap* bitmap, YPoint source, uint8_t alpha,           \
                         int32_t mode),                                                             \
    (dest, bitmap, source, alpha, mode), (M(dest), bitmap, source, alpha, mode))                    \
  X(Draw, void, AlphaMask,                                                                          \
    (YRect dest, const YAlphaMask* mask, YPoint source, YColor colour, int32_t mode),               \
    (dest, mask, source, colour, mode), (M(dest), mask, source, colour, mode))                      \
  X(Draw, void, StretchBlt,                                                                         \
    (YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha, int32_t mode),                 \
    (dest, bitmap, source, alpha, mode), (M(dest), bitmap, source, alpha, mode))                    \
  X(Draw, void, StretchBlt,                                                                         \
    (YRectF dest, const YBitmap* bitmap, YRect source, uint8_t alpha, int32_t mode),                \
    (dest, bitmap, source, alpha, mode), (M(dest), bitmap, source, alpha, mode))                    \
  X(Base, void, AlphaMask2,                                                                         \
    (YRect dest, const YAlphaMask* mask, YPoint source, YColor colour, int32_t mode),               \
    (dest, mask, source, colour, mode), (dest, mask, source, colour, mode))                         \
  X(Base, void, BitBlt2, (YRect dest, const YBitmap* bitmap, YPoint source, uint8_t alpha,          \
                          int32_t mode),                                                            \
    (dest, bitmap, source, alpha, mode), (dest, bitmap, source, alpha, mode))                       \
  X(Draw, void, StretchBltH,                                                                        \
    (YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha, int32_t mode),                 \
    (dest, bitmap, source, alpha, mode), (M(dest), bitmap, source, alpha, mode))                    \
  X(Draw, void, StretchBltV,                                                                        \
    (YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha, int32_t mode),                 \
    (dest, bitmap, source, alpha, mode), (M(dest), bitmap, source, alpha, mode))                    \
  X(Draw, void, RotatedBlt,                                                                         \
    (YRect dest, const YBitmap* bitmap, YRect source, float angle, uint8_t alpha, int32_t mode),    \
    (dest, bitmap, source, angle, alpha, mode), (M(dest), bitmap, source, angle, alpha, mode))      \
  X(Draw, void, StretchBltArc,                                                                      \
    (YRect dest, const YBitmap* bitmap, YRect source, double angle1, double angle2, uint8_t alpha,  \
     int32_t mode),                                                                                 \
    (dest, bitmap, source, angle1, angle2, alpha, mode),                                            \
    (M(dest), bitmap, source, angle1, angle2, alpha, mode))                                         \
  X(Draw, void, AlignedTextOut,                                                                     \
    (YFont * font, YRect rect, const YString& text, uint8_t flags, YColor colour, int32_t mode),    \
    (font, rect, text, flags, colour, mode), (font, M(rect), text, flags, colour, mode))            \
  X(Draw, void, LineTo, (YPoint point, YPen pen), (point, pen), (M(point), pen))                    \
  X(Draw, void, Line, (YPoint from, YPoint to, YPen pen), (from, to, pen), (M(from), M(to), pen))   \
  X(Draw, void, LineToF, (YPointF point, YPen pen), (point, pen), (M(point), pen))                  \
  X(Draw, void, Line, (YPointF from, YPointF to, YPen pen), (from, to, pen),                        \
    (M(from), M(to), pen))                                                                          \
  X(Draw, void, EndLineToF, (), (), ())                                                             \
  X(Draw, void, Rectangle, (YRect rect, YColor colour, int32_t mode), (rect, colour, mode),         \
    (M(rect), colour, mode))                                                                        \
  X(Draw, void, FillRectangle, (YRect rect, YColor colour, int32_t mode), (rect, colour, mode),     \
    (M(rect), colour, mode))                                                                        \
  X(Draw, void, FillRectangleGradient,                                                              \
    (YRect rect, YColor from, YColor to, int32_t direction, int32_t mode),                          \
    (rect, from, to, direction, mode), (M(rect), from, to, direction, mode))                        \
  X(Draw, void, RoundRectangle, (YRect rect, int32_t radius, YColor colour, int32_t mode),          \
    (rect, radius, colour, mode), (M(rect), radius, colour, mode))                                  \
  X(Draw, void, FillRoundRectangle, (YRect rect, int32_t radius, YColor colour, int32_t mode),      \
    (rect, radius, colour, mode), (M(rect), radius, colour, mode))                                  \
  X(Draw, void, Circle, (YPoint centre, int32_t radius, YColor colour, int32_t mode),               \
    (centre, radius, colour, mode), (M(centre), radius, colour, mode))                              \
  X(Draw, void, FillCircle, (YPoint centre, int32_t radius, YColor colour, int32_t mode),           \
    (centre, radius, colour, mode), (M(centre), radius, colour, mode))                              \
  X(Draw, void, FillTriangle, (YPoint a, YPoint b, YPoint c, YColor colour, int32_t mode),          \
    (a, b, c, colour, mode), (M(a), M(b), M(c), colour, mode))                                      \
  X(Draw, void, PolyLine, (YPointArray & points, YPen pen, YPoint offset), (points, pen, offset),   \
    (points, pen, M(offset)))                                                                       \
  X(Draw, void, PolyLineF, (YPointFArray & points, YPen pen, YPoint offset),                        \
    (points, pen, offset), (points, pen, M(offset)))                                                \
  X(Draw, void, FillPolygon, (YPointArray & points, YColor colour, int32_t mode, YPoint offset),    \
    (points, colour, mode, offset), (points, colour, mode, M(offset)))                              \
  X(Draw, void, FillPolygon, (YPointFArray & points, YColor colour, int32_t mode, YPoint offset),   \
    (points, colour, mode, offset), (points, colour, mode, M(offset)))                              \
  X(Draw, void, PaintHorizontalPolyLine, (YPointFArray & points, YPen pen, YPoint offset),          \
    (points, pen, offset), (points, pen, M(offset)))                                                \
  X(Draw, void, PaintHorizontalGraph,                                                               \
    (YPointFArray & points, int32_t baseline, YGraphFill * fill, int32_t mode, YPoint offset),      \
    (points, baseline, fill, mode, offset), (points, baseline, fill, mode, M(offset)))              \
  X(Draw, void, PaintHorizontalIntervalGraph,                                                       \
    (YPointFArray & upper, YPointFArray & lower, YColor colour, int32_t mode, YPoint offset),       \
    (upper, lower, colour, mode, offset), (upper, lower, colour, mode, M(offset)))                  \
  X(Draw, void, SetPixel, (YPoint point, YColor colour), (point, colour), (M(point), colour))
