// The style-gallery scene: the embedded default style painting stand-in controls of each
// kind (frames with captions, buttons, check boxes, knobs, trackers, progress bars, value
// fields, scroll bars), the items that lists, trees, tabs and check marks draw, and a row of
// the style's icons. The style
// is read for the window's scale, so at scale 2 its pictures come from the style's own 2x
// variant instead of being enlarged.
#include <cstdio>
#include <memory>

#include "core/yexception.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ystandinwindow.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/yalphamask.h"
#include "gui/style/ystylecontrolhooks.h"
#include "gui/style/ytexturedstyle.h"
#include "io/yresourcelibrary.h"
#include "plugin/yiconnames.h"
#include "product/yproductdata.h"
#include "scenes.h"

namespace {

constexpr int32_t kWidth = 420;
constexpr int32_t kHeight = 300;

// A stand-in control of one kind with a value, a check state or a scroll thumb.
class Sample : public YControl, public YStyleControlHooks {
 public:
  Sample(YControl* owner, const char* text, int32_t type, YRect rect, int32_t scale)
      : YControl(owner, YString::ConstructFromAscii(text)), scale_(scale) {
    controlType = type;
    position = {rect.left * scale, rect.top * scale};
    size = {(rect.right - rect.left + 1) * scale, (rect.bottom - rect.top + 1) * scale};
    clientRect = {0, 0, size.x - 1, size.y - 1};
    caption = name;
  }
  int32_t GetStyleValueCount() const override { return values; }
  double GetStyleValue(int32_t i) const override { return value[i]; }
  double GetStyleValueOrigin() const override { return origin; }
  int32_t GetStyleCheckValue() const override { return check; }
  bool IsStyleRadioButton() const override { return radio; }
  YString GetStyleValueText() const override { return valueText; }
  bool GetStyleThumb(int32_t, int32_t, int32_t& start, int32_t& end) override {
    if (controlType != 15 && controlType != 16) return false;
    const int32_t length = controlType == 15 ? size.x : size.y;
    start = length / 3;
    end = length / 3 + length / 4;
    return true;
  }

  int32_t values = 0;
  double value[2] = {0, 0};
  double origin = 0;
  int32_t check = 0;
  bool radio = false;
  YString valueText;

 protected:
  int32_t scale_;
};

// Rows, expanders, tabs and check marks, painted through the style's item operations.
class Items : public Sample {
 public:
  Items(YControl* owner, YRect rect, int32_t scale) : Sample(owner, "Items", kControlDisplay, rect, scale) {}
  void Paint(YDrawer& drawer) override {
    auto* look = static_cast<YTexturedStyle*>(GetStyle()->GetStyleFor(window));
    const int32_t s = scale_;
    const int32_t w = size.x;
    const int32_t rowH = 16 * s;
    const int32_t top = 6 * s;
    for (int32_t i = 0; i < 4; ++i) {
      const YRect row{4 * s, top + i * rowH, w - 4 * s - 1, top + (i + 1) * rowH - 1};
      const int32_t itemFlags = 4 | (i == 1 ? 8 : 0);
      look->PaintListItem(this, drawer, row, itemFlags, i == 2);
      const YRect box{row.left + 2 * s, row.top + 2 * s, row.left + 13 * s, row.top + 13 * s};
      look->PaintTreeExpander(this, drawer, box, (box.left + box.right) / 2, (box.top + box.bottom) / 2, i == 3);
      look->PaintCheckIcon(drawer, i % 3, {row.left + 18 * s, row.top, row.left + 31 * s, row.bottom});
    }
    const int32_t tabTop = top + 4 * rowH + 6 * s;
    for (int32_t i = 0; i < 3; ++i) {
      const YRect tab{4 * s + i * 40 * s, tabTop, 4 * s + i * 40 * s + 37 * s, tabTop + 15 * s};
      look->PaintTab(this, drawer, tab, i == 0);
    }
    look->PaintSplitter(this, drawer, {4 * s, tabTop + 20 * s, w - 4 * s - 1, tabTop + 23 * s}, 1, false);
    // A row of the style's icons in the text colour.
    const char* const names[] = {"left", "right", "up", "down", "add", "close", "minimize", "maximize",
                                 "collapse", "fullscreen", "play", "pause", "search", "menu"};
    int32_t x = 4 * s;
    for (const char* n : names) {
      YAlphaMask* icon = look->GetIcon(this, 1, FindIconName(YString::ConstructFromAscii(n)));
      if (icon != nullptr && icon->GetWidth() > 0)
        drawer.PaintAlignedMask({x, tabTop + 28 * s, x + 12 * s, tabTop + 40 * s}, icon,
                                {0, 0, icon->GetWidth() - 1, icon->GetHeight() - 1}, 0, look->GetColor(0),
                                YBlendMode::AlphaBlend, -1, -1);
      x += 13 * s;
    }
  }
};

void MeasureFromOuterCorners(YControl* parent) {
  for (YControl* child : parent->children) {
    child->position.x -= parent->clientRect.left;
    child->position.y -= parent->clientRect.top;
    MeasureFromOuterCorners(child);
  }
}

Sample* Add(YControl* parent, const char* text, int32_t type, YRect rect, int32_t scale) {
  return new Sample(parent, text, type, rect, scale);
}

}  // namespace

void LoadDemoStyle(YTexturedStyle& style, int32_t scale) {
  const YDataRange bytes = GetEmbeddedResources();
  YMemoryStream in;
  in.Attach(bytes.data, bytes.size);
  YResourceLibrary library;
  library.ReadFromMemory(in);
  style.LoadResources(*library.GetResource(YString("ystyle"))->OpenStream());
  style.LoadDefinition(scale);
}

void CopyPicture(const YBitmap& picture, YBitmap& bitmap) {
  bitmap.SetSize({picture.GetWidth(), picture.GetHeight()});
  const uint32_t* from = picture.GetPixels();
  uint32_t* to = bitmap.GetPixels();
  for (int64_t i = 0; i < static_cast<int64_t>(bitmap.GetWidth()) * bitmap.GetHeight(); ++i) to[i] = from[i];
}

YControl* MakeDemoWindow(YControl* root, const YString& name, YStyle* style) {
  auto* window = new YControl(root, name);
  window->controlType = kControlWindow;
  window->style = style;
  // Sized from its contents, yet kept at the demo's size: nothing in it stretches.
  window->flags.autoMinimalWidth = 1;
  window->flags.autoMinimalHeight = 1;
  window->flags.ignorePlasticFlags = 1;
  return window;
}

void PaintStandIn(YStandInWindow& native, YBitmap& bitmap) {
  native.Layout();
  native.Tick();
  CopyPicture(native.bitmap, bitmap);
  native.Forget();
}

void DrawStyleGallery(YBitmap& bitmap, int32_t scale) {
  YTexturedStyle style;
  LoadDemoStyle(style, scale);

  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  auto* window = Add(root.get(), "Style gallery", kControlWindow, {0, 0, kWidth - 1, kHeight - 1}, scale);
  window->captionType = 2;
  window->style = &style;
  {
    YStandInWindow native(window, kWidth * scale, kHeight * scale);
    const int32_t s = scale;
    auto* panel = Add(window, "Controls", kControlPanel, {8, 34, 207, 291}, s);
    panel->captionType = 1;
    Add(panel, "Button", kControlButton, {8, 24, 87, 45}, s);
    auto* pressed = Add(panel, "Pressed", kControlButton, {96, 24, 175, 45}, s);
    pressed->flags.leftPressed = 1;
    const char* const checks[] = {"Off", "On", "Mixed"};
    for (int32_t i = 0; i < 3; ++i) {
      auto* box = Add(panel, checks[i], kControlCheckBox, {8, 52 + i * 18, 87, 67 + i * 18}, s);
      box->check = i;
      auto* radio = Add(panel, checks[i], kControlCheckBox, {96, 52 + i * 18, 175, 67 + i * 18}, s);
      radio->radio = true;
      radio->check = i == 2 ? 0 : i;
    }
    const double knobValues[] = {0.0, 0.35, 1.0};
    for (int32_t i = 0; i < 3; ++i) {
      auto* knob = Add(panel, "Knob", kControlKnob, {8 + i * 56, 110, 55 + i * 56, 165}, s);
      knob->values = 1;
      knob->value[0] = knobValues[i];
      knob->origin = i == 1 ? 0.5 : 0;
    }
    auto* rotator = Add(panel, "Rotator", kControlRotator, {8, 170, 55, 209}, s);
    rotator->values = 1;
    rotator->value[0] = 0.7;
    auto* track = Add(panel, "Tracker", kControlTracker, {64, 176, 191, 189}, s);
    track->values = 1;
    track->value[0] = 0.6;
    auto* range = Add(panel, "Range", kControlTracker, {64, 196, 191, 209}, s);
    range->values = 2;
    range->value[0] = 0.2;
    range->value[1] = 0.8;
    auto* progress = Add(panel, "Progress", kControlProgressBar, {8, 220, 191, 231}, s);
    progress->values = 1;
    progress->value[0] = 0.45;
    Add(panel, "Value", kControlValue, {8, 238, 95, 251}, s);
    Add(panel, "Selector", kControlSelector, {104, 238, 191, 251}, s);

    auto* display = Add(window, "Display", kControlDisplay, {216, 34, 411, 79}, s);
    display->captionType = 0;
    Add(display, "Edit", kControlEdit, {8, 8, 187, 23}, s);
    Add(display, "Scroll", 15, {8, 28, 187, 39}, s);
    new Items(window, {216, 86, 411, 257}, s);
    Add(window, "vscroll", 16, {398, 262, 409, 291}, s);
    auto* tabs = Add(window, "Tabs", 22, {216, 262, 393, 291}, s);
    tabs->captionType = 0;

    // The rectangles above are measured from each parent's outer corner, as the picture is
    // drawn; the style's frames and captions take their own room at every scale, so every
    // control is moved back by its parent's client origin once the frames are known.
    native.Layout();
    MeasureFromOuterCorners(window);
    PaintStandIn(native, bitmap);
  }
  delete window;
}
