/*
 * Reads how strongly a style's colours follow the five main colours, applies that to single
 * colours or whole bitmaps, and adjusts the contrast, brightness and saturation of images. Read
 * fills a record, and both forms of ApplyMainColors turn each nonzero amount into a target colour
 * whose alpha carries the strength. The main colours are applied in index order, each on the
 * result of the one before, so their order affects the outcome. AdjustStyleImageColors needs no
 * record and changes the bitmap in place.
 */
#include "gui/style/ycolorization.h"

#include <algorithm>
#include <cmath>

#include "core/ykeywordtable.h"
#include "gui/image/ybitmap.h"
#include "gui/image/ycolorhelpers.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"

namespace {

// The position of a name is the stored algorithm value, so this order must match
// YColorizationAlgorithm.
const char* const kAlgorithmNames[] = {"Full brightness", "Linear brightness",
                                       "Brightness only saturated"};

bool Differs(double a, double b) { return std::fabs(a - b) >= 1e-10; }

// Style files may hold any number; beyond this every channel is clamped anyway, and the
// bound keeps the integer conversion defined.
int32_t Truncate(double value) {
  // Clamping lets NaN through, and converting NaN to an integer is undefined, so it is caught
  // first.
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::clamp(value, -1e6, 1e6));
}

// A negative digit adds none: "label", "changecolortomain" and 2 give "labelchangecolortomain2",
// while -1 ends the key after the name.
YString Key(const YString& prefix, const char* name, int32_t digit) {
  YString key = prefix;
  key.Append(YString::ConstructFromAscii(name));
  if (digit >= 0) key.Append(YString::FromInteger(digit));
  return key;
}

bool ReadInt(const YXmlItem& item, const YString& key, int32_t& value) {
  return yxml::ReadIfPresent(item, YHashedName(key), value);
}

// The fifth amount is left out: 10, 40, 0, 20, 90 gives 40.
int32_t LargestOfFirstFour(const uint8_t (&amounts)[YColorization::kMainColorCount]) {
  return *std::max_element(amounts, amounts + 4);
}

// A bitmap with a palette has its 256 entries changed instead of its pixels; one with neither is
// left alone.
template <typename Op>
void ForEachColorEntry(YBitmap& bitmap, Op op) {
  uint32_t* colors = bitmap.GetPalette();
  int64_t count = 256;
  if (colors == nullptr) {
    colors = bitmap.GetPixels();
    count = static_cast<int64_t>(bitmap.GetWidth()) * bitmap.GetHeight();
  }
  if (colors == nullptr) return;
  for (int64_t i = 0; i < count; ++i) op(colors[i]);
}

}  // namespace

void YColorization::Read(YColorization& record, const YXmlItem& item, const YString& prefix,
                         const YColorization& defaults) {
  record = defaults;
  int32_t v = 0;
  for (int32_t i = 0; i < kMainColorCount; ++i) {
    // The cast keeps the low eight bits, so 256 in a file becomes 0.
    if (ReadInt(item, Key(prefix, "changecolortomain", i), v))
      record.changecolortomain[i] = static_cast<uint8_t>(v);
    if (ReadInt(item, Key(prefix, "changerectcolortomain", i), v))
      record.changerectcolortomain[i] = static_cast<uint8_t>(v);
  }
  // The value in defaults is not inherited here: -1 marks a missing key, and the largest amount
  // read above then takes its place. This must therefore stay after the loop.
  record.changecolorbycolorize = -1;
  ReadInt(item, Key(prefix, "changecolorbycolorize", -1), record.changecolorbycolorize);
  if (record.changecolorbycolorize < 0)
    record.changecolorbycolorize = LargestOfFirstFour(record.changecolortomain);
  record.changerectcolorbycolorize = -1;
  ReadInt(item, Key(prefix, "changerectcolorbycolorize", -1), record.changerectcolorbycolorize);
  if (record.changerectcolorbycolorize < 0)
    record.changerectcolorbycolorize = LargestOfFirstFour(record.changerectcolortomain);

  v = defaults.saturation;
  ReadInt(item, Key(prefix, "colorizewithsaturation", -1), v);
  record.saturation = record.saturation2 = static_cast<uint8_t>(v);
  v = 0;
  ReadInt(item, Key(prefix, "colorizewithsaturation2", -1), v);
  // The second key is a switch, not a value: nonzero makes saturation2 the opposite of the first
  // setting, and otherwise the two are equal.
  if (v != 0) record.saturation2 = record.saturation2 == 0 ? 1 : 0;
  if (ReadInt(item, Key(prefix, "colorizewithbrightness", -1), v))
    record.brightness = static_cast<uint8_t>(v);

  const YHashedName algorithmKey(Key(prefix, "colorizationalgorithm", -1));
  if (item.HasAttribute(algorithmKey)) {
    static YKeywordTable<3> table(kAlgorithmNames);
    // A name the table does not know falls back to full brightness.
    record.algorithm = std::max(0, table.Find(item.GetAttribute().ToString()));
  }
}

uint32_t YColorization::TargetColor(uint32_t mainColor, uint8_t amount) {
  // Adding 1 lets an opaque main colour keep the full amount: 128 with alpha 255 gives 128, and
  // with alpha 127 gives 64.
  const uint32_t alpha = (static_cast<uint32_t>(amount) * ((mainColor >> 24) + 1)) >> 8;
  return (mainColor & 0x00FFFFFFu) | (alpha << 24);
}

uint32_t YColorization::ApplyMainColors(uint32_t color, const YColorization& colorization,
                                        bool outline,
                                        const uint32_t (&mainColors)[kMainColorCount]) {
  const uint8_t* amounts =
      outline ? colorization.changerectcolortomain : colorization.changecolortomain;
  for (int32_t i = 0; i < kMainColorCount; ++i) {
    if (amounts[i] == 0) continue;
    BlendColorHSV(color, TargetColor(mainColors[i], amounts[i]), colorization.saturation != 0,
                  colorization.brightness != 0, colorization.algorithm);
  }
  return color;
}

void YColorization::ApplyMainColors(YBitmap& bitmap, const YColorization& colorization,
                                    const uint32_t (&mainColors)[kMainColorCount]) {
  for (int32_t i = 0; i < kMainColorCount; ++i) {
    // Only the fill amounts apply to bitmaps; the rectangle amounts serve outline colours alone.
    const uint8_t amount = colorization.changecolortomain[i];
    if (amount == 0) continue;
    YColorizeSettings settings;
    settings.enabled = true;
    settings.color = TargetColor(mainColors[i], amount);
    settings.colorizeSaturation = colorization.saturation != 0;
    settings.colorizeBrightness = colorization.brightness != 0;
    settings.algorithm = colorization.algorithm;
    bitmap.Colorize(settings);
  }
}

uint8_t ContrastChannel(int32_t channel, int32_t contrast255, int32_t brightness255) {
  // Contrast spreads values around 127, which stays fixed: channel 200 with contrast 1.5 (382
  // after truncation) becomes 73 * 382 / 255 = 109, plus 127 is 236.
  const int64_t v = (static_cast<int64_t>(channel) - 127) * contrast255 / 255 + brightness255 + 127;
  return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

void AdjustStyleImageColors(YBitmap& bitmap, double contrast, double brightness,
                            double changeSaturation, double multiplySaturation) {
  if ((Differs(contrast, 1) || Differs(brightness, 0)) && bitmap.GetPalette() == nullptr) {
    const int32_t l = Truncate(contrast * 255), m = Truncate(brightness * 255);
    ForEachColorEntry(bitmap, [l, m](uint32_t& px) {
      // Alpha is carried over unchanged; only the three colour channels are adjusted.
      uint32_t out = px & 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8)
        out |= static_cast<uint32_t>(ContrastChannel((px >> shift) & 255, l, m)) << shift;
      px = out;
    });
  }
  if (Differs(changeSaturation, 0) || Differs(multiplySaturation, 1)) {
    const int32_t offset = Truncate(changeSaturation);
    ForEachColorEntry(bitmap, [offset, multiplySaturation](uint32_t& px) {
      uint8_t h, s, v;
      RGBToHSV(px, h, s, v);
      // Multiplies before adding: saturation 100 with factor 1.5 and offset 20 gives 170. It works
      // on the colours that contrast and brightness have already changed.
      const int64_t ns = int64_t{offset} + Truncate(s * multiplySaturation);
      HSVToRGB(&px, h, static_cast<uint8_t>(std::clamp<int64_t>(ns, 0, 255)), v);
    });
  }
  bitmap.MarkChanged();
}
