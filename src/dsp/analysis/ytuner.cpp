/*
 * Finds the pitch of a signal, either as one note or as the deviation of several strings sounding
 * together. For strings, each spectrum is reduced to peaks, the strong peaks become candidates,
 * and every string in turn looks for a series of harmonics among them and marks those it takes.
 * Setting the sample rate sizes the arrays first, and spectra that don't fit them are ignored.
 * String results go out through relaxed atomics, each a value of its own with no order between
 * them.
 */
#include "dsp/analysis/ytuner.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "dsp/yblockmath.h"

namespace {

const char* const kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// These two ratios bound the search at one semitone either side of a string: 110 Hz is looked for
// between about 103.8 and 116.5 Hz.
constexpr double kSemitoneDown = 0.943874313;
constexpr double kSemitoneUp = 1.059463094;
constexpr double kStabilitySemitones = 0.1;
constexpr float kQuietPeak = 10.0f;

}  // namespace

// Rounds to the nearest power of two, a tie going to the lower one: 6000 gives 4096, and 3 gives
// 2. Values below 3 are only rounded, with 0 as the minimum, and the cap of 2^30 keeps the result
// within int32_t.
int32_t TunerFrameLength(double wanted) {
  const double rounded = std::nearbyint(wanted);
  if (!(rounded >= 3.0)) return static_cast<int32_t>(std::max(rounded, 0.0));
  const int64_t l = static_cast<int64_t>(std::min(rounded, 1073741824.0));
  int64_t p = 1;
  while (p < l) p <<= 1;
  const int64_t h = p / 2;
  return static_cast<int32_t>(std::llabs(p - l) < std::llabs(h - l) ? p : h);
}

// ---- single pitch ----

YTunerPitchTracker::YTunerPitchTracker() {
  overlap = 0.8;
  detector.stabilityTime = 0.1;
  detector.UpdateFrameCount();
  detector.response = 0.75;
  detector.UpdateSmoothing();
  detector.levelThreshold = 0.001;
  detector.harmonics = 8;
}

// The negated test refuses NaN too. The lock keeps Feed out while the frame is resized; at 44100
// Hz the wanted 15052.8 samples become 16384.
void YTunerPitchTracker::SetSampleRate(double rate) {
  if (!(rate >= 1.0)) return;
  YLock guard(&tunerLock, true, true);
  const double wanted = rate / 48000 * (settings->HighAccuracy ? 4096 : 16384);
  const int32_t n = TunerFrameLength(wanted);
  detector.sampleRate = rate;
  if (n != frameSize) {
    frameSize = n;
    Setup();
  }
  detector.Configure(overlap, rate, n);
  YOverlapFrame::Reset();
}

// Samples are dropped while another thread holds the lock, so the feeding thread doesn't wait for
// it.
void YTunerPitchTracker::Feed(const float* samples, int32_t count) {
  YTryLock guard(&tunerLock);
  if (guard.IsHeld()) AddSamples(samples, count);
}

bool YTunerPitchTracker::GetNote(double& frequency, double& deviation, YString& name) {
  double f;
  {
    YLock guard(&tunerLock, true, true);
    f = detector.pitch;
  }
  frequency = f;
  const double base = settings->BaseFrequency;
  if (!(f > 0.0) || !(base > 0.0)) return false;
  // The factor is 12 / ln 2, which gives semitones from the base. As 1269 is 12 * 105 + 9, the
  // base itself becomes "A" with octave 105 - 101 = 4; 450 Hz over a base of 440 gives 1269.39, so
  // "A4" with a deviation of 0.39.
  const double x = std::log(f / base) * 17.31234049066756 + 1269;
  // 1269 lifts every audible note well above 0; a value outside that room is no note.
  if (!std::isfinite(x) || x < 0.0 || x > 2500.0) return false;
  const int32_t n = static_cast<int32_t>(std::nearbyint(x));
  deviation = x - n;
  name = YString::ConstructFromAscii(kNoteNames[n % 12]);
  name.Append(YString::FromInteger(n / 12 - 101));
  return true;
}

// ---- strings ----

YTuner::YTuner() { overlap = 0.875; }

YTuner::~YTuner() { detector.Free(); }

// OnSpectrum reads these stored frequencies, so a change of notes or base frequency takes effect
// only after this call. Note 69 is the base, 40 gives 82.4 Hz at 440, and the -1 of a negative
// note makes the search skip that string.
void YTuner::UpdateNoteFrequencies() {
  for (int32_t i = 0; i < kStrings; ++i) {
    const int32_t note = settings->Note[i];
    stringFrequency[i] = note < 0 ? -1.0 : settings->BaseFrequency * std::exp2((note - 69) / 12.0);
  }
}

void YTuner::SetSampleRate(double rate) {
  if (!(rate >= 1.0)) return;
  sampleRate = rate;
  const int32_t n = TunerFrameLength(0.3413333333333333 * rate);
  if (n != frameSize) {
    frameSize = n;
    Setup();
  }
  YOverlapFrame::Setup();
  YOverlapFrame::Reset();
  detector.minimumFrequency = 20.0;
  detector.maximumFrequency = 20000.0;
  detector.productPasses = 0;
  detector.Setup(overlap, rate, n);
  peaks.SetCapacity(std::max(n / 2, 1));
}

void YTuner::ClearFound() {
  for (auto& f : found) f.store(0, std::memory_order_relaxed);
}

// Tries each candidate in the window as harmonic d and expects harmonic m at m * fc / d, so 330 Hz
// as the third expects 110 and 220. A harmonic with no candidate near enough rejects the series;
// among those loud enough, the smallest summed relative deviation wins. best is indexed by
// harmonic number from 1 and is written only on success.
bool YTuner::SearchString(int32_t d, int32_t k, double lower, double upper, double floor,
                          bool anyUse, int32_t* best) {
  double bestDeviation = 1.7e308;
  bool accepted = false;
  int32_t list[YTunerSettings::kMaximumHarmonics + 1];
  const double maxDeviation = settings->MaxHarmonicDeviation;
  for (int32_t c = 0; c < candidateCount_; ++c) {
    const double fc = candidates_[c].frequency;
    if (fc >= upper) break;
    if (fc < lower || (!anyUse && candidates_[c].used)) continue;
    list[d] = c;
    double levelSum = candidates_[c].level;
    double deviationSum = 0.0;
    bool ok = true;
    for (int32_t m = 1; m <= k && ok; ++m) {
      if (m == d) continue;
      const double t = m * fc / d;
      int32_t nearest = -1;
      double nearestWeighted = 1.7e308;
      double nearestDistance = 1.7e308;
      for (int32_t e = 0; e < candidateCount_; ++e) {
        const double distance = std::fabs(candidates_[e].frequency - t);
        // Peaks taken by earlier strings count as twice as far away, so a free peak is preferred,
        // but the limit below uses the true distance.
        const double weighted = candidates_[e].used ? 2 * distance : distance;
        if (weighted < nearestWeighted) {
          nearestWeighted = weighted;
          nearestDistance = distance;
          nearest = e;
        }
        if (candidates_[e].frequency > t) break;
      }
      if (nearest < 0 || nearestDistance >= maxDeviation * t) {
        ok = false;
        break;
      }
      list[m] = nearest;
      deviationSum += nearestWeighted / t;
      levelSum += candidates_[nearest].level;
    }
    if (ok && levelSum >= floor && deviationSum < bestDeviation) {
      bestDeviation = deviationSum;
      std::copy(list, list + k + 1, best);
      accepted = true;
    }
  }
  return accepted;
}

void YTuner::OnSpectrum(int32_t n, float* spectrum) {
  const int32_t half = n / 2;
  // Guards against spectra larger than the arrays sized in SetSampleRate.
  if (half < 5 || detector.magnitude.count < half || peaks.capacity < half) return;
  detector.AnalyzeSpectrum(spectrum, 1, half);
  const float* magnitude = detector.magnitude.data;
  const double* frequency = detector.frequency.data;
  peakCount = FindSpectralPeaks(magnitude, half, peaks.data, nullptr, half);
  float largest = 0.0f;
  for (int32_t i = 0; i < peakCount; ++i) largest = std::max(largest, magnitude[peaks.data[i]]);
  if (peakCount == 0 || largest < kQuietPeak) {
    ClearFound();
    return;
  }
  const double threshold = settings->LevelThreshold * largest;
  candidateCount_ = 0;
  for (int32_t i = 0; i < peakCount && candidateCount_ < kMaximumCandidates; ++i) {
    const int32_t bin = peaks.data[i];
    if (magnitude[bin] < threshold) continue;
    candidates_[candidateCount_++] = {frequency[bin],
                                      std::max(static_cast<double>(magnitude[bin]) / largest, 1e-10),
                                      false};
  }
  // Loaded settings are clamped already; the engine holds K to its arrays all the same.
  const int32_t k = std::clamp(settings->HarmonicCount, YTunerSettings::kMinimumHarmonics,
                               YTunerSettings::kMaximumHarmonics);
  if (candidateCount_ < k) {
    ClearFound();
    return;
  }
  // Levels are relative to the largest peak, so their sum must reach k times the wanted average.
  const double floor = k * settings->MinAverageLevel;
  for (int32_t l = 0; l < kStrings; ++l) {
    const double f = stringFrequency[l];
    if (!(f > 0.0)) continue;
    const int32_t d = l < 3 ? 1 : k;
    const double lower = d * f * kSemitoneDown;
    const double upper = d * f * kSemitoneUp;
    int32_t best[YTunerSettings::kMaximumHarmonics + 1];
    bool accepted = SearchString(d, k, lower, upper, floor, false, best);
    // A second search admits anchors already used, since strings can share a harmonic.
    if (!accepted) accepted = SearchString(d, k, lower, upper, floor, true, best);
    if (!accepted) {
      found[l].store(0, std::memory_order_relaxed);
      continue;
    }
    found[l].store(1, std::memory_order_relaxed);
    double estimates[YTunerSettings::kMaximumHarmonics];
    for (int32_t m = 1; m <= k; ++m) {
      // Each harmonic gives its own estimate in semitones: a second harmonic at 221 Hz for a 110
      // Hz string gives 12 * log2(110.5 / 110), about 0.08.
      estimates[m - 1] = 12.0 * std::log2(candidates_[best[m]].frequency / m / f);
    }
    std::sort(estimates, estimates + k);
    const double centre = estimates[(k + 1) / 2];
    // The shown value changes only when two successive finds agree within a tenth of a semitone,
    // so a single jump leaves the old reading.
    if (std::fabs(centre - lastDeviation[l]) < kStabilitySemitones) {
      shownDeviation[l].store(centre, std::memory_order_relaxed);
    }
    lastDeviation[l] = centre;
    for (int32_t m = 1; m <= k; ++m) candidates_[best[m]].used = true;
  }
}

namespace {
#include "dsp/kernels/ypeak_groups.h"

}  // namespace

// A peak is strictly above two neighbours on each side, so plateaus yield none and the outer two
// bins at each end are excluded. Once the limit is reached, peaks at higher bins are left out.
int32_t FindSpectralPeaks(const float* m, int32_t count, int32_t* peaks, int32_t* valleys,
                          int32_t maximumPeaks) {
  const int32_t limit = std::min(maximumPeaks, count);
  if (count < 5) {
    if (valleys != nullptr) valleys[0] = count;
    return 0;
  }
  int32_t found = 0;
  // Four bins are tested at once and their peaks written in one store, the count advanced by
  // as many: a branch per bin, which noise mispredicts half of the time, cost more than the
  // rest together, and a branch per peak among the four still a good share.
  const int32_t last = count - 3;
  int32_t j = 2;
  // Tests bins at to at + 3 and reads from at - 2 to at + 5, so at + 3 may not exceed last.
  const auto peakBits = [m](int32_t at) {
    const __m128 v = _mm_loadu_ps(m + at);
    const __m128 inner = _mm_and_ps(_mm_cmpgt_ps(v, _mm_loadu_ps(m + at - 1)), _mm_cmpgt_ps(v, _mm_loadu_ps(m + at + 1)));
    const __m128 outer = _mm_and_ps(_mm_cmpgt_ps(v, _mm_loadu_ps(m + at - 2)), _mm_cmpgt_ps(v, _mm_loadu_ps(m + at + 2)));
    return _mm_movemask_ps(_mm_and_ps(inner, outer));
  };
  // Two peaks lie three bins apart at least (each is above the other where they are closer),
  // so at most j / 3 lie below bin j, and up to bin 3 (limit - 4) every group of four has room
  // below the limit without a check of the count.
  const int32_t unchecked = static_cast<int32_t>(std::min<int64_t>(last - 2, 3 * (int64_t{limit} - 4) + 1));
  if (unchecked > j) {
    found = PeakGroups(peaks, m, j, unchecked);
    // Groups cover four bins each, so the advance rounds up to a multiple of four: 5 bins advance
    // j by 8.
    j += (unchecked - j + 3) & ~3;
  }
  for (; j + 3 <= last && found + 4 <= limit; j += 4) {
    const int32_t bits = peakBits(j);
    const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(kPeakLanes.order[bits]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(peaks + found), _mm_add_epi32(order, _mm_set1_epi32(j)));
    found += kPeakLanes.count[bits];
  }
  for (; j + 3 <= last && found < limit; j += 4) {
    // With fewer than four free entries the peaks are stored singly; bits & (bits - 1) clears the
    // lowest set bit.
    for (int32_t bits = peakBits(j); bits != 0 && found < limit; bits &= bits - 1) {
      peaks[found++] = j + __builtin_ctz(static_cast<unsigned>(bits));
    }
  }
  for (; j <= last && found < limit; ++j) {
    const float v = m[j];
    if (v > m[j - 1] && v > m[j + 1] && v > m[j - 2] && v > m[j + 2]) peaks[found++] = j;
  }
  if (valleys != nullptr) PeakValleys(valleys, m, peaks, found, count);
  return found;
}

void SmoothSpectrum(const float* source, float* target, int32_t count, double sampleRate) {
  if (count < 1) return;
  std::copy(source, source + count, target);
  // Fewer bins make t larger and the decay per bin faster, which keeps the width in Hz steady. At
  // 48000 Hz, 1024 bins give t = 1 and coefficients near 0.7, 0.5 and 0.3.
  const double t = sampleRate * 0.021333333333333333 / count;
  const float coefficients[3] = {static_cast<float>(std::exp2(-0.5145731728297583 * t)),
                                 static_cast<float>(std::exp2(-t)),
                                 static_cast<float>(std::exp2(-1.7369655941662063 * t))};
  for (const float a : coefficients) {
    float s = 0.0f;
    for (int32_t i = count - 1; i >= 0; --i) {
      s = target[i] + a * (s - target[i]);
      target[i] = s;
    }
    s = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
      // Unlike the downward pass, this one scales a flat spectrum by a / (1 - a). At t = 1 the
      // three factors, 7/3, 1 and 3/7, cancel out.
      s = a * (s + target[i]);
      target[i] = s;
    }
  }
}
