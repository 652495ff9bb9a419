#pragma once
// The settings record of one tuner: the reference pitch, the two detection engines'
// parameters, the eight reference notes of the string tuner and the switches of the two
// tuners. The display owns one record; both engines and the settings panel read and write
// that same record. The preset wrapper of the GUI side stores it through Store.
#include <atomic>
#include <cstdint>

struct YArchive;

// The detection methods of the single-pitch detector, by index; the modulators' pitch mode
// names the same table.
inline constexpr const char* kPitchDetectionModeNames[3] = {"Robust", "Spectrum",
                                                            "Loudest frequency"};

struct YTunerSettings {
  static constexpr int32_t kStrings = 8;
  static constexpr int32_t kMinimumHarmonics = 2;
  static constexpr int32_t kMaximumHarmonics = 12;

  double BaseFrequency = 440.0;
  bool HighAccuracy = true;
  double MinFrequency = 20.0;
  double MaxFrequency = 1000.0;
  double Stabilization = 0.1;
  int32_t PitchDetectionMode = 0;
  int32_t Note[kStrings] = {-1, 40, 45, 50, 55, 59, 64, -1};
  double LevelThreshold = 0.0316227766016838;
  double MinAverageLevel = 0.01;
  int32_t HarmonicCount = 4;
  double MaxHarmonicDeviation = 0.05;
  bool TunerEnabled = true;
  bool PolyTunerEnabled = true;

  // Writes what differs from the stored defaults; loading gives every absent key its default
  // and then holds the values to what the engines can run (ClampForEngines).
  void Store(YArchive& archive);
  // BaseFrequency 400 to 480 Hz, MinFrequency below MaxFrequency within 1 Hz to 20 kHz,
  // Stabilization 0 to 10 s, the mode 0 to 2, notes -1 to 127, HarmonicCount 2 to 12, the
  // level ratios 0 to 1 and the deviation 0 to 0.5; a value that is no number takes its
  // default.
  void ClampForEngines();

  // TunerEnabled and PolyTunerEnabled: the feed reads them on the audio thread while a click
  // or a preset load changes them, so they are read and written whole through these.
  static bool IsOn(bool& onSwitch) { return std::atomic_ref<bool>(onSwitch).load(std::memory_order_relaxed); }
  static void SetOn(bool& onSwitch, bool on) {
    std::atomic_ref<bool>(onSwitch).store(on, std::memory_order_relaxed);
  }
};
