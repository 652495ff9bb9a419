// The parts that lists, trees, tab sets, menu bars, splitters and scroll bars paint
// themselves, drawn from the records of their kinds.
#include <algorithm>

#include "gui/draw/ydrawer.h"
#include "gui/image/yalphamask.h"
#include "gui/style/ystylecontrolhooks.h"
#include "gui/style/ytexturedstyle.h"

namespace {

constexpr YBlendMode kAlphaBlend = YBlendMode::AlphaBlend;

// The luma of the colour in 16.16 fixed point. The weights add up to 65535, so white gives 255 *
// 65535 = 0xFEFF01 and the sum stays below 2^24. The callers split dark from bright at 0x800000:
// grey 128 sums to 8388480, just under it, and counts as dark, while grey 129 counts as bright.
uint32_t WeightedSum(uint32_t c) {
  return ((c >> 16) & 255u) * 19595u + ((c >> 8) & 255u) * 38469u + (c & 255u) * 7471u;
}

// Black where the colour is bright, white where it is dark; the colour's alpha stays.
uint32_t ContrastOf(uint32_t c) {
  // Because the sum stays below 2^24, testing bit 23 alone equals comparing with 0x800000, the
  // form PaintTreeExpander writes out.
  return (c & 0xFF000000u) | ((WeightedSum(c) & 0x800000u) != 0 ? 0u : 0xFFFFFFu);
}

}  // namespace

// Only the coordinate along the bar decides. The arrow length and the minimum thumb length come
// from the style's record and are handed to the control, which works out the thumb from its own
// scroll position.
int32_t YTexturedStyle::GetScrollBarCursor(YControl* bar, YPoint point) {
  const bool horizontal = bar->controlType == 15;
  const YStyleScrollBar& record = horizontal ? hscrollbar : vscrollbar;
  const int32_t a = record.arrowSize[horizontal ? 0 : 1];
  const int32_t p = horizontal ? point.x : point.y;
  const int32_t length = horizontal ? bar->size.x : bar->size.y;
  int32_t start = 0;
  int32_t end = -1;
  YStyleControlHooks* hooks = StyleHooksOf(bar);
  const bool thumb = hooks != nullptr &&
                     hooks->GetStyleThumb(a, record.minLocatorSize[horizontal ? 0 : 1], start, end);
  // Tested before the arrow zones, so a thumb being dragged keeps its cursor even when the pointer
  // has moved over an arrow or off the bar.
  if (hooks != nullptr && hooks->IsStyleThumbDragged()) return 9;
  if (p < a || p > length - a) return 4;
  if (thumb && p >= start && p <= end) return 9;
  return 0;
}

// The control does the scrolling, but only the style knows how long the arrows are, so the length
// goes along with the event. A control without hooks ignores the click.
void YTexturedStyle::ScrollBarClick(YControl* bar, YControlEvent& event) {
  const bool horizontal = bar->controlType == kControlHScrollBar;
  if (YStyleControlHooks* hooks = StyleHooksOf(bar))
    hooks->StyleScrollBarClick(event, (horizontal ? hscrollbar : vscrollbar).arrowSize[horizontal ? 0 : 1]);
}

void YTexturedStyle::PaintCheckIcon(YDrawer& drawer, int32_t checkState, YRect rect) {
  // State 2 takes icon 2, states 1 and 3 share icon 0, and anything else takes icon 1.
  YAlphaMask& icon = checkIcons[checkState == 2 ? 2 : (checkState == 1 || checkState == 3) ? 0 : 1];
  const YColor colour = drawer.GetColor(1);
  // The cap keeps the product below within one byte: a colour alpha of 255 with x = 255 gives 256
  // * 255 >> 8 = 255, and with x = 128 gives 128. A larger result would lose bits in the shift by
  // 24.
  const float x = std::min(255.0f, checkIconAlpha * GetStateAlphaFactor(drawer.GetState()));
  const uint32_t alpha = static_cast<uint32_t>(((colour >> 24) + 1u) * x) >> 8;
  drawer.PaintAlignedMask(rect, &icon, {0, 0, icon.GetWidth() - 1, icon.GetHeight() - 1}, 0,
                          (colour & 0x00FFFFFFu) | alpha << 24, kAlphaBlend, -1, -1);
}

// Bit 4 of itemFlags means the item is enabled and bit 8 that it is selected. An item can be both
// selected and highlighted; the hover element is then painted over the selected one. IsInverted
// reads styleHint, so the hint left behind here affects the colours chosen for whatever is drawn
// on the item next.
void YTexturedStyle::PaintListItem(YControl* target, YDrawer& drawer, YRect rect, int32_t itemFlags,
                                   bool highlighted) {
  const bool inMenu = target->controlType == kControlMenu;
  const YStyleElement& selected = inMenu ? menuSelectedItem : listSelectedItem;
  const YStyleElement& hover = inMenu ? menuSelector : listSelector;
  uint8_t state = drawer.GetState();
  // The bit is cleared in a local copy, so the drawer's state still holds for the next item.
  if ((itemFlags & 4) == 0) state &= static_cast<uint8_t>(~kStateEnabled);
  const bool isSelected = (itemFlags & 8) != 0;
  if (isSelected) selected.PaintState(target, drawer, rect, state, true);
  if (highlighted) hover.PaintState(target, drawer, rect, state, true);
  // Nothing was painted behind this item, so an inversion left by an earlier item must not carry
  // over to it.
  if (!isSelected && !highlighted) {
    target->flags.styleHint = target->flags.savedStyleHint;
    return;
  }
  if (selected.StateFor(StyleVisualStateOf(target)).ApplyInversion(target, *this))
    target->flags.styleHint = target->flags.savedStyleHint;
}

// Draws a disc with a ring in the line colour. With dotOnly the disc is filled with the
// contrasting colour and has no cross; otherwise it is filled with the line colour and carries a
// cross in the contrasting one. The caller gives the cross its own centre, apart from that of the
// disc.
void YTexturedStyle::PaintTreeExpander(YControl* target, YDrawer& drawer, YRect rect, int32_t crossX,
                                       int32_t crossY, bool dotOnly) {
  uint32_t c = GetColor(target, StyleVisualStateOf(target), 1);
  if (treeInvertLineColor != 0) c = (c & 0xFF000000u) | (WeightedSum(c) < 0x800000u ? 0xFFFFFFu : 0u);
  // Must follow the inversion above, so that the cross contrasts with the final colour: 0xFF202020
  // turns into white there, and m becomes black.
  const uint32_t m = ContrastOf(c);
  const YPoint centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  // Two pixels are kept free at each side: a rectangle 13 pixels wide gives 13 / 2 - 2 = 4.
  const int32_t radius = (rect.right - rect.left + 1) / 2 - 2;
  drawer.FillCircle(centre, radius, dotOnly ? m : c, kAlphaBlend);
  drawer.Circle(centre, radius, c, kAlphaBlend);
  if (dotOnly) return;
  const int32_t o = treeParentCrossOffset;
  drawer.Line(YPoint{rect.left + o, crossY}, YPoint{rect.right - o, crossY}, YPen{m, 1, kAlphaBlend});
  drawer.Line(YPoint{crossX, rect.top + o}, YPoint{crossX, rect.bottom - o}, YPen{m, 1, kAlphaBlend});
}

// Takes its colour by the same steps as PaintTreeExpander, so lines and expander rings match.
void YTexturedStyle::PaintTreeLine(YControl* target, YDrawer& drawer, int32_t x1, int32_t y1, int32_t x2,
                                   int32_t y2) {
  uint32_t c = GetColor(target, StyleVisualStateOf(target), 1);
  if (treeInvertLineColor != 0) c = ContrastOf(c);
  drawer.Line(YPoint{x1, y1}, YPoint{x2, y2}, YPen{c, 1, kAlphaBlend});
}

namespace {

// Paints the element first and settles styleHint afterwards, so that text drawn on the item
// follows the inversion of the element behind it.
void PaintItem(YTexturedStyle& style, const YStyleElement& element, YControl* target, YDrawer& drawer,
               const YRect& rect, uint8_t state) {
  element.PaintState(target, drawer, rect, state, true);
  if (element.StateFor(state).ApplyInversion(target, style))
    target->flags.styleHint = target->flags.savedStyleHint;
}

}  // namespace

void YTexturedStyle::PaintTab(YControl* target, YDrawer& drawer, YRect rect, bool selected) {
  PaintItem(*this, selected ? tabset.selecteditem : tabset.item, target, drawer, rect, drawer.GetState());
}

// Enabled can only be taken away here: an enabled item on a disabled bar still paints as disabled.
void YTexturedStyle::PaintMenuBarItem(YControl* target, YDrawer& drawer, YRect rect, bool selected,
                                      bool enabled) {
  uint8_t state = drawer.GetState();
  if (!enabled) state &= static_cast<uint8_t>(~kStateEnabled);
  PaintItem(*this, selected ? menubar.selecteditem : menubar.item, target, drawer, rect, state);
}

// Whether the splitter looks pressed depends on dragging alone; the clicked bit in the drawer's
// state is overwritten either way. Orientation 2 takes the vertical record and other values the
// horizontal one.
void YTexturedStyle::PaintSplitter(YControl* target, YDrawer& drawer, YRect rect, int32_t orientation,
                                   bool dragging) {
  uint8_t state = drawer.GetState();
  state = dragging ? (state | kStateClicked) : (state & static_cast<uint8_t>(~kStateClicked));
  (orientation == 2 ? splitterVertical : splitterHorizontal).PaintState(target, drawer, rect, state, true);
}
