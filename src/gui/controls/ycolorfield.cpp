/*
 * Shows and edits a colour as three HSV bytes: a strip for one channel and a square for the other
 * two. StripByte, SquareX and SquareUp map the two areas to the bytes for the current
 * stripChannel, and both Paint and ProcessEvent go through them. The pictures are cached bitmaps,
 * so code that sets hue, saturation, value or stripChannel from outside must call UpdateStrip,
 * UpdateSquare and Invalidate itself.
 */
#include "gui/controls/ycolorfield.h"

#include <algorithm>

#include "core/ycolor.h"
#include "gui/draw/ydrawer.h"

namespace {

using E = YControlEvent;

constexpr YBlendMode kCopy = YBlendMode::Copy;
constexpr YBlendMode kBlend = YBlendMode::AlphaBlend;

uint32_t Hsv(uint8_t h, uint8_t s, uint8_t v) {
  uint32_t colour = 0xFF000000u;
  HSVToRGB(&colour, h, s, v);
  return colour;
}

}  // namespace

YColorField::YColorField(YControl* parentControl, const YString& controlName)
    : YControl(parentControl, controlName) {
  controlType = kControlNoBackground;
  flags.tabStop = 0;
  square.SetSize({kSide, kSide});
  strip.SetSize({kStripWidth, kSide});
  UpdateStrip();
  UpdateSquare();
}

uint8_t& YColorField::StripByte() {
  return stripChannel == kStripSaturation ? saturation : stripChannel == kStripValue ? value : hue;
}

// With hue on the strip the square shows saturation across and value up; with saturation, hue and
// value; with value, hue and saturation.
uint8_t& YColorField::SquareX() { return stripChannel == kStripHue ? saturation : hue; }

uint8_t& YColorField::SquareUp() { return stripChannel == kStripValue ? saturation : value; }

void YColorField::UpdateStrip() {
  const YRect clip = strip.GetClip();
  for (int32_t j = 0; j < kSide; ++j) {
    // Byte 0 belongs to the bottom row, so larger values lie higher. Rows and columns outside the
    // bitmap's clip are skipped, because the pixels are written directly.
    const int32_t row = kSide - 1 - j;
    if (row < clip.top || row > clip.bottom) continue;
    const auto c = static_cast<uint8_t>(j);
    // The hue strip uses full saturation and value, so its colours stay visible even when the
    // current pick is black or grey.
    const uint32_t colour = stripChannel == kStripSaturation ? Hsv(hue, c, value)
                            : stripChannel == kStripValue    ? Hsv(hue, saturation, c)
                                                             : Hsv(c, 255, 255);
    uint32_t* pixels = strip.GetRow(row);
    for (int32_t x = std::max(0, clip.left); x <= std::min(kStripWidth - 1, clip.right); ++x) pixels[x] = colour;
  }
  strip.MarkChanged();
}

void YColorField::UpdateSquare() {
  for (int32_t y = 0; y < kSide; ++y) {
    const auto u = static_cast<uint8_t>(kSide - 1 - y);
    uint32_t* pixels = square.GetRow(y);
    for (int32_t x = 0; x < kSide; ++x) {
      const auto c = static_cast<uint8_t>(x);
      pixels[x] = stripChannel == kStripSaturation ? Hsv(c, saturation, u)
                  : stripChannel == kStripValue    ? Hsv(c, u, value)
                                                   : Hsv(hue, c, u);
    }
  }
  square.MarkChanged();
}

void YColorField::Paint(YDrawer& drawer) {
  const int32_t left = clientRect.left;
  const int32_t top = clientRect.top;
  drawer.BitBlt({left, top, left + kSide - 1, top + kSide - 1}, &square, {0, 0}, 255, kCopy);
  const int32_t p = SquareX();
  const int32_t row = kSide - 1 - SquareUp();
  const uint32_t under = square.PixelAt(p, row);
  // The weights add up to 65535, so the sum fits in 32 bits and 1 << 23 is about half brightness.
  // Grey 128 still gets a white marker, grey 129 a black one.
  const uint32_t luminance = 19595u * ((under >> 16) & 255u) + 38469u * ((under >> 8) & 255u) + 7471u * (under & 255u);
  const uint32_t marker = (under & 0xFF000000u) | (luminance < (1u << 23) ? 0xFFFFFFu : 0u);
  drawer.Circle({left + p, top + row}, 4, marker, kBlend);
  const int32_t stripLeft = left + kStripLeft;
  drawer.BitBlt({stripLeft, top, stripLeft + kStripWidth - 1, top + kSide - 1}, &strip, {0, 0}, 255, kCopy);
  const YColor tick = drawer.GetColor(1);
  const int32_t y = top + kSide - 1 - StripByte();
  drawer.Line(YPoint{left + 264, y}, YPoint{left + 271, y}, YPen{tick, 1, kBlend});
  drawer.Line(YPoint{left + 296, y}, YPoint{left + 304, y}, YPen{tick, 1, kBlend});
}

int32_t YColorField::ProcessEvent(YControlEvent& event) {
  if (event.type != E::kLeftDown && event.type != E::kMouseMove) return YControl::ProcessEvent(event);
  // Hovering picks nothing.
  if (flags.leftPressed == 0) return 1;
  const int32_t x = event.position.x - windowPosition.x;
  const int32_t y = event.position.y - windowPosition.y;
  // Clamping lets a drag that leaves the field stay at its edge instead of wrapping round in the
  // byte.
  const auto u = static_cast<uint8_t>(kSide - 1 - std::clamp(y, 0, kSide - 1));
  // The area is chosen afresh for each event from x. Only the other picture is rendered again,
  // since it is the one that depends on the byte just changed.
  if (x > kStripPick) {
    StripByte() = u;
    UpdateSquare();
  } else {
    SquareX() = static_cast<uint8_t>(std::clamp(x, 0, kSide - 1));
    SquareUp() = u;
    UpdateStrip();
  }
  Invalidate();
  YEventArgs args;
  args.sender = this;
  changeEvent.Post(&GlobalEventQueue, &args);
  return 1;
}
