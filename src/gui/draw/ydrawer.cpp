#include "gui/draw/ydrawer.h"

#include <cmath>

namespace {

constexpr const char* kModeNames[] = {"None",
                                      "AlphaBlend",
                                      "Combine",
                                      "Modulate",
                                      "Screen",
                                      "ModulateScreen",
                                      "ScreenModulate",
                                      "Color",
                                      "ColorWithSaturation",
                                      "ColorMulSaturation",
                                      "CopyS",
                                      "CopyV",
                                      "Copy",
                                      "Overlay",
                                      "Invert",
                                      "Add",
                                      "Subtract",
                                      "Average",
                                      "Min",
                                      "Max",
                                      "Lighten",
                                      "Darken",
                                      "Difference",
                                      "IncContrast",
                                      "DecContrast",
                                      "LightenByContrast",
                                      "DarkenByContrast"};

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

const char* BlendModeName(int32_t mode) {
  return mode >= 0 && mode <= 26 ? kModeNames[mode] : nullptr;
}

int32_t FindBlendMode(const YString& name) {
  for (int32_t mode = 0; mode <= 26; ++mode) {
    const char* keyword = kModeNames[mode];
    int32_t i = 0;
    while (keyword[i] != 0 && i < name.GetLength() &&
           Lower(name.GetAt(i)) == Lower(static_cast<char16_t>(keyword[i]))) {
      ++i;
    }
    if (keyword[i] == 0 && i == name.GetLength()) return mode;
  }
  return -1;
}

YDrawer::~YDrawer() = default;

YAlphaMask* YDrawer::GetIcon(int32_t id) { return parent ? parent->GetIcon(id) : nullptr; }
YBitmap* YDrawer::GetBitmap(int32_t id) { return parent ? parent->GetBitmap(id) : nullptr; }
YFont* YDrawer::GetFont(int32_t id) { return parent ? parent->GetFont(id) : nullptr; }
YColor YDrawer::GetColor(int32_t id) { return parent ? parent->GetColor(id) : 0; }
YColor YDrawer::AdjustColor(YColor color) { return parent ? parent->AdjustColor(color) : color; }
int32_t YDrawer::GetMetric(int32_t index) { return parent ? parent->GetMetric(index) : 0; }
int32_t YDrawer::ScaleX(int32_t size) { return parent ? parent->ScaleX(size) : size; }
int32_t YDrawer::ScaleY(int32_t size) { return parent ? parent->ScaleY(size) : size; }
YVisualState YDrawer::GetState() { return parent ? parent->GetState() : 0; }
void YDrawer::SetState(YVisualState state) {
  if (parent) parent->SetState(state);
}

void YDrawer::StretchBlt(YRectF dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                         int32_t mode) {
  // Coordinates beyond the int32 range (or not numbers) cannot name pixels of any surface.
  const auto round = [](double v, int32_t& out) {
    const double r = std::nearbyint(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
    out = static_cast<int32_t>(r);
    return true;
  };
  YRect rect;
  if (!round(dest.left, rect.left) || !round(dest.top, rect.top) ||
      !round(dest.right, rect.right) || !round(dest.bottom, rect.bottom)) {
    return;
  }
  StretchBlt(rect, bitmap, source, alpha, mode);
}

void YDrawer::AlphaMask2(YRect dest, const YAlphaMask* mask, YPoint source, YColor colour,
                         int32_t mode) {
  AlphaMask(dest, mask, source, colour, mode);
}

void YDrawer::BitBlt2(YRect dest, const YBitmap* bitmap, YPoint source, uint8_t alpha,
                      int32_t mode) {
  BitBlt(dest, bitmap, source, alpha, mode);
}
