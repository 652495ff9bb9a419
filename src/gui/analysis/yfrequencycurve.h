#pragma once
// The common base of the analyzer's graphs: a curve of 1024 values over the display's
// logarithmic frequency axis (display point i at 20 * 1000^(i / 1023) Hz). It fetches its
// values from its source, runs them through the analyzer's prefilter, keeps a decaying peak
// memory when asked, shapes them (tilt, gain, smoothing, bars), normalises them on request
// and keeps the transform of the view it is shown in. The derived classes decide where the
// values come from and how they are drawn.
#include <cstdint>

#include "dsp/analysis/yanalyzercore.h"
#include "gui/graph/ygraph.h"

class Analyzer;
class CurveSmoother;

// The shaping a curve applies to its values, through pointers at the settings it follows;
// every pointer may be null.
struct CurveShaping {
  static constexpr int32_t kPoints = kDisplayPoints;

  const double* slope = nullptr;
  const double* gain = nullptr;
  const double* deharmonize = nullptr;
  CurveSmoother* smoother = nullptr;
  const int32_t* barCount = nullptr;
  const int32_t* viewType = nullptr;
  const bool* maximizedSmoothing = nullptr;
  const bool* normalize = nullptr;
  const bool* normalizeAbove0 = nullptr;
  const float* peakMaximum = nullptr;
  const bool* usePeakMaximum = nullptr;

  double GetSlope() const { return slope != nullptr ? *slope : 0.0; }
  double GetGain() const { return gain != nullptr ? *gain : 0.0; }
  double GetDeharmonize() const { return deharmonize != nullptr ? *deharmonize : 0.0; }
  bool IsNormalizing() const { return normalize != nullptr && *normalize; }
  // The bars the curve is shown as: the bar count when it is set and above 0, else 30 for
  // view type 1 and 10 for view type 2; 0 for a continuous curve.
  int32_t GetBarCount() const;

  // Tilt by the slope in dB per octave (pivot at 20 Hz), gain, smoothing, bars.
  void Apply(float* values) const;
  // Scales values so that the maximum (the shared peak maximum when it is in use) sits at 1:
  // always with the normalize flag, and with the normalize-above-0 flag (assumed when it has
  // no pointer) only when the maximum is above 1.
  void Normalize(float* values) const;
};

class SpectrumCurve : public YGraph {
 public:
  static constexpr int32_t kPoints = kDisplayPoints;

  SpectrumCurve();
  ~SpectrumCurve() override = default;

  // The transform from curve units (0 to 1 on both axes) to the view's plot pixels, over
  // the view's visible part of an axis whose follow bit is set.
  void UpdateTransform(YGraphEditor& editor) override;
  virtual void ShapeValues();
  virtual void Normalize();
  // Fills out with the 1024 linear magnitudes of the curve's source.
  virtual void FetchValues(float* out) = 0;
  // Fetches, prefilters, keeps the decaying peaks and shapes the values; the curve's
  // maximum.
  virtual float Refresh();

  bool ShowsPeaks() const { return peaks != nullptr && *peaks; }

  CurveShaping shaping;
  float values[kPoints] = {};
  // The work array of display levels.
  float levels[kPoints] = {};
  // Source of the prefilter, the colour scale and the floor; not owned, may be null.
  Analyzer* owner = nullptr;
  // The per-refresh factor by which the peak memory falls (as its square root); null: no
  // peak memory.
  const double* decay = nullptr;
  float peakMemory[kPoints] = {};
  YGraphTransform transform;

  float line = 1.0f;
  int32_t lineWidth = 1;
  float fill = 0.0f;
  bool ownPeaks = false;
  // The peak-label flag the curve follows: its own unless redirected.
  const bool* peaks = &ownPeaks;
  bool showColorValues = true;
  bool showColorValuesFill = false;
  int32_t colorValueIndex = 0;
  bool rainbowEnabled = false;
  float rainbowAlpha = 1.0f;
};

// The frequency in Hz of display point i (fractional points are allowed).
double DisplayPointFrequency(double i);
