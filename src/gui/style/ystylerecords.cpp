/*
 * Fills the control records from the XML items of a style definition and brings their sizes to the
 * current scale. Each reader clears and reads its elements first, then takes its own keys with a
 * fallback for absent ones. A frame's background goes before its captions, because its
 * oversampling factor decides how they are scaled. A knob loads its main pictures unscaled, ties
 * their states to its own value fields and resizes them itself. Reading can add empty sub-items to
 * the XML tree where elements are missing.
 */
#include "gui/style/ystylerecords.h"

#include <algorithm>

#include "core/ykeywordtable.h"
#include "gui/style/ybasestyle.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"

namespace {

// The position of a name is the font number stored in the records: 0 is normal, 1 bold and 4
// large1.
const char* const kFontNames[] = {"normal", "bold",   "italic", "small",
                                  "large1", "large2", "large3", "large4"};
YKeywordTable<8> fontTable(kFontNames);

int32_t Int(const YXmlItem& item, const char* key, int32_t fallback) {
  return yxml::ReadInt(item, yxml::AsciiKey(key), fallback);
}

// Keeps the low byte of the number, so 256 reads as 0 and -1 as 255.
uint8_t Byte(const YXmlItem& item, const char* key, uint8_t fallback) {
  return static_cast<uint8_t>(Int(item, key, fallback));
}

double Real(const YXmlItem& item, const char* key, double fallback) {
  return yxml::ReadDouble(item, yxml::AsciiKey(key), fallback);
}

// A style font by name: absent gives the fallback, empty or unknown the normal font.
int32_t Font(const YXmlItem& item, const char* key, int32_t fallback) {
  const YHashedName name(YString::ConstructFromAscii(key));
  // GetAttribute takes no name and returns what this lookup found, so no other lookup may come
  // between the two.
  if (!item.HasAttribute(name)) return fallback;
  return std::max(0, fontTable.Find(item.GetAttribute().ToString()));
}

YXmlItem* Sub(YXmlItem& item, const char* name) {
  return item.FindSubItem(YString::ConstructFromAscii(name));
}

// An element always read: a missing sub-element reads as an empty one.
void ReadElement(YStyleElement& element, YXmlItem& item, const char* name, YBaseStyle& style,
                 int32_t mode) {
  // Clearing first keeps states of an earlier read from surviving in a reused record.
  element.Clear();
  element.Read(*item.GetOrAddSubItem(YString::ConstructFromAscii(name)), style, mode);
}

// An element read only when its sub-element exists.
bool ReadPresentElement(YStyleElement& element, YXmlItem& item, const char* name,
                        YBaseStyle& style, int32_t mode) {
  // Cleared even if the sub-element is missing, so a false result leaves an empty element, not an
  // old one.
  element.Clear();
  YXmlItem* sub = Sub(item, name);
  if (sub == nullptr) return false;
  element.Read(*sub, style, mode);
  return true;
}

// A value button is at least 60 units wide.
void WidenValueButton(YStyleElement& button, const YBaseStyle& style) {
  // Only the normal state is widened, and of its images the first. The minimum is applied before
  // scaling: at a factor of 1.5 a width of 40 becomes 60 and then 90.
  YStyleState& normal = button.states[0];
  if (!normal.images.empty()) {
    YStyleImageSettings& first = normal.images.front()->settings;
    first.minw = style.ScaleX(std::max(first.minw, 60));
  }
  normal.rectangle.width = style.ScaleX(std::max(normal.rectangle.width, 60));
}

// An element without images counts as not oversampled, which keeps the factor usable as a divisor.
int32_t FirstOversampling(const YStyleElement& element) {
  const YStyleState& normal = element.states[0];
  return normal.images.empty() ? 1 : normal.images.front()->settings.Oversampling;
}

}  // namespace

// Scales the caption in one of two ways. From k = 2 the sizes are in oversampled units and are
// simply scaled and divided by k. Otherwise the borders are scaled piece by piece, as the resize
// keys ask. captiontextoffset keeps its read value either way.
void YStyleCaption::Read(YStyleCaption& record, YXmlItem& item, YBaseStyle& style, int32_t k) {
  YStyleElement& e = record.element;
  e.Clear();
  e.Read(item, style, k > 1 ? kScaleAll : kScaleOversampled);
  record.captiontextcolorbw = Byte(item, "captiontextcolorbw", 1);
  record.captionfont = Font(item, "captionfont", 0);
  record.captionheight = Int(item, "captionheight", 0);
  record.topborder = Int(item, "topborder", 0);
  // Falls back to the caption height, which therefore has to be read before it.
  record.captionimageheight = Int(item, "captionimageheight", record.captionheight);
  record.contenttopborder = Int(item, "contenttopborder", 0);
  record.contentbottomborder = Int(item, "contentbottomborder", 0);
  record.contentleftborder = Int(item, "contentleftborder", 0);
  record.contentrightborder = Int(item, "contentrightborder", 0);
  record.captiontextoffset = Int(item, "captiontextoffset", 0);
  record.backgroundundercaption = Byte(item, "backgroundundercaption", 0);
  record.painthighcaption = Byte(item, "painthighcaption", 1);
  record.centertext = Byte(item, "centertext", 1);
  // Scaling comes before the division, so less is lost to rounding: a height of 40 with k = 2 and
  // a factor of 1.5 gives 60 / 2 = 30.
  if (k >= 2) {
    for (int32_t* v : {&record.captionheight, &record.topborder, &record.captionimageheight,
                       &record.contenttopborder, &record.contentbottomborder})
      *v = style.ScaleY(*v) / k;
    for (int32_t* v : {&record.contentleftborder, &record.contentrightborder})
      *v = style.ScaleX(*v) / k;
    return;
  }
  // The parts of a border under the rectangle's own border and offset stay in image units;
  // the rest grows with the scale.
  const YStyleRectangle& r = e.states[0].rectangle;
  // With a border of 4, an offset of 1 and a content border of 9, a factor of 2 gives 5 + 8 = 13.
  // A content border smaller than g stays as it is.
  if (Int(item, "resizeleftborder", 1) != 0) {
    const int32_t g = r.rectangleborderx + r.rectangleofsx;
    if (record.contentleftborder >= g)
      record.contentleftborder = g + style.ScaleX(record.contentleftborder - g);
  }
  if (Int(item, "resizerightborder", 1) != 0) {
    // The offset is subtracted here because a shift to the right brings the rectangle closer to
    // the right edge.
    const int32_t g = r.rectangleborderx - r.rectangleofsx;
    if (record.contentrightborder >= g)
      record.contentrightborder = g + style.ScaleX(record.contentrightborder - g);
  }
  // Keeps the unscaled image height, since the excess of captionheight has to be measured against
  // it after captionimageheight has changed.
  const int32_t c0 = record.captionimageheight;
  // Uses the unscaled top and bottom borders, so it must run before they are resized. An image
  // height of 30 with borders 4 and 2 at a factor of 2 becomes 6 + 48 = 54.
  const int32_t t = record.contenttopborder + record.contentbottomborder;
  if (record.captionimageheight >= t)
    record.captionimageheight = t + style.ScaleY(record.captionimageheight - t);
  // Just the part above the image height is scaled: 34 over 30 adds 8 at a factor of 2. A caption
  // lower than its image is raised to the image's height.
  record.captionheight = record.captionimageheight + style.ScaleY(std::max(record.captionheight - c0, 0));
  // The top and bottom borders stay fixed unless a key asks for scaling, while left and right are
  // scaled by default.
  if (Int(item, "resizetopborder", 0) != 0) {
    const int32_t g = r.rectanglebordery + r.rectangleofsy;
    if (record.contenttopborder >= g)
      record.contenttopborder = g + style.ScaleY(record.contenttopborder - g);
  }
  if (Int(item, "resizebottomborder", 0) != 0)
    record.contentbottomborder = style.ScaleY(record.contentbottomborder);
  record.topborder = style.ScaleY(record.topborder);
}

// A caption missing from the item is still read, from an empty sub-item, and gets the default
// values.
void YStyleFrame::Read(YStyleFrame& record, YXmlItem& item, YBaseStyle& style) {
  ReadElement(record.background, item, "image", style, kScaleOversampled);
  const int32_t k = FirstOversampling(record.background);
  YStyleCaption::Read(record.smallcaption, *item.GetOrAddSubItem(YString("smallcaption")), style, k);
  YStyleCaption::Read(record.normalcaption, *item.GetOrAddSubItem(YString("normalcaption")), style, k);
  YStyleCaption::Read(record.largecaption, *item.GetOrAddSubItem(YString("largecaption")), style, k);
}

// The content shift is stored as read, without scaling.
void YStyleButton::Read(YStyleButton& record, YXmlItem& item, YBaseStyle& style) {
  ReadElement(record.face, item, "image", style, kScaleOversampled);
  record.contentmovex = Int(item, "contentmovex", 0);
  record.contentmovey = Int(item, "contentmovey", 0);
}

// The box follows the oversampled mode while its three marks are read with kScaleAll. The gap to
// the content is not scaled.
void YStyleCheckBox::Read(YStyleCheckBox& record, YXmlItem& item, YBaseStyle& style) {
  ReadElement(record.image, item, "image", style, kScaleOversampled);
  ReadElement(record.on, item, "on", style, kScaleAll);
  ReadElement(record.off, item, "off", style, kScaleAll);
  ReadElement(record.grayed, item, "grayed", style, kScaleAll);
  record.contentspace = Int(item, "contentspace", 2);
}

// Reads the value button and the pointer only if they are enabled. The vertical flag is left as
// the caller set it.
void YStyleTracker::Read(YStyleTracker& record, YXmlItem& item, YBaseStyle& style) {
  ReadElement(record.image, item, "image", style, kScaleOversampled);
  ReadElement(record.selector, item, "selector", style, kScaleOversampled);
  // Cleared up front so that a disabled part does not keep pictures from an earlier read.
  record.valuebutton.Clear();
  record.pointer.Clear();
  record.selectoroverlay = Int(item, "selectoroverlay", 0);
  record.bordersize = Int(item, "bordersize", 0);
  record.valuebordersize = Int(item, "valuebordersize", 0);
  record.enablevaluebutton = Byte(item, "enablevaluebutton", 0);
  if (record.enablevaluebutton != 0) {
    ReadElement(record.valuebutton, item, "valuebutton", style, kScaleOversampled);
    WidenValueButton(record.valuebutton, style);
  }
  record.enablepointer = Byte(item, "enablepointer", 0);
  // Set before the early return, so a tracker without a pointer still has defined values.
  record.resizepointerx = record.resizepointery = 1;
  if (record.enablepointer == 0) return;
  record.resizepointerx = Int(item, "resizepointerx", 1);
  record.resizepointery = Int(item, "resizepointery", 1);
  ReadElement(record.pointer, item, "pointer", style, kScaleOversampled);
}

// Setting the factor to 1 at the end makes a second call do nothing. A 256 pixel wide image with
// factor 2 becomes 128 wide and a corner of 8 becomes 4. It has to run before painting, because
// GetColorized caches copies of the bitmap as it finds it.
void YStyleKnob::ScaleImages(YStyleState& state) {
  for (size_t i = 0; i < state.images.size(); ++i) {
    YStyleImage& image = *state.images[i];
    const int32_t e = image.settings.Oversampling;
    if (e <= 1) continue;
    image.bitmap.Resize({image.bitmap.GetWidth() / e, image.bitmap.GetHeight() / e}, 1);
    image.settings.hcorner /= e;
    image.settings.vcorner /= e;
    image.settings.minw /= e;
    image.settings.minh /= e;
    image.settings.Oversampling = 1;
    // firstImageSize describes the first image and has to shrink along with it.
    if (i == 0) {
      state.firstImageSize[0] /= e;
      state.firstImageSize[1] /= e;
    }
  }
}

// Reads a knob or rotator. The order matters: the base angle and the enabling flags come before
// the states are linked, and the images are loaded before they are resized.
void YStyleKnob::Read(YStyleKnob& record, YXmlItem& item, YBaseStyle& style, int32_t kind) {
  record.hascenterimage = 0;
  record.imagecenter.Clear();
  // The centre image needs a main image, its flag and its own sub-element; if one is missing,
  // hascenterimage stays 0.
  if (ReadPresentElement(record.image, item, "image", style, kKeepImages) &&
      Int(item, "hascenterimage", 0) != 0 &&
      ReadPresentElement(record.imagecenter, item, "imagecenter", style, kKeepImages))
    record.hascenterimage = 1;
  ReadPresentElement(record.selector, item, "selector", style, kKeepImages);
  record.enabled = Int(item, "enabled", 0);
  record.hasarc = Byte(item, "hasarc", 0);
  record.imagearc.Clear();
  if (record.hasarc != 0) ReadElement(record.imagearc, item, "imagearc", style, kScaleAll);
  record.hasbackground = Byte(item, "hasbackground", 0);
  record.imagebackground.Clear();
  if (record.hasbackground != 0)
    ReadElement(record.imagebackground, item, "imagebackground", style, kScaleAll);
  record.baseangle = Real(item, "baseangle", 0.7853981633974483);
  record.selectorratio = Real(item, "selectorratio", 0.5);
  record.enablevaluebutton = Byte(item, "enablevaluebutton", 0);
  record.enablepointer = Byte(item, "enablepointer", 0);
  record.enablemultiimage = Byte(item, "enablemultiimage", 0);
  const uint8_t enablerotation = Byte(item, "enablerotation", 0);

  record.value = record.arcStart = 0;
  // Points each state at this record's value and arcStart, so the painter changes the picture by
  // writing two numbers. The base angle is copied, so a later change in the record would not reach
  // the states.
  const auto link = [&record](YStyleElement& element, uint8_t arc, uint8_t rotation) {
    for (YStyleState& state : element.states) {
      state.valueRef = &record.value;
      state.arcStartRef = &record.arcStart;
      state.arc = arc;
      state.enablerotation = rotation;
      state.baseangle = record.baseangle;
    }
  };
  link(record.image, 0, enablerotation);
  if (record.hascenterimage != 0) link(record.imagecenter, 0, enablerotation);
  // Rotation stays off for the arc, since Paint tests rotation first and would turn the picture
  // instead of cutting it.
  if (record.hasarc != 0) link(record.imagearc, 1, 0);

  // Scaling 100 yields the horizontal scale in percent for the tests below.
  const int32_t s = style.ScaleX(100);
  const auto scaleNormal = [&style](YStyleState& state) {
    for (auto& styleImage : state.images) {
      // The lower bound prevents a division by zero. At 150 percent an image 200 wide with factor
      // 2 ends up 150 wide.
      const int32_t e = std::max(1, styleImage->settings.Oversampling);
      styleImage->bitmap.Resize({style.ScaleX(styleImage->bitmap.GetWidth() / e),
                                 style.ScaleY(styleImage->bitmap.GetHeight() / e)},
                                1);
    }
  };
  for (YStyleElement* element : {&record.image, &record.imagecenter}) {
    if (element == &record.imagecenter && record.hascenterimage == 0) continue;
    // Multi-image knobs are reduced to nominal size up to 100 percent and keep their oversampled
    // pictures above it. Other knobs are resized to the scale itself, and at exactly 100 stay as
    // loaded. Only the normal state is handled.
    if (record.enablemultiimage != 0 && s <= 100) ScaleImages(element->states[0]);
    if (record.enablemultiimage == 0 && s != 100) scaleNormal(element->states[0]);
  }

  record.centertext = Byte(item, "centertext", 1);
  record.uppercasename = Byte(item, "uppercasename", 1);
  record.valuebuttonoffsetx = Int(item, "valuebuttonoffsetx", 0);
  record.valuebuttonoffsety = Int(item, "valuebuttonoffsety", 0);
  // A rotator's label falls back to large1, a knob's to bold.
  record.fontlabel = Font(item, "fontlabel", kind == kRotator ? 4 : 1);
  record.fontunits = Font(item, "fontunits", 0);
  const YColorization defaults;
  YColorization::Read(record.labelColorization, item, YString("label"), defaults);
  YColorization::Read(record.unitsColorization, item, YString("units"), defaults);
  record.valuealpha = Byte(item, "valuealpha", 255);
  record.valuelightness = Int(item, "valuelightness", 0);
  record.valuebutton.Clear();
  if (record.enablevaluebutton != 0) {
    ReadElement(record.valuebutton, item, "valuebutton", style, kScaleOversampled);
    WidenValueButton(record.valuebutton, style);
  }
}

void YStyleScrollBar::Read(YStyleScrollBar& record, YXmlItem& item, YBaseStyle& style) {
  ReadElement(record.image, item, "image", style, kScaleAll);
  ReadElement(record.locator, item, "locator", style, kScaleAll);
  // A missing dark picture is copied from the light one, which therefore has to be read first.
  if (!ReadPresentElement(record.imagedark, item, "imagedark", style, kScaleAll))
    record.imagedark.CopyFrom(record.image);
  if (!ReadPresentElement(record.locatordark, item, "locatordark", style, kScaleAll))
    record.locatordark.CopyFrom(record.locator);
  const int32_t a = Int(item, "arrowsize", 16);
  record.arrowSize[0] = style.ScaleX(a);
  record.arrowSize[1] = style.ScaleY(a);
  // The locator's picture is scaled already, and its size is scaled once more: styles are
  // drawn for this.
  const int32_t* size = record.locator.states[0].firstImageSize;
  // The minimum of 16 is applied before scaling, so at a factor of 1.5 the locator is at least 24
  // wide.
  record.minLocatorSize[0] = style.ScaleX(std::max(size[0], 16));
  record.minLocatorSize[1] = style.ScaleY(std::max(size[1], 16));
  // One thickness serves the bar, scaled horizontally whichever way it runs.
  record.scrollbarsize = style.ScaleX(Int(item, "scrollbarsize", 12));
}

void YStyleList::Read(YStyleList& record, YXmlItem& item, YBaseStyle& style) {
  ReadElement(record.image, item, "image", style, kScaleOversampled);
  ReadElement(record.item, item, "item", style, kScaleOversampled);
  ReadElement(record.selecteditem, item, "selecteditem", style, kScaleOversampled);
}
