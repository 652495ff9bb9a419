// The skinned slider: its description reader, its track and fill, and where the handle goes.
#include "gui/controls/yskinslider.h"

#include "gui/controls/yskinknob.h"

#include <algorithm>
#include <cmath>

#include "core/yexception.h"
#include "gui/controls/yfonttemplate.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/ybitmap.h"
#include "gui/image/ycolorhelpers.h"
#include "io/yarchive.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"
#include "plugin/yvalue.h"

namespace {

using yskin::Nearest;
using yskin::WithAlpha;
constexpr auto Int = yxml::ReadInt;

YColorizeSettings ReadColorize(YXmlItem& item) {
  YColorizeSettings settings;
  YArchive archive{0, &item};
  // Store works as the reader here: the archive wraps the item, and the settings are filled from
  // it.
  settings.Store(archive);
  return settings;
}

// A missing sub-item reads as an empty one, which leaves the images as they are.
YColorizeSettings ReadColorizeItem(YXmlItem& item, const char* name) {
  if (YXmlItem* sub = item.FindSubItem(YString::ConstructFromAscii(name))) {
    return ReadColorize(*sub);
  }
  return YColorizeSettings();
}

// Leaves the target untouched when the attribute is missing, so an image set with a count of 0
// stands for an image that was not given.
void LoadIf(YXmlItem& item, const YHashedName& key, YImageVariants& target,
            const YSkinImageSource& images, const YColorizeSettings& colours) {
  if (item.HasAttribute(key)) {
    target.Load(item.GetAttribute().ToString(), images.cache, colours, images.folder);
  }
}

uint8_t Alpha(YXmlItem& item, const YHashedName& key, uint8_t fallback) {
  return static_cast<uint8_t>(Int(item, key, fallback));
}

YPointF ToPointF(YPoint p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }

// Takes the last entry as the largest. An empty set gives 0 by 0, which GetHandleRect checks for
// before it divides.
YSize Largest(const YImageVariants& set) {
  return set.GetCount() > 0 ? set.entries.back()->GetSize() : YSize{0, 0};
}

}  // namespace

YSkinSlider::YSkinSlider(YControl* parentControl, const YString& controlName, YValue* boundValue,
                         bool ownsValue)
    : YDragValueControl(parentControl, controlName, boundValue, ownsValue) {
  controlType = kControlNoBackground;
  dragState |= kCoarseByTwo;
}

// The order matters: colours are read before the images they tint, and images before the size,
// which may be taken from them.
void YSkinSlider::ReadSkin(YXmlItem& item, const YSkinImageSource& images) {
  YColorizeSettings handleColours;
  YColorizeSettings backgroundColours;
  // One of the two sub-items is enough to switch to separate colours. With "colorizebg" alone the
  // handle images get default settings, and colour attributes on the item itself are not read.
  if (item.HasSubItem("colorize") || item.HasSubItem("colorizebg")) {
    handleColours = ReadColorizeItem(item, "colorize");
    backgroundColours = ReadColorizeItem(item, "colorizebg");
  } else {
    handleColours = ReadColorize(item);
    backgroundColours = handleColours;
  }
  const bool sized = item.HasAttribute("size");
  if (sized) {
    const YPoint given = ReadPointAttribute(item, "size", {0, 0});
    SetSize(given.x, given.y);
  }
  // Without the attribute the shape decides: 20 by 100 is vertical, 100 by 20 is horizontal, and a
  // square or unsized slider is vertical.
  vertical = Int(item, "vertical", !sized || size.y >= size.x ? 1 : 0) != 0;
  LoadIf(item, "image", handleImage, images, handleColours);
  LoadIf(item, "imagedisabled", disabledHandleImage, images, handleColours);
  LoadIf(item, "imageshadow", shadowImage, images, handleColours);
  LoadIf(item, "imageshadowdisabled", disabledShadowImage, images, handleColours);
  LoadIf(item, "imagebg", backgroundImage, images, backgroundColours);
  LoadIf(item, "imagebgdisabled", disabledBackgroundImage, images, backgroundColours);
  LoadIf(item, "imagehighlight", highlightImage, images, backgroundColours);
  LoadIf(item, "imagehighlightdisabled", disabledHighlightImage, images, backgroundColours);
  // Without a background or highlight image these attributes are ignored and the fields keep their
  // values, including the border that limits the handle's travel.
  if (backgroundImage.GetCount() > 0 || highlightImage.GetCount() > 0) {
    backgroundInset = ReadPointAttribute(item, "bgsmaller", {0, 0});
    backgroundShift = ReadPointAttribute(item, "bgshift", {0, 0});
    border = Int(item, "border", 0);
    backgroundCorner = ReadPointAttribute(item, "bgcorner", {0, 0});
    start = Int(item, "start", 0);
    if (highlightImage.GetCount() > 0) highlightAlpha = Alpha(item, "highlightalpha", 255);
  }
  subpixel = Int(item, "subpixel", 1) != 0;
  shadowAlpha = Alpha(item, "shadowalpha", 128);
  disabledAlpha = ReadDisabledAlpha(item);
  imageAlpha = Alpha(item, "bitmapalpha", 255);
  backgroundImageAlpha = Alpha(item, "bitmapalphabg", 255);
  // Zero alpha makes PaintBackground skip the rectangle, so a colour that is not given draws
  // nothing.
  fillColor = 0;
  backgroundColor = 0;
  if (item.HasAttribute("color")) fillColor = HexTextToColor(item.GetAttribute().ToString());
  if (item.HasAttribute("colorbg")) {
    backgroundColor = HexTextToColor(item.GetAttribute().ToString());
  }
  const YSize handle = Largest(handleImage);
  if (sized) {
    // "pos0" alone switches to path mode; a missing "pos1" or "pos2" then reads as 0,0.
    if (item.HasAttribute("pos0")) {
      pathMode = true;
      pos0 = ToPointF(ReadPointAttribute(item, "pos0", {0, 0}));
      pos1 = ToPointF(ReadPointAttribute(item, "pos1", {0, 0}));
      pos2 = ToPointF(ReadPointAttribute(item, "pos2", {0, 0}));
    }
    // Integer division: a handle 25 wide gets a half of 12. Path mode alone uses this, to centre
    // the handle on its point.
    handleHalfSize = {static_cast<double>(handle.width / 2),
                      static_cast<double>(handle.height / 2)};
  } else {
    vertical = Int(item, "vertical", 1) != 0;
    // With no size given, the handle image is required even if a background image then supplies
    // both dimensions.
    if (handleImage.GetCount() == 0) {
      throw YException(YString("YSkinSlider"),
                       YString("Slider requires size if there are no images."), 0);
    }
    if (backgroundImage.GetCount() > 0) {
      const YSize back = Largest(backgroundImage);
      SetSize(back.width, back.height);
    } else if (vertical) {
      const int32_t height = item.GetRequiredAttribute("height").ToInt();
      // A track without height has no room for the handle to travel.
      if (height <= 0) throw YException(YString("YSkinSlider"), YString("Height not available."), 0);
      SetSize(handle.width, height);
    } else {
      int32_t width = 0;
      // A missing width leaves 0, and PaintBackground draws nothing at that size.
      if (item.HasAttribute("width")) YString::ParseInteger(item.GetAttribute().ToString(), width);
      SetSize(width, handle.height);
    }
  }
  // The drag direction is independent of the track's: a horizontal slider is also dragged
  // vertically unless the attribute is 0.
  if (Int(item, "verticaldragging", 1) != 0) {
    dragState &= static_cast<uint8_t>(~kDragAlongX);
  } else {
    dragState |= kDragAlongX;
  }
}

YSkinSlider::~YSkinSlider() {
  // A follower that is a knob holds a pointer back to this slider. It is cleared only if it still
  // points here, since the knob may have been given another leader. The cast yields null when
  // there is no follower.
  if (auto* follower = dynamic_cast<YSkinKnob*>(followingControl); follower != nullptr) {
    if (follower->followedControl == this) follower->followedControl = nullptr;
  }
}

void YSkinSlider::Invalidate() {
  YDragValueControl::Invalidate();
  // The call is virtual, so a follower that has a follower of its own passes the repaint along the
  // chain.
  if (followingControl != nullptr) followingControl->Invalidate();
}

YRectF YSkinSlider::GetHandleRect(double v) const {
  const YSize handle = Largest(handleImage);
  const int32_t hw = handle.width;
  const int32_t hh = handle.height;
  YRectF place;
  if (pathMode) {
    // Doubling v gives each leg of the path half of the range: 0, 0.5 and 1 land on pos0, pos1 and
    // pos2, and 0.25 lies midway between pos0 and pos1.
    const double t = 2 * v;
    YPointF c;
    if (t <= 1) {
      c = {pos1.x * t + pos0.x * (1 - t), pos1.y * t + pos0.y * (1 - t)};
    } else {
      c = {pos1.x * (2 - t) + pos2.x * (t - 1), pos1.y * (2 - t) + pos2.y * (t - 1)};
    }
    place.left = (c.x - handleHalfSize.x) * scaleX;
    place.top = (c.y - handleHalfSize.y) * scaleY;
    // The position stays fractional, but the width and height are rounded apart from it, so the
    // handle keeps its size while it moves.
    place.right = place.left + Nearest(hw * scaleX);
    place.bottom = place.top + Nearest(hh * scaleY);
  } else if (vertical) {
    // The handle keeps its image's aspect across the track's width.
    const int32_t d = hw != 0 ? size.x * hh / hw : 0;
    const int32_t e = Nearest(border * scaleY);
    // Measured up from the bottom edge. In a 20 by 100 track a 40 by 20 handle image gives d = 10;
    // with e = 5 the travel is 80, so the handle covers rows 85 to 94 at 0 and rows 5 to 14 at 1.
    const double bottom = size.y - 1 - (v * (size.y - d - 2 * e) + e);
    place = {0, bottom - d + 1, static_cast<double>(size.x - 1), bottom};
  } else {
    // The mirror of the vertical case: the track's height sets the handle's width, and the left
    // edge grows with v.
    const int32_t d = hh != 0 ? size.y * hw / hh : 0;
    const int32_t e = Nearest(border * scaleX);
    const double left = e + v * (size.x - d - 2 * e);
    place = {left, 0, left + d - 1, static_cast<double>(size.y - 1)};
  }
  return place;
}

// Draws the handle and its shadow alike. ChooseSkinImage picks the normal or disabled set and sets
// the factor for dimming; null means there is nothing to draw. The final alpha combines the image
// alpha, that factor and the caller's fade.
void YSkinSlider::PaintHandle(YDrawer& drawer, YImageVariants& normal, YImageVariants& disabled,
                              YRectF place, uint8_t fade, bool enabled) {
  uint8_t factor = 255;
  YImageVariants* chosen = ChooseSkinImage(normal, disabled, enabled, disabledAlpha, factor);
  if (chosen == nullptr) return;
  YBitmap& variant = chosen->Select(Nearest(place.right - place.left), true);
  const YRect source{0, 0, variant.GetWidth() - 1, variant.GetHeight() - 1};
  const uint8_t shown =
      YFontTemplate::ScaleAlpha(imageAlpha, YFontTemplate::ScaleAlpha(factor, fade));
  // The fractional rectangle lets the handle move by parts of a pixel; otherwise each edge is
  // rounded to a whole one.
  if (subpixel) {
    drawer.StretchBlt(place, &variant, source, shown, 1);
  } else {
    drawer.StretchBlt(YRect{Nearest(place.left), Nearest(place.top), Nearest(place.right),
                            Nearest(place.bottom)},
                      &variant, source, shown, 1);
  }
}

// Paints from back to front: background colour, background image, fill colour, highlight, shadow,
// handle. Each layer is optional, but the shadow needs a handle image.
bool YSkinSlider::PaintBackground(YDrawer& drawer) {
  const int32_t w = size.x;
  const int32_t h = size.y;
  if (w <= 0 || h <= 0 || !IsShown()) return true;
  const bool enabled = IsEffectivelyEnabled();
  const uint8_t f = enabled ? 255 : disabledAlpha;
  if ((backgroundColor >> 24) != 0) {
    drawer.FillRectangle({0, 0, w - 1, h - 1},
                         WithAlpha(backgroundColor, YFontTemplate::ScaleAlpha(backgroundColor >> 24, f)),
                         1);
  }
  const int32_t ix = Nearest(backgroundInset.x * scaleX);
  const int32_t iy = Nearest(backgroundInset.y * scaleY);
  const int32_t shiftX = Nearest(backgroundShift.x * scaleX);
  const int32_t shiftY = Nearest(backgroundShift.y * scaleY);
  // The inset narrows both sides and the shift moves the result: a width of 100 with inset 4 and
  // shift 2 runs from 6 to 97, both included.
  const YRect b{ix + shiftX, iy + shiftY, w - 1 - ix + shiftX, h - 1 - iy + shiftY};
  // The factor for the start offset below, taken from the painted background image; without one,
  // start is used unscaled.
  double g = 1.0;
  if (backgroundImage.GetCount() > 0) {
    g = PaintSkinImage(drawer, backgroundImage, disabledBackgroundImage, enabled, disabledAlpha,
                       b, w, backgroundCorner, scaleX, backgroundImageAlpha);
  }

  // Without a value the fill shows a half and the handle rests at the start.
  const double v = value != nullptr ? std::clamp(value->GetDisplayNormalized(), 0.0, 1.0) : 0.5;
  // The fill spans from the origin to the value in either direction: with the origin at 0.5, a
  // value of 0.3 fills from 0.3 to 0.5. An origin of 0 makes it grow from the start of the track.
  const double r = value != nullptr ? value->GetOriginNormalized() : 0.0;
  const int32_t s = Nearest(start * g);
  const double lo = std::min(v, r);
  const double hi = std::max(v, r);
  YRect fill;
  if (vertical) {
    // The start offset is kept free at both ends. With top 0, bottom 99 and s = 2 the length is
    // 95, so a full fill runs from 2 to 97.
    const int32_t length = b.bottom - 2 * s - b.top;
    fill = {b.left, b.bottom - s - Nearest(hi * length), b.right, b.bottom - s - Nearest(lo * length)};
  } else {
    const int32_t length = b.right - 2 * s - b.left;
    fill = {b.left + s + Nearest(lo * length), b.top, b.left + s + Nearest(hi * length), b.bottom};
  }
  if ((fillColor >> 24) != 0) {
    drawer.FillRectangle(fill, WithAlpha(fillColor, YFontTemplate::ScaleAlpha(fillColor >> 24, f)), 1);
  }
  // The fill's edges are inclusive, so it still covers a line of pixels when the value sits on the
  // origin; this test keeps the highlight from showing there.
  if (highlightImage.GetCount() > 0 && std::fabs(v - r) >= 0.001) {
    const YRect previous = drawer.GetClipRect();
    // The highlight is painted over the same rectangle as the background so that the two line up,
    // and the clip reveals the filled part. Intersecting with the previous clip keeps the drawing
    // inside the area already allowed.
    const YRect clip{std::max(previous.left, fill.left), std::max(previous.top, fill.top),
                     std::min(previous.right, fill.right), std::min(previous.bottom, fill.bottom)};
    if (!clip.IsEmpty()) {
      drawer.SetClipRect(clip);
      PaintSkinImage(drawer, highlightImage, disabledHighlightImage, enabled, disabledAlpha, b, w,
                     backgroundCorner, scaleX, backgroundImageAlpha, highlightAlpha);
      // Must be restored before the handle is painted, as the handle reaches beyond the fill.
      drawer.SetClipRect(previous);
    }
  }
  if (handleImage.GetCount() == 0) return true;
  const YRectF place = GetHandleRect(value != nullptr ? v : 0.0);
  if (shadowImage.GetCount() > 0) {
    // Uses the handle's own rectangle and is painted first, so the handle lies on top; any visible
    // offset has to be part of the shadow image.
    PaintHandle(drawer, shadowImage, disabledShadowImage, place, shadowAlpha, enabled);
  }
  PaintHandle(drawer, handleImage, disabledHandleImage, place, 255, enabled);
  return true;
}
