// The plug-in's output stage (gain compensation, the ceiling after oversampling, the
// limiter and the audition difference) and the mix operations with which the modules
// finish a block: gain, volume, pan, width and dry/wet. A parameter whose modulation moves
// within the block is followed sample by sample; otherwise one value serves the block and
// neutral values skip the arithmetic.
#include <cmath>

#include "dsp/kernels/ykernels.h"
#include "dsp/yscratchbuffer.h"
#include "dsp/yvectorprimitives.h"
#include "plugin/yaudioplugin.h"

namespace {

constexpr double kEqual = 1e-10;
// ln 10 / 20 as the per-sample paths have it, and as everything else has it; they differ
// by a relative 1e-9.
constexpr double kSampleDecibelToExponent = 0.115129254758358;
constexpr double kDecibelToExponent = 0.11512925464970228;
constexpr double kHalfPi = 1.5707963267948966;
// -0.05 dBFS.
constexpr double kLimiterCeiling = 0.9942600727081299;
// The ceiling is a float's value, so a float's magnitude compares with it as its double does.
constexpr float kLimiterCeilingFloat = static_cast<float>(kLimiterCeiling);
static_assert(static_cast<double>(kLimiterCeilingFloat) == kLimiterCeiling);
// The mean-square level that stands for the input of a plug-in without inputs.
constexpr float kSilentInputLevel = 0.05f;
// Samples per control step of a width that moves within the block.
constexpr int32_t kModulationStep = 16;

// Compensation gain of a stereo width w: +2.3 dB at mono, falling for wider images.
double WidthCompensation(double w) {
  const double c = w < 0 ? -2.3 * w : 0.55 * w * w - 4.85 * w;
  return std::exp(c * kDecibelToExponent);
}

// out = in (copy unless the same) or out += in.
void PassChannel(const float* in, float* out, int32_t n, bool add) {
  if (add) {
    YVectorKernels::Add(out, in, n);
  } else {
    CopyFloats(out, in, n);
  }
}

// The first sample from i on whose magnitude reaches the limiter's ceiling or is NaN, else n:
// eight samples a step with no exit inside, which the compiler forms as a vector compare.
int32_t FirstReachingCeiling(const float* x, int32_t i, int32_t n) {
  for (; i + 8 <= n; i += 8) {
    int32_t reach = 0;
    for (int32_t j = 0; j < 8; ++j) reach |= std::fabs(x[i + j]) < kLimiterCeilingFloat ? 0 : 1;
    if (reach != 0) break;
  }
  while (i < n && std::fabs(x[i]) < kLimiterCeilingFloat) ++i;
  return i;
}

// The pan law with a per-sample gain c[i] (volume squared) and pan p[i].
void BalancePerSample(float* outL, float* outR, const float* inL, const float* inR, int32_t n,
                      const float* gain, const float* pan, float gainValue, float panValue,
                      bool add) {
  for (int32_t i = 0; i < n; ++i) {
    const float c = gain != nullptr ? gain[i] : gainValue;
    const float p = pan != nullptr ? pan[i] : panValue;
    const float l = inL[i];
    const float r = inR[i];
    float left;
    float right;
    if (p >= 0.0f) {
      left = (1.0f - p) * c * l;
      right = c * r + p * c * l;
    } else {
      left = c * l + (-p) * c * r;
      right = (1.0f + p) * c * r;
    }
    outL[i] = add ? outL[i] + left : left;
    outR[i] = add ? outR[i] + right : right;
  }
}

}  // namespace

// ---- the output stage ----

void YAudioPlugin::SetupLimiter() {
  LimiterOn = Limiter;
  NoteSteadyChange();
  if (!LimiterOn) return;
  limiterRelease_ = std::fabs(0.01 * SampleRate) < kEqual ? 0.0 : std::exp(-100.0 / SampleRate);
  const int32_t count = ProcessChannelCount > 0 ? ProcessChannelCount : 0;
  LimiterChannels.Clear(false, false);
  LimiterChannels.SetCapacity(YArray<YLimiterChannel, 2, YArrayHeap::kAligned32>::FittedCapacity(count));
  for (int32_t c = 0; c < count; ++c) LimiterChannels.Add(YLimiterChannel{});
}

void YAudioPlugin::ProcessOutputStageInput(float** inputs, int32_t n) {
  if (!AGCOn || n <= 0) return;
  if (InputBusCount > 0 && inputs != nullptr) {
    OutputStage->MeasureInput(inputs, n, ProcessChannelCount);
    return;
  }
  // Without an input the output is matched to a fixed level from unity gain.
  YScratchFloats level(n);
  std::fill(level.Get(), level.Get() + n, kSilentInputLevel * kSilentInputLevel);
  OutputStage->inputAverage.Push(level.Get(), n);
  OutputStage->gain = 1.0;
}

void YAudioPlugin::ApplyOutputCeiling(float** outputs, int32_t n) {
  // Only an oversampled output can overshoot the ceiling that the plug-in holds itself to.
  if (outputs == nullptr || n <= 0 || OversamplingFactor < 2) return;
  const double ceiling = GetOutputCeiling();
  if (!(ceiling >= 0)) return;
  const float c = static_cast<float>(ceiling);
  for (int32_t k = 0; k < ProcessChannelCount; ++k) {
    if (outputs[k] != nullptr) YVectorKernels::Clamp(outputs[k], outputs[k], n, -c, c);
  }
}

void YAudioPlugin::ProcessOutputStageOutput(float** outputs, int32_t n) {
  if (outputs == nullptr || n <= 0) return;
  if (AGCOn) OutputStage->MatchOutput(outputs, n, ProcessChannelCount);
  if (!LimiterOn || ProcessChannelCount <= 0) return;
  const int32_t channels = ProcessChannelCount < LimiterChannels.GetCount()
                               ? ProcessChannelCount
                               : LimiterChannels.GetCount();
  const double release = limiterRelease_;
  // A gain below the ceiling stays below it while the levels do (each step lands between the
  // level and the gain before it), and the first level at or above the ceiling, which then lies
  // above the gain, becomes the gain itself, whatever the gain was. Below the ceiling the gain
  // changes no sample and decides nothing later, so such a stretch is only scanned for its
  // first level that reaches the ceiling (or a NaN, which the steps take as before), the gain
  // from before the stretch standing for the stepped one, and the gain is followed step by
  // step only from there while it stays at or above the ceiling.
  const bool decays = release >= 0 && release < 1;
  for (int32_t k = 0; k < channels; ++k) {
    float* out = outputs[k];
    if (out == nullptr) continue;
    YLimiterChannel& state = LimiterChannels[k];
    double gain = state.gain;
    // The envelope is the last sample's square as it came in.
    const double last = out[n - 1];
    int32_t i = 0;
    while (i < n) {
      if (decays && gain < kLimiterCeiling) {
        i = FirstReachingCeiling(out, i, n);
        if (i == n) break;
      }
      const double x = out[i];
      // The attack is instantaneous, so no sample leaves above the ceiling. The level is
      // |x|, the square root of x * x, which a float's exact square gives to the bit.
      const double level = std::fabs(x);
      gain = level > gain ? level : level + (gain - level) * release;
      if (gain >= kLimiterCeiling) out[i] = static_cast<float>(x * kLimiterCeiling / gain);
      ++i;
    }
    state.envelope = last * last;
    state.gain = gain;
  }
}

void YAudioPlugin::ApplyAuditionDifference(float** dryInputs, float** outputs, int32_t n) {
  if (!AuditionDifference || dryInputs == nullptr || outputs == nullptr || n <= 0) return;
  const int32_t stride = ChannelStride;
  const int32_t buses = InputBusCount < OutputBusCount ? InputBusCount : OutputBusCount;
  const bool delayed = AuditionDelayLines.GetCount() > 0;
  YScratchFloats temporary(delayed ? n : 0);
  for (int32_t bus = 0; bus < buses; ++bus) {
    for (int32_t c = 0; c < ProcessChannelCount && c < stride; ++c) {
      const std::ptrdiff_t slot = static_cast<std::ptrdiff_t>(bus) * stride + c;
      const float* dry = dryInputs[slot];
      float* out = outputs[slot];
      if (dry == nullptr || out == nullptr) continue;
      const int32_t line = bus * ProcessChannelCount + c;
      if (delayed && line < AuditionDelayLines.GetCount()) {
        AuditionDelayLines[line]->Process(dry, temporary.Get(), n);
        dry = temporary.Get();
      }
      YVectorKernels::MultiplyAdd(out, dry, n, -1.0f);
    }
  }
}

// ---- module mix operations ----

void YAudioPlugin::ApplyOutputGainAndMix(YParameter* gain, void* context, float** in, float** out,
                                         int32_t n, float factor, int32_t channelCount) {
  if (gain == nullptr || in == nullptr || out == nullptr || n <= 0) return;
  const int32_t internal = GetInternalChannelCount();
  const int32_t channels = channelCount < internal ? channelCount : internal;
  const bool scaled = std::fabs(factor - 1.0) >= kEqual;
  if (YParameter::IsModulatedWithinBlock(gain)) {
    YScratchFloats values(n);
    float* g = values.Get();
    YParameter::FillBlockValues(gain, context, n, g);
    for (int32_t i = 0; i < n; ++i) g[i] = static_cast<float>(std::exp(g[i] * kSampleDecibelToExponent));
    for (int32_t c = 0; c < channels; ++c) {
      YVectorKernels::MultiplyScaled(out[c], in[c], g, n, 1.0f);
      if (scaled) ScaleFloats(out[c], out[c], n, factor);
    }
    return;
  }
  const double v = YParameter::GetModulatedValue(gain, context, n);
  if (!scaled && std::fabs(v) < kEqual) {
    for (int32_t c = 0; c < channels; ++c) CopyFloats(out[c], in[c], n);
    return;
  }
  const float g = static_cast<float>(std::exp(v * kDecibelToExponent) * factor);
  for (int32_t c = 0; c < channels; ++c) ScaleFloats(out[c], in[c], n, g);
}

void YAudioPlugin::ApplyVolume(YParameter* volumeParameter, void* context, float** in, float** out,
                               int32_t n, bool add) {
  if (volumeParameter == nullptr || in == nullptr || out == nullptr || n <= 0) return;
  const int32_t channels = GetInternalChannelCount();
  if (YParameter::IsModulatedWithinBlock(volumeParameter)) {
    YScratchFloats values(n);
    float* v = values.Get();
    YParameter::FillBlockValues(volumeParameter, context, n, v);
    for (int32_t i = 0; i < n; ++i) v[i] = v[i] * v[i];
    for (int32_t c = 0; c < channels; ++c) {
      if (add) {
        YVectorKernels::MultiplyScaledAdd(out[c], in[c], v, n, 1.0f);
      } else {
        YVectorKernels::MultiplyScaled(out[c], in[c], v, n, 1.0f);
      }
    }
    return;
  }
  const double v = YParameter::GetModulatedValue(volumeParameter, context, n);
  if (std::fabs(v - 1) < kEqual) {
    for (int32_t c = 0; c < channels; ++c) PassChannel(in[c], out[c], n, add);
    return;
  }
  const float g = static_cast<float>(v * v);
  for (int32_t c = 0; c < channels; ++c) {
    if (add) {
      YVectorKernels::MultiplyAdd(out[c], in[c], n, g);
    } else {
      ScaleFloats(out[c], in[c], n, g);
    }
  }
}

void YAudioPlugin::MixDryWetStereo(YParameter* volumeParameter, YParameter* pan, void* context,
                                   float** in, float** out, int32_t n, bool add) {
  if (GetInternalChannelCount() != 2 || pan == nullptr) {
    ApplyVolume(volumeParameter, context, in, out, n, add);
    return;
  }
  if (volumeParameter == nullptr || in == nullptr || out == nullptr || n <= 0) return;
  const bool volumeMoves = YParameter::IsModulatedWithinBlock(volumeParameter);
  const bool panMoves = YParameter::IsModulatedWithinBlock(pan);
  const double p = panMoves ? 0.0 : YParameter::GetModulatedValue(pan, context, n);
  if (!volumeMoves && !panMoves && std::fabs(p) < kEqual) {
    ApplyVolume(volumeParameter, context, in, out, n, add);
    return;
  }
  YScratchFloats gains(volumeMoves ? n : 0);
  YScratchFloats pans(panMoves ? n : 0);
  float* c = nullptr;
  float gain = 0;
  if (volumeMoves) {
    c = gains.Get();
    YParameter::FillBlockValues(volumeParameter, context, n, c);
    for (int32_t i = 0; i < n; ++i) c[i] = c[i] * c[i];
  } else {
    const double v = YParameter::GetModulatedValue(volumeParameter, context, n);
    gain = static_cast<float>(v * v);
  }
  if (panMoves) {
    YParameter::FillBlockValues(pan, context, n, pans.Get());
    BalancePerSample(out[0], out[1], in[0], in[1], n, c, pans.Get(), gain, 0.0f, add);
  } else {
    // The balance kernel applies a per-sample gain to the inputs before its matrix.
    YVectorKernels::Balance(out[0], out[1], in[0], in[1], n, volumeMoves ? 1.0f : gain,
                            static_cast<float>(p), add, c);
  }
}

void YAudioPlugin::ApplyPanorama(YParameter* pan, YParameter* level, void* context, float** in,
                                 float** out, int32_t n, bool add) {
  if (pan == nullptr || in == nullptr || out == nullptr || n <= 0) return;
  const int32_t channels = GetInternalChannelCount();
  if (channels != 2) {
    for (int32_t c = 0; c < channels; ++c) PassChannel(in[c], out[c], n, add);
    return;
  }
  const double law = level != nullptr ? YParameter::GetModulatedValue(level, context, n) : 6.0;
  const float g = static_cast<float>(std::exp((law - 6.0) * kSampleDecibelToExponent));
  if (YParameter::IsModulatedWithinBlock(pan)) {
    YScratchFloats values(n);
    float* p = values.Get();
    YParameter::FillBlockValues(pan, context, n, p);
    for (int32_t i = 0; i < n; ++i) {
      const float s = (g - 1.0f) * std::fabs(p[i]) + 1.0f;
      const float l = in[0][i];
      const float r = in[1][i];
      float left;
      float right;
      if (p[i] >= 0.0f) {
        left = (1.0f - p[i]) * l * s;
        right = (r + p[i] * l) * s;
      } else {
        left = (l + (-p[i]) * r) * s;
        right = (1.0f + p[i]) * r * s;
      }
      out[0][i] = add ? out[0][i] + left : left;
      out[1][i] = add ? out[1][i] + right : right;
    }
    return;
  }
  const double p = YParameter::GetModulatedValue(pan, context, n);
  if (std::fabs(p) < kEqual) {
    for (int32_t c = 0; c < 2; ++c) PassChannel(in[c], out[c], n, add);
    return;
  }
  YVectorKernels::BalanceCompensated(out[0], out[1], in[0], in[1], n, 1.0f, static_cast<float>(p),
                                     g, add, nullptr);
}

void YAudioPlugin::ApplyStereoWidth(YParameter* width, void* context, float** channels,
                                    int32_t n) {
  if (width == nullptr || channels == nullptr || n <= 0 || GetInternalChannelCount() < 2) return;
  float* left = channels[0];
  float* right = channels[1];
  auto apply = [&](int32_t first, int32_t count, double w) {
    YVectorKernels::Width(left + first, right + first, left + first, right + first, count,
                          static_cast<float>(1.0 + w), false);
    const float g = static_cast<float>(WidthCompensation(w));
    ScaleFloats(left + first, left + first, count, g);
    ScaleFloats(right + first, right + first, count, g);
  };
  if (YParameter::IsModulatedWithinBlock(width)) {
    YScratchFloats values(n);
    YParameter::FillBlockValues(width, context, n, values.Get());
    for (int32_t first = 0; first < n; first += kModulationStep) {
      const int32_t count = n - first < kModulationStep ? n - first : kModulationStep;
      apply(first, count, values.Get()[first]);
    }
    return;
  }
  const double w = YParameter::GetModulatedValueForBlock(width, context, n, channels);
  if (std::fabs(w) < kEqual) return;
  apply(0, n, w);
}

void YAudioPlugin::MixDryWet(YParameter* mix, void* context, float** dry, float** wet, int32_t n,
                             bool equalPower) {
  if (mix == nullptr || dry == nullptr || wet == nullptr || n <= 0) return;
  const int32_t channels = GetInternalChannelCount();
  if (YParameter::IsModulatedWithinBlock(mix)) {
    YScratchFloats values(n);
    float* m = values.Get();
    YParameter::FillBlockValues(mix, context, n, m);
    if (!equalPower) {
      for (int32_t c = 0; c < channels; ++c) YVectorKernels::Interpolate(wet[c], dry[c], wet[c], n, m);
      return;
    }
    YScratchFloats cosines(n);
    float* b = cosines.Get();
    for (int32_t i = 0; i < n; ++i) {
      const float angle = static_cast<float>(m[i] * kHalfPi);
      m[i] = std::sin(angle);
      b[i] = std::cos(angle);
    }
    for (int32_t c = 0; c < channels; ++c) YVectorKernels::MixIntoVarying(wet[c], dry[c], n, m, b);
    return;
  }
  const double m = YParameter::GetModulatedValue(mix, context, n);
  if (m >= 0.9999999999) return;
  float a = static_cast<float>(m);
  float b = static_cast<float>(1.0 - m);
  if (equalPower) {
    a = static_cast<float>(std::sin(m * kHalfPi));
    b = static_cast<float>(std::cos(m * kHalfPi));
  }
  for (int32_t c = 0; c < channels; ++c) YVectorKernels::MixInto(wet[c], dry[c], n, a, b);
}
