/*
 * Fills blocks with uniform random numbers, or convolves each channel with an impulse of decaying
 * noise made from a seed. For the convolution, Update merges the text's values with the settings
 * into one YNoiseImpulse per channel, stores it in the channel's engine, then sets the engine up
 * or raises its rebuild flag. BuildImpulse later turns the stored parameters into filter data.
 * Parameters pass between threads as copies under parameterLock.
 */
#include "algorithm/yalgorithmnoise.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "algorithm/yalgorithmsettings.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/ybiquad.h"
#include "dsp/yvectorprimitives.h"

namespace {

// The natural logarithm of 0.001: an envelope exp(kLn0001 * t) is down by 60 dB at t = 1.
constexpr double kLn0001 = -6.907755278982137;
constexpr double kLn20000 = 9.903487552536127;
constexpr double kLn20 = 2.995732273553991;

// Curves and Q values of a text are limited to what keeps every filter and power finite.
double Limited(double value, double limit) { return std::clamp(value, -limit, limit); }

// A sweep of the impulse: the filter's frequency moves with the position every 256 samples.
template <typename Frequency>
void Sweep(float* h, int32_t n, YBiquadType type, double rate, double q, double curve,
           Frequency frequency) {
  YBiquad filter;
  YBiquadState state{};
  // Curve 0 gives exponent 1, an even sweep. Curve 1 gives exponent 10, so halfway the position
  // counts as 0.001 instead of 0.5 and the start frequency holds for longer.
  const double k = static_cast<float>(std::pow(10.0, curve));
  for (int32_t j = 0; j < n; j += 256) {
    const int32_t m = std::min(256, n - j);
    const double f = frequency(std::pow(static_cast<double>(j) / n, k));
    // The coefficients change with each block while the state carries over, so the filter does not
    // restart at block edges.
    filter.Setup(type, 0.0, std::clamp(f, 1.0, 0.49 * rate), rate, std::clamp(q, 0.01, 100.0));
    YVectorKernels::ProcessBiquad(&filter, &state, h + j, h + j, m);
  }
}

}  // namespace

// ---- YAlgorithmNoise ----

YAlgorithmNoise::YAlgorithmNoise() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  NoiseState = static_cast<uint32_t>(ms.count());
}

void YAlgorithmNoise::ProcessChannel(int32_t, const float*, float* out, int32_t samples) {
  for (int32_t i = 0; i < samples; ++i) {
    out[i] = static_cast<float>(YAlgorithmRandom::Uniform(NoiseState));
  }
}

void YAlgorithmNoise::ProcessChannels(const float* const* ins, float* const* outs,
                                      int32_t samples, int32_t channels) {
  ProcessChannelsPerChannel(ins, outs, samples, channels);
}

// ---- YNoiseConvolution ----

YNoiseConvolution::~YNoiseConvolution() { StopRebuild(); }

bool YNoiseConvolution::SetImpulse(const YNoiseImpulse& w) {
  std::lock_guard<std::mutex> hold(parameterLock);
  // Compared before the assignment below, because p refers to the stored impulse itself.
  const auto differs = [](double a, double b) { return std::fabs(a - b) >= 1e-10; };
  const YNoiseImpulse& p = impulse;
  const bool changed = p.LengthSamples != w.LengthSamples || p.Seed != w.Seed ||
                       differs(p.Curve, w.Curve) || differs(p.SampleRate, w.SampleRate) ||
                       differs(p.HighFrequency, w.HighFrequency) || differs(p.HighQ, w.HighQ) ||
                       differs(p.HighCurve, w.HighCurve) ||
                       differs(p.LowFrequency, w.LowFrequency) || differs(p.LowQ, w.LowQ) ||
                       differs(p.LowCurve, w.LowCurve);
  impulse = w;
  return changed;
}

YNoiseImpulse YNoiseConvolution::GetImpulse() {
  std::lock_guard<std::mutex> hold(parameterLock);
  return impulse;
}

void YNoiseConvolution::MakeImpulse(const YNoiseImpulse& p, YFloatArray& h) {
  const int32_t n = p.LengthSamples;
  h.count = 0;
  // No sample of decay gives no impulse at all.
  if (n < 1) return;
  h.SetCapacity(n);
  h.count = n;
  float* x = h.data;
  x[0] = 0.0f;
  // Passing through uint32_t keeps a negative seed from being sign-extended into the upper half of
  // the 64-bit state.
  uint64_t random = static_cast<uint32_t>(p.Seed);
  // The envelope is 0.001 to the power (i / n)^s. Curve 0 gives s = 1 and a level of 0.032
  // halfway; curve 0.5 gives s = 2 and 0.18 halfway, so the decay starts more slowly.
  const double s = static_cast<float>(std::pow(2.0, 2.0 * Limited(p.Curve, 30.0)));
  if (s >= 1e-8) {
    for (int32_t i = 1; i < n; ++i) {
      const double r = YAlgorithmRandom::Signed(random);
      x[i] = static_cast<float>(r * std::exp(kLn0001 * std::pow(static_cast<double>(i) / n, s)));
    }
  } else {
    // With s this near 0 the power would be about 1 from the start and the level flat at 0.001; a
    // plain exponential is used instead, as a running product.
    const double d = std::exp(kLn0001 / n);
    double g = 1.0;
    for (int32_t i = 1; i < n; ++i) {
      g *= d;
      x[i] = static_cast<float>(YAlgorithmRandom::Signed(random) * g);
    }
  }
  double a = 0.0, e = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    a = std::max(a, static_cast<double>(std::fabs(x[i])));
    e += static_cast<double>(x[i]) * x[i];
  }
  // With peak a and energy e this is a / sqrt(e) while sqrt(e) exceeds a * a, otherwise 1 / a. For
  // a = 0.5 and e = 4 it is 1 / (0.5 * 8) = 0.25. A silent impulse, such as one of a single
  // sample, takes 2 and avoids dividing by zero.
  const double factor = a >= 1e-10 ? 1.0 / (a * std::max(std::sqrt(e) / (a * a), 1.0)) : 2.0;
  ScaleFloats(x, x, n, static_cast<float>(factor));
  const double rate = p.SampleRate;
  // The cutoff falls geometrically from 20 kHz towards HighFrequency: for 2000 Hz and curve 0 it
  // is about 6325 Hz halfway. Update passes 100000 to skip this sweep, and 0 to skip the one
  // below.
  if (p.HighFrequency < 19999.9999) {
    const double target = std::log(std::max(p.HighFrequency, 1.0));
    Sweep(x, n, YBiquadType::LowPass, rate, p.HighQ, Limited(p.HighCurve, 30.0),
          [&](double t) { return std::exp(kLn20000 - t * (kLn20000 - target)); });
  }
  if (p.LowFrequency > 20.0001) {
    const double target = std::log(p.LowFrequency);
    Sweep(x, n, YBiquadType::HighPass, rate, p.LowQ, Limited(p.LowCurve, 30.0),
          [&](double t) { return std::exp(kLn20 + t * (target - kLn20)); });
  }
}

void YNoiseConvolution::BuildImpulse(StateSet& set) {
  // Works on a copy, so the lock is not held during the synthesis.
  const YNoiseImpulse p = GetImpulse();
  YFloatArray h;
  MakeImpulse(p, h);
  if (h.count > 0 && set.filters.count > 0) Initialize(*set.filters[0], h.data, h.count, true);
}

// ---- YAlgorithmConvoNoise ----

YAlgorithmConvoNoise::~YAlgorithmConvoNoise() {
  for (int32_t c = 0; c < Engines.GetCount(); ++c) {
    if (YNoiseConvolution* e = Engines.Get(c)) e->StopRebuild();
  }
}

void YAlgorithmConvoNoise::SetParameters(YString text) {
  double v[8];
  const int32_t n = ReadNumberList(text, v, 8);
  if (n > 0) Curve = v[0];
  if (n > 1) {
    Length = std::clamp(v[1], 0.0, 60.0);
    // A length of 0 or less hands the choice back to the settings. Q and frequency below follow
    // the same rule, but a curve of 0 counts as given.
    LengthGiven = Length > 0;
  }
  if (n > 2) {
    HighCurve = v[2];
    HighCurveGiven = true;
  }
  if (n > 3) {
    HighQ = v[3];
    HighQGiven = v[3] > 0;
  }
  if (n > 4) {
    HighFrequency = v[4];
    HighFrequencyGiven = v[4] > 0;
  }
  if (n > 5) {
    LowCurve = v[5];
    LowCurveGiven = true;
  }
  if (n > 6) {
    LowQ = v[6];
    LowQGiven = v[6] > 0;
  }
  if (n > 7) {
    LowFrequency = v[7];
    LowFrequencyGiven = v[7] > 0;
  }
}

void YAlgorithmConvoNoise::Reset() {
  for (int32_t c = 0; c < Engines.GetCount(); ++c) {
    if (YNoiseConvolution* e = Engines.Get(c)) {
      e->StopRebuild();
      YConvolution::ClearStages(*e->GetCurrent());
      YConvolution::ClearStages(*e->GetStandby());
      YNoiseImpulse p = e->GetImpulse();
      // Update takes a length below 1 as not set up, so the next one runs the full Setup.
      p.LengthSamples = -1;
      e->SetImpulse(p);
    }
  }
}

void YAlgorithmConvoNoise::Update(int32_t channel, YAlgorithmChannelState& state) {
  const YAlgorithmSettings& s = state.settings;
  const double rate = s.SampleRate;
  const double seconds = LengthGiven ? Length : std::clamp(s.Length, 0.0, 60.0);
  LengthSamples = static_cast<int32_t>(std::nearbyint(seconds * rate));
  uint32_t u = YAlgorithmRandom::Step(state.Random);
  if (u == 0xFFFFFFFFu) u = 0;
  YNoiseConvolution& e = Engines.Ensure(channel);
  const YNoiseImpulse old = e.GetImpulse();
  const bool setUp = old.LengthSamples < 1 || std::fabs(e.GetSampleRate() - rate) >= 1e-10;
  YNoiseImpulse p;
  p.LengthSamples = LengthSamples;
  // Unsigned, so that the product wraps instead of overflowing.
  p.Seed = static_cast<int32_t>(static_cast<uint32_t>(channel + 1) * u);
  p.Curve = Curve;
  p.SampleRate = rate;
  p.HighFrequency = s.DampHigh ? (HighFrequencyGiven ? HighFrequency : s.DampHighFrequency) : 100000.0;
  p.HighQ = s.DampHigh ? (HighQGiven ? HighQ : s.DampHighQ) : 100000.0;
  p.HighCurve = HighCurveGiven ? HighCurve : 0.0;
  p.LowFrequency = s.DampLow ? (LowFrequencyGiven ? LowFrequency : s.DampLowFrequency) : 0.0;
  p.LowQ = s.DampLow ? (LowQGiven ? LowQ : s.DampLowQ) : 0.0;
  LowCurve = LowCurveGiven ? LowCurve : 0.0;
  p.LowCurve = LowCurve;
  // Stored before Setup or a rebuild, as BuildImpulse fetches the parameters from the engine. The
  // seed is compared too, so a new random draw is enough to count as a change.
  const bool changed = e.SetImpulse(p);
  if (setUp) {
    e.Setup(1, rate, true);
  } else if (changed) {
    e.rebuildRequested.store(true);
  }
}

void YAlgorithmConvoNoise::ProcessChannel(int32_t channel, const float* in, float* out,
                                          int32_t samples) {
  YNoiseConvolution* e = Engines.Get(channel);
  if (e == nullptr || e->GetChannelCount() < 1) {
    CopyBlock(in, out, samples);
    return;
  }
  alignas(32) float x[kAlgorithmChunk];
  for (int32_t done = 0; done < samples;) {
    const int32_t k = std::min(kAlgorithmChunk, samples - done);
    // The engine reads a copy because in and out may be the same buffer, as for the later children
    // of a serial chain.
    std::memcpy(x, in + done, static_cast<size_t>(k) * sizeof(float));
    const float* ins[1] = {x};
    float* outs[1] = {out + done};
    e->Process(ins, outs, k);
    done += k;
  }
}

void YAlgorithmConvoNoise::ProcessChannels(const float* const* ins, float* const* outs,
                                           int32_t samples, int32_t channels) {
  ProcessChannelsPerChannel(ins, outs, samples, channels);
}
