#include "dsp/ydynamicsprocessor.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

#include "dsp/analysis/ycurvegain.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/yblockmath.h"
#include "dsp/yscratchbuffer.h"
#include "dsp/ytransfercurve.h"
#include "dsp/yvectorprimitives.h"

namespace {

constexpr double kTiny = 1e-10;
// Added to every level before the curve's division and logarithm, so silence stays finite.
constexpr float kLevelFloor = 1e-15f;
// Below this level a falling channel counts as silent.
constexpr double kSilentLevel = 0.00001;

// Sizes a per-channel array to n values; the storage grows only when n passes its capacity
// (to n below 3, else the next power of two), so steady block lengths never reallocate.
float* SizeTo(YFloatArray& array, int32_t n) {
  if (n > array.capacity) {
    array.count = 0;
    array.SetCapacity(YFloatArray::FittedCapacity(n));
  }
  array.count = n;
  return array.data;
}

// The empty pass-through form of a delay, its storage returned.
void ReleaseDelay(YDelayBuffer& delay) {
  delay.samples.Free();
  delay.length = 0;
  delay.requested = 0;
  delay.position = 0;
}

// The per-call list of key pointers: on the stack for the usual channel counts, from the
// scratch pool beyond.
class KeyPointers {
 public:
  static constexpr int32_t kStackChannels = 32;

  explicit KeyPointers(int32_t channels) {
    if (channels > kStackChannels) {
      node = YScratchBuffer::Acquire(channels * static_cast<int32_t>(sizeof(float*)));
      keys = reinterpret_cast<float**>(node->data);
    }
  }
  ~KeyPointers() {
    if (node != nullptr) YScratchBuffer::Release(node);
  }
  KeyPointers(const KeyPointers&) = delete;
  KeyPointers& operator=(const KeyPointers&) = delete;

  float** Get() { return keys; }

 private:
  YScratchBuffer* node = nullptr;
  float* stack[kStackChannels];
  float** keys = stack;
};

// b += the level floor, four at a time.
void AddFloor(float* b, int32_t n) {
  const __m128 f = _mm_set1_ps(kLevelFloor);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) _mm_storeu_ps(b + i, _mm_add_ps(_mm_loadu_ps(b + i), f));
  for (; i < n; ++i) b[i] += kLevelFloor;
}

// b = d / b, four at a time.
void DivideInto(float* b, const float* d, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    _mm_storeu_ps(b + i, _mm_div_ps(_mm_loadu_ps(d + i), _mm_loadu_ps(b + i)));
  }
  for (; i < n; ++i) b[i] = d[i] / b[i];
}

bool IsOneOf(const float* buffer, float* const* buffers, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (buffers[i] == buffer) return true;
  }
  return false;
}

// The gain functions of the owner: gain(x) = curve(x) / x, with the curve held in its domain.
template <YEnvelopeEvaluator YDynamicsProcessor::*Curve>
double GainLinear(YDynamicsProcessor& p, double x) {
  return LinearCurveGain(p.*Curve, x);
}
template <YEnvelopeEvaluator YDynamicsProcessor::*Curve>
double GainSquareRoot(YDynamicsProcessor& p, double x) {
  const double y = (p.*Curve).GetValue(std::sqrt(x));
  return y * y / x;
}
template <YEnvelopeEvaluator YDynamicsProcessor::*Curve>
double GainLogarithmic(YDynamicsProcessor& p, double x) {
  if (x <= kTiny) return 1.0;
  return std::exp((p.*Curve).GetValue(std::log(x))) / x;
}

template <YEnvelopeEvaluator YDynamicsProcessor::*Curve>
YCurveGainFunction GainFunction(int32_t domain) {
  switch (domain) {
    case 1:
      return GainSquareRoot<Curve>;
    case 2:
      return GainLogarithmic<Curve>;
    default:
      return GainLinear<Curve>;
  }
}

// The logarithm of an amplitude of 0 is clamped here, so that silence stays finite.
constexpr double kSilentAmplitude = 1e-30;
constexpr double kNeperPerDb = 0.11512925464970228;  // ln(10) / 20

// The points as natural logarithms. An amplitude of 0 has no logarithm; in a built curve it
// stands for the curve's -140 dB floor, so an output of 0 is placed on that floor (never above
// its own input), and the line towards it keeps its designed dB slope instead of running down
// to the clamp at -600 dB. The silence point (0, 0) stays at the clamp, so that the curve is
// 1:1 below the floor and a silent key is never raised; where its line to the next point
// misses the floor at -140 dB input (expander and gate curves), a point there starts the
// designed line. A compressor's 1:1 start already passes through it, and its points stay.
void ConvertToLogarithms(YEnvelope& curve) {
  const double silence = std::log(kSilentAmplitude);
  const double floorLn = kTransferCurveFloorDb * kNeperPerDb;
  for (YEnvelopePoint* p : curve.Points) {
    p->x = std::log(std::max(p->x, kSilentAmplitude));
    p->y = p->y <= 0.0 ? std::min(floorLn, p->x) : std::log(std::max(p->y, kSilentAmplitude));
  }
  if (curve.GetPointCount() < 2) return;
  const YEnvelopePoint& first = curve.GetPoint(0);
  const YEnvelopePoint& next = curve.GetPoint(1);
  if (first.x != silence || first.y != silence) return;
  if (!(next.x > floorLn + kTiny && next.y >= floorLn - kTiny)) return;
  const double atFloor = first.y + (floorLn - first.x) * (next.y - first.y) / (next.x - first.x);
  if (std::fabs(atFloor - floorLn) <= 1e-9) return;
  YEnvelopePoint corner = first;
  corner.x = floorLn;
  corner.y = floorLn;
  corner.Flags &= static_cast<uint8_t>(~(YEnvelopePoint::FixedX | YEnvelopePoint::FixedY));
  curve.AddPoint(corner);
  curve.Sort();
}

// The curve's points in the domain it is interpolated in.
void ConvertCurve(YEnvelope& curve, int32_t domain) {
  if (domain == 1) {
    for (YEnvelopePoint* p : curve.Points) {
      p->x = std::sqrt(std::max(p->x, 0.0));
      p->y = std::sqrt(std::max(p->y, 0.0));
    }
    curve.RefreshModulatedPoints();
    curve.BumpChangeCounter();
  } else if (domain == 2) {
    ConvertToLogarithms(curve);
    curve.MinX = -690.0;
    curve.MaxX = 690.0;
    curve.MinY = -690.0;
    curve.MaxY = 690.0;
    curve.Normalize();
  }
}

}  // namespace

YDynamicsProcessor::YDynamicsProcessor()
    : curveGain(GainLinear<&YDynamicsProcessor::curveEvaluator>),
      secondCurveGain(GainLinear<&YDynamicsProcessor::secondCurveEvaluator>) {}

YDynamicsProcessor::~YDynamicsProcessor() {
  curveEvaluator.Clear();
  secondCurveEvaluator.Clear();
}

void YDynamicsProcessor::InitSideChain(YAudioPlugin* owner) { sideChain.Init(owner); }

void YDynamicsProcessor::SetSampleRate(double rate) { sideChain.SetSampleRate(rate); }

void YDynamicsProcessor::SetSettings(YDynamicsProcessorSettings& s) { ApplySettings(s, true); }

void YDynamicsProcessor::SetSettingsKeepingCurves(YDynamicsProcessorSettings& s) { ApplySettings(s, false); }

void YDynamicsProcessor::ApplySettings(YDynamicsProcessorSettings& s, bool convert) {
  YDynamicsDetector::SetSettings(s);
  amount = s.Amount;
  dryShare = 1.0 - amount;
  inputGain = s.InputGain;
  makeUp = s.OutputGain;
  // Read before the curve goes into its domain; a kept curve keeps the value read with it.
  if (convert && s.AutoMakeup > 1e-8) {
    curveAtFullScale = s.Curve.GetPointCount() > 0 ? std::max(s.Curve.Evaluate(1.0), 0.00001) : -1.0;
  }
  if (s.AutoMakeup > 1e-8 && curveAtFullScale > 0.0) {
    // Full automatic make-up restores a full-scale input to full scale.
    makeUp *= s.AutoMakeup / curveAtFullScale + 1.0 - s.AutoMakeup;
  }
  const double e = inputGain * s.GainScale * makeUp;
  gainScale = s.Invert ? -(amount * e) : amount * e;
  inverseGain = 1.0 / e;

  curveDomain = s.CurveDomain;
  if (convert) {
    ConvertCurve(s.Curve, curveDomain);
    if (s.UseSecondCurve) ConvertCurve(s.SecondCurve, curveDomain);
  }
  curveGain = GainFunction<&YDynamicsProcessor::curveEvaluator>(curveDomain);
  secondCurveGain = GainFunction<&YDynamicsProcessor::secondCurveEvaluator>(curveDomain);

  // Kept curves have an unchanged envelope, on which an update without force rebuilds nothing.
  curveEvaluator.Update(s.Curve, false, convert);
  if (s.UseSecondCurve) {
    if (s.SecondCurve.GetPointCount() == 0) s.SecondCurve.Assign(s.Curve);
    secondCurveEvaluator.Update(s.SecondCurve, false, false);
  }
}

void YDynamicsProcessor::Recalculate(YDynamicsProcessorSettings& s) {
  s.TrueRMS = trueRmsChoice;
  s.MinimumLevel = floorAtThreshold ? s.Threshold : 0.0;
  SetSettings(s);
  if (staticGain) {
    delayActive = false;
    return;
  }
  sideChain.eq.Lock = dataLock;
  sideChain.UpdateBandLimits(s.SampleRate);
  delayActive = delaySamples > 0;
  externalKey = externalKeyChoice;
}

void YDynamicsProcessor::PrepareChannel(YDynamicsProcessorChannel& channel) {
  PrepareState(channel.state);
  if (staticGain) return;
  if (delaySamples > 0) {
    channel.delay.SetDelay(delaySamples);
  } else {
    ReleaseDelay(channel.delay);
  }
}

void YDynamicsProcessor::ResetChannel(YDynamicsProcessorChannel& channel) {
  ResetState(channel.state);
  sideChain.ClearState(channel.sideChainChannel);
  ReleaseDelay(channel.delay);
}

void YDynamicsProcessor::PrepareBuffers(YDynamicsProcessorChannel& channel, int32_t count) {
  linkedChannels = 1;
  if (keepLevel) {
    float* levels = SizeTo(channel.levels, std::max(count, 0));
    std::fill(levels, levels + channel.levels.count, 0.0f);
  }
  if (keepGain) {
    float* gains = SizeTo(channel.gains, std::max(count, 0));
    std::fill(gains, gains + channel.gains.count, 1.0f);
  }
}

void YDynamicsProcessor::ComputeGain(YDynamicsProcessorChannel& channel, float* b, int32_t n) {
  if (n <= 0) return;
  if (detectorEnabled) {
    YDynamicsDetector::Process(channel.state, b, n);
  } else {
    // Written so that a NaN key counts as silence.
    for (int32_t i = 0; i < n; ++i) {
      if (!(b[i] >= kLevelFloor)) b[i] = kLevelFloor;
    }
    channel.state.level = b[n - 1];
  }
  if (keepLevel) CopyFloats(SizeTo(channel.levels, n), b, n);

  YScratchFloats scratch(n);
  float* d = scratch.Get();
  AddFloor(b, n);
  switch (curveDomain) {
    case 1:
      for (int32_t i = 0; i < n; ++i) d[i] = std::sqrt(b[i]);
      curveEvaluator.ProcessBlock(d, d, n);
      for (int32_t i = 0; i < n; ++i) d[i] *= d[i];
      break;
    case 2:
      LogFloats(d, b, n);
      curveEvaluator.ProcessBlock(d, d, n);
      ExpFloats(d, d, n);
      break;
    default:
      curveEvaluator.ProcessBlock(d, b, n);
      break;
  }
  // The gain that takes the input level to the curve's output level.
  DivideInto(b, d, n);

  if (keepGain) {
    YVectorKernels::ScaleOffset(SizeTo(channel.gains, n), b, n, static_cast<float>(amount),
                                static_cast<float>(dryShare));
  }
  YVectorKernels::ScaleOffset(b, b, n, static_cast<float>(gainScale), static_cast<float>(dryShare));
}

void YDynamicsProcessor::ProcessChannels(float** keys, float** outputs, int32_t n, int32_t C,
                                         YDynamicsProcessorChannel** states, double link,
                                         bool replace) {
  ApplyGains(keys, outputs, outputs, n, C, states, link, replace);
}

void YDynamicsProcessor::ApplyGains(float** keys, float* const* sources, float** outputs,
                                    int32_t n, int32_t C, YDynamicsProcessorChannel** states,
                                    double link, bool replace) {
  if (n <= 0 || C <= 0) return;
  YScratchFloats scratch(n);
  float* r = scratch.Get();
  const double g = inputGain;
  const auto apply = [&](int32_t ch) {
    if (replace) {
      CopyFloats(outputs[ch], r, n);
    } else {
      YVectorKernels::MultiplyScaled(outputs[ch], sources[ch], r, n, 1.0f);
    }
  };

  if (std::fabs(link - 1.0) < kTiny) {
    // One key for all: the mean square (or mean amplitude) over the channels.
    if (detectorEnabled) {
      YVectorKernels::SumOfSquaresScaled(r, keys, C, n, static_cast<float>(g * g / C));
    } else {
      CopyFloats(r, keys[0], n);
      for (int32_t ch = 1; ch < C; ++ch) YVectorKernels::Add(r, keys[ch], n);
      ScaleFloats(r, r, n, static_cast<float>(g / C));
    }
    ComputeGain(*states[0], r, n);
    linkedChannels = 1;
    for (int32_t ch = 0; ch < C; ++ch) apply(ch);
    return;
  }

  linkedChannels = C;
  const bool mixed = C != 1 && std::fabs(link) >= kTiny;
  const double own = 1.0 - link + link / C;
  const double other = link / C;
  for (int32_t i = 0; i < C; ++i) {
    if (mixed) {
      if (detectorEnabled) {
        YVectorKernels::MultiplyScaled(r, keys[i], keys[i], n, static_cast<float>(own * g * g));
        const float share = static_cast<float>(other * g * g);
        for (int32_t j = 0; j < C; ++j) {
          if (j != i) YVectorKernels::MultiplyScaledAdd(r, keys[j], keys[j], n, share);
        }
      } else {
        ScaleFloats(r, keys[i], n, static_cast<float>(own * g));
        const float share = static_cast<float>(other * g);
        for (int32_t j = 0; j < C; ++j) {
          if (j != i) YVectorKernels::MultiplyAdd(r, keys[j], n, share);
        }
      }
    } else if (detectorEnabled) {
      YVectorKernels::MultiplyScaled(r, keys[i], keys[i], n, static_cast<float>(g * g));
    } else {
      ScaleFloats(r, keys[i], n, static_cast<float>(g));
    }
    ComputeGain(*states[i], r, n);
    apply(i);
  }
}

void YDynamicsProcessor::Process(float** x, float** y, float** externalKeys, int32_t n, int32_t C,
                                 YDynamicsProcessorChannel** s, bool replace) {
  if (n <= 0 || C <= 0) return;
  if (staticGain) {
    const float gain = static_cast<float>(1.0 - amount + gainScale);
    for (int32_t ch = 0; ch < C; ++ch) {
      if (replace) {
        std::fill(y[ch], y[ch] + n, gain);
      } else {
        ScaleFloats(y[ch], x[ch], n, gain);
      }
    }
    delayActive = false;
    PrepareBuffers(*s[0], n);
    return;
  }

  KeyPointers keyList(C);
  float** k = keyList.Get();
  float** source = externalKey ? externalKeys : x;
  for (int32_t ch = 0; ch < C; ++ch) k[ch] = source[ch];

  if (sideChain.IsActive() || listen) {
    for (int32_t ch = 0; ch < C; ++ch) {
      float* key = SizeTo(s[ch]->key, n);
      sideChain.Process(s[ch]->sideChainChannel, k[ch], key, n, !listen);
      k[ch] = key;
    }
  }

  // A key that is one of the outputs would be read after the outputs are written (by the
  // delay, or by another channel's gain when the keys are mixed or unlinked): it moves
  // to the channel's key buffer first.
  for (int32_t ch = 0; ch < C; ++ch) {
    if (!IsOneOf(k[ch], y, C)) continue;
    const float* key = k[ch];
    k[ch] = SizeTo(s[ch]->key, n);
    CopyFloats(k[ch], key, n);
  }

  // Undelayed, the gains read the inputs themselves: no key is an output (see above), so the
  // inputs are intact until each channel's gain is applied.
  if (!replace && delayActive) {
    for (int32_t ch = 0; ch < C; ++ch) s[ch]->delay.Process(x[ch], y[ch], n);
  }
  ApplyGains(k, replace || delayActive ? y : x, y, n, C, s, channelLink, replace);

  if (!replace && sideChain.EnabledSideChain && listen) {
    for (int32_t ch = 0; ch < C; ++ch) CopyFloats(y[ch], k[ch], n);
  }
}

bool YDynamicsProcessor::IsSettled(int32_t channels, YDynamicsProcessorChannel** states) {
  if (staticGain || channels <= 0) return true;
  // Every channel records its level on every call, so the next call compares with this one.
  bool settled = true;
  for (int32_t ch = 0; ch < channels; ++ch) {
    YDynamicsDetectorState& state = states[ch]->state;
    const double level = state.level;
    const double previous = state.tailLevel;
    state.tailLevel = level;
    if (!(level >= kSilentLevel)) continue;
    if (previous < 0.0 || level < previous - 1e-8) settled = false;
  }
  return settled;
}
