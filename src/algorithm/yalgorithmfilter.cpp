/*
 * Parses semicolon-separated settings, turns them into per-channel biquad coefficients and runs
 * audio through them. In the plain kinds, Update designs a channel's biquad once and the shared
 * base method applies it. The modulated all-pass stores only its sweep values in Update and
 * redesigns the biquad while processing. The frequency shifter sends a band-limited copy through
 * two all-pass chains and combines them with a sine and a cosine. Channels that have not been
 * through Update are copied to the output unchanged.
 */
#include "algorithm/yalgorithmfilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "algorithm/yalgorithmchannels.h"
#include "algorithm/yalgorithmcomb.h"
#include "algorithm/yalgorithmsettings.h"
#include "dsp/kernels/ykernels.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Turns octaves into a natural exponent: exp(d x ln 2) equals 2^d.
constexpr double kLn2 = 0.6931471805599453;

// The value before the first ";" and whether a ";" follows; rest is what comes after it.
bool NextField(YString& rest, YString& field) {
  // "500;2" gives the field "500" and leaves "2". A trailing ";" still returns true, so the next
  // call yields an empty field.
  for (int32_t i = 0; i < rest.GetLength(); ++i) {
    if (rest.GetAt(i) == u';') {
      field = rest.Mid(0, i);
      rest = rest.Mid(i + 1, std::numeric_limits<int32_t>::max());
      return true;
    }
  }
  field = rest;
  rest = YString();
  return false;
}

// The position of a name in the ten filter type names (case ignored), 0 ("Peak") otherwise.
int32_t FilterTypeByName(const YString& name) {
  constexpr int32_t kWhole = std::numeric_limits<int32_t>::max();
  for (int32_t code = 0; code < 10; ++code) {
    if (name.CompareNoCase(0, YString::ConstructFromAscii(kBiquadTypeNames[code]), 0, kWhole) == 0) {
      return code;
    }
  }
  return 0;
}

double LogUniformFrequency(YAlgorithmChannelState& state) {
  // Spreads the draw evenly over octaves rather than hertz: a draw of 0 gives 20 Hz, 0.5 about 632
  // Hz and 1 gives 20000 Hz.
  return 20.0 * std::pow(1000.0, state.RandomUniform());
}

}  // namespace

// ---- YAlgorithmFilterBase ----

YBiquad& YAlgorithmFilterBase::Ensure(int32_t channel) {
  // The state is made before the biquad, so a channel that has a biquad also has a state.
  States.Ensure(channel);
  return Biquads.Ensure(channel);
}

void YAlgorithmFilterBase::Reset() {
  // Only the signal history is cleared; the coefficients stay valid for the next block.
  for (int32_t c = 0; c < States.GetCount(); ++c) States[c] = YBiquadState{};
}

void YAlgorithmFilterBase::ProcessChannel(int32_t channel, const float* in, float* out,
                                          int32_t samples) {
  YBiquad* biquad = Biquads.Get(channel);
  if (!Enabled || biquad == nullptr || channel >= States.GetCount()) {
    CopyBlock(in, out, samples);
    return;
  }
  YVectorKernels::ProcessBiquad(biquad, &States[channel], in, out, samples);
}

void YAlgorithmFilterBase::ProcessChannels(const float* const* ins, float* const* outs,
                                           int32_t samples, int32_t channels) {
  ProcessChannelsPerChannel(ins, outs, samples, channels);
}

// ---- YAlgorithmFilter ----

void YAlgorithmFilter::SetParameters(YString text) {
  YString field;
  // Reading stops at the first missing field, and the later members keep their values: "500" sets
  // the frequency alone.
  bool more = NextField(text, field);
  Frequency = std::max(ReadNumber(field), 1.0);
  if (!more) return;
  more = NextField(text, field);
  FilterType = FilterTypeByName(field);
  if (!more) return;
  more = NextField(text, field);
  Q = std::clamp(ReadNumber(field), 0.01, 100.0);
  if (!more) return;
  NextField(text, field);
  Gain = std::clamp(ReadNumber(field), -100.0, 100.0);
}

void YAlgorithmFilter::Update(int32_t channel, YAlgorithmChannelState& state) {
  const double rate = state.settings.SampleRate;
  // The cap keeps the design below the Nyquist frequency, for example at 22005.9 Hz for a rate of
  // 44100. Frequency itself is not changed, so a later Update at a higher rate gets the full value
  // back.
  Ensure(channel).Setup(static_cast<YBiquadType>(FilterType), Gain,
                        std::min(Frequency, 0.499 * rate), rate, Q);
}

// ---- damping shelves ----

void ReadFilterPair(const YString& text, double& first, double& second) {
  YString rest = text;
  YString field;
  // Text without a ";" leaves second untouched, so the caller's default stands.
  const bool more = NextField(rest, field);
  first = std::max(ReadNumber(field), 1.0);
  if (!more) return;
  NextField(rest, field);
  second = std::clamp(ReadNumber(field), 0.01, 100.0);
}

void YAlgorithmDampFilter::SetParameters(YString text) {
  ReadFilterPair(text, FrequencySpread, QSpread);
}

void YAlgorithmDampFilter::Update(int32_t channel, YAlgorithmChannelState& state) {
  const YAlgorithmSettings& s = state.settings;
  Enabled = high ? s.DampHigh : s.DampLow;
  // The spread is in octaves either way: a spread of 1 and a draw of 0.5 multiply the frequency by
  // 2^0.5, about 1.414. A zero spread takes no draw.
  const double fd = std::fabs(FrequencySpread) >= 1e-10
                        ? std::pow(2.0, FrequencySpread * state.RandomSigned())
                        : 1.0;
  const double qd =
      std::fabs(QSpread) >= 1e-10 ? std::pow(2.0, QSpread * state.RandomSigned()) : 1.0;
  // Leaves only after the draws, so switching a damping shelf off does not shift the random
  // numbers that later users of this state receive.
  if (!Enabled) return;
  const double frequency = high ? s.DampHighFrequency : s.DampLowFrequency;
  // The lower limit is applied last and wins if the two ever conflict.
  const double f = std::max(20.0, std::min(fd * frequency, 0.49999 * s.SampleRate));
  Ensure(channel).Setup(high ? YBiquadType::HighShelf : YBiquadType::LowShelf,
                        high ? s.DampHighGain : s.DampLowGain, f, s.SampleRate,
                        qd * (high ? s.DampHighQ : s.DampLowQ));
}

// ---- YAlgorithmRandomAllpass ----

void YAlgorithmRandomAllpass::SetParameters(YString text) { ReadFilterPair(text, Frequency, Q); }

void YAlgorithmRandomAllpass::Prepare(const YAlgorithmSettings&, YAlgorithmCounts& counts) {
  counts.inputGains += 3;
}

void YAlgorithmRandomAllpass::Update(int32_t channel, YAlgorithmChannelState& state) {
  Enabled = true;
  double f = Frequency;
  // SetParameters raises a given frequency to at least 1, so the random draw belongs to the
  // default of 0.
  if (std::fabs(f) < 1e-10) f = LogUniformFrequency(state);
  state.RandomUniform();  // drawn and not used, so that every channel draws twice
  const double rate = state.settings.SampleRate;
  Ensure(channel).Setup(YBiquadType::AllPass, 0.0, std::min(f, 0.499 * rate), rate, Q);
}

// ---- YAlgorithmModulatedAllpass ----

void YAlgorithmModulatedAllpass::SetParameters(YString text) {
  YString field;
  bool more = NextField(text, field);
  FrequencyDepth = std::clamp(ReadNumber(field), -10.0, 10.0);
  if (!more) return;
  more = NextField(text, field);
  QDepth = std::clamp(ReadNumber(field), -10.0, 10.0);
  if (!more) return;
  more = NextField(text, field);
  // Rates are limited as the oscillator kinds limit theirs, so that no text gives a sweep
  // that is not a number.
  Rate = std::clamp(ReadNumber(field), -20000.0, 20000.0);
  // Without this flag Update draws a rate; a given rate of 0 is therefore kept and holds the sweep
  // still.
  RateGiven = true;
  if (!more) return;
  // The three fields before are already cut off, so "1;0;0.2;800;2" leaves "800;2" here.
  ReadFilterPair(text, Frequency, Q);
}

void YAlgorithmModulatedAllpass::Prepare(const YAlgorithmSettings&, YAlgorithmCounts& counts) {
  counts.inputGains += 3;
}

void YAlgorithmModulatedAllpass::Reset() {
  YAlgorithmFilterBase::Reset();
  // A phase of 0 starts the sweep at its centre frequency, as the sine is then 0.
  for (int32_t c = 0; c < Phase.GetCount(); ++c) Phase[c] = 0.0;
}

void YAlgorithmModulatedAllpass::Update(int32_t channel, YAlgorithmChannelState& state) {
  Enabled = true;
  SampleRate = state.settings.SampleRate;
  ChannelFrequency.Ensure(channel);
  ChannelQ.Ensure(channel);
  Phase.Ensure(channel);
  PhaseIncrement.Ensure(channel);
  ChannelFrequency[channel] = std::fabs(Frequency) < 1e-10 ? LogUniformFrequency(state) : Frequency;
  const double u = state.RandomUniform();
  // Q is the upper end of the range, and the square favours low values: with Q = 1, a draw of 0.5
  // gives 0.2875.
  ChannelQ[channel] = u * u * (Q - 0.05) + 0.05;
  double rate = Rate;
  if (!RateGiven) {
    const double r = state.RandomUniform();
    // A draw of 0.5 gives 0.35 Hz; the 0.1 keeps the sweep from standing still.
    rate = r * r + 0.1;
  }
  // Radians per sample: 0.2 Hz at 48000 is about 0.0000262.
  PhaseIncrement[channel] = rate * kTwoPi / SampleRate;
  // Only makes the biquad and its state; ProcessChannel designs the coefficients before each
  // piece.
  Ensure(channel);
}

void YAlgorithmModulatedAllpass::ProcessChannel(int32_t channel, const float* in, float* out,
                                                int32_t samples) {
  YBiquad* biquad = Biquads.Get(channel);
  // PhaseIncrement is the last of the sweep arrays that Update grows, so its size vouches for the
  // others.
  if (biquad == nullptr || channel >= PhaseIncrement.GetCount()) {
    CopyBlock(in, out, samples);
    return;
  }
  for (int32_t done = 0; done < samples;) {
    const int32_t m = std::min(kPiece, samples - done);
    // x runs between -ln 2 and ln 2, so the exponentials below give 2^(depth x sine). A centre of
    // 1000 Hz with a depth of 1 sweeps from 500 to 2000 Hz.
    const double x = std::sin(Phase[channel]) * kLn2;
    const double f = std::max(
        std::min(ChannelFrequency[channel] * std::exp(FrequencyDepth * x), 0.49999 * SampleRate),
        20.0);
    const double q = std::max(std::min(ChannelQ[channel] * std::exp(QDepth * x), 10.0), 0.01);
    // The second cap matters only at rates below about 40 Hz, where the 20 Hz floor would lift f
    // past the Nyquist frequency.
    biquad->Setup(YBiquadType::AllPass, 0.0, std::min(f, 0.4999999999 * SampleRate), SampleRate,
                  q);
    YVectorKernels::ProcessBiquad(biquad, &States[channel], in + done, out + done, m);
    // Advances by the samples really processed, so a short last piece does not alter the sweep
    // rate.
    Phase[channel] += m * PhaseIncrement[channel];
    done += m;
  }
  // Wrapped once per call, so that the phase stays small and the sine precise; the remainder keeps
  // the sign of a negative rate.
  Phase[channel] = std::fmod(Phase[channel], kTwoPi);
}

void YAlgorithmModulatedAllpass::ProcessChannels(const float* const* ins, float* const* outs,
                                                 int32_t samples, int32_t channels) {
  ProcessChannelsPerChannel(ins, outs, samples, channels);
}

// ---- YQuadratureAllpass ----

void YQuadratureAllpass::Setup(YBiquad* sections, int32_t) {
  // (frequency, Q) at 44100 Hz: the in-phase chain's four pairs, then the quadrature chain's.
  static constexpr double kRow[8][2] = {
      {11629.519168, 0.089854}, {13678.52373, 0.282245},  {10391.091572, 0.365443},
      {72.411621, 0.289566},    {14284.124297, 0.186869}, {16529.744963, 0.106929},
      {15265.468762, 0.432385}, {222.787805, 0.342432}};
  // Interleaves the table: rows 0 to 3 go to the even sections and rows 4 to 7 to the odd ones.
  // The coefficients depend only on frequency over rate, so at 96000 Hz the 11629.5 Hz section
  // acts at about 25316 Hz.
  for (int32_t k = 0; k < 4; ++k) {
    sections[2 * k].Setup(YBiquadType::AllPass, 0.0, kRow[k][0], 44100.0, kRow[k][1]);
    sections[2 * k + 1].Setup(YBiquadType::AllPass, 0.0, kRow[4 + k][0], 44100.0, kRow[4 + k][1]);
  }
}

// ---- YAlgorithmFreqShift ----

YAlgorithmFreqShift::YAlgorithmFreqShift() { YQuadratureAllpass::Setup(Quadrature, 0); }

void YAlgorithmFreqShift::SetParameters(YString text) {
  YString field;
  bool more = NextField(text, field);
  Shift = std::clamp(ReadNumber(field), -10000.0, 10000.0);
  if (!more) return;
  more = NextField(text, field);
  FixedShift = std::clamp(ReadNumber(field), -10000.0, 10000.0);
  FixedShiftGiven = true;
  if (!more) return;
  NextField(text, field);
  // Any scale beyond this moves the whole band past the Nyquist frequency anyway.
  Scale = std::clamp(ReadNumber(field), -1000.0, 1000.0);
  ScaleGiven = true;
}

void YAlgorithmFreqShift::Reset() {
  for (int32_t c = 0; c < States.GetCount(); ++c) {
    States[c] = ChannelStates{};
    Phase[c] = 0.0;
    // The increment is cleared too, so Update must run again before the channel shifts anything.
    PhaseIncrement[c] = 0.0;
  }
}

void YAlgorithmFreqShift::Update(int32_t channel, YAlgorithmChannelState& state) {
  // The sections are shared by all channels, so one design per round, on channel 0, is enough.
  if (channel == 0) YQuadratureAllpass::Setup(Quadrature, 0);
  States.Ensure(channel);
  Phase.Ensure(channel);
  PhaseIncrement.Ensure(channel);
  AntiAliasOn.Ensure(channel);
  Silent.Ensure(channel);
  // Clears the filter history of every channel made so far, not only of this one.
  for (int32_t c = 0; c < States.GetCount(); ++c) States[c] = ChannelStates{};
  const double rate = state.settings.SampleRate;
  double g;
  // The scale comes first because text that holds it also holds a fixed shift: "1000;50;0.5"
  // shifts by 500 Hz, not 50.
  if (ScaleGiven) {
    g = Shift * Scale;
  } else if (FixedShiftGiven) {
    g = FixedShift;
  } else {
    const double s = state.RandomSigned();
    // The fourth power favours small shifts and loses the sign, which the next line restores: with
    // a range of 1000, draws of 0.5 and -0.5 give 62.5 and -62.5 Hz.
    g = s * s * s * s * Shift;
    if (s <= 0) g = -g;
  }
  // A shift beyond half the rate would move every frequency past 0 Hz or the Nyquist
  // frequency: it is limited there, and the increment taken modulo one turn.
  g = std::clamp(g, -0.5 * rate, 0.5 * rate);
  double increment = std::fmod(kTwoPi * g / rate, kTwoPi);
  // A downward shift becomes the matching positive step: -50 Hz at 48000 is about -0.00654, stored
  // as 6.27664, which gives the same sine and cosine.
  if (increment < 0) increment += kTwoPi;
  PhaseIncrement[channel] = increment;
  AntiAliasOn[channel] = std::fabs(g) > 20;
  // Removes what the shift would push out of range. At 48000, a shift of +1000 keeps the band
  // below 23000 Hz, which lands at 24000, and -1000 keeps the band above 1000 Hz, which lands at
  // 0.
  const double edge = std::min(0.499 * rate, g >= 0 ? 0.5 * rate - g : -g);
  Silent[channel] = edge < 1.0;
  YBiquad& filter = AntiAliasFilters.Ensure(channel);
  if (AntiAliasOn[channel] && !Silent[channel]) {
    filter.Setup(g >= 0 ? YBiquadType::LowPass : YBiquadType::HighPass, 0.0, edge, rate, 0.7);
  }
}

void YAlgorithmFreqShift::ProcessChannel(int32_t channel, const float* in, float* out,
                                         int32_t samples) {
  if (channel >= States.GetCount()) {
    CopyBlock(in, out, samples);
    return;
  }
  if (Silent[channel]) {
    if (samples > 0) std::memset(out, 0, static_cast<size_t>(samples) * sizeof(float));
    return;
  }
  alignas(32) float x[kAlgorithmChunk];
  alignas(32) float y[kAlgorithmChunk];
  ChannelStates& st = States[channel];
  YBiquad* limit = AntiAliasFilters.Get(channel);
  const double d = PhaseIncrement[channel];
  for (int32_t done = 0; done < samples;) {
    const int32_t k = std::min(kAlgorithmChunk, samples - done);
    // Working on a copy lets in and out be the same buffer.
    std::memcpy(x, in + done, static_cast<size_t>(k) * sizeof(float));
    if (AntiAliasOn[channel]) {
      // One set of coefficients runs four times with a separate state for each pass, which makes
      // the slope four times as steep as a single biquad's.
      for (YBiquadState& stage : st.limit) YVectorKernels::ProcessBiquad(limit, &stage, x, x, k);
    }
    // The quadrature chain must start first: it reads x into y, and the in-phase chain below then
    // overwrites x.
    YVectorKernels::ProcessBiquad(&Quadrature[1], &st.quadrature[1], x, y, k);
    for (int32_t s = 3; s < 8; s += 2) {
      YVectorKernels::ProcessBiquad(&Quadrature[s], &st.quadrature[s], y, y, k);
    }
    for (int32_t s = 0; s < 8; s += 2) {
      YVectorKernels::ProcessBiquad(&Quadrature[s], &st.quadrature[s], x, x, k);
    }
    const double p = Phase[channel];
    float* o = out + done;
    for (int32_t i = 0; i < k; ++i) {
      // Computed from the start of the chunk in double precision, so rounding errors do not add up
      // from sample to sample.
      const float phase = static_cast<float>(p + i * d);
      // The chains are a quarter turn apart, so one of the two sidebands cancels and each
      // frequency moves in one direction only.
      o[i] = y[i] * std::sin(phase) + x[i] * std::cos(phase);
    }
    // Carries the phase into the next chunk or call, so the oscillator continues without a jump.
    Phase[channel] = AdvancePhase(p, d, k);
    done += k;
  }
}

void YAlgorithmFreqShift::ProcessChannels(const float* const* ins, float* const* outs,
                                          int32_t samples, int32_t channels) {
  ProcessChannelsPerChannel(ins, outs, samples, channels);
}
