// The signal generator's Harmonics mode (the additive render, the seeded harmonics generator
// and the conversion of a wave into harmonics), its custom sample and sample analysis, and
// the stored forms of both.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/yexception.h"
#include "core/yformatter.h"
#include "core/ykeywordtable.h"
#include "core/yrandom.h"
#include "core/yvalueformat.h"
#include "dsp/ypitchtracker.h"
#include "generator/ysignalgenerator.h"
#include "io/yarchive.h"
#include "io/yarchivefields.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"

namespace {

constexpr int32_t kN = YSignalGenerator::kTableSize;
constexpr int32_t kH = YSignalGenerator::kHarmonics;
constexpr double kTwoPi = 6.283185307179586;
// The position in this table is the DetectionMode value and the text is its stored form, so both
// the order and the wording belong to the file format.
const char* const kDetectionModes[3] = {"Quick", "Accurate by detection", "Accurate by pitch"};
// Indexed by a harmonic's nearest semitone above the fundamental, modulo 12: the octave scores 1,
// the fifth (index 7) 0.8 and the minor second 0.1.
const double kConsonance[12] = {1.0, 0.1, 0.6, 0.3, 0.3, 0.5, 0.15, 0.8, 0.15, 0.4, 0.45, 0.2};

// The harmonics generator's own random sequence, which depends on the seed only.
struct HarmonicsRandom {
  // The seed is converted to unsigned so that the products here and in Next wrap modulo 2^64 with
  // defined results, negative seeds included. Seeds 0 and -1 both start at x = 0, and the
  // increment in Next moves them on at the first draw.
  explicit HarmonicsRandom(int64_t seed) {
    const auto s = static_cast<uint64_t>(seed);
    x = 0xABCDEF12ull * s * (s + 1);
  }
  double Next() {
    x = 214013ull * x + 2531011ull;
    if (x == ~uint64_t{0}) x = 0;
    return static_cast<double>(x) * (1.0 / 18446744073709551616.0);
  }
  uint64_t x;
};

// YRandom's shared draws in the two forms the randomizer uses.
double Unipolar() {
  const uint32_t v = YRandom::Next();
  return v == YRandom::kLargestDraw ? 0.0 : v / 4294967296.0;
}
double Bipolar() {
  const uint32_t v = YRandom::Next();
  return v == YRandom::kLargestDraw ? -1.0 : v / 2147483648.0 - 1;
}

// The handler check, the pending check and the post happen under one YEventLock. While a
// notification is still queued no second one is added, so a burst of changes reaches the handlers
// as one event.
void PostSettingsChanged(YSignalGenerator& g) {
  YEventArgs args{nullptr, &g, nullptr};
  YEventLock lock;
  if (g.SettingsChanged.GetHandlerCount() > 0 && g.SettingsChanged.GetPendingCount() == 0) {
    g.SettingsChanged.Post(&GlobalEventQueue, &args);
  }
}

// A float array as the packed buffer value of a child element.
void SaveFloats(YXmlItem& item, const char* name, const float* values, int32_t count) {
  item.GetOrAddSubItem(YString::ConstructFromAscii(name))->SetBinaryValue(values, int64_t{count} * 4, true);
}

// Reads count floats leniently: what is missing, or a value that does not decode, is 0.
void LoadFloats(YXmlItem& item, const char* name, float* values, int32_t count) {
  try {
    item.GetOrAddSubItem(YString::ConstructFromAscii(name))->GetBinaryValue(values, int64_t{count} * 4, true, 2);
  } catch (const YException&) {
    std::fill(values, values + count, 0.0f);
  }
}

// Storing writes the value whatever it is. Loading leaves it unchanged when the attribute is
// missing, so the value held before the load serves as the default.
void StoreAlwaysDouble(YArchive& archive, const char* key, double& value) {
  const YHashedName name(YString::ConstructFromAscii(key));
  if (archive.IsStoring()) {
    SetDoubleAttribute(*archive.item, name, value);
  } else if (archive.item->HasAttribute(name)) {
    // GetAttribute takes no name: it depends on the HasAttribute call just before it, so keep the
    // two together with no other lookup on the item between them.
    value = archive.item->GetAttribute().ToDouble();
  }
}

void StoreAlwaysText(YArchive& archive, const char* key, YString& value) {
  const YHashedName name(YString::ConstructFromAscii(key));
  if (archive.IsStoring()) {
    SetTextAttribute(*archive.item, name, value);
  } else if (archive.item->HasAttribute(name)) {
    value = archive.item->GetAttributeText(name, YString());
  }
}

// Non-finite samples of a stored period would poison the normalisation and everything the
// wave modulates.
void ZeroNonFinite(float* x, int32_t n) {
  for (int32_t i = 0; i < n; ++i) x[i] = std::isfinite(x[i]) ? x[i] : 0.0f;
}

}  // namespace

// ---- the additive render ----

void YSignalGenerator::RenderHarmonics(float* out, const YHarmonicsSettings& settings) {
  // Lock is taken before the workspace lock, the same order as in ConvertTableToHarmonics. Code
  // that took them the other way round could deadlock with either.
  YLock guard(Lock, true, true);
  YLock scratch(&workspace_->Lock, true, true);
  // The spectrum is built in place in the output buffer. Only the pairs of harmonics 1 to count
  // are written below, so the rest, pair 0 included, must be zero before the inverse transform.
  std::fill(out, out + kN, 0.0f);
  const int32_t count = std::clamp(HarmonicCount, 1, kH);
  for (int32_t k = 1; k <= count; ++k) {
    // The stored magnitude is squared here, so a setting of 0.5 sounds at 0.25.
    // ConvertTableToHarmonics takes a square root to match; change the two together.
    const float m = settings.Magnitudes[k - 1] * settings.Magnitudes[k - 1];
    const float a = static_cast<float>(kTwoPi) * settings.Phases[k - 1];
    out[2 * k] = m * std::sin(a);
    out[2 * k + 1] = -m * std::cos(a);
  }
  workspace_->Fft.Inverse(out);
  float peak = 0;
  for (int32_t i = 0; i < kN; ++i) peak = std::max(peak, std::fabs(out[i]));
  float gain = 1;
  if (!Normalize) {
    // Without Normalize the gain is a fixed 4096, cut to 1 / peak when it would push the table
    // past 1: a peak of 0.0001 becomes 0.4096, a peak of 0.001 becomes 1. With Normalize a
    // practically silent table keeps gain 1, which avoids dividing by zero.
    gain = 4096 * peak <= 1 ? 4096.0f : 1 / peak;
  } else if (peak > 1e-10f) {
    gain = 1 / peak;
  }
  if (gain != 1) {
    for (int32_t i = 0; i < kN; ++i) out[i] *= gain;
  }
  if (Invert) {
    for (int32_t i = 0; i < kN; ++i) out[i] = -out[i];
  }
}

// ---- the harmonics generator ----

void YSignalGenerator::GenerateHarmonics(YHarmonicsSettings& b) {
  // Fills the magnitudes and phases of b in three stages: the sample's harmonics as a base if
  // there are any, the seeded generator mixed over them, then the post-processing steps in a fixed
  // order. The same settings, seed and sample harmonics give the same result, because the random
  // draws come from the local sequence alone.
  YLock guard(Lock, true, true);
  double G = 1;
  if (SampleAvailable) {
    if (SampleMagnitudes != nullptr) {
      std::copy(SampleMagnitudes, SampleMagnitudes + kH, b.Magnitudes);
      std::copy(SamplePhases, SamplePhases + kH, b.Phases);
    } else {
      std::fill(b.Magnitudes, b.Magnitudes + kH, 0.0f);
      std::fill(b.Phases, b.Phases + kH, 0.0f);
    }
    // G is the generator's share of the mix: 1 without a sample, and 0 at SampleRatio 1, where the
    // generator block is skipped and the sample's harmonics go straight to the post-processing.
    G = 1 - b.SampleRatio;
  }
  // The order of draws is part of what a seed means: one for the fundamental, then a phase and a
  // level draw per harmonic, then the noise. An added, dropped or reordered draw changes the sound
  // of stored seeds.
  HarmonicsRandom random(Seed);
  if (std::fabs(G) >= 1e-10) {
    double g[kH];
    g[0] = b.FundamentalMinimum + (1 - b.FundamentalMinimum) * random.Next();
    // The generator's own phase for the fundamental is 0, so only the sample's share remains and
    // no draw is used.
    b.Phases[0] = static_cast<float>((1 - G) * b.Phases[0]);
    const double H = b.Harmonicity;
    const double q = std::pow(1 - b.Fullness, 10);
    for (int32_t k = 0; k < kH - 1; ++k) {
      const int32_t n = k + 2;
      b.Phases[k + 1] = static_cast<float>((1 - G) * b.Phases[k + 1] + G * random.Next());
      // t is harmonic n's distance from the fundamental in semitones and d is twice its distance
      // from the nearest one, so detuned harmonics score lower. Harmonic 3: t = 19.02, index 7, w
      // about 0.8. Harmonic 7: t = 33.69, rounded to 34, index 10, d = -0.62, so w = 0.45 - 0.39,
      // about 0.06. The lower bound of 0 keeps the fractional powers below from getting a negative
      // base.
      const double t = 12 * std::log2(n);
      const double r = std::nearbyint(t);
      const double d = 2 * (t - r);
      const double w = std::max(0.0, kConsonance[static_cast<int32_t>(r) % 12] - d * d);
      double shaped;
      // The four branches join without a jump. Harmonicity 0 gives 1 for every harmonic, 0.5 gives
      // w and 1 gives w to the fifth power; on the negative side -0.5 gives 1 - w and -1 gives its
      // fifth power, which favours the dissonant harmonics.
      if (H >= 0.5) {
        shaped = std::pow(w, 8 * H - 3);
      } else if (H >= 0) {
        shaped = 2 * H * w + (1 - 2 * H);
      } else if (H > -0.5) {
        shaped = 2 * H * w + 1;
      } else {
        shaped = std::pow(1 - w, -3 - 8 * H);
      }
      // Fullness decides how many harmonics sound. At 1, q is 0 and f is the plain draw. At 0, q
      // is 1 and f is 1201 * draw - 1000, which is above 0 only for draws over about 0.833, so
      // roughly one harmonic in six remains, nearly always at full level.
      const double f = std::clamp(random.Next() * (1 + 1200 * q) - 1000 * q, 0.0, 1.0);
      const double x = (k + 1) / 256.0;
      // A positive slope favours the high harmonics and a negative one the low. The exponent is 0
      // at slope 0, which gives a flat 1, and 10 at either end, where a base of 0.5 falls to about
      // 0.001.
      const double base = b.Slope >= 0 ? x : 1 - x;
      const double l = std::pow(base, 10 * b.Slope * b.Slope);
      g[k + 1] = l * f * shaped;
    }
    for (int32_t k = 0; k < kH; ++k) {
      b.Magnitudes[k] = static_cast<float>(std::fabs(G - 1) < 1e-10 ? g[k] : (1 - G) * b.Magnitudes[k] + G * g[k]);
    }
  }
  float* M = b.Magnitudes;
  // The strongest harmonic is scaled to 1, because the steps below use thresholds and curves made
  // for the range 0 to 1. An all but silent set is left alone to avoid dividing by zero.
  const float largest = *std::max_element(M, M + kH);
  if (largest > 1e-10f) {
    for (int32_t k = 0; k < kH; ++k) M[k] /= largest;
  }
  bool processed = false;
  if (std::fabs(b.Sharpen) >= 1e-10) {
    // The exponent runs from 0.25 at Sharpen -1 to 4 at 1, so a magnitude of 0.5 becomes about
    // 0.84 or 0.06, while 0 and 1 stay put.
    const double e = std::exp2(2 * b.Sharpen);
    for (int32_t k = 0; k < kH; ++k) M[k] = static_cast<float>(std::pow(M[k], e));
    processed = true;
  }
  if (b.Noise > 0.00001) {
    // Starts at index 1, so the fundamental gets no noise.
    for (int32_t k = 1; k < kH; ++k) M[k] = static_cast<float>(std::clamp(M[k] + b.Noise * (2 * random.Next() - 1), 0.0, 1.0));
    processed = true;
  }
  if (b.Clean > 0.00001) {
    const auto v = static_cast<float>(b.Clean);
    for (int32_t k = 0; k < kH; ++k) {
      // Below 0.9 v a harmonic is removed, and from there to v it ramps up to meet the untouched
      // range without a step. With v = 0.5, 0.45 gives 0, 0.475 gives 0.25 and 0.5 stays 0.5.
      if (M[k] < v) M[k] = M[k] < 0.9f * v ? 0.0f : (M[k] - 0.9f * v) * 9.999998f;
    }
    processed = true;
  }
  if (b.Compress > 0.00001) {
    // Two straight lines that meet at (a, 1 - a) and keep 0 and 1 fixed, so quiet harmonics are
    // raised. At Compress 0.5, a is 0.2505 and a magnitude of that size becomes 0.7495. At
    // Compress 1, a is still 0.001, so the division by a holds.
    const auto a = static_cast<float>(0.5 - 0.499 * b.Compress);
    const float c = 1 - a;
    for (int32_t k = 0; k < kH; ++k) M[k] = M[k] < a ? M[k] * c / a : (M[k] - a) * a / c + c;
    processed = true;
  }
  if (b.Harmonize > 0.00001) {
    // Each harmonic adds fading copies of itself at its octaves: with Harmonize 0.5, harmonic 3 at
    // 0.8 adds 0.4 to harmonic 6 and 0.2 to harmonic 12. Going downwards matters, because copies
    // land only on harmonics already handled and are not copied again.
    for (int32_t k = 127; k >= 0; --k) {
      if (M[k] < 0.00001f) continue;
      double f = M[k];
      for (int32_t j = 2 * k + 2;; j *= 2) {
        f *= b.Harmonize;
        M[j - 1] = static_cast<float>(M[j - 1] + f);
        // j is a harmonic number, so stopping once it is above 128 keeps the next doubling from
        // passing 256, the end of the array.
        if (j > 128 || f < 0.00001) break;
      }
    }
    processed = true;
  }
  if (processed) {
    // Harmonize can add up to more than 1, so the range is restored once after all the steps.
    for (int32_t k = 0; k < kH; ++k) M[k] = std::clamp(M[k], 0.0f, 1.0f);
  }
}

// The inverse of RenderHarmonics: it transforms a wave of kN samples and writes kH magnitudes and
// phases. Whichever arrays the caller passes, it also switches the generator to Mode 1 with the
// full harmonic count, commits the settings and updates the table.
void YSignalGenerator::ConvertTableToHarmonics(const float* wave, float* magnitudes, float* phases) {
  float spectrum[kN];
  {
    YLock guard(Lock, true, true);
    YLock scratch(&workspace_->Lock, true, true);
    // Forward works in place, so it gets a copy and the caller's wave stays intact. The block ends
    // before CommitSettings and UpdateTable, so the locks taken here are released by then.
    std::copy(wave, wave + kN, spectrum);
    workspace_->Fft.Forward(spectrum);
  }
  double A[kH], P[kH];
  for (int32_t k = 1; k <= kH; ++k) {
    const double re = spectrum[2 * k], im = spectrum[2 * k + 1];
    A[k - 1] = std::sqrt(re * re + im * im);
    P[k - 1] = std::atan2(im, re);
  }
  // Both extremes are taken before the loop, which overwrites A as it goes.
  const double lo = *std::min_element(A, A + kH), hi = *std::max_element(A, A + kH);
  for (double& a : A) {
    if (Normalize) {
      if (hi - lo >= 1e-10) a = (a - lo) / (hi - lo);
    } else {
      a = std::clamp(a / 4096, 0.0, 1.0);
    }
    a = std::sqrt(a);
  }
  for (int32_t k = 0; k < kH; ++k) {
    magnitudes[k] = static_cast<float>(A[k]);
    // Undoes the quarter-turn shift of the render. Phase 0 is written there as (0, -m), whose
    // angle is -pi/2; adding 2.5 pi gives a full turn, which wraps to 0. The offset also keeps
    // fmod's argument positive. A result just short of a full turn counts as 0, and so does the
    // phase of a harmonic too weak to have a meaningful angle.
    double c = std::fmod(P[k] + 2.5 * M_PI, kTwoPi) / kTwoPi;
    if (A[k] <= 0.001 || c >= 0.99999) c = 0;
    phases[k] = static_cast<float>(c);
  }
  Mode = 1;
  HarmonicCount = kH;
  CommitSettings();
  UpdateTable();
}

void YSignalGenerator::ConvertToHarmonics() {
  if (Mode != 0) return;
  ConvertTableToHarmonics(Table, EditedHarmonics.Magnitudes, EditedHarmonics.Phases);
  CommitSettings();
  Mode = 1;
  CommitSettings();
  UpdateTable();
}

void YSignalGenerator::RandomizeHarmonicGenerator(double amount) {
  YHarmonicsSettings& h = EditedHarmonics;
  // A full amount draws every setting and the seed afresh. A smaller one shifts each setting by up
  // to that amount either way and keeps the seed, so the result is a variation on the same random
  // sequence.
  if (amount >= 0.9999999999) {
    // The square root leans towards harmonic sounds: a draw of 0.25 already gives 0, so three
    // quarters of the results are positive. The square used for Slope leans the other way, towards
    // falling spectra.
    h.Harmonicity = 2 * std::sqrt(Unipolar()) - 1;
    const double slope = Unipolar();
    h.Slope = 2 * slope * slope - 1;
    h.Fullness = Unipolar();
    h.FundamentalMinimum = std::sqrt(Unipolar());
    Seed = YRandom::Seed();
    h.Sharpen = Unipolar() <= 0.5 ? Bipolar() : -1;
    // Each of these effects is off in about half of the results, so that they do not all pile up
    // at once.
    for (double* v : {&h.Noise, &h.Clean, &h.Compress, &h.Harmonize, &h.SampleRatio}) *v = Unipolar() <= 0.5 ? Unipolar() : 0;
    return;
  }
  auto nudge = [amount](double& v, double lo, double hi) { v = std::clamp(v + Bipolar() * amount, lo, hi); };
  nudge(h.Harmonicity, -1, 1);
  nudge(h.Slope, -1, 1);
  nudge(h.Fullness, 0, 1);
  nudge(h.FundamentalMinimum, 0, 1);
  nudge(h.Sharpen, -1, 1);
  for (double* v : {&h.Noise, &h.Clean, &h.Compress, &h.Harmonize, &h.SampleRatio}) nudge(*v, 0, 1);
}

void YSignalGenerator::Randomize() {
  if (Mode != 1) return;
  RandomizeHarmonicGenerator(1.0);
  // The generator reads the settings just drawn from EditedHarmonics, and the commit comes last so
  // that it includes the arrays made from them.
  GenerateHarmonics(EditedHarmonics);
  CommitSettings();
}

// ---- the custom sample and the sample analysis ----

void YSignalGenerator::SetCustomSample(YSamples& sample) {
  if (!sample.HasFrames()) throw YException(YString(), YString("The specified sample is empty."), 0);
  // The caller's own sample is resampled to the table length. Only its first channel is used.
  sample.Resample(kN, true, false);
  float* const table = MakeCustomSampleTable();
  std::copy(sample.GetChannel(0), sample.GetChannel(0) + kN, table);
  // Must come before the peak search: an infinite sample would become the peak, and dividing by it
  // would wipe out the rest of the wave. Samples are only ever scaled down here, so a quiet wave
  // keeps its level.
  ZeroNonFinite(table, kN);
  float peak = 0;
  for (int32_t i = 0; i < kN; ++i) peak = std::max(peak, std::fabs(table[i]));
  if (peak > 1) {
    for (int32_t i = 0; i < kN; ++i) table[i] /= peak;
  }
  SampleLoaded = true;
  UpdatePending.store(1);
  HarmonicsPending.store(0);
  PostSettingsChanged(*this);
}

void YSignalGenerator::ClearCustomSample() {
  // Only the flag is cleared. The table stays allocated with its old contents, and
  // MakeCustomSampleTable returns it again for the next sample.
  SampleLoaded = false;
  UpdatePending.store(1);
  HarmonicsPending.store(0);
  PostSettingsChanged(*this);
}

// Linear stretch that puts the first and last samples of the period exactly on the ends of the
// table. A single sample is handled apart, since there is no pair to interpolate between.
void StretchPeriod(const float* s, int32_t length, float* out) {
  if (length == kN) {
    std::copy(s, s + kN, out);
    return;
  }
  if (length == 1) {
    std::fill(out, out + kN, s[0]);
    return;
  }
  out[0] = s[0];
  out[kN - 1] = s[length - 1];
  for (int32_t i = 1; i < kN - 1; ++i) {
    const float q = static_cast<float>(i) * static_cast<float>(length - 1) * 0.00012208521f;
    // The factor above is 1 / 8191 in single precision. Its rounding could carry q up to the last
    // sample, so m is limited to keep s[m + 1] inside the period.
    const auto m = std::min(static_cast<int32_t>(std::floor(q)), length - 2);
    out[i] = s[m] + (q - static_cast<float>(m)) * (s[m + 1] - s[m]);
  }
}

// Catmull-Rom interpolation over a period treated as a loop: neighbours past either end wrap
// around. With length 100 and q = 99.5 it reads samples 98, 99, 0 and 1. At a whole q the result
// is the sample itself.
void ResamplePeriodCubic(const float* s, int32_t length, float* out, double step) {
  for (int32_t i = 0; i < kN; ++i) {
    const double q = i * step;
    const auto m = static_cast<int64_t>(q);
    const auto t = static_cast<float>(q - static_cast<double>(m));
    auto at = [&](int64_t k) { return s[((k % length) + length) % length]; };
    const float a = at(m + length - 1), b = at(m), c = at(m + 1), d = at(m + 2);
    out[i] = ((2 * c + a + ((-5 * b - d) + ((d - a) + 3 * (b - c)) * t) * 0.5f) * t + (c - a) * 0.5f) * t + b;
  }
}

void YSignalGenerator::AnalyzeSample() {
  // Held for the whole analysis and taken again in MakeSampleHarmonics and
  // ConvertTableToHarmonics, so this relies on one thread being able to enter Lock repeatedly.
  YLock guard(Lock, true, true);
  const int32_t n = SourceSample.HasFrames() ? SourceSample.GetFrameCount() : 0;
  if (n < kN) {
    AnalysisMessage = YString("Sample was not loaded or is too short.");
    SampleAvailable = false;
    return;
  }
  // Leaves at least 16384 frames after the start when the sample has that many, else starts at 0.
  // With 20000 frames and position 0.5 the start is 3616, not 10000.
  const auto start = static_cast<int32_t>(
      std::max<int64_t>(0, std::min<int64_t>(static_cast<int64_t>(n * SamplePosition), n - 16384)));
  const float* x = SourceSample.GetChannel(0) + start;
  const int32_t A = n - start;
  const double r = SourceSample.GetSampleRate();
  YPitchTracker tracker;
  tracker.detector.minimumFrequency = 20;
  double f = 0;
  if (r >= 1) {
    // The frame size is the power of two nearest to about 85 ms. At 48000 Hz z is 4096 exactly; at
    // 32000 Hz it is 2731, closer to 2048 than to 4096, so 2048 is used.
    const double z = std::nearbyint(0.08533333333333333 * r);
    if (z >= 3) {
      double P = 1;
      while (P < z) P *= 2;
      tracker.frameSize = static_cast<int32_t>(std::fabs(P - z) < std::fabs(P / 2 - z) ? P : P / 2);
      tracker.Setup();
      tracker.detector.Configure(tracker.overlap, r, tracker.frameSize);
      tracker.Reset();
      // Feeds about one second, or what is left of the sample if that is shorter.
      const auto feed = static_cast<int32_t>(std::max<double>(kN, std::min<double>(std::nearbyint(r), A)));
      tracker.AddSamples(x, std::min(feed, A));
      f = tracker.detector.pitch;
    }
  }
  // Written as a negation so that a NaN pitch is refused too. f is still 0 here if the sample rate
  // was too low to run the tracker.
  if (!(f > 10)) {
    AnalysisMessage = YString("Unable to detect the sample pitch.");
    SampleAvailable = false;
    return;
  }
  // At least three samples, so that the crossing test never looks before the period.
  const auto p = std::max(3, static_cast<int32_t>(std::min(std::trunc(r / f), static_cast<double>(kN))));
  // Finds the first rising zero crossing. L, the level at that sample, is then what the signal
  // must rise through again for a period to end.
  int32_t k = 1;
  while (k < A && !(x[k - 1] < 0 && x[k] >= 0)) ++k;
  const float L = k < A ? x[k] : 0.0f;
  std::vector<float> acc(kN, 0.0f), tmp(kN);
  double w = SampleAveraging;
  int32_t c = 0;
  int32_t R = p - 2;
  // SampleAveraging is the number of periods to add up, and the last one may count in part: 2.5
  // gives the weights 1, 1 and 0.5. A remainder of 0.1 or less is ignored.
  while (w > 0.1) {
    if (static_cast<int64_t>(k) + p - 1 >= A) break;
    int32_t j = p;
    bool found = false;
    for (;; ++j) {
      if (j > p && static_cast<int64_t>(k) + j - 2 >= A - 1) break;
      // The search starts two samples short of the detected period. With p = 109 the first length
      // tried is 107, then 108 and so on until the signal rises through L.
      if (x[k + j - 3] < L && L <= x[k + j - 2]) {
        found = true;
        break;
      }
    }
    if (!found) {
      R = j - 2;
      break;
    }
    const int32_t len = j - 2;
    if (len < 1) break;
    const float* period = x + k;
    if (DetectionMode == 0) {
      StretchPeriod(period, len, tmp.data());
    } else if (DetectionMode == 1) {
      ResamplePeriodCubic(period, len, tmp.data(), static_cast<float>(len + L - 1) / 8191.0);
    } else {
      // Uses the detector's period rather than the length found. It can be fractional, as 48000 /
      // 440 = 109.09, and the part past the end of the period is read from its start by the wrap
      // in ResamplePeriodCubic.
      ResamplePeriodCubic(period, len, tmp.data(), (r / f) / 8191.0);
    }
    const double weight = w >= 1 ? 1.0 : w;
    for (int32_t i = 0; i < kN; ++i) acc[i] = static_cast<float>(acc[i] + weight * tmp[i]);
    k += len;
    ++c;
    w -= 1;
    R = len;
  }
  // acc holds a sum of periods, not a mean; scaling the peak to 1 makes the difference irrelevant.
  // A nearly silent sum is not amplified.
  float peak = 0;
  for (float v : acc) peak = std::max(peak, std::fabs(v));
  if (peak > 0.0001f) {
    for (float& v : acc) v /= peak;
  }
  PeriodSample.Setup(1, r, kN, false);
  std::copy(acc.begin(), acc.end(), PeriodSample.GetChannel(0));
  // Must run before the conversion: until then SampleMagnitudes and SamplePhases can be null, and
  // they are passed on as its output.
  MakeSampleHarmonics();
  ConvertTableToHarmonics(acc.data(), SampleMagnitudes, SamplePhases);
  // The numbers in braces refer to the argument order, so {4}, the note name, is filled by the
  // last Arg although it comes second in the text. The analyzed time is the last measured length
  // times the number of periods.
  AnalysisMessage = YFormatter(YString("Sample was analyzed successfully.\nDetected pitch {0} Hz ({4}), length of a period "
                                       "{1} samples ({2}), analyzed {3}"))
                        .ArgDouble(f)
                        .ArgInt(R)
                        .Arg(FormatTimeMs(R / r))
                        .Arg(FormatTimeMs(R * c / r))
                        .Arg(FormatNoteAndCents(f))
                        .GetText();
  SampleAvailable = true;
}

// ---- stored forms ----

void LoadFloatArray(const YXmlItem& item, float* values, int32_t count, const char* prefix, int32_t first) {
  // Reads numbered values such as X0, X1 and so on, each either from a child element's value
  // attribute or, without such a child, from an attribute of that name on the item itself.
  static const YHashedName kValue("value");
  for (int32_t i = 0; i < count; ++i) {
    YString name = YString::ConstructFromAscii(prefix);
    name.Append(YString::FromInteger(first + i));
    YString text;
    if (const YXmlItem* child = item.FindSubItem(name)) {
      child->GetRequiredAttribute(kValue);
      text = child->GetAttributeText(kValue, YString());
    } else {
      text = item.GetAttributeText(YHashedName(name), YString());
    }
    values[i] = text.IsEmpty() ? 0.0f : static_cast<float>(text.ToDouble());
  }
}

void YSignalGenerator::StoreHarmonics(YArchive& archive) {
  YXmlItem& item = *archive.item;
  YHarmonicsSettings& h = EditedHarmonics;
  const YHashedName countKey("Count");
  if (archive.IsStoring()) {
    // The count is handled first because it sets how many floats are written or read below. A load
    // changes only that many entries; those after them keep what they held.
    SetIntAttribute(item, countKey, HarmonicCount);
  } else if (item.HasAttribute(countKey)) {
    // The arrays hold 256 harmonics, and the render needs one at least.
    HarmonicCount = std::clamp(item.GetAttribute().ToInt(), 1, kH);
  }
  const int32_t count = std::clamp(HarmonicCount, 1, kH);
  if (archive.IsStoring()) {
    SaveFloats(item, "Magnitudes", h.Magnitudes, count);
    SaveFloats(item, "Phases", h.Phases, count);
  } else if (item.FindSubItem(YString("Magnitudes")) != nullptr) {
    LoadFloats(item, "Magnitudes", h.Magnitudes, count);
    LoadFloats(item, "Phases", h.Phases, count);
  } else {
    LoadFloatArray(item, h.Magnitudes, count, "X", 0);
    LoadFloatArray(item, h.Phases, count, "Y", 0);
  }
  if (!archive.IsStoring()) {
    ZeroNonFinite(h.Magnitudes, kH);
    ZeroNonFinite(h.Phases, kH);
  }
  ActiveHarmonics = EditedHarmonics;
}

// When loading with SampleAvailable set, the sample arrays are read with the current
// HarmonicCount, so StoreHarmonics has to have loaded the count beforehand.
void YSignalGenerator::StoreHarmonicGenerator(YArchive& archive) {
  YXmlItem& item = *archive.item;
  YHarmonicsSettings& h = EditedHarmonics;
  StoreAlwaysDouble(archive, "Harmonicity", h.Harmonicity);
  StoreAlwaysDouble(archive, "Slope", h.Slope);
  StoreAlwaysDouble(archive, "Fullness", h.Fullness);
  StoreAlwaysDouble(archive, "FundamentalMinimum", h.FundamentalMinimum);
  StoreAlwaysDouble(archive, "SampleRatio", h.SampleRatio);
  const YHashedName seed("Seed");
  if (archive.IsStoring()) {
    YVariant v;
    v.SetInt64(Seed);
    item.SetAttribute(seed, v);
  } else if (item.HasAttribute(seed)) {
    Seed = item.GetAttribute().ToInt64();
  }
  StoreAlwaysDouble(archive, "SamplePosition", SamplePosition);
  StoreDoubleAttribute(archive, "SampleAveraging", SampleAveraging, 1.0);
  if (archive.IsStoring()) {
    // Mode 2 is the default and is not written; on loading, a text not in the table gives 2.
    if (DetectionMode != 2) SetTextAttribute(item, "DetectionMode", kDetectionModes[std::clamp(DetectionMode, 0, 2)]);
  } else {
    static YKeywordTable<3> modes(kDetectionModes);
    const int32_t found = modes.Find(item.GetAttributeText(YHashedName("DetectionMode"), YString()));
    DetectionMode = found < 0 ? 2 : found;
  }
  StoreAlwaysText(archive, "SampleFilePath", SampleFilePath);
  StoreBoolAttribute(archive, "SampleAvailable", SampleAvailable, false);
  if (SampleAvailable) {
    const int32_t count = std::clamp(HarmonicCount, 1, kH);
    if (archive.IsStoring()) {
      // SampleAvailable can be set while the arrays do not exist. Zeros are stored then, which
      // matches how GenerateHarmonics treats that case.
      static const float kNone[kH] = {};
      SaveFloats(item, "SampleMagnitudes", SampleMagnitudes != nullptr ? SampleMagnitudes : kNone, count);
      SaveFloats(item, "SamplePhases", SamplePhases != nullptr ? SamplePhases : kNone, count);
    } else {
      MakeSampleHarmonics();
      LoadFloats(item, "SampleMagnitudes", SampleMagnitudes, count);
      LoadFloats(item, "SamplePhases", SamplePhases, count);
      ZeroNonFinite(SampleMagnitudes, kH);
      ZeroNonFinite(SamplePhases, kH);
    }
  }
  StoreDoubleAttribute(archive, "PostProcess.Sharpen", h.Sharpen, 0.0);
  StoreDoubleAttribute(archive, "PostProcess.Noise", h.Noise, 0.0);
  StoreDoubleAttribute(archive, "PostProcess.Clean", h.Clean, 0.0);
  StoreDoubleAttribute(archive, "PostProcess.Compress", h.Compress, 0.0);
  StoreDoubleAttribute(archive, "PostProcess.Harmonize", h.Harmonize, 0.0);
  ActiveHarmonics = EditedHarmonics;
}

void YSignalGenerator::StoreCustomSample(YArchive& archive) {
  YXmlItem& item = *archive.item;
  YShapeSettings& e = EditedSettings;
  static const YString kCustomSample("CustomSample");
  if (archive.IsStoring()) {
    if (!SampleLoaded) return;
    YXmlItem* child = item.GetOrAddSubItem(kCustomSample);
    SetDoubleAttribute(*child, "Depth", e.CustomSampleDepth);
    YSamples wrapped;
    float* channel = CustomSampleTable;
    // wrapped only borrows the table, which customSample_ owns. DetachChannels has to run before
    // wrapped is destroyed, so that the sample object no longer refers to memory it does not own.
    wrapped.AttachChannels(&channel, 1, kN, 0);
    YMemoryStream stream;
    wrapped.WriteFlac(stream);
    wrapped.DetachChannels();
    child->SetBinaryValue(stream.GetData(), stream.GetSize(), false);
    SetBoolAttribute(*child, "flac", true);
    return;
  }
  YXmlItem* child = item.FindSubItem(kCustomSample);
  if (child == nullptr) {
    SampleLoaded = false;
    e.CustomSampleDepth = 0;
    return;
  }
  float* const table = MakeCustomSampleTable();
  SampleLoaded = true;
  e.CustomSampleDepth = yxml::ReadDouble(*child, "Depth", e.CustomSampleDepth);
  // The presence of the flac attribute, not its value, selects the decoder. Without it the element
  // holds kN raw floats.
  if (child->HasAttribute(YHashedName("flac"))) {
    YMemoryStream stream;
    child->WriteValueToStream(stream, false);
    YSamples decoded;
    decoded.ReadFlac(stream, YSamples::kMaxFrames);
    // A period of another length is stretched to the table rather than dropped, so that the
    // next save does not write silence over the stored sample.
    if (decoded.HasFrames() && decoded.GetFrameCount() != kN) decoded.Resample(kN, true, false);
    if (decoded.HasFrames()) {
      std::copy(decoded.GetChannel(0), decoded.GetChannel(0) + kN, table);
    } else {
      std::fill(table, table + kN, 0.0f);
    }
  } else {
    child->GetBinaryValue(table, int64_t{kN} * 4, false, 0);
  }
  ZeroNonFinite(table, kN);
}

void YSignalGenerator::MakeSampleHarmonics() {
  if (SampleMagnitudes != nullptr) return;
  // Under the lock that a render reading them holds.
  YLock guard(Lock, true, true);
  // One zeroed block holds both arrays, magnitudes first and phases second, so a single owner
  // frees them together. Later calls return early, so the pointers stay the same.
  sampleHarmonics_ = std::make_unique<float[]>(2 * kH);
  SampleMagnitudes = sampleHarmonics_.get();
  SamplePhases = SampleMagnitudes + kH;
}

float* YSignalGenerator::MakeCustomSampleTable() {
  // Allocated once, zeroed, and then reused, so a pointer obtained here stays good across later
  // loads. The lock covers only the creation, not what callers write into the table.
  if (CustomSampleTable == nullptr) {
    YLock guard(Lock, true, true);
    customSample_ = std::make_unique<float[]>(kN);
    CustomSampleTable = customSample_.get();
  }
  return CustomSampleTable;
}
