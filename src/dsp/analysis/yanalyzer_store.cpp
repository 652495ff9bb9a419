// The analyzer's settings element: the same form serves plug-in states, presets and GUI
// descriptions. Loading clamps every value to what the analysis can run, since states and
// presets come from outside.
#include <algorithm>
#include <cmath>

#include "core/ycolor.h"
#include "core/ykeywordtable.h"
#include "core/ylock.h"
#include "core/ystring.h"
#include "core/yvariant.h"
#include "dsp/analysis/yanalyzer.h"
#include "io/yarchive.h"
#include "io/yarchivefields.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"

namespace {

// The position of a name in these lists is the number the setting holds. StoreName writes
// names[index] and turns a name back into its position, so the order here has to stay in step with
// the numbering the analysis uses.
const char* const kChannelModeNames[4] = {"Left", "Right", "Mix", "Left and right"};
const char* const kWindowTypeNames[9] = {"Rectangular", "Hamming", "Hann",  "Blackman", "Cosine",
                                         "Lanczos",     "Bartlett", "Gauss", "Kaiser"};
YKeywordTable<4> gChannelModeTable(kChannelModeNames);
YKeywordTable<9> gWindowTypeTable(kWindowTypeNames);

const YXmlKey kKeyEnabled("Enabled");
const YXmlKey kKeySource("Source");
const YXmlKey kKeySlope("Slope");
const YXmlKey kKeyGain("Gain");
const YXmlKey kKeyDeharmonize("Deharmonize");
const YXmlKey kKeyDecay("Decay");
const YXmlKey kKeyChannelMode("AnalyzerChannelMode");
const YXmlKey kKeyNormalize("Normalize");
const YXmlKey kKeyNormalizeAbove0("NormalizeAbove0");
const YXmlKey kKeyFreeze("Freeze");
const YXmlKey kKeySuperResolution("SuperResolution");
const YXmlKey kKeyViewType("ViewType");
const YXmlKey kKeyAlpha("Alpha");
const YXmlKey kKeyAverageLength("AverageLength");
const YXmlKey kKeySmoothness("Smoothness");
const YXmlKey kKeyMinSmoothness("MinSmoothness");
const YXmlKey kKeyTimeResolution("TimeResolution");
const YXmlKey kKeyPeakDetection("PeakDetection");
const YXmlKey kKeyPeakDetectionThreshold("PeakDetectionThreshold");
const YXmlKey kKeyMaximizedSmoothing("MaximizedSmoothing");
const YXmlKey kKeyLogAveraging("LogAveraging");
const YXmlKey kKeyEnableWhenHidden("EnableWhenHidden");
const YXmlKey kKeyUsePeakMax("UsePeakMax");
const YXmlKey kKeyRainbowEnabled("RainbowEnabled");
const YXmlKey kKeyRainbowAlpha("RainbowAlpha");
const YXmlKey kKeyResolutiondB("ResolutiondB");
const YXmlKey kKeyFFTSizePow("FFTSizePow");
const YXmlKey kKeyFFTSize("FFTSize");
const YXmlKey kKeyOverlapPow("OverlapPow");
const YXmlKey kKeyOverlap("Overlap");
const YXmlKey kKeyWindowType("WindowType");
const YXmlKey kKeyAxisColor("AxisColor");
const YXmlKey kKeyGridColor("GridColor");
const YXmlKey kKeyDepth("Depth");
const YXmlKey kKeyComparisonEnable("ComparisonEnable");
const YXmlKey kKeyShowComparison("ShowComparison");
const YXmlKey kKeyMinX("MinX");
const YXmlKey kKeyMaxX("MaxX");
const YXmlKey kKeyMinY("MinY");
const YXmlKey kKeyMaxY("MaxY");
const YXmlKey kKeyLX("LX");
const YXmlKey kKeyLY("LY");

// The ranges that loading holds the settings to.
constexpr int32_t kMinimumFFTSizePow = 8;
constexpr int32_t kMaximumFFTSizePow = 16;
constexpr int32_t kMinimumResolutiondB = -200;
constexpr int32_t kMaximumResolutiondB = -10;
constexpr double kMaximumAverageLength = 10.0;

// One routine serves both directions. Storing leaves the attribute out when the index equals the
// fallback and always is false. Loading first resets the index to the fallback, so a missing,
// empty or unrecognised name ends there and does not keep what the analyzer held before. One of
// the two tables has to be given, as table9 is used without a test whenever table4 is null.
void StoreName(YArchive& archive, const YXmlKey& key, int32_t& index, const char* const* names,
               int32_t count, int32_t fallback, bool always, YKeywordTable<4>* table4,
               YKeywordTable<9>* table9) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    if (always || index != fallback) {
      // Storing may meet an index that no load has clamped, so it is pulled into the list here: 7
      // with a count of 4 writes names[3].
      SetTextAttribute(item, key, names[std::clamp(index, 0, count - 1)]);
    }
    return;
  }
  index = fallback;
  if (!item.HasAttribute(key)) return;
  // GetAttribute takes no key: it gives the attribute that HasAttribute has just found, so no
  // other lookup on the item may come between the two.
  const YString text = item.GetAttribute().ToString();
  if (text.IsEmpty()) return;
  const int32_t found = table4 != nullptr ? table4->Find(text) : table9->Find(text);
  if (found >= 0) index = found;
}

// There is no default to leave out on storing, so the attribute is written even for colour 0.
void StoreColorAlways(YArchive& archive, const YXmlKey& key, uint32_t& color) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    SetTextAttribute(item, key, ColorToHexText(color));
    return;
  }
  color = yxml::ReadColour(item, key, 0);
}

// The whole-number base-2 logarithm of an older size attribute, 0 below 2.
int32_t FloorLog2(int32_t v) {
  int32_t k = 0;
  // 4096 is halved twelve times before it falls below 2, which gives 12. 6000 also gives 12, so a
  // size between two powers goes down to the lower one.
  while (v >= 2) {
    v >>= 1;
    ++k;
  }
  return k;
}

bool IsEmptyItem(const YXmlItem& item) {
  return item.attributes.first == nullptr && item.subItems.first == nullptr;
}

// The element the analyzer's settings store as, in compact XML text.
std::string StoredForm(Analyzer& analyzer) {
  // Runs the analyzer's real Store on a scratch element, so the text covers whatever Store writes
  // and needs no list of its own. Store can change the analyzer even while storing (an envelope
  // without points is given a line), hence the non-const reference.
  YXmlItem item;
  item.name = YString::ConstructFromAscii("Analyzer");
  YArchive archive{YArchive::Storing, &item};
  analyzer.Store(archive);
  YMemoryStream stream;
  YXmlItem::WriteXml(item, stream, false, true);
  return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

// Replaces attributes and children but leaves the target's name alone. An empty source clears the
// target, which AnalyzerElement::Store relies on.
void CopyElement(YXmlItem& target, const YXmlItem& source) {
  YXmlItem::DeleteSubItems(target.subItems);
  target.attributes.Assign(source.attributes);
  YXmlItem::CopySubItems(target, source, target.parent);
}

// The test for a finite value has to come before the clamp: NaN compares false with both bounds,
// so std::clamp would hand it straight through.
double Finite(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
float Unit(float v, float fallback) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fallback; }

}  // namespace

void AnalyzerZoom::Store(YArchive& archive) {
  YXmlItem& parent = *archive.item;
  YArchive child = archive.ForSubItem("Zoom");
  StoreDoubleAttribute(child, kKeyMinX, MinX, 0.0);
  StoreDoubleAttribute(child, kKeyMaxX, MaxX, 1.0);
  StoreDoubleAttribute(child, kKeyMinY, MinY, 0.0);
  StoreDoubleAttribute(child, kKeyMaxY, MaxY, 1.0);
  StoreBoolAttribute(child, kKeyLX, LX, false);
  StoreBoolAttribute(child, kKeyLY, LY, false);
  // The child may be gone after this line, so nothing below may touch it; the clamps work on the
  // members alone.
  if (IsEmptyItem(*child.item)) YXmlItem::RemoveSubItem(parent, child.item, false);
  if (!archive.IsStoring()) {
    MinX = std::clamp(Finite(MinX, 0.0), 0.0, 1.0);
    // Needs MinX clamped first, since that is the lower bound here. A loaded pair of 0.6 and 0.2
    // becomes 0.6 and 0.6: the maximum cannot lie below the minimum, though the two can be equal.
    MaxX = std::clamp(Finite(MaxX, 1.0), MinX, 1.0);
    MinY = std::clamp(Finite(MinY, 0.0), 0.0, 1.0);
    MaxY = std::clamp(Finite(MaxY, 1.0), MinY, 1.0);
  }
}

void Analyzer::ClampSettings() {
  // Has to come before the overlap, which is limited by it: a raw size power of 0 would give
  // std::clamp an upper bound of -1 under a lower bound of 0, which is undefined.
  FFTSizePow = std::clamp(FFTSizePow, kMinimumFFTSizePow, kMaximumFFTSizePow);
  // A frame keeps fewer samples than it holds, so that every frame moves the analysis on.
  const int32_t sizePow = SuperResolution ? 11 : FFTSizePow;
  // With FFTSizePow 8 the overlap power stops at 7. With SuperResolution the frame counts as 2 to
  // the power 11, so it stops at 10 whatever FFTSizePow says.
  OverlapPow = std::clamp(OverlapPow, 0, sizePow - 1);
  ResolutiondB = std::clamp(ResolutiondB, kMinimumResolutiondB, kMaximumResolutiondB);
  WindowType = std::clamp(WindowType, 0, 8);
  AnalyzerChannelMode = std::clamp(AnalyzerChannelMode, 0, 3);
  ViewType = std::clamp(ViewType, 0, 5);
  // The fallback given to Finite, here and in the lines below, is the default that Store passes
  // for the same setting, so a NaN ends up like a missing attribute. Change the two together.
  Slope = std::clamp(Finite(Slope, 3.0), -24.0, 24.0);
  Gain = std::clamp(Finite(Gain, 0.0), -120.0, 120.0);
  Deharmonize = std::clamp(Finite(Deharmonize, 0.0), 0.0, 1.0);
  Decay = std::clamp(Finite(Decay, 0.0), 0.0, 1.0);
  AverageLength = std::clamp(Finite(AverageLength, 0.3), 0.0, kMaximumAverageLength);
  Smoothness = std::clamp(Finite(Smoothness, 0.01), 0.0, 1.0);
  MinSmoothness = std::clamp(Finite(MinSmoothness, 1.0), 0.0, 1.0);
  TimeResolution = std::clamp(Finite(TimeResolution, 0.0), 0.0, 1.0);
  peakDetection = std::clamp(Finite(peakDetection, 0.0), 0.0, 1.0);
  peakDetectionThreshold = std::clamp(Finite(peakDetectionThreshold, -40.0), -200.0, 0.0);
  Depth = std::clamp(Finite(Depth, 1.0), -10.0, 10.0);
  Alpha = Unit(Alpha, AlphaDefault);
  RainbowAlpha = Unit(RainbowAlpha, 0.6f);
  SonogramAlpha = Unit(SonogramAlpha, 1.0f);
}

// The archive's mode decides whether a call writes a member or reads it, so on loading the order
// of the calls is an order of precedence: the size and overlap powers are read first, the older
// spellings may then replace them, and ClampSettings has the last word.
void Analyzer::Store(YArchive& archive) {
  YXmlItem& item = *archive.item;
  const bool storing = archive.IsStoring();
  StoreBoolAttribute(archive, kKeyEnabled, Enabled, true);
  StoreIntAttribute(archive, kKeySource, Source, 3);
  if ((Flags & (kSourceBit1 | kSourceBit2)) == 0) Source = 0;
  StoreDoubleAttribute(archive, kKeySlope, Slope, 3.0);
  StoreDoubleAttribute(archive, kKeyGain, Gain, 0.0);
  StoreDoubleAttribute(archive, kKeyDeharmonize, Deharmonize, 0.0);
  StoreDoubleAttribute(archive, kKeyDecay, Decay, 0.0);
  StoreName(archive, kKeyChannelMode, AnalyzerChannelMode, kChannelModeNames, 4, 2, false,
            &gChannelModeTable, nullptr);
  StoreBoolAttribute(archive, kKeyNormalize, Normalize, true);
  StoreBoolAttribute(archive, kKeyNormalizeAbove0, NormalizeAbove0, true);
  StoreBoolAttribute(archive, kKeyFreeze, Freeze, false);
  StoreBoolAttribute(archive, kKeySuperResolution, SuperResolution, false);
  StoreIntAttribute(archive, kKeyViewType, ViewType, 0);
  StoreFloatAttribute(archive, kKeyAlpha, Alpha, AlphaDefault);
  StoreDoubleAttribute(archive, kKeyAverageLength, AverageLength, 0.3);
  StoreDoubleAttribute(archive, kKeySmoothness, Smoothness, 0.01);
  StoreDoubleAttribute(archive, kKeyMinSmoothness, MinSmoothness, 1.0);
  StoreDoubleAttribute(archive, kKeyTimeResolution, TimeResolution, 0.0);
  StoreDoubleAttribute(archive, kKeyPeakDetection, peakDetection, 0.0);
  StoreDoubleAttribute(archive, kKeyPeakDetectionThreshold, peakDetectionThreshold, -40.0);
  StoreBoolAttribute(archive, kKeyMaximizedSmoothing, MaximizedSmoothing, false);
  StoreBoolAttribute(archive, kKeyLogAveraging, LogAveraging, true);
  StoreBoolAttribute(archive, kKeyEnableWhenHidden, EnableWhenHidden, false);
  StoreBoolAttribute(archive, kKeyUsePeakMax, UsePeakMax, true);
  StoreBoolAttribute(archive, kKeyRainbowEnabled, RainbowEnabled, false);
  StoreFloatAttribute(archive, kKeyRainbowAlpha, RainbowAlpha, 0.6f);

  {
    // Under the smoother's lock, which a smoothing pass on the GUI thread holds while it
    // reads the envelope.
    YLock smootherGuard(&SmoothingBank.lock, true, true);
    YArchive child = archive.ForSubItem("SmoothnessEnv");
    SmoothingBank.SmoothnessEnv.Store(child, true);
    if (SmoothingBank.SmoothnessEnv.GetPointCount() == 0) SmoothingBank.SmoothnessEnv.SetLine(1.0, 0.0);
  }
  if (!storing) {
    // The smoothing range must be bounded before it builds kernels.
    Smoothness = std::clamp(Finite(Smoothness, 0.01), 0.0, 1.0);
    MinSmoothness = std::clamp(Finite(MinSmoothness, 1.0), 0.0, 1.0);
    // Called after the block above has closed, so Store itself no longer holds the smoother's lock
    // while UpdateSmoothing takes the FeedLock.
    UpdateSmoothing();
  }
  Zoom.Store(archive);

  StoreIntAttribute(archive, kKeyResolutiondB, ResolutiondB, -60);
  StoreIntAttribute(archive, kKeyFFTSizePow, FFTSizePow, 12);
  // A size in samples wins over the power read just before: FFTSize 4096 sets 12. A size of 0 or 1
  // gives 0 here, which ClampSettings raises to 8. Overlap works the same way below, where 4
  // becomes 2.
  if (!storing && item.HasAttribute(kKeyFFTSize)) FFTSizePow = FloorLog2(item.GetAttribute().ToInt());
  StoreIntAttribute(archive, kKeyOverlapPow, OverlapPow, 2);
  if (!storing && item.HasAttribute(kKeyOverlap)) OverlapPow = FloorLog2(item.GetAttribute().ToInt());
  StoreName(archive, kKeyWindowType, WindowType, kWindowTypeNames, 9, 2, true, nullptr,
            &gWindowTypeTable);
  StoreColorAlways(archive, kKeyAxisColor, AxisColor);
  StoreColorAlways(archive, kKeyGridColor, GridColor);

  {
    YArchive child = archive.ForSubItem("Prefiltering");
    Prefilter.Store(child, true);
    if (Prefilter.GetPointCount() == 0) Prefilter.SetLine(0.0, 0.0);
    StoreDoubleAttribute(child, kKeyDepth, Depth, 1.0);
  }

  for (int32_t t = 0; t < 4; ++t) {
    YString name = YString::ConstructFromAscii("AP");
    name.Append(YString::FromInteger(t));
    // GetOrAddSubItem can create the child even while loading, so the removal at the end of the
    // loop keeps an empty one from staying behind in either direction.
    YArchive child = archive.ForChild(item.GetOrAddSubItem(name));
    StoreBoolAttribute(child, kKeyEnabled, TraceEnabled[t], false);
    TraceStyles[t].Store(child);
    if (IsEmptyItem(*child.item)) YXmlItem::RemoveSubItem(item, child.item, false);
  }
  // After a load at least one trace is on: a state that enables none falls back to trace 0.
  if (!storing && !TraceEnabled[0] && !TraceEnabled[1] && !TraceEnabled[2] && !TraceEnabled[3]) {
    TraceEnabled[0] = true;
  }

  StoreBoolAttribute(archive, kKeyComparisonEnable, ComparisonEnable, false);
  if (!storing && item.HasAttribute(kKeyShowComparison)) {
    ComparisonEnable = item.GetAttribute().ToBool() != 0;
  }
  // While the comparison is off, its curve and the fifth trace style are neither written nor read:
  // a save drops them, and a load leaves the ones in memory as they were.
  if (ComparisonEnable) {
    YArchive child = archive.ForSubItem("Comparison");
    StoreSpectrumCurve(ComparisonCurve, child);
    TraceStyles[4].Store(child);
    if (!storing) {
      for (float& v : ComparisonCurve) {
        if (!std::isfinite(v)) v = 0.0f;
      }
    }
  }

  {
    YArchive child = archive.ForSubItem("Sonogram");
    StoreBoolAttribute(child, kKeyEnabled, SonogramEnabled, false);
    StoreFloatAttribute(child, kKeyAlpha, SonogramAlpha, 1.0f);
    if (IsEmptyItem(*child.item)) YXmlItem::RemoveSubItem(item, child.item, false);
  }

  if (storing) {
    // The element is written only when a colour differs, so on loading its absence stands for the
    // defaults. The last branch copies them in because the analyzer may still hold colours from an
    // earlier load.
    if (!std::equal(SonogramColors, SonogramColors + 5, kDefaultSonogramColors)) {
      YArchive child = archive.ForSubItem("Colors");
      StoreAnalyzerColors(SonogramColors, child);
    }
  } else if (YXmlItem* colors = item.FindSubItem(YString::ConstructFromAscii("Colors"))) {
    YArchive child = archive.ForChild(colors);
    StoreAnalyzerColors(SonogramColors, child);
  } else {
    std::copy(kDefaultSonogramColors, kDefaultSonogramColors + 5, SonogramColors);
  }

  // Comes last because the older size attributes and the child elements can still bring in values
  // out of range, and because the overlap limit needs the final SuperResolution and FFTSizePow.
  if (!storing) ClampSettings();
}

void AnalyzerElement::TakeConfiguration(Analyzer& analyzer) {
  // Without this test a late call would replace the baseline of the loaded element, and settings
  // changed since the load would pass for unchanged.
  if (anyLoaded_) return;
  loadedForm_ = StoredForm(analyzer);
}

void AnalyzerElement::Store(Analyzer& analyzer, YArchive& archive) {
  if (archive.item == nullptr) return;
  if (!archive.IsStoring()) {
    // Copied before the analyzer reads it, since loading edits the element itself: Store can add
    // trace children and removes empty ones.
    CopyElement(loaded_, *archive.item);
    anyLoaded_ = true;
    analyzer.Store(archive);
    // Taken after the load, so clamped values and filled-in defaults are part of the baseline. An
    // element with FFTSize 4096 loads as power 12, compares equal on the next save and is written
    // back with its FFTSize; once a stored setting changes, the texts differ and the analyzer's
    // own form is written.
    loadedForm_ = StoredForm(analyzer);
    return;
  }
  if (StoredForm(analyzer) == loadedForm_) {
    CopyElement(*archive.item, loaded_);
    return;
  }
  // Emptied first, because Store leaves out settings at their defaults and does not remove
  // attributes already there, which would then come back on the next load.
  CopyElement(*archive.item, YXmlItem());
  analyzer.Store(archive);
}
