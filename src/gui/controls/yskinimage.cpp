// The skinned image: its reader and its one stretched picture.
#include "gui/controls/yskinimage.h"

#include "core/yexception.h"
#include "core/yformatter.h"
#include "gui/controls/yfonttemplate.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/ybitmap.h"
#include "gui/image/ycolorhelpers.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"

namespace {

// No colorize attributes are read for this control: its images are shown as they are.
void LoadNamed(YXmlItem& item, const YString& key, YImageVariants& target,
               const YSkinImageSource& images) {
  // A missing attribute and an empty one are treated alike: the target stays as it was and nothing
  // is thrown.
  const YString name = item.GetAttributeText(YHashedName(key), YString());
  if (name.IsEmpty()) return;
  target.Load(name, images.cache, YColorizeSettings(), images.folder);
  if (target.GetCount() == 0) {
    throw YException(YString("YSkinImage"),
                     YFormatter(YString("Image \"{0}\" is not available.")).Arg(name).GetText(), 0);
  }
}

}  // namespace

YSkinImage::YSkinImage(YControl* parentControl, const YString& controlName)
    : YControl(parentControl, controlName) {
  // The control takes no part in input: tabbing skips it and the mouse passes through.
  flags.tabStop = 0;
  controlType = kControlStatic;
  flags.mouseTransparent = 1;
  flags.hotTracking = 0;
}

void YSkinImage::ReadSkin(YXmlItem& item, const YSkinImageSource& images) {
  LoadNamed(item, "image", image, images);
  LoadNamed(item, "imagedisabled", disabledImage, images);
  alpha = static_cast<uint8_t>(yxml::ReadInt(item, "alpha", 255));
  disabledAlpha = ReadDisabledAlpha(item);
  // The enabled image has priority for the size. With neither image the size becomes 0 by 0, and
  // PaintBackground then draws nothing.
  YSize extent{0, 0};
  if (image.GetCount() > 0) {
    extent = image.entries.back()->GetSize();
  } else if (disabledImage.GetCount() > 0) {
    extent = disabledImage.entries.back()->GetSize();
  }
  SetSize(extent.width, extent.height);
}

bool YSkinImage::PaintBackground(YDrawer& drawer) {
  uint8_t factor = 255;
  // ChooseSkinImage picks the image set for the enabled state and writes into factor how strongly
  // it is to be drawn; null means there is nothing to show.
  YImageVariants* chosen =
      ChooseSkinImage(image, disabledImage, IsEffectivelyEnabled(), disabledAlpha, factor);
  if (chosen == nullptr || size.x <= 0 || size.y <= 0) return true;
  // The variant is picked for the current width, so a resized control may use another one than the
  // one that set its size.
  YBitmap& variant = chosen->Select(size.x, true);
  // Rectangles include their right and bottom edges, hence the -1: a width of 100 covers columns 0
  // to 99.
  drawer.StretchBlt(YRect{0, 0, size.x - 1, size.y - 1}, &variant,
                    YRect{0, 0, variant.GetWidth() - 1, variant.GetHeight() - 1},
                    YFontTemplate::ScaleAlpha(alpha, factor), 1);
  return true;
}
