/*
 * Drives two per-channel effects: one rebuilds each FFT frame from a smoothed magnitude envelope
 * and random phases, the other turns a rise in level into a gain. In the spectral one, channel 0's
 * Update builds a decay table that the filters of all channels read through their Owner pointer,
 * so its frame size must match theirs. In the transient one, linked channels share channel 0's
 * detector and gain buffer, so channel 0 must process a chunk before the others use it. Both copy
 * input to output for a channel that Update has not yet given an object.
 */
#include "algorithm/yalgorithmbins.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>

#include "algorithm/yalgorithmsettings.h"
#include "dsp/ybiquad.h"

namespace {

// The natural logarithm of 0.001, so decay times below are times to fall to a thousandth.
constexpr double kLn0001 = -6.907755278982137;

// Frames below 64 samples carry no spectrum worth the name.
int32_t FrameFor(int32_t frameSize, double rate) {
  // The configured size is meant for 48 kHz: 1024 becomes 2048 at 96 kHz, which keeps the frame's
  // duration.
  return std::max(NearestPowerOfTwo(std::nearbyint(rate * frameSize / 48000.0)), 64);
}

// |H(e^jw)| of a designed section.
double Magnitude(const YBiquad& f, double w) {
  const std::complex<double> z1 = std::polar(1.0, -w);
  const std::complex<double> z2 = z1 * z1;
  // The record keeps the feedback terms negated.
  return std::abs(f.b0 + f.b1 * z1 + f.b2 * z2) / std::abs(1.0 - f.fa1 * z1 - f.fa2 * z2);
}

// The factor per frame that reaches 0.001 after t seconds: 1 s at 100 frames per second gives
// exp(-0.0691), about 0.933. A time of zero gives 0, so the value follows its target at once, and
// the division by zero is avoided.
double Decay(double t, double framesPerSecond) {
  const double tr = t * framesPerSecond;
  return std::fabs(tr) < 1e-10 ? 0.0 : std::exp(kLn0001 / tr);
}

uint64_t ClockSeed() {
  return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) &
         YAlgorithmRandom::kMask;
}

}  // namespace

// ---- YSpectralDecayFilter ----

void YSpectralDecayFilter::Prepare(int32_t bins) {
  BinState.SetCapacity(bins);
  BinState.count = bins;
  std::fill(BinState.data, BinState.data + bins, YSpectralBinState{});
  for (YFloatArray* a : {&magnitudes, &phases}) {
    a->count = 0;
    EnsureScratch(*a, bins);
  }
}

// x holds n / 2 interleaved real and imaginary pairs and is rewritten in place. If the bin states
// or the owner's table have another size, the frame becomes silence rather than indexing past
// either array.
void YSpectralDecayFilter::OnSpectrum(int32_t n, float* x) {
  const int32_t bins = n / 2;
  if (Owner == nullptr || BinState.count != bins || Owner->DecayTable.count != bins || n < 2) {
    std::memset(x, 0, static_cast<size_t>(n) * sizeof(float));
    return;
  }
  float* m = magnitudes.data;
  float* p = phases.data;
  const YSpectralBinDecay* table = Owner->DecayTable.data;
  for (int32_t k = 0; k < bins; ++k) {
    const float magnitude = std::hypot(x[2 * k], x[2 * k + 1]);
    m[k] = magnitude * magnitude;
    YSpectralBinState& s = BinState.data[k];
    // Peak is kept as power, so Hold's fall to 0.001 over the hold time is a fall of 30 dB in the
    // amplitude a taken from it.
    s.Peak = std::max(s.Peak * table[k].Hold, static_cast<double>(m[k]));
    const double a = std::sqrt(s.Peak);
    const double coefficient = a > s.Envelope ? table[k].Attack : table[k].Release;
    // The coefficient is the share of the distance to a that remains: with 0.9, an envelope of 1
    // and a target of 0 give 0.9, then 0.81.
    s.Envelope = a + (s.Envelope - a) * coefficient;
    m[k] = static_cast<float>(s.Envelope);
    const uint32_t u = YAlgorithmRandom::Step(random);
    // The factor is 2 pi / 2^32, mapping the 32-bit draw onto one turn: 2^31 gives pi. The top
    // value is folded to 0.
    p[k] = u == 0xFFFFFFFFu ? 0.0f : static_cast<float>(u * 1.4629180796077717e-9);
  }
  // The input's phase is dropped here; only the envelope carries over from the signal.
  for (int32_t k = 0; k < bins; ++k) {
    x[2 * k] = m[k] * std::cos(p[k]);
    x[2 * k + 1] = m[k] * std::sin(p[k]);
  }
}

// ---- YAlgorithmSpectral ----

void YAlgorithmSpectral::SetParameters(YString text) {
  YString fields[3];
  const int32_t count = SplitFields(text, fields, 3);
  int32_t size = std::clamp(ReadInteger(fields[0], 16384), -1, 16384);
  // Sizes round up, so 1000 gives 1024, while -1, 0 and other small values end at the minimum of
  // 64. Absent attack and hold fields keep the present times.
  if (size > 2) size = PowerOfTwoAtOrAbove(size);
  FrameSize = std::clamp(size, 64, 16384);
  if (count > 1) AttackTime = std::clamp(ReadNumber(fields[1]), 0.0, 10.0) * 10.0;
  if (count > 2) HoldTime = std::clamp(ReadNumber(fields[2]), 0.0, 10.0) * 10.0;
}

void YAlgorithmSpectral::Reset() {
  for (int32_t c = 0; c < Filters.GetCount(); ++c) {
    if (YSpectralDecayFilter* f = Filters.Get(c)) {
      f->Reset();
      std::fill(f->BinState.data, f->BinState.data + f->BinState.count, YSpectralBinState{});
    }
  }
}

void YAlgorithmSpectral::Update(int32_t channel, YAlgorithmChannelState& state) {
  const YAlgorithmSettings& s = state.settings;
  const double rate = s.SampleRate;
  YSpectralDecayFilter& filter = Filters.Ensure(channel);
  const bool fresh = filter.Owner == nullptr;
  filter.Owner = this;
  // Seeded once per filter; later updates continue the sequence. The channel number keeps seeds
  // apart even when two channels read the same clock value.
  if (fresh) filter.random = ClockSeed() ^ (static_cast<uint64_t>(channel) << 32);
  filter.overlap = 0.75;
  filter.frameSize = FrameFor(FrameSize, rate);
  if (fresh) filter.Reset();
  filter.Recalculate();
  filter.Reset();
  const int32_t f = filter.frameSize;
  const int32_t bins = f / 2;
  if (channel == 0) {
    // The divisor is the hop, the new samples per frame. With 1024 samples of which 768 are kept,
    // 48 kHz gives 187.5 frames per second.
    const double framesPerSecond = rate / std::max(f - filter.keptSamples, 1);
    YBiquad low, high;
    const auto shelf = [&](YBiquad& q, YBiquadType type, double gain, double frequency, double qv) {
      // The shelves never filter audio; their response at a bin's frequency multiplies that bin's
      // release time. The limits hold the frequency below half the rate and Q above zero.
      q.Setup(type, std::clamp(3 * gain, -120.0, 120.0),
              std::clamp(frequency, 1e-3 * rate, 0.499 * rate), rate, std::max(qv, 0.01));
    };
    if (s.DampLow) shelf(low, YBiquadType::LowShelf, s.DampLowGain, s.DampLowFrequency, s.DampLowQ);
    if (s.DampHigh) shelf(high, YBiquadType::HighShelf, s.DampHighGain, s.DampHighFrequency, s.DampHighQ);
    DecayTable.SetCapacity(bins);
    DecayTable.count = bins;
    const double length = std::clamp(s.Length, 0.0, 1e6);
    for (int32_t k = 0; k < bins; ++k) {
      const double w = 6.283185307179586 * k / f;
      double t = length;
      if (s.DampLow) t *= Magnitude(low, w);
      if (s.DampHigh) t *= Magnitude(high, w);
      YSpectralBinDecay& d = DecayTable.data[k];
      d = YSpectralBinDecay{};
      d.Attack = Decay(AttackTime, framesPerSecond);
      d.Release = Decay(t, framesPerSecond);
      d.Hold = Decay(HoldTime, framesPerSecond);
    }
  }
  // Clears the envelopes as well as sizing them, so an update cuts off the ringing tail.
  filter.Prepare(bins);
}

void YAlgorithmSpectral::ProcessChannel(int32_t channel, const float* in, float* out,
                                        int32_t samples) {
  YSpectralDecayFilter* filter = Filters.Get(channel);
  if (filter == nullptr) {
    CopyBlock(in, out, samples);
    return;
  }
  filter->Process(in, out, samples);
}

void YAlgorithmSpectral::ProcessChannels(const float* const* ins, float* const* outs,
                                         int32_t samples, int32_t channels) {
  ProcessChannelsPerChannel(ins, outs, samples, channels);
}

// ---- YTransientDetector ----

float YTransientDetector::Step(float x) {
  // The long mean must be read before this sample is pushed, because the detector measures its
  // growth over one sample. In silence both means sit at the 1e-8 floor, the ratio is 1 and the
  // detector gets 0.
  const double m0 = LongAverage.sum * LongAverage.inverseLength;
  ShortAverage.Push(&x, 1);
  // Rounding in a running sum can leave it slightly below zero, which the square root must not
  // see.
  Level = std::sqrt(std::max(ShortAverage.sum * ShortAverage.inverseLength, 0.0));
  const float level = static_cast<float>(Level);
  LongAverage.Push(&level, 1);
  const double r = std::max(LongAverage.sum * LongAverage.inverseLength, 1e-8) / std::max(m0, 1e-8);
  const double v = r > 1 ? static_cast<float>(std::min((r - 1) * RateScale, Reference)) : 0.0;
  Output = std::max(HoldCoefficient * Output, v);
  return static_cast<float>(Output);
}

// ---- YAlgorithmTransient ----

double YAlgorithmTransient::ReferenceFor(double t) {
  // A polynomial in the averaging time; the default 0.05 s gives about 0.0039.
  return 0.01040297688 - 0.354776623542 * t + 9.19609538838 * t * t -
         139.423931897 * t * t * t + 1110.73858786 * std::pow(t, 4) -
         4340.17949486 * std::pow(t, 5) + 6571.60321045 * std::pow(t, 6);
}

void YAlgorithmTransient::SetParameters(YString text) {
  YString fields[4];
  const int32_t count = SplitFields(text, fields, 4);
  // Limits that keep every gain and every average finite and of a sane size.
  GainDb = std::clamp(ReadNumber(fields[0]) * 20.0, -100.0, 100.0);
  if (count > 1) HoldTime = std::clamp(ReadNumber(fields[1]), 0.0, 60.0);
  if (count > 2) Time = std::clamp(ReadNumber(fields[2]), 0.001, 10.0);
  // Only the first character counts: a leading 0 unlinks, anything else links, and an empty field
  // changes nothing.
  if (count > 3 && !fields[3].IsEmpty()) Linked = fields[3].GetAt(0) != u'0';
}

void YAlgorithmTransient::Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts&) {
  if (Linked && settings.ChannelCount >= 2) AllChannels = true;
}

void YAlgorithmTransient::Reset() {
  for (int32_t c = 0; c < Detectors.GetCount(); ++c) {
    if (YTransientDetector* d = Detectors.Get(c)) {
      d->ShortAverage.Reset();
      d->LongAverage.Reset();
      d->Output = 0.0;
    }
  }
}

void YAlgorithmTransient::Update(int32_t channel, YAlgorithmChannelState& state) {
  YTransientDetector& d = Detectors.Ensure(channel);
  EnsureScratch(GainBuffer, kAlgorithmChunk);
  // Linked channels read detector 0 only, so theirs need to exist but not to be configured.
  if (channel > 0 && Linked) return;
  const double rate = state.settings.SampleRate;
  d.Time = Time;
  d.HoldTime = HoldTime;
  d.SampleRate = rate;
  // The factor is 1 / 44100. Growth per sample shrinks as the rate rises, so at 88.2 kHz it is
  // doubled to compare with the same reference.
  d.RateScale = rate * 0.000022675736961451248;
  // From 10 ms up both windows have equal length; the second is slower because it averages a level
  // that is already averaged.
  d.ShortAverage.SetLength(std::max(Time, 0.01) * rate);
  d.LongAverage.SetLength(rate * Time);
  d.Reference = ReferenceFor(Time);
  const double h = rate * HoldTime;
  // Unlike Decay above, this falls to 1/e over the hold time: 10 ms at 48 kHz is 480 samples, a
  // factor of about 0.9979 each.
  d.HoldCoefficient = std::fabs(h) < 1e-10 ? 0.0 : std::exp(-1.0 / h);
}

void YAlgorithmTransient::ProcessChannel(int32_t channel, const float* in, float* out,
                                         int32_t samples) {
  const bool own = channel == 0 || !Linked;
  YTransientDetector* d = Detectors.Get(own ? channel : 0);
  if (d == nullptr || GainBuffer.count < kAlgorithmChunk) {
    CopyBlock(in, out, samples);
    return;
  }
  // A linked channel on its own reuses the gains of channel 0's last chunk; the joint path
  // below hands every chunk's gains to every channel.
  const double e = GainDb * 0.11512925464970228 / std::log(d->Reference + 1);
  float* g = GainBuffer.data;
  for (int32_t done = 0; done < samples;) {
    const int32_t k = std::min(kAlgorithmChunk, samples - done);
    if (own) {
      for (int32_t i = 0; i < k; ++i) {
        const float x = in[done + i];
        // A detector value of 0 gives a gain of 1, and the reference value gives 10^(GainDb / 20),
        // about 0.5 for -6 dB. The input is squared because the short mean averages power.
        g[i] = static_cast<float>(std::pow(d->Step(x * x) + 1.0, e));
      }
    }
    for (int32_t i = 0; i < k; ++i) out[done + i] = in[done + i] * g[i];
    done += k;
  }
}

void YAlgorithmTransient::ProcessChannels(const float* const* ins, float* const* outs,
                                          int32_t samples, int32_t channels) {
  if (!AllChannels || !Linked) {
    ProcessChannelsPerChannel(ins, outs, samples, channels);
    return;
  }
  // Steps of at most kAlgorithmChunk make each call below a single pass, so the gain buffer still
  // holds this chunk's gains when the other channels read it.
  for (int32_t done = 0; done < samples;) {
    const int32_t k = std::min(kAlgorithmChunk, samples - done);
    ProcessChannel(0, ins[0] + done, outs[0] + done, k);
    for (int32_t c = 1; c < channels; ++c) ProcessChannel(c, ins[c] + done, outs[c] + done, k);
    done += k;
  }
}
