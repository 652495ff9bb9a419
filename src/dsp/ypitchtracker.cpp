#include "dsp/ypitchtracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/kernels/ykernels.h"
#include "dsp/yscratchbuffer.h"
#include "ipp/fft.h"

// ---------------------------------------------------------------------------------------
// Autocorrelation period

namespace {

// Whether the correlation r of n samples at half or a third of the lag holds up to the lag's:
// the tone then repeats at the shorter lag too, and the lag is a multiple of its period. The
// lags are whole samples, so a period that falls between two of them loses against a
// multiple that happens to land closer to a whole lag (an 880 Hz tone at 48 kHz: 54.5
// samples, and 109 fits better). Compared per overlapped sample, since longer lags overlap
// less; the best of the three lags nearest each fraction counts.
bool HoldsShorterPeriod(const float* r, int32_t n, int32_t lag) {
  const auto perSample = [&](int32_t l) { return static_cast<double>(r[l]) / (n - l); };
  const double atLag = perSample(lag);
  for (int32_t k = 2; k <= 3; ++k) {
    const int32_t centre = (lag + k / 2) / k;
    for (int32_t l = std::max(centre - 1, 1); l <= centre + 1 && l < n; ++l) {
      if (perSample(l) >= 0.9 * atLag) return true;
    }
  }
  return false;
}

}  // namespace

int32_t AutocorrelationLength(int32_t n) {
  if (n < 1) return 0;
  int64_t m = int64_t{2} * n;
  if (n > 1) {
    int64_t p = 1;
    while (p < m) p <<= 1;
    m = p;
  }
  return m > (int64_t{1} << platform::kFftMaxOrder) ? 0 : static_cast<int32_t>(m);
}

int32_t AutocorrelationPeriod(int32_t n, const float* samples, int32_t& outBins, YFFT& fft,
                              bool* mayBeMultiple) {
  outBins = -1;
  if (mayBeMultiple != nullptr) *mayBeMultiple = false;
  const int32_t m = AutocorrelationLength(n);
  if (m == 0 || samples == nullptr) return -1;
  YScratchBufferGuard block(m * static_cast<int32_t>(sizeof(float)));
  float* r = block.GetData();
  std::memcpy(r, samples, sizeof(float) * static_cast<size_t>(n));
  std::fill(r + n, r + m, 0.0f);
  fft.SetSize(m);
  if (fft.setup == nullptr) return -1;
  fft.Forward(r);

  // |X|^2; zero padding to twice the length keeps the lags below n free of wrap-around.
  r[0] *= r[0];
  r[1] *= r[1];
  YVectorKernels::MultiplyConjugate(r + 2, r + 2, r + 2, m / 2 - 1);
  fft.Inverse(r);
  if (std::fabs(static_cast<double>(fft.scale) - 1.0) >= 1e-10) {
    for (int32_t i = 0; i < m; ++i) r[i] *= fft.scale;
  }

  // Silence gives no estimate; so does a frame that holds NaN or infinity, whose energy is
  // not a number.
  if (!(r[0] > 1e-5f) || !std::isfinite(r[0])) return -1;

  // Skip the lobe around lag 0: past the first negative stretch to where the correlation
  // turns positive again.
  int32_t f = 1;
  while (f < n && !(r[f] < 0.0f)) ++f;
  while (f < n && !(r[f] > 0.0f)) ++f;
  const int32_t start = std::max(f, 3);

  int32_t period;
  if (start >= n) {
    period = start - 1;
  } else {
    int32_t lowest = start;
    int32_t highest = start;
    for (int32_t lag = start + 1; lag < n; ++lag) {
      if (r[lag] < r[lowest]) lowest = lag;
      if (r[lag] > r[highest]) highest = lag;
    }
    period = std::fabs(r[lowest]) >= std::fabs(r[highest]) ? lowest : highest;
    if (mayBeMultiple != nullptr && period == highest && r[period] > 0.0f) {
      *mayBeMultiple = HoldsShorterPeriod(r, n, period);
    }
  }
  outBins = n / period;
  return period;
}

// ---------------------------------------------------------------------------------------
// YPitchTracker

YPitchTracker::YPitchTracker() { overlap = 0.5; }

YPitchTracker::~YPitchTracker() { detector.FreeFrameBuffers(); }

void YPitchTracker::Setup() {
  YOverlapFrame::Setup();
  if (detector.sampleRate >= 1.0) {
    detector.Configure(overlap, detector.sampleRate, frameSize);
    Reset();
  }
  // Every frame runs the autocorrelation: plan its FFT and put a block of its size into the
  // pool now rather than on the audio thread.
  const int32_t m = AutocorrelationLength(frameSize);
  if (m > 0) {
    detector.fft.SetSize(m);
    detector.fft.AllocateWorkBuffer();
    YScratchBufferGuard warm(m * static_cast<int32_t>(sizeof(float)));
  }
}

void YPitchTracker::OnFrame(int32_t n, float* frame) {
  YPitchDetector& d = detector;
  d.seedValid = d.maximumFrequency < 5001.0 ? 1 : 0;
  if (d.seedValid == 0) return;
  bool mayBeMultiple = false;
  const int32_t period = AutocorrelationPeriod(n, frame, d.seedBin, d.fft, &mayBeMultiple);
  // The bin frequencies are those of the previous frame's analysis. High voices are left to
  // the harmonic search, where the autocorrelation tends to lock on a multiple. A lock on a
  // multiple puts the seed a whole factor below the voice, where the frequency check cannot
  // see it (880 Hz seeded at 440 Hz), and the walk from there stops on whatever weak partial
  // lies below the voice; such a seed is left out too.
  if (mayBeMultiple ||
      (d.seedBin > 0 && d.seedBin < d.frequency.count && d.frequency[d.seedBin] >= 500.0)) {
    d.seedValid = 0;
    d.seedBin = -1;
  } else {
    d.seedValid = period > 0 ? 1 : 0;
  }
}

void YPitchTracker::OnSpectrum(int32_t n, float* spectrum) {
  YPitchDetector& d = detector;
  // Without a rate the detector was never configured for this frame size.
  if (n != d.fftSize) return;
  const int32_t end = d.harmonics < 2 ? d.highBin : n / 2;
  d.AnalyzeSpectrum(spectrum, d.lowBin, end);
  d.FindPitch();
}
