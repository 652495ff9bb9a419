// Knobs, rotators, trackers and progress bars: elements of one record composed into
// rectangles computed from the control's size and its normalised values.
#include <algorithm>
#include <cmath>

#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/ycolorhelpers.h"
#include "gui/image/yfont.h"
#include "gui/style/ystylecontrolhooks.h"
#include "gui/style/ytexturedstyle.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr YBlendMode kAlphaBlend = YBlendMode::AlphaBlend;

// The picture size of an element's normal state; square frames for a value strip.
YStyleSize PictureSize(const YStyleElement& element) {
  const YStyleState& s = element.states[0];
  return {s.rectangle.width, s.valueRef != nullptr ? s.rectangle.width : s.rectangle.height};
}

YStyleSize FirstImageSize(const YStyleElement& element) {
  const YStyleState& s = element.states[0];
  return {s.firstImageSize[0], s.valueRef != nullptr ? s.firstImageSize[0] : s.firstImageSize[1]};
}

// The body's frame in source pixels: its first image's size over its oversampling.
YStyleSize BodyFrame(const YStyleKnob& record) {
  const YStyleState& s = record.image.states[0];
  // Without a picture the frame is 0 by 0, so GetKnobSize has nothing to scale and PaintKnob skips
  // its fitting step.
  if (s.images.empty()) return {};
  const YStyleImage& first = *s.images.front();
  // Keeps the divisor at 1 or more. A picture 128 pixels wide with an oversampling of 2 counts as
  // 64.
  const int32_t k = std::max(1, first.settings.Oversampling);
  const int32_t w = first.bitmap.GetWidth();
  const int32_t h = s.valueRef != nullptr ? w : first.bitmap.GetHeight();
  return {w / k, h / k};
}

// Tells a real value from kNoValue. A NaN fails the comparison too and is treated as no value.
bool IsValue(double v) { return v < 1e308; }

uint32_t Recolour(uint32_t colour, const YColorization& c, YColor colorize,
                  const uint32_t (&mainColors)[YColorization::kMainColorCount]) {
  // The control's own colorization wins if the record allows it and its alpha isn't 0; otherwise
  // the style's main colours apply. The two strengths are multiplied: alpha 255 with a setting of
  // 128 gives 256 * 128 >> 8 = 128.
  if (c.changecolorbycolorize > 0 && (colorize >> 24) != 0) {
    const uint32_t alpha = (((colorize >> 24) + 1u) * static_cast<uint32_t>(c.changecolorbycolorize & 255)) >> 8;
    BlendColorHSV(colour, (colorize & 0x00FFFFFFu) | alpha << 24, c.saturation2 != 0, c.brightness != 0,
                  c.algorithm);
    return colour;
  }
  return YColorization::ApplyMainColors(colour, c, false, mainColors);
}

}  // namespace

// The side of the square a knob takes up. Painting and ComputeControlSize both use it, so the
// space reserved matches the space drawn.
int32_t YTexturedStyle::GetKnobSize(const YStyleKnob& record) const { return ScaleY(BodyFrame(record).y); }

// Lays out a square of side k, centred vertically, and paints in order the value button or none,
// the background, the body, the arc, the pointer and then the two texts, each over what came
// before.
void YTexturedStyle::PaintKnob(const YStyleKnob& record, YDrawer& drawer, YControl* target,
                               YVisualState state) {
  YStyleControlHooks* hooks = StyleHooksOf(target);
  const int32_t W = target->GetDisplayedWidth();
  const int32_t H = target->GetDisplayedHeight();
  const bool hasValue = hooks != nullptr && hooks->GetStyleValueCount() > 0;
  const double v = hasValue ? hooks->GetStyleValue(0) : 0;
  const YStyleSize frame = BodyFrame(record);
  const int32_t fw = frame.x;
  const int32_t fh = frame.y;
  const int32_t k = GetKnobSize(record);
  const int32_t t = (H - k) / 2;
  // The middle of the inclusive rows t to t + k - 1. For H = 60 and k = 40, t is 10, the rows are
  // 10 to 49 and cy is 29.
  const int32_t cy = (2 * t + k - 1) / 2;
  YRect square;
  int32_t kx = 0;
  // With a value button the dial moves to the left edge and the button takes the rest of the
  // width, starting at the dial's last column; without one the dial is centred.
  if (record.enablevaluebutton != 0) {
    square = {0, t, k - 1, t + k - 1};
    const int32_t b = ScaleY(PictureSize(record.valuebutton).y);
    const int32_t top = cy - b / 2 + record.valuebuttonoffsety;
    record.valuebutton.PaintState(target, drawer, {k - 1 + record.valuebuttonoffsetx, top, W - 1, top + b - 1},
                                  state, true);
  } else {
    kx = (W - k) / 2;
    square = {kx, t, kx + k - 1, t + k - 1};
  }
  if (record.hasbackground != 0) record.imagebackground.PaintState(target, drawer, square, state, true);
  int32_t drawnW = fw;
  int32_t drawnH = fh;
  const int32_t a = square.right - square.left + 1;
  // Fits the frame into the square with one factor for both directions. A frame of 80 by 64 in a
  // square of 64 gets p = 0.8 and is drawn 64 by 51. The tests keep the divisions away from zero.
  if (fh > 0 && k > 0 && a > 0 && fw != 0) {
    const double p = 1.0 / std::max(static_cast<double>(fh) / k, static_cast<double>(fw) / a);
    drawnH = static_cast<int32_t>(fh * p);
    drawnW = static_cast<int32_t>(fw * p);
  }
  // Halving an even height puts the body one row too high: with cy = 29 and drawnH = 40 it would
  // start at 9, so it is held to the square's top at 10.
  const int32_t top = std::max(cy - drawnH / 2, t);
  const YRect body{square.left, top, square.right, top + drawnH - 1};
  // These members are written although the record is const, because the record is shared by the
  // knobs of a style and still holds the numbers of the one painted last. They must be set before
  // the body and the arc are painted.
  record.value = v;
  record.arcStart = hasValue ? hooks->GetStyleValueOrigin() : 0;
  // An origin in the middle of the range selects the centre picture. The tolerance allows for an
  // origin that rounding has moved slightly off 0.5.
  const bool centre = record.hascenterimage != 0 && std::fabs(record.arcStart - 0.5) < 0.00001;
  (centre ? record.imagecenter : record.image).PaintState(target, drawer, body, state, true);
  if (record.hasarc != 0) record.imagearc.PaintState(target, drawer, body, state, true);
  if (record.enablepointer != 0) {
    // baseangle is the gap at each side of the lowest point, in radians. For a gap of pi / 4,
    // value 0 gives u = -pi / 4, at the lower left; value 0.5 gives pi / 2, straight up; value 1
    // gives 5 * pi / 4, at the lower right. The minus signs below are there because y grows
    // downwards.
    const double u = record.baseangle - kPi / 2 + (2 * kPi - 2 * record.baseangle) * v;
    // The offset is cut to whole pixels before the ratio and rounded after it: 14.14 becomes 14,
    // and with a ratio of 0.8 the result is 11.
    const int32_t dy = static_cast<int32_t>(std::lround(std::trunc(-std::sin(u) * (drawnH / 2)) * record.selectorratio));
    const int32_t dx = static_cast<int32_t>(std::lround(std::trunc(-std::cos(u) * (drawnW / 2)) * record.selectorratio));
    const YStyleSize pointer = FirstImageSize(record.selector);
    const int32_t cx = record.enablevaluebutton != 0 ? (k - 1) / 2 : (k - 1 + 2 * kx) / 2;
    const int32_t left = cx - pointer.x / 2 + dx;
    const int32_t ptop = cy - pointer.y / 2 + dy;
    record.selector.PaintState(target, drawer, {left, ptop, left + pointer.x - 1, ptop + pointer.y - 1}, state,
                               true);
  }

  // The name above the middle and the value text below it.
  const int32_t m = (H - 1) / 2;
  const uint32_t colour = GetStateColor(1, IsInverted(target, state), state);
  const uint8_t flags = record.centertext != 0 ? 25 : 24;
  if (!target->caption.IsEmpty()) {
    const uint32_t name = Recolour(colour, record.labelColorization, target->GetColorization(), mainColors);
    YRect rect{0, 0, W - 1, m};
    drawer.AlignedTextOut(&GetFont(std::clamp(record.fontlabel, 0, kFontCount - 1), record.uppercasename != 0),
                          rect, target->caption, flags, name, kAlphaBlend);
  }
  const YString text = hooks != nullptr ? hooks->GetStyleValueText() : YString();
  if (!text.IsEmpty()) {
    // Scales the colour's alpha by the record's: 255 with 255 stays 255, since 255 * 256 >> 8 =
    // 255.
    uint32_t units = (colour & 0x00FFFFFFu) | ((record.valuealpha * ((colour >> 24) + 1u)) >> 8) << 24;
    if (record.valuelightness != 0) {
      const uint32_t r = (units >> 16) & 255u, g = (units >> 8) & 255u, b = units & 255u;
      const int32_t max = static_cast<int32_t>(std::max({r, g, b}));
      const int32_t lightness = std::clamp(max + record.valuelightness, 0, 255);
      // Hue and saturation stay: every channel scales with the HSV value.
      const auto move = [&](uint32_t c) {
        // With a brightest channel of 200 raised to 240, a channel of 100 becomes 120. Black has
        // no channel to scale and would divide by zero, so it turns into a grey of the new
        // lightness.
        return max == 0 ? static_cast<uint32_t>(lightness) : c * static_cast<uint32_t>(lightness) / max;
      };
      units = (units & 0xFF000000u) | move(r) << 16 | move(g) << 8 | move(b);
    }
    // The value text is fainter than the name: an alpha of 255 comes out as (255 * 180 + 180) >> 8
    // = 180.
    units = (units & 0x00FFFFFFu) | ((((units >> 24) * 180u + 180u) >> 8) << 24);
    units = Recolour(units, record.unitsColorization, target->GetColorization(), mainColors);
    YRect rect{0, m, W - 1, H - 1};
    YClipGuard clip(drawer, rect, true);
    if (!clip.IsEmpty())
      drawer.AlignedTextOut(&GetFont(std::clamp(record.fontunits, 0, kFontCount - 1), false), rect, text, flags,
                            units, kAlphaBlend);
  }
}

// Only raises width and height, so the caller has to initialise both. The value text counts for
// the width alone; the name counts for both.
void YTexturedStyle::GetKnobTextSize(YControl* target, int32_t& width, int32_t& height) {
  const YStyleKnob& record = target->controlType == kControlRotator ? rotators[0] : knobs[0];
  YStyleControlHooks* hooks = StyleHooksOf(target);
  const YString text = hooks != nullptr ? hooks->GetStyleValueText() : YString();
  if (!text.IsEmpty())
    width = std::max(width, GetFont(std::clamp(record.fontunits, 0, kFontCount - 1), false).GetTextSize(text).width);
  if (!target->caption.IsEmpty()) {
    const YSize name =
        GetFont(std::clamp(record.fontlabel, 0, kFontCount - 1), record.uppercasename != 0).GetTextSize(target->caption);
    width = std::max(width, name.width);
    height = std::max(height, name.height);
  }
}

// Works out the pixel layout once for painting, for the mouse and for the value button. p0 is the
// position of value 0 and p1 that of value 1; on a vertical tracker p0 is the lower end and so the
// larger number. The steps eat into the space in turn: value button, border, half the pointer,
// value border.
YTexturedStyle::TrackerGeometry YTexturedStyle::GetTrackerGeometry(const YStyleTracker& record, YRect r,
                                                                   bool withValueButton) {
  TrackerGeometry g;
  const bool vertical = record.vertical != 0;
  if (withValueButton && record.enablevaluebutton != 0) {
    const YStyleSize size = PictureSize(record.valuebutton);
    if (vertical) {
      g.valueButton = r;
      // A vertical tracker gives up the space whatever its height, with at least 16 scaled units
      // for the button.
      g.valueButton.top = r.bottom - std::max(ScaleY(16), size.y);
      r.bottom = g.valueButton.top - 1;
    } else if (size.x * 1.3 <= r.right - r.left + 1) {
      g.valueButton = r;
      // A horizontal tracker shows the button only if 1.3 times its width fits, so a button of 50
      // needs 65 pixels. Otherwise valueButton stays as it was initialised and the track keeps the
      // full width.
      g.valueButton.left = r.right - size.x;
      r.right = g.valueButton.left - 1;
    }
  }
  if (vertical) {
    r.top += record.bordersize;
    r.bottom -= record.bordersize;
    g.p0 = r.bottom;
    g.p1 = r.top;
  } else {
    r.left += record.bordersize;
    r.right -= record.bordersize;
    g.p0 = r.left;
    g.p1 = r.right;
  }
  if (record.enablepointer != 0) {
    YStyleSize p = PictureSize(record.pointer);
    const int32_t h = r.bottom - r.top + 1;
    const int32_t w = r.right - r.left + 1;
    // A pointer without a picture has no proportions to keep.
    if (!vertical && record.resizepointery != 0 && p.y < h) {
      // Stretches the width along with the height: a picture of 10 by 20 in a track 40 high
      // becomes (11 * 40 - 1) / 20 = 21 wide. Pointers are only enlarged; one that is higher than
      // the track keeps its size.
      if (record.resizepointerx != 0 && p.y > 0) p.x = ((p.x + 1) * h - 1) / p.y;
      p.y = h;
    } else if (vertical && record.resizepointerx != 0 && p.x < w) {
      if (record.resizepointery != 0 && p.x > 0) p.y = (w * (p.y + 1) - 1) / p.x;
      p.x = w;
    }
    g.pointerWidth = p.x;
    g.pointerHeight = p.y;
    if (vertical) {
      // Half a pointer is kept free at both ends, so a pointer centred on value 0 or 1 stays
      // inside the track. On a horizontal track from 0 to 99, a pointer of 11 leaves p0 = 5 and p1
      // = 94.
      g.p0 -= p.y / 2;
      g.p1 += p.y / 2;
    } else {
      g.p0 += p.x / 2;
      g.p1 -= p.x / 2;
    }
  }
  if (vertical) {
    g.p0 -= record.valuebordersize;
    g.p1 += record.valuebordersize;
  } else {
    g.p0 += record.valuebordersize;
    g.p1 -= record.valuebordersize;
  }
  // The track keeps its full length; only p0 and p1 are drawn in for the pointer.
  g.track = r;
  return g;
}

// Paints the track with the part from d to e filled, where d is the left or upper end. x is the
// lower value and may be kNoValue; a is the main one.
bool YTexturedStyle::PaintTracker(const YStyleTracker& record, YControl* target, YDrawer& drawer, double x,
                                  double a, YRect r, YVisualState state, bool withValueButton) {
  const bool vertical = record.vertical != 0;
  const TrackerGeometry g = GetTrackerGeometry(record, r, withValueButton);
  YRect track = g.track;
  if (!g.valueButton.IsEmpty()) record.valuebutton.PaintState(target, drawer, g.valueButton, state, true);
  const int32_t span = g.p1 - g.p0 - 1;
  int32_t d = vertical ? track.top : track.left;
  int32_t e = vertical ? track.bottom : track.right;
  // On a vertical track value 1 is at the top, so the two values swap ends, and span is negative
  // so that a growing value moves up. An end without a value stays at the edge of the track.
  const double dValue = vertical ? a : x;
  const double eValue = vertical ? x : a;
  if (IsValue(dValue)) d = g.p0 + static_cast<int32_t>(span * dValue);
  if (IsValue(eValue)) e = g.p0 + static_cast<int32_t>(span * eValue);
  // Here the track picture keeps its own thickness and is centred across the control, while
  // g.track still gives the full area for clipping.
  if (record.enablepointer != 0 && record.resizepointery == 0) {
    const YStyleSize picture = PictureSize(record.image);
    if (vertical) {
      track.left = (track.left + track.right - picture.x + 1) / 2;
      track.right = track.left + picture.x - 1;
    } else {
      track.top = (track.top + track.bottom - picture.y + 1) / 2;
      track.bottom = track.top + picture.y - 1;
    }
  }
  const YRect saved = drawer.GetClipRect();
  // Lays the element out over the whole track and narrows only the clip, so a moving value
  // uncovers more of the picture instead of stretching it. The clip stays set until the saved one
  // is put back after the last part.
  const auto paintClipped = [&](const YStyleElement& element, const YRect& part) {
    const YRect clip = IntersectRects(part, saved);
    if (part.IsEmpty() || clip.IsEmpty()) return;
    drawer.SetClipRect(clip);
    element.PaintState(target, drawer, track, state, true);
  };
  // Without overlay the track is left out under the filled part, so a translucent selector doesn't
  // mix with it; with overlay the selector is painted on top of the whole track.
  if (record.selectoroverlay == 0) {
    paintClipped(record.image, vertical ? YRect{g.track.left, g.track.top, g.track.right, d - 1}
                                        : YRect{g.track.left, g.track.top, d - 1, g.track.bottom});
    paintClipped(record.image, vertical ? YRect{g.track.left, e + 1, g.track.right, g.track.bottom}
                                        : YRect{e + 1, g.track.top, g.track.right, g.track.bottom});
  } else {
    record.image.PaintState(target, drawer, track, state, true);
  }
  paintClipped(record.selector, vertical ? YRect{g.track.left, d, g.track.right, e}
                                         : YRect{d, g.track.top, e, g.track.bottom});
  drawer.SetClipRect(saved);
  if (target->controlType == 21 || record.enablepointer == 0) return true;
  // The control paints its own content now, between the track and the pointers, so that the
  // pointers end up on top. The false returned below reports that this has been done.
  target->Paint(drawer);
  YStyleControlHooks* hooks = StyleHooksOf(target);
  const int32_t count = hooks != nullptr ? hooks->GetStyleValueCount() : 0;
  const auto paintPointer = [&](int32_t along) {
    YRect p;
    if (vertical) {
      p.left = (track.left + track.right - g.pointerWidth + 1) / 2;
      p.top = along - g.pointerHeight / 2;
    } else {
      p.left = along - g.pointerWidth / 2;
      p.top = (track.top + track.bottom - g.pointerHeight + 1) / 2;
    }
    p.right = p.left + g.pointerWidth - 1;
    p.bottom = p.top + g.pointerHeight - 1;
    record.pointer.PaintState(target, drawer, p, state, true);
  };
  // The first pointer marks a, the only real value when there is just one; the second marks x and
  // is painted over the first where they meet.
  const int32_t firstAt = vertical ? d : e;
  const int32_t secondAt = vertical ? e : d;
  if (count > 0) paintPointer(firstAt);
  if (count > 1) paintPointer(secondAt);
  return false;
}

// Inverts the horizontal tracker's layout, taken from the same function that painting uses.
double YTexturedStyle::GetTrackerValueAt(YControl* target, int32_t position) {
  YStyleControlHooks* hooks = StyleHooksOf(target);
  const TrackerGeometry g = GetTrackerGeometry(
      tracker, {0, 0, target->size.x - 1, target->size.y - 1},
      hooks != nullptr && hooks->WantsStyleValueButton());
  // A track with no length has no value to give: 0 rather than an infinity that would
  // reach the parameter and the host.
  if (g.p1 <= g.p0) return 0;
  // Not limited to 0 to 1: with p0 = 5 and p1 = 94, position 50 gives 45 / 89, about 0.51, but
  // position 0 gives a negative value. The caller has to clamp.
  return static_cast<double>(position - g.p0) / (g.p1 - g.p0);
}

// Uses the layout PaintTracker paints with, so clicks meet the button where it is seen. Without a
// button, or without room for one, the result is whatever TrackerGeometry starts with.
YRect YTexturedStyle::GetTrackerValueButtonRect(YControl* target) {
  YStyleControlHooks* hooks = StyleHooksOf(target);
  return GetTrackerGeometry(tracker, {0, 0, target->size.x - 1, target->size.y - 1},
                            hooks != nullptr && hooks->WantsStyleValueButton())
      .valueButton;
}

// The same for the vertical record, whose button lies at the lower end.
YRect YTexturedStyle::GetVTrackerValueButtonRect(YControl* target) {
  YStyleControlHooks* hooks = StyleHooksOf(target);
  return GetTrackerGeometry(vtracker, {0, 0, target->size.x - 1, target->size.y - 1},
                            hooks != nullptr && hooks->WantsStyleValueButton())
      .valueButton;
}

// Turns the size c of the content into that of the whole control, for the kinds whose pictures set
// a lower limit.
YStyleSize YTexturedStyle::ComputeControlSize(YControl* target, YStyleSize c, int32_t borderKind) {
  const int32_t type = target->controlType;
  if (type == kControlKnob || type == kControlRotator) {
    const YStyleKnob& record = type == kControlRotator ? rotators[0] : knobs[0];
    const YStyleSize b = GetBorders(type, borderKind);
    const int32_t k = GetKnobSize(record);
    // Beside a value button the dial needs its own width: content 50, k = 40 and borders of 4 give
    // 98. Without one the text lies over the dial, and the larger of 58 and 40 is enough.
    return {record.enablevaluebutton != 0 ? c.x + k + 2 * b.x : std::max(c.x + 2 * b.x, k),
            std::max(c.y + 2 * b.y, k)};
  }
  if (type == 15 || type == 16) {
    const YStyleScrollBar& record = type == 15 ? hscrollbar : vscrollbar;
    const YStyleSize track = PictureSize(record.image);
    const int32_t bar = record.scrollbarsize;
    // Both directions get the same lower limit, so a bar isn't thinner or shorter than its
    // record's size or its picture.
    return {std::max({c.x, bar, track.x}), std::max({c.y, bar, track.y})};
  }
  YStyleSize size = YBaseStyle::ComputeControlSize(target, c, borderKind);
  // A progress bar gets the usual size but isn't allowed to be smaller than its track picture.
  if (type == 21) {
    const YStyleSize track = PictureSize(progressbar.image);
    size = {std::max(size.x, track.x), std::max(size.y, track.y)};
  }
  return size;
}
