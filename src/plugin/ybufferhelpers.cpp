// The block helpers that the modules finish their processing with: meters, gain ramps,
// pan and pan-law ramps, dry/wet and stereo-width ramps. Each ramp runs from a parameter's
// previous value to its processing value over one block and then sets previous, so the
// next block starts where this one stopped.
#include <cmath>

#include "core/yevent.h"
#include "core/ylock.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/yscratchbuffer.h"
#include "dsp/yvectorprimitives.h"
#include "plugin/yaudioplugin.h"

namespace {

constexpr double kEqual = 1e-10;
// ln 10 / 20, 20 / ln 10, 0.3 ln 10 (6 dB as an exponent of e) and pi / 2.
constexpr double kDecibelToExponent = 0.11512925464970228;
constexpr double kLogToDecibel = 8.685889638065037;
constexpr double kSixDecibelExponent = 0.6907755278982137;
constexpr double kHalfPi = 1.5707963267948966;

// std::fmax to the bit (a NaN gives the other value, of two equal ones the second), without
// the runtime's call in every meter update of every block.
inline double MeterMax(double a, double b) { return a > b || std::isnan(b) ? a : b; }

double Clamp(double x, double lo, double hi) {
  if (!(x >= lo)) return lo;
  return x > hi ? hi : x;
}

// Posts the meter's Changed event for the displays without waiting: when the event lock is
// busy the post is left to the next block (the value and its flags are already set).
[[gnu::noinline]] void PostWatchedMeterChange(YValueParameterOf<YDoubleValue>& meter) {
  YGlobalLock& global = GetGlobalLock();
  const bool locking = global.IsLockingSwitchOn();
  YCriticalSection& lock = global.GetEventLock();
  if (locking && !lock.TryLock(true)) return;
  if (meter.Changed.GetHandlerCount() > 0 && meter.Changed.GetPendingCount() == 0) {
    YEventArgs args;
    args.sender = &meter;
    meter.Changed.Post(&GlobalEventQueue, &args);
  }
  if (locking) lock.Unlock(true);
}

// Every slot's four meters end here on every block, so this stays inside the setters.
[[gnu::always_inline]] inline void FinishMeter(YValueParameterOf<YDoubleValue>& meter, double v) {
  meter.SetProcessing(v);
  meter.value.changed = 1;
  if (meter.value.Get() != v) meter.value.Set(v);
  // A meter's event gets its handlers from the displays that show it: while none ever did
  // (no editor was opened) a post could reach nobody, and every slot's four meters would
  // try and release the event lock on each block for nothing.
  if (meter.Changed.HasLists()) PostWatchedMeterChange(meter);
}

// The per-sample step of a pan ramp from the clamped start, so that the ramp never leaves
// [-1, 1].
double PanStep(double start, double target, double previous, int32_t n) {
  const double move = target - previous;
  const double limited = target > previous ? std::fmin(1.0 - start, move) : std::fmax(-1.0 - start, move);
  return limited / n;
}

// The gain parameter's ramp over the block, start and increment rounded to 32-bit floats.
void RoundedGainRamp(YFormattedParameter& gain, int32_t n, double scale, double& s, double& d) {
  double start = 0;
  double increment = 0;
  gain.GetGainRamp(n, start, increment, scale);
  s = static_cast<float>(start);
  d = static_cast<float>(increment);
}

}  // namespace

// ---- meters ----

double YAudioPlugin::MeterDecayOver(int32_t n) {
  // Every meter of a block decays over the same length, so the power is taken once for it.
  if (n != meterDecayLength_ || meterDecay_ != meterDecayBase_) {
    meterDecayLength_ = n;
    meterDecayBase_ = meterDecay_;
    meterDecayPower_ = std::pow(meterDecay_, n);
  }
  return meterDecayPower_;
}

void YAudioPlugin::SetMeterValueDecaying(YValueParameterOf<YDoubleValue>& meter, double x,
                                         int32_t n) {
  const double fallen = meter.value.Get() * MeterDecayOver(n);
  FinishMeter(meter, Clamp(MeterMax(fallen, x), meter.value.min, meter.value.max));
}

void YAudioPlugin::SetMeterValueFalling(YValueParameterOf<YDoubleValue>& meter, double x,
                                        int32_t n) {
  const double fallen = meter.value.Get() - n * meterFall_;
  FinishMeter(meter, Clamp(MeterMax(fallen, x), meter.value.min, meter.value.max));
}

void YAudioPlugin::SetReductionMeterValue(YValueParameterOf<YDoubleValue>& meter, double x,
                                          int32_t n) {
  const double level = std::exp(meter.value.Get() * kDecibelToExponent);
  const double reduction = std::fmax((1.0 - level) * MeterDecayOver(n), 1.0 - x);
  const double v = std::log(std::fmax(1.0 - reduction, 1e-10)) * kLogToDecibel;
  FinishMeter(meter, Clamp(v, meter.value.min, meter.value.max));
}

// ---- channel buffers ----

void YAudioPlugin::CopyChannelsIfDistinct(float** source, float** destination, int32_t n) {
  if (source == nullptr || destination == nullptr) return;
  const int32_t channels = GetInternalChannelCount();
  for (int32_t c = 0; c < channels; ++c) CopyFloats(destination[c], source[c], n);
}

void YAudioPlugin::ClearChannels(float** channels, int32_t n) {
  if (channels == nullptr || n <= 0) return;
  const int32_t count = GetInternalChannelCount();
  for (int32_t c = 0; c < count; ++c) {
    if (channels[c] != nullptr) std::fill(channels[c], channels[c] + n, 0.0f);
  }
}

// ---- gain ----

void YAudioPlugin::ApplyGainRamp(YFormattedParameter& gain, float** channels, int32_t n,
                                 double scale) {
  if (channels == nullptr || n <= 0) return;
  double s = 0;
  double d = 0;
  RoundedGainRamp(gain, n, scale, s, d);
  // Most gains of a chain rest at unity on most blocks, which leaves every channel as it is:
  // decided once for the block instead of per channel.
  const bool ramp = std::fabs(d) >= kEqual;
  if (!ramp && !(std::fabs(s - 1) >= kEqual)) return;
  const int32_t count = GetInternalChannelCount();
  for (int32_t c = 0; c < count; ++c) {
    if (ramp) {
      YVectorKernels::MultiplyRamp(channels[c], channels[c], n, s, d);
    } else {
      ScaleFloats(channels[c], channels[c], n, static_cast<float>(s));
    }
  }
}

namespace {

// The ramp that GainRampPair, without add, carries out as a plain copy.
inline bool IsCopyRamp(double s, double d) { return !(std::fabs(d) >= kEqual) && !(std::fabs(s - 1) >= kEqual); }

// One source and destination pair of ApplyGainRampTo with the rounded ramp. Taken into its
// callers: a gain at rest on a buffer of its own passes through here twice a block for each
// of a chain's volume modules, to do nothing.
inline void GainRampPair(const float* source, float* destination, int32_t n, double s, double d, bool add) {
  if (add) {
    if (std::fabs(d) >= kEqual) {
      YVectorKernels::MultiplyRampAdd(destination, source, n, s, d);
    } else if (std::fabs(s) >= kEqual) {
      YVectorKernels::MultiplyAdd(destination, source, n, static_cast<float>(s));
    }
  } else if (std::fabs(d) >= kEqual) {
    YVectorKernels::MultiplyRamp(destination, source, n, s, d);
  } else if (std::fabs(s - 1) >= kEqual) {
    ScaleFloats(destination, source, n, static_cast<float>(s));
  } else {
    CopyFloats(destination, source, n);
  }
}

}  // namespace

void YAudioPlugin::ApplyGainRampTo(YFormattedParameter& gain, float** source, float** destination,
                                   int32_t n, double scale, bool add) {
  if (source == nullptr || destination == nullptr || n <= 0) return;
  double s = 0;
  double d = 0;
  RoundedGainRamp(gain, n, scale, s, d);
  const int32_t count = GetInternalChannelCount();
  // A gain at rest at unity copies: the choice is the block's, not each channel's.
  if (!add && IsCopyRamp(s, d)) {
    for (int32_t c = 0; c < count; ++c) CopyFloats(destination[c], source[c], n);
    return;
  }
  for (int32_t c = 0; c < count; ++c) GainRampPair(source[c], destination[c], n, s, d, add);
}

bool YAudioPlugin::ApplyGainRampToPendingCopy(YFormattedParameter& gain, float** source, float** channels,
                                              int32_t n, double scale) {
  if (source == nullptr || channels == nullptr || n <= 0) return false;
  double s = 0;
  double d = 0;
  RoundedGainRamp(gain, n, scale, s, d);
  if (IsCopyRamp(s, d)) return true;
  CopyChannelsIfDistinct(source, channels, n);
  // ApplyGainRamp's steps with this ramp.
  const int32_t count = GetInternalChannelCount();
  for (int32_t c = 0; c < count; ++c) {
    if (std::fabs(d) >= kEqual) {
      YVectorKernels::MultiplyRamp(channels[c], channels[c], n, s, d);
    } else {
      ScaleFloats(channels[c], channels[c], n, static_cast<float>(s));
    }
  }
  return false;
}

void YAudioPlugin::ApplyGainRampToBuffer(YFormattedParameter& gain, const float* source,
                                         float* destination, int32_t n, double scale, bool add) {
  if (source == nullptr || destination == nullptr || n <= 0) return;
  double s = 0;
  double d = 0;
  RoundedGainRamp(gain, n, scale, s, d);
  GainRampPair(source, destination, n, s, d, add);
}

// ---- pan ----

template <class V>
void YAudioPlugin::ApplyGainPanRamp(YFormattedParameter& gain, YValueParameterOf<V>& pan,
                                    float** source, float** destination, int32_t n, double scale,
                                    double panOffset, bool add) {
  if (GetInternalChannelCount() != 2) {
    ApplyGainRampTo(gain, source, destination, n, scale, add);
    return;
  }
  if (source == nullptr || destination == nullptr || n <= 0) return;
  const double q = pan.GetProcessing();
  const double o = pan.previous;
  double s = 0;
  double d = 0;
  if (std::fabs(q - o) >= kEqual) {
    pan.previous = q;
    const double start = Clamp(o + panOffset, -1, 1);
    const double step = PanStep(start, q, o, n);
    gain.GetGainRamp(n, s, d, scale);
    YVectorKernels::BalanceRamp(destination[0], destination[1], source[0], source[1], n,
                                static_cast<float>(s), static_cast<float>(d),
                                static_cast<float>(start), static_cast<float>(step), add, nullptr);
    return;
  }
  const double p = Clamp(q + panOffset, -1, 1);
  if (std::fabs(p) < kEqual) {
    ApplyGainRampTo(gain, source, destination, n, scale, add);
  } else if (!gain.GetGainRamp(n, s, d, scale)) {
    YVectorKernels::Balance(destination[0], destination[1], source[0], source[1], n,
                            static_cast<float>(s), static_cast<float>(p), add, nullptr);
  } else {
    YVectorKernels::BalanceRamp(destination[0], destination[1], source[0], source[1], n,
                                static_cast<float>(s), static_cast<float>(d),
                                static_cast<float>(p), 0.0f, add, nullptr);
  }
}

template <class V>
bool YAudioPlugin::ApplyGainPanRampUnlessCopy(YFormattedParameter& gain, YValueParameterOf<V>& pan,
                                              float** source, float** destination, int32_t n, double scale,
                                              double panOffset) {
  if (source == nullptr || destination == nullptr || n <= 0) return false;
  // The roads of ApplyGainPanRamp that end in ApplyGainRampTo: another number of channels, or
  // a pan centred and steady.
  if (GetInternalChannelCount() == 2 &&
      (std::fabs(pan.GetProcessing() - pan.previous) >= kEqual ||
       !(std::fabs(Clamp(pan.GetProcessing() + panOffset, -1, 1)) < kEqual))) {
    ApplyGainPanRamp(gain, pan, source, destination, n, scale, panOffset, false);
    return false;
  }
  double s = 0;
  double d = 0;
  RoundedGainRamp(gain, n, scale, s, d);
  if (IsCopyRamp(s, d)) return true;
  const int32_t count = GetInternalChannelCount();
  for (int32_t c = 0; c < count; ++c) GainRampPair(source[c], destination[c], n, s, d, false);
  return false;
}

namespace {

// The pan law of a pair with the side level factor c (1: plain balance), the pan moving
// from o to q over the block or steady at q.
template <class V>
void PanLawPair(YValueParameterOf<V>& pan, double c, const float* sl, const float* sr, float* dl,
                float* dr, int32_t n, bool add) {
  const double q = pan.GetProcessing();
  const double o = pan.previous;
  const bool scaled = std::fabs(c - 1) >= 1e-5;
  if (std::fabs(q - o) >= kEqual) {
    pan.previous = q;
    const double start = Clamp(o, -1, 1);
    const float step = static_cast<float>(PanStep(start, q, o, n));
    if (scaled) {
      YVectorKernels::BalanceCompensatedRamp(dl, dr, sl, sr, n, 1.0f, 0.0f,
                                             static_cast<float>(start), step,
                                             static_cast<float>(c), 0.0f, add, nullptr);
    } else {
      YVectorKernels::BalanceRamp(dl, dr, sl, sr, n, 1.0f, 0.0f, static_cast<float>(start), step,
                                  add, nullptr);
    }
    return;
  }
  const double p = Clamp(q, -1, 1);
  if (std::fabs(p) < kEqual) {
    // A centred pan replaces the destination even with add: the system calls these pans
    // without add only.
    CopyFloats(dl, sl, n);
    CopyFloats(dr, sr, n);
  } else if (scaled) {
    YVectorKernels::BalanceCompensated(dl, dr, sl, sr, n, 1.0f, static_cast<float>(p),
                                       static_cast<float>(c), add, nullptr);
  } else {
    YVectorKernels::Balance(dl, dr, sl, sr, n, 1.0f, static_cast<float>(p), add, nullptr);
  }
}

}  // namespace

template <class V>
void YAudioPlugin::ApplyPanRamp(YValueParameterOf<V>& pan, const float* sourceLeft,
                                const float* sourceRight, float* destinationLeft,
                                float* destinationRight, int32_t n, bool add) {
  if (n <= 0) return;
  PanLawPair(pan, 1.0, sourceLeft, sourceRight, destinationLeft, destinationRight, n, add);
}

template <class V, class L>
void YAudioPlugin::ApplyPanLawRamp(YValueParameterOf<V>& pan, YValueParameterOf<L>& level,
                                   const float* sourceLeft, const float* sourceRight,
                                   float* destinationLeft, float* destinationRight, int32_t n,
                                   bool add) {
  if (n <= 0) return;
  const double c = std::exp(level.GetProcessing() * kDecibelToExponent - kSixDecibelExponent);
  PanLawPair(pan, c, sourceLeft, sourceRight, destinationLeft, destinationRight, n, add);
}

// ---- dry/wet and width ----

template <class V>
void YAudioPlugin::MixDryWetRamp(YValueParameterOf<V>& mix, float** dry, float** wet, int32_t n,
                                 bool equalPower) {
  if (dry == nullptr || wet == nullptr || n <= 0) return;
  const int32_t count = GetInternalChannelCount();
  const double q = mix.GetProcessing();
  const double o = mix.previous;
  if (std::fabs(q - o) >= kEqual) {
    mix.previous = q;
    const double e = (q - o) / n;
    YScratchFloats wetWeights(n);
    YScratchFloats dryWeights(n);
    float* a = wetWeights.Get();
    float* b = dryWeights.Get();
    if (equalPower) {
      for (int32_t i = 0; i < n; ++i) {
        const float angle = static_cast<float>((o + i * e) * kHalfPi);
        a[i] = std::sin(angle);
        b[i] = std::cos(angle);
      }
    } else {
      YVectorKernels::FillRamp(a, n, o, e);
      YVectorKernels::SubtractFromConstant(b, a, n, 1.0f);
    }
    for (int32_t c = 0; c < count; ++c) YVectorKernels::MixIntoVarying(wet[c], dry[c], n, a, b);
    return;
  }
  if (std::fabs(q - 1) < kEqual) return;
  float a = static_cast<float>(q);
  float b = static_cast<float>(1 - q);
  if (equalPower) {
    const float angle = static_cast<float>(q * kHalfPi);
    a = std::sin(angle);
    b = std::cos(angle);
  }
  for (int32_t c = 0; c < count; ++c) YVectorKernels::MixInto(wet[c], dry[c], n, a, b);
}

template <class V>
void YAudioPlugin::ApplyStereoRamp(YValueParameterOf<V>& width, float** channels, int32_t n,
                                   bool compensate) {
  if (channels == nullptr || n <= 0 || GetInternalChannelCount() < 2) return;
  const double q = width.GetProcessing();
  const double o = width.previous;
  if (std::fabs(q - o) >= kEqual) {
    width.previous = q;
    YVectorKernels::WidthRamp(channels[0], channels[1], channels[0], channels[1], n, o + 1,
                              (q - o) / n, compensate);
  } else if (std::fabs(q) >= kEqual) {
    YVectorKernels::Width(channels[0], channels[1], channels[0], channels[1], n,
                          static_cast<float>(q + 1), compensate);
  }
}

// The parameter classes with a processing value.
#define YBUFFERHELPERS_INSTANTIATE(V)                                                          \
  template void YAudioPlugin::ApplyGainPanRamp<V>(YFormattedParameter&, YValueParameterOf<V>&, \
                                                  float**, float**, int32_t, double, double,   \
                                                  bool);                                       \
  template bool YAudioPlugin::ApplyGainPanRampUnlessCopy<V>(YFormattedParameter&,              \
                                                            YValueParameterOf<V>&, float**,    \
                                                            float**, int32_t, double, double); \
  template void YAudioPlugin::ApplyPanRamp<V>(YValueParameterOf<V>&, const float*,             \
                                              const float*, float*, float*, int32_t, bool);    \
  template void YAudioPlugin::ApplyPanLawRamp<V, YDoubleValue>(                                \
      YValueParameterOf<V>&, YValueParameterOf<YDoubleValue>&, const float*, const float*,     \
      float*, float*, int32_t, bool);                                                          \
  template void YAudioPlugin::MixDryWetRamp<V>(YValueParameterOf<V>&, float**, float**,        \
                                               int32_t, bool);                                 \
  template void YAudioPlugin::ApplyStereoRamp<V>(YValueParameterOf<V>&, float**, int32_t, bool);
YBUFFERHELPERS_INSTANTIATE(YDoubleValue)
YBUFFERHELPERS_INSTANTIATE(YPercentValue)
YBUFFERHELPERS_INSTANTIATE(YLinkedPercentValue)
#undef YBUFFERHELPERS_INSTANTIATE
