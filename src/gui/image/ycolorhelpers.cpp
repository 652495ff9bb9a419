/*
 * Tints colours and adjusts their brightness, contrast and saturation, first for one pixel and
 * then for whole bitmaps. Colorize is where the parts meet: it returns at once for neutral
 * settings, tints the bitmap's colours, then hands the result to ContrastBrightness and AdjustHSV.
 * Colours are 32-bit words with alpha in the top byte, then red, green and blue. The adjustments
 * turn fractions into integers on a scale where 255 stands for 1.
 */
#include "gui/image/ycolorhelpers.h"

#include <cmath>
#include <cstdio>

#include "gui/image/ybitmap.h"
#include "io/yarchivefields.h"

namespace {

// The index is the algorithm number BlendColorHSV goes by, and Store looks the texts up again on
// loading, so a renamed or moved entry changes how saved settings load.
constexpr const char* kAlgorithmNames[] = {"Full brightness", "Linear brightness",
                                           "Brightness only saturated"};

uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The channels of c mixed towards those of r by a (0 keeps c, 255 takes r); alpha stays.
uint32_t MixByAlpha(uint32_t c, uint32_t r, uint32_t a) {
  // The two ends return early because the shift below divides by 256, not 255: mixing 255 with 255
  // at a = 128 gives 65025 >> 8 = 254, one short.
  if (a == 0) return c;
  if (a == 255) return (c & 0xFF000000u) | (r & 0xFFFFFFu);
  uint32_t out = c & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t p = (c >> shift) & 255, q = (r >> shift) & 255;
    out |= (((p * (255 - a) + q * a) >> 8) & 255) << shift;
  }
  return out;
}

uint32_t MaxOf(uint32_t c) { return std::max({c & 255, (c >> 8) & 255, (c >> 16) & 255}); }
uint32_t MinOf(uint32_t c) { return std::min({c & 255, (c >> 8) & 255, (c >> 16) & 255}); }

// Whole texts equal without regard to case and accents.
bool EqualsNoCase(const YString& a, const YString& b) {
  return a.GetLength() == b.GetLength() &&
         (a.GetLength() == 0 || a.CompareNoCase(0, b, 0, a.GetLength()) == 0);
}

bool DiffersBy(double a, double b) { return std::fabs(a - b) >= 1e-10; }

bool ContainsNoCase(const YString& text, const char* word) {
  const auto lower = [](char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
  };
  const int32_t n = text.GetLength();
  int32_t w = 0;
  while (word[w] != 0) ++w;
  for (int32_t i = 0; i + w <= n; ++i) {
    int32_t j = 0;
    while (j < w && lower(text.GetAt(i + j)) == lower(static_cast<char16_t>(word[j]))) ++j;
    if (j == w) return true;
  }
  return false;
}

}  // namespace

void HSVToRGBFloat(uint8_t* out, float hue, float saturation, float value) {
  const auto byte = [](float v) { return static_cast<uint8_t>(std::nearbyint(v)); };
  if (saturation == 0.0f) {
    out[0] = out[1] = out[2] = static_cast<uint8_t>(static_cast<int32_t>(value * 255.0f));
    return;
  }
  const float a = 6.0f * hue;
  // Written as a negated test so that a NaN hue leaves out untouched as well; the caller has to
  // fill out beforehand if it needs a colour then.
  if (!(a >= 0.0f && a < 6.0f)) return;
  // k is one of six sectors of the circle and f the position in it; p is the lowest channel, q
  // falls and t rises along the sector. Hue 0.5 at full saturation and value gives a = 3, k = 3, f
  // = 0, so r = 0, g = 255, b = 255, which is cyan.
  const int32_t k = static_cast<int32_t>(a);
  const float f = a - static_cast<float>(k);
  const float V = value * 255.0f;
  const float p = (1.0f - saturation) * value * 255.0f;
  const float q = (1.0f - f * saturation) * value * 255.0f;
  const float t = (1.0f - (1.0f - f) * saturation) * value * 255.0f;
  float r, g, b;
  switch (k) {
    case 0:
      r = V, g = t, b = p;
      break;
    case 1:
      r = q, g = V, b = p;
      break;
    case 2:
      r = p, g = V, b = t;
      break;
    case 3:
      r = p, g = q, b = V;
      break;
    case 4:
      r = t, g = p, b = V;
      break;
    default:
      r = V, g = p, b = q;
      break;
  }
  out[0] = byte(b);
  out[1] = byte(g);
  out[2] = byte(r);
}

void BlendColorHSV(uint32_t& pixel, uint32_t tint, bool keepTintSaturation, bool changeValue,
                   int32_t algorithm) {
  const int32_t vp = static_cast<int32_t>(MaxOf(pixel));
  const int32_t np = static_cast<int32_t>(MinOf(pixel));
  // Equal extremes include black, so the division never sees vp = 0.
  const int32_t sp = vp == np ? 0 : ((vp - np) * 255) / vp;
  uint8_t hc, sc, vc;
  RGBToHSV(tint, hc, sc, vc);
  int32_t v = vp;
  if (changeValue) {
    if (algorithm == 0) {
      // A tint value below 128 scales the pixel's value down, a higher one scales its distance
      // from white down. With vp = 200, vc = 64 gives (201 * 129) >> 8 = 101 and vc = 192 gives
      // 255 - ((56 * 127) >> 8) = 228. Both forms stay within 0 to 255 without a clamp.
      v = vc < 128 ? ((vp + 1) * (2 * vc + 1)) >> 8 : 255 - (((256 - vp) * (511 - 2 * vc)) >> 8);
    } else if (algorithm == 1) {
      v = std::min(std::max(vp + vc, 128), 383) - 128;
    } else if (algorithm == 2) {
      // The shift grows with the square of the pixel's saturation, so greys keep their value: vp =
      // 200, sp = 128, vc = 64 gives 200 - 32 = 168.
      v = ClampByte(vp + (sp * sp * (vc - 128)) / 32768);
    }
  }
  // Adding 1 to sp lets a fully saturated pixel take all of sc, while a grey one gets sc >> 8 = 0
  // and stays grey.
  const int32_t s = keepTintSaturation ? sc : ((sp + 1) * sc) >> 8;
  HSVToRGB(&tint, hc, static_cast<uint8_t>(s), static_cast<uint8_t>(v));
  // The weight is read from tint after the conversion, which relies on HSVToRGB leaving the top
  // byte alone.
  pixel = MixByAlpha(pixel, tint, tint >> 24);
}

uint32_t CategoryColor(const YString& category) {
  struct Row {
    bool equal;
    const char* text;
    uint32_t rgb;
  };
  static constexpr Row kRows[] = {{true, "Dynamics", 0x7F5D00},    {true, "Distortion", 0x7F0000},
                                  {true, "Modulation", 0x00497F},  {true, "Stereo", 0x007F7D},
                                  {true, "Spectral", 0x7F0032},    {true, "Special", 0x7F0000},
                                  {true, "Synthesis", 0x7F2A6E},   {true, "Instrument", 0x7F2A6E},
                                  {true, "YSkandor", 0x00497F},    {true, "Studio", 0x00497F},
                                  {true, "Guitar", 0x7F0000},      {true, "Stomps Main", 0x007F1B},
                                  {true, "Stomps FX", 0x7F5D00},   {false, "Reverb", 0x727F00},
                                  {false, "Delay", 0x727F00},      {false, "EQ", 0x007F1B},
                                  {false, "Generator", 0x7F2A6E},  {false, "Filter", 0x007F1B},
                                  {false, "Saturation", 0x7F0000}, {false, "Limit", 0x7F0000},
                                  {false, "Time", 0x7F2A6E},       {false, "Pitch", 0x7F0032},
                                  {false, "FX", 0x7F0000}};
  // The first hit wins, so the order of the rows matters: whole names come before parts, and
  // "Pitch Delay" takes the colour of Delay, whose row precedes Pitch.
  for (const Row& row : kRows) {
    const YString text = YString::ConstructFromAscii(row.text);
    const bool hit = row.equal ? EqualsNoCase(category, text) : ContainsNoCase(category, row.text);
    if (hit) return 0xFF000000u | row.rgb;
  }
  return 0xFF4F6C7Fu;
}

bool YColorizeSettings::IsNeutral() const {
  // The two colorize flags need no test, since a colour with alpha 0 mixes nothing in whichever
  // way it is blended.
  return !enabled || ((color >> 24) == 0 && !DiffersBy(brightness, 0) &&
                      !DiffersBy(saturation, 0) && !DiffersBy(hue, 0) && !DiffersBy(contrast, 1));
}

void YColorizeSettings::Store(YArchive& archive) {
  StoreBoolAttribute(archive, "ColorizeEnable", enabled, false);
  if (archive.IsStoring()) {
    if (color != kDefaultColor) SetTextAttribute(*archive.item, "Colorize", ColorToHexText(color));
  } else {
    const YString text = archive.item->GetAttributeText("Colorize", YString());
    color = text.GetLength() > 0 ? HexTextToColor(text) : kDefaultColor;
  }
  StoreBoolAttribute(archive, "ColorizeSaturation", colorizeSaturation, false);
  StoreBoolAttribute(archive, "ColorizeBrightness", colorizeBrightness, false);
  StoreDoubleAttribute(archive, "AdjustBrightness", brightness, 0);
  StoreDoubleAttribute(archive, "AdjustContrast", contrast, 1);
  StoreDoubleAttribute(archive, "AdjustSaturation", saturation, 0);
  StoreDoubleAttribute(archive, "AdjustHue", hue, 0);
  if (archive.IsStoring()) {
    if (algorithm >= 1 && algorithm <= 2)
      SetTextAttribute(*archive.item, "ColorizeAlgorithm", kAlgorithmNames[algorithm]);
  } else {
    const YString text = archive.item->GetAttributeText("ColorizeAlgorithm", YString());
    // Reset first, so an absent or unknown name loads as 0.
    algorithm = 0;
    for (int32_t i = 0; i < 3; ++i) {
      const YString name = YString::ConstructFromAscii(kAlgorithmNames[i]);
      if (EqualsNoCase(text, name)) algorithm = i;
    }
  }
}

YString YColorizeSettings::GetKeyText() const {
  YString key = ColorToHexText(color);
  if (!enabled) return key;
  char buffer[160];
  if (DiffersBy(brightness, 0) || DiffersBy(saturation, 0) || DiffersBy(hue, 0) ||
      DiffersBy(contrast, 1)) {
    std::snprintf(buffer, sizeof buffer, "%.4f%.4f%.4f%.4f", brightness, contrast, saturation, hue);
    key.Append(YString::ConstructFromAscii(buffer));
  }
  if (colorizeSaturation || colorizeBrightness) {
    std::snprintf(buffer, sizeof buffer, "%d%d", colorizeSaturation ? 1 : 0,
                  colorizeBrightness ? 1 : 0);
    key.Append(YString::ConstructFromAscii(buffer));
  }
  if (algorithm != 0) {
    std::snprintf(buffer, sizeof buffer, "%d", algorithm);
    key.Append(YString::ConstructFromAscii(buffer));
  }
  return key;
}

void YBitmap::Colorize(const YColorizeSettings& settings) {
  if (settings.IsNeutral()) return;
  const uint32_t c = settings.color;
  uint8_t hc, sc, vc;
  RGBToHSV(c, hc, sc, vc);
  ForEachColor([&](uint32_t& px) {
    if (settings.colorizeBrightness) {
      BlendColorHSV(px, c, settings.colorizeSaturation, true, settings.algorithm);
      return;
    }
    uint32_t r = 0;
    if (settings.colorizeSaturation) {
      HSVToRGB(&r, hc, sc, static_cast<uint8_t>(MaxOf(px)));
    } else {
      uint8_t h, s, v;
      RGBToHSV(px, h, s, v);
      HSVToRGB(&r, hc, s, v);
    }
    px = MixByAlpha(px, r, c >> 24);
  });
  ContrastBrightness(settings.contrast, settings.brightness);
  AdjustHSV(settings.hue, settings.saturation, 0);
  MarkChanged();
}

void YBitmap::ContrastBrightness(double contrast, double brightness) {
  // Settings from style files may hold anything; beyond a few times the byte range every
  // channel is clamped anyway, so the factors are held there before they become integers.
  const int32_t c =
      static_cast<int32_t>(std::nearbyint(std::clamp(contrast, -1000.0, 1000.0) * 255));
  const int32_t b =
      static_cast<int32_t>(std::nearbyint(std::clamp(brightness, -1000.0, 1000.0) * 255));
  if (c != 255 || b != 0) {
    ForEachColor([c, b](uint32_t& px) {
      uint32_t out = px & 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const int64_t ch = (px >> shift) & 255;
        // Contrast turns around the level 127. Contrast 2 and brightness 0.2 make c = 510 and b =
        // 51, so channel 100 becomes -54 + 51 + 127 = 124, while 227 ends at the cap of 255.
        const int64_t v = ((ch - 127) * c) / 255 + b + 127;
        out |= static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)) << shift;
      }
      px = out;
    });
  }
  MarkChanged();
}

void YBitmap::AdjustHSV(double hue, double saturation, double value) {
  const auto level = [](double x) {
    return static_cast<int32_t>(std::nearbyint(std::clamp(x, -1000.0, 1000.0) * 255));
  };
  const int32_t h = level(hue), s = level(saturation), v = level(value);
  // Skipped when nothing would move, because a trip through 8-bit HSV and back can alter a colour.
  if (h != 0 || s != 0 || v != 0) {
    ForEachColor([h, s, v](uint32_t& px) {
      uint8_t ph, ps, pv;
      RGBToHSV(px, ph, ps, pv);
      // 256 stands for unchanged: saturation -0.5 gives s = -128, and 200 becomes 128 * 200 / 256
      // = 100.
      const int64_t ns = ((static_cast<int64_t>(s) + 256) * ps) / 256;
      // The mask wraps the hue round the circle, also below zero (10 - 20 becomes 246), while
      // saturation and value stop at the ends.
      HSVToRGB(&px, static_cast<uint8_t>((ph + h) & 255),
               static_cast<uint8_t>(ns < 0 ? 0 : (ns > 255 ? 255 : ns)), ClampByte(pv + v));
    });
  }
  MarkChanged();
}

void YBitmap::ScaleValue(int32_t offset, float factor) {
  ForEachColor([offset, factor](uint32_t& px) {
    uint8_t h, s, v;
    RGBToHSV(px, h, s, v);
    // The clamp keeps the conversion to an integer in range for huge factors. The factor applies
    // before the offset: 100 with factor 1.5 and offset 10 gives 160.
    const float scaled = std::clamp(static_cast<float>(v) * factor, -1e6f, 1e6f);
    const int64_t nv = static_cast<int64_t>(offset) + static_cast<int64_t>(scaled);
    HSVToRGB(&px, h, s, static_cast<uint8_t>(nv < 0 ? 0 : (nv > 255 ? 255 : nv)));
  });
  MarkChanged();
}

void YBitmap::InvertValue() {
  // Channels of 200, 100 and 50 become 55, 27 and 13. A colour with a channel at 255 turns black,
  // so a second call does not bring it back.
  ForEachColor([](uint32_t& px) { px = InvertColorKeepHue(px); });
  MarkChanged();
}

void YBitmap::Invert() {
  ForEachColor([](uint32_t& px) { px ^= 0xFFFFFFu; });
  MarkChanged();
}
