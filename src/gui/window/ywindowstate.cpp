/*
 * Turns a window's place into attributes of a state item and back. Saving asks the window system
 * for the rectangle, size and scale and writes text pairs: the position in screen pixels, the size
 * divided by the scale. Loading either maximizes the window or parses the pairs, scales the size
 * up again, fits the rectangle into a work area and stores it in the control before applying it.
 * The two YWindowControl methods at the end supply the window's own flags and delegate to the
 * functions here.
 */
#include "gui/window/ywindowstate.h"

#include <algorithm>
#include <cmath>

#include "core/yexception.h"
#include "core/yformatscanner.h"
#include "core/yvariant.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/window/ywindowdrag.h"
#include "gui/window/ywindowsystem.h"
#include "io/yxmlitem.h"

namespace ywindowstate {
namespace {

const YHashedName kPos("WindowPos");
const YHashedName kSize("WindowSize");
const YHashedName kMaximized("maximized");

// A saved length in pixels, held to what a rectangle can hold.
int32_t ToPixels(double units, double scale) {
  // 300 units at scale 1.5 give 450 pixels. The clamp comes before the cast because converting a
  // double outside int32_t's range is undefined.
  const double pixels = std::nearbyint(units * scale);
  return static_cast<int32_t>(std::clamp(pixels, 0.0, 1e9));
}

// The numbers a scan read; failed reads leave 0.
int32_t ReadPair(YFormatScanner& scanner, int32_t& first, int32_t& second) {
  first = 0;
  second = 0;
  scanner.ReadInt(first).ReadInt(second);
  return scanner.GetCount();
}

}  // namespace

YString FormatPair(int32_t first, int32_t second) {
  YString text = YString::FromInteger(first);
  text.Append(YString(","));
  text.Append(YString::FromInteger(second));
  return text;
}

bool ParsePair(const YString& text, int32_t& first, int32_t& second) {
  YFormatScanner comma(YString("{0},{1}"), text);
  if (comma.GetCount() >= 2) return ReadPair(comma, first, second) > 0;
  YFormatScanner semicolon(YString("{0};{1}"), text);
  // The form that matched more numbers wins, and a tie goes to the comma.
  YFormatScanner& better = semicolon.GetCount() > comma.GetCount() ? semicolon : comma;
  return ReadPair(better, first, second) > 0;
}

bool SaveWindowPlace(YWindowControl* window, YXmlItem& state, bool savePosition, bool saveSize) {
  YWindowSystem* system = window->GetSystem();
  bool wrote = false;
  const YRect rect = system->GetRect(window);
  // The position is left out when the rectangle is empty, so an earlier "WindowPos" in the item
  // stays.
  if (savePosition && !rect.IsEmpty()) {
    YVariant value;
    value.SetText(FormatPair(rect.left, rect.top));
    state.SetAttribute(kPos, value);
    wrote = true;
  }
  if (saveSize) {
    int32_t width = 0;
    int32_t height = 0;
    system->GetSize(window, width, height);
    const bool maximized = system->HasNativeWindow(window) && system->IsMaximized(window);
    double scale = system->GetDisplayScale(window);
    // Written as a negation so that NaN also falls back to 1. At scale 1.5 a window of 900 by 600
    // is saved as "600,400".
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1.0;
    YVariant value;
    value.SetText(FormatPair(static_cast<int32_t>(std::nearbyint(width / scale)),
                             static_cast<int32_t>(std::nearbyint(height / scale))));
    state.SetAttribute(kSize, value);
    if (maximized) {
      YVariant one;
      one.SetInt32(1);
      state.SetAttribute(kMaximized, one);
    } else {
      // The item may still carry the flag from an earlier save, which would maximize the window on
      // the next load.
      state.RemoveAttribute(kMaximized);
    }
    wrote = true;
  }
  return wrote;
}

bool LoadWindowPlace(YWindowControl* window, const YXmlItem& state, bool canMaximize) {
  YWindowSystem* system = window->GetSystem();
  // GetAttribute takes no key: it answers for the attribute HasAttribute just found, so the two
  // calls must stay together.
  const bool maximized = state.HasAttribute(kMaximized) && state.GetAttribute().ToInt() != 0;
  if (maximized && canMaximize && system->HasNativeWindow(window)) {
    system->SetCapture(window, false);
    system->Maximize(window);
    // A drag begun before would go on resizing the maximized window.
    window->resizeZone = 0;
    window->flags.moving = 0;
    return true;
  }
  if (!state.HasAttribute(kPos)) return false;
  int32_t x = 0;
  int32_t y = 0;
  // The result is not needed: text without numbers leaves 0,0, which is then fitted like any other
  // position.
  ParsePair(state.GetAttribute().ToString(), x, y);
  int32_t width = 0;
  int32_t height = 0;
  system->GetSize(window, width, height);
  int32_t savedWidth = 0;
  int32_t savedHeight = 0;
  if (state.HasAttribute(kSize) &&
      ParsePair(state.GetAttribute().ToString(), savedWidth, savedHeight) && savedWidth > 0 &&
      savedHeight > 0) {
    double scale = system->GetDisplayScale(window);
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1.0;
    // A small scale can round a length to 0, so at least one pixel is kept.
    width = std::max(ToPixels(savedWidth, scale), 1);
    height = std::max(ToPixels(savedHeight, scale), 1);
  }
  const YPoint at{x, y};
  const YRect work = system->GetWorkAreaAt(&at);
  int64_t left = x;
  int64_t top = y;
  if (!work.IsEmpty()) {
    const int64_t workWidth = static_cast<int64_t>(work.right) - work.left + 1;
    const int64_t workHeight = static_cast<int64_t>(work.bottom) - work.top + 1;
    // In a work area from 0 to 1919, a window 400 wide at 1800 would end at 2199, so it moves left
    // by 280 to 1520. The left edge is checked second and so wins: a window 2500 wide lands at 0
    // and is then cut to 1920.
    if (left + width - 1 > work.right) left -= left + width - 1 - work.right;
    if (left < work.left) left = work.left;
    if (top + height - 1 > work.bottom) top -= top + height - 1 - work.bottom;
    if (top < work.top) top = work.top;
    width = static_cast<int32_t>(std::min<int64_t>(width, workWidth));
    height = static_cast<int32_t>(std::min<int64_t>(height, workHeight));
  }
  // The control keeps the place too: a window laid out before its native window exists
  // gets it from there.
  window->position = YPoint{static_cast<int32_t>(left), static_cast<int32_t>(top)};
  window->SetSizeLimited(width, height);
  // Is given only the window, so position and size must be stored first.
  ywindowdrag::ApplyWindowRect(window);
  return true;
}

}  // namespace ywindowstate

bool YWindowControl::SaveWindowPlace(YXmlItem& state) {
  return ywindowstate::SaveWindowPlace(this, state, flags.saveWindowPos != 0,
                                       flags.saveWindowSize != 0);
}

bool YWindowControl::LoadWindowPlace(const YXmlItem& state) {
  // When this is false, a saved maximized flag is ignored and the saved position is used instead.
  const bool canMaximize = (captionButtons & 2) != 0 && !IsCollapsed() && flags.resizableX &&
                           flags.resizableY;
  return ywindowstate::LoadWindowPlace(this, state, canMaximize);
}
