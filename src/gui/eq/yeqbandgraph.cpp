/*
 * Turns an EQ's response into pixels once per paint: a refresh copies the filter sections, the
 * transform is recomputed from the current gain range, the response is sampled at each pixel
 * column of the clip, and the points are filled and then stroked. The samples stay in the graph's
 * point arrays, so painting changes its state. The base class draws nothing and only keeps a fresh
 * copy of the response, with Link switching it to another source.
 */
#include "gui/eq/yeqbandgraph.h"

#include <algorithm>

#include "gui/analysis/yrainbowfill.h"
#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/graph/ygraphguard.h"

namespace {

constexpr YBlendMode kBlend = YBlendMode::AlphaBlend;

// Clamps before the cast, since converting a double outside the target's range to an unsigned
// integer is undefined. The fraction is dropped: 127.5 gives 127.
uint32_t Clamped255(double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 255.0)); }

}  // namespace

void GetEqGainRange(const YEqGraph& eq, double& minimum, double& maximum) {
  if (!eq.GainRangeSymmetric) {
    minimum = eq.GainRangeMin;
    maximum = eq.GainRangeMax;
  } else if (eq.GainRangeSource != nullptr) {
    minimum = -*eq.GainRangeSource;
    maximum = *eq.GainRangeSource;
  } else {
    minimum = -24;
    maximum = 24;
  }
}

YEqResponseGraph::YEqResponseGraph(YEqGraph* owner, YEqBand* band, int32_t channel)
    : Response(owner, band, channel) {}

void YEqResponseGraph::GetRange(double& minX, double& maxX, double& minY, double& maxY) {
  minX = kEqXMin;
  maxX = kEqXMax;
  if (Response.Owner != nullptr) {
    GetEqGainRange(*Response.Owner, minY, maxY);
  } else {
    minY = -24;
    maxY = 24;
  }
}

void YEqResponseGraph::UpdateTransform(YGraphEditor& editor) {
  double minX, maxX, minY, maxY;
  GetRange(minX, maxX, minY, maxY);
  Transform.Compute(editor, minX, maxX, minY, maxY, Has(GraphFollowViewX), Has(GraphFollowViewY));
}

void YEqResponseGraph::Paint(YGraphEditor& editor, YDrawer& drawer) {
  static_cast<void>(editor);
  static_cast<void>(drawer);
  Refresh();
}

void YEqResponseGraph::Refresh() {
  if (Response.Owner != nullptr) Response.Refresh();
}

void YEqResponseGraph::Link(YEqGraph* owner, YEqBand* band) {
  Response.Owner = owner;
  Response.Band = band;
  // Forgets the sections of the former band; the next Refresh with an owner brings in the new
  // ones.
  Response.FilterCount = 0;
}

YEqBandGraph::YEqBandGraph(YEqGraph* owner, YEqBand* band, int32_t channel)
    : YEqResponseGraph(owner, band, channel) {}

void YEqBandGraph::Paint(YGraphEditor& editor, YDrawer& drawer) {
  YClipGuard guard(drawer, editor.PlotRect, true);
  if (guard.IsEmpty()) return;
  const YRect clip = drawer.GetClipRect();
  Refresh();
  // The gain range may have changed since the editor last laid its graphs out.
  UpdateTransform(editor);
  if (!Transform.IsUsable()) return;
  const double yMin = Transform.MinY;
  const double yMax = Transform.MaxY;
  const int32_t baseline = ygraph::SaturatingRound(Transform.ToPixelY(Baseline));

  YColor c = GetColor(editor, drawer);
  if ((PaintFlags & AdjustColor) != 0) c = drawer.AdjustColor(c);
  YGraphFill solid(c, c);
  YRainbowFill rainbow(c, Clamped255(AlphaFactor * 255.0 * RainbowAlpha));
  YGraphFill& fill = UseRainbow ? static_cast<YGraphFill&>(rainbow) : solid;

  const bool split = (PaintFlags & SplitFill) != 0;
  // The clip is inclusive, hence the + 1: columns 10 to 14 give 5 samples.
  const int32_t columns = std::max(0, clip.right - clip.left + 1);
  // Kept between paints: the storage is reused.
  CurvePoints.Clear(false, false);
  LowerPoints.Clear(false, false);
  CurvePoints.SetCapacity(std::max(CurvePoints.GetCapacity(), columns));
  if (split) LowerPoints.SetCapacity(std::max(LowerPoints.GetCapacity(), columns));
  for (int32_t i = 0; i < columns; ++i) {
    const double column = clip.left + i;
    const double v = GetResponse(Transform.FromPixelX(column));
    if (split) {
      CurvePoints.Add(YPointF{column, Transform.ToPixelY(std::clamp(std::max(v, 0.0), yMin, yMax))});
      // Not a clamp, whose bounds would cross when the whole range lies above 0 dB: for 3 to 12
      // they would be 3 and 0, while this yields 3. With -24 to 24, a response of -6 gives 0 for
      // the upper curve and -6 here.
      LowerPoints.Add(YPointF{column, Transform.ToPixelY(std::max(yMin, std::min(v, std::min(yMax, 0.0))))});
    } else {
      CurvePoints.Add(YPointF{column, Transform.ToPixelY(std::clamp(v, yMin, yMax))});
    }
  }

  if (FillAlpha > 1e-10f) {
    fill.ScaleAlpha(FillAlpha);
    if (split) {
      drawer.PaintHorizontalIntervalGraph(CurvePoints, LowerPoints, fill.GetSecondColor(0), kBlend, YPoint{});
    } else {
      drawer.PaintHorizontalGraph(CurvePoints, baseline, &fill, kBlend, YPoint{});
    }
  }
  if (LineAlpha > 1e-10f) {
    // The line's opacity multiplies that of the graph colour: LineAlpha 0.5 and an alpha of 128
    // give 64.
    const YColor pen = (c & 0x00FFFFFFu) | (Clamped255(LineAlpha * static_cast<double>(c >> 24)) << 24);
    const int32_t width = LineWidth >= 2 ? drawer.ScaleX(LineWidth) : LineWidth;
    drawer.PaintHorizontalPolyLine(CurvePoints, YPen{pen, width, kBlend}, YPoint{});
  }
}
