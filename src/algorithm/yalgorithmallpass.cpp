/*
 * Implements an allpass on a ring buffer and a vibrato that reads a delay line at a sine-modulated
 * position. In both, SetParameters stores what the text says, Update derives the per-channel
 * values, and ProcessChannel runs the audio with them. A channel without a prepared buffer is
 * copied through unchanged, so Update has to come before processing.
 */
#include "algorithm/yalgorithmallpass.h"

#include <algorithm>
#include <cmath>

#include "algorithm/yalgorithmcomb.h"
#include "algorithm/yalgorithmsettings.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// A depth in samples beyond this would need a line of more than 2^22 samples.
constexpr double kMaxDepthSamples = 1 << 20;

}  // namespace

// ---- YAlgorithmAllpass ----

void YAlgorithmAllpass::SetParameters(YString text) {
  Gain = ReadGainParameter(text, GainNonZero);
  const YString rest = TextAfterSeparator(text);
  if (!rest.IsEmpty()) SetDelayItem(rest);
}

void YAlgorithmAllpass::Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) {
  YAlgorithmDelay::Prepare(settings, counts);
  // Reserves one input gain, matching the one that AllpassCoefficient takes when GainNonZero is
  // false.
  if (!GainNonZero) counts.inputGains += 1;
}

// The input reaches the output within the same sample through c * h, so no latency is reported
// although the class is built on a delay.
int32_t YAlgorithmAllpass::GetLatency(int32_t) { return 0; }

void YAlgorithmAllpass::Update(int32_t channel, YAlgorithmChannelState& state) {
  YAlgorithmDelay::Update(channel, state);
  Coefficient.Ensure(channel);
  Coefficient[channel] = AllpassCoefficient(rings.Ensure(channel).length, state, GainNonZero, Gain);
}

float AllpassCoefficient(int32_t length, YAlgorithmChannelState& state, bool gainNonZero,
                         float gain) {
  const float d = DecayFactor(length, state);
  return gainNonZero ? gain * d : state.TakeInputGain() * 0.6666667f * d;
}

void YAlgorithmAllpass::ProcessChannel(int32_t channel, const float* in, float* out,
                                       int32_t samples) {
  YDelayBuffer* ring = rings.Get(channel);
  if (ring == nullptr || ring->length < 1 || channel >= Coefficient.GetCount()) {
    CopyBlock(in, out, samples);
    return;
  }
  const float c = Coefficient[channel];
  // With c = 0.5 an impulse of 1 first gives 0.5 and stores 1; when that slot comes round, h is
  // -0.5 and the output 0.75. The stored value must be h, not x, or the magnitude response would
  // no longer be flat.
  RunThroughRing(*ring, in, out, samples, [c](float& stored, float x) {
    const float delayed = stored;
    const float h = x - c * delayed;
    stored = h;
    return c * h + delayed;
  });
}

void YAlgorithmAllpass::ProcessChannels(const float* const* ins, float* const* outs,
                                        int32_t samples, int32_t channels) {
  ProcessChannelsPerChannel(ins, outs, samples, channels);
}

// ---- YAlgorithmVibrato ----

void YAlgorithmVibrato::SetParameters(YString text) {
  Depth = std::max(std::min(ReadNumber(text) * 0.001, 0.01), 1e-5);
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    if (text.GetAt(i) != u';') continue;
    const YString rest = TextAfterSeparator(text);
    if (!rest.IsEmpty()) {
      Rate = std::max(std::min(ReadNumber(rest), 20000.0), 1e-5);
      HasRate = true;
    }
    break;
  }
}

void YAlgorithmVibrato::Reset() {
  for (int32_t c = 0; c < lines.GetCount(); ++c) {
    if (YFloatDelayLine* line = lines.Get(c)) {
      line->storage.Free();
      // A length of 0 makes ProcessChannel copy its input until Update sizes the line again.
      line->length = 0;
      line->requestedLength = 0;
      line->position = 0;
    }
  }
  for (int32_t c = 0; c < Phase.GetCount(); ++c) Phase[c] = 0.0;
}

int32_t YAlgorithmVibrato::GetLatency(int32_t channel) {
  return channel >= 0 && channel < DepthSamples.GetCount() ? DepthSamples[channel] : 0;
}

void YAlgorithmVibrato::Update(int32_t channel, YAlgorithmChannelState& state) {
  const double rate = state.settings.SampleRate;
  const double depth = std::min(std::nearbyint(rate * Depth), kMaxDepthSamples);
  const int32_t d = depth >= 1 ? static_cast<int32_t>(depth) : 1;
  DepthSamples.Ensure(channel);
  DepthSamples[channel] = d;
  YFloatDelayLine& line = lines.Ensure(channel);
  // A power of two lets positions wrap with a mask, and the size has room for the full swing and
  // the interpolation points. At 48000 Hz a Depth of 0.005 gives d = 240, and 2 * d + 4 = 484
  // leads to 512.
  int32_t n = 1;
  while (n <= 2 * d + 4) n <<= 1;
  line.taps = 5;
  if (line.SetLength(n)) std::fill(line.storage.begin(), line.storage.end(), 0.0f);
  line.lengthMinusTaps = n - 5;
  line.highQuality = 0;
  line.lengthAsDouble = n;
  line.readBase = n - 3;
  double f = Rate;
  if (!HasRate) {
    // Without a given rate each channel draws its own, weighted to slow ones by the square: u =
    // 0.5 gives 0.35 Hz.
    const double u = state.RandomUniform();
    f = u * u + 0.1;
  }
  Phase.Ensure(channel);
  PhaseIncrement.Ensure(channel);
  PhaseIncrement[channel] = rate > 0 ? f * kTwoPi / rate : 0.0;
}

void YAlgorithmVibrato::ProcessChannel(int32_t channel, const float* in, float* out,
                                       int32_t samples) {
  YFloatDelayLine* line = lines.Get(channel);
  if (line == nullptr || line->length < 8 || channel >= PhaseIncrement.GetCount()) {
    CopyBlock(in, out, samples);
    return;
  }
  const double phi = Phase[channel];
  const double delta = PhaseIncrement[channel];
  const double depth = DepthSamples[channel];
  const int32_t n = line->length;
  const uint32_t mask = static_cast<uint32_t>(n) - 1;
  const double centre = line->readBase;
  float* ring = line->storage.data;
  uint32_t w = static_cast<uint32_t>(line->position);
  alignas(32) float sines[kChunk];
  for (int32_t start = 0; start < samples; start += kChunk) {
    const int32_t count = std::min(kChunk, samples - start);
    for (int32_t j = 0; j < count; ++j) {
      sines[j] = std::sin(static_cast<float>(phi + (start + j) * delta));
    }
    for (int32_t j = 0; j < count; ++j) {
      const float x = in[start + j];
      // The sine minus 1 lies between -2 and 0, so the read point swings from 3 to 2 * depth + 3
      // samples behind the write position. For a depth of 240 and n = 512, l runs from 509 down to
      // 29; it stays positive, so the cast rounds down.
      const double l = static_cast<double>(sines[j] - 1.0f) * depth + centre;
      const int32_t i = static_cast<int32_t>(l);
      const float frac = static_cast<float>(l - i);
      const uint32_t m = static_cast<uint32_t>(n) + w + static_cast<uint32_t>(i);
      const float u = ring[(m - 1) & mask];
      const float t = ring[m & mask];
      const float r = ring[(m + 1) & mask];
      const float o = ring[(m + 2) & mask];
      // Cubic interpolation through four neighbours: frac = 0 gives t and frac = 1 would give r,
      // so adjoining segments meet without a step.
      out[start + j] =
          ((2.0f * r + u + ((-5.0f * t - o) + (o - u + 3.0f * (t - r)) * frac) * 0.5f) * frac +
           (r - u) * 0.5f) *
              frac +
          t;
      ring[w] = x;
      w = (w + 1) & mask;
    }
  }
  line->position = static_cast<int32_t>(w);
  // Folding the phase into one turn keeps it small, since the sine's argument is cut to float.
  Phase[channel] = std::fmod(phi + samples * delta, kTwoPi);
}

void YAlgorithmVibrato::ProcessChannels(const float* const* ins, float* const* outs,
                                        int32_t samples, int32_t channels) {
  ProcessChannelsPerChannel(ins, outs, samples, channels);
}
