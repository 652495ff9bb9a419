/*
 * Turns the linear values of a spectrum into display levels from 0 to 1 and draws them over a
 * graph as a line with a fill or as bars, with optional peak labels and a strip of colours.
 * FetchValues supplies a spectrum, from the owner or, for a comparison curve, from a stored array.
 * Paint then normalises the values in place, derives the levels, picks a sampling method for the
 * current zoom and calls the drawing methods. These share the levels and the sampling choice as
 * member state, so they depend on Paint having prepared both first.
 */
#include "gui/analysis/yanalyzercurve.h"

#include <algorithm>
#include <cmath>

#include "core/yvalueformat.h"
#include "dsp/analysis/yanalyzer.h"
#include "gui/analysis/ygraphfill.h"
#include "gui/analysis/yrainbowfill.h"
#include "gui/analysis/ysonogram.h"
#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/image/ybitmap.h"
#include "gui/image/yfont.h"

namespace {

constexpr YBlendMode kBlend = YBlendMode::AlphaBlend;

uint32_t AlphaOf(YColor c) { return c >> 24; }
// Alpha is capped first, because a larger value would lose its high bits in the shift and come out
// too transparent.
YColor WithAlpha(YColor c, uint32_t a) { return (c & 0x00FFFFFFu) | (std::min(a, 255u) << 24); }

// Blends colour k and k + 1 of a table by q / 255, channel by channel.
YColor Blend(const uint32_t* table, int32_t k, uint32_t q) {
  // The two ends return a table colour unchanged. Between them the shift divides by 256 rather
  // than 255, so mixing two equal channels of 200 gives 199; without these exits the pure stops
  // would darken too.
  if (q == 0) return table[k];
  if (q >= 255) return table[k + 1];
  uint32_t out = 0;
  for (int32_t shift = 0; shift < 32; shift += 8) {
    const uint32_t high = (table[k + 1] >> shift) & 0xFF;
    const uint32_t low = (table[k] >> shift) & 0xFF;
    out |= ((high * q + low * (255 - q)) >> 8) << shift;
  }
  return out;
}

// The rainbow's colour at a position 0 to 1, its alpha held to the given one: the stops of
// the EQ's rainbow fill.
YColor RainbowColour(double p, uint32_t alpha) {
  uint32_t stops[YRainbowFill::kStops];
  for (int32_t i = 0; i < YRainbowFill::kStops; ++i) stops[i] = WithAlpha(YRainbowFill::kStopColors[i], alpha);
  // The last stop is reached at p = 8 / 9 and held from there. For p = 0.5, a is 4.5, which mixes
  // stops 4 and 5 about evenly. Limiting k to 7 keeps k + 1 on the last stop when a is 8.
  const double a = std::clamp(9.0 * p, 0.0, 8.0);
  const int32_t k = std::min(static_cast<int32_t>(a), 7);
  return Blend(stops, k, static_cast<uint32_t>(std::nearbyint((a - k) * 255)));
}

int32_t Trunc(double v) {
  // Converting a double outside the integer range is undefined, so the value is limited first. The
  // negated test also catches NaN, which gives the lower limit.
  if (!(v > -2e9)) return -2000000000;
  if (v > 2e9) return 2000000000;
  return static_cast<int32_t>(v);
}

int32_t Round(double v) { return Trunc(std::nearbyint(v)); }

}  // namespace

void ConstructAnalyzerCurves(AnalyzerCurve (&curves)[8]) {
  for (AnalyzerCurve& curve : curves) {
    curve.line = 1.0f;
    curve.lineWidth = 2;
    curve.fill = 0.3f;
    curve.curveFlags = 0;
    curve.barsInUse = 0;
    curve.rainbowEnabled = false;
    curve.rainbowAlpha = 1.0f;
    curve.channel = 0;
    curve.kind = 0;
  }
}

void AnalyzerCurve::FetchValues(float* out) {
  if (owner == nullptr) {
    std::fill(out, out + kPoints, 0.0f);
    return;
  }
  // The deharmonize setting goes along with the request, so that shaping is applied by the owner;
  // the normalisation follows in Paint.
  owner->GetSpectrum(channel, out, kind, shaping.GetDeharmonize());
}

void ComparisonCurve::FetchValues(float* out) {
  if (stored == nullptr) {
    std::fill(out, out + kPoints, 0.0f);
    return;
  }
  std::copy(stored, stored + kPoints, out);
}

double AnalyzerCurve::GetFloor() const {
  // A floor of 0 dB or above has no span; it counts as the smallest one.
  const double floor = owner != nullptr ? owner->ResolutiondB : kDefaultFloor;
  return floor < 0 ? floor : -1e-10;
}

// floorDb must be negative, which GetFloor ensures. The floor maps to 0 and 0 dB to 1: with a
// floor of -90, a value of 0.001 is -60 dB and gives 0.33. Zero input is raised to 1e-10, or -200
// dB, to keep the logarithm finite.
void AnalyzerCurve::ToDisplayLevels(const float* values, float* out, double floorDb) {
  const double scale = -1.0 / floorDb;
  for (int32_t i = 0; i < kPoints; ++i) {
    const double db = 20.0 * std::log10(std::max(static_cast<double>(values[i]), 1e-10));
    out[i] = static_cast<float>(std::clamp((db - floorDb) * scale, 0.0, 1.0));
  }
}

// p is the number of spectrum points per pixel. Up to 1 the curve is interpolated; beyond that
// each pixel takes a maximum, so that a narrow peak does not vanish between two pixels. For p =
// 9.7 the half window is 9 / 2 = 4. The value -1 stands for linear and 0 for the maximum of two;
// Sample decodes them.
void AnalyzerCurve::ChooseSampler(double p) {
  if (!(p > 1)) {
    halfWindow = -1;
  } else if (p <= 3) {
    halfWindow = 0;
  } else {
    halfWindow = std::min(Trunc(p), 2 * kPoints) / 2;
  }
}

float AnalyzerCurve::Sample(double position) const {
  if (halfWindow < 0) return Sonogram::SampleLinear(levels, position);
  if (halfWindow == 0) return Sonogram::SampleMaxOfTwo(levels, position);
  return Sonogram::SampleMaxOfWindow(levels, position, halfWindow);
}

// Returns up to four indices, highest level first. A peak must exceed a tenth of the maximum and
// both neighbours on each side, so a flat top does not count. The two points at either end are
// never returned, which lets DrawPeakLabels read the neighbours of a result without a bounds
// check.
int32_t AnalyzerCurve::FindPeaks(const float* v, int32_t out[4]) {
  const float m = *std::max_element(v, v + kPoints);
  if (!(m > 1e-10f)) return 0;
  int32_t count = 0;
  for (int32_t i = 2; i <= kPoints - 3; ++i) {
    const double x = v[i] - 1e-10;
    if (!(x > 0.1 * m) || !(x > v[i - 2]) || !(x > v[i - 1]) || !(x > v[i + 1]) || !(x > v[i + 2]))
      continue;
    // Insertion into the four best: a later point passes an earlier one only when it is
    // higher by more than 1e-10.
    int32_t at = count;
    while (at > 0 && v[i] > v[out[at - 1]] + 1e-10) --at;
    // Four higher peaks are already held. Otherwise the lower ones move down a place, and the
    // fourth drops out if the list was full.
    if (at >= 4) continue;
    for (int32_t j = std::min(count, 3); j > at; --j) out[j] = out[j - 1];
    out[at] = i;
    count = std::min(count + 1, 4);
  }
  return count;
}

YColor AnalyzerCurve::ScaleColour(const uint32_t colours[5], float level) {
  // The strips use the sonogram's colour map.
  return Sonogram::MapColour(colours, level);
}

// The drawn curve asks for the drawer's adjustment; the peak labels and the strip use the colour
// without it.
YColor AnalyzerCurve::CurveColour(YDrawer& drawer, bool adjust) const {
  YColor colour = ComputeGraphColor(drawer.GetColor(ColorId), Color, AlphaFactor);
  if (adjust && (curveFlags & kAdjustColour) != 0) colour = drawer.AdjustColor(colour);
  if (AlphaOf(colour) < 1) colour = WithAlpha(colour, 1);
  return colour;
}

void AnalyzerCurve::Paint(YGraphEditor& editor, YDrawer& drawer) {
  // Normalize comes first, because the levels, the peaks and every drawing step are derived from
  // the normalised values.
  shaping.Normalize(values);
  ToDisplayLevels(values, levels, GetFloor());
  const YRect& plot = editor.PlotRect;
  const double x0 = editor.XStart.Get();
  const double x1 = editor.XEnd.Get();
  // Points per pixel over the visible range; the lower bound of 1 avoids dividing by zero in a
  // collapsed plot.
  ChooseSampler((x1 - x0) * kPoints / std::max(plot.right - plot.left + 1, 1));
  barsInUse = shaping.GetBarCount();
  // Labels and strip are left out in bar mode. The owner test is needed because DrawColourStrip
  // reads the owner's colours unchecked. Both are drawn before the curve, which therefore lies on
  // top.
  if (barsInUse < 1 && owner != nullptr) {
    const YColor colour = CurveColour(drawer, false);
    if (ShowsPeaks()) DrawPeakLabels(editor, drawer, colour);
    if (showColorValues || showColorValuesFill) DrawColourStrip(editor, drawer, AlphaOf(colour));
  }
  DrawCurve(editor, drawer);
}

void AnalyzerCurve::DrawPeakLabels(YGraphEditor& editor, YDrawer& drawer, YColor colour) {
  int32_t found[4];
  const int32_t count = FindPeaks(levels, found);
  const YRect& plot = editor.PlotRect;
  const double x0 = editor.XStart.Get();
  const double x1 = editor.XEnd.Get();
  const double y0 = editor.YStart.Get();
  const double y1 = editor.YEnd.Get();
  // The visible ranges are divisors further down, so an empty or NaN range ends here.
  if (!(std::fabs(x1 - x0) > 1e-12) || !(std::fabs(y1 - y0) > 1e-12)) return;
  const uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  // Black on light colours and white on dark ones, by weighted brightness: pure green comes to 149
  // and gets black, pure red to 76 and gets white.
  const YColor contrastBase =
      (r * 19595 + g * 38469 + b * 7471) / 65536 >= 128 ? 0x000000u : 0xFFFFFFu;
  YFont* font = drawer.GetFont(3);
  // From the lowest peak to the highest, so that the label of the strongest ends up on top where
  // they overlap.
  for (int32_t rank = count - 1; rank >= 0; --rank) {
    const int32_t at = found[rank];
    const double ym = std::exp(levels[at - 1]), y = std::exp(levels[at]),
                 yp = std::exp(levels[at + 1]);
    // A parabola through the peak and its neighbours gives the true top as an offset d in points.
    // For 1, 2 and 1.5, s is -1.5 and d is -0.5 / -3 = 0.17, towards the higher neighbour. A
    // nearly straight line has no top to find and gives 0.
    const double s = ym + yp - 2 * y;
    const double d = std::fabs(s / 2) < 1e-10 ? 0.0 : (ym - yp) / (2 * s);
    const double here = std::log10(DisplayPointFrequency(at));
    const double next = std::log10(DisplayPointFrequency(d >= 0 ? at + 1 : at - 1));
    // The offset is applied to the logarithm of the frequency, between this point and the
    // neighbour on the side d points to.
    const double lg = here + std::fabs(d) * (next - here);
    const double frequency = std::exp(lg * 2.302585092994046);
    if (frequency < 20.0 || frequency > 20000.0) continue;
    // Graph position 0 is 20 Hz and 1 is 20 kHz, three decades apart: 200 Hz lies at 1 / 3. The
    // constant is log10(20) / 3.
    const double px =
        plot.left + ((lg / 3 - 0.4336766652213271) - x0) * (plot.right - plot.left) / (x1 - x0);
    const double py = plot.bottom - (levels[at] - y0) * (plot.bottom - plot.top) / (y1 - y0);
    const YPoint point{Round(px), Round(py)};
    if (!editor.InPlot(point)) continue;
    YString text = FormatFrequency(frequency);
    text.Append(YString("\n"));
    text.Append(FormatNoteFromFrequency(frequency));
    YSize size;
    if (font != nullptr) size = font->GetTextSize(text);
    YRect box = editor.PlaceHintBox({point.x, point.y - 20},
                                    {size.width + 4, size.height + 4}, false, false);
    // A peak near the plot's top pushes the box down onto its own dot: the box then moves
    // beside the dot, to the right while it fits, else to the left.
    constexpr int32_t kDotRadius = 2;
    const int32_t gap = kDotRadius + drawer.ScaleX(3);
    if (point.x + kDotRadius >= box.left && point.x - kDotRadius <= box.right && point.y + kDotRadius >= box.top &&
        point.y - kDotRadius <= box.bottom) {
      const int32_t width = box.right - box.left;
      box.left = point.x + gap;
      if (box.left + width > plot.right) box.left = point.x - gap - width;
      box.right = box.left + width;
    }
    // Lower peaks fade: the ranks get 255, 224, 193 and 162, scaled by the curve's own alpha.
    const uint32_t rankAlpha = 255 - 31 * static_cast<uint32_t>(rank);
    const uint32_t alpha = ((AlphaOf(colour) + 1) * rankAlpha) >> 8;
    const YColor contrast = WithAlpha(contrastBase, alpha);
    drawer.FillCircle(point, kDotRadius, contrast, kBlend);
    // The leader line starts at the box's side at mid-height, runs level half the way to the dot
    // and then slants to it.
    const int32_t side = point.x < box.left ? box.left : box.right;
    const int32_t middle = (box.top + box.bottom) / 2;
    const YPen pen{contrast, 1, kBlend};
    drawer.LineToF({static_cast<float>(side), static_cast<float>(middle)}, pen);
    drawer.LineToF({static_cast<float>((side + point.x) / 2.0), static_cast<float>(middle)}, pen);
    drawer.LineToF({static_cast<float>(point.x), static_cast<float>(point.y)}, pen);
    drawer.EndLineToF();
    YColor textColour = contrast;
    YGraphEditor::DrawHintBox(drawer, text, textColour, WithAlpha(colour, alpha), font, box);
  }
}

void AnalyzerCurve::DrawColourStrip(YGraphEditor& editor, YDrawer& drawer, uint32_t curveAlpha) {
  const YRect& plot = editor.PlotRect;
  const int32_t h = drawer.ScaleY(10);
  // colorValueIndex stacks the strips of several curves upwards from the bottom. With a height of
  // 10 and index 1 the strip covers bottom - 20 to bottom - 10. In fill mode it reaches up to the
  // plot's top instead, at half the alpha.
  const int32_t lower = plot.bottom - h * colorValueIndex;
  const int32_t upper = showColorValuesFill ? plot.top - 1 : lower - h;
  const uint32_t s = showColorValuesFill ? curveAlpha >> 1 : curveAlpha;
  uint32_t scale[5];
  std::copy(owner->SonogramColors, owner->SonogramColors + 5, scale);
  const double x0 = editor.XStart.Get();
  const double x1 = editor.XEnd.Get();
  const int32_t span = plot.right - plot.left;
  for (int32_t x = plot.left; x <= plot.right; ++x) {
    // A plot one pixel wide shows the left edge of the range.
    const double position = span > 0 ? x0 + (x - plot.left) * (x1 - x0) / span : x0;
    const YColor blended = ScaleColour(scale, Sample(position));
    const YColor c = WithAlpha(blended, ((AlphaOf(blended) + 1) * s) >> 8);
    drawer.FillRectangle({x, upper, x, lower}, c, kBlend);
  }
}

void AnalyzerCurve::DrawCurve(YGraphEditor& editor, YDrawer& drawer) {
  YClipGuard guard(drawer, editor.PlotRect, true);
  if (guard.IsEmpty()) return;
  // The clip can be narrower than the plot, so only columns that will show are sampled.
  const YRect clip = drawer.GetClipRect();
  const YColor colour = CurveColour(drawer, true);
  const uint32_t w = std::max<uint32_t>(AlphaOf(colour), 1);
  const float factor = AlphaFactor;
  const uint32_t rainbowA = static_cast<uint32_t>(
      std::clamp(static_cast<double>(factor) * 255.0 * rainbowAlpha, 0.0, 255.0));
  const YGraphTransform& t = transform;
  const int32_t n = barsInUse;
  if (n >= 1) {
    const int32_t bottom = Round((t.OffsetY + fillBase) * t.ScaleY + t.OriginY);
    int32_t left = Trunc(t.OffsetX * t.ScaleX + t.OriginX);
    for (int32_t i = 1; i <= n; ++i) {
      // Each bar takes its level at the centre of its share of the range: with 4 bars, at 0.125,
      // 0.375, 0.625 and 0.875.
      const float v = Sample((i - 0.5) / n);
      const int32_t right = Trunc((static_cast<double>(i) / n + t.OffsetX) * t.ScaleX + t.OriginX);
      const int32_t top = Trunc((std::clamp(v, 0.0f, 1.0f) + t.OffsetY) * t.ScaleY + t.OriginY);
      YColor from = colour;
      YColor to = WithAlpha(colour, ((w + 1) * 100) >> 8);
      if (rainbowEnabled) {
        const YColor c = RainbowColour(static_cast<double>(i - 1) / n, rainbowA);
        const uint32_t a =
            std::min<uint32_t>(static_cast<uint32_t>(AlphaOf(c) * rainbowAlpha), 255);
        from = WithAlpha(c, a);
        to = WithAlpha(c, ((a + 1) * 100) >> 8);
      }
      if (right >= left)
        drawer.FillRectangleGradient({left, top, right, bottom}, from, to, 0, kBlend);
      // Both edges of a rectangle are painted, so stepping by 2 leaves one empty column between
      // bars. Where bars get too narrow for that, the check above skips those without any width.
      left = right + 2;
    }
    return;
  }
  points.Clear(false, false);
  basePoints.Clear(false, false);
  const bool interval = (curveFlags & kIntervalFill) != 0;
  const auto zeroY = static_cast<float>((0 + t.OffsetY) * t.ScaleY + t.OriginY);
  for (int32_t x = clip.left; x <= clip.right; ++x) {
    // The inverse of the transform used for drawing: it turns a pixel column back into a graph
    // position. Exactly one point is added per column, so points[i] belongs to clip.left + i,
    // which the rainbow fill relies on.
    const float v = Sample((x - t.OriginX) * t.UnitsPerPixelX - t.OffsetX);
    points.Add(
        {static_cast<float>(x),
         static_cast<float>((std::clamp(v, 0.0f, 1.0f) + t.OffsetY) * t.ScaleY + t.OriginY)});
    if (interval) basePoints.Add({static_cast<float>(x), zeroY});
  }
  if (fill > 1e-10f) {
    const YColor fillColour = WithAlpha(colour, static_cast<uint32_t>(std::min(w * fill, 255.0f)));
    if (interval) {
      drawer.PaintHorizontalIntervalGraph(points, basePoints, fillColour, kBlend, {0, 0});
    } else if (rainbowEnabled) {
      // The rainbow gives every column its own colour: one column at a time.
      const int32_t base = Round((t.OffsetY + fillBase) * t.ScaleY + t.OriginY);
      const double columns = std::max(clip.right - clip.left, 1);
      for (int32_t i = 0; i < points.count; ++i) {
        const YColor c = RainbowColour(i / columns, rainbowA);
        const YColor column =
            WithAlpha(c, static_cast<uint32_t>(std::min(AlphaOf(c) * fill, 255.0f)));
        const int32_t y = Round(points[i].y);
        // The curve can lie on either side of the base, so the edges are put in order.
        drawer.FillRectangle({clip.left + i, std::min(y, base), clip.left + i, std::max(y, base)},
                             column, kBlend);
      }
    } else {
      YGraphFill area(colour, colour);
      area.ScaleAlpha(fill);
      drawer.PaintHorizontalGraph(points, Round((t.OffsetY + fillBase) * t.ScaleY + t.OriginY),
                                  &area, kBlend, {0, 0});
    }
  }
  if (line > 1e-10f) {
    const YColor lineColour = WithAlpha(colour, static_cast<uint32_t>(std::min(line * w, 255.0f)));
    // A width of 1 is not scaled, so a hairline stays one pixel wide at any display scale.
    const int32_t width = lineWidth > 1 ? drawer.ScaleX(lineWidth) : lineWidth;
    drawer.PaintHorizontalPolyLine(points, YPen{lineColour, width, kBlend}, {0, 0});
  }
}
