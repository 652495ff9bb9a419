// The control-tree scene: nested panels with captions, painted by the flat test style into
// a stand-in window, laid out at a whole scale (every place, size, band and the font). It
// then repaints one control after invalidating it and reports on stderr which controls
// repainted and how many pixels changed outside its rectangle.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/yexception.h"
#include "gui/controlbase/ybarmeter.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/yflatteststyle.h"
#include "gui/controlbase/ystandinwindow.h"
#include "gui/draw/ydraweropengl.h"
#include "gui/image/yfont.h"
#include "scenes.h"

namespace {

// A panel that writes its caption in its top band.
class CaptionPanel : public YControl {
 public:
  // rect is in the scene's units, scale pixels each.
  CaptionPanel(YControl* parentControl, const char* text, int32_t type, YRect rect, int32_t scale)
      : YControl(parentControl, YString::ConstructFromAscii(text)), scale_(scale) {
    controlType = type;
    position = {rect.left * scale, rect.top * scale};
    size = {(rect.right - rect.left + 1) * scale, (rect.bottom - rect.top + 1) * scale};
    clientRect = {0, 16 * scale, size.x - 1, size.y - 1};
    caption = name;
  }
  // The caption band stays above the children, whatever the style frames.
  void UpdateGeometry() override {
    YControl::UpdateGeometry();
    clientRect = fullClientRect = {0, 16 * scale_, size.x - 1, size.y - 1};
  }
  void Paint(YDrawer& drawer) override {
    YFont* face = drawer.GetFont(-1);
    if (face == nullptr) return;
    const int32_t s = scale_;
    drawer.AlignedTextOut(face, {4 * s, s, drawer.GetWidth() - 5 * s, 15 * s - 1}, caption, 0,
                          drawer.GetColor(0), YBlendMode::AlphaBlend);
  }

 private:
  int32_t scale_;
};

// A meter layer showing one fixed level in green, red above the threshold.
class LevelLayer : public YBarMeterLayer {
 public:
  explicit LevelLayer(double value) : level(value) {}
  void Update() override {}
  void Paint(YBarMeter& meter, YDrawer& drawer) override {
    YColor low = 0xFF30C050u;
    meter.PaintBar(drawer, meter.minimum, std::min(level, 0.75), low);
    if (level > 0.75) {
      YColor high = 0xFFE04030u;
      meter.PaintBar(drawer, 0.75, level, high);
    }
  }
  double level;
};

YBarMeter* AddMeter(YControl* parent, const char* name, YRect rect, int32_t line, LevelLayer* layer,
                    int32_t scale) {
  auto* meter = new YBarMeter(parent, YString::ConstructFromAscii(name));
  meter->position = {rect.left * scale, rect.top * scale};
  meter->size = {(rect.right - rect.left + 1) * scale, (rect.bottom - rect.top + 1) * scale};
  meter->clientRect = {0, 0, meter->size.x - 1, meter->size.y - 1};
  meter->lineSize = line * scale;
  meter->layers.Add(layer);
  return meter;
}

}  // namespace

void SetDemoFont(YFlatTestStyle& style, YFont& font, int32_t scale) {
  YFontRequest request;
  request.family = YString("DejaVu Sans Book");
  request.height = request.width = -11 * scale;
  try {
    font.Set(request);
    style.font = &font;
  } catch (const YException&) {
    style.font = nullptr;
  }
}

namespace {

void DrawTree(YBitmap& bitmap, YDrawerOpenGL* openGL, int32_t scale) {
  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  YFlatTestStyle style;
  YFont font;
  // Without the face the captions stay empty; the panels still paint.
  SetDemoFont(style, font, scale);
  const int32_t s = scale;
  const int32_t width = 320 * s;
  const int32_t height = 200 * s;
  auto* window = new CaptionPanel(root.get(), "Window", kControlWindow, {0, 0, 319, 199}, s);
  window->style = &style;
  {
    YStandInWindow native(window, width, height);
    auto* left = new CaptionPanel(window, "Panel", kControlPanel, {8, 4, 151, 171}, s);
    new CaptionPanel(left, "Knob", kControlKnob, {8, 4, 63, 59}, s);
    new CaptionPanel(left, "Switch", kControlSwitcher, {72, 4, 135, 59}, s);
    auto* inner = new CaptionPanel(left, "Display", kControlDisplay, {8, 68, 135, 147}, s);
    new CaptionPanel(inner, "Value", kControlValue, {8, 4, 111, 59}, s);
    auto* right = new CaptionPanel(window, "Meters", kControlPanel, {160, 4, 311, 171}, s);
    auto* target = new CaptionPanel(right, "Edit", kControlEdit, {8, 4, 135, 59}, s);
    auto* levels = new CaptionPanel(right, "Levels", kControlStatic, {8, 68, 135, 147}, s);
    LevelLayer left1(0.6), left2(0.9), left3(0.4);
    AddMeter(levels, "meter1", {8, 4, 119, 13}, 1, &left1, s);
    AddMeter(levels, "meter2", {8, 20, 119, 29}, 4, &left2, s);
    AddMeter(levels, "meter3", {8, 36, 23, 59}, 3, &left3, s);
    native.Layout();
    // Through the OpenGL drawer every paint is one frame, and its framebuffer keeps what the
    // frames before drew, as a window's back buffer does.
    if (openGL != nullptr) native.recorder.inner = openGL;
    auto tick = [&] {
      if (openGL != nullptr) openGL->BeginFrame(width, height);
      native.Tick();
      if (openGL != nullptr) openGL->EndFrame();
    };
    tick();

    // Repaint one control alone and see what changed.
    const YBitmap before(native.bitmap);
    window->flags.fullRepaint = 0;
    native.recorder.Clear();
    style.painted.clear();
    target->controlType = kControlButton;
    target->Invalidate();
    tick();
    const YRect dirty{target->windowPosition.x, target->windowPosition.y,
                      target->windowPosition.x + target->size.x - 1,
                      target->windowPosition.y + target->size.y - 1};
    int32_t outside = 0;
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const bool in = x >= dirty.left && x <= dirty.right && y >= dirty.top && y <= dirty.bottom;
        const int32_t at = y * width + x;
        if (!in && native.bitmap.GetPixels()[at] != before.GetPixels()[at]) ++outside;
      }
    }
    std::fprintf(stderr, "repainted {%d,%d,%d,%d}:", dirty.left, dirty.top, dirty.right,
                 dirty.bottom);
    for (const std::string& n : style.painted) std::fprintf(stderr, " %s", n.c_str());
    std::fprintf(stderr, "\npixels changed outside: %d\n", outside);
    for (const std::string& line : native.recorder.GetLog())
      std::fprintf(stderr, "  %s\n", line.c_str());
    if (openGL != nullptr) {
      openGL->GetScreenShot(bitmap);
      native.recorder.inner = &native.pixels;
    } else {
      CopyPicture(native.bitmap, bitmap);
    }
    native.Forget();
  }
  delete window;
}

}  // namespace

void DrawControlTree(YBitmap& bitmap, int32_t scale) { DrawTree(bitmap, nullptr, scale); }

void DrawControlTreeOpenGL(YBitmap& bitmap) {
  {
    YDrawerOpenGL drawer;
    if (drawer.CreateContext()) {
      DrawTree(bitmap, &drawer, 1);
    } else {
      std::fprintf(stderr, "ombrivox-gui-demo: no OpenGL: %s\n", drawer.GetLastError().c_str());
      bitmap.Free();
    }
  }
  YDrawerOpenGL::ShutdownOpenGL();
}
