#pragma once
// The analyzer's curves as a graph editor draws them: display levels between the analyzer's
// floor and 0 dB, sampled per pixel column, drawn as a filled area with a line or as bars,
// with labels at the four highest peaks and colour-value strips along the plot's bottom.
// AnalyzerCurve shows one statistic kind of one analyzer channel, ComparisonCurve a stored
// spectrum.
#include <cstdint>

#include "core/yarray.h"
#include "gui/analysis/yfrequencycurve.h"
#include "plugin/ygeometry.h"

class YDrawer;

class AnalyzerCurve : public SpectrumCurve {
 public:
  // Curve flags.
  static constexpr uint8_t kIntervalFill = 0x01;
  static constexpr uint8_t kAdjustColour = 0x02;
  // The display floor of a curve without an analyzer.
  static constexpr double kDefaultFloor = -80.0;

  void Paint(YGraphEditor& editor, YDrawer& drawer) override;
  void FetchValues(float* out) override;
  void DrawCurve(YGraphEditor& editor, YDrawer& drawer);

  // The display level of every value: the floor maps to 0 and 0 dB to 1.
  static void ToDisplayLevels(const float* values, float* out, double floorDb);
  // Up to four display points of the highest local maxima above a tenth of the largest
  // level, highest first (equal levels in point order).
  static int32_t FindPeaks(const float* levels, int32_t out[4]);
  // The colour-strip colour of a level: colour-scale colours k and k + 1 blended.
  static YColor ScaleColour(const uint32_t colours[5], float level);
  // Chooses the sampler for p curve points per pixel column (the half window is -1 for
  // linear interpolation, 0 for the maximum of two points).
  void ChooseSampler(double pointsPerColumn);
  float Sample(double position) const;

  double GetFloor() const;

  // The analyzer channel (0 or 1) and statistic kind of the source.
  int32_t channel = 0;
  int32_t kind = 0;
  int32_t halfWindow = -1;
  int32_t barsInUse = 0;
  double fillBase = 0.0;
  uint8_t curveFlags = 0;

 private:
  YColor CurveColour(YDrawer& drawer, bool adjust) const;
  void DrawPeakLabels(YGraphEditor& editor, YDrawer& drawer, YColor colour);
  void DrawColourStrip(YGraphEditor& editor, YDrawer& drawer, uint32_t alpha);

  YPointFArray points;
  YPointFArray basePoints;
};

class ComparisonCurve : public AnalyzerCurve {
 public:
  void FetchValues(float* out) override;
  // The stored spectrum of 1024 floats; null leaves the curve at 0.
  const float* stored = nullptr;
};

// The eight statistic curves, four pairs of channel 0 and channel 1, at their starting
// appearance.
void ConstructAnalyzerCurves(AnalyzerCurve (&curves)[8]);
