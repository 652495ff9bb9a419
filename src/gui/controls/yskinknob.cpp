// The skinned knob: its description reader and the five ways it shows its value.
#include "gui/controls/yskinknob.h"

#include "gui/controls/yskinslider.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/yexception.h"
#include "core/yformatter.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/ybitmap.h"
#include "gui/image/ycolorhelpers.h"
#include "io/yarchive.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"
#include "plugin/yparameter.h"
#include "plugin/yvalue.h"

namespace {

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t Nearest(double value) { return static_cast<int32_t>(std::nearbyint(value)); }
// Zero and negative numbers become 1, so the result can be used as a divisor or a frame count.
int32_t AtLeastOne(int32_t n) { return n < 2 ? 1 : n; }

// Replaces the top byte and keeps the colour: 0xFF102030 with alpha 0x80 gives 0x80102030.
YColor WithAlpha(YColor colour, uint32_t alpha) {
  return (colour & 0x00FFFFFFu) | (static_cast<YColor>(alpha & 0xFF) << 24);
}

// Comma-separated integers; an entry that stops being a number counts as the digits before.
void AppendFillers(const YString& text, std::vector<int32_t>& target) {
  const int32_t length = text.GetLength();
  int32_t start = 0;
  // Start may equal the length, so an empty text or one ending in a comma still adds a last entry
  // of 0. "10,,-5x" gives 10, 0 and -5, and the list is never empty after a call.
  while (start <= length) {
    int32_t end = start;
    while (end < length && text.GetAt(end) != u',') ++end;
    int32_t i = start;
    const bool negative = i < end && text.GetAt(i) == u'-';
    if (negative) ++i;
    int64_t n = 0;
    for (; i < end && text.GetAt(i) >= u'0' && text.GetAt(i) <= u'9'; ++i) {
      // Capping at each digit keeps a long run of digits from overflowing, and the result fits 32
      // bits with either sign.
      n = std::min<int64_t>(n * 10 + (text.GetAt(i) - u'0'), INT32_MAX);
    }
    target.push_back(static_cast<int32_t>(negative ? -n : n));
    start = end + 1;
  }
}

// Which filler entry the position picks, and where that entry puts the clip's edge.
int32_t FillerEdge(const std::vector<int32_t>& entries, int32_t extent, double e, double scale) {
  // A single entry means a continuous edge, and its own number is not used: with extent 101,
  // position 0.25 gives 75.
  if (entries.size() == 1) return Nearest((extent - 1) * (1 - e));
  const int32_t n = static_cast<int32_t>(entries.size());
  // Several entries make steps, spread evenly over the position: with 5 entries, 0.5 picks index
  // 2. Entries are in unscaled skin pixels, so the scale is applied afterwards.
  const int32_t k = std::clamp(Nearest((n - 1) * e), 0, n - 1);
  return Nearest(entries[k] * scale);
}

}  // namespace

YSkinKnob::YSkinKnob(YControl* parentControl, const YString& controlName, YValue* boundValue,
                     bool ownsValue)
    : YDragValueControl(parentControl, controlName, boundValue, ownsValue) {
  controlType = kControlNoBackground;
  flags.hotTracking = 1;
}

// Works in a fixed order: images, frame count and frame height, width, fillers, units, drag
// direction. Later steps rely on earlier results, and the fillers overwrite the frame values that
// they have just used.
void YSkinKnob::ReadSkin(YXmlItem& item, const YSkinImageSource& images) {
  YColorizeSettings colours;
  YArchive archive{0, &item};
  // The colours must be ready before the first image is loaded, because all the loads below take
  // them.
  colours.Store(archive);
  LoadSkinImage(item, "image", image, images, colours);
  LoadSkinImage(item, "imagedisabled", disabledImage, images, colours);
  // A disabled variant of the arc, rotated or highlight layer is looked for only when the layer
  // itself is named.
  if (item.HasAttribute("imagearc")) {
    LoadSkinImage(item, "imagearc", arcImage, images, colours);
    LoadSkinImage(item, "imagearcdisabled", disabledArcImage, images, colours);
  }
  if (item.HasAttribute("imagerotated")) {
    LoadSkinImage(item, "imagerotated", rotatedImage, images, colours);
    LoadSkinImage(item, "imagerotateddisabled", disabledRotatedImage, images, colours);
  }
  if (item.HasAttribute("imagehighlight")) {
    LoadSkinImage(item, "imagehighlight", highlightImage, images, colours);
    LoadSkinImage(item, "imagehighlightdisabled", disabledHighlightImage, images, colours);
  }
  const double degrees = yxml::ReadDouble(item, "baseangle", 40.0);
  // Degrees become radians here, as the painters compute in radians: the default 40 gives about
  // 0.698. This angle is left free at both ends of the turn, so 280 degrees remain for the value.
  baseAngle = degrees * 0.017453292519943295;
  fillerInverted = yxml::ReadFlag(item, "fillerinverted", false);
  alwaysShowArc = yxml::ReadFlag(item, "alwaysshowarc", false);
  blend = yxml::ReadFlag(item, "blend", false);
  // Although it sits in the font template, this alpha serves the image layers as well as the units
  // text.
  font.disabledAlpha = ReadDisabledAlpha(item);
  if (item.HasAttribute("bitmapalpha")) {
    imageAlpha = static_cast<uint8_t>(item.GetAttribute().ToInt());
  }

  const bool hasCount = item.HasAttribute("count");
  if (hasCount) {
    frameCount = AtLeastOne(item.GetAttribute().ToInt());
  } else {
    const bool layered =
        arcImage.GetCount() > 0 || rotatedImage.GetCount() > 0 || highlightImage.GetCount() > 0;
    // This is a first guess that a "height" or square frames may replace below. A picture
    // accompanied by other layers is taken as a single still frame.
    frameCount = layered ? 1 : 2;
  }
  YImageVariants* reference = nullptr;
  // The first set that has images sets the dimensions for the whole control, with the strip itself
  // preferred.
  for (YImageVariants* set : {&image, &rotatedImage, &arcImage, &highlightImage}) {
    if (set->GetCount() > 0) {
      reference = set;
      break;
    }
  }
  int32_t wr = 0;
  int32_t hr = 0;
  int32_t width = size.x;
  if (reference != nullptr) {
    const YSize largest = reference->entries.back()->GetSize();
    wr = largest.width;
    hr = largest.height;
    width = wr;
    if (hasCount) {
      // "count" wins over "height". A count above the image height gives a frame height of 0,
      // which the "size" attribute may still fill in below; otherwise the check after it throws.
      frameHeight = hr / frameCount;
    } else if (item.HasAttribute("height")) {
      frameHeight = item.GetAttribute().ToInt();
      // A height of 0 or below gives no frames at all.
      if (frameHeight <= 0)
        throw YException(YString("YSkinKnob"), YString("Height not available."), 0);
      frameCount = AtLeastOne(hr / frameHeight);
      if (hr % frameHeight != 0) {
        const YString extent = YFormatter(YString("{0},{1}")).ArgInt(wr).ArgInt(hr).GetText();
        throw YException(
            YString("YSkinKnob"),
            YFormatter(
                YString("Incorrect image size {1} not vertically divisible by ImageHeight {0}."))
                .ArgInt(frameHeight)
                .Arg(extent),
            0);
      }
    } else if (squareFrames) {
      // Each frame is taken to be as high as the strip is wide: 64 by 1984 gives 31 frames. The
      // flag lets PaintStrip count again for the variant it draws.
      frameCount = AtLeastOne(wr != 0 ? hr / wr : 0);
      countFromSquareFrames = true;
      frameHeight = AtLeastOne(hr / frameCount);
    } else {
      frameHeight = AtLeastOne(hr / frameCount);
    }
  }
  if (item.HasAttribute("size")) {
    const YPoint given = ReadPointAttribute(item, "size", {0, 0});
    width = given.x;
    // The width of "size" replaces the image's, but its height counts only when the image gave no
    // frame height.
    if (frameHeight <= 0) frameHeight = given.y;
  }
  if (frameHeight <= 0) throw YException(YString("YSkinKnob"), YString("Height not available."), 0);

  // With fillers the value is shown by clipping one whole picture, not by changing frames, so the
  // frame takes the full image height and the count drops to 1.
  if (item.HasAttribute("fillerx")) {
    AppendFillers(item.GetAttribute().ToString(), fillerColumns);
    if (reference != nullptr) frameHeight = hr;
    frameCount = 1;
  }
  if (item.HasAttribute("fillery")) {
    AppendFillers(item.GetAttribute().ToString(), fillerRows);
    if (reference != nullptr) frameHeight = hr;
    frameCount = 1;
  } else {
    const int32_t autoRows = yxml::ReadInt(item, "autofillery", 0);
    const int32_t autoColumns = yxml::ReadInt(item, "autofillerx", 0);
    // The automatic fillers are looked at only without "fillery", and rows win over columns when
    // both are set.
    if (autoRows != 0) {
      if (reference != nullptr) frameHeight = hr;
      if (autoRows == 2) {
        // One entry selects the continuous edge in FillerEdge, where the number itself plays no
        // part.
        fillerRows.push_back(0);
      } else {
        // The frame count now serves as the number of steps, so it is reset only after the loop.
        // With 4 steps and a height of 100 the rows are 100, 75, 50, 25 and 0: position 0 shows
        // nothing and position 1 the whole picture.
        for (int32_t n = frameCount; n >= 0; --n)
          fillerRows.push_back(frameHeight * n / frameCount);
      }
      frameCount = 1;
    } else if (autoColumns != 0) {
      const int32_t q = image.GetCount() > 0 ? image.entries.back()->GetSize().width : 0;
      if (reference != nullptr) frameHeight = hr;
      if (autoColumns == 2) {
        fillerColumns.push_back(0);
      } else {
        // Columns run upwards, since they move the right edge: a width of 200 in 4 steps gives 0,
        // 50, 100, 150 and 200.
        for (int32_t i = 0; i <= frameCount; ++i) fillerColumns.push_back(q * i / frameCount);
      }
      frameCount = 1;
    }
  }
  corner = ReadPointAttribute(item, "corner", {0, 0});
  unitsInside = yxml::ReadFlag(item, "unitsinside", false);
  if (unitsInside || unitsInsideWhenDragging) {
    unitsInsideWhenDragging = yxml::ReadFlag(item, "unitsinsidewhendragging", false);
    if (item.HasAttribute("unitsinsidedepthwhennotdragging")) {
      unitsInsideDepth = static_cast<uint8_t>(item.GetAttribute().ToInt());
    }
    unitsInsideColor = yxml::ReadColour(item, "unitsinsidecolor", 0xFFFFFFFFu);
    unitsInsideBackground = yxml::ReadColour(item, "unitsinsidebgcolor", 0);
    unitsInsideBorder = ReadPointAttribute(item, "unitsinsideborder", {0, 0});
    // The font template is read only in this branch, since PaintUnits is the one painter here that
    // writes text.
    font.ReadXml(item);
  }
  // Only the direction bit changes; the other bits of the drag state are kept.
  if (yxml::ReadFlag(item, "verticaldragging", true)) {
    dragState &= static_cast<uint8_t>(~kDragAlongX);
  } else {
    dragState |= kDragAlongX;
  }
  // The size is set last because the filler steps may have changed the frame height.
  SetSize(width, frameHeight);
}

void YSkinKnob::StopDrag() {
  // The test comes before the base class's StopDrag so that it still sees the drag running. The
  // repaint starts at the topmost parent, so it is not limited to this knob.
  if (IsDragging()) {
    YControl* root = this;
    while (root->parent != nullptr) root = root->parent;
    root->Invalidate();
  }
  YDragValueControl::StopDrag();
}

// Both ends of a link hold plain pointers, so a knob that goes away must clear them or its partner
// would use a dead control. A pointer is cleared only if it still names this knob, as the partner
// may have been linked to another one since.
YSkinKnob::~YSkinKnob() {
  if (auto* follower = dynamic_cast<YSkinKnob*>(followingControl); follower != nullptr) {
    if (follower->followedControl == this) follower->followedControl = nullptr;
  }
  if (auto* leader = dynamic_cast<YSkinKnob*>(followedControl); leader != nullptr) {
    if (leader->followingControl == this) leader->followingControl = nullptr;
  } else if (auto* slider = dynamic_cast<YSkinSlider*>(followedControl); slider != nullptr) {
    if (slider->followingControl == this) slider->followingControl = nullptr;
  }
}

// Links both ways: the leader passes its repaints on to this knob, and this knob looks at the
// leader's drag when it paints its units. A leader has room for one follower, so a later call with
// the same leader takes the place over.
void YSkinKnob::Follow(YControl* leader) {
  followedControl = leader;
  if (auto* knob = dynamic_cast<YSkinKnob*>(leader); knob != nullptr) {
    knob->followingControl = this;
  } else if (auto* slider = dynamic_cast<YSkinSlider*>(leader); slider != nullptr) {
    slider->followingControl = this;
  }
}

void YSkinKnob::Invalidate() {
  YDragValueControl::Invalidate();
  // A follower that is itself a knob passes the call on to its own follower, so a chain of knobs
  // must not close into a ring, or the calls would not end.
  if (followingControl != nullptr) followingControl->Invalidate();
}

void YSkinKnob::PaintStrip(YDrawer& drawer, double e, bool enabled) {
  uint8_t factor = 255;
  YImageVariants* chosen =
      ChooseSkinImage(image, disabledImage, enabled, font.disabledAlpha, factor);
  if (chosen == nullptr) return;
  YBitmap& variant = chosen->Select(size.x, corner.x == 0 && corner.y == 0);
  const int32_t vw = variant.GetWidth();
  const int32_t vh = variant.GetHeight();
  int32_t frames = frameCount;
  // Variants may differ in their proportions, so the frames are counted for the one chosen, and
  // the stored count follows it.
  if (countFromSquareFrames) {
    frames = AtLeastOne(vw != 0 ? vh / vw : 0);
    frameCount = frames;
  }
  const int32_t fh = vh / AtLeastOne(frames);
  // The position on a scale of frames: with 31 frames, 0.5 gives frame 15.
  const double u = (frames - 1) * e;
  const uint8_t baseAlpha = YFontTemplate::ScaleAlpha(imageAlpha, factor);
  const YRect dest{0, 0, size.x - 1, size.y - 1};
  const auto draw = [&](int32_t frame, uint8_t frameAlpha) {
    drawer.PaintBitmapLayout(dest, &variant, {0, frame * fh, vw - 1, frame * fh + fh - 1}, corner,
                             0, 0, 0, frameAlpha, 1, scaleX);
  };
  if (!blend || frames < 2) {
    draw(std::clamp(Nearest(u), 0, frames - 1), baseAlpha);
    return;
  }
  // The limit of frames - 2 keeps a next frame available: at position 1 the lower frame is the
  // last but one, and the last is drawn over it at full strength.
  const int32_t lower = std::clamp(static_cast<int32_t>(u), 0, frames - 2);
  draw(lower, baseAlpha);
  // With 5 frames and position 0.4, u is 1.6: frame 1 is drawn first and frame 2 over it with t =
  // 0.6 * 255 = 153. A factor of 255 leaves t unchanged, while a factor of 30 brings it down to
  // 153 * 31 / 256 = 18.
  const uint32_t t = static_cast<uint32_t>(Nearest((u - lower) * 255)) & 0xFF;
  draw(lower + 1, YFontTemplate::ScaleAlpha(imageAlpha, (t * (factor + 1u)) >> 8));
}

void YSkinKnob::PaintArc(YDrawer& drawer, double d, double e, bool enabled) {
  uint8_t factor = 255;
  YImageVariants* chosen =
      ChooseSkinImage(arcImage, disabledArcImage, enabled, font.disabledAlpha, factor);
  if (chosen == nullptr) return;
  YBitmap& variant = chosen->Select(size.x, true);
  const double sweep = 2 * std::numbers::pi - 2 * baseAngle;
  // The arc runs from the value's origin to its position. With a base angle of 40 degrees the
  // sweep is 280, so origin 0.5 and position 0.75 give 180 and 250 degrees.
  double start = sweep * d + baseAngle;
  double end = sweep * e + baseAngle;
  if (alwaysShowArc) {
    // When origin and position coincide the arc has no length, so it is widened on both sides, by
    // about 0.016 radians at a width of 100. The angles are sorted first so that the margins point
    // outwards.
    const double margin = (std::numbers::pi / 2) / size.x;
    const double low = std::min(start, end) - margin;
    end = std::max(start, end) + margin;
    start = low;
  }
  drawer.StretchBltArc({0, 0, size.x - 1, size.y - 1}, &variant,
                       {0, 0, variant.GetWidth() - 1, variant.GetHeight() - 1}, start, end,
                       YFontTemplate::ScaleAlpha(imageAlpha, factor), 1);
}

void YSkinKnob::PaintRotated(YDrawer& drawer, double e, bool enabled) {
  uint8_t factor = 255;
  YImageVariants* chosen =
      ChooseSkinImage(rotatedImage, disabledRotatedImage, enabled, font.disabledAlpha, factor);
  if (chosen == nullptr) return;
  YBitmap& variant = chosen->Select(size.x, true);
  // The base angle is not added as in PaintArc: position 0 leaves the picture unturned, so it has
  // to be drawn in its start position. At position 1 a base angle of 40 degrees gives -280
  // degrees.
  const float angle = static_cast<float>((2 * baseAngle - 2 * std::numbers::pi) * e);
  drawer.RotatedBlt({0, 0, size.x - 1, size.y - 1}, &variant,
                    {0, 0, variant.GetWidth() - 1, variant.GetHeight() - 1}, angle,
                    YFontTemplate::ScaleAlpha(imageAlpha, factor), 1);
}

void YSkinKnob::PaintHighlight(YDrawer& drawer, double d, double e, bool enabled) {
  // With position and origin this close there is no stretch to highlight.
  if (std::fabs(d - e) < 0.001) return;
  uint8_t factor = 255;
  YImageVariants* chosen =
      ChooseSkinImage(highlightImage, disabledHighlightImage, enabled, font.disabledAlpha, factor);
  if (chosen == nullptr) return;
  YBitmap& variant = chosen->Select(size.x, corner.x == 0 && corner.y == 0);
  const int32_t w = variant.GetWidth();
  const int32_t h = variant.GetHeight();
  const double lo = std::min(e, d);
  const double hi = std::max(e, d);
  YRect source{0, 0, w - 1, h - 1};
  YRect dest{0, 0, size.x - 1, size.y - 1};
  // The shape of the picture decides the direction: wider than high is cut along x, anything else
  // along y. Source and destination are cut at the same fractions, so the visible part stays where
  // it lies in the full picture.
  if (w > h) {
    source.left = Nearest(lo * (w - 1));
    source.right = Nearest(hi * (w - 1));
    dest.left = Nearest(lo * (size.x - 1));
    dest.right = Nearest(hi * (size.x - 1));
  } else {
    // Rows count downwards while the value grows upwards, so the higher fraction gives the top:
    // with h 101, lo 0.2 and hi 0.7, rows 30 to 80 are shown.
    source.top = (h - 1) - Nearest(hi * (h - 1));
    source.bottom = (h - 1) - Nearest(lo * (h - 1));
    dest.top = (size.y - 1) - Nearest(hi * (size.y - 1));
    dest.bottom = (size.y - 1) - Nearest(lo * (size.y - 1));
  }
  drawer.PaintBitmapLayout(dest, &variant, source, corner, 0, 0, 0,
                           YFontTemplate::ScaleAlpha(imageAlpha, factor), 1, scaleX);
}

void YSkinKnob::PaintUnits(YDrawer& drawer, bool enabled) {
  const auto* followed = dynamic_cast<YDragValueControl*>(followedControl);
  // A drag of the followed control counts as one of this knob, so the units of both can appear
  // together.
  const bool dragging = IsDragging() || (followed != nullptr && followed->IsDragging());
  if (!unitsInside || (unitsInsideWhenDragging && !dragging)) return;
  YString text;
  // The parameter's text is preferred; the value's is used only without a parameter.
  if (parameter != nullptr) {
    text = parameter->GetValueText();
  } else if (value != nullptr) {
    text = value->GetValueText();
  }
  if (text.IsEmpty()) return;
  font.PrepareFont(scaleX, scaleY);
  // During a drag the units appear at full depth, otherwise at the depth from the skin. The
  // disabled alpha is applied on top of either.
  const uint32_t depth = dragging ? 255u : unitsInsideDepth;
  uint8_t textAlpha = YFontTemplate::ScaleAlpha(unitsInsideColor >> 24, depth);
  uint8_t backAlpha = YFontTemplate::ScaleAlpha(unitsInsideBackground >> 24, depth);
  if (!enabled) {
    textAlpha = YFontTemplate::ScaleAlpha(textAlpha, font.disabledAlpha);
    backAlpha = YFontTemplate::ScaleAlpha(backAlpha, font.disabledAlpha);
  }
  const int32_t bx = Nearest(unitsInsideBorder.x * scaleX);
  const int32_t by = Nearest(unitsInsideBorder.y * scaleY);
  const int32_t fx = Nearest(font.offset.x * scaleX);
  const int32_t fy = Nearest(font.offset.y * scaleY);
  // The border shrinks the box on all sides, while the font offset moves it without changing its
  // size.
  const YRect rect{fx + bx, fy + by, size.x - 1 + fx - bx, size.y - 1 + fy - by};
  if (backAlpha != 0) drawer.FillRectangle(rect, WithAlpha(unitsInsideBackground, backAlpha), 1);
  if (textAlpha != 0) {
    drawer.AlignedTextOut(&font.font, rect, font.FormatText(text), font.layout,
                          WithAlpha(unitsInsideColor, textAlpha), 1);
  }
}

// Gives the position from 0 to 1 that the painters use. Without a value, or when the pressed state
// is to be shown, it is 1 or 0 by one bit of the visual state, which picks the last or the first
// frame of a strip.
double YSkinKnob::GetPosition() {
  if (value != nullptr && !showPressedState) {
    return std::clamp(value->GetDisplayNormalized(), 0.0, 1.0);
  }
  uint8_t state = 0;
  GetVisualState(state);
  return (state & 8) != 0 ? 1.0 : 0.0;
}

bool YSkinKnob::PaintBackground(YDrawer& drawer) {
  const bool noImages = image.GetCount() == 0 && rotatedImage.GetCount() == 0 &&
                        arcImage.GetCount() == 0 && highlightImage.GetCount() == 0;
  if ((noImages && !unitsInside) || size.x <= 0 || size.y <= 0 || !IsShown()) return true;
  const double e = GetPosition();
  const double d = value != nullptr ? value->GetOriginNormalized() : 0.0;
  const bool enabled = IsEffectivelyEnabled();

  // The caller's clip is kept because the fillers narrow it for this knob alone; it is put back
  // after the last layer.
  const YRect previous = drawer.GetClipRect();
  bool clipped = false;
  if (!fillerColumns.empty() || !fillerRows.empty()) {
    YRect clip{0, 0, size.x - 1, size.y - 1};
    if (!fillerColumns.empty()) {
      const int32_t p = FillerEdge(fillerColumns, size.x, e, scaleX);
      (fillerInverted ? clip.left : clip.right) = p;
    }
    if (!fillerRows.empty()) {
      // With the rows 100, 75, 50, 25 and 0 at scale 1, position 0.25 picks 75, so a knob 100 high
      // shows its rows 75 to 99.
      const int32_t p = FillerEdge(fillerRows, size.y, e, scaleY);
      (fillerInverted ? clip.bottom : clip.top) = p;
    }
    // Both early exits lie before SetClipRect, so there is no clip to restore.
    if (clip.right < clip.left || clip.bottom < clip.top) return true;
    // The filler's clip is intersected with the caller's, so the knob does not paint outside the
    // area it was given.
    const YRect inside{std::max(previous.left, clip.left), std::max(previous.top, clip.top),
                       std::min(previous.right, clip.right),
                       std::min(previous.bottom, clip.bottom)};
    if (inside.IsEmpty()) return true;
    drawer.SetClipRect(inside);
    clipped = true;
  }
  // The layers are painted from back to front, with the units last so that the text stays
  // readable. A filler's clip applies to all of them, the units included.
  PaintStrip(drawer, e, enabled);
  PaintArc(drawer, d, e, enabled);
  PaintRotated(drawer, e, enabled);
  PaintHighlight(drawer, d, e, enabled);
  PaintUnits(drawer, enabled);
  if (clipped) drawer.SetClipRect(previous);
  return true;
}
