/*
 * Turns a frame range of each channel into pixels. RenderWaveform holds the range to the buffer
 * and fills a Geometry, which maps time and value to pixels for both orientations. It then takes
 * one of three ways: a flat line for a single sample, DrawLines when there are fewer sample
 * intervals than time pixels, and DrawSpans otherwise. The channels are drawn one after the other
 * into the same bitmap, so a later one mixes with what the earlier ones left.
 */
#include "gui/graph/ywaveformrenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/yexception.h"
#include "core/yintlimits.h"
#include "generator/audio/ysamples.h"
#include "gui/image/ybitmap.h"
#include "gui/image/ysmoothline.h"

namespace {

// The single-precision thresholds below which the decibel scales show nothing.
constexpr float kThreshold80 = 0.0001f;
constexpr float kThreshold120 = 0.000001f;
// 20 / ln(10) / 80 and 20 / ln(10) / 120: the natural logarithm scaled to the fraction of the
// decibel range.
constexpr double kLog80 = 0.10857362047581297;
constexpr double kLog120 = 0.07238241365054197;
// Serves as the last byte of the line pen and as the alpha that weaker span pixels are given.
constexpr uint8_t kAlphaFloor = 240;

double Magnitude(float x) { return std::fabs(x); }
double Power(float x) { return static_cast<double>(x) * x; }
// The logarithm maps -80 dB to 0 and 0 dB to 1: an input of 0.01, which is -40 dB, gives 0.5. The
// threshold also keeps zero away from the logarithm.
double Decibels80(float x) {
  const float m = std::fabs(x);
  return m >= kThreshold80 ? std::log(static_cast<double>(m)) * kLog80 + 1.0 : 0.0;
}
// Works like Decibels80 over 120 dB: an input of 0.001, which is -60 dB, gives 0.5.
double Decibels120(float x) {
  const float m = std::fabs(x);
  return m >= kThreshold120 ? std::log(static_cast<double>(m)) * kLog120 + 1.0 : 0.0;
}
double Bipolar(float x) { return x; }

// A pixel coordinate from a double, truncated toward zero; a range of zero width or a value
// out of reach must not turn into an undefined conversion.
int32_t Truncate(double v) {
  if (std::isnan(v)) return 0;
  if (v >= double{kInt32Max}) return std::numeric_limits<int32_t>::max();
  if (v <= double{kInt32Min}) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Lets the drawing code work with a time and an amplitude coordinate alone; At and Start turn
// these into x and y for the orientation in use.
struct Geometry {
  bool vertical;
  int32_t width;
  int32_t height;
  int32_t timeSize;       // T
  int32_t amplitudeSize;  // A
  double ymax;
  // With 200 amplitude pixels for -1..1 the factor is 100, so the value 0.5 lands on (1 - 0.5) *
  // 100 = 50.
  double factor;  // A / (ymax - ymin)
  YWaveformScaleFunction f;

  // The result is not clipped: values outside the view give coordinates outside the bitmap, and
  // ymin itself lands on A, one past the last pixel.
  int32_t Amplitude(double v) const { return Truncate((ymax - v) * factor); }
  YPoint At(int32_t t, int32_t a) const { return vertical ? YPoint{a, t} : YPoint{t, a}; }
  YPoint Start() const { return vertical ? YPoint{width / 2, height - 1} : YPoint{0, height / 2}; }
};

void Pen(uint32_t colour, uint8_t pen[5]) {
  for (int32_t i = 0; i < 4; ++i) pen[i] = static_cast<uint8_t>(colour >> (8 * i));
  pen[4] = kAlphaFloor;
}

void DrawLines(const YSamples& samples, YBitmap& bitmap, const Geometry& g, int32_t first,
               int32_t n, uint32_t colour0, uint32_t colour1) {
  // The n intervals join n + 1 samples, so the loop below includes k = n. With n = 4 and 100 time
  // pixels the points lie at 0, 25, 50, 75 and 100.
  const double step = 1.0 / n;
  const double t = g.timeSize;
  for (int32_t c = 0; c < samples.GetChannelCount(); ++c) {
    uint8_t pen[5];
    Pen((c & 1) != 0 ? colour1 : colour0, pen);
    const float* channel = samples.GetChannel(c) + first;
    // The first stroke of a channel runs from the middle of the amplitude axis to its first
    // sample.
    bitmap.currentPoint = g.Start();
    for (int32_t k = 0; k <= n; ++k) {
      const int32_t time = Truncate((g.vertical ? n - k : k) * t * step);
      const YPoint point = g.At(time, g.Amplitude(g.f(channel[k])));
      if (point.x == bitmap.currentPoint.x && point.y == bitmap.currentPoint.y) continue;
      DrawSmoothLine(bitmap, bitmap.currentPoint, point, pen);
      bitmap.currentPoint = point;
    }
  }
}

// Colours the pixels a0..a1 of one time position. An untouched pixel takes the prepared colour; a
// drawn one keeps its alpha while its colour bytes move towards the mean of old and new. An old
// byte of 200 under a new 100 becomes 150 at alpha 255 and 174 at alpha 128.
void PaintSpan(YBitmap& bitmap, const Geometry& g, int32_t time, int32_t a0, int32_t a1,
               uint32_t colour, uint32_t prepared, uint32_t alpha) {
  const uint32_t beta = 255 - alpha;
  for (int32_t a = a0; a <= a1; ++a) {
    const YPoint p = g.At(time, a);
    uint32_t& px = bitmap.PixelAt(p.x, p.y);
    uint32_t result = prepared;
    if ((px >> 24) != 0) {
      result = px & 0xFF000000u;
      for (int32_t shift = 0; shift < 24; shift += 8) {
        const uint32_t k = (colour >> shift) & 0xFF;
        uint32_t v = (px >> shift) & 0xFF;
        const uint32_t m = (k + v) >> 1;
        if (alpha == 255) {
          v = m;
        } else if (alpha != 0) {
          v = (v * beta + m * alpha) >> 8;
        }
        result |= v << shift;
      }
    }
    // Raising a low alpha to 240 also makes the pixel count as drawn when the next channel reaches
    // it.
    if ((result >> 24) < 241) result = (result & 0xFFFFFFu) | (uint32_t{kAlphaFloor} << 24);
    px = result;
  }
}

void DrawSpans(const YSamples& samples, YBitmap& bitmap, const Geometry& g, int32_t first,
               int32_t n, int32_t scale, uint32_t colour0, uint32_t colour1) {
  const YRect& clip = bitmap.GetClip();
  const int32_t clipTime0 = g.vertical ? clip.top : clip.left;
  const int32_t clipTime1 = g.vertical ? clip.bottom : clip.right;
  const int32_t clipAmplitude0 = g.vertical ? clip.left : clip.top;
  const int32_t clipAmplitude1 = g.vertical ? clip.right : clip.bottom;
  const int64_t count = int64_t{n} + 1;
  for (int32_t c = 0; c < samples.GetChannelCount(); ++c) {
    const uint32_t colour = (c & 1) != 0 ? colour1 : colour0;
    const uint32_t alpha = ((colour >> 24) * 255 + 255) >> 8;
    const uint32_t prepared = (colour & 0xFFFFFFu) | (alpha << 24);
    const float* channel = samples.GetChannel(c) + first;
    // Starting at zero makes the first span of a channel reach the zero level.
    float previousLo = 0.0f;
    float previousHi = 0.0f;
    for (int32_t p = 0; p < g.timeSize; ++p) {
      // Neighbouring pixels share a boundary, so each sample falls into one pixel: 10 samples on 4
      // pixels split at 0, 2, 5, 7 and 10. The 64-bit count keeps the product from overflowing in
      // long buffers.
      const int64_t begin = p * count / g.timeSize;
      const int64_t end = (p + 1) * count / g.timeSize;
      float lo = 0.0f;
      float hi = 0.0f;
      if (end > begin) {
        const auto [low, high] = std::minmax_element(channel + begin, channel + end);
        lo = std::max(*low, -1.0f);
        hi = std::min(*high, 1.0f);
      }
      // Neighbouring spans always touch, so steep flanks stay closed.
      hi = std::max(hi, previousLo);
      lo = std::min(lo, previousHi);
      // The widened limits are kept, not the measured ones: after a span of -0.2..0.1, samples of
      // 0.4..0.6 give 0.1..0.6.
      previousLo = lo;
      previousHi = hi;
      int32_t a0;
      int32_t a1;
      // On the scales without a sign, a span that crosses zero has 0 as its smallest value. It is
      // drawn from the far edge up to the larger magnitude, so -0.8..0.3 reaches f(0.8).
      if (scale != 0 && lo < 0.0f && hi > 0.0f) {
        a0 = g.amplitudeSize - 1;
        a1 = g.Amplitude(g.f(std::max(-lo, hi)));
      } else {
        a0 = g.Amplitude(g.f(lo));
        a1 = g.Amplitude(g.f(hi));
      }
      // Larger values have smaller coordinates, so the ends usually arrive in reverse order; the
      // scales without a sign reverse them again for negative samples.
      if (a0 > a1) std::swap(a0, a1);
      a0 = std::max(a0, clipAmplitude0);
      a1 = std::min(a1, clipAmplitude1);
      const int32_t time = g.vertical ? g.height - 1 - p : p;
      if (time < clipTime0 || time > clipTime1 || a0 > a1) continue;
      PaintSpan(bitmap, g, time, a0, a1, colour, prepared, alpha);
    }
  }
}

}  // namespace

const YWaveformScaleFunction WaveformAmplitudeScales[4] = {Magnitude, Power, Decibels80,
                                                           Decibels120};

void RenderWaveform(const YSamples& samples, YBitmap& bitmap, bool vertical, int32_t first,
                    int32_t last, double ymin, double ymax, uint32_t colour0, uint32_t colour1,
                    int32_t scale) {
  const int32_t width = bitmap.GetWidth();
  const int32_t height = bitmap.GetHeight();
  if (width <= 0 || height <= 0 || bitmap.GetPixels() == nullptr) {
    ThrowYException("Bitmap is not initialized.", 0);
  }
  const int32_t frames = samples.GetFrameCount();
  if (!samples.HasFrames()) return;
  // Callers hold the range to the buffer; one that does not still reads no foreign memory.
  first = std::max(first, 0);
  last = std::min(last, frames - 1);
  Geometry g;
  g.vertical = vertical;
  g.width = width;
  g.height = height;
  g.timeSize = vertical ? height : width;
  g.amplitudeSize = vertical ? width : height;
  g.ymax = ymax;
  // Equal ymin and ymax give an infinite factor; Truncate then yields an end of the int32 range,
  // or 0 for a NaN.
  g.factor = g.amplitudeSize / (ymax - ymin);
  g.f = scale >= 1 && scale <= 4 ? WaveformAmplitudeScales[scale - 1] : Bipolar;
  // Counts intervals, not samples: frames 10 to 14 give n = 4 for five samples.
  const int64_t n = int64_t{last} - first;
  if (n < 0) {
    bitmap.currentPoint = g.Start();
    return;
  }
  if (n == 0) {
    // One sample has no time extent: a flat line across the whole time axis at its level,
    // vertically as horizontally.
    for (int32_t c = 0; c < samples.GetChannelCount(); ++c) {
      uint8_t pen[5];
      Pen((c & 1) != 0 ? colour1 : colour0, pen);
      const int32_t a = g.Amplitude(g.f(samples.GetChannel(c)[first]));
      DrawSmoothLine(bitmap, g.At(0, a), g.At(g.timeSize, a), pen);
    }
    return;
  }
  // On 800 time pixels, 799 intervals are drawn as lines and 800 as spans, so DrawSpans has at
  // least one sample for each pixel.
  if (n < g.timeSize) {
    DrawLines(samples, bitmap, g, first, static_cast<int32_t>(n), colour0, colour1);
  } else {
    DrawSpans(samples, bitmap, g, first, static_cast<int32_t>(n), scale, colour0, colour1);
  }
}
