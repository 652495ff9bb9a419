// The skinned XY pad: its description reader and its painting over the plain pad's values.
#include "gui/controls/yskinxypad.h"

#include <cmath>

#include "core/yexception.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/ybitmap.h"
#include "gui/image/ycolorhelpers.h"
#include "io/yarchive.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"

namespace {

using yskin::Nearest;
using yskin::WithAlpha;

// The archive is a reader over the item: Store fills the settings from the item's attributes.
YColorizeSettings ReadColorize(YXmlItem& item) {
  YColorizeSettings colours;
  YArchive archive{0, &item};
  colours.Store(archive);
  return colours;
}

}  // namespace

YSkinXYPad::YSkinXYPad(YControl* parentControl, const YString& controlName, YValue* valueX,
                       YValue* valueY)
    : YXYPad(parentControl, controlName, YString(), valueX, YString(), valueY, false, false, 4) {}

// Four corners leave the shape alone, so a disc set earlier is not turned back into a square. A
// "circle" attribute read afterwards still overrides the disc set here.
void YSkinXYPad::SetMorphCorners(int32_t n) {
  if (n == 4) return;
  shape |= kDisc;
  SetMorphCornerCount(n);
}

void YSkinXYPad::ReadSkin(YXmlItem& item, const YSkinImageSource& images) {
  const YColorizeSettings handleColours = ReadColorize(item);
  // An empty item stands in when there is no "colorizebg", so the background then gets default
  // settings and not the handle's.
  YXmlItem none;
  YXmlItem* backgroundItem = item.FindSubItem(YString("colorizebg"));
  const YColorizeSettings backgroundColours =
      ReadColorize(backgroundItem != nullptr ? *backgroundItem : none);
  LoadSkinImage(item, "image", handleImage, images, handleColours);
  LoadSkinImage(item, "imagedisabled", disabledHandleImage, images, handleColours);
  // Checked before anything else uses the handle: the default handle size below takes the last
  // entry of this set, which must not be empty.
  if (handleImage.GetCount() == 0) {
    throw YException(YString("YSkinXYPad"), YString("No images are available for an XY pad."), 0);
  }
  LoadSkinImage(item, "imagebg", backgroundImage, images, backgroundColours);
  LoadSkinImage(item, "imagebgdisabled", disabledBackgroundImage, images, backgroundColours);
  corner = ReadPointAttribute(item, "corner", {0, 0});
  disabledAlpha = ReadDisabledAlpha(item);
  border = ReadPointAttribute(item, "border", border);
  backgroundColor = yxml::ReadColour(item, "colorbg", backgroundColor);
  lineColor = yxml::ReadColour(item, "colorlines", lineColor);
  // A given "handlesize" is one number for both sides and affects only the inset of the pad. The
  // picture is always drawn from the image's own size.
  if (item.HasAttribute("handlesize")) {
    const int32_t side = item.GetAttribute().ToInt();
    handleSize = {side, side};
  } else {
    const YSize largest = handleImage.entries.back()->GetSize();
    handleSize = {largest.width, largest.height};
  }
  if (item.HasAttribute("resize")) resize = item.GetAttribute().ToDouble();
  if (item.HasAttribute("resizebg")) backgroundResize = item.GetAttribute().ToDouble();
  if (item.HasAttribute("circle")) {
    // Only the disc bit is touched, the other shape bits survive. Without the attribute the shape
    // chosen by SetMorphCorners stands.
    shape = static_cast<uint8_t>(item.GetAttribute().ToInt() != 0 ? shape | kDisc : shape & ~kDisc);
  }
  coloredLines = yxml::ReadFlag(item, "coloredlines", true);
  paintLines = yxml::ReadFlag(item, "paintlines", false);
  imageAlpha = static_cast<uint8_t>(yxml::ReadInt(item, "bitmapalpha", imageAlpha));
  backgroundAlpha = static_cast<uint8_t>(yxml::ReadInt(item, "bitmapalphabg", backgroundAlpha));
  // Throws when "size" is missing. The read below would otherwise give an empty control.
  item.GetRequiredAttribute("size");
  const YPoint extent = ReadPointAttribute(item, "size", {0, 0});
  SetSize(extent.x, extent.y);
}

// The inset is computed in Paint and is zero until the first one, so the rectangle shrinks only
// after the pad has been painted.
YRect YSkinXYPad::GetPadRect() {
  YRect pad = YXYPad::GetPadRect();
  pad.left += handleInset.x;
  pad.top += handleInset.y;
  pad.right -= handleInset.x;
  pad.bottom -= handleInset.y;
  return pad;
}

int32_t YSkinXYPad::ScaleLength(int32_t n) { return Nearest(n * scaleX); }

// Nothing is drawn at this stage. Paint does the background, the overlay and the handle together.
bool YSkinXYPad::PaintBackground(YDrawer& drawer) {
  static_cast<void>(drawer);
  return true;
}

void YSkinXYPad::Paint(YDrawer& drawer) {
  // The inset comes first because GetPadRect depends on it. It is the scaled border plus half the
  // handle, rounded up: a border of 4 and a handle of 20 at scale 1.5 and resize 1 give 6 + (30 +
  // 1) / 2 = 21. The nested rounding is the same as in PaintHandle.
  handleInset.x = Nearest(border.x * scaleX) + (Nearest(Nearest(handleSize.x * scaleX) * resize) + 1) / 2;
  handleInset.y = Nearest(border.y * scaleY) + (Nearest(Nearest(handleSize.y * scaleY) * resize) + 1) / 2;
  const bool enabled = IsEffectivelyEnabled();
  if ((backgroundColor >> 24) != 0) {
    const uint8_t fill = YFontTemplate::ScaleAlpha(backgroundColor >> 24, enabled ? 255 : disabledAlpha);
    drawer.FillRectangle({0, 0, size.x - 1, size.y - 1}, WithAlpha(backgroundColor, fill), 1);
  }
  PaintSkinImage(drawer, backgroundImage, disabledBackgroundImage, enabled, disabledAlpha,
                 backgroundAlpha, corner, size, backgroundResize * scaleX);
  YPoint at;
  if ((shape & kDisc) != 0 && paintLines) {
    // The overlay returns the point for the handle, so it is used only when lines are wanted on a
    // disc. In all other cases the position comes from the plain pad, cut to whole pixels.
    at = PaintOverlay(drawer, lineColor, coloredLines, false);
  } else {
    double x = 0;
    double y = 0;
    GetHandlePosition(x, y);
    at = {static_cast<int32_t>(std::trunc(x)), static_cast<int32_t>(std::trunc(y))};
  }
  PaintHandle(drawer, at, enabled);
}

// The size is taken from the normal image even when the disabled one is drawn, so the handle does
// not change size when the control is disabled. Any fading for the disabled state comes back in
// factor and is combined with the image's alpha.
void YSkinXYPad::PaintHandle(YDrawer& drawer, YPoint at, bool enabled) {
  uint8_t factor = 255;
  YImageVariants* chosen =
      ChooseSkinImage(handleImage, disabledHandleImage, enabled, disabledAlpha, factor);
  if (chosen == nullptr || handleImage.GetCount() == 0) return;
  const YSize largest = handleImage.entries.back()->GetSize();
  const int32_t w = Nearest(Nearest(largest.width * scaleX) * resize);
  const int32_t h = Nearest(resize * Nearest(scaleY * largest.height));
  YBitmap& variant = chosen->Select(w, true);
  // The rectangle is inclusive and exactly w by h pixels. A width of 5 covers at.x - 2 to at.x +
  // 2, and a width of 4 covers at.x - 2 to at.x + 1, with the odd pixel to the left.
  drawer.StretchBlt(YRect{at.x - w / 2, at.y - h / 2, at.x + w - w / 2 - 1, at.y + h - h / 2 - 1},
                    &variant, YRect{0, 0, variant.GetWidth() - 1, variant.GetHeight() - 1},
                    YFontTemplate::ScaleAlpha(imageAlpha, factor), 1);
}
