/*
 * Shifts pitch by moving each spectral peak, with the bins around it, to a new position in the
 * spectrum. For each frame OnSpectrum analyses the bins, finds the peak regions and the envelope,
 * clears the frame and lets ShiftSpectrum write the result into it. Phases carries the output
 * phase of each bin between frames. YAlgorithmPitch::Update must run before audio is processed: it
 * sets the frame size, then the rate, then sizes the phase arrays.
 */
#include "algorithm/yalgorithmpitch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "algorithm/yalgorithmcomb.h"
#include "algorithm/yalgorithmsettings.h"
#include "dsp/ypitchtracker.h"
#include "dsp/yscratchbuffer.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// Takes off whole turns: 2.5 pi gives trunc(3.5 / 2) = 1 turn and leaves 0.5 pi. Negative angles
// are treated as the mirror image.
double WrapToPi(double theta) {
  if (theta > 0) return theta - kTwoPi * std::trunc((theta / kPi + 1) / 2);
  return theta + kTwoPi * std::trunc((-theta / kPi + 1) / 2);
}

// The shifter's own peak regions: they end where the outer slopes stop falling instead of at
// the first and last bin, so a peak moves with only the bins of its own lobe; and its envelope
// is one pair of passes about 200 Hz wide.
int32_t FindPeakRegions(const float* m, int32_t bins, int32_t* peaks, int32_t* bounds,
                        int32_t limit) {
  int32_t count = 0;
  for (int32_t k = 2; k + 2 < bins && count < limit; ++k) {
    // A peak must be strictly above two neighbours on each side, so two peaks are at least three
    // bins apart and the valley search below has bins to look at.
    if (m[k] > m[k - 1] && m[k] > m[k + 1] && m[k] > m[k - 2] && m[k] > m[k + 2]) {
      peaks[count++] = k;
    }
  }
  if (count == 0) return 0;
  int32_t lo = peaks[0];
  while (lo > 0 && m[lo - 1] < m[lo]) --lo;
  bounds[0] = lo;
  for (int32_t i = 0; i + 1 < count; ++i) {
    int32_t lowest = peaks[i] + 1;
    for (int32_t k = lowest + 1; k < peaks[i + 1]; ++k) {
      if (m[k] < m[lowest]) lowest = k;
    }
    // Region i covers bounds[i] up to but not including bounds[i + 1], and the lowest bin between
    // two peaks belongs to the upper one. With peaks at 10 and 20 and the minimum at 14, the
    // second region starts at 14. For count peaks, count + 1 bounds are written.
    bounds[i + 1] = lowest;
  }
  int32_t hi = peaks[count - 1];
  while (hi + 1 < bins && m[hi + 1] < m[hi]) ++hi;
  bounds[count] = hi + 1;
  return count;
}

void SmoothEnvelope(const float* magnitudes, float* output, int32_t bins, double rate) {
  if (bins < 1) return;
  const double binHz = rate / (2.0 * bins);
  // At 48 kHz with 512 bins a bin is 46.875 Hz wide and k is about 0.79. The second pass runs
  // downwards over the first one's output, which cancels the upward lag of the first.
  const double k = std::exp(-binHz / 200.0);
  double y = magnitudes[0];
  for (int32_t i = 0; i < bins; ++i) {
    y = k * y + (1 - k) * magnitudes[i];
    output[i] = static_cast<float>(y);
  }
  y = output[bins - 1];
  for (int32_t i = bins - 1; i >= 0; --i) {
    y = k * y + (1 - k) * output[i];
    output[i] = static_cast<float>(y);
  }
}

}  // namespace

// ---- YSpectralPitchShifter ----

YSpectralPitchShifter::YSpectralPitchShifter() {
  overlap = 0.75;
  synthesisWindow = true;
}

void YSpectralPitchShifter::SetSampleRate(double sampleRate) {
  rate = sampleRate;
  // frameSize must be set by now, and rate is stored first because Reset configures the detector
  // with it.
  Recalculate();
  Detector.Configure(0.75, rate, frameSize);
  Reset();
  // With pitch search on every frame runs the autocorrelation: plan its transform and put a
  // block of its length into the pool here, so that the audio thread neither plans nor
  // allocates.
  const int32_t m = PitchSearch ? AutocorrelationLength(frameSize) : 0;
  if (m > 0) {
    Detector.fft.SetSize(m);
    Detector.fft.AllocateWorkBuffer();
    YScratchBufferGuard warm(m * static_cast<int32_t>(sizeof(float)));
  }
}

void YSpectralPitchShifter::Reset() {
  YSpectralFilter::Reset();
  if (frameSize > 0) Detector.Configure(0.75, rate, frameSize);
}

void YSpectralPitchShifter::ResizePhases(int32_t n) {
  const int32_t h = std::max(n / 2, 0);
  Phases.count = 0;
  Phases.SetCapacity(h);
  for (int32_t i = 0; i < h; ++i) Phases.Add(0.0);
  for (YFloatArray* a : {&newMagnitude, &envelope}) {
    a->count = 0;
    EnsureScratch(*a, h);
  }
  phaseScratch.SetCapacity(h);
  phaseScratch.count = h;
  peaks.SetCapacity(h + 1);
  peaks.count = h + 1;
  // One entry more than the h + 1 bounds that h peaks would need.
  bounds.SetCapacity(h + 2);
  bounds.count = h + 2;
  Restart = false;
  BelowOne = false;
}

void YSpectralPitchShifter::ClearSpectrum(float* frame) const {
  std::memset(frame, 0, static_cast<size_t>(frameSize) * sizeof(float));
}

void YSpectralPitchShifter::OnFrame(int32_t n, float* frame) {
  if (!PitchSearch) return;
  YPitchDetector& d = Detector;
  const int32_t period = AutocorrelationPeriod(n, frame, d.seedBin, d.fft);
  // The bin frequencies are those of the previous frame's analysis.
  if (d.seedBin > 0 && d.seedBin < d.frequency.count && d.frequency[d.seedBin] >= 500.0) {
    d.seedValid = 0;
    d.seedBin = -1;
  } else {
    d.seedValid = period > 0 ? 1 : 0;
  }
}

void YSpectralPitchShifter::OnSpectrum(int32_t n, float* frame) {
  const int32_t h = n / 2;
  // Gives silence while the arrays do not fit the frame, as after YAlgorithmPitch::Reset has freed
  // the phases and before the next Update sizes them.
  if (Phases.count != h || Detector.fftSize != n) {
    ClearSpectrum(frame);
    return;
  }
  Detector.AnalyzeSpectrum(frame, 1, h);
  peakCount = FindPeakRegions(Detector.magnitude.data, h, peaks.data, bounds.data, h);
  SmoothEnvelope(Detector.magnitude.data, envelope.data, h, rate);
  // Cleared after the analysis has read the frame and before ShiftSpectrum, which adds to what is
  // there.
  ClearSpectrum(frame);
  ShiftSpectrum(frame);
}

void YSpectralPitchShifter::ShiftSpectrum(float* frame) {
  const int32_t n = frameSize;
  const int32_t h = n / 2;
  const double a = PitchRatio;
  const double c = FormantAmount;
  const double x = FormantRatio;
  const bool envelopeForm = std::fabs(c) >= 1e-10 || std::fabs(x - 1) >= 1e-10;
  const double binHz = rate / n;
  const double binsPerHz = n / rate;
  const double phaseStep = Detector.phaseAdvance;
  const float* M = Detector.magnitude.data;
  const float* P = Detector.phase.data;
  const double* F = Detector.frequency.data;
  const float* E = envelope.data;
  float* newMag = newMagnitude.data;
  std::fill(newMag, newMag + h, 0.0f);
  BelowOne = a < 1;
  double* target = Phases.data;
  // When shifting down, new phases go to a copy, so each peak still reads last frame's phase even
  // where an earlier peak has already written. Bins that no region reaches keep their old phase.
  if (BelowOne) {
    std::memcpy(phaseScratch.data, Phases.data, static_cast<size_t>(h) * sizeof(double));
    target = phaseScratch.data;
  }
  // After a frame with a peak below 1, the next louder one starts from phase 0 instead of
  // continuing the phases from before the gap.
  if (Detector.peak < 1) {
    Restart = true;
  } else if (Restart) {
    std::fill(Phases.data, Phases.data + h, 0.0);
    Restart = false;
  }
  for (int32_t i = 0; i < peakCount; ++i) {
    const int32_t p = peaks[i];
    int32_t lo = bounds[i];
    int32_t hi = bounds[i + 1];
    if (p * a < 1) break;
    const int32_t t = static_cast<int32_t>(std::nearbyint(p * a));
    if (hi + t - p > h) break;
    if (hi + t - p <= 0) continue;
    const double f = F[p];
    int32_t first;
    // Shifting down narrows the region by the ratio, so that neighbouring regions do not pile up.
    // With ratio 0.5, p = 100 and bounds 90 to 110, source bins 95 to 104 go to bins 45 to 54.
    if (f > f * a) {
      const double s = f * a / std::max(f, 1.0);
      const int32_t d = static_cast<int32_t>(std::nearbyint((lo - p) * s));
      lo = p + d;
      first = t + d;
      hi = p + static_cast<int32_t>(std::nearbyint((hi - p) * s));
    } else {
      first = t + lo - p;
    }
    // The outer bracket is the shifted frequency in bins. At 48 kHz with n = 1024, 440 Hz times
    // 1.5 is 660 Hz: with t = 14 it comes to 0.08 + 14 = 14.08 bins, whose phase advance is added
    // to the old phase of bin t.
    const double theta =
        WrapToPi(((f * a - binHz * t) * binsPerHz + t) * phaseStep + Phases[std::min(t, h - 1)]);
    // Skips source bins that would land below bin 1: lo = 3 and first = -2 start at j = 6, which
    // goes to bin 1.
    const int32_t j0 = first > 0 ? lo : lo - first + 1;
    for (int32_t j = std::max(j0, 0); j < hi && j < h; ++j) {
      const int32_t T = std::max(first, 1) + (j - j0);
      if (T < 1 || T >= h) continue;
      double m = M[j];
      if (envelopeForm) {
        // Chooses the bin whose envelope level the moved bin takes on. For j = 100, T = 150 and x
        // = 1, amount 1 reads bin 150, so the envelope stays in place; amount 0 reads bin 100, so
        // it moves along.
        const int32_t K = std::clamp(static_cast<int32_t>(((T - j) * c + j) * x), 0, h - 1);
        double ratio = E[K] / E[j];
        // Catches 0 / 0, while the minimum below also limits a division by zero to a gain of 100.
        if (!(ratio == ratio)) ratio = 100.0;
        m = std::min(ratio, 100.0) * M[j];
      }
      // Where regions overlap, the louder bin wins with both its magnitude and its phase. The
      // phase keeps the source bin's offset from its peak.
      if (newMag[T] < m) {
        newMag[T] = static_cast<float>(m);
        target[T] = P[j] + (theta - P[p]);
      }
    }
  }
  if (BelowOne) {
    std::memcpy(Phases.data, phaseScratch.data, static_cast<size_t>(h) * sizeof(double));
  }
  for (int32_t k = 1; k < h; ++k) {
    frame[2 * k] += static_cast<float>(newMag[k] * std::cos(Phases[k]));
    frame[2 * k + 1] += static_cast<float>(newMag[k] * std::sin(Phases[k]));
  }
}

// ---- YAlgorithmPitch ----

void YAlgorithmPitch::SetParameters(YString text) {
  YString fields[4];
  const int32_t count = SplitFields(text, fields, 4);
  // Clamped before the rounding up, so that no text can overflow the doubling.
  int32_t size = std::clamp(ReadInteger(fields[0], 16384), -1, 16384);
  if (size > 2) size = PowerOfTwoAtOrAbove(size);
  FrameSize = std::clamp(size, 64, 16384);
  // A field starting with c leaves the shift to the settings; an empty field still counts as
  // given.
  if (count > 1 && !(fields[1].GetLength() > 0 && (fields[1].GetAt(0) == u'c' || fields[1].GetAt(0) == u'C'))) {
    Shift = std::clamp(ReadNumber(fields[1]), -24.0, 24.0);
    ShiftGiven = true;
  }
  if (count > 2) {
    FormantShift = std::clamp(ReadNumber(fields[2]), -24.0, 24.0);
    FormantGiven = true;
  }
  if (count > 3) Amount = std::clamp(ReadNumber(fields[3]), 0.0, 1.0);
}

int32_t YAlgorithmPitch::FrameSizeAt(double rate) const {
  // A size of 1024 becomes 941 at 44.1 kHz, which rounds back to 1024, and 2048 at 96 kHz.
  return NearestPowerOfTwo(std::nearbyint(rate * FrameSize / 48000.0));
}

void YAlgorithmPitch::Reset() {
  for (int32_t c = 0; c < Shifters.GetCount(); ++c) {
    if (YSpectralPitchShifter* shifter = Shifters.Get(c)) {
      shifter->Reset();
      shifter->Phases.Free();
      shifter->Restart = false;
      shifter->BelowOne = false;
    }
  }
}

void YAlgorithmPitch::Update(int32_t channel, YAlgorithmChannelState& state) {
  const double rate = state.settings.SampleRate;
  // Frames below the detector's reach carry no peaks; 64 samples is the smallest frame.
  const int32_t size = std::max(FrameSizeAt(rate), 64);
  YSpectralPitchShifter& shifter = Shifters.Ensure(channel);
  shifter.frameSize = size;
  shifter.SetSampleRate(rate);
  if (shifter.Phases.count != size / 2) shifter.ResizePhases(size);
  double h;
  if (FormantGiven) {
    h = FormantShift / 12.0;
  } else {
    const double s = state.RandomSigned();
    // The fourth power with the sign kept favours small random shifts: 0.5 gives 0.0625 octave, or
    // 0.75 semitone.
    h = s * s * s * s;
    if (s <= 0) h = -h;
  }
  const double g = ShiftGiven ? Shift : std::clamp(state.settings.PitchShift, -48.0, 48.0);
  // The factor is ln 2 / 12, so 12 semitones give a ratio of 2. The formant ratio is inverted
  // because it scales the bin that is read: reading at half the position moves the envelope up an
  // octave.
  shifter.PitchRatio = std::exp(g * 0.057762265046662105);
  shifter.FormantRatio = std::pow(2.0, -h);
  shifter.FormantAmount = Amount;
}

void YAlgorithmPitch::ProcessChannel(int32_t channel, const float* in, float* out,
                                     int32_t samples) {
  YSpectralPitchShifter* shifter = Shifters.Get(channel);
  if (shifter == nullptr) {
    CopyBlock(in, out, samples);
    return;
  }
  shifter->Process(in, out, samples);
}

void YAlgorithmPitch::ProcessChannels(const float* const* ins, float* const* outs,
                                      int32_t samples, int32_t channels) {
  ProcessChannelsPerChannel(ins, outs, samples, channels);
}
