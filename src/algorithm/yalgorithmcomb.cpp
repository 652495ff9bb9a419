/*
 * Runs a feedback comb on a delay ring and supplies the parameter and coefficient helpers that the
 * nested loops share. SetParameters stores the gain, Prepare reserves an input gain if one will be
 * drawn, Update turns the loop length into feedback and output coefficients, and ProcessChannel
 * applies them to each sample. A channel without a ring or coefficients passes its input through.
 */
#include "algorithm/yalgorithmcomb.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "algorithm/yalgorithmsettings.h"

YString TextAfterSeparator(const YString& text) {
  // Later separators stay in the result: "0.5;20;3" gives "20;3".
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    if (text.GetAt(i) == u';') return text.Mid(i + 1, std::numeric_limits<int32_t>::max());
  }
  return YString();
}

float ReadGainParameter(const YString& text, bool& nonZero) {
  const float gain = std::clamp(static_cast<float>(ReadNumber(text)), -1.0f, 1.0f);
  nonZero = std::fabs(gain) >= 1e-10f;
  return gain;
}

float DecayFactor(int32_t length, const YAlgorithmChannelState& state) {
  // A DecayPerSample of -0.001 over 1000 samples gives exp(-1), about 0.368. The cap keeps a loop
  // from growing.
  const float g = static_cast<float>(std::exp(length * state.DecayPerSample));
  return std::min(g, 1.0f);
}

void YAlgorithmComb::SetParameters(YString text) {
  ParametersGiven = true;
  Gain = ReadGainParameter(text, GainNonZero);
  const YString rest = TextAfterSeparator(text);
  if (!rest.IsEmpty()) SetDelayItem(rest);
}

void YAlgorithmComb::Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) {
  YAlgorithmDelay::Prepare(settings, counts);
  // This is the condition under which CombCoefficients takes an input gain; the two must change
  // together.
  if (ParametersGiven && !GainNonZero) counts.inputGains += 1;
}

void CombCoefficients(int32_t length, YAlgorithmChannelState& state, bool parametersGiven,
                      bool gainNonZero, float gain, bool peakNormalised, float& feedback,
                      float& output) {
  float g = DecayFactor(std::max(length, 1), state);
  if (state.RandomNegative()) g = -g;
  if (parametersGiven) g *= gainNonZero ? gain : state.TakeInputGain();
  feedback = g;
  float o;
  if (peakNormalised) {
    o = 1.0f - std::fabs(g);
  } else {
    // g = 0.6 leaves 0.64 and gives o = 0.8, where the peak rule gives 0.4.
    const float square = g * g;
    const float rest = 1.0f - square;
    o = static_cast<float>(1.0 / std::sqrt(std::max(1.0 / rest, 1e-10)));
  }
  if (state.RandomNegative()) o = -o;
  output = o;
}

void YAlgorithmComb::Update(int32_t channel, YAlgorithmChannelState& state) {
  YAlgorithmDelay::Update(channel, state);
  // Both arrays must reach this channel first, since the coefficients are written through
  // references into them.
  Feedback.Ensure(channel);
  OutputGain.Ensure(channel);
  CombCoefficients(GetLatency(channel), state, ParametersGiven, GainNonZero, Gain,
                   peakNormalised, Feedback[channel], OutputGain[channel]);
}

void YAlgorithmComb::ProcessChannel(int32_t channel, const float* in, float* out,
                                    int32_t samples) {
  YDelayBuffer* ring = rings.Get(channel);
  if (ring == nullptr || ring->length < 1 || channel >= Feedback.GetCount()) {
    CopyBlock(in, out, samples);
    return;
  }
  const float g = Feedback[channel];
  const float o = OutputGain[channel];
  // With g = 0.5 and o = 1 an impulse leaves this tap at once as 1 and one loop later as 0.5; the
  // other tap gives 0, then 1.
  if (summedTap) {
    RunThroughRing(*ring, in, out, samples, [g, o](float& stored, float x) {
      const float v = stored * g + x;
      stored = v;
      return v * o;
    });
  } else {
    RunThroughRing(*ring, in, out, samples, [g, o](float& stored, float x) {
      const float delayed = stored;
      stored = delayed * g + x;
      return delayed * o;
    });
  }
}

void YAlgorithmComb::ProcessChannels(const float* const* ins, float* const* outs,
                                     int32_t samples, int32_t channels) {
  ProcessChannelsPerChannel(ins, outs, samples, channels);
}
