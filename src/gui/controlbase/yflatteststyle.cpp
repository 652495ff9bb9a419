/*
 * Answers a control's style questions with fixed values and fills backgrounds with one flat colour
 * per control type, so that painted pixels can be predicted. One object serves every window, so
 * the lists of painted and released names gather entries from all of them. Tests steer it through
 * its public fields: the frame switch, the font and the event hook.
 */
#include "gui/controlbase/yflatteststyle.h"

#include "gui/controlbase/ycontrol.h"
#include "gui/draw/ydrawer.h"

namespace {

// Narrows each character to one char, so only ASCII names come out unchanged.
std::string Ascii(const YString& text) {
  std::string out;
  for (int32_t i = 0; i < text.GetLength(); ++i) out.push_back(static_cast<char>(text.GetAt(i)));
  return out;
}

}  // namespace

YColor YFlatTestStyle::BackgroundOf(int32_t controlType) {
  // Spread the types over the colour cube so that neighbours differ in every channel.
  const auto t = static_cast<uint32_t>(controlType);
  // Unsigned arithmetic wraps, so any type number is valid. Type 0 gives 0xFF285078, and type 1
  // gives 137, 137 and 151, which is 0xFF898997.
  const uint32_t r = (t * 97u + 40u) & 0xFFu;
  const uint32_t g = (t * 57u + 80u) & 0xFFu;
  const uint32_t b = (t * 31u + 120u) & 0xFFu;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

YStyle* YFlatTestStyle::GetStyleFor(YControl* window) {
  static_cast<void>(window);
  return this;
}

void YFlatTestStyle::PrepareInstance(YControl* window) { static_cast<void>(window); }

void YFlatTestStyle::ReleaseControl(YControl* control) { released.push_back(Ascii(control->name)); }

void YFlatTestStyle::PrepareControl(YControl* control) { static_cast<void>(control); }

bool YFlatTestStyle::PaintBackground(YControl* control, YDrawer& drawer) {
  painted.push_back(Ascii(control->name));
  // The name is already logged by now, so a control without a background still shows up in the
  // list.
  if (control->controlType == kControlNoBackground) return true;
  // Rectangles are inclusive, hence the width and height less one.
  drawer.FillRectangle({0, 0, drawer.GetWidth() - 1, drawer.GetHeight() - 1},
                       BackgroundOf(control->controlType),
                       YBlendMode::Copy);
  return true;
}

int32_t YFlatTestStyle::PreviewEvent(YControl* control, YControlEvent& event) {
  return preview ? preview(control, event) : 0;
}

int32_t YFlatTestStyle::GetBorder(int32_t controlType) {
  return controlType == kControlPanel || controlType == kControlWindow ? 2 : 0;
}

YStyleSize YFlatTestStyle::GetBorders(int32_t controlType, int32_t) {
  if (!framed) return {};
  const int32_t border = GetBorder(controlType);
  return {border, border};
}

YAlphaMask* YFlatTestStyle::GetIcon(YControl*, uint8_t, int32_t) { return nullptr; }
YBitmap* YFlatTestStyle::GetBitmap(YControl*, uint8_t, int32_t) { return nullptr; }
YFont* YFlatTestStyle::GetFont(YControl*, uint8_t, int32_t) { return font; }

YColor YFlatTestStyle::GetColor(YControl* control, uint8_t state, int32_t id) {
  static_cast<void>(control);
  // Text black, disabled text grey.
  static_cast<void>(id);
  // Bit 0 of state selects black; without it the text is grey.
  return (state & 1) != 0 ? 0xFF000000u : 0xFF808080u;
}

YColor YFlatTestStyle::AdjustColor(YControl*, uint8_t, YColor color) { return color; }
int32_t YFlatTestStyle::GetMetric(int32_t index) const {
  // Every metric unset: the controls fall back on their own defaults.
  static_cast<void>(index);
  return 0;
}
uint8_t YFlatTestStyle::GetTextShadowAlpha(YControl*) { return 0; }
