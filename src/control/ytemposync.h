#pragma once
// A modulator's tempo synchronisation: the "Synchronization" switch, a note length and
// type, and optionally a phase offset, a count of note lengths and a fine modification. The
// rate is in cycles per whole note; the modulator turns it into a phase increment with the
// host tempo.
#include <cstdint>

#include "control/ymodulatorparameters.h"
#include "io/yarchive.h"
#include "plugin/ysyncsettings.h"

class YTempoSync : public YSyncSettings {
 public:
  static constexpr uint8_t kPhase = 1 << 0;
  static constexpr uint8_t kCount = 1 << 1;
  static constexpr uint8_t kLateCount = 1 << 2;
  static constexpr uint8_t kModify = 1 << 3;
  static constexpr uint8_t kAlternativeLengths = 1 << 4;
  static constexpr int32_t kLengthCount = 15;
  // The item of "1", one cycle per whole note.
  static constexpr int32_t kWholeNote = 7;

  YTempoSync();

  // Names and configures the parameters for the options now set; UpdateRate follows.
  void CreateParameters(YAudioPlugin* owner);
  // rate = 2^(length - 7) times the type's factor, divided by count and modify.
  void UpdateRate();
  // The phase parameter's processing value with the phase option, else 0.
  double GetPhaseOffset() { return (options & kPhase) != 0 ? syncPhase.GetProcessing() : 0.0; }
  // Moves the settings through the archive's item (the modulator's "Sync" element).
  void Transfer(YArchive& archive);

  double ComputeSyncDuration() override {
    UpdateRate();
    return rate;
  }
  double GetSyncValue() override { return GetPhaseOffset(); }

  // Cycles per whole note; -1 until UpdateRate first runs.
  double& rate = syncDuration;
  YChoiceParameter syncLength;
  YChoiceParameter syncType;
  YPhaseParameter syncPhase;
  YIntParameter syncCount;
  YSquareLawPercentParameter syncModify;
  uint8_t options = kPhase | kLateCount;
  // The switch's panel layout: 2 with none or two optional parameters, 3 with one or three.
  int32_t switchLayout = 2;

 private:
  bool HasCount() const { return (options & (kCount | kLateCount)) != 0; }
};
