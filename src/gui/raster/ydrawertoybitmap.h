#pragma once
// The software drawer: every drawing operation writes 32-bit pixels of one target bitmap on
// the processor, in one of the 26 blend modes. Windows without an OpenGL context paint
// their back buffer through it, and off-screen images are drawn with it. The clip rectangle
// lives in the target bitmap, so every drawer bound to one bitmap shares it.
#include "gui/draw/ydrawer.h"
#include "gui/image/yalphamask.h"
#include "gui/image/ybitmap.h"

class YDrawerToYBitmap : public YDrawer {
 public:
  YDrawerToYBitmap() = default;
  explicit YDrawerToYBitmap(YBitmap* target) : target_(target) {}

  YBitmap* GetTarget() const { return target_; }
  // Binds the bitmap drawn into (not owned) and starts a new line sequence.
  void SetTarget(YBitmap* target) {
    target_ = target;
    lineSequenceCount_ = 0;
  }

  YDRAWER_BLEND_MODE_FORMS;
  int32_t GetWidth() override;
  int32_t GetHeight() override;
  // Without a target the clip is empty and every drawing operation draws nothing.
  YRect GetClipRect() override;
  void SetClipRect(YRect clip) override;

  void PatBlt(YRect dest, const YBitmap* pattern, YRect source, uint8_t alpha,
              int32_t mode) override;
  void BitBlt(YRect dest, const YBitmap* bitmap, YPoint source, uint8_t alpha,
              int32_t mode) override;
  void AlphaMask(YRect dest, const YAlphaMask* mask, YPoint source, YColor colour,
                 int32_t mode) override;
  void StretchBlt(YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                  int32_t mode) override;
  void StretchBltH(YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                   int32_t mode) override;
  void StretchBltV(YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                   int32_t mode) override;
  void RotatedBlt(YRect dest, const YBitmap* bitmap, YRect source, float angle, uint8_t alpha,
                  int32_t mode) override;
  void StretchBltArc(YRect dest, const YBitmap* bitmap, YRect source, double angle1, double angle2,
                     uint8_t alpha, int32_t mode) override;
  void AlignedTextOut(YFont* font, YRect rect, const YString& text, uint8_t flags, YColor colour,
                      int32_t mode) override;
  void LineTo(YPoint point, YPen pen) override;
  void Line(YPoint from, YPoint to, YPen pen) override;
  void LineToF(YPointF point, YPen pen) override;
  void Line(YPointF from, YPointF to, YPen pen) override;
  void EndLineToF() override;
  void Rectangle(YRect rect, YColor colour, int32_t mode) override;
  void FillRectangle(YRect rect, YColor colour, int32_t mode) override;
  void FillRectangleGradient(YRect rect, YColor from, YColor to, int32_t direction,
                             int32_t mode) override;
  void RoundRectangle(YRect rect, int32_t radius, YColor colour, int32_t mode) override;
  void FillRoundRectangle(YRect rect, int32_t radius, YColor colour, int32_t mode) override;
  void Circle(YPoint centre, int32_t radius, YColor colour, int32_t mode) override;
  void FillCircle(YPoint centre, int32_t radius, YColor colour, int32_t mode) override;
  void FillTriangle(YPoint a, YPoint b, YPoint c, YColor colour, int32_t mode) override;
  void PolyLine(YPointArray& points, YPen pen, YPoint offset) override;
  void PolyLineF(YPointFArray& points, YPen pen, YPoint offset) override;
  void FillPolygon(YPointArray& points, YColor colour, int32_t mode, YPoint offset) override;
  void FillPolygon(YPointFArray& points, YColor colour, int32_t mode, YPoint offset) override;
  void PaintHorizontalPolyLine(YPointFArray& points, YPen pen, YPoint offset) override;
  void PaintHorizontalGraph(YPointFArray& points, int32_t baseline, YGraphFill* fill, int32_t mode,
                            YPoint offset) override;
  void PaintHorizontalIntervalGraph(YPointFArray& upper, YPointFArray& lower, YColor colour,
                                    int32_t mode, YPoint offset) override;
  void SetPixel(YPoint point, YColor colour) override;

 private:
  // A 32-bit target to draw into, or null when there is none.
  YBitmap* Drawable() const;

  YBitmap* target_ = nullptr;
  int32_t lineSequenceCount_ = 0;
};
