/*
 * Turns a control's type, caption and border metrics into sizes and rectangles, and hands out the
 * style's icons, cursors, bitmaps, fonts and colours by index. The sizing methods take their
 * borders from BordersOf, which asks GetBorders; in this class GetBorders and GetCaptionHeight
 * answer zero, so these alone add no frame. Border kind 0 lies around the client area and kind 1
 * around the content. Icons and cursors are loaded on first request and kept in the style, so
 * callers get pointers into its own arrays.
 */
#include <algorithm>

#include "gui/controlbase/ycontrol.h"
#include "core/yexception.h"
#include "gui/style/ybasestyle.h"
#include "gui/style/ybuiltinstyleicons.h"

namespace {

// No control asks for the window border metrics yet: every control is framed by its type's
// border pair.
bool UsesWindowBorders(const YControl&) { return false; }

bool InTypes(int32_t type) { return type >= 0 && type < kStyleControlTypeCount; }

}  // namespace

int32_t YBaseStyle::GetBorder(int32_t controlType) {
  int32_t x = 0;
  int32_t y = 0;
  GetDefaultLayoutBorder(controlType, x, y);
  // One number stands for both directions, so the wider one wins: borders of 3 and 5 give 5.
  return std::max(x, y);
}

YStyleSize YBaseStyle::GetDefaultLayoutBorder(YControl* control) {
  YStyleSize out;
  GetDefaultLayoutBorder(control->controlType, out.x, out.y);
  return out;
}

// An id out of range gives null, but an entry without data or a failed load gives a pointer to an
// empty mask, so callers must check the size as well.
YAlphaMask* YBaseStyle::GetIcon(YControl*, uint8_t, int32_t id) {
  if (id < 0 || id >= kIconCount) return nullptr;
  YAlphaMask& icon = icons[id];
  if (icon.GetWidth() > 0 && icon.GetHeight() > 0) return &icon;
  // The large set follows the small one in the table: with 138 icons in a set, icon 26 is entry 26
  // when small and entry 164 when large.
  const YBuiltinStyleIcon& entry = GetBuiltinStyleIcons()[(largeIcons ? kBuiltinStyleIconCount : 0) + id];
  if (entry.data == nullptr) return &icon;
  try {
    YAlphaMask::LoadFromMemory(icon, entry.data, entry.size, true);
    icon.Resize({iconWidth, iconHeight}, 2);
  } catch (const YException&) {
    // Loading and resizing share the try block, so a mask that loaded but could not be resized is
    // dropped too.
    icon.Free();
  }
  return &icon;
}

YCursorImage* YBaseStyle::GetCursor(int32_t index) {
  if (index < 0 || index >= kCursorCount) return nullptr;
  YCursorImage& cursor = cursors[index];
  // A null bitmap marks a cursor that has not been loaded yet.
  if (cursor.bitmap == nullptr) cursor.LoadBuiltin(index);
  return &cursor;
}

YBitmap* YBaseStyle::GetBitmap(YControl*, uint8_t, int32_t id) {
  return id >= 0 && id < kBitmapCount ? &bitmaps[id] : nullptr;
}

YFont* YBaseStyle::GetFont(YControl* control, uint8_t, int32_t id) {
  if (id < 0 || id >= kFontCount) return nullptr;
  // Without a control the upper-case form of the font is chosen.
  return &GetFont(id, control == nullptr || control->flags.upperCase != 0);
}

YColor YBaseStyle::GetColor(YControl* control, uint8_t state, int32_t id) {
  if (id < 0 || id >= 5) return 0;
  return GetStateColor(id, control != nullptr && IsInverted(control, state), state);
}

YColor YBaseStyle::AdjustColor(YControl* control, uint8_t state, YColor color) {
  return AdjustColor(color, control != nullptr && IsInverted(control, state), state);
}

uint8_t YBaseStyle::GetTextShadowAlpha(YControl* control) {
  return control != nullptr ? GetTextShadowAlpha(control->controlType) : 255;
}

// Controls do not carry inversion flags yet, so no control shows the second set unless the
// textured style's element says so.
bool YBaseStyle::IsInverted(YControl* control, YVisualState) {
  return control != nullptr && control->flags.styleHint != control->flags.secondInversion;
}

int32_t YBaseStyle::GetCaptionHeight(int32_t, int32_t, bool) { return 0; }

YStyleSize YBaseStyle::GetBorders(int32_t, int32_t) { return {}; }

namespace {

YStyleSize BordersOf(YBaseStyle& style, YControl& control, int32_t kind) {
  if (UsesWindowBorders(control))
    return {style.GetMetric(kMetricWindowBorderSizeX), style.GetMetric(kMetricWindowBorderSizeY)};
  return style.GetBorders(control.controlType, kind);
}

bool HasCaption(const YControl& control) { return control.captionType != 0; }

int32_t CaptionOf(YBaseStyle& style, YControl& control) {
  return HasCaption(control) ? style.GetCaptionHeight(control.controlType, control.captionType,
                                                      UsesWindowBorders(control))
                             : 0;
}

// The right and bottom edges are the last pixels inside: a 100 by 40 control with borders 2 and 3
// gives 2, 3, 97, 36.
YRect Inset(YStyleSize b, int32_t w, int32_t h) { return {b.x, b.y, w - b.x - 1, h - b.y - 1}; }

}  // namespace

void YBaseStyle::SetCaptionTop(YControl* control, YRect& rect) {
  // The caption height replaces the top border instead of being added to it.
  if (HasCaption(*control)) rect.top = CaptionOf(*this, *control);
}

// Counts the border on both sides but no caption; SubtractBorders is the exact reverse.
int32_t YBaseStyle::AddBorders(YControl* control, bool vertical, int32_t size) {
  const YStyleSize b = BordersOf(*this, *control, 0);
  return size + 2 * (vertical ? b.y : b.x);
}

int32_t YBaseStyle::SubtractBorders(YControl* control, bool vertical, int32_t size) {
  const YStyleSize b = BordersOf(*this, *control, 0);
  return size - 2 * (vertical ? b.y : b.x);
}

void YBaseStyle::GetContentRects(YControl* control, YRect& client, YRect& content) {
  const int32_t w = control->GetDisplayedWidth();
  const int32_t h = control->GetDisplayedHeight();
  YStyleSize b = BordersOf(*this, *control, 0);
  client = Inset(b, w, h);
  SetCaptionTop(control, client);
  // Kind 1 borders are measured from the control's outer edge, not from the client rectangle.
  if (!UsesWindowBorders(*control)) b = BordersOf(*this, *control, 1);
  content = Inset(b, w, h);
  SetCaptionTop(control, content);
}

bool YBaseStyle::IsPointInCaption(YControl* window, YPoint point) {
  // Without a caption, the strip covered by the top content border acts as one. Row c itself is
  // already outside.
  const int32_t c = HasCaption(*window)
                        ? GetCaptionHeight(window->controlType, window->captionType, false)
                        : BordersOf(*this, *window, 1).y;
  return point.y < c;
}

YStyleSize YBaseStyle::GetNegativeBorderSize(YControl* control) {
  if (!InTypes(control->controlType)) return {};
  const YStyleSize b = BordersOf(*this, *control, 0);
  // Only negative borders count: -3 gives 6, while 4 gives 0.
  return {std::max(0, -2 * b.x), std::max(0, -2 * b.y)};
}

YStyleSize YBaseStyle::GetCaptionSize(YControl* control) {
  if (HasCaption(*control)) return {0, CaptionOf(*this, *control)};
  return {0, 2 * BordersOf(*this, *control, 1).y};
}

void YBaseStyle::ResetWindowHeight(YControl* window) {
  window->size.y = 0;
  window->minimalSize.y = 0;
}

YStyleSize YBaseStyle::ComputeControlSize(YControl* control, YStyleSize contentSize,
                                          int32_t borderKind) {
  const YStyleSize b = BordersOf(*this, *control, borderKind);
  // The caption stands in for the top border: content of 100 by 50 with borders of 4 and a caption
  // of 20 gives 108 by 74, and without a caption 108 by 58.
  if (HasCaption(*control))
    return {contentSize.x + 2 * b.x, contentSize.y + CaptionOf(*this, *control) + b.y};
  return {contentSize.x + 2 * b.x, contentSize.y + 2 * b.y};
}
