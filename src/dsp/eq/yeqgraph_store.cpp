// The side chain's set-up and stored form of its EQ: the default band layouts, the band
// points under "Graph", the area rows under "Areas" and the cut settings.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/yfold.h"
#include "core/ykeywordtable.h"
#include "core/ystring.h"
#include "core/yvariant.h"
#include "dsp/eq/yeqgraph.h"
#include "io/yarchive.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"

namespace {

const YXmlKey kKeyAutoListenEnabled("AutoListenEnabled");
const YXmlKey kKeyHighPassF("HighPassF");
const YXmlKey kKeyHighPassType("HighPassType");
const YXmlKey kKeyLowPassF("LowPassF");
const YXmlKey kKeyLowPassType("LowPassType");

YKeywordTable<12> gHighPassSlopeTable(kEqHighPassSlopeNames);
YKeywordTable<12> gLowPassSlopeTable(kEqLowPassSlopeNames);

// The three-band layout: low shelf, peak and high shelf, all off.
constexpr double kThreeBandLow = 2.3010299956639813;  // log10 200
constexpr double kThreeBandHigh = 4;                  // log10 10000
constexpr double kThreeBandGain = 3;
constexpr double kThreeBandWidth = 0.9;

// The slope is always written, by name; a present attribute whose text is empty or unknown
// loads as the fallback slope, an absent one leaves the slope as it is.
void StoreSlope(YArchive& archive, const YXmlKey& key, int32_t& code,
                const char* const (&names)[12], YKeywordTable<12>& table) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    // A code outside the table is written as the nearest slope there is.
    SetTextAttribute(item, key, names[std::clamp(code, 0, kEqCutCodeMax)]);
    return;
  }
  if (!item.HasAttribute(key)) return;
  const YString text = item.GetAttribute().ToString();
  const int32_t found = text.IsEmpty() ? -1 : table.Find(text);
  code = found >= 0 ? found : kEqCutCodeFallback;
}

}  // namespace

void YEqGraph::ResetBands(bool force) {
  if (force || Bands.GetCount() != BandCount) {
    while (Bands.GetCount() < BandCount) {
      auto band = std::make_unique<YEqBand>();
      Bands.Add(band.get());
      band.release();
    }
    Bands.SetCount(BandCount, false);
    LayOutBands();
  }
  for (YEqBand* band : Bands) band->SetCurrentToTargets();
  Parameters.BindToBands();
}

void YEqGraph::LayOutBands() {
  const int32_t n = Bands.GetCount();
  if (n == 3) {
    YEqBand& low = *Bands[0];
    YEqBand& mid = *Bands[1];
    YEqBand& high = *Bands[2];
    low.X = kThreeBandLow;
    low.Y = -kThreeBandGain;
    low.Type = YEqBandType::LowShelf;
    low.Width = kThreeBandWidth;
    low.Enabled = false;
    high.X = kThreeBandHigh;
    high.Y = -kThreeBandGain;
    high.Type = YEqBandType::HighShelf;
    high.Width = kThreeBandWidth;
    high.Enabled = false;
    // The geometric middle of the two shelves.
    mid.X = 0.5 * low.X + 2;
    mid.Y = kThreeBandGain;
    mid.Type = YEqBandType::Peak;
    mid.Width = kThreeBandWidth;
    mid.Enabled = false;
    return;
  }
  if (n <= 0) return;
  // Spread evenly on the log scale, none at the ends; only the middle band on.
  const double lo = kEqXMin;
  const double hi = kEqXMax;
  for (int32_t j = 0; j < n; ++j) {
    YEqBand& band = *Bands[j];
    band.Width = kEqDefaultWidth;
    band.Type = YEqBandType::Peak;
    band.HarmonicsDepth = 0;
    band.HarmonicsMaxCount = 16;
    band.HarmonicsSemitones = 12;
    for (bool& flag : band.HarmonicEnabled) flag = true;
    band.HarmonicsLinear = false;
    band.Left = true;
    band.Right = true;
    band.Mute = false;
    band.Enabled = j == n / 2;
    band.Y = 0;
    band.X = lo + (hi - lo) * (j + 1) / (n + 1);
    band.SetCurrentToTargets();
  }
  Bands[0]->Type = YEqBandType::LowShelf;
  Bands[n - 1]->Type = YEqBandType::HighShelf;
}

int32_t YEqGraph::TransferBandPoints(YArchive& archive, const char* name) {
  YXmlItem& item = *archive.item;
  const YString childName = YString::ConstructFromAscii(name);
  if (archive.IsStoring()) {
    item.ClearSubItems();
    for (YEqBand* band : Bands) {
      YArchive child = archive.ForChild(item.AppendSubItem(childName));
      band->Store(child);
    }
    return Bands.GetCount();
  }
  int32_t k = 0;
  for (YXmlItem* sub = item.subItems.first; sub != nullptr && k < Bands.GetCount();
       sub = sub->next) {
    if (CompareFoldedTexts(sub->name, childName) != 0) continue;
    YArchive child = archive.ForChild(sub);
    Bands[k]->Store(child);
    ++k;
  }
  return k;
}

void YEqGraph::StoreBands(YArchive& archive) {
  const int32_t k = TransferBandPoints(archive, "point");
  if (archive.IsStoring()) return;
  for (int32_t i = k; i < Bands.GetCount(); ++i) Bands[i]->Enabled = false;
  Bands.ClampToLimits();
}

void YEqGraph::Store(YArchive& archive) {
  const bool loading = !archive.IsStoring();
  if (loading) {
    // Only the bands present in the stored graph come back on.
    ResetBands(true);
    const int32_t n = std::min(BandCount, Bands.GetCount());
    for (int32_t i = 0; i < n; ++i) Bands[i]->Enabled = false;
  }
  YArchive graph = archive.ForSubItem("Graph");
  StoreBands(graph);
  YArchive areas = archive.ForSubItem("Areas");
  Areas.StoreAreas(areas);
  ResetBands(false);

  StoreBoolAttribute(archive, kKeyAutoListenEnabled, AutoListenEnabled, false);
  if (HighPassFrequency) {
    StoreDoubleAttribute(archive, kKeyHighPassF, HighPassFrequency->value, kEqHighPassDefault);
  }
  if (HighPassType) {
    StoreSlope(archive, kKeyHighPassType, HighPassType->value, kEqHighPassSlopeNames,
               gHighPassSlopeTable);
  }
  if (LowPassFrequency) {
    StoreDoubleAttribute(archive, kKeyLowPassF, LowPassFrequency->value, kEqLowPassDefault);
  }
  if (LowPassType) {
    StoreSlope(archive, kKeyLowPassType, LowPassType->value, kEqLowPassSlopeNames,
               gLowPassSlopeTable);
  }

  // No glide after a load.
  if (loading) {
    for (YEqBand* band : Bands) band->SetCurrentToTargets();
  }
}
