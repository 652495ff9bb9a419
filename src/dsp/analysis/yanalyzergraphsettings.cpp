/*
 * Moves the settings of a curve, the sonogram's colours and the comparison curve between memory
 * and the XML item of an archive. Each transfer function serves both directions, and
 * archive.IsStoring() picks the branch, so a key and its fallback are the same for writing and
 * reading. Settings equal to their fallback are left out when written, and loading puts the
 * fallback back. The comparison curve goes through a memory stream when read, and through
 * StretchCurveTo1024 when its length differs from the display's.
 */
#include "dsp/analysis/yanalyzergraphsettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/ycolor.h"
#include "core/ystring.h"
#include "core/yvariant.h"
#include "dsp/analysis/yanalyzercore.h"
#include "dsp/ydelaybuffer.h"
#include "io/yarchive.h"
#include "io/yarchivefields.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"

namespace {

const YXmlKey kKeyFill("Fill");
const YXmlKey kKeyLine("Line");
const YXmlKey kKeyLineWidth("LineWidth");
const YXmlKey kKeyPeaks("Peaks");
const YXmlKey kKeyShowColorValues("ShowColorValues");
const YXmlKey kKeyShowColorValuesFill("ShowColorValuesFill");
const YXmlKey kKeyColor0("Color0");
const YXmlKey kKeyColor1("Color1");
const YXmlKey kColorKeys[5] = {YXmlKey("Color0"), YXmlKey("Color1"), YXmlKey("Color2"),
                               YXmlKey("Color3"), YXmlKey("Color4")};

constexpr int32_t kMaximumLineWidth = 64;

// The fallback is not stored itself, so a colour left out comes back as whatever default the
// settings hold at load time; the DefaultColor fields must be set before that.
void StoreColor(YArchive& archive, const YXmlKey& key, uint32_t& color, uint32_t fallback) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    if (color != fallback) SetTextAttribute(item, key, ColorToHexText(color));
    return;
  }
  color = yxml::ReadColour(item, key, fallback);
}

// std::clamp would let a NaN through, because its comparisons are all false, so the finite test
// comes first. An infinity also gives the fallback, not the nearer limit.
float ClampUnit(float v, float fallback) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fallback; }

}  // namespace

void StoreFloatAttribute(YArchive& archive, const YXmlKey& key, float& value, float fallback) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    // A NaN fails this comparison, so it is not written and loads as the fallback.
    if (std::fabs(static_cast<double>(value) - fallback) >= kArchiveDoubleTolerance) {
      YVariant v;
      v.SetFloat(value);
      item.SetAttribute(key, v);
    }
    return;
  }
  value = yxml::ReadFloat(item, key, fallback);
}

void AnalyzerGraphSettings::Store(YArchive& archive) {
  StoreFloatAttribute(archive, kKeyFill, Fill, 1.0f);
  StoreFloatAttribute(archive, kKeyLine, Line, 1.0f);
  StoreIntAttribute(archive, kKeyLineWidth, LineWidth, 1);
  StoreBoolAttribute(archive, kKeyPeaks, Peaks, false);
  StoreBoolAttribute(archive, kKeyShowColorValues, ShowColorValues, false);
  StoreBoolAttribute(archive, kKeyShowColorValuesFill, ShowColorValuesFill, false);
  StoreColor(archive, kKeyColor0, Color0, DefaultColor0);
  StoreColor(archive, kKeyColor1, Color1, DefaultColor1);
  // Limits apply to loaded values only: a LineWidth of 200 becomes 64, and 0 becomes 1.
  if (!archive.IsStoring()) {
    Fill = ClampUnit(Fill, 1.0f);
    Line = ClampUnit(Line, 1.0f);
    LineWidth = std::clamp(LineWidth, 1, kMaximumLineWidth);
  }
}

void StoreAnalyzerColors(uint32_t* colors, YArchive& archive) {
  YXmlItem& item = *archive.item;
  for (int32_t i = 0; i < 5; ++i) {
    if (archive.IsStoring()) {
      SetTextAttribute(item, kColorKeys[i], ColorToHexText(colors[i]));
    } else if (item.HasAttribute(kColorKeys[i])) {
      colors[i] = HexTextToColor(item.GetAttribute().ToString());
    }
  }
}

void StretchCurveTo1024(float* source, int32_t n, float* curve) {
  if (n < 1) return;
  if (source == curve) {
    StretchLinear(curve, n, kDisplayPoints);
    return;
  }
  // Shrinking runs inside source and overwrites it, since curve has room for only 1024 floats.
  if (n >= kDisplayPoints) {
    StretchLinear(source, n, kDisplayPoints);
    std::copy(source, source + kDisplayPoints, curve);
    return;
  }
  std::copy(source, source + n, curve);
  StretchLinear(curve, n, kDisplayPoints);
  if (n == 1) std::fill(curve, curve + kDisplayPoints, curve[0]);
}

void StoreSpectrumCurve(float* curve, YArchive& archive) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    // The machine is little-endian, as the stored form is.
    item.SetBinaryValue(curve, kDisplayPoints * static_cast<int64_t>(sizeof(float)), false);
    return;
  }
  YMemoryStream stream;
  item.WriteValueToStream(stream, true);
  const int64_t size = stream.GetSize();
  if (size < 4) return;
  // This path reads straight into the curve, so a read that fails midway leaves the earlier points
  // replaced.
  if (size == kDisplayPoints * 4) {
    for (int32_t i = 0; i < kDisplayPoints; ++i) {
      if (stream.Read(curve + i, 4) != 4) ThrowStreamReadError();
    }
    return;
  }
  // A stored curve longer than any display ever had is read up to this many points.
  constexpr int64_t kMaximumStoredPoints = 1 << 20;
  // Bytes beyond a whole float are dropped: 2050 bytes give 512 points. The cap is applied in 64
  // bits, before the narrowing cast.
  const int32_t n = static_cast<int32_t>(std::min(size / 4, kMaximumStoredPoints));
  std::vector<float> values(static_cast<size_t>(std::max(n, kDisplayPoints)));
  for (int32_t i = 0; i < n; ++i) {
    if (stream.Read(values.data() + i, 4) != 4) ThrowStreamReadError();
  }
  StretchCurveTo1024(values.data(), n, curve);
}
