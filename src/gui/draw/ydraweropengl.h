#pragma once
// The drawer that paints a window with fixed-function OpenGL. Every frame is BeginFrame, the
// control tree's painting through the YDrawer operations, EndFrame; the frame is drawn into a
// framebuffer object when the context has them and copied to the window at the end. All
// contexts share their textures with one hidden global context, so an image's texture serves
// every window. Coordinates are the window's logical pixels, translated by half a pixel so
// that integer coordinates address pixel centres.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gui/draw/ydrawer.h"
#include "gui/image/yalphamask.h"

namespace platform::gl {
class Context;
}
class YOpenGLTexture;

class YDrawerOpenGL : public YDrawer {
 public:
  YDrawerOpenGL();
  ~YDrawerOpenGL() override;

  // A context of its own that draws off-screen, shared with the global context (made first
  // when there is none), then the window's OpenGL set-up. False with the reason in
  // GetLastError when the system cannot give one; the window then paints in software.
  bool CreateContext();
  // A GLX context on an X window (display is the connection's Display*), shared with a
  // hidden global context of that display.
  bool CreateWindowContext(void* display, unsigned long window);
  // The same with a context that the window system made for a window (shared with the global
  // context at its creation).
  bool AdoptContext(std::unique_ptr<platform::gl::Context> windowContext);
  void DestroyContext();
  bool HasContext() const { return context_ != nullptr; }
  const std::string& GetLastError() const { return lastError_; }
  // The global context of the process, made on first use; null with the reason in error.
  static platform::gl::Context* GlobalContext(std::string& error);
  // Frees every texture and the global context (the end of the process's OpenGL).
  static void ShutdownOpenGL();

  // One frame at the logical size; true when the whole window must be painted (the frame's
  // pixels did not survive from the last one).
  bool BeginFrame(int32_t width, int32_t height, double scaleX = 1.0, double scaleY = 1.0);
  // What EndFrame lays over the whole frame, blended, to show the window is inactive (the
  // window's style's dimming colour); alpha 0, as it starts, lays nothing.
  void SetInactiveOverlay(YColor colour) { overlay_ = colour; }
  void EndFrame();
  // 0 no framebuffer object, 1 its texture kept its size and pixels, 2 it was made anew.
  int32_t UpdateFramebuffer();
  // The frame's pixels, top row first, alpha 255.
  void GetScreenShot(YBitmap& bitmap);
  bool UsesFramebuffer() const { return framebuffer_ != 0; }

  // The textures of the blits (see YOpenGLTexture); source may be rewritten to the whole of
  // a child texture.
  YOpenGLTexture* GetBitmapTexture(const YBitmap* bitmap, YRect& source, bool repeat);
  YOpenGLTexture* GetAlphaMaskTexture(const YAlphaMask* mask);
  void PaintGLTexture(YRect dest, YRect source, YOpenGLTexture* texture, int32_t mode);
  void PaintGLTexture(YRectF dest, YRect source, YOpenGLTexture* texture, int32_t mode);
  static void SelectBlendFunction(int32_t mode);
  void ApplyPendingClip();
  bool IsClipPending() const { return clipPending_; }

  YDRAWER_BLEND_MODE_FORMS;
  int32_t GetWidth() override { return deviceWidth_; }
  int32_t GetHeight() override { return deviceHeight_; }
  YRect GetClipRect() override { return clip_; }
  void SetClipRect(YRect clip) override;

  void PatBlt(YRect dest, const YBitmap* pattern, YRect source, uint8_t alpha,
              int32_t mode) override;
  void BitBlt(YRect dest, const YBitmap* bitmap, YPoint source, uint8_t alpha,
              int32_t mode) override;
  void AlphaMask(YRect dest, const YAlphaMask* mask, YPoint source, YColor colour,
                 int32_t mode) override;
  void StretchBlt(YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                  int32_t mode) override;
  void StretchBlt(YRectF dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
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

  // The quarter-circle offsets of n points between the two ends (see the round shapes).
  void BuildQuarterArc(double radius, int32_t count, bool corner);
  // Unit normals of the polyline's joints times length, into the normal array.
  void ComputeLineNormals(const YPointFArray& points, double length);
  const std::vector<double>& QuarterA() const { return arcA_; }
  const std::vector<double>& QuarterB() const { return arcB_; }
  const std::vector<YPointF>& Normals() const { return normals_; }

 private:
  bool SetUpContext();
  void Prologue(YColor colour, int32_t mode);
  void ContinueLine(YPen pen);
  float* Vertices(int32_t count);
  void DrawVertexArray(uint32_t primitive, const float* vertices, int32_t count);
  template <typename Dest>
  void PaintBitmap(const char* operation, Dest dest, const YBitmap* bitmap, YRect request,
                   bool repeat, const YRect* painted, uint8_t alpha, int32_t mode);
  static YRect ClampToSource(YRect& dest, YPoint source, int32_t width, int32_t height);
  template <typename Points>
  void FillPointPolygon(const Points& points, YColor colour, int32_t mode, YPoint offset);

  std::unique_ptr<platform::gl::Context> context_;
  std::string lastError_;
  int32_t deviceWidth_ = 0;
  int32_t deviceHeight_ = 0;
  int32_t logicalWidth_ = 0;
  int32_t logicalHeight_ = 0;
  double scaleX_ = 1.0;
  double scaleY_ = 1.0;
  bool scaled_ = false;
  YRect clip_{0, 0, -1, -1};
  bool clipPending_ = false;
  int32_t lineSequence_ = 0;
  uint32_t framebuffer_ = 0;
  uint32_t framebufferTexture_ = 0;
  int32_t framebufferWidth_ = 0;
  int32_t framebufferHeight_ = 0;
  YColor overlay_ = 0;
  std::vector<double> arcA_;
  std::vector<double> arcB_;
  std::vector<float> vertices_;
  std::vector<float> vertices2_;
  std::vector<uint8_t> colours_;
  std::vector<YPointF> normals_;
  std::array<YAlphaMask, 64> cornerMasks_;
  std::array<YAlphaMask, 64> circleMasks_;
};
