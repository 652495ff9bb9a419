#pragma once
// The rainbow fill of the EQ and analyzer curves: nine colour stops from dark red over the
// spectrum to violet across the width of the graph, and a base colour as the end colour.
#include "gui/analysis/ygraphfill.h"

class YRainbowFill : public YGraphFill {
 public:
  static constexpr int kStops = 9;
  // The stops, all opaque.
  static constexpr YColor kStopColors[kStops] = {0xFF500000u, 0xFFFF0000u, 0xFFFF7600u,
                                                 0xFFFFE600u, 0xFF17B82Fu, 0xFF02DCF8u,
                                                 0xFF1D0298u, 0xFF8F2FE6u, 0xFFB40AEEu};

  // base is the end colour; every stop takes stopAlpha (0 to 255).
  YRainbowFill(YColor base, uint32_t stopAlpha);

  // The stops vary only along the graph, never between a curve and its baseline.
  bool IsUniform() const override { return true; }
  // Positions 0 to 8/9 run through the stops, the rest is the last stop.
  YColor GetFirstColor(double position) const override;
  // The stops' alphas only; the base colour keeps its own.
  void ScaleAlpha(double factor) override;

  YColor Stops[kStops];
};
