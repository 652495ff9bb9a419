// The skinned value text: image, value bar and text, read from the editor's description.
#include "gui/controls/yskinvaluetext.h"

#include <algorithm>
#include <cmath>

#include "gui/draw/ydrawer.h"
#include "gui/image/ybitmap.h"
#include "gui/image/ycolorhelpers.h"
#include "io/yarchive.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"
#include "plugin/yparameter.h"
#include "plugin/yvalue.h"

namespace {

int32_t Nearest(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

// Replaces the top byte and keeps the other three: 0xFF102030 with alpha 0x80 becomes 0x80102030.
// Bits of alpha above the low eight are dropped.
YColor WithAlpha(YColor colour, uint32_t alpha) {
  return (colour & 0x00FFFFFFu) | (static_cast<YColor>(alpha & 0xFF) << 24);
}

}  // namespace

void LoadSkinImage(YXmlItem& item, const YHashedName& key, YImageVariants& target,
                   const YSkinImageSource& images, const YColorizeSettings& colours) {
  // HasAttribute also selects the attribute that the parameterless GetAttribute then returns, so
  // no other lookup may come between the two. Without the attribute the target stays as it was.
  if (item.HasAttribute(key)) {
    target.Load(item.GetAttribute().ToString(), images.cache, colours, images.folder);
  }
}

// The settings are read once and used for both images, so the normal and the disabled look are
// coloured alike.
void ReadSkinImages(YXmlItem& item, const YSkinImageSource& images, YImageVariants& image,
                    YImageVariants& disabledImage) {
  YColorizeSettings colours;
  YArchive archive{0, &item};
  colours.Store(archive);
  LoadSkinImage(item, "image", image, images, colours);
  LoadSkinImage(item, "imagedisabled", disabledImage, images, colours);
}

double PaintSkinImage(YDrawer& drawer, YImageVariants& normal, YImageVariants& disabled,
                      bool enabled, uint8_t disabledAlpha, uint8_t imageAlpha, YPoint corner,
                      YExtent area, double scale) {
  // The scale is handed back unchanged so that a caller can go on laying out its corners without
  // asking whether there was an image.
  if (normal.GetCount() == 0) return scale;
  return PaintSkinImage(drawer, normal, disabled, enabled, disabledAlpha,
                        {0, 0, area.x - 1, area.y - 1}, area.x, corner, scale, imageAlpha);
}

// The parameter is dereferenced here and read again at each paint, so it must not be null and must
// outlive the control.
YSkinValueText::YSkinValueText(YControl* parentControl, const YString& controlName,
                               YParameter* boundParameter)
    : YDragValueControl(parentControl, controlName, boundParameter->GetValueObject(), false),
      parameter(boundParameter) {
  controlType = kControlNoBackground;
}

// The order matters: the bar takes its default colour from the font, its default corner from the
// image's corner, and the control its default size from the image, so each of these must be read
// before it is used.
void YSkinValueText::ReadSkin(YXmlItem& item, const YSkinImageSource& images) {
  font.ReadXml(item);
  ReadSkinImages(item, images, image, disabledImage);
  corner = ReadPointAttribute(item, "corner", {0, 0});
  barCorner = ReadPointAttribute(item, "hlcorner", corner);
  barOffset = ReadPointAttribute(item, "hloffset", {0, 0});
  barBorder = ReadPointAttribute(item, "hlborder", {0, 0});
  if (item.HasAttribute("resize")) resize = item.GetAttribute().ToDouble();
  if (item.HasAttribute("bitmapalpha")) {
    imageAlpha = static_cast<uint8_t>(item.GetAttribute().ToInt());
  }
  const bool bar = item.HasAttribute("hl") && item.GetAttribute().ToInt() != 0;
  // An alpha of zero is what marks the bar as absent: PaintBar returns at once on it. Without a
  // nonzero "hl" the colour stays that way.
  barColor = WithAlpha(font.color, 0);
  if (bar) {
    if (item.HasAttribute("hlcolor")) {
      barColor = HexTextToColor(item.GetAttribute().ToString());
    } else {
      const int32_t fade = yxml::ReadInt(item, "hlalpha", 52);
      // "hlalpha" is relative to the font's alpha, so a translucent text gets an equally weakened
      // bar. An explicit "hlcolor" is used as it is and "hlalpha" is then not read.
      barColor = WithAlpha(font.color, YFontTemplate::ScaleAlpha(font.color >> 24, fade));
    }
    if (item.HasAttribute("hlround")) barRounding = item.GetAttribute().ToInt();
  }
  YPoint extent{0, 0};
  if (image.GetCount() > 0) {
    const YSize largest = image.entries.back()->GetSize();
    extent = {largest.width, largest.height};
  }
  extent = ReadPointAttribute(item, "size", extent);
  SetSize(extent.x, extent.y);
}

// Draws from the value's origin to its displayed position, so a value below its origin fills
// leftwards. Corners follow the image's scale, while offset and border follow the control's own.
void YSkinValueText::PaintBar(YDrawer& drawer, double scale, bool enabled) {
  if (value == nullptr || (barColor >> 24) == 0) return;
  const int32_t cy = Nearest(barCorner.y * scale);
  const int32_t cx = Nearest(barCorner.x * scale);
  const int32_t ox = Nearest(barOffset.x * scaleX);
  const int32_t oy = Nearest(barOffset.y * scaleY);
  const int32_t bx = Nearest(barBorder.x * scaleX);
  const int32_t by = Nearest(barBorder.y * scaleY);
  // The offset moves both edges the same way, while border and corner narrow the bar from both
  // sides. With a width of 100, no offset, a border of 2 and a corner of 3 the bar runs from 5 to
  // 94.
  const int32_t left = ox + bx + cx;
  const int32_t right = size.x - 1 + ox - cx - bx;
  const int32_t top = oy + by + cy;
  const int32_t bottom = size.y - 1 - cy + oy - by;
  const auto along = [&](double x) {
    // On a very narrow control left can pass right, and std::clamp requires its lower bound not to
    // exceed the upper, hence the min and max. The clamp also holds positions outside 0 to 1
    // within the bar.
    return std::clamp(left + Nearest(x * (right - left)), std::min(left, right),
                      std::max(left, right));
  };
  const int32_t j = along(value->GetOriginNormalized());
  const int32_t k = along(value->GetDisplayNormalized());
  YColor colour = barColor;
  if (!enabled)
    colour = WithAlpha(colour, YFontTemplate::ScaleAlpha(colour >> 24, font.disabledAlpha));
  const YRect span{std::min(j, k), top, std::max(j, k), bottom};
  if (barRounding == 0) {
    drawer.FillRectangle(span, colour, 1);
    return;
  }
  const YRect previous = drawer.GetClipRect();
  // The rounded shape is drawn at full length and clipped to the filled span. The ends of the
  // track are therefore round while the edge at the value stays straight. The span is cut with the
  // clip already set, so nothing is drawn outside it, and that clip is put back afterwards.
  const YRect clip{std::max(previous.left, span.left), std::max(previous.top, span.top),
                   std::min(previous.right, span.right), std::min(previous.bottom, span.bottom)};
  if (clip.IsEmpty()) return;
  drawer.SetClipRect(clip);
  drawer.FillRoundRectangle({left, top, right, bottom}, Nearest(barRounding * scale), colour, 1);
  drawer.SetClipRect(previous);
}

bool YSkinValueText::PaintBackground(YDrawer& drawer) {
  const YString text = parameter->GetValueText();
  // An empty text hides the image and the bar too, not just the text.
  if (text.IsEmpty()) return true;
  const bool enabled = IsEffectivelyEnabled();
  double scale = resize * scaleX;
  // The scale that comes back replaces the requested one, so that the bar's corners match the
  // image as drawn. Image, bar and text are painted in this order, each over the one before.
  scale = PaintSkinImage(drawer, image, disabledImage, enabled, font.disabledAlpha, imageAlpha,
                         corner, size, scale);
  PaintBar(drawer, scale, enabled);
  font.DrawText(drawer, font.FormatText(text), scaleX, scaleY, size.x, size.y, enabled);
  return true;
}
