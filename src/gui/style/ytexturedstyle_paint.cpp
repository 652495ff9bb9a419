// The background of each kind of control: frames with their caption strip, buttons, check
// boxes, value fields and selectors, tab sets and menu bars, and the inversion every
// control takes from the element it paints.
#include <algorithm>

#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ycontrolpainter.h"
#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/yfont.h"
#include "gui/style/ycaptionpanel.h"
#include "gui/style/ystylecontrolhooks.h"
#include "gui/style/ytexturedstyle.h"

namespace {

// Rectangles here include their right and bottom edges: a control of 100 by 20 gives {0, 0, 99,
// 19}. That is why widths are computed as right - left + 1 throughout.
YRect DisplayedRect(const YControl* control) {
  return {0, 0, control->GetDisplayedWidth() - 1, control->GetDisplayedHeight() - 1};
}

constexpr YBlendMode kAlphaBlend = YBlendMode::AlphaBlend;

}  // namespace

// The comparison works as an exclusive or: equal flags cancel out and different ones mean
// inverted. A pressed control flips the result if the record of its type asks for it; the range
// check guards the index into types.
bool YTexturedStyle::IsInverted(YControl* target, YVisualState state) {
  bool inverted = target->flags.styleHint != target->flags.secondInversion;
  const int32_t type = target->controlType;
  if ((state & kStateClicked) != 0 && type >= 0 && type < kStyleControlTypeCount &&
      types[type].invertclicked != 0)
    inverted = !inverted;
  return inverted;
}

// Knobs and rotators can look different inside a control or a display. A variant without a record
// of its own falls back to the first one.
const YStyleKnob& YTexturedStyle::KnobRecordFor(const YControl* target) const {
  const YStyleKnob* const* records = target->controlType == kControlRotator ? rotatorRecords : knobRecords;
  const YStyleKnob* fallback = target->controlType == kControlRotator ? &rotators[0] : &knobs[0];
  int32_t variant = 0;
  switch (target->GetEnclosingControlType()) {
    case kControlControl: variant = 1; break;
    case kControlDisplay: variant = 2; break;
    default: break;
  }
  return records[variant] != nullptr ? *records[variant] : *fallback;
}

// Settles styleHint from the element the control paints in its present state. A transparent
// control keeps the hint it has.
void YTexturedStyle::UpdateInversion(YControl* target) {
  if (target == nullptr) return;
  if (target->flags.transparent) return;
  const int32_t type = target->controlType;
  const YStyleElement* element = nullptr;
  if (type == kControlKnob || type == kControlRotator)
    element = &KnobRecordFor(target).valuebutton;
  else if (type >= 0 && type < kStyleControlTypeCount)
    element = types[type].element;
  // A control that paints no element shows its parent's background and so takes over the parent's
  // hint. The parent has to be updated before its children, or they copy an old value.
  if (element == nullptr) {
    target->flags.styleHint = target->parent != nullptr ? target->parent->flags.styleHint : 0;
    return;
  }
  element->StateFor(StyleVisualStateOf(target)).ApplyInversion(target, *this);
}

// The caption height h serves both as the height of the strip and as the row where the background
// starts, which relies on r.top being 0, as in the rectangle PaintControl passes.
void YTexturedStyle::PaintFrame(const YStyleFrame& frame, YControl* target, YDrawer& drawer,
                                const YRect& r, YVisualState state) {
  const YStyleCaption* caption = frame.Caption(target->captionType);
  if (caption == nullptr) {
    frame.background.PaintState(target, drawer, r, state, true);
    return;
  }
  const int32_t h = caption->captionimageheight;
  // With this field set the two areas don't overlap: for h = 24 the caption gets rows 0 to 23 and
  // the background starts at row 24. A collapsed control has only the strip. Otherwise the
  // background fills the whole control and the caption is painted over it.
  if (caption->backgroundundercaption != 0) {
    caption->element.PaintState(target, drawer, {r.left, r.top, r.right, h - 1}, state, true);
    if (!target->IsCollapsed())
      frame.background.PaintState(target, drawer, {r.left, h, r.right, r.bottom}, state, true);
  } else {
    frame.background.PaintState(target, drawer, r, state, true);
    const YRect old = drawer.GetClipRect();
    const YRect strip = IntersectRects(old, {r.left, r.top, r.right, h - 1});
    if (!strip.IsEmpty()) {
      drawer.SetClipRect(strip);
      // A high caption is laid out down to row 256 and the clip set above cuts it off at the
      // strip, so the strip shows the top of the picture at its full scale instead of a squeezed
      // one.
      const int32_t bottom = caption->painthighcaption != 0 ? r.top + 256 : h - 1;
      caption->element.PaintState(target, drawer, {r.left, r.top, r.right, bottom}, state, true);
      drawer.SetClipRect(old);
    }
  }
  PaintCaption(target, drawer);
}

// Draws the caption text where the caption panel's spacer lies. No record, text, visible panel or
// visible spacer means no text.
void YTexturedStyle::PaintCaption(YControl* target, YDrawer& drawer) {
  const YStyleCaption* caption = FindCaptionRecord(target->controlType, target->captionType);
  if (caption == nullptr || target->caption.IsEmpty()) return;
  const YCaptionPanel* panelRecord = FindCaptionPanel(target);
  if (panelRecord == nullptr || !panelRecord->flags.visible) return;
  // The text lies over the spacer, which leaves the caption buttons their room.
  const YRect spacer = panelRecord->spacer->visibleRect;
  if (spacer.IsEmpty()) return;
  // The spacer's rectangle is relative to the spacer itself; the difference of the two window
  // positions moves it into the target's coordinates. A spacer at window x 130 in a target at 100
  // moves right by 30.
  YRect t = OffsetRect(spacer, panelRecord->spacer->windowPosition.x - target->windowPosition.x,
                       panelRecord->spacer->windowPosition.y - target->windowPosition.y + caption->captiontextoffset);
  if (t.IsEmpty()) return;
  const YRect old = drawer.GetClipRect();
  const YRect clip = IntersectRects(t, old);
  if (clip.IsEmpty()) return;
  drawer.SetClipRect(clip);
  const YVisualState state = StyleVisualStateOf(target);
  // ApplyInversion sets the hint for the caption's element, which is needed only to choose the
  // text colour. Without putting it back, the body and the children that copy this hint in
  // UpdateInversion would follow the caption instead of the background.
  const uint8_t savedHint = target->flags.styleHint;
  caption->element.StateFor(state).ApplyInversion(target, *this);
  uint32_t colour = caption->captiontextcolorbw != 0
                        ? (IsInverted(target, state) ? 0xFF000000u : 0xFFFFFFFFu)
                        : GetColor(0);
  colour = ApplyStateAlpha(colour, state);
  target->flags.styleHint = savedHint;
  YFont* font = &YBaseStyle::GetFont(std::clamp(caption->captionfont, 0, kFontCount - 1),
                                     target->flags.captionUpperCase != 0);
  if (caption->centertext != 0 && font != nullptr) {
    // Centres by trimming both sides: 100 pixels of room and a text of 61 leave 39, so each side
    // gives up 19. A text that is too long keeps the full rectangle and is cut off by the clip.
    const int32_t free = t.right - t.left + 1 - font->GetTextWidth(target->caption);
    if (free > 0) {
      t.left += free / 2;
      t.right -= free / 2;
    }
  }
  if (font != nullptr) drawer.AlignedTextOut(font, t, target->caption, 24, colour, kAlphaBlend);
  drawer.SetClipRect(old);
}

// The width of the column that holds the mark, by the same sum PaintControl uses to place it, so
// the two must change together. It is 0 unless both the on and the off picture are loaded.
int32_t YTexturedStyle::GetCheckMarkColumn(YControl* target) {
  YStyleControlHooks* hooks = StyleHooksOf(target);
  const YStyleCheckBox& record = hooks != nullptr && hooks->IsStyleRadioButton() ? radiobutton : checkbox;
  if (record.on.states[0].loaded == 0 || record.off.states[0].loaded == 0) return 0;
  // Radio buttons are measured by the check box picture too, so both kinds share one column width
  // apart from their own border: 13 + 2 * 2 = 17.
  return checkbox.on.states[0].rectangle.width + 2 * record.image.borderx;
}

// Paints the background for the control's type; a type without a case paints nothing. The result
// is true except for trackers, which pass on what PaintTracker returns.
bool YTexturedStyle::PaintControl(YControl* target, YDrawer& drawer) {
  const YVisualState state = StyleVisualStateOf(target);
  const YRect r = DisplayedRect(target);
  YStyleControlHooks* hooks = StyleHooksOf(target);
  const int32_t type = target->controlType;
  switch (type) {
    case kControlWindow: {
      PaintFrame(window, target, drawer, r, state);
      // The grip appears only on a real window that can be resized in at least one direction and
      // has the flag set.
      if (target->IsWindow() && (target->flags.resizableX || target->flags.resizableY) &&
          target->flags.sizeGrip) {
        const int32_t line = window.background.states[0].rectangle.linewidth;
        const int32_t d = line < 2 ? 1 : line;
        const YStyleSize b = GetBorders(kControlWindow, 0);
        // One and a half times the thinner border, but at least d + 5 so that the triangle stays
        // visible. Borders of 8 with d = 1 give 12; borders of 2 would give 3 and are raised to 6.
        const int32_t n = std::max(std::min(b.x, b.y) * 15 / 10, d + 5);
        drawer.FillTriangle({r.right - n, r.bottom - d - 1}, {r.right - d - 1, r.bottom - d - 1},
                            {r.right - d - 1, r.bottom - n}, 0xFF000000u, kAlphaBlend);
      }
      return true;
    }
    case kControlPanel: case kControlControl: case kControlDisplay: case kControlEditor:
    case kControlEdit: case kControlMenu: {
      PaintFrame(*FindFrame(type), target, drawer, r, state);
      return true;
    }
    case 8: button.face.PaintState(target, drawer, r, state, true); return true;
    case 9: captionbutton.face.PaintState(target, drawer, r, state, true); return true;
    case 10: {
      const bool radio = hooks != nullptr && hooks->IsStyleRadioButton();
      const YStyleCheckBox& record = radio ? radiobutton : checkbox;
      record.image.PaintState(target, drawer, r, state, true);
      // Taken from the check box even for a radio button, as in GetCheckMarkColumn.
      const int32_t g = checkbox.on.states[0].rectangle.width;
      const int32_t bx = record.image.borderx;
      const int32_t v = hooks != nullptr ? hooks->GetStyleCheckValue() : 0;
      // Value 2 is the grey state and any other value but 0 counts as on. A control without hooks
      // shows as off.
      const YStyleElement& glyph = v == 2 ? record.grayed : v != 0 ? record.on : record.off;
      const YStyleState& normal = glyph.states[0];
      const int32_t w = normal.rectangle.width;
      // A picture with a value strip has square frames, so its width serves as the height of one
      // frame.
      const int32_t h = normal.valueRef != nullptr ? w : normal.rectangle.height;
      // Centres the mark in its column: a width of 13 with border 2 makes a column of 17, and a
      // mark of 13 starts at (17 - 13 + 1) / 2 = 2.
      const int32_t x = (g + 2 * bx - w + 1) / 2;
      const int32_t y = (target->GetDisplayedHeight() - h) / 2;
      glyph.PaintState(target, drawer, {x, y, x + w - 1, y + h - 1}, state, false);
      return true;
    }
    case kControlTracker: case 12: case 21: {
      const YStyleTracker& record = type == kControlTracker ? tracker : type == 12 ? vtracker : progressbar;
      const int32_t count = hooks != nullptr ? hooks->GetStyleValueCount() : 0;
      // kNoValue leaves that end of the filled part at the edge of the track. A progress bar fills
      // from 0 to its value, a tracker with one value from the edge to that value, and a tracker
      // with two values fills the range between them.
      double first = kNoValue;
      double second = count > 0 ? hooks->GetStyleValue(0) : 0;
      if (type == 21) {
        first = 0;
      } else if (count > 1) {
        first = hooks->GetStyleValue(0);
        second = hooks->GetStyleValue(1);
      }
      const bool valueButton = type != 21 && hooks != nullptr && hooks->WantsStyleValueButton();
      return PaintTracker(record, target, drawer, first, second, r, state, valueButton);
    }
    case kControlRotator: case kControlKnob:
      PaintKnob(KnobRecordFor(target), drawer, target, state);
      return true;
    case 15: case 16: {
      const bool horizontal = type == 15;
      const YStyleScrollBar& record = horizontal ? hscrollbar : vscrollbar;
      bool dark = false;
      if (target->parent != nullptr) {
        const uint32_t c = GetColor(target->parent, StyleVisualStateOf(target->parent), 1);
        // The brightest channel of the parent's colour decides: 0x202020 takes the dark pictures,
        // while pure blue with a channel of 255 doesn't. A bar without a parent uses the normal
        // ones.
        dark = std::max({(c >> 16) & 255u, (c >> 8) & 255u, c & 255u}) < 128;
      }
      (dark ? record.imagedark : record.image).PaintState(target, drawer, r, state, true);
      int32_t start = 0;
      int32_t end = 0;
      // The thumb is painted only if the control reports one. It spans the full thickness of the
      // bar, and the arrow and minimum lengths are those GetScrollBarCursor uses, so picture and
      // cursor agree.
      if (hooks != nullptr && hooks->GetStyleThumb(record.arrowSize[horizontal ? 0 : 1],
                                               record.minLocatorSize[horizontal ? 0 : 1], start, end)) {
        const YRect thumb = horizontal ? YRect{start, 0, end, r.bottom} : YRect{0, start, r.right, end};
        (dark ? record.locatordark : record.locator).PaintState(target, drawer, thumb, state, true);
      }
      return true;
    }
    case kControlSwitcher: case kControlValue:
      // The style may have no element for this kind; the control then gets no background.
      if (valueElement != nullptr) valueElement->PaintState(target, drawer, r, state, true);
      return true;
    case kControlSelector:
      if (selectorElement != nullptr) selectorElement->PaintState(target, drawer, r, state, true);
      return true;
    case 22: tabset.image.PaintState(target, drawer, r, state, true); return true;
    case 24: menubar.image.PaintState(target, drawer, r, state, true); return true;
    default: return true;
  }
}
