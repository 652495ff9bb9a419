#include "modules/ybandpass.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/kernels/ykernels.h"
#include "modules/ymodulefactory.h"

namespace {

constexpr double kEqual = 1e-10;
constexpr double kLn10 = 2.302585092994046;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kLogMin = 1.3010299956639813;
constexpr double kLogMax = 4.301029995663981;

const char* const kHighPassSlopes[12] = {"Off",   "HP 6",  "HP 12", "HP 24",  "HP 36",  "HP 48",
                                         "HP 60", "HP 72", "HP 84", "HP 96", "HP 108", "HP 120"};
const char* const kLowPassSlopes[12] = {"Off",   "LP 6",  "LP 12", "LP 24",  "LP 36",  "LP 48",
                                        "LP 60", "LP 72", "LP 84", "LP 96", "LP 108", "LP 120"};

int32_t SlopeOf(const YChoiceParameter& slope) {
  const int32_t s = slope.value.Get();
  return s < 0 ? 0 : (s > 11 ? 11 : s);
}

// One sample through the active sections, direct form I in double, each output held within
// +-100000.
double RunSample(const YBiquad* sections, YBiquadState* states, int32_t count, double x) {
  for (int32_t k = 0; k < count; ++k) {
    const YBiquad& f = sections[k];
    YBiquadState& s = states[k];
    double y = f.b0 * x + f.b1 * s.x1 + f.b2 * s.x2 + f.fa1 * s.y1 + f.fa2 * s.y2;
    y = std::clamp(y, -100000.0, 100000.0);
    s.y2 = s.y1;
    s.x2 = s.x1;
    s.y1 = y;
    s.x1 = x;
    x = y;
  }
  return x;
}

// A second-order section as a trapezoidal state-variable filter (the same bilinear low- or
// high-pass as the section's biquad at a frequency and Q), for the samples whose frequency or
// Q glides: its two states are the integrators' and carry the signal's own level, so a cut-off
// that sweeps across the spectrum within a few samples leaves no burst, where the direct form's
// past outputs, filtered by the new coefficients, rang up by 20 dB.
struct Svf {
  double k, a1, a2, a3;
  // The output's weights: y = c0 x + c1 ic1 + c2 ic2.
  double c0, c1, c2;
  bool highPass;

  Svf(double f, double rate, double q, bool hp) : highPass(hp) {
    const double g = std::tan(std::numbers::pi * f / rate);
    k = 1 / q;
    a1 = 1 / (1 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
    if (hp) {
      c0 = 1 - k * a2 - a3, c1 = -k * a1 - a2, c2 = k * a2 - 1 + a3;
    } else {
      c0 = a3, c1 = a2, c2 = 1 - a3;
    }
  }

  double Run(double x, double& ic1, double& ic2) const {
    const double v3 = x - ic2;
    const double v1 = a1 * ic1 + a2 * v3;
    const double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    return highPass ? x - k * v1 - v2 : v2;
  }

  // The integrator states that continue what the biquad's direct-form state would give: both
  // forms are matched on their transposed second-order state (z1, z2).
  void FromDirectForm(const YBiquad& f, const YBiquadState& s, double& ic1, double& ic2) const {
    const double z1 = f.b1 * s.x1 + f.b2 * s.x2 + f.fa1 * s.y1 + f.fa2 * s.y2;
    const double z2 = f.b2 * s.x1 + f.fa2 * s.y1;
    // z = M ic, with M's rows c and c A - fa1 c, A the state step without input.
    const double m11 = c1, m12 = c2;
    const double ca1 = c1 * (2 * a1 - 1) + c2 * 2 * a2;
    const double ca2 = c1 * -2 * a2 + c2 * (1 - 2 * a3);
    const double m21 = ca1 - f.fa1 * c1, m22 = ca2 - f.fa1 * c2;
    const double det = m11 * m22 - m12 * m21;
    if (!(std::fabs(det) > 1e-300)) {
      ic1 = ic2 = 0;
      return;
    }
    ic1 = (m22 * z1 - m12 * z2) / det;
    ic2 = (m11 * z2 - m21 * z1) / det;
  }

  // The reverse, for the biquad f that carries on after the glide: its past inputs stay the
  // section's own, its past outputs are those that give the same transposed state.
  void ToDirectForm(const YBiquad& f, double ic1, double ic2, YBiquadState& s) const {
    if (!(std::fabs(f.fa2) > 1e-9)) return;
    const double z1 = c1 * ic1 + c2 * ic2;
    const double ca1 = c1 * (2 * a1 - 1) + c2 * 2 * a2;
    const double ca2 = c1 * -2 * a2 + c2 * (1 - 2 * a3);
    const double z2 = ca1 * ic1 + ca2 * ic2 - f.fa1 * z1;
    s.y1 = (z2 - f.b2 * s.x1) / f.fa2;
    s.y2 = (z1 - f.b1 * s.x1 - f.b2 * s.x2 - f.fa1 * s.y1) / f.fa2;
  }
};

}  // namespace

YBandPass::YBandPass(const YPluginCreationContext& context) : YAudioPlugin(context) {
  SetNames(Text("YBandPass"), Text("Filter"));
  MultiParameterCount = 2;
  ModulatorCount = 2;
  HighPassSlope.SetItems(kHighPassSlopes, 12);
  LowPassSlope.SetItems(kLowPassSlopes, 12);
}

void YBandPass::CreateParameters() {
  YAudioPlugin::CreateParameters();
  InitializeNumber(DryWet, this, "Dry/Wet", "depth",
                   "<name>Dry/Wet</name> defines ratio between dry and wet signals. 100% means fully processed, 0% "
                   "means no processing at all. Please note that values in between may causes some phase shifting "
                   "effects.",
                   0, 1, 1);
  InitializeNumber(Gain, this, "Gain", "gain", "<name>Output gain</name> defines output gain.", -24, 24, 0);
  Gain.value.SetFormat(YShortString("{+0.2} dB"));
  Gain.SetAlternateName(YShortString("Output"));
  Gain.optionsC |= YValueEvent::kHasAlternateName;
  Gain.optionsA &= static_cast<uint8_t>(~kFirstOptionHighBit);
  DryWet.order = 62;
  Gain.order = 62;
  // The mix is read by the processing itself: moving it needs no redesign.
  DryWet.optionsA &= static_cast<uint8_t>(~YValueEvent::kMarksOwner);
  struct Filter {
    YOnOffParameter& enable;
    YLogFrequencyValueParameter& frequency;
    YQuarticParameter& q;
    YChoiceParameter& slope;
    const char* panel;
    const char* prefix;
    double defaultLog;
  } filters[2] = {{HighPassEnable, HighPassFrequency, HighPassQ, HighPassSlope, "High-pass filter", "HP", kLogMin},
                  {LowPassEnable, LowPassFrequency, LowPassQ, LowPassSlope, "Low-pass filter", "LP", kLogMax}};
  for (Filter& f : filters) {
    const std::string prefix(f.prefix);
    f.enable.InitializeOnOff(this, Text(f.panel), Text((prefix + "Enable").c_str()),
                             Text(prefix == "HP" ? "<name>High-pass filter panel</name> contains high-pass filter parameters."
                                                 : "<name>Low-pass filter panel</name> contains low-pass filter parameters."),
                             true, false);
    InitializeNumber(f.frequency, this, "Frequency", (prefix + "F").c_str(),
                     "<name>Frequency</name> defines filter cut-off frequency.", kLogMin, kLogMax, f.defaultLog);
    InitializeNumber(f.q, this, "Q", (prefix + "Q").c_str(), "<name>Q</name> defines resonance of the filter.", 0.05, 100,
                     kDefaultQ);
    f.q.value.SetFormat(YShortString("{0.2}"));
    f.slope.InitializeChoice(this, Text("Slope"), Text((prefix + "Slope").c_str()),
                             Text("<name>Slope</name> defines slope of the filter."), 2);
  }
}

double YBandPass::CutOff(double logFrequency) const {
  return std::fmin(std::exp(logFrequency * kLn10), 0.499 * SampleRate);
}

void YBandPass::Design(Cascade& cascade, int32_t slope, double f, double rate, double q, bool isHighPass,
                       bool tableQ) {
  if (slope <= 0) {
    cascade.stageCount = 0;
    return;
  }
  if (slope == 1) {
    cascade.sections[0].Setup(isHighPass ? YBiquadType::HighPass6 : YBiquadType::LowPass6, 0, f, rate, kDefaultQ);
    cascade.stageCount = 1;
    return;
  }
  const YBiquadType type = isHighPass ? YBiquadType::HighPass : YBiquadType::LowPass;
  if (slope == 2) {
    cascade.sections[0].Setup(type, 0, f, rate, q);
    cascade.stageCount = 1;
    return;
  }
  const int32_t n = slope - 1;
  const YButterworthQRow& row = ButterworthQTable[n - 1];
  cascade.sections[0].Setup(type, 0, f, rate, tableQ ? row.q[0] : q * kSqrt2 * row.q[0]);
  for (int32_t k = 1; k < n; ++k) cascade.sections[k].Setup(type, 0, f, rate, row.q[k]);
  cascade.stageCount = n;
}

void YBandPass::UpdateParameters() {
  highPass.enabled = HighPassEnable.IsOn();
  lowPass.enabled = LowPassEnable.IsOn();
  if (!(SampleRate > 0)) return;
  if (highPass.enabled) {
    Design(highPass, SlopeOf(HighPassSlope), CutOff(HighPassFrequency.GetProcessing()), SampleRate,
           HighPassQ.GetProcessing(), true, false);
  }
  if (lowPass.enabled) {
    Design(lowPass, SlopeOf(LowPassSlope), CutOff(LowPassFrequency.GetProcessing()), SampleRate,
           LowPassQ.GetProcessing(), false, false);
  }
}

void YBandPass::ResetProcessing() {
  YAudioPlugin::ResetProcessing();
  const size_t channels = static_cast<size_t>(std::max(ProcessChannelCount, 1));
  highPassStates.assign(channels, ChannelStates{});
  lowPassStates.assign(channels, ChannelStates{});
  // Sized in place: a restart at the same sizes takes no memory.
  SizeZeroedRows(dryCopy, channels, std::max(MaxSubBlockSize, 1));
}

void YBandPass::RunCascade(Cascade& cascade, std::vector<ChannelStates>& states,
                           YLogFrequencyValueParameter& frequency, YQuarticParameter& quality,
                           YChoiceParameter& slopeParameter, bool isHighPass, float** in, float** out, int32_t n) {
  const int32_t channels = std::min(GetInternalChannelCount(), static_cast<int32_t>(states.size()));
  const double v = frequency.GetProcessing();
  const double vp = frequency.previous;
  const bool frequencyMoved = std::fabs(v - vp) >= kEqual;
  const double q = quality.GetProcessing();
  const double qp = quality.previous;
  const bool qMoved = std::fabs(q - qp) >= kEqual;
  if (!frequencyMoved && !qMoved && !frequency.glide.Moving() && !quality.glide.Moving()) {
    // A stereo pair's sections share the kernel's loop, so that each channel's chain of
    // dependent steps runs while the other's waits (each channel's bits as alone); a
    // channel past the last pair runs alone.
    const int32_t stages = std::clamp(cascade.stageCount, 0, kSections);
    YBiquad* filters[kSections];
    YBiquadState* first[kSections];
    YBiquadState* second[kSections];
    for (int32_t k = 0; k < stages; ++k) filters[k] = &cascade.sections[k];
    int32_t c = 0;
    for (; stages > 0 && c + 1 < channels; c += 2) {
      // Channels that share a buffer run one after the other, as the second then reads what
      // the first wrote.
      if (in[c] == in[c + 1] || in[c] == out[c + 1] || out[c] == in[c + 1] || out[c] == out[c + 1]) break;
      for (int32_t k = 0; k < stages; ++k) {
        first[k] = &states[c].stage[k];
        second[k] = &states[c + 1].stage[k];
      }
      YVectorKernels::ProcessBiquadCascadeIndirectPair(filters, first, second, stages, in[c], out[c], in[c + 1],
                                                       out[c + 1], n, false);
    }
    for (; c < channels; ++c) {
      YVectorKernels::ProcessBiquadCascade(cascade.sections, states[c].stage, cascade.stageCount, in[c], out[c], n,
                                           false);
    }
    return;
  }
  frequency.previous = v;
  quality.previous = q;
  const int32_t slope = SlopeOf(slopeParameter);
  // A move glides over the call, or over the rest of the host's ramp cell that its blocks cut
  // into several calls.
  const int32_t span = frequencyMoved || qMoved ? RampSpan(n) : n;
  double logFrequency = v;
  double frequencyStep = 0;
  if (!frequency.glide.Next(frequencyMoved, vp, v, n, span, logFrequency, frequencyStep)) logFrequency = v;
  double currentQ = q;
  double qStep = 0;
  const bool qMoves = quality.glide.Next(qMoved, qp, q, n, span, currentQ, qStep);
  if (!qMoves) currentQ = q;
  // An unchanged Q at the Butterworth value takes the table's Q unscaled.
  const bool tableQ = !qMoves && std::fabs(q - kDefaultQ) < 0.001;
  if (slope >= 2) {
    RunGlidingSections(cascade, states, channels, slope, logFrequency, frequencyStep, currentQ, qStep, tableQ,
                       isHighPass, in, out, n);
  } else {
    for (int32_t i = 0; i < n; ++i) {
      Design(cascade, slope, CutOff(logFrequency), SampleRate, currentQ, isHighPass, tableQ);
      for (int32_t c = 0; c < channels; ++c) {
        const double x = in[c][i];
        out[c][i] = cascade.stageCount > 0 ? static_cast<float>(RunSample(cascade.sections, states[c].stage,
                                                                           cascade.stageCount, x))
                                           : in[c][i];
      }
      logFrequency += frequencyStep;
      currentQ += qStep;
    }
  }
  // The ramp's last sample used the value one step short of the target; the blocks that
  // follow run with the sections as they are left, so they take the target itself. Left at
  // the last ramp step, a steady setting would filter by a frequency that depends on the
  // length of the block in which it changed (a whole step of a short block off).
  Design(cascade, slope, CutOff(v), SampleRate, q, isHighPass, tableQ);
}

void YBandPass::RunGlidingSections(Cascade&, std::vector<ChannelStates>& states, int32_t channels,
                                   int32_t slope, double logFrequency, double frequencyStep, double q, double qStep,
                                   bool tableQ, bool isHighPass, float** in, float** out, int32_t n) {
  const int32_t count = slope == 2 ? 1 : slope - 1;
  const YButterworthQRow& row = ButterworthQTable[std::max(slope - 2, 0)];
  // A section's Q as the section design gives it at the glide's Q.
  auto sectionQ = [&](int32_t k, double at) {
    if (slope == 2) return at;
    if (k > 0 || tableQ) return row.q[k];
    return at * kSqrt2 * row.q[0];
  };
  const double start = logFrequency, startQ = q;
  // The state was left by sections at the glide's start, which a redesign since may have moved.
  Cascade before;
  Design(before, slope, CutOff(start), SampleRate, startQ, isHighPass, tableQ);
  for (int32_t c = 0; c < channels; ++c) {
    double ic[kSections][2];
    for (int32_t k = 0; k < count; ++k) {
      const Svf svf(CutOff(start), SampleRate, sectionQ(k, startQ), isHighPass);
      svf.FromDirectForm(before.sections[k], states[c].stage[k], ic[k][0], ic[k][1]);
    }
    logFrequency = start, q = startQ;
    for (int32_t i = 0; i < n; ++i) {
      const double f = CutOff(logFrequency);
      double x = in[c][i];
      for (int32_t k = 0; k < count; ++k) {
        const Svf svf(f, SampleRate, sectionQ(k, q), isHighPass);
        const double y = std::clamp(svf.Run(x, ic[k][0], ic[k][1]), -100000.0, 100000.0);
        // The direct-form state follows as the section's last inputs and outputs, which is
        // all the block kernel needs to carry on after the glide.
        YBiquadState& s = states[c].stage[k];
        s.x2 = s.x1, s.x1 = x, s.y2 = s.y1, s.y1 = y;
        x = y;
      }
      out[c][i] = static_cast<float>(x);
      logFrequency += frequencyStep;
      q += qStep;
    }
    Cascade after;
    Design(after, slope, CutOff(logFrequency), SampleRate, q, isHighPass, tableQ);
    for (int32_t k = 0; k < count; ++k) {
      const Svf svf(CutOff(logFrequency), SampleRate, sectionQ(k, q), isHighPass);
      svf.ToDirectForm(after.sections[k], ic[k][0], ic[k][1], states[c].stage[k]);
    }
  }
}

void YBandPass::MixDry(float** dry, float** wet, int32_t n) {
  const int32_t channels = GetInternalChannelCount();
  const double m = DryWet.GetProcessing();
  const double mp = DryWet.previous;
  if (std::fabs(m - mp) >= kEqual) {
    DryWet.previous = m;
    const double step = (m - mp) / n;
    for (int32_t c = 0; c < channels; ++c) {
      for (int32_t i = 0; i < n; ++i) {
        const float w = static_cast<float>(mp + i * step);
        wet[c][i] = wet[c][i] * w + dry[c][i] * (1.0f - w);
      }
    }
    return;
  }
  if (std::fabs(m - 1) < kEqual) return;
  const float w = static_cast<float>(m);
  for (int32_t c = 0; c < channels; ++c) {
    for (int32_t i = 0; i < n; ++i) wet[c][i] = wet[c][i] * w + dry[c][i] * (1.0f - w);
  }
}

void YBandPass::ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) {
  if (inputs == nullptr || outputs == nullptr || n <= 0) return;
  if (!highPass.enabled && !lowPass.enabled) {
    ApplyGainRampTo(Gain, inputs, outputs, n, 1.0, false);
    return;
  }
  const int32_t channels = std::min(GetInternalChannelCount(), static_cast<int32_t>(dryCopy.size()));
  // The dry signal is mixed back after the filters wrote the outputs: a block run in place
  // keeps a copy of its input first.
  float* dry[16];
  const bool needsDry = std::fabs(DryWet.GetProcessing() - 1) >= kEqual || std::fabs(DryWet.previous - 1) >= kEqual;
  for (int32_t c = 0; c < channels && c < 16; ++c) {
    dry[c] = inputs[c];
    if (needsDry && inputs[c] == outputs[c] && n <= dryCopy[c]->count) {
      std::copy(inputs[c], inputs[c] + n, dryCopy[c]->data);
      dry[c] = dryCopy[c]->data;
    }
  }
  float** source = inputs;
  if (highPass.enabled) {
    RunCascade(highPass, highPassStates, HighPassFrequency, HighPassQ, HighPassSlope, true, source, outputs, n);
    source = outputs;
  }
  if (lowPass.enabled) {
    RunCascade(lowPass, lowPassStates, LowPassFrequency, LowPassQ, LowPassSlope, false, source, outputs, n);
  }
  ApplyGainRamp(Gain, outputs, n, 1.0);
  if (needsDry) MixDry(dry, outputs, n);
}

YAudioPlugin* CreateBandPass(const YPluginCreationContext& context) { return MakeModule<YBandPass>(context); }
