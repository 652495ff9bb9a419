// The XML form of EQ bands and band lists.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/yfold.h"
#include "core/ykeywordtable.h"
#include "core/ystring.h"
#include "core/yvariant.h"
#include "dsp/eq/yeqband.h"
#include "io/yarchive.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"

namespace {

const YXmlKey kKeyX("X");
const YXmlKey kKeyY("Y");
const YXmlKey kKeyEnabled("Enabled");
const YXmlKey kKeyQ("q");
const YXmlKey kKeyType("type");
const YXmlKey kKeyOrder("Order");
const YXmlKey kKeyHarmonicsDepth("Harmonics.Depth");
const YXmlKey kKeyHarmonicsMaxCount("Harmonics.MaxCount");
const YXmlKey kKeyHarmonicsSemitones("Harmonics.Semitones");
const YXmlKey kKeyHarmonicsLinear("Harmonics.Linear");
const YXmlKey kKeyLeft("L");
const YXmlKey kKeyRight("R");
const YXmlKey kKeyMute("Mute");
const YXmlKey kKeyValue("value");

// 19.95 * Width^(1/4) of the default width, Q = 1 / sqrt(2).
constexpr double kDefaultWidthTerm = 19.292893218813454;
constexpr double kQTolerance = 1e-5;
constexpr int32_t kDefaultMaxCount = 16;
constexpr double kDefaultSemitones = 12;
constexpr double kMinSemitones = 1;
constexpr double kMaxSemitones = 48;

// A band loads one of the first ten types by name: "AllPass" is not offered by the type
// choice and reads as "Peak".
constexpr int32_t kLoadableTypes = 10;
constexpr const char* kLoadableTypeNames[kLoadableTypes] = {
    kEqBandTypeNames[0], kEqBandTypeNames[1], kEqBandTypeNames[2], kEqBandTypeNames[3],
    kEqBandTypeNames[4], kEqBandTypeNames[5], kEqBandTypeNames[6], kEqBandTypeNames[7],
    kEqBandTypeNames[8], kEqBandTypeNames[9]};
YKeywordTable<kLoadableTypes> gTypeTable(kLoadableTypeNames);

const YString& HarmonicsName() {
  static const YString name("Harmonics");
  return name;
}

const YString& PointName() {
  static const YString name("point");
  return name;
}

bool FlagFromText(const YString& text) { return !text.IsEmpty() && text.GetAt(0) != u'0'; }

void StoreQ(YArchive& archive, double& width) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    const double term = 19.95 * std::pow(width, 0.25);
    if (std::fabs(term - kDefaultWidthTerm) > kQTolerance) {
      SetDoubleAttribute(item, kKeyQ, 20 - term);
    }
  } else {
    width = item.HasAttribute(kKeyQ) ? EqQToWidth(item.GetAttribute().ToDouble())
                                     : kEqDefaultWidth;
  }
}

void StoreType(YArchive& archive, int32_t& type) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    // A type outside the table has no name to write and loads back as the default.
    if (type > 0 && type < YEqBandType::kCount) {
      SetTextAttribute(item, kKeyType, kEqBandTypeNames[type]);
    }
  } else if (item.HasAttribute(kKeyType)) {
    const YString text = item.GetAttribute().ToString();
    const int32_t found = text.IsEmpty() ? -1 : gTypeTable.Find(text);
    type = found >= 0 ? found : YEqBandType::Peak;
  } else {
    type = YEqBandType::Peak;
  }
}

}  // namespace

void StoreFlagArray(YArchive& archive, bool (&flags)[kEqHarmonicFlags], const char* prefix,
                    int32_t firstNumber, bool fallback) {
  YXmlItem& item = *archive.item;
  const YString base = YString::ConstructFromAscii(prefix);
  for (int32_t i = 0; i < kEqHarmonicFlags; ++i) {
    YString name = base;
    name.Append(YString::FromInteger(int64_t{firstNumber} + i));
    const YXmlKey key(name);
    if (archive.IsStoring()) {
      if (flags[i] != fallback) SetBoolAttribute(item, key, flags[i]);
      continue;
    }
    if (YXmlItem* child = item.FindSubItem(name)) {
      flags[i] = FlagFromText(child->GetRequiredAttribute(kKeyValue).ToString());
    } else if (item.HasAttribute(key)) {
      flags[i] = FlagFromText(item.GetAttribute().ToString());
    } else {
      flags[i] = fallback;
    }
  }
}

void YEqBand::StorePosition(YArchive& archive) {
  StoreDoubleAttribute(archive, kKeyX, X, 0);
  StoreDoubleAttribute(archive, kKeyY, Y, 0);
  StoreBoolAttribute(archive, kKeyEnabled, Enabled, true);
}

void YEqBand::Store(YArchive& archive) {
  StorePosition(archive);
  StoreQ(archive, Width);
  StoreType(archive, Type);
  StoreIntAttribute(archive, kKeyOrder, Order, 0);
  StoreDoubleAttribute(archive, kKeyHarmonicsDepth, HarmonicsDepth, 0);
  StoreIntAttribute(archive, kKeyHarmonicsMaxCount, HarmonicsMaxCount, kDefaultMaxCount);
  StoreDoubleAttribute(archive, kKeyHarmonicsSemitones, HarmonicsSemitones, kDefaultSemitones);
  StoreBoolAttribute(archive, kKeyHarmonicsLinear, HarmonicsLinear, false);
  StoreBoolAttribute(archive, kKeyLeft, Left, true);
  StoreBoolAttribute(archive, kKeyRight, Right, true);
  StoreBoolAttribute(archive, kKeyMute, Mute, false);

  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    YXmlItem* child = item.GetOrAddSubItem(HarmonicsName());
    YArchive childArchive = archive.ForChild(child);
    StoreFlagArray(childArchive, HarmonicEnabled, "Item", 0, true);
    // All switches on: the band stores no child at all.
    if (child->attributes.count == 0 && child->subItems.count == 0) child->Delete();
    return;
  }
  // The band's parameters keep the depth within -1 to 1 and the spacing within 1 to 48
  // semitones; a stored value beyond them would grow the harmonic series' gain past any
  // float or run its frequencies down to 0, and the detection signal would turn to NaN.
  HarmonicsDepth = std::isfinite(HarmonicsDepth) ? std::clamp(HarmonicsDepth, -1.0, 1.0) : 0.0;
  HarmonicsSemitones = std::isfinite(HarmonicsSemitones)
                           ? std::clamp(HarmonicsSemitones, kMinSemitones, kMaxSemitones)
                           : kDefaultSemitones;
  // Without the child the switches keep what they were.
  if (YXmlItem* child = item.FindSubItem(HarmonicsName())) {
    YArchive childArchive = archive.ForChild(child);
    StoreFlagArray(childArchive, HarmonicEnabled, "Item", 0, true);
  }
  SetCurrentToTargets();
}

void YEqBandList::Store(YArchive& archive) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    for (YEqBand* band : *this) {
      YArchive child = archive.ForChild(item.AppendSubItem(PointName()));
      band->Store(child);
    }
    return;
  }
  Clear();
  for (YXmlItem* sub = item.subItems.first; sub != nullptr; sub = sub->next) {
    if (CompareFoldedTexts(sub->name, PointName()) != 0) continue;
    auto band = std::make_unique<YEqBand>();
    YArchive child = archive.ForChild(sub);
    band->Store(child);
    Add(band.get());
    band.release();
  }
  ClampToLimits();
}
