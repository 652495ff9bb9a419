/*
 * Converts spectrum bins to logarithmically spaced display points. SetRange fixes the frequencies,
 * Setup turns them into fractional bin positions and finds where interpolation gives way to
 * aggregation, and Map applies that layout to each spectrum. Setup must come before Map, also
 * after a direct call of SetRange that changed the range.
 */
#include "dsp/analysis/ylogfrequencymapper.h"

#include <algorithm>
#include <cmath>

#include "dsp/analysis/yanalysisarrays.h"

namespace {
constexpr double kTolerance = 1e-10;
constexpr double kLn10 = 2.302585092994046;
}  // namespace

void LogFrequencyMapper::SetRange(int32_t c, double fmin, double fmax) {
  if (c == count && std::fabs(fmin - minimum) < kTolerance &&
      std::fabs(fmax - maximum) < kTolerance) {
    return;
  }
  count = std::max(c, 0);
  minimum = fmin;
  maximum = fmax;
  // A new range always sends Setup on to the positions.
  fftSize = 0;
  logMinimum = std::log10(fmin);
  logMaximum = std::log10(fmax);
  const double d = logMaximum - logMinimum;
  pointsPerDecade = count / d;
  yanalysis::GrowTo(frequency, count);
  // Both ends are included: four points from 20 to 20000 Hz have a step of 1 and land on 20, 200,
  // 2000 and 20000. Both limits must be positive and differ.
  const double step = count > 1 ? d / (count - 1) : 0.0;
  for (int32_t i = 0; i < count; ++i) {
    frequency[i] = static_cast<float>(std::exp((logMinimum + i * step) * kLn10));
  }
}

void LogFrequencyMapper::Setup(int32_t n, int32_t c, double rate, double fmin, double fmax) {
  SetRange(c, fmin, fmax);
  if (n == fftSize && std::fabs(rate - sampleRate) < kTolerance) return;
  fftSize = n;
  sampleRate = rate;
  yanalysis::GrowTo(position, count);
  // Staying 1 Hz below Nyquist keeps positions under n / 2. At 48000 Hz with n = 4096, 1000 Hz
  // sits at bin 85.33.
  const double limit = rate / 2 - 1;
  for (int32_t i = 0; i < count; ++i) {
    position[i] = static_cast<float>(std::min<double>(frequency[i], limit) * n / rate);
  }
  interpolated = count;
  for (int32_t i = 1; i < count; ++i) {
    if (position[i] > position[i - 1] + 1) {
      interpolated = i;
      break;
    }
  }
  const int32_t last = interpolated < count ? interpolated : count - 1;
  // A last position of 85.33 gives 87 bins, 0 to 86, enough for the upper neighbour of bin 85.
  const int32_t k = count > 0 ? static_cast<int32_t>(position[last]) + 2 : 0;
  binsNeeded = std::min(n / 2, k);
}

void LogFrequencyMapper::Map(const float* bins, float* out, bool peaks, bool linear,
                             float* work) const {
  const int32_t k = binsNeeded;
  for (int32_t i = 0; i < k; ++i) {
    work[i] = linear ? bins[i] : std::log(bins[i] + 1e-15f);
  }
  for (int32_t i = 0; i < interpolated; ++i) {
    const float p = position[i];
    const int32_t b = static_cast<int32_t>(p);
    const float t = p - static_cast<float>(b);
    // Positions are clamped below Nyquist and K covers the last interpolated one, so b + 1
    // is always in the work copy; the guard keeps a degenerate set-up (N/2 < 2) in range.
    const int32_t b1 = std::min(b + 1, k - 1);
    if (b < 0 || b1 < 0) {
      out[i] = 0.0f;
      continue;
    }
    const float y0 = work[b];
    const float y1 = work[b1];
    float v;
    if (b > 0 && b < k - 2) {
      const float ym = work[b - 1];
      const float y2 = work[b + 2];
      const bool peak0 = y0 > ym && y0 > y1;
      const bool peak1 = y1 > y0 && y1 > y2;
      if (peak0 || peak1) {
        v = y0 + t * (0.5f * (y1 - ym) +
                      t * (2 * y1 + ym - 2.5f * y0 - 0.5f * y2 +
                           0.5f * t * (3 * (y0 - y1) + y2 - ym)));
      } else {
        v = y0 + t * (y1 - y0);
      }
    } else {
      v = y0 + t * (y1 - y0);
    }
    out[i] = linear ? v : std::exp(v);
  }
  const int32_t half = fftSize / 2;
  for (int32_t i = std::max(interpolated, 1); i < count; ++i) {
    const int32_t u = static_cast<int32_t>(position[i - 1]);
    // The bins from u up to but not including v belong to this point: positions 10.4 and 13.2
    // cover bins 10, 11 and 12, and the next point starts at 13.
    const int32_t v = std::min(static_cast<int32_t>(position[i]), half);
    if (v <= u) {
      // A point that covers no whole bin ends the usable range.
      std::fill(out + i, out + count, 0.0f);
      return;
    }
    if (peaks) {
      float m = bins[u];
      for (int32_t j = u + 1; j < v; ++j) m = std::max(m, bins[j]);
      out[i] = m;
    } else {
      double s = 0.0;
      for (int32_t j = u; j < v; ++j) s += bins[j];
      out[i] = static_cast<float>(s / (v - u));
    }
  }
}
