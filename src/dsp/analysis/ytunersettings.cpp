/*
 * Carries the tuner settings to and from an archive item and holds loaded values to ranges the
 * engines can run. One pass of Store serves both directions: the archive decides whether an
 * attribute is written or read, and just the mode name and the two switches treat loading apart. A
 * load ends in ClampForEngines, which repairs the record in place, while saving leaves the record
 * unchanged.
 */
#include "dsp/analysis/ytunersettings.h"

#include <algorithm>
#include <cmath>

#include "core/ykeywordtable.h"
#include "core/ystring.h"
#include "core/yvariant.h"
#include "io/yarchive.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"

namespace {

YKeywordTable<3> gModeTable(kPitchDetectionModeNames);

const YXmlKey kKeyBaseFrequency("BaseFrequency");
const YXmlKey kKeyHighAccuracy("HighAccuracy");
const YXmlKey kKeyMinFrequency("MinFrequency");
const YXmlKey kKeyMaxFrequency("MaxFrequency");
const YXmlKey kKeyStabilization("Stabilization");
const YXmlKey kKeyPitchDetectionMode("PitchDetectionMode");
const YXmlKey kNoteKeys[8] = {YXmlKey("Note0"), YXmlKey("Note1"), YXmlKey("Note2"),
                              YXmlKey("Note3"), YXmlKey("Note4"), YXmlKey("Note5"),
                              YXmlKey("Note6"), YXmlKey("Note7")};
const YXmlKey kKeyLevelThreshold("LevelThreshold");
const YXmlKey kKeyMinAverageLevel("MinAverageLevel");
const YXmlKey kKeyHarmonicCount("HarmonicCount");
const YXmlKey kKeyMaxHarmonicDeviation("MaxHarmonicDeviation");
const YXmlKey kKeyTunerEnabled("TunerEnabled");
const YXmlKey kKeyPolyTunerEnabled("PolyTunerEnabled");

// Keep these equal to the initial values of Note in the record, otherwise a fresh record and one
// loaded without note keys would differ.
constexpr int32_t kDefaultNotes[8] = {-1, 40, 45, 50, 55, 59, 64, -1};
constexpr double kDefaultLevelThreshold = 0.0316227766016838;

// A switch of the two tuners, stored as any bool but held whole (YTunerSettings::IsOn).
void StoreSwitch(YArchive& archive, const YXmlKey& key, bool& onSwitch) {
  // The archive works on a local copy. The audio thread may read the switch during a load, so it
  // changes in one atomic write and never through the plain reference the archive helper takes.
  bool on = YTunerSettings::IsOn(onSwitch);
  StoreBoolAttribute(archive, key, on, true);
  if (!archive.IsStoring()) YTunerSettings::SetOn(onSwitch, on);
}

// The finite test comes first because std::clamp passes NaN through. For BaseFrequency, 500
// becomes 480, while NaN or an infinity becomes 440.
double Held(double v, double lo, double hi, double fallback) {
  return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

}  // namespace

void YTunerSettings::Store(YArchive& archive) {
  StoreDoubleAttribute(archive, kKeyBaseFrequency, BaseFrequency, 440.0);
  // The stored default is false although a fresh record starts with true, so a load without this
  // key switches it off.
  StoreBoolAttribute(archive, kKeyHighAccuracy, HighAccuracy, false);
  StoreDoubleAttribute(archive, kKeyMinFrequency, MinFrequency, 20.0);
  StoreDoubleAttribute(archive, kKeyMaxFrequency, MaxFrequency, 1000.0);
  StoreDoubleAttribute(archive, kKeyStabilization, Stabilization, 0.1);
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    // Saving does not run ClampForEngines, so the index is clamped here to stay inside the three
    // names.
    SetTextAttribute(item, kKeyPitchDetectionMode,
                     kPitchDetectionModeNames[std::clamp(PitchDetectionMode, 0, 2)]);
  } else {
    // Mode 0 stands for a missing, empty or unknown name; a result above 0 replaces it.
    PitchDetectionMode = 0;
    if (item.HasAttribute(kKeyPitchDetectionMode)) {
      const YString text = item.GetAttribute().ToString();
      const int32_t found = text.IsEmpty() ? -1 : gModeTable.Find(text);
      if (found > 0) PitchDetectionMode = found;
    }
  }
  for (int32_t i = 0; i < kStrings; ++i) StoreIntAttribute(archive, kNoteKeys[i], Note[i], kDefaultNotes[i]);
  StoreDoubleAttribute(archive, kKeyLevelThreshold, LevelThreshold, kDefaultLevelThreshold);
  StoreDoubleAttribute(archive, kKeyMinAverageLevel, MinAverageLevel, 0.01);
  StoreIntAttribute(archive, kKeyHarmonicCount, HarmonicCount, 4);
  StoreDoubleAttribute(archive, kKeyMaxHarmonicDeviation, MaxHarmonicDeviation, 0.05);
  StoreSwitch(archive, kKeyTunerEnabled, TunerEnabled);
  StoreSwitch(archive, kKeyPolyTunerEnabled, PolyTunerEnabled);
  if (!archive.IsStoring()) ClampForEngines();
}

void YTunerSettings::ClampForEngines() {
  BaseFrequency = Held(BaseFrequency, 400.0, 480.0, 440.0);
  MinFrequency = Held(MinFrequency, 1.0, 20000.0, 20.0);
  MaxFrequency = Held(MaxFrequency, 1.0, 20000.0, 1000.0);
  // Both limits go back to their defaults together, also when they are equal: 30000 and 25000 are
  // both held to 20000 above and end as 20 and 1000.
  if (!(MinFrequency < MaxFrequency)) {
    MinFrequency = 20.0;
    MaxFrequency = 1000.0;
  }
  Stabilization = Held(Stabilization, 0.0, 10.0, 0.1);
  PitchDetectionMode = std::clamp(PitchDetectionMode, 0, 2);
  for (int32_t& n : Note) n = std::clamp(n, -1, 127);
  LevelThreshold = Held(LevelThreshold, 0.0, 1.0, kDefaultLevelThreshold);
  MinAverageLevel = Held(MinAverageLevel, 0.0, 1.0, 0.01);
  HarmonicCount = std::clamp(HarmonicCount, kMinimumHarmonics, kMaximumHarmonics);
  MaxHarmonicDeviation = Held(MaxHarmonicDeviation, 0.0, 0.5, 0.05);
}
