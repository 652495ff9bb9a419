// The control-tree scene: nested panels with captions, painted by the flat test style into
// a stand-in window. It then repaints one control after invalidating it and reports on
// stderr which controls repainted and how many pixels changed outside its rectangle.
#include <cstdio>
#include <memory>

#include "core/yexception.h"
#include "gui/control/ycontrol.h"
#include "gui/control/yflatteststyle.h"
#include "gui/control/ystandinwindow.h"
#include "gui/image/yfont.h"
#include "scenes.h"

namespace {

// A panel that writes its caption in its top band.
class CaptionPanel : public YControl {
 public:
  CaptionPanel(YControl* parentControl, const char* text, int32_t type, YRect rect)
      : YControl(parentControl, YString::ConstructFromAscii(text)) {
    controlType = type;
    position = {rect.left, rect.top};
    size = {rect.right - rect.left + 1, rect.bottom - rect.top + 1};
    clientRect = {0, 16, size.x - 1, size.y - 1};
    caption = name;
  }
  void Paint(YDrawer& drawer) override {
    YFont* face = drawer.GetFont(-1);
    if (face == nullptr) return;
    drawer.AlignedTextOut(face, {4, 1, drawer.GetWidth() - 5, 14}, caption, 0, drawer.GetColor(0),
                          static_cast<int32_t>(YBlendMode::AlphaBlend));
  }
};

}  // namespace

void DrawControlTree(YBitmap& bitmap) {
  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  YFlatTestStyle style;
  YFont font;
  YFontRequest request;
  request.family = YString("DejaVu Sans Book");
  request.height = request.width = -11;
  try {
    font.Set(request);
    style.font = &font;
  } catch (const YException&) {
    // Without the face the captions stay empty; the panels still paint.
  }
  auto* window = new CaptionPanel(root.get(), "Window", kControlWindow, {0, 0, 319, 199});
  window->style = &style;
  {
    YStandInWindow native(window, 320, 200);
    auto* left = new CaptionPanel(window, "Panel", kControlPanel, {8, 4, 151, 171});
    new CaptionPanel(left, "Knob", kControlKnob, {8, 4, 63, 59});
    new CaptionPanel(left, "Switch", kControlSwitcher, {72, 4, 135, 59});
    auto* inner = new CaptionPanel(left, "Display", kControlDisplay, {8, 68, 135, 147});
    new CaptionPanel(inner, "Value", kControlValue, {8, 4, 111, 59});
    auto* right = new CaptionPanel(window, "Meters", kControlPanel, {160, 4, 311, 171});
    auto* target = new CaptionPanel(right, "Edit", kControlEdit, {8, 4, 135, 59});
    new CaptionPanel(right, "Static", kControlStatic, {8, 68, 135, 147});
    native.Layout();
    native.Tick();

    // Repaint one control alone and see what changed.
    const YBitmap before(native.bitmap);
    window->flags.fullRepaint = 0;
    native.recorder.Clear();
    style.painted.clear();
    target->controlType = kControlButton;
    target->Invalidate();
    native.Tick();
    const YRect dirty{target->windowPosition.x, target->windowPosition.y,
                      target->windowPosition.x + target->size.x - 1,
                      target->windowPosition.y + target->size.y - 1};
    int32_t outside = 0;
    for (int32_t y = 0; y < 200; ++y) {
      for (int32_t x = 0; x < 320; ++x) {
        const bool in = x >= dirty.left && x <= dirty.right && y >= dirty.top && y <= dirty.bottom;
        if (!in && native.bitmap.GetPixels()[y * 320 + x] != before.GetPixels()[y * 320 + x]) ++outside;
      }
    }
    std::fprintf(stderr, "repainted {%d,%d,%d,%d}:", dirty.left, dirty.top, dirty.right, dirty.bottom);
    for (const std::string& n : style.painted) std::fprintf(stderr, " %s", n.c_str());
    std::fprintf(stderr, "\npixels changed outside: %d\n", outside);
    for (const std::string& line : native.recorder.GetLog()) std::fprintf(stderr, "  %s\n", line.c_str());
    bitmap.SetSize({320, 200});
    const uint32_t* from = native.bitmap.GetPixels();
    uint32_t* to = bitmap.GetPixels();
    for (int32_t i = 0; i < 320 * 200; ++i) to[i] = from[i];
    native.Forget();
  }
  delete window;
}
