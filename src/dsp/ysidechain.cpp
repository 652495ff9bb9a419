#include "dsp/ysidechain.h"

#include <cmath>
#include <new>

#include "dsp/kernels/ykernels.h"
#include "dsp/yloudnessgain.h"
#include "dsp/yscratchbuffer.h"
#include "dsp/ysignalmerger.h"
#include "io/yarchive.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"
#include "dsp/yvectorprimitives.h"

namespace {

constexpr double kDefaultMinF = 20;
constexpr double kDefaultMaxF = 20000;
constexpr double kDefaultResonance = 0.7071067811865476;
constexpr double kDefaultMaxQ = 0.5;
constexpr double kDefaultGain = 1.0;
// A gain this close to unity changes nothing and is skipped.
constexpr double kUnityGainTolerance = 1e-10;

// A corner within this many Hz of its default means "no band limit".
constexpr double kCornerSnap = 1.0;
// Corners above this share of the rate would design an unstable section.
constexpr double kCornerLimit = 0.499;

// The weighting that approximates the ear's sensitivity, as {q, type, log10 of Hz, gain dB}.
struct YWeightingRow {
  double q;
  YBiquadType type;
  double logFrequency;
  double gainDb;
};
constexpr YWeightingRow kPsychoAcousticRows[4] = {
    {0.273167, YBiquadType::HighPass, 1.973123, 0},
    {0.457839, YBiquadType::LowShelf, 1.347759, -17.494531},
    {2.248291, YBiquadType::Peak, 3.137128, -3.0},
    {0.41, YBiquadType::HighShelf, 3.805944, 13.152},
};
constexpr double kLn10 = 2.302585092994046;

// The quadrature network is laid out for 44100 Hz whatever the running rate.
constexpr int32_t kPhaseNetworkRow = 0;

// The four phases 45 degrees apart: A, B and (A +- B) / sqrt 2; their magnitudes summed and
// scaled by 1 / (2 sqrt 2) give an envelope close to the sine's amplitude.
constexpr float kPhaseMix = 0.70710677f;
constexpr float kPhaseSumScale = 0.35355338f;

const YXmlKey kKeyEnabledSideChain("EnabledSideChain");
const YXmlKey kKeyMinF("SideChainMinF");
const YXmlKey kKeyMaxF("SideChainMaxF");
const YXmlKey kKeyResonance("SideChainResonance");
const YXmlKey kKeyMaxQ("SideChainMaxQ");
const YXmlKey kKeyGain("SideChainGain");
const YXmlKey kKeyPsychoAcoustic("DynamicsPsychoAcousticPrefiltering");
const YXmlKey kKeyKWeighting("DynamicsPsychoAcousticPrefilteringITU1770");
const YXmlKey kKeyThreePhase("ThreePhaseFiltering");
const YXmlKey kKeyEqEnabled("SideChainEqEnabled");
constexpr const char kEqElement[] = "SideChainEq";

void MakePassThrough(YBiquad& section) {
  section.b0 = 1;
  section.fa1 = 0;
  section.b1 = 0;
  section.fa2 = 0;
  section.b2 = 0;
  section.dirty = 1;
}

// Whether a band-limit section of corner f and quality q can be designed stably at rate:
// 0 < f <= 0.499 rate and q finite and positive. The comparisons are false for NaN, so a
// corrupt stored number leaves the section off.
bool IsDesignable(double f, double q, double rate) {
  return f > 0 && f <= kCornerLimit * rate && q > 0 && std::isfinite(q);
}

// Runs one chain of the phase network (sections first, first + 2, ...) from in into out.
void RunPhaseChain(YBiquad* sections, YBiquadState* states, int32_t first, const float* in,
                   float* out, int32_t count) {
  YVectorKernels::ProcessBiquad(&sections[first], &states[first], in, out, count);
  for (int32_t k = first + 2; k < 8; k += 2) {
    YVectorKernels::ProcessBiquad(&sections[k], &states[k], out, out, count);
  }
}

}  // namespace

YSideChainChannel::~YSideChainChannel() { delete eq; }

YSideChain::YSideChain() { ResetDefaults(); }

YSideChain::~YSideChain() = default;

void YSideChain::ResetDefaults() {
  EnabledSideChain = false;
  SideChainMinF = kDefaultMinF;
  SideChainMaxF = kDefaultMaxF;
  SideChainResonance = kDefaultResonance;
  SideChainMaxQ = kDefaultMaxQ;
  SideChainGain = kDefaultGain;
  DynamicsPsychoAcousticPrefiltering = false;
  DynamicsPsychoAcousticPrefilteringITU1770 = false;
  ThreePhaseFiltering = false;
  SideChainEqEnabled = false;
}

void YSideChain::Init(YAudioPlugin* owner) {
  ResetDefaults();
  eq.Owner = owner;
  eq.BandCount = 6;
  eq.SumBands = false;
  eq.Parameters.Create(eq, YString());
  eq.ResetBands(false);
  for (YDetectorChannel* state : eq.ChannelStates) {
    if (state != nullptr) eq.ResetChannelState(*state);
  }
  sampleRate = 0;
}

void YSideChain::Store(YArchive& archive, bool withBandLimits) {
  StoreBoolAttribute(archive, kKeyEnabledSideChain, EnabledSideChain, false);
  if (withBandLimits) {
    StoreDoubleAttribute(archive, kKeyMinF, SideChainMinF, kDefaultMinF);
    StoreDoubleAttribute(archive, kKeyMaxF, SideChainMaxF, kDefaultMaxF);
    StoreDoubleAttribute(archive, kKeyResonance, SideChainResonance, kDefaultResonance);
    StoreDoubleAttribute(archive, kKeyMaxQ, SideChainMaxQ, kDefaultMaxQ);
    StoreDoubleAttribute(archive, kKeyGain, SideChainGain, kDefaultGain);
  }
  StoreBoolAttribute(archive, kKeyPsychoAcoustic, DynamicsPsychoAcousticPrefiltering, false);
  StoreBoolAttribute(archive, kKeyKWeighting, DynamicsPsychoAcousticPrefilteringITU1770, false);
  StoreBoolAttribute(archive, kKeyThreePhase, ThreePhaseFiltering, false);
  StoreBoolAttribute(archive, kKeyEqEnabled, SideChainEqEnabled, false);
  if (SideChainEqEnabled) {
    YArchive child = archive.ForSubItem(kEqElement);
    eq.Store(child);
  }
}

void YSideChain::SetSampleRate(double rate) {
  sampleRate = rate;
  // Also false for NaN.
  if (!(rate >= 1.0)) return;

  for (int32_t k = 0; k < 4; ++k) {
    const YWeightingRow& row = kPsychoAcousticRows[k];
    const double f = std::exp(row.logFrequency * kLn10);
    if (f > 0.5 * rate) {
      MakePassThrough(psychoAcousticSections[k]);
    } else {
      psychoAcousticSections[k].Setup(row.type, row.gainDb, f, rate, row.q);
    }
  }
  DesignKWeighting(kWeightingSections, rate);
  SetupAllPassPairs(phaseNetwork, kPhaseNetworkRow);

  // Also snaps the bands to their targets and marks the filters for a rebuild.
  eq.SetSampleRate(1, rate);

  UpdateBandLimits(rate);
}

void YSideChain::UpdateBandLimits(double rate) {
  sampleRate = rate;
  if (!EnabledSideChain) {
    lowPassActive = false;
    highPassActive = false;
    return;
  }
  // A NaN corner fails the distance test and counts as the default.
  if (std::fabs(SideChainMaxF - kDefaultMaxF) >= kCornerSnap) {
    lowPassActive = IsDesignable(SideChainMaxF, SideChainResonance, rate);
    if (lowPassActive) {
      lowPass.Setup(YBiquadType::LowPass, 0, SideChainMaxF, rate, SideChainResonance);
    }
  } else {
    lowPassActive = false;
  }
  if (std::fabs(kDefaultMinF - SideChainMinF) >= kCornerSnap) {
    highPassActive = IsDesignable(SideChainMinF, SideChainMaxQ, rate);
    if (highPassActive) {
      highPass.Setup(YBiquadType::HighPass, 0, SideChainMinF, rate, SideChainMaxQ);
    }
  } else {
    highPassActive = false;
  }
}

void YSideChain::ClearState(YSideChainChannel& channel) {
  channel.lowPass = YBiquadState{};
  channel.highPass = YBiquadState{};
  for (YBiquadState& s : channel.psychoAcoustic) s = YBiquadState{};
  for (YBiquadState& s : channel.kWeighting) s = YBiquadState{};
  for (YBiquadState& s : channel.phaseNetwork) s = YBiquadState{};
  if (channel.eq != nullptr) eq.ResetChannelState(*channel.eq);
}

void YSideChain::UpdateEqFilters() { eq.UpdateFilters(); }

bool YSideChain::IsActive() const {
  // Owners use the raw key when this is false, so only a gain that changes the key counts:
  // unity does not, and a gain of 0 does (a silent key, never the raw key at full level).
  return DynamicsPsychoAcousticPrefiltering || DynamicsPsychoAcousticPrefilteringITU1770 ||
         ThreePhaseFiltering || SideChainEqEnabled || lowPassActive || highPassActive ||
         std::fabs(SideChainGain - 1.0) >= kUnityGainTolerance;
}

bool YSideChain::TryUpdateEqFilters() {
  // Runs under the EQ's lock (taken by the caller), so the rebuild's own attempt at it
  // succeeds: both lock kinds are re-entrant.
  eq.Dirty = false;
  try {
    eq.UpdateFilters();
  } catch (...) {
    eq.Dirty = true;
    return false;
  }
  return true;
}

void YSideChain::Process(YSideChainChannel& channel, const float* src, float* dst,
                         int32_t count, bool allowThreePhase) {
  if (count <= 0) return;
  const float* x = src;

  if (DynamicsPsychoAcousticPrefiltering) {
    YVectorKernels::ProcessBiquadCascade(psychoAcousticSections, channel.psychoAcoustic,
                                         psychoAcousticCount, x, dst, count, true);
    x = dst;
  }
  if (DynamicsPsychoAcousticPrefilteringITU1770) {
    YVectorKernels::ProcessBiquadCascade(kWeightingSections, channel.kWeighting,
                                         kWeightingCount, x, dst, count, true);
    x = dst;
  }
  if (lowPassActive) {
    YVectorKernels::ProcessBiquad(&lowPass, &channel.lowPass, x, dst, count);
    x = dst;
  }
  if (highPassActive) {
    YVectorKernels::ProcessBiquad(&highPass, &channel.highPass, x, dst, count);
    x = dst;
  }
  if (SideChainEqEnabled) {
    // Without a state (no memory) the stage is skipped rather than throwing on the audio
    // thread; the next block tries again.
    if (channel.eq == nullptr) channel.eq = new (std::nothrow) YDetectorChannel();
    // A graph refresh may rebuild the filters on another thread under the EQ's lock, so the
    // pass holds it too. The audio thread never waits for it: while another thread holds
    // it, the stage is skipped for this block and a pending rebuild stays pending.
    YTryLock lock(eq.Lock);
    if (channel.eq != nullptr && lock.IsHeld()) {
      if (eq.Dirty) TryUpdateEqFilters();
      eq.ProcessChannel(0, *channel.eq, x, dst, count);
      x = dst;
    }
  }
  if (allowThreePhase && ThreePhaseFiltering) {
    YScratchFloats blockA(count);
    YScratchFloats blockB(count);
    YScratchFloats blockC(count);
    float* a = blockA.Get();
    float* b = blockB.Get();
    float* c = blockC.Get();
    RunPhaseChain(phaseNetwork, channel.phaseNetwork, 0, x, a, count);
    RunPhaseChain(phaseNetwork, channel.phaseNetwork, 1, x, b, count);
    ScaleFloats(c, a, count, kPhaseMix);
    YVectorKernels::MultiplyAdd(c, b, count, kPhaseMix);
    AbsFloats(dst, c, count);
    ScaleFloats(c, a, count, kPhaseMix);
    YVectorKernels::MultiplyAdd(c, b, count, -kPhaseMix);
    AddAbsFloats(dst, c, count);
    AddAbsFloats(dst, a, count);
    AddAbsFloats(dst, b, count);
    ScaleFloats(dst, dst, count, kPhaseSumScale);
    x = dst;
  }

  if (std::fabs(SideChainGain - 1.0) >= kUnityGainTolerance) {
    ScaleFloats(dst, x, count, static_cast<float>(SideChainGain));
  } else {
    CopyFloats(dst, x, count);
  }
}
