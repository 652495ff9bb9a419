#pragma once
// The drawing surface through which every window, control, caption and graph paints, and
// which also answers a painter's questions about its style. The 48 virtual operations keep
// one fixed order in every implementation: the software drawer (gui/raster) and the OpenGL
// drawer implement them all.
#include <cstdint>

#include "core/ystring.h"
#include "gui/draw/yblendmode.h"
#include "plugin/ygeometry.h"

class YAlphaMask;
class YBitmap;
class YFont;
class YGraphFill;
struct YSize;
struct YStyleShape;

// The line style: the software rasterizer draws every line one pixel wide and reads only the
// colour and the mode.
struct YPen {
  YColor color = 0xFF000000u;
  int32_t width = 1;
  YBlendMode mode = YBlendMode::AlphaBlend;
};

// Every name of the drawing operations that has a form taking YBlendMode: a drawer that
// overrides one of them puts this in its class so that its override does not hide the form.
#define YDRAWER_BLEND_MODE_FORMS                                                               \
  using YDrawer::PatBlt;                                                                       \
  using YDrawer::BitBlt;                                                                       \
  using YDrawer::AlphaMask;                                                                    \
  using YDrawer::StretchBlt;                                                                   \
  using YDrawer::AlphaMask2;                                                                   \
  using YDrawer::BitBlt2;                                                                      \
  using YDrawer::StretchBltH;                                                                  \
  using YDrawer::StretchBltV;                                                                  \
  using YDrawer::RotatedBlt;                                                                   \
  using YDrawer::StretchBltArc;                                                                \
  using YDrawer::AlignedTextOut;                                                               \
  using YDrawer::Rectangle;                                                                    \
  using YDrawer::FillRectangle;                                                                \
  using YDrawer::FillRectangleGradient;                                                        \
  using YDrawer::RoundRectangle;                                                               \
  using YDrawer::FillRoundRectangle;                                                           \
  using YDrawer::Circle;                                                                       \
  using YDrawer::FillCircle;                                                                   \
  using YDrawer::FillTriangle;                                                                 \
  using YDrawer::FillPolygon;                                                                  \
  using YDrawer::PaintHorizontalGraph;                                                         \
  using YDrawer::PaintHorizontalIntervalGraph

// The visual state a painted control reports: 1 enabled, 2 focused, 4 hot, 8 pressed.
using YVisualState = uint8_t;

class YDrawer {
 public:
  YDrawer() = default;
  YDrawer(const YDrawer&) = delete;
  YDrawer& operator=(const YDrawer&) = delete;
  virtual ~YDrawer();  // 0

  virtual int32_t GetWidth() = 0;   // 1
  virtual int32_t GetHeight() = 0;  // 2

  // Style questions: the window drawers pass them to their parent drawer; control drawers
  // answer from their style. Without a parent the answers are null, 0 and the colour as given.
  virtual YAlphaMask* GetIcon(int32_t id);    // 3
  virtual YBitmap* GetBitmap(int32_t id);     // 4
  virtual YFont* GetFont(int32_t id);         // 5
  virtual YColor GetColor(int32_t id);        // 6
  virtual YColor AdjustColor(YColor color);   // 7
  virtual int32_t GetMetric(int32_t index);   // 8
  virtual int32_t ScaleX(int32_t size);       // 9
  virtual int32_t ScaleY(int32_t size);       // 10
  virtual YVisualState GetState();            // 11
  virtual void SetState(YVisualState state);  // 12

  virtual YRect GetClipRect() = 0;           // 13
  virtual void SetClipRect(YRect clip) = 0;  // 14

  virtual void PatBlt(YRect dest, const YBitmap* pattern, YRect source, uint8_t alpha,
                      int32_t mode) = 0;  // 15
  virtual void BitBlt(YRect dest, const YBitmap* bitmap, YPoint source, uint8_t alpha,
                      int32_t mode) = 0;  // 16
  virtual void AlphaMask(YRect dest, const YAlphaMask* mask, YPoint source, YColor colour,
                         int32_t mode) = 0;  // 17
  virtual void StretchBlt(YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                          int32_t mode) = 0;  // 18
  // Rounds the corners to the nearest integers, halves to even, and draws as operation 18.
  virtual void StretchBlt(YRectF dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                          int32_t mode);  // 19
  virtual void AlphaMask2(YRect dest, const YAlphaMask* mask, YPoint source, YColor colour,
                          int32_t mode);  // 20
  virtual void BitBlt2(YRect dest, const YBitmap* bitmap, YPoint source, uint8_t alpha,
                       int32_t mode);  // 21
  virtual void StretchBltH(YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                           int32_t mode) = 0;  // 22
  virtual void StretchBltV(YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                           int32_t mode) = 0;  // 23
  virtual void RotatedBlt(YRect dest, const YBitmap* bitmap, YRect source, float angle,
                          uint8_t alpha, int32_t mode) = 0;  // 24
  virtual void StretchBltArc(YRect dest, const YBitmap* bitmap, YRect source, double angle1,
                             double angle2, uint8_t alpha, int32_t mode) = 0;  // 25
  virtual void AlignedTextOut(YFont* font, YRect rect, const YString& text, uint8_t flags,
                              YColor colour, int32_t mode) = 0;             // 26
  virtual void LineTo(YPoint point, YPen pen) = 0;                          // 27
  virtual void Line(YPoint from, YPoint to, YPen pen) = 0;                  // 28
  virtual void LineToF(YPointF point, YPen pen) = 0;                        // 29
  virtual void Line(YPointF from, YPointF to, YPen pen) = 0;                // 30
  virtual void EndLineToF() = 0;                                            // 31
  virtual void Rectangle(YRect rect, YColor colour, int32_t mode) = 0;      // 32
  virtual void FillRectangle(YRect rect, YColor colour, int32_t mode) = 0;  // 33
  virtual void FillRectangleGradient(YRect rect, YColor from, YColor to, int32_t direction,
                                     int32_t mode) = 0;                                      // 34
  virtual void RoundRectangle(YRect rect, int32_t radius, YColor colour, int32_t mode) = 0;  // 35
  virtual void FillRoundRectangle(YRect rect, int32_t radius, YColor colour,
                                  int32_t mode) = 0;                                         // 36
  virtual void Circle(YPoint centre, int32_t radius, YColor colour, int32_t mode) = 0;       // 37
  virtual void FillCircle(YPoint centre, int32_t radius, YColor colour, int32_t mode) = 0;   // 38
  virtual void FillTriangle(YPoint a, YPoint b, YPoint c, YColor colour, int32_t mode) = 0;  // 39
  virtual void PolyLine(YPointArray& points, YPen pen, YPoint offset) = 0;                   // 40
  virtual void PolyLineF(YPointFArray& points, YPen pen, YPoint offset) = 0;                 // 41
  virtual void FillPolygon(YPointArray& points, YColor colour, int32_t mode,
                           YPoint offset) = 0;  // 42
  virtual void FillPolygon(YPointFArray& points, YColor colour, int32_t mode,
                           YPoint offset) = 0;                                              // 43
  virtual void PaintHorizontalPolyLine(YPointFArray& points, YPen pen, YPoint offset) = 0;  // 44
  virtual void PaintHorizontalGraph(YPointFArray& points, int32_t baseline, YGraphFill* fill,
                                    int32_t mode, YPoint offset) = 0;  // 45
  virtual void PaintHorizontalIntervalGraph(YPointFArray& upper, YPointFArray& lower, YColor colour,
                                            int32_t mode,
                                            YPoint offset) = 0;  // 46
  virtual void SetPixel(YPoint point, YColor colour) = 0;        // 47

  // The operations above with the mode named: each passes the mode's value on, so every
  // drawer implements the int32 form alone. A drawer that overrides one of them brings
  // these back into view with YDRAWER_BLEND_MODE_FORMS.
  void PatBlt(YRect dest, const YBitmap* pattern, YRect source, uint8_t alpha, YBlendMode mode) {
    PatBlt(dest, pattern, source, alpha, BlendModeValue(mode));
  }
  void BitBlt(YRect dest, const YBitmap* bitmap, YPoint source, uint8_t alpha, YBlendMode mode) {
    BitBlt(dest, bitmap, source, alpha, BlendModeValue(mode));
  }
  void AlphaMask(YRect dest, const YAlphaMask* mask, YPoint source, YColor colour,
                 YBlendMode mode) {
    AlphaMask(dest, mask, source, colour, BlendModeValue(mode));
  }
  void StretchBlt(YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                  YBlendMode mode) {
    StretchBlt(dest, bitmap, source, alpha, BlendModeValue(mode));
  }
  void StretchBlt(YRectF dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                  YBlendMode mode) {
    StretchBlt(dest, bitmap, source, alpha, BlendModeValue(mode));
  }
  void AlphaMask2(YRect dest, const YAlphaMask* mask, YPoint source, YColor colour,
                  YBlendMode mode) {
    AlphaMask2(dest, mask, source, colour, BlendModeValue(mode));
  }
  void BitBlt2(YRect dest, const YBitmap* bitmap, YPoint source, uint8_t alpha, YBlendMode mode) {
    BitBlt2(dest, bitmap, source, alpha, BlendModeValue(mode));
  }
  void StretchBltH(YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                   YBlendMode mode) {
    StretchBltH(dest, bitmap, source, alpha, BlendModeValue(mode));
  }
  void StretchBltV(YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                   YBlendMode mode) {
    StretchBltV(dest, bitmap, source, alpha, BlendModeValue(mode));
  }
  void RotatedBlt(YRect dest, const YBitmap* bitmap, YRect source, float angle, uint8_t alpha,
                  YBlendMode mode) {
    RotatedBlt(dest, bitmap, source, angle, alpha, BlendModeValue(mode));
  }
  void StretchBltArc(YRect dest, const YBitmap* bitmap, YRect source, double angle1,
                     double angle2, uint8_t alpha, YBlendMode mode) {
    StretchBltArc(dest, bitmap, source, angle1, angle2, alpha, BlendModeValue(mode));
  }
  void AlignedTextOut(YFont* font, YRect rect, const YString& text, uint8_t flags, YColor colour,
                      YBlendMode mode) {
    AlignedTextOut(font, rect, text, flags, colour, BlendModeValue(mode));
  }
  void Rectangle(YRect rect, YColor colour, YBlendMode mode) {
    Rectangle(rect, colour, BlendModeValue(mode));
  }
  void FillRectangle(YRect rect, YColor colour, YBlendMode mode) {
    FillRectangle(rect, colour, BlendModeValue(mode));
  }
  void FillRectangleGradient(YRect rect, YColor from, YColor to, int32_t direction,
                             YBlendMode mode) {
    FillRectangleGradient(rect, from, to, direction, BlendModeValue(mode));
  }
  void RoundRectangle(YRect rect, int32_t radius, YColor colour, YBlendMode mode) {
    RoundRectangle(rect, radius, colour, BlendModeValue(mode));
  }
  void FillRoundRectangle(YRect rect, int32_t radius, YColor colour, YBlendMode mode) {
    FillRoundRectangle(rect, radius, colour, BlendModeValue(mode));
  }
  void Circle(YPoint centre, int32_t radius, YColor colour, YBlendMode mode) {
    Circle(centre, radius, colour, BlendModeValue(mode));
  }
  void FillCircle(YPoint centre, int32_t radius, YColor colour, YBlendMode mode) {
    FillCircle(centre, radius, colour, BlendModeValue(mode));
  }
  void FillTriangle(YPoint a, YPoint b, YPoint c, YColor colour, YBlendMode mode) {
    FillTriangle(a, b, c, colour, BlendModeValue(mode));
  }
  void FillPolygon(YPointArray& points, YColor colour, YBlendMode mode, YPoint offset) {
    FillPolygon(points, colour, BlendModeValue(mode), offset);
  }
  void FillPolygon(YPointFArray& points, YColor colour, YBlendMode mode, YPoint offset) {
    FillPolygon(points, colour, BlendModeValue(mode), offset);
  }
  void PaintHorizontalGraph(YPointFArray& points, int32_t baseline, YGraphFill* fill,
                            YBlendMode mode, YPoint offset) {
    PaintHorizontalGraph(points, baseline, fill, BlendModeValue(mode), offset);
  }
  void PaintHorizontalIntervalGraph(YPointFArray& upper, YPointFArray& lower, YColor colour,
                                    YBlendMode mode, YPoint offset) {
    PaintHorizontalIntervalGraph(upper, lower, colour, BlendModeValue(mode), offset);
  }

  // Paints the image into the target so that it fits: shrunk keeping its proportions when
  // the target is too small, never enlarged but in a direction asked to fill (0x04 full
  // width, 0x20 full height), placed left 0x01, right 0x02, top 0x08, bottom 0x10, else
  // centred. The image's width and height give its extents, or (a negative value) the
  // source rectangle does. Copied unscaled when it keeps its size, else stretched; returns the painted
  // rectangle, (0, 0, -1, -1) when nothing is painted.
  YRect PaintAlignedBitmap(YRect target, const YBitmap* image, YRect source, uint8_t align,
                           uint8_t opacity, int32_t mode, int32_t imageWidth,
                           int32_t imageHeight);
  // The mask placed as PaintAlignedBitmap places a bitmap, drawn in the colour: unscaled
  // through operation 20, else its coloured bitmap stretched.
  YRect PaintAlignedMask(YRect target, YAlphaMask* mask, YRect source, uint8_t align,
                         YColor colour, int32_t mode, int32_t imageWidth, int32_t imageHeight);
  YRect PaintAlignedBitmap(YRect target, const YBitmap* image, YRect source, uint8_t align,
                           uint8_t opacity, YBlendMode mode, int32_t imageWidth,
                           int32_t imageHeight) {
    return PaintAlignedBitmap(target, image, source, align, opacity, BlendModeValue(mode), imageWidth,
                              imageHeight);
  }
  YRect PaintAlignedMask(YRect target, YAlphaMask* mask, YRect source, uint8_t align,
                         YColor colour, YBlendMode mode, int32_t imageWidth, int32_t imageHeight) {
    return PaintAlignedMask(target, mask, source, align, colour, BlendModeValue(mode), imageWidth,
                            imageHeight);
  }
  // Text through operation 26 at the drawer's origin (rect is moved by it), behind it the
  // text shadow one pixel right and down in the inverted colour for fonts above 10 pixels.
  // Returns 0 when nothing was drawn (no alpha, no face, or an exception, which never
  // leaves), else 1.
  static int32_t AlignedTextOut(YDrawer& drawer, YFont* font, YRect& rect, const YString& text,
                                uint8_t flags, YColor colour, int32_t mode);
  static int32_t AlignedTextOut(YDrawer& drawer, YFont* font, YRect& rect, const YString& text,
                                uint8_t flags, YColor colour, YBlendMode mode) {
    return AlignedTextOut(drawer, font, rect, text, flags, colour, BlendModeValue(mode));
  }
  // Skin bitmaps placed by the operations above, so they draw alike on every drawer.
  // Layout flags of a part: 0 stretched both ways, 1 stretched downwards with the columns
  // repeated, 2 stretched across with the rows repeated, 3 tiled, bit 2 set left out; any
  // other value throws.
  //
  // The nine-part stretch: the borders (x the left and right, y the top and bottom width in
  // source pixels) keep their size times the scale, shrunk where the rectangle is too small;
  // returns the scale applied to them.
  double PaintBitmapLayout(YRect dest, const YBitmap* bitmap, YRect source, YPoint border,
                           uint8_t centreFlag, uint8_t topBottomFlag, uint8_t leftRightFlag,
                           uint8_t alpha, int32_t mode, double scale);
  void PaintBitmapPart(YRect dest, const YBitmap* bitmap, YRect source, uint8_t flag, uint8_t alpha,
                       int32_t mode);
  // The whole bitmap stretched to the size, centred on the point.
  void PaintBitmapCentred(YPoint centre, const YBitmap* bitmap, YSize size, uint8_t alpha,
                          int32_t mode);
  // The bitmap across the rectangle's width at its own aspect; the space below takes its last
  // repeatRows rows stretched, or the fill colour when there are none.
  void PaintBitmapFullWidth(YRect dest, const YBitmap* bitmap, int32_t repeatRows, YColor fill,
                            uint8_t alpha, int32_t mode);
  double PaintBitmapLayout(YRect dest, const YBitmap* bitmap, YRect source, YPoint border,
                           uint8_t centreFlag, uint8_t topBottomFlag, uint8_t leftRightFlag,
                           uint8_t alpha, YBlendMode mode, double scale) {
    return PaintBitmapLayout(dest, bitmap, source, border, centreFlag, topBottomFlag,
                             leftRightFlag, alpha, BlendModeValue(mode), scale);
  }
  void PaintBitmapPart(YRect dest, const YBitmap* bitmap, YRect source, uint8_t flag, uint8_t alpha,
                       YBlendMode mode) {
    PaintBitmapPart(dest, bitmap, source, flag, alpha, BlendModeValue(mode));
  }
  void PaintBitmapCentred(YPoint centre, const YBitmap* bitmap, YSize size, uint8_t alpha,
                          YBlendMode mode);
  void PaintBitmapFullWidth(YRect dest, const YBitmap* bitmap, int32_t repeatRows, YColor fill,
                            uint8_t alpha, YBlendMode mode) {
    PaintBitmapFullWidth(dest, bitmap, repeatRows, fill, alpha, BlendModeValue(mode));
  }

  // A style's shape record drawn through the operations above: the fill first, then the
  // border of its type.
  void PaintShape(const YStyleShape& shape);
  // Gradient kinds 0 to 7 of a style's fill (see YStyleShape); any other kind draws nothing.
  void FillGradientRect(YRect rect, YColor fill, YColor gradient, int32_t kind, int32_t mode);
  // The edge colour at both ends and the middle colour in the middle: halves one above the
  // other for direction 2, side by side for any other.
  void FillMirroredGradient(YRect rect, YColor edge, YColor middle, int32_t direction,
                            int32_t mode);
  // One FillRectangle per visible column (direction 1, first colour at the left) or row (any
  // other direction, first colour at the top); alpha fades like the colour bytes.
  void FillGradientLines(YRect rect, YColor first, YColor second, int32_t direction, int32_t mode);
  void FillGradientRect(YRect rect, YColor fill, YColor gradient, int32_t kind, YBlendMode mode) {
    FillGradientRect(rect, fill, gradient, kind, BlendModeValue(mode));
  }
  void FillMirroredGradient(YRect rect, YColor edge, YColor middle, int32_t direction,
                            YBlendMode mode) {
    FillMirroredGradient(rect, edge, middle, direction, BlendModeValue(mode));
  }
  void FillGradientLines(YRect rect, YColor first, YColor second, int32_t direction,
                         YBlendMode mode) {
    FillGradientLines(rect, first, second, direction, BlendModeValue(mode));
  }
  // The border strips of a shape, inset by a at their ends.
  void FillShapeVerticalBorders(const YStyleShape& shape, int32_t inset, bool left, bool right);
  void FillShapeHorizontalBorders(const YStyleShape& shape, int32_t inset, bool top, bool bottom);

  // The drawer the style questions go to; not owned.
  YDrawer* parent = nullptr;
  // Where this drawer's (0, 0) lies on the surface it draws on.
  YPoint origin;
  // A fixed surface size reported by drawers that show part of another surface; 0 for none.
  int32_t sizeWidth = 0;
  int32_t sizeHeight = 0;
  // Alpha of the shadow drawn behind text.
  uint8_t textShadow = 0;
};
