/*
 * Draws a row of piano keys and lets the user mark, scroll and zoom them. Paint rebuilds every
 * key's rectangles from the client area, position and zoom, and KeyAt tests the mouse against
 * those stored rectangles, so hit testing follows the last paint. Marks live in keySet, one byte
 * per key, or, when that is null, in the single selectedNote. The scroll position counts pixels at
 * zoom 1 and is multiplied by the zoom for drawing; fit mode ignores both. With a zoomer,
 * scrolling goes through UpdateZoomerView, which copies the resulting position back into
 * scrollPosition.
 */
#include "gui/analysis/ypianokeyboard.h"

#include <algorithm>
#include <cmath>

#include "core/yvariant.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/yzoomer.h"
#include "gui/draw/ydrawer.h"
#include "gui/layout/ysidelayout.h"
#include "gui/style/ystyle.h"
#include "io/yxmlitem.h"
#include "plugin/yiconnames.h"

namespace {

constexpr YBlendMode kBlend = YBlendMode::AlphaBlend;

// Per semitone of an octave: the last column of the key's upper part, the gap column that
// ends its lower part (for a black key the gap after the white key before it), and whether
// it is black.
struct KeyShape {
  // Columns count from the octave's left edge. Each part starts one column after the previous
  // entry's end, which is why a black key repeats the gap before it: the lower part of key 2 runs
  // from 15 + 1 = 16 to 31 - 1 = 30.
  int32_t upperEnd;
  int32_t lowerGap;
  bool black;
};
constexpr KeyShape kShapes[12] = {{9, 15, false},  {19, 15, true},  {27, 31, false},
                                  {37, 31, true},  {46, 46, false}, {55, 62, false},
                                  {65, 62, true},  {73, 78, false}, {83, 78, true},
                                  {91, 94, false}, {101, 94, true}, {110, 110, false}};

uint32_t Channel(YColor c, int shift) { return (c >> shift) & 0xFF; }
// The colour channels are capped at 255 but the alpha is not, so a must already be in 0 to 255.
YColor Rgb(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return (a << 24) | (std::min<uint32_t>(r, 255) << 16) | (std::min<uint32_t>(g, 255) << 8) |
         std::min<uint32_t>(b, 255);
}

// The colour scaled so that its largest channel becomes target; a black colour takes target
// in every channel when asked.
YColor ScaledTo(YColor c, uint32_t target, bool blackToTarget) {
  const uint32_t r = Channel(c, 16), g = Channel(c, 8), b = Channel(c, 0);
  const uint32_t m = std::max({r, g, b});
  if (m == 0) return blackToTarget ? Rgb(target, target, target, c >> 24) : c;
  return Rgb(r * target / m, g * target / m, b * target / m, c >> 24);
}
uint32_t Largest(YColor c) { return std::max({Channel(c, 16), Channel(c, 8), Channel(c, 0)}); }

YColor Darkened(YColor c) {
  auto d = [](uint32_t v) { return std::min<uint32_t>(static_cast<uint32_t>(v * 0.6), 255); };
  return Rgb(d(Channel(c, 16)), d(Channel(c, 8)), d(Channel(c, 0)), c >> 24);
}

// Multiplies the colour's alpha by a / 255 without a division. The + 1 makes the ends exact: alpha
// 255 yields a itself, and alpha 0 yields 0 because a >> 8 is 0.
YColor WithScaledAlpha(YColor c, uint32_t a) {
  return (c & 0x00FFFFFFu) | ((((c >> 24) + 1) * a >> 8) << 24);
}

}  // namespace

YPianoKeyboard::YPianoKeyboard(YControl* parentControl, const YString& keyboardName,
                               int32_t kind)
    : YControl(parentControl, keyboardName) {
  controlType = kControlNoBackground;
  options = kOctaveLabels;
  if (kind == kFit) options |= kFitMode;
  if (kind == kZoomer || kind == kZoomerWithOptions) {
    options |= kHasZoomer;
    zoomer = new YZoomer(this, YString("Zoomer"), 1, 0, 1,
                         kind == kZoomerWithOptions ? uint8_t{3} : uint8_t{0}, 0);
    // The keyboard steps its own zoom; the zoomer keeps the view's centre and the position.
    zoomer->delegatedZooming = true;
    zoomer->follower = this;
    zoomer->changeEvent.AddHandler(this, &YPianoKeyboard::OnZoomerChange);
    zoomer->zoomInRequest.AddHandler(this, &YPianoKeyboard::OnZoomIn);
    zoomer->zoomOutRequest.AddHandler(this, &YPianoKeyboard::OnZoomOut);
    (new YSideLayout(this, YSideLayout::kBottom))->AddControl(zoomer);
  }
  if (kind == kBorderButtons) {
    // One handler serves both buttons: the signed step is kept in the button's counter, negative
    // for left, and OnBorderButton adds it to the position. The step is scaled once, here.
    auto makeButton = [this](const char* icon, int32_t side, int32_t step) {
      YCaptionHandle arrow;
      MakeIconCaption(arrow, FindIconName(YString::ConstructFromAscii(icon)), 5);
      auto* button = new YRepeaterButton(this, YString(), arrow);
      button->counter = step;
      button->buttonClickEvent.AddHandler(this, &YPianoKeyboard::OnBorderButton);
      (new YSideLayout(this, side))->AddControl(button);
      return button;
    };
    leftButton = makeButton("lefttriangle", YSideLayout::kLeft, -ScaleX(kBorderStep));
    rightButton = makeButton("righttriangle", YSideLayout::kRight, ScaleX(kBorderStep));
  }
}

// The two arrays may belong to the caller, so each is freed only under its ownership flag; an
// array handed over with that flag must come from new[].
YPianoKeyboard::~YPianoKeyboard() {
  if ((options & kOwnsKeySet) != 0) delete[] keySet;
  if ((options & kOwnsHighlightSet) != 0) delete[] highlightSet;
}

// Without a style the units are used as pixels unchanged.
int32_t YPianoKeyboard::ScaleX(int32_t units) const {
  const YStyle* s = GetStyle();
  return s != nullptr ? s->ScaleX(units) : units;
}
int32_t YPianoKeyboard::ScaleY(int32_t units) const {
  const YStyle* s = GetStyle();
  return s != nullptr ? s->ScaleY(units) : units;
}

// The octave labels take a strip of 14 scaled units at the bottom, and the keys end above it.
int32_t YPianoKeyboard::KeysBottom() const {
  return (options & kOctaveLabels) != 0 ? clientRect.bottom - ScaleY(14) : clientRect.bottom;
}

// The zoomer, when there is one, is the authority for the position; it is fractional there and
// rounded to a whole pixel here.
int32_t YPianoKeyboard::ViewPosition() const {
  if ((options & kFitMode) != 0) return 0;
  if (zoomer != nullptr) return static_cast<int32_t>(std::lround(zoomer->GetStart()));
  return scrollPosition.Get();
}

// Needs a zoomer; callers check for it. The range is the keyboard's full width at zoom 1, so the
// visible width is divided by the zoom: 600 pixels at zoom 2 show 300 units of the range.
void YPianoKeyboard::UpdateZoomerView(int32_t place) {
  const int32_t total = ScaleX(kOctaveUnits) * keyCount / 12;
  const int32_t width = clientRect.right - clientRect.left + 1;
  zoomer->SetView(0, total, place, static_cast<double>(width) / zoom.Get(), false);
  // The bound position follows the zoomer, which keeps it inside the range.
  scrollPosition.changed = true;
  *scrollPosition.current = ViewPosition();
}

void YPianoKeyboard::OnZoomerChange(YEventArgs* args) {
  static_cast<void>(args);
  scrollPosition.changed = true;
  *scrollPosition.current = ViewPosition();
  Invalidate();
}

// With a zoomer any width will do, as the rest can be scrolled to. Otherwise the control asks for
// the full width of its keys at the current zoom, in fit mode too.
YExtent YPianoKeyboard::GetMinimalSize() {
  const int32_t width = (options & kHasZoomer) != 0
                            ? 1
                            : keyCount * ScaleX(kOctaveUnits * zoom.Get()) / 12;
  return {width, ScaleY(keyHeight + 56)};
}

void YPianoKeyboard::UpdateGeometry() {
  YControl::UpdateGeometry();
  if (zoomer != nullptr && (options & kFitMode) == 0) UpdateZoomerView(scrollPosition.Get());
  // selectedNote says which key is marked only while no key set is attached, so only then is there
  // one key to keep in view.
  if ((options & kKeepSelectionInView) != 0 && keySet == nullptr) {
    ScrollKeyIntoView(selectedNote.Get());
  }
}

// Fills both lists with exactly one entry per key, so that a key number indexes either of them.
// Right and bottom edges are inclusive.
void YPianoKeyboard::BuildKeyRects() {
  upperKeys.Clear(false, false);
  lowerKeys.Clear(false, false);
  const YRect area = clientRect;
  const int32_t width = area.right - area.left + 1;
  const bool fit = (options & kFitMode) != 0;
  const double factor = fit ? static_cast<double>(width) / (keyCount * kOctaveUnits / 12) : 0;
  const int32_t z = zoom.Get();
  const int32_t octaveWidth = ScaleX(kOctaveUnits * z);
  const int32_t origin = area.left - ViewPosition() * z;
  // Turns a column of an octave into a client x. In fit mode each edge is rounded from the total
  // units, not added up from key widths, so rounding errors do not pile up across the keyboard.
  auto edge = [&](int32_t octave, int32_t units) {
    if (fit) {
      return area.left +
             static_cast<int32_t>(std::rint((octave * kOctaveUnits + units) * factor));
    }
    return origin + octave * octaveWidth + z * ScaleX(units);
  };
  // A nonzero keyHeight is measured from the client bottom and so includes the label strip: 70
  // units with labels leave 56 for the keys. Zero uses the whole height.
  const int32_t top = keyHeight != 0 ? area.bottom - ScaleY(keyHeight) : area.top;
  const int32_t bottom = KeysBottom();
  // The upper part takes two thirds: with top 0 and bottom 85 it ends at row 56, and the lower
  // part starts at 57.
  const int32_t middle = top + (bottom - top) * 2 / 3;
  for (int32_t key = 0; key < keyCount; ++key) {
    const int32_t octave = key / 12;
    const int32_t s = key % 12;
    const KeyShape& shape = kShapes[s];
    const int32_t upperLeft = s == 0 ? edge(octave, 0) : edge(octave, kShapes[s - 1].upperEnd) + 1;
    // Keys 4 and 11 have a white key to their right, so they give up their last column as the
    // dividing gap: key 4 ends at 46 - 1 = 45 and key 5 starts at 47.
    const int32_t upperRight = edge(octave, shape.upperEnd) - (s == 4 || s == 11 ? 1 : 0);
    upperKeys.Add(YRect{upperLeft, top, upperRight, middle});
    if (shape.black) {
      // A black key has no lower part; the placeholder keeps the two lists aligned.
      lowerKeys.Add(YRect{});
    } else {
      const int32_t lowerLeft =
          s == 0 ? edge(octave, 0) : edge(octave, kShapes[s - 1].lowerGap) + 1;
      lowerKeys.Add(YRect{lowerLeft, middle + 1, edge(octave, shape.lowerGap) - 1, bottom});
    }
  }
}

void YPianoKeyboard::Paint(YDrawer& drawer) {
  const YRect saved = drawer.GetClipRect();
  YRect clip = saved;
  clip.left = std::max(clip.left, clientRect.left);
  clip.top = std::max(clip.top, clientRect.top);
  clip.right = std::min(clip.right, clientRect.right);
  clip.bottom = std::min(clip.bottom, clientRect.bottom);
  // Leaves before the clip is changed, so there is nothing to restore; the key rectangles stay
  // those of the previous paint.
  if (clip.IsEmpty()) return;
  drawer.SetClipRect(clip);
  BuildKeyRects();

  // The alpha of this palette colour acts as the opacity of the whole keyboard, through the alpha
  // lambda below.
  const uint32_t a = drawer.GetColor(1) >> 24;
  // From 13 keys on there is more than one C, and each is tinted grey to make the octaves easy to
  // count.
  const YColor grey = keyCount >= 13 ? Rgb(180, 180, 180, 255) : Rgb(240, 240, 240, 255);
  const YColor white = Rgb(240, 240, 240, 255);
  const YColor black = Rgb(20, 20, 20, 255);
  YColor colours[3];
  for (int32_t i = 0; i < 3; ++i) {
    // Index 0 is for marked keys, 1 for highlighted, 2 for both. A fully transparent colour counts
    // as not set and falls back to the palette.
    colours[i] = (keyColors[i] >> 24) != 0 ? keyColors[i] : drawer.GetColor(keyColorIds[i]);
  }
  auto alpha = [a](YColor c) { return WithScaledAlpha(c, a); };
  for (int32_t key = 0; key < keyCount; ++key) {
    const int32_t s = key % 12;
    const bool isBlack = kShapes[s].black;
    // An attached key set or highlight set must hold at least keyCount bytes.
    const bool marked = keySet != nullptr ? keySet[key] != 0 : key == selectedNote.Get();
    const bool lit = highlightSet != nullptr && highlightSet[key] != 0;
    int32_t choice = -1;
    if (marked && lit) {
      choice = 2;
    } else if (marked) {
      choice = 0;
    } else if (lit) {
      choice = 1;
    }
    YColor y;
    if (choice >= 0) {
      y = isBlack ? Darkened(colours[choice]) : colours[choice];
    } else {
      y = isBlack ? black : (s == 0 ? grey : white);
    }
    // Taken before the hover step, so hovering brightens the top of a white key's lower part while
    // its dark end stays the same.
    const YColor z = isBlack && marked ? black : y;
    if (key == hoverKey) {
      // Capping at 235 before adding 20 keeps the result within 255: 240 becomes 255, and 20
      // becomes 40.
      const uint32_t ya = std::min<uint32_t>(y >> 24, 235) + 20;
      y = (ScaledTo(y, std::min<uint32_t>(Largest(y), 235) + 20, true) & 0x00FFFFFFu) | (ya << 24);
    }
    const YColor light = ScaledTo(y, std::min<uint32_t>(Largest(y), 235) + 20, false);
    const uint32_t m = Largest(z);
    // The test keeps the unsigned subtraction from wrapping below zero; 240 darkens to 200, and
    // anything under 40 to 0.
    const YColor dark = ScaledTo(z, m < 40 ? 0 : m - 40, false);
    drawer.FillRectangleGradient(upperKeys[key], alpha(light), alpha(y), 2, kBlend);
    if (!isBlack) drawer.FillRectangleGradient(lowerKeys[key], alpha(y), alpha(dark), 2, kBlend);

    // The strip is drawn with the octave's last key because it needs the right edge of the last
    // white one. The second condition covers an incomplete top octave: with 61 keys, key 60 gets a
    // strip of its own.
    if ((options & kOctaveLabels) != 0 && (s == 11 || key == keyCount - 1)) {
      const int32_t octave = key / 12;
      // No two black keys are neighbours, so the key before a black one is white and has a lower
      // part.
      const int32_t lastWhite = isBlack ? key - 1 : key;
      YRect strip{upperKeys[octave * 12].left, KeysBottom() + 1, lowerKeys[lastWhite].right,
                  clientRect.bottom};
      drawer.FillRectangle(strip, alpha(black), kBlend);
      // Attached names sit centred, the plain "C" labels at the left.
      const uint8_t textFlags = octaveNames != nullptr ? 0x19 : 0x18;
      YDrawer::AlignedTextOut(drawer, drawer.GetFont(font), strip, GetOctaveLabel(octave),
                              textFlags, alpha(white), kBlend);
    }
  }
  drawer.SetClipRect(saved);
}

YString YPianoKeyboard::GetOctaveLabel(int32_t octave) const {
  // The names need one entry per octave begun, so 61 keys need six.
  if (octaveNames != nullptr) return YString::ConstructFromAscii(octaveNames[octave]);
  YString label("C");
  label.Append(YString::FromInteger(octave + octaveLabelOffset));
  return label;
}

// Gives -1 for a point in a gap, outside the keys, or before the first paint has filled the lists.
int32_t YPianoKeyboard::KeyAt(YPoint point) const {
  auto inside = [point](const YRect& r) {
    return point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom;
  };
  for (int32_t key = 0; key < upperKeys.GetCount(); ++key) {
    if (inside(upperKeys[key]) || inside(lowerKeys[key])) return key;
  }
  return -1;
}

void YPianoKeyboard::FireChange() {
  ExecuteOnChange(this);
  Invalidate();
}

// With a key set a click toggles the key and always reports a change; with a single note only a
// different key does. The click event fires in both cases, even when no key was hit.
void YPianoKeyboard::ClickAt(YPoint point) {
  const int32_t key = KeyAt(point);
  if (key >= 0) {
    if (keySet != nullptr) {
      keySet[key] = keySet[key] != 0 ? 0 : 1;
      FireChange();
    } else {
      selectedNote.changed = true;
      if (selectedNote.Get() != key) {
        *selectedNote.current = key;
        FireChange();
      }
    }
  }
  // The arguments live on the stack, so a handler must not keep a pointer to them.
  YControlPositionArgs args;
  args.sender = this;
  args.x = point.x;
  args.y = point.y;
  keyClickEvent.ExecuteImmediately(&args);
}

int32_t YPianoKeyboard::ProcessEvent(YControlEvent& event) {
  const YPoint local{event.position.x - windowPosition.x, event.position.y - windowPosition.y};
  switch (event.type) {
    case YControlEvent::kLeftDown:
      ClickAt(local);
      return 1;
    case YControlEvent::kMouseMove: {
      const int32_t key = KeyAt(local);
      // Repaints only when the hovered key changes, not on every mouse move.
      if (key != hoverKey) {
        hoverKey = key;
        Invalidate();
      }
      return YControl::ProcessEvent(event);
    }
    case YControlEvent::kMouseLeave:
      if (hoverKey != -1) {
        hoverKey = -1;
        Invalidate();
      }
      return YControl::ProcessEvent(event);
    case YControlEvent::kMouseWheel: {
      if ((event.modifiers & YControlEvent::kAlt) != 0) break;
      const int32_t delta = event.wheelDelta;
      if ((event.modifiers & YControlEvent::kControl) != 0 && (options & kHasZoomer) != 0) {
        if (delta > 0) {
          OnZoomIn(nullptr);
        } else {
          OnZoomOut(nullptr);
        }
        Invalidate();
        return 1;
      }
      // Whole notches count as 120 each, so 240 gives 2 steps. Smaller deltas from fine wheels
      // still give one step in their direction, where a plain division would give 0.
      const int32_t steps = std::abs(delta) >= 120 ? delta / 120 : (delta > 0) - (delta < 0);
      ScrollTo(scrollPosition.Get() + steps * 20);
      return 1;
    }
    default:
      break;
  }
  return YControl::ProcessEvent(event);
}

// Three cases: a pointer binds the note to a variable that must outlive the binding, a given value
// is written through the current binding, and neither returns to the control's own note. When
// nothing would change it returns early, without repainting or scrolling.
void YPianoKeyboard::SetNote(const YPianoNoteBinding& binding, bool scrollIntoView) {
  int32_t note = 0;
  if (binding.pointer != nullptr) {
    if (binding.pointer == selectedNote.current) return;
    selectedNote.current = binding.pointer;
    note = *binding.pointer;
  } else if (binding.given) {
    if (*selectedNote.current == binding.value) return;
    *selectedNote.current = binding.value;
    note = binding.value;
  } else {
    if (selectedNote.current == &selectedNote.own) return;
    selectedNote.current = &selectedNote.own;
    Invalidate();
    return;
  }
  selectedNote.changed = true;
  Invalidate();
  if (scrollIntoView) ScrollKeyIntoView(note);
}

void YPianoKeyboard::ScrollTo(int32_t target) {
  if ((options & kFitMode) == 0 && zoomer != nullptr) {
    UpdateZoomerView(target);
  } else if ((options & kFitMode) == 0) {
    const int32_t total = ScaleX(kOctaveUnits) * keyCount / 12;
    const int32_t width = clientRect.right - clientRect.left + 1;
    // Keeps the last key from moving left of the right border, then the first from leaving the
    // left one: with total 1000 and width 300, a target of 900 becomes 700 and -20 becomes 0. Keys
    // narrower than the view stay at 0.
    scrollPosition.changed = true;
    *scrollPosition.current = std::max(0, total - target < width ? total - width : target);
  }
  Invalidate();
}

void YPianoKeyboard::ScrollKeyIntoView(int32_t note) {
  const int32_t width = clientRect.right - clientRect.left + 1;
  // In fit mode every key is visible already, and without a width there is no view to centre in.
  if ((options & kFitMode) != 0 || width <= 0) return;
  const int32_t z = zoom.Get();
  // Works in zoomed pixels, with 64 bits so that the product cannot overflow, and treats the
  // semitones as equally wide, which is close enough for scrolling.
  const int32_t x = static_cast<int32_t>(static_cast<int64_t>(ScaleX(kOctaveUnits * z)) * note / 12);
  const int32_t viewLeft = scrollPosition.Get() * z;
  // Puts the key at the middle of the view and converts back to position units: x 1000, width 400
  // and zoom 2 give (1000 - 200) / 2 = 400.
  if (x < viewLeft || x >= viewLeft + width) ScrollTo((x - width / 2) / z);
}

void YPianoKeyboard::OnBorderButton(YControlPositionArgs* args) {
  const auto* button = static_cast<YButton*>(args->GetSender());
  if (button != nullptr) ScrollTo(scrollPosition.Get() + button->counter);
}

// The zoom moves in whole steps between 1 and 16. The mouse wheel calls this with null arguments,
// so args must stay unread.
void YPianoKeyboard::OnZoomIn(YEventArgs* args) {
  static_cast<void>(args);
  *zoom.current = std::min(zoom.Get() + 1, 16);
  zoom.changed = true;
  if (zoomer != nullptr && (options & kFitMode) == 0) UpdateZoomerView(scrollPosition.Get());
}

void YPianoKeyboard::OnZoomOut(YEventArgs* args) {
  static_cast<void>(args);
  *zoom.current = std::max(zoom.Get() - 1, 1);
  zoom.changed = true;
  if (zoomer != nullptr && (options & kFitMode) == 0) UpdateZoomerView(scrollPosition.Get());
}

// Fills the page with the control's name and description, then adds one "controlitem" child for
// each entry of kItems.
void YPianoKeyboard::StoreHelpInfo(YXmlItem& page) const {
  page.SetAttribute("controlname", YVariant()).SetText(YString("Piano"));
  page.SetAttribute("control", YVariant())
      .SetText(YString("Piano provides an easy way to mark a set of keys for some purpose."));
  static const char* const kItems[] = {
      "<control>Left mouse button</control> marks or unmarks a particular key.",
      "<control>Mouse-wheel</control> or <control>border buttons</control> scroll the piano if "
      "the display does not fit in the available space.",
  };
  for (const char* item : kItems) {
    page.AppendSubItem(YString("controlitem"))
        ->SetAttribute("text", YVariant())
        .SetText(YString::ConstructFromAscii(item));
  }
}
