/*
 * Turns one element of a style definition into records ready for painting, and copies, clears or
 * transposes such records. Values flow down three levels: the element's attributes are the
 * defaults for its states, and a state's image settings are the defaults for its images. The small
 * readers leave their target alone when a key is absent, so a record is filled with its defaults
 * before they run. Each state loads and rescales its images, scales its metrics and then calls
 * Finish, which needs the final sizes. The element's margins come last, because they depend on the
 * oversampling factor the normal state returns.
 */
#include "gui/style/ystyleelement.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "core/ycolor.h"
#include "core/yexception.h"
#include "core/ykeywordtable.h"
#include "gui/image/ycolorhelpers.h"
#include "gui/style/ybasestyle.h"
#include "io/yresourcelibrary.h"
#include "io/yxmlitem.h"

namespace {

// The position of a name is the value stored for it, so the order must match YFillMode.
const char* const kFillNames[] = {"Stretch", "HPattern", "VPattern", "Pattern", "Disabled"};
const char* const kBlendNames[] = {
    "None",        "AlphaBlend", "Combine",           "Modulate",          "Screen",
    "ModulateScreen", "ScreenModulate", "Color",      "ColorWithSaturation", "ColorMulSaturation",
    "CopyS",       "CopyV",      "Copy",              "Overlay",           "Invert",
    "Add",         "Subtract",   "Average",           "Min",               "Max",
    "Lighten",     "Darken",     "Difference",        "IncContrast",       "DecContrast",
    "LightenByContrast", "DarkenByContrast"};
const char* const kGradientNames[] = {"Vertical",   "Vertical inverted",   "Vertical double",
                                      "Vertical double inverted", "Horizontal",
                                      "Horizontal inverted", "Horizontal double",
                                      "Horizontal double inverted"};
const char* const kCornerNames[] = {"Normal",          "Round",
                                    "Round exterior",  "Round left line",
                                    "Round right line", "Round left & right line",
                                    "Round top line",  "Round bottom line",
                                    "Round top & bottom line", "Triangle",
                                    "Triangle exterior"};
// Same order as YInversionMode, whose values are the positions in this list.
const char* const kInversionNames[] = {"Not inverted", "Inverted", "By the parent", "Automatic"};

YKeywordTable<5> fillTable(kFillNames);
YKeywordTable<27> blendTable(kBlendNames);
YKeywordTable<8> gradientTable(kGradientNames);
YKeywordTable<11> cornerTable(kCornerNames);
YKeywordTable<4> inversionTable(kInversionNames);

// GetAttribute takes no name and relies on the HasAttribute call just before it to have selected
// the attribute. The callers here convert the result before they look up another key.
const YVariant* Find(const YXmlItem& item, const char* key) {
  const YHashedName name(YString::ConstructFromAscii(key));
  return item.HasAttribute(name) ? &item.GetAttribute() : nullptr;
}

void ReadInt(const YXmlItem& item, const char* key, int32_t& value) {
  if (const YVariant* v = Find(item, key)) value = v->ToInt();
}

// Only the low 8 bits are kept: 256 is stored as 0 and -1 as 255.
void ReadByte(const YXmlItem& item, const char* key, uint8_t& value) {
  if (const YVariant* v = Find(item, key)) value = static_cast<uint8_t>(v->ToInt());
}

// Text keywords: empty or absent text inherits, an unknown name gives the fallback.
template <int N>
void ReadTextKeyword(const YXmlItem& item, const char* key, YKeywordTable<N>& table,
                     int32_t fallback, int32_t& value) {
  const YVariant* v = Find(item, key);
  if (v == nullptr) return;
  const YString text = v->ToString();
  if (text.IsEmpty()) return;
  const int32_t found = table.Find(text);
  value = found < 0 ? fallback : found;
}

// Numbered keywords: only an absent key inherits; empty or unknown gives the fallback.
template <int N>
void ReadNumberedKeyword(const YXmlItem& item, const char* key, YKeywordTable<N>& table,
                         int32_t fallback, int32_t& value) {
  const YVariant* v = Find(item, key);
  if (v == nullptr) return;
  const int32_t found = table.Find(v->ToString());
  value = found < 0 ? fallback : found;
}

// Both an absent key and an empty text keep the inherited colour.
void ReadColor(const YXmlItem& item, const char* key, uint32_t& value) {
  const YVariant* v = Find(item, key);
  if (v == nullptr) return;
  const YString text = v->ToString();
  if (!text.IsEmpty()) value = HexTextToColor(text);
}

// The keyword reader writes 32-bit values, so the byte is widened, read and narrowed again; an
// unknown name becomes Stretch.
void ReadFill(const YXmlItem& item, const char* key, uint8_t& value) {
  int32_t mode = value;
  ReadTextKeyword(item, key, fillTable, kFillStretch, mode);
  value = static_cast<uint8_t>(mode);
}

// The rectangle's plain integer keys and the axis along which each is scaled.
struct RectangleIntRow {
  const char* key;
  int32_t YStyleRectangle::*member;
  char axis;  // 'x', 'y' or 0
};
// Used twice: YStyleRectangle::Read loads every row, and YStyleState::Read later scales the rows
// that have an axis. Corner size and line width have a single value for both directions and follow
// the horizontal scale; gradient is a colour amount, not a length, so it is not scaled.
constexpr RectangleIntRow kRectangleInts[] = {
    {"width", &YStyleRectangle::width, 'x'},
    {"height", &YStyleRectangle::height, 'y'},
    {"cornersize", &YStyleRectangle::cornersize, 'x'},
    {"linewidth", &YStyleRectangle::linewidth, 'x'},
    {"rectangleborderx", &YStyleRectangle::rectangleborderx, 'x'},
    {"rectanglebordery", &YStyleRectangle::rectanglebordery, 'y'},
    {"rectangleofsx", &YStyleRectangle::rectangleofsx, 'x'},
    {"rectangleofsy", &YStyleRectangle::rectangleofsy, 'y'},
    {"gradient", &YStyleRectangle::gradient, 0},
};

// Loads a picture of the style's library by id, whatever image format it holds; a missing
// resource gives one transparent pixel.
void LoadResourceImage(YBaseStyle& style, const YString& id, YBitmap& bitmap) {
  if (style.resources == nullptr || !style.resources->HasResource(id)) {
    bitmap.SetSize({1, 1});
    bitmap.PixelAt(0, 0) = 0;
    return;
  }
  YResourceEntry* entry = style.resources->GetResource(id);
  using Reader = void (YBitmap::*)(YStream&);
  // Each attempt opens a new stream, because a reader that failed may already have consumed part
  // of the old one. TGA is tried last and outside the try block, so its exception reaches the
  // caller when no format fits.
  const Reader readers[] = {&YBitmap::ReadPng, &YBitmap::ReadYImg, &YBitmap::ReadJpeg};
  for (const Reader reader : readers) {
    try {
      (bitmap.*reader)(*entry->OpenStream());
      return;
    } catch (const YException&) {
      // the next format
    }
  }
  bitmap.ReadTga(*entry->OpenStream());
}

}  // namespace

void YStyleImageSettings::Read(YStyleImageSettings& record, const YXmlItem& item,
                               const YStyleImageSettings& defaults) {
  record = defaults;
  YColorization::Read(record.colorization, item, YString(), defaults.colorization);
  ReadInt(item, "minw", record.minw);
  ReadInt(item, "minh", record.minh);
  ReadInt(item, "hcorner", record.hcorner);
  ReadInt(item, "vcorner", record.vcorner);
  // The one setting here that is not inherited: it goes back to 1, so an image drawn at a larger
  // size has to say so itself.
  record.Oversampling = 1;
  ReadInt(item, "Oversampling", record.Oversampling);
  // YStyleState::Read divides by this factor, so 0 and negative values are raised to 1.
  record.Oversampling = std::max(1, record.Oversampling);
  ReadFill(item, "hfill", record.hfill);
  ReadFill(item, "vfill", record.vfill);
  ReadFill(item, "fill", record.fill);
}

void YStyleRectangle::Read(YStyleRectangle& record, const YXmlItem& item, const YBaseStyle& style,
                           const YStyleRectangle& defaults) {
  record = defaults;
  for (const RectangleIntRow& row : kRectangleInts) ReadInt(item, row.key, record.*row.member);
  ReadByte(item, "minimalsizebycorners", record.minimalsizebycorners);
  ReadByte(item, "alpha", record.alpha);
  int32_t op = BlendModeValue(record.op);
  // An unknown name falls back to entry 1, AlphaBlend, while empty text keeps the inherited mode.
  ReadTextKeyword(item, "op", blendTable, 1, op);
  record.op = ToBlendMode(op);
  ReadColor(item, "color", record.color);
  ReadColor(item, "rectanglecolor", record.rectanglecolor);
  // The three fallbacks equal the field defaults: 2 is "Vertical double", 1 is "Round" and 3 is
  // "Automatic". Unlike op, an attribute that is present but empty selects the fallback instead of
  // the inherited value.
  ReadNumberedKeyword(item, "gradienttype", gradientTable, 2, record.gradienttype);
  ReadNumberedKeyword(item, "cornertype", cornerTable, 1, record.cornertype);
  ReadNumberedKeyword(item, "inversion", inversionTable, 3, record.inversion);
  if (style.invertColors != 0) {
    record.color = InvertColorKeepHue(record.color);
    record.rectanglecolor = InvertColorKeepHue(record.rectanglecolor);
  }
}

void YStyleImage::Read(YStyleImage& image, const YXmlItem& item, YBaseStyle& style,
                       const YStyleImageSettings& stateSettings) {
  YStyleImageSettings& s = image.settings;
  YStyleImageSettings::Read(s, item, stateSettings);
  // Keeps at least one pixel between the two corners: with hcorner 5 and minw 8, 10 >= 8 holds and
  // minw becomes 11. With minw 12 nothing changes.
  if (2 * static_cast<int64_t>(s.hcorner) >= s.minw) s.minw = 2 * s.hcorner + 1;
  if (2 * static_cast<int64_t>(s.vcorner) >= s.minh) s.minh = 2 * s.vcorner + 1;
  const YString id = item.GetRequiredAttribute("id").ToString();
  LoadResourceImage(style, id, image.bitmap);
  YBitmap& b = image.bitmap;
  int32_t compression = 0;
  ReadInt(item, "knobcompression", compression);
  // Either compression mode needs the palette expanded before its frames are decoded. Mode 1 finds
  // all it needs in the bitmap; mode 2 reads a second resource named after the first, so "knob" is
  // completed by "knobalpha".
  if (compression == 1 || compression == 2) b.ExpandPalette();
  if (compression == 1) b.DecodeFrameDeltas(b.GetWidth());
  if (compression == 2) {
    YString alphaId = id;
    alphaId.Append(YString("alpha"));
    // LoadResourceImage accepts a style without a library and supplies a single pixel, so this
    // case can get here and must stop before the pointer is used.
    if (style.resources == nullptr) ThrowYException("Style resources have not been loaded.");
    b.ReadFrameDeltaAlpha(b.GetWidth(), *style.resources->GetResource(alphaId)->OpenStream());
  }
  // The colour changes follow the frame decoding so that they act on finished frames. The main
  // colours come last and therefore recolour pixels that are already inverted and adjusted.
  if (style.invertColors != 0) b.InvertValue();
  double contrast = 1, brightness = 0, changeSaturation = 0, multiplySaturation = 1;
  if (const YVariant* v = Find(item, "changecontrast")) contrast = v->ToDouble();
  if (const YVariant* v = Find(item, "changebrightness")) brightness = v->ToDouble();
  if (const YVariant* v = Find(item, "changesaturation")) changeSaturation = v->ToDouble();
  if (const YVariant* v = Find(item, "multiplysaturation")) multiplySaturation = v->ToDouble();
  AdjustStyleImageColors(b, contrast, brightness, changeSaturation, multiplySaturation);
  YColorization::ApplyMainColors(b, s.colorization, style.mainColors);
}

int32_t YStyleState::Read(const YXmlItem& item, YBaseStyle& style,
                          const YStyleImageSettings& defaultSettings,
                          const YStyleRectangle& defaultRectangle, int32_t scaleMode) {
  YStyleRectangle::Read(rectangle, item, style, defaultRectangle);
  // These settings must be read before the loop, which hands them to every image as its defaults.
  YStyleImageSettings::Read(settings, item, defaultSettings);
  images.clear();
  int32_t k = 1;
  for (const YXmlItem* sub = item.subItems.first; sub != nullptr; sub = sub->next) {
    if (!IsStyleItemNamed(*sub, YString("image"))) continue;
    images.push_back(std::make_unique<YStyleImage>());
    YStyleImage& image = *images.back();
    YStyleImage::Read(image, *sub, style, settings);
    const int32_t e = image.settings.Oversampling;
    // kKeepImages matches neither case, so its images stay as loaded. Otherwise the size is first
    // brought back to nominal and then scaled: an image 200 wide with Oversampling 2 is nominally
    // 100, which a style scale of 1.5 makes 150.
    if (scaleMode == kScaleAll || (scaleMode == kScaleOversampled && e >= 2)) {
      image.bitmap.Resize({style.ScaleX(image.bitmap.GetWidth() / e),
                           style.ScaleY(image.bitmap.GetHeight() / e)},
                          2);
      // The corners are measured in pixels of the bitmap just resized, so they go through the same
      // division and scaling.
      image.settings.hcorner = style.ScaleX(image.settings.hcorner / e);
      image.settings.vcorner = style.ScaleY(image.settings.vcorner / e);
      k = e;
    }
  }
  // In kScaleOversampled the metrics are scaled only if an image with a factor of 2 or more was
  // rescaled. Otherwise the images kept their own pixels, and scaled metrics would no longer match
  // them. The other two modes scale the metrics regardless.
  if (scaleMode != kScaleOversampled || k > 1) {
    for (const RectangleIntRow& row : kRectangleInts) {
      if (row.axis == 'x') rectangle.*row.member = style.ScaleX(rectangle.*row.member);
      if (row.axis == 'y') rectangle.*row.member = style.ScaleY(rectangle.*row.member);
    }
  }
  // Must follow the scaling, since it compares the rectangle with the final bitmap sizes; earlier,
  // those sizes would be scaled a second time.
  Finish(style);
  return k;
}

void YStyleState::Finish(const YBaseStyle& style) {
  firstImageSize[0] = firstImageSize[1] = 0;
  if (!images.empty()) {
    firstImageSize[0] = images.front()->bitmap.GetWidth();
    firstImageSize[1] = images.front()->bitmap.GetHeight();
    // The rectangle grows to hold the last image, never shrinks: a width of 40 with a bitmap of 64
    // becomes 64, and a width of 80 stays.
    rectangle.width = std::max(rectangle.width, images.back()->bitmap.GetWidth());
    rectangle.height = std::max(rectangle.height, images.back()->bitmap.GetHeight());
  }
  loaded = 1;
  rectangle.color = YColorization::ApplyMainColors(rectangle.color, settings.colorization, false,
                                                   style.mainColors);
  rectangle.rectanglecolor = YColorization::ApplyMainColors(
      rectangle.rectanglecolor, settings.colorization, true, style.mainColors);
  // Replaces the size worked out above, whether read or taken from a bitmap, by the largest
  // minimum among the images: with minw 11 and 7 the width becomes 11. It therefore has to run
  // after the growth step.
  if (!images.empty() && rectangle.minimalsizebycorners != 0) {
    rectangle.width = rectangle.height = 0;
    for (const auto& image : images) {
      rectangle.width = std::max(rectangle.width, image->settings.minw);
      rectangle.height = std::max(rectangle.height, image->settings.minh);
    }
  }
  const double scale = style.GetScale();
  // Both limits are exclusive, so a scale of 1.0 leaves the flag alone and 1.5 sets it. Only a
  // lone image that is stretched whole, without fixed corners, qualifies.
  if (images.size() == 1 && !(scale > 0.8 && scale < 1.2)) {
    YStyleImage& image = *images.front();
    if (image.settings.fill == kFillStretch && image.settings.hcorner == 0 &&
        image.settings.vcorner == 0)
      image.bitmap.flags |= YBitmap::kTextureOption;
  }
}

// The item is not const because a missing "normal" sub-element is added to it. The scale mode is
// handed on to every state present.
void YStyleElement::Read(YXmlItem& item, YBaseStyle& style, int32_t scaleMode) {
  YStyleImageSettings settings;
  YStyleRectangle rectangle;
  YStyleImageSettings::Read(settings, item, YStyleImageSettings());
  YStyleRectangle::Read(rectangle, item, style, YStyleRectangle());
  int32_t k = 1;
  for (int32_t i = 0; i < kStateCount; ++i) {
    const YString name = YString::ConstructFromAscii(kStateNames[i]);
    const YXmlItem* sub = item.FindSubItem(name);
    // State 0 is thereby always loaded, which the choice of a state relies on as its last
    // fallback. An added sub-element has no attributes, so the state takes the element's defaults.
    if (sub == nullptr && i == 0) sub = item.AppendSubItem(name);
    if (sub == nullptr) {
      // The record may have been filled by an earlier read, so an absent state must lose its old
      // images and its loaded mark.
      states[i].images.clear();
      states[i].loaded = 0;
      continue;
    }
    const int32_t factor = states[i].Read(*sub, style, settings, rectangle, scaleMode);
    // Only the normal state's factor counts for the element's margins; the factors of the other
    // states are dropped.
    if (i == 0) k = factor;
  }
  // Ordered by state index like kStateNames, but the spelling differs, so the keys cannot be built
  // from those names: state 2 is "hl" there and "HLalpha" here.
  static const char* const kAlphaKeys[kStateCount] = {
      "normalalpha",   "Focusedalpha", "HLalpha",      "FocusedHLalpha",
      "Clickedalpha",  "ClickedHLalpha", "Disabledalpha"};
  for (int32_t i = 0; i < kStateCount; ++i) {
    stateAlpha[i] = 255;
    ReadByte(item, kAlphaKeys[i], stateAlpha[i]);
  }
  // Set again on every read, so nothing survives from an earlier definition. An element that names
  // no borders gets 2, not the 0 of a cleared record.
  borderx = bordery = 2;
  contentoffsetx = contentoffsety = deflayoutborderx = deflayoutbordery = 0;
  invertclicked = 0;
  ReadInt(item, "borderx", borderx);
  ReadInt(item, "bordery", bordery);
  ReadInt(item, "contentoffsetx", contentoffsetx);
  ReadInt(item, "contentoffsety", contentoffsety);
  ReadInt(item, "deflayoutborderx", deflayoutborderx);
  ReadInt(item, "deflayoutbordery", deflayoutbordery);
  ReadByte(item, "invertclicked", invertclicked);
  // These margins are given in the pixels of the oversampled image, so they are scaled and divided
  // by its factor: a borderx of 8 with k 2 and a scale of 1.5 gives 12 / 2 = 6. Dividing last
  // loses less to rounding. With k at 1 they stay as read.
  if (k > 1) {
    borderx = style.ScaleX(borderx) / k;
    bordery = style.ScaleY(bordery) / k;
    contentoffsetx = style.ScaleX(contentoffsetx) / k;
    contentoffsety = style.ScaleY(contentoffsety) / k;
  }
  // The layout borders are in style units, so they are scaled whatever k is and never divided by
  // it.
  deflayoutborderx = style.ScaleX(deflayoutborderx);
  deflayoutbordery = style.ScaleY(deflayoutbordery);
}

// Empties the record for painting but leaves the settings, rectangles and state alphas as they
// were; Read sets the alphas again.
void YStyleElement::Clear() {
  for (YStyleState& state : states) {
    state.images.clear();
    state.loaded = 0;
  }
  borderx = bordery = contentoffsetx = contentoffsety = deflayoutborderx = deflayoutbordery = 0;
  invertclicked = 0;
}

namespace {

// Lists hold what they copy with no room to spare beyond the next power of two.
size_t CopyCapacity(size_t count) { return count <= 2 ? count : std::bit_ceil(count); }

}  // namespace

// The copies are built aside and swapped in at the end, so an exception while copying a bitmap
// leaves this state's images as they were. Three images reserve room for 4, and five for 8.
void YStyleState::CopyImagesFrom(const YStyleState& other) {
  std::vector<std::unique_ptr<YStyleImage>> copies;
  copies.reserve(CopyCapacity(other.images.size()));
  for (const auto& image : other.images) {
    auto copy = std::make_unique<YStyleImage>();
    copy->settings = image->settings;
    copy->bitmap.CopyFrom(image->bitmap);
    copy->colorizeCache.reserve(CopyCapacity(image->colorizeCache.size()));
    for (const auto& cached : image->colorizeCache) {
      YStyleImage::CachedColorization entry;
      entry.color = cached.color;
      entry.bitmap = std::make_unique<YBitmap>();
      // Each cached entry must own a bitmap, as it is dereferenced without a check. Entries are
      // appended in their existing order, which keeps the most recently used first.
      entry.bitmap->CopyFrom(*cached.bitmap);
      copy->colorizeCache.push_back(std::move(entry));
    }
    copies.push_back(std::move(copy));
  }
  // The previous images now belong to the local list and are freed when it goes out of scope.
  images.swap(copies);
}

// The states own their images through unique_ptr and cannot simply be assigned, so the fields are
// copied one by one. A field added to YStyleState or YStyleElement has to be added here too.
void YStyleElement::CopyFrom(const YStyleElement& other) {
  for (int32_t i = 0; i < kStateCount; ++i) {
    YStyleState& to = states[i];
    const YStyleState& from = other.states[i];
    to.settings = from.settings;
    to.rectangle = from.rectangle;
    to.loaded = from.loaded;
    to.firstImageSize[0] = from.firstImageSize[0];
    to.firstImageSize[1] = from.firstImageSize[1];
    // Only the pointers are copied: both records then refer to the same two numbers, which must
    // outlive both.
    to.valueRef = from.valueRef;
    to.arcStartRef = from.arcStartRef;
    to.arc = from.arc;
    to.enablerotation = from.enablerotation;
    to.baseangle = from.baseangle;
    to.CopyImagesFrom(from);
    stateAlpha[i] = other.stateAlpha[i];
  }
  borderx = other.borderx;
  bordery = other.bordery;
  contentoffsetx = other.contentoffsetx;
  contentoffsety = other.contentoffsety;
  deflayoutborderx = other.deflayoutborderx;
  deflayoutbordery = other.deflayoutbordery;
  invertclicked = other.invertclicked;
}

// Turns the bitmaps and exchanges every horizontal measure handled here with its vertical partner,
// so a 40 by 10 image with hcorner 6 and vcorner 2 becomes 10 by 40 with 2 and 6.
void YStyleElement::Transpose() {
  const auto swapHead = [](YStyleImageSettings& s) {
    std::swap(s.minw, s.minh);
    std::swap(s.hcorner, s.vcorner);
    std::swap(s.hfill, s.vfill);
  };
  for (YStyleState& state : states) {
    for (auto& image : state.images) {
      image->bitmap.RotateClockwise();
      swapHead(image->settings);
    }
    // The state has its own copy of the settings besides those of its images, so it is swapped
    // separately.
    swapHead(state.settings);
    std::swap(state.rectangle.width, state.rectangle.height);
    std::swap(state.rectangle.rectangleborderx, state.rectangle.rectanglebordery);
    std::swap(state.rectangle.rectangleofsx, state.rectangle.rectangleofsy);
  }
  std::swap(borderx, bordery);
  std::swap(contentoffsetx, contentoffsety);
  std::swap(deflayoutborderx, deflayoutbordery);
}
