#include "dsp/ypitchdetector.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/yintlimits.h"
#include "dsp/yblockmath.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A double turned into an int32 without leaving the range: NaN gives 0, values beyond the
// range give its ends. Settings come from owners and may be anything.
int32_t SaturateToInt(double value) {
  if (!(value == value)) return 0;
  if (value <= double{kInt32Min}) return std::numeric_limits<int32_t>::min();
  if (value >= double{kInt32Max}) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

// n entries, all zero; the capacity becomes the fitted capacity of n (the next power of two
// once n is 3 or more), so a smaller size gives memory back.
template <typename Array>
void SizeArray(Array& array, int32_t n) {
  if (n < 0) n = 0;
  array.SetCountZeroed(n);
}

// The first index of the largest of n values (0 for none) and that value. NaN never wins,
// so one bad bin cannot capture the search; with no number at all the value is -infinity.
template <typename T>
int32_t FirstMaximum(const T* values, int32_t n, double* maximum) {
  double best = -std::numeric_limits<double>::infinity();
  int32_t index = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (values[i] > best) {
      best = values[i];
      index = i;
    }
  }
  if (maximum != nullptr) *maximum = best;
  return index;
}

template <typename T>
double Maximum(const T* values, int32_t n) {
  double best = -std::numeric_limits<double>::infinity();
  FirstMaximum(values, n, &best);
  return best;
}

int32_t ClampBin(int32_t i, int32_t lo, int32_t hi) { return i < lo ? lo : (i > hi ? hi : i); }

// Climbs from i to a local maximum of m between lo and hi (exclusive ends stop the walk).
// Each step goes to a strictly larger magnitude, so no bin is visited twice; the step bound
// only matters when NaN magnitudes make the comparisons inconsistent.
int32_t HillClimb(const float* m, int32_t i, int32_t lo, int32_t hi) {
  int32_t steps = hi - lo + 1;
  while (lo < i && i < hi && steps-- > 0) {
    if (m[i + 1] <= m[i - 1]) {
      if (m[i - 1] <= m[i]) break;
      --i;
    } else {
      if (m[i + 1] <= m[i]) break;
      ++i;
    }
  }
  return i;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Set-up

void YPitchDetector::Configure(double overlapValue, double rate, int32_t n) {
  if (n < 0) n = 0;
  overlap = overlapValue;
  sampleRate = rate;
  fftSize = n;
  seedBin = -1;
  keptSamples = OverlapKeptSamples(n, overlapValue);
  overlapFraction = n > 0 ? static_cast<double>(keptSamples) / n : 0.0;
  hopFraction = 1.0 - overlapValue;
  phaseAdvance = n > 0 ? kTwoPi - kTwoPi * keptSamples / n : 0.0;
  binWidth = n > 0 ? rate / n : 0.0;
  binsPerHz = rate != 0.0 ? n / rate : 0.0;

  const int32_t half = n / 2;
  SizeArray(magnitude, half);
  SizeArray(phase, half);
  SizeArray(work, half);
  SizeArray(frequency, half);
  SizeArray(previousPhase, half);
  peak = 0.0f;

  analysedFrames = 0;
  acceptedBin = -1;
  pitch = -1.0;
  candidate = 0.0;
  countdown = 0;
  UpdateFrameCount();
  UpdateSmoothing();
  UpdateBinRange();
}

void YPitchDetector::Setup(double overlapValue, double rate, int32_t n) {
  Setup(overlapValue, rate, n, 4, 2, true);
}

void YPitchDetector::Setup(double overlapValue, double rate, int32_t n, int32_t doubles, int32_t floats,
                           bool integers) {
  Configure(overlapValue, rate, n);
  const int32_t half = fftSize / 2;
  for (int32_t i = 0; i < 4; ++i) SizeArray(extraDoubles[i], i < doubles ? half : 0);
  for (int32_t i = 0; i < 2; ++i) SizeArray(extraFloats[i], i < floats ? half : 0);
  SizeArray(extraIntegers, integers ? half : 0);
}

void YPitchDetector::UpdateFrameCount() {
  const int32_t hop = GetHop();
  if (!(sampleRate >= 1.0) || fftSize <= 0 || hop <= 0) return;
  stabilityFrames = SaturateToInt(std::rint(stabilityTime * sampleRate / hop));
}

void YPitchDetector::UpdateSmoothing() {
  if (!(sampleRate >= 1.0)) return;
  const double s = response;
  if (s + 1e-10 < 1.0) {
    slewLimit = GetHop() * (20.0 * s * s * s * s + 0.01) / sampleRate;
    if (stabilityFrames > 0) slewLimit *= stabilityFrames;
    slewingOn = 1;
  } else {
    slewingOn = 0;
  }
}

void YPitchDetector::UpdateBinRange() {
  if (!(sampleRate >= 1.0)) return;
  const int32_t last = fftSize / 2 - 1;
  lowBin = std::max(
      0, std::min(last, SaturateToInt(std::floor(minimumFrequency * fftSize / sampleRate))));
  highBin = std::max(
      lowBin, std::min(last, SaturateToInt(std::ceil(fftSize * maximumFrequency / sampleRate))));
}

void YPitchDetector::FreeFrameBuffers() {
  magnitude.Free();
  phase.Free();
  work.Free();
  frequency.Free();
  previousPhase.Free();
  fft.Release();
}

void YPitchDetector::Free() {
  for (YDoubleArray& array : extraDoubles) array.Free();
  for (YFloatArray& array : extraFloats) array.Free();
  extraIntegers.Free();
  FreeFrameBuffers();
}

// ---------------------------------------------------------------------------------------
// Per frame

namespace {

// N/2 when every per-frame array has that many entries, else 0 (not configured, or freed):
// the per-frame operations then do nothing.
int32_t FrameBins(const YPitchDetector& d) {
  const int32_t half = d.fftSize > 0 ? d.fftSize / 2 : 0;
  if (d.magnitude.count < half || d.phase.count < half || d.work.count < half ||
      d.frequency.count < half || d.previousPhase.count < half) {
    return 0;
  }
  return half;
}

}  // namespace

void YPitchDetector::AnalyzeSpectrum(const float* spectrum, int32_t firstBin, int32_t endBin) {
  const int32_t half = FrameBins(*this);
  if (spectrum == nullptr || half < 1) return;

  float* ph = phase.data;
  float* m = magnitude.data;
  // The peak comes with the magnitudes, before the harmonic products change them.
  peak = BinAnglesMagnitudes(ph, m, spectrum, half);

  // The phase step beyond the one the bin's own frequency explains moves the estimate off the
  // bin centre; a hop of H samples resolves deviations up to N / (2H) bins.
  const int32_t first = std::max(firstBin, 0);
  const int32_t end = std::min(endBin, half);
  if (end > first) {
    BinFrequencies(frequency.data + first, previousPhase.data + first, ph + first, end - first, first, phaseAdvance,
                   binWidth);
  }
  if (analysedFrames < 2) ++analysedFrames;

  // Each pass folds bins 2k and 2k+1 onto bin k, so a fundamental gains from its octave; the
  // products are scaled back to the frame's peak. Working upwards in place is safe: bin k is
  // written only after every pass value that reads it (bins k/2 and k) is formed. Products are
  // formed in double so that loud frames cannot overflow before the scaling.
  const int32_t passes = std::clamp(productPasses, 0, 31);
  for (int32_t i = 1; i <= passes; ++i) {
    const int32_t u = half >> i;
    if (u == 0) break;
    double most = 0.0;
    for (int32_t k = 0; k < u; ++k) {
      const double product = (static_cast<double>(m[2 * k]) + m[2 * k + 1]) * m[k];
      if (product > most) most = product;
    }
    const double scale = static_cast<double>(peak) / std::max(most, 1e-10);
    for (int32_t k = 0; k < u; ++k) {
      m[k] = static_cast<float>((static_cast<double>(m[2 * k]) + m[2 * k + 1]) * m[k] * scale);
    }
  }
  if (passes > 0) std::fill(m + (half >> passes), m + half, 0.0f);
}

void YPitchDetector::FindPitch() {
  const int32_t half = FrameBins(*this);
  if (half < 1) return;
  if (levelThreshold > 1e-20 && peak < levelThreshold * half) return;
  // The first frame after Configure had no earlier phases to measure its frequencies from.
  if (analysedFrames == 1) return;

  // A range left from another frame size is brought inside this one.
  const int32_t lo = ClampBin(lowBin, 0, half - 1);
  const int32_t hi = ClampBin(highBin, lo, half - 1);
  int32_t b;
  switch (mode) {
    case kModePeakWalk:
      b = seedValid != 0 ? PeakWalk(lo, hi) : HarmonicSearch(lo, hi);
      break;
    case kModeHarmonicSearch:
      b = HarmonicSearch(lo, hi);
      break;
    case kModePlainMaximum:
      b = hi <= lo ? lo - 1 : lo + FirstMaximum(magnitude.data + lo, hi - lo, nullptr);
      break;
    default:
      return;
  }
  if (b <= 0 || b >= half) return;
  const double f = frequency[b];
  if (!(minimumFrequency <= f && f <= maximumFrequency)) return;
  // A tone with fewer than two periods in the frame sits within two bins of DC: its peak
  // merges with its mirror image below DC and with its own second harmonic, and no bin's
  // phase step tells its frequency. Such a candidate is no pitch rather than a wrong one.
  if (f < 2.0 * binWidth) return;
  // The two searches end on a peak (the walk climbs to one, the harmonic search moves its bin
  // up to one), and the peak of a resolved partial is the bin nearest to it. A peak whose
  // phase step puts its partial most of a bin away is made of partials that the frame does
  // not resolve, or is the slope of a peak outside the range, read as an alias. The plain
  // maximum takes the strongest bin as it finds it.
  if (mode != kModePlainMaximum && std::fabs(f * binsPerHz - b) > 0.75) return;

  if (stabilityFrames < 1) {
    AcceptPitch(b);
    return;
  }
  if (f < 0.8 * candidate || f > 1.25 * candidate) {
    // A jump restarts the count; the new candidate is not published in this frame.
    candidate = f;
    countdown = stabilityFrames;
    return;
  }
  const int32_t before = countdown;
  countdown -= 1;
  if (before < 2) {
    AcceptPitch(b);
    candidate = f;
    countdown = stabilityFrames;
  } else {
    candidate = f;
  }
}

int32_t YPitchDetector::PeakWalk(int32_t lo, int32_t hi) {
  const int32_t half = FrameBins(*this);
  if (half < 1) return -1;
  lo = ClampBin(lo, 0, half - 1);
  const int32_t top = ClampBin(std::min(hi, half - 1), lo, half - 1);
  const float* m = magnitude.data;
  int32_t i = ClampBin(HillClimb(m, seedBin, lo, top), lo, top);

  // A seed on an upper partial of a high voice: when the octave is more than 30 dB
  // stronger, the walk continues from there.
  if (i < half / 2 && frequency[i] >= 500.0 &&
      static_cast<double>(m[i]) < 0.0316 * static_cast<double>(m[2 * i])) {
    i = ClampBin(HillClimb(m, 2 * i, lo, top), lo, top);
  }
  seedBin = i;
  return i;
}

int32_t YPitchDetector::HarmonicSearch(int32_t lo, int32_t hi) {
  const int32_t half = FrameBins(*this);
  if (fftSize < 2 || half < 1) return -1;
  const float* m = magnitude.data;
  float* w = work.data;
  std::copy(m, m + half, w);
  if (!(Maximum(w, half) >= 1.0)) return -1;
  lo = ClampBin(lo, 0, half - 1);
  hi = ClampBin(hi, lo, half - 1);

  int32_t start = lo;
  if (hi > lo) {
    double strongest = 0.0;
    const int32_t k = lo + FirstMaximum(w + lo, hi - lo, &strongest);
    if (k > lo) {
      const double t = 0.01 * w[k];
      const double below = k == lo + 1 ? strongest : Maximum(w + lo, k - 1 - lo);
      if (below >= t) {
        // Something within 40 dB lies below the strongest bin: it may be the fundamental.
        // Weak bins between are dropped, and every bin from the lowest candidate up is
        // weighted by its second and third harmonics.
        int32_t k2 = k;
        for (int32_t j = k - 1; j > lo; --j) {
          if (w[j] < t) {
            w[j] = 0.0f;
          } else {
            k2 = j;
          }
        }
        for (int32_t i = k2; 2 * i < half - 2; ++i) w[i] *= m[2 * i] + m[2 * i + 1];
        int32_t i = k2;
        for (; 3 * i < half - 3; ++i) w[i] *= m[3 * i] + m[3 * i + 1] + m[3 * i + 2];
        std::fill(w + i, w + half, 0.0f);
        start = k2;
      }
    }
  }

  const int32_t r = hi <= start ? start - 1 : start + FirstMaximum(w + start, hi - start, nullptr);
  int32_t result = -1;
  if (r > lo) {
    // Prefer a sub-harmonic that holds at least a tenth of the winner: the octave, then the
    // twelfth, then the double octave, each taking over from the one before.
    result = r;
    if (r > 3) {
      const double t2 = 0.1 * w[r];
      const auto test = [&](int32_t base, int32_t fallback) {
        if (w[base] >= t2) return base;
        if (w[base + 1] >= t2) return base + 1;
        if (w[base - 1] >= t2) return base - 1;
        return fallback;
      };
      result = test(r / 2, r);
      if (r >= 6) result = test(r / 3, result);
      if (r >= 8) result = test(r / 4, result);
    }
    // The products can crown a bin on the slope of a peak: for a pure tone a bin two below
    // the peak still holds more than 1 % of it, and the bins at twice its index lie on the
    // peak, so it outweighs the peak itself. A bin's phase step gives the frequency of its
    // partial only within one bin of it (half a turn per hop of half a frame), and the slope
    // bin reports the tone two bins low. The result moves to the top of the peak it lies on;
    // that top may be outside the range, and the range check then rejects it instead of
    // taking an alias read on the slope.
    result = HillClimb(m, result, 0, half - 1);
  }
  seedBin = result;
  return result;
}

void YPitchDetector::AcceptPitch(int32_t b) {
  const int32_t half = FrameBins(*this);
  if (b < 0 || b >= half) return;
  double f = frequency[b];
  if (f >= 1.0 && harmonics > 0) {
    const float* m = magnitude.data;
    const double weakest = 0.1 * static_cast<double>(m[b]);
    YArray<double, 8> values;
    values.Add(f);
    for (int32_t n = 2; n <= harmonics; ++n) {
      const int64_t j = int64_t{n} * b;
      if (j >= half - 4) break;
      if (static_cast<double>(m[j]) < weakest) continue;
      const double e = frequency[j] / n;
      if (std::fabs(e / f - 1.0) < 0.1) values.Add(e);
    }
    if (values.count >= 3) {
      std::sort(values.begin(), values.end());
      f = values[values.count / 2];
    }
  }
  acceptedBin = b;

  if (slewingOn == 0 || pitch < 1.0) {
    pitch = f;
  } else if (f >= 1.0) {
    const double current = std::log10(pitch);
    const double wanted = std::log10(f);
    pitch = std::pow(10.0, std::max(current - slewLimit, std::min(wanted, current + slewLimit)));
  }
}
