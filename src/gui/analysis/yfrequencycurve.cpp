/*
 * Turns a source's 1024 magnitudes into the values a spectrum curve shows. Refresh fetches and
 * prefilters them, optionally holds them in a decaying peak memory, then has CurveShaping apply
 * tilt, gain, smoothing and bars in place. Normalize is a separate step that Refresh leaves to its
 * caller. UpdateTransform independently maps curve units to plot pixels.
 */
#include "gui/analysis/yfrequencycurve.h"

#include <algorithm>
#include <cmath>

#include "dsp/analysis/yanalyzer.h"
#include "dsp/analysis/ycurvesmoother.h"
#include "gui/graph/ygrapheditor.h"

double DisplayPointFrequency(double i) { return 20.0 * std::pow(1000.0, i / (kDisplayPoints - 1)); }

int32_t CurveShaping::GetBarCount() const {
  if (barCount != nullptr && *barCount > 0) return *barCount;
  if (viewType == nullptr) return 0;
  return *viewType == 1 ? 30 : (*viewType == 2 ? 10 : 0);
}

void CurveShaping::Apply(float* v) const {
  const double s = GetSlope();
  // 9.9658 octaves from 20 Hz to 20 kHz over 1024 points, in natural-log decibels.
  const double c = std::fabs(s) >= 1e-4 ? std::exp(s * 0.0011204639902226592) : 1.0;
  // c is the gain step from one point to the next, so the tilt builds up by multiplication: a
  // slope of 3 gives about 1.00337, which reaches roughly 31 (29.9 dB) at point 1023.
  if (std::fabs(c - 1.0) >= 1e-10) {
    double ramp = 1.0;
    for (int32_t i = 0; i < kPoints; ++i) {
      v[i] = static_cast<float>(v[i] * ramp);
      ramp *= c;
    }
  }
  const auto g = static_cast<float>(std::exp(GetGain() * 0.11512925464970228));
  for (int32_t i = 0; i < kPoints; ++i) v[i] *= g;
  if (smoother != nullptr) {
    if (maximizedSmoothing != nullptr && *maximizedSmoothing) {
      smoother->SmoothMax(v, v, kPoints);
    } else {
      smoother->Smooth(v, v, kPoints, true);
    }
  }
  const int32_t b = GetBarCount();
  // Neighbouring bars share their integer bounds, so no point is left out: with 30 bars the first
  // covers points 0 to 33, the second 34 to 67. With more bars than points some ranges are empty
  // and have no maximum to read.
  for (int32_t k = 1; k <= b; ++k) {
    const int32_t from = kPoints * (k - 1) / b;
    const int32_t to = kPoints * k / b;
    if (to <= from) continue;
    const float top = *std::max_element(v + from, v + to);
    std::fill(v + from, v + to, top);
  }
}

void CurveShaping::Normalize(float* v) const {
  const bool n = IsNormalizing();
  const bool a = normalizeAbove0 == nullptr || *normalizeAbove0;
  if (!n && !a) return;
  const bool shared = peakMaximum != nullptr && (usePeakMaximum == nullptr || *usePeakMaximum);
  const float m = shared ? *peakMaximum : *std::max_element(v, v + kPoints);
  if (!(n || m > 1.0f)) return;
  // The floor of 1e-4 limits the boost to 10000 on silence. A maximum of 4 gives 0.25; one of 0.5
  // gives 2, but gets here only with the normalize flag.
  const float factor = 1.0f / std::max(m, 1e-4f);
  for (int32_t i = 0; i < kPoints; ++i) v[i] *= factor;
}

SpectrumCurve::SpectrumCurve() {
  ColorId = 1;
  Color = 0x00FFFFFF;
  AlphaFactor = 1.0f;
  Flags = static_cast<uint8_t>((Flags & 0x80) | kDefaultFlags);
}

void SpectrumCurve::UpdateTransform(YGraphEditor& editor) {
  const YRect& plot = editor.PlotRect;
  const bool followX = Has(GraphFollowViewX);
  const bool followY = Has(GraphFollowViewY);
  const double x0 = followX ? editor.XStart.Get() : 0.0;
  const double x1 = followX ? editor.XEnd.Get() : 1.0;
  const double y0 = followY ? editor.YStart.Get() : 0.0;
  const double y1 = followY ? editor.YEnd.Get() : 1.0;
  transform = YGraphTransform{};
  transform.MinX = x0;
  transform.MaxX = x1;
  transform.MinY = y0;
  transform.MaxY = y1;
  transform.OffsetX = -x0;
  transform.OffsetY = -y0;
  transform.OriginX = plot.left;
  transform.OriginY = plot.bottom;
  const double pw = static_cast<double>(plot.right) - plot.left;
  const double ph = static_cast<double>(plot.top) - plot.bottom;
  // A collapsed view or plot keeps every scale at 0 rather than dividing by nothing.
  if (std::fabs(x1 - x0) < 1e-12 || std::fabs(y1 - y0) < 1e-12) return;
  transform.ScaleX = pw / (x1 - x0);
  transform.ScaleY = ph / (y1 - y0);
  if (pw != 0) transform.UnitsPerPixelX = (x1 - x0) / pw;
  if (ph != 0) transform.UnitsPerPixelY = (y1 - y0) / ph;
}

void SpectrumCurve::ShapeValues() { shaping.Apply(values); }

void SpectrumCurve::Normalize() { shaping.Normalize(values); }

float SpectrumCurve::Refresh() {
  if (decay != nullptr) {
    float fresh[kPoints] = {};
    FetchValues(fresh);
    if (owner != nullptr) owner->ApplyPostFilter(fresh);
    const auto fall = static_cast<float>(std::sqrt(std::max(*decay, 0.0)));
    // The memory holds unshaped values; keeping shaped ones would apply tilt and gain again at
    // each refresh. With a decay of 0.81 a peak falls to 0.9 of itself unless the fresh value is
    // higher.
    for (int32_t i = 0; i < kPoints; ++i) peakMemory[i] = std::max(peakMemory[i] * fall, fresh[i]);
    std::copy(peakMemory, peakMemory + kPoints, values);
  } else {
    FetchValues(values);
    if (owner != nullptr) owner->ApplyPostFilter(values);
  }
  ShapeValues();
  return *std::max_element(values, values + kPoints);
}
