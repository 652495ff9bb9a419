#pragma once
// The curve graphs of the EQ display: the response of one band alone (every band has one) or
// of the whole EQ for one channel, sampled once per pixel column of the plot, filled down to
// a baseline (or between the parts above and below 0 dB) and stroked. The sections come from
// the EQ's own design, copied under its lock at every paint.
#include <cstdint>

#include "dsp/eq/yeqresponse.h"
#include "gui/graph/ygraph.h"
#include "plugin/ygeometry.h"

class YDrawer;
class YGraphEditor;

// The gain axis of the EQ's displays: -G to G from the owner's gain source, -24 to 24 dB
// without one, or the owner's fixed range when it is not symmetric.
void GetEqGainRange(const YEqGraph& eq, double& minimum, double& maximum);

// A graph that shows an EQ's response on the frequency axis log10(20 Hz) to log10(20 kHz)
// and the owner's gain axis.
class YEqResponseGraph : public YGraph {
 public:
  // band null: the whole EQ with its cut stages for the channel.
  YEqResponseGraph(YEqGraph* owner, YEqBand* band, int32_t channel);

  void GetRange(double& minX, double& maxX, double& minY, double& maxY) override;
  void UpdateTransform(YGraphEditor& editor) override;
  // Only refreshes the copy of the sections.
  void Paint(YGraphEditor& editor, YDrawer& drawer) override;

  // Copies the owner's sections; a graph not yet linked to an EQ keeps what it has.
  void Refresh();
  // dB at x = log10 of the frequency, from the last refresh; 0 (a flat line) while the graph
  // is not linked to an EQ.
  double GetResponse(double x) const { return Response.Owner != nullptr ? Response.GetResponse(x) : 0.0; }
  // Points the graph at another EQ or band (a band list that was loaded anew).
  void Link(YEqGraph* owner, YEqBand* band);

  YEqResponse Response;
  YGraphTransform Transform;
  // (column, row) of the curve as last painted, and of its lower edge with SplitFill.
  YPointFArray CurvePoints;
  YPointFArray LowerPoints;
};

class YEqBandGraph : public YEqResponseGraph {
 public:
  // Bits of PaintFlags.
  static constexpr uint8_t SplitFill = 0x01;
  static constexpr uint8_t AdjustColor = 0x02;

  YEqBandGraph(YEqGraph* owner, YEqBand* band, int32_t channel);

  void Paint(YGraphEditor& editor, YDrawer& drawer) override;

  float LineAlpha = 1.0f;
  // Widths from 2 on follow the drawer's scale.
  int32_t LineWidth = 2;
  float FillAlpha = 0.3f;
  uint8_t PaintFlags = 0;
  // The gain in dB the fill reaches to.
  double Baseline = 0;
  bool UseRainbow = false;
  float RainbowAlpha = 1.0f;
};
