#pragma once
// The two engines of a tuner display: the single-pitch tracker, which follows the one
// dominant pitch and names it, and the string tuner, which looks for up to eight reference
// notes at once in the whole spectrum. Both are fed with the first channel of the display's
// source on the audio thread and read by the display on the GUI thread; both read the
// display's YTunerSettings.
//
// Also the two spectral helpers that other parts use: FindSpectralPeaks and SmoothSpectrum.
#include <atomic>
#include <cstdint>

#include "core/ylock.h"
#include "core/ystring.h"
#include "dsp/analysis/ytunersettings.h"
#include "dsp/yfft.h"
#include "dsp/ypitchdetector.h"
#include "dsp/ypitchtracker.h"

// The frame length of a wanted length L: the power of two at or above L, or half of it when
// that is nearer (a tie gives the half); L below 3 is taken as it is.
int32_t TunerFrameLength(double wanted);

class YTunerPitchTracker : public YPitchTracker {
 public:
  YTunerPitchTracker();

  // Under the tuner lock; a rate below 1 changes nothing.
  void SetSampleRate(double rate);
  // Audio thread: the samples, unless a set-up holds the tuner lock (they are left out).
  void Feed(const float* samples, int32_t count);
  // The detected pitch as a frequency, a deviation in semitones from the nearest note
  // (positive = sharp) and the note's name ("A4"); false when there is no pitch.
  bool GetNote(double& frequency, double& deviation, YString& name);

  YCriticalSection tunerLock;
  YTunerSettings ownSettings;
  YTunerSettings* settings = &ownSettings;
};

class YTuner : public YOverlapFrame {
 public:
  static constexpr int32_t kStrings = YTunerSettings::kStrings;
  static constexpr int32_t kMaximumCandidates = 256;

  YTuner();
  ~YTuner() override;

  void SetSampleRate(double rate);
  void UpdateNoteFrequencies();
  void OnSpectrum(int32_t n, float* spectrum) override;

  // Display side: each value is read whole; no consistent set is promised.
  bool IsFound(int32_t string) const { return found[string].load(std::memory_order_relaxed) != 0; }
  double GetShownDeviation(int32_t string) const {
    return shownDeviation[string].load(std::memory_order_relaxed);
  }

  double sampleRate = 0.0;
  YPitchDetector detector;
  YTunerSettings ownSettings;
  YTunerSettings* settings = &ownSettings;
  double stringFrequency[kStrings] = {};
  std::atomic<double> shownDeviation[kStrings] = {};
  double lastDeviation[kStrings] = {};
  std::atomic<uint8_t> found[kStrings] = {};
  YIntArray peaks;
  int32_t peakCount = 0;

 private:
  struct Candidate {
    double frequency;
    double level;
    bool used;
  };
  // Tries every window entry (unused ones only, unless anyUse) as harmonic d of string l;
  // the best harmonic list goes to best. True when one was accepted.
  bool SearchString(int32_t d, int32_t k, double lower, double upper, double floor, bool anyUse,
                    int32_t* best);
  void ClearFound();

  Candidate candidates_[kMaximumCandidates] = {};
  int32_t candidateCount_ = 0;
};

// The bins j (2 <= j < count - 2) whose magnitude is strictly above both neighbours on each
// side, at most maximumPeaks of them; valleys (when given, room for peaks + 1) receive 1, the
// smallest bin between consecutive peaks, and count.
int32_t FindSpectralPeaks(const float* magnitudes, int32_t count, int32_t* peaks,
                          int32_t* valleys, int32_t maximumPeaks);
// Copies source to target and smooths target with three pairs of backward and forward
// one-pole passes whose coefficients follow the bin spacing.
void SmoothSpectrum(const float* source, float* target, int32_t count, double sampleRate);
