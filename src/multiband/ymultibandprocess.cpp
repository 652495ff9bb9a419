// The audio road of the multiband plug-in: set-up, latency compensation across bands, the
// block's gains, band extraction, the band modules, the per-band dry/wet, mute and bypass,
// the sum and the figures (latency, tails, block size) of the whole band tree.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/yexception.h"
#include "core/yintlimits.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/yscratchbuffer.h"
#include "multiband/yaudiopluginmb.h"

namespace {

// Values closer than this count as equal, which decides between a ramp and a constant throughout
// the block code.
constexpr double kEqual = 1e-10;
// ln(10) / 20, so exp(dB x this) is the linear factor: 6 dB gives exp(0.691), about 1.995.
constexpr double kDecibelToExponent = 0.11512925464970228;
// Channel pointers of one call live on the stack: buses x stride entries at most.
constexpr int32_t kMaxPointers = 64;

// The start and end values of a smoothed parameter for a block: the previous value when the
// target moved (which then becomes the new previous value), else the target for both.
template <class P>
void ReadRamp(P& parameter, double& start, double& end) {
  // Reading uses the move up: with previous 0 and target 6 the first call gives 0 to 6, the next 6
  // to 6. Call it once per parameter and piece, or the later reader loses the ramp.
  end = parameter.GetProcessing();
  start = std::fabs(end - parameter.previous) >= kEqual ? parameter.previous : end;
  parameter.previous = end;
}

// destination = source x (start + i x step): a ramp, a constant factor or a copy.
void ApplyGain(const float* source, float* destination, int32_t n, float start, float step) {
  if (source == nullptr || destination == nullptr) return;
  // The ramp stops one step short of its end value, which belongs to the next piece: start 1, step
  // 0.25 and n = 4 give 1, 1.25, 1.5, 1.75, and the next piece starts at 2.
  if (std::fabs(step) >= kEqual) {
    for (int32_t i = 0; i < n; ++i) destination[i] = source[i] * (start + static_cast<float>(i) * step);
  } else if (std::fabs(start - 1.0f) >= kEqual) {
    for (int32_t i = 0; i < n; ++i) destination[i] = source[i] * start;
  } else if (source != destination) {
    std::memcpy(destination, source, static_cast<size_t>(n) * sizeof(float));
  }
}

void Copy(const float* source, float* destination, int32_t n) {
  if (source != nullptr && destination != nullptr && source != destination) {
    std::memcpy(destination, source, static_cast<size_t>(n) * sizeof(float));
  }
}

// Whether every sample is a number of at most kQuietLimit: a band filter's output of such
// input, through a band gain of at most kQuietGain, stays inside the float range unless the
// band's taps summed to over 10^12 in magnitude (they sum to a few), so its product with a
// module's weight of 0 is 0, as that of the quiet input itself.
constexpr float kQuietLimit = 1e20f;
// 1e20 x 1e6 is 1e26, and the largest float is about 3.4e38, which leaves the factor of 10^12
// named above for the filter taps.
constexpr double kQuietGain = 1e6;

bool IsQuiet(const float* x, int32_t n) {
  const __m128 limit = _mm_set1_ps(kQuietLimit);
  // Masks off the sign bit, which gives the absolute value of four floats at once.
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  __m128 all = _mm_castsi128_ps(_mm_set1_epi32(-1));
  int32_t i = 0;
  // The comparison is false for NaN, so a NaN clears its lane just as a too large sample does. The
  // load is unaligned, so x may start anywhere.
  for (; i + 4 <= n; i += 4) all = _mm_and_ps(all, _mm_cmple_ps(_mm_and_ps(_mm_loadu_ps(x + i), magnitude), limit));
  bool quiet = _mm_movemask_ps(all) == 0xf;
  for (; i < n; ++i) quiet = quiet && std::fabs(x[i]) <= kQuietLimit;
  return quiet;
}

void Zero(float* destination, int32_t n) {
  if (destination != nullptr) std::memset(destination, 0, static_cast<size_t>(n) * sizeof(float));
}

// The panorama law on a stereo pair: it keeps L + R.
inline void PanSample(float& l, float& r, float p) {
  // With p = 0.5, L = 1 and R = 0 become 0.5 and 0.5; with p = -0.5, L = 0 and R = 1 become 0.5
  // and 0.5. The channel being turned down is saved first, because the other one needs its old
  // value.
  if (p >= 0) {
    const float left = l;
    l = (1.0f - p) * left;
    r = r + p * left;
  } else {
    const float right = r;
    l = l - p * right;
    r = (1.0f + p) * right;
  }
}

}  // namespace

// ---- set-up and latency compensation ----

void YAudioPluginMB::Setup_Locked() {
  GuardedRun("YAudioPluginMB::Setup_Locked", [&] {
    YAudioPlugin::Setup_Locked();
    CrossoverAnalyzer.Lock = GetDataLock();
    CrossoverAnalyzer.SetupWhenRead(SampleRate);
    // Stays false until CheckModulatorsActive works it out again from the active modules.
    sideChainInUse = false;
    for (YAudioPlugin* band : BandModules) PropagateSetupToChild(band, true);
    if (MasterModule != nullptr) PropagateSetupToChild(MasterModule.get(), true);
    // Lowered before the rebuild, so that if it is up afterwards the rebuild raised it, and
    // ClearCrossoverState can skip those states.
    firStatesFresh = false;
    ReInitializeCrossover(true);
    for (auto* set : {&alignmentDelays, &dryDelays}) {
      for (auto& band : *set) {
        for (auto& line : band) {
          // Old samples are silenced in place; the lines keep their length and storage.
          if (line->samples.data != nullptr) std::fill(line->samples.data, line->samples.data + line->samples.count, 0.0f);
        }
      }
    }
    // The states the rebuild just made are silence already; clearing them would only map
    // their pages before they run.
    ClearCrossoverState(firStatesFresh);
    // Starts the level at its present value, so the first piece after set-up does not ramp from a
    // stale one.
    levelPrevious = LevelValue.GetProcessing();
  });
}

// Silences the history of the crossover type in effect. Types that fall to the default case have
// no state to clear here.
void YAudioPluginMB::ClearCrossoverState(bool keepFreshFirStates) {
  switch (effectiveType) {
    case kAnalog:
      for (auto& state : iirStates) {
        // The band count is read before Clear and put back after it, as at least 1.
        const int32_t bands = state->bandCount;
        state->Clear();
        state->SetBandCount(std::max(bands, 1));
      }
      break;
    case kAnalogLP:
    case kLinearPhase:
    case kHybrid:
      if (keepFreshFirStates) break;
      for (auto& states : firStates) {
        for (auto& state : states) {
          // Started again from silence; the ring and the tail keep their storage.
          state->Clear();
        }
      }
      break;
    case kPanorama:
    case kMidSide:
      stereoWeights.bandCount = 0;
      std::fill(stereoWeights.ramp.begin(), stereoWeights.ramp.end(), 0);
      break;
    case kSpectrum:
    case kTonalTransient:
      for (auto& splitter : spectralSplitters) splitter->ResetAll();
      break;
    default:
      break;
  }
}

// Delays the faster bands to match the slowest, and the dry signals to match their own modules.
// Latencies of 0, 64 and 128 give alignment delays of 128, 64 and 0, and dry delays of 0, 64 and
// 128.
void YAudioPluginMB::InitMultiBandLatencyCompensation() {
  GuardedRun("YAudioPluginMB::InitMultiBandLatencyCompensation", [&] {
    if ((OptionsB & kBandLatencyCompensation) == 0) return;
    const int32_t bands = std::min(activeBandCount, BandModules.count);
    int32_t latency[32] = {};
    int32_t highest = 0;
    int32_t lowest = 0;
    for (int32_t i = 0; i < bands && i < 32; ++i) {
      // A bypassed band passes its input on without running the module, so it counts as having no
      // latency.
      latency[i] = BandBypasses[i]->IsOn() ? 0 : BandModules[i]->GetTotalLatency();
      highest = i == 0 ? latency[i] : std::max(highest, latency[i]);
      lowest = i == 0 ? latency[i] : std::min(lowest, latency[i]);
    }
    // One line per bus and channel, stored bus after bus; ExtractBand and ProcessBand find them at
    // bus x C + k.
    const size_t channels = static_cast<size_t>(std::max(InputBusCount, 1) * std::max(InternalChannelCount, 1));
    const auto size = [&](std::vector<std::vector<std::unique_ptr<YDelayBuffer>>>& set, auto delayOf) {
      set.resize(static_cast<size_t>(bands));
      for (int32_t i = 0; i < bands; ++i) {
        auto& lines = set[static_cast<size_t>(i)];
        while (lines.size() < channels) lines.push_back(std::make_unique<YDelayBuffer>());
        lines.resize(channels);
        for (auto& line : lines) {
          // This runs again with each modulator check, so a line whose delay is still right is
          // left alone and keeps its contents.
          if (line->GetRequested() != delayOf(i)) line->SetDelay(delayOf(i));
        }
      }
    };
    // An empty set is how ExtractBand learns that there is nothing to align: its test of b against
    // the size fails.
    if (bands < 2) {
      alignmentDelays.clear();
    } else if (highest == lowest) {
      alignmentDelays.clear();
    } else {
      size(alignmentDelays, [&](int32_t i) { return highest - latency[i]; });
    }
    // The dry lines are needed just when a dry signal is mixed in and some band is late, even if
    // the bands are equally late and need no alignment.
    if ((highest != 0 || lowest != 0) && (OptionsA & kHasDryWet) != 0) {
      size(dryDelays, [&](int32_t i) { return latency[i]; });
    } else {
      dryDelays.clear();
    }
  });
}

void YAudioPluginMB::CheckModulatorsActive(int32_t sampleCount) {
  // The base class runs first; the delays and the side-chain flag are then refreshed for the
  // pieces that follow, as ExtractBand reads both.
  YAudioPlugin::CheckModulatorsActive(sampleCount);
  InitMultiBandLatencyCompensation();
  sideChainInUse = SideChainInUse();
}

bool YAudioPluginMB::SideChainInUse() const {
  if (InputBusCount < 2) return false;
  // The master counts unless it is switchable and switched off; of the band modules, those of
  // active bands count.
  if (MasterModule != nullptr && ((OptionsB & kSwitchableMaster) == 0 || MasterEnabled) &&
      MasterModule->InputBusCount > 1) {
    return true;
  }
  for (int32_t i = 0; i < std::min(activeBandCount, BandModules.count); ++i) {
    if (BandModules[i]->InputBusCount >= 2) return true;
  }
  return false;
}

// ---- figures of the band tree ----

int32_t YAudioPluginMB::GetLatency() {
  const int32_t bands = std::min(activeBandCount, BandModules.count);
  int64_t total = 0;
  for (int32_t i = 0; i < bands; ++i) {
    const int32_t latency = BandModules[i]->GetTotalLatency();
    // Bands in series add up, while bands side by side take as long as the slowest: 64 and 128
    // make 192 in series and 128 otherwise.
    total = effectiveType == kSerial ? total + latency : std::max<int64_t>(total, latency);
  }
  if (MasterModule != nullptr && MasterEnabled) total += MasterModule->GetTotalLatency();
  // Summed in 64 bits and capped, so large figures cannot wrap to a negative latency.
  return static_cast<int32_t>(std::min<int64_t>(total + crossoverLatency, kInt32Max));
}

int32_t YAudioPluginMB::GetSilenceTail() {
  const int32_t bands = std::min(activeBandCount, BandModules.count);
  int64_t total = 0;
  for (int32_t i = 0; i < bands; ++i) {
    const int32_t tail = BandModules[i]->GetSilenceTail();
    // Combined like the latency: a sum in series, else the longest.
    total = effectiveType == kSerial ? total + tail : std::max<int64_t>(total, tail);
  }
  if (MasterModule != nullptr && MasterEnabled) total += MasterModule->GetSilenceTail();
  return static_cast<int32_t>(std::min<int64_t>(total + crossoverLatency, kInt32Max));
}

int32_t YAudioPluginMB::GetTailLength() {
  const int32_t bands = std::min(activeBandCount, BandModules.count);
  int64_t total = 0;
  for (int32_t i = 0; i < bands; ++i) {
    const int32_t tail = BandModules[i]->GetTailLength();
    // One negative tail settles the answer for the whole tree; it must not enter the sum or the
    // maximum, where it would be lost.
    if (tail < 0) return -1;
    total = effectiveType == kSerial ? total + tail : std::max<int64_t>(total, tail);
  }
  if (MasterModule != nullptr) {
    const int32_t tail = MasterModule->GetTailLength();
    if (tail < 0) return -1;
    total += tail;
  }
  // With a single band the signal is not split, so the crossover adds no tail.
  if (bands >= 2) {
    switch (effectiveType) {
      case kAnalogLP:
      case kLinearPhase:
      case kHybrid:
      case kSpectrum:
      case kTonalTransient:
        // The filter can ring on past its own delay, so double the latency is counted: 1000
        // samples add 2000. The recursive filters of kAnalog have no exact end and get a fixed
        // allowance.
        total += 2 * static_cast<int64_t>(crossoverLatency);
        break;
      case kAnalog:
        total += 4096;
        break;
      default:
        break;
    }
  }
  return static_cast<int32_t>(std::min<int64_t>(total, kInt32Max));
}

void YAudioPluginMB::UpdateMaxBlockSize() {
  GuardedRun("YAudioPluginMB::UpdateMaxBlockSize", [&] {
    YAudioPlugin::UpdateMaxBlockSize();
    // The smallest limit wins, so no active module or master is asked for a longer block than it
    // takes: 512 here and 64 in one band give 64. The floor of 1 keeps the block from becoming
    // empty.
    int32_t size = MaxSubBlockSize;
    if (MasterModule != nullptr) size = std::min(size, MasterModule->MaxSubBlockSize);
    for (int32_t i = 0; i < std::min(activeBandCount, BandModules.count); ++i) {
      size = std::min(size, BandModules[i]->MaxSubBlockSize);
    }
    MaxSubBlockSize = std::max(size, 1);
  });
}

void YAudioPluginMB::ResetSilenceDetection() {
  YAudioPlugin::ResetSilenceDetection();
  if (!MaySleep()) return;
  const int32_t bands = std::min(activeBandCount, BandModules.count);
  for (int32_t i = 0; i < bands; ++i) {
    BandModules[i]->ResetSilenceDetection();
    if (!BandModules[i]->MaySleep()) {
      // One active band that may not sleep is enough to keep the whole plug-in awake.
      RuntimeFlags &= static_cast<uint8_t>(~kSleepActive);
      return;
    }
  }
  if (MasterModule != nullptr && MasterEnabled) {
    MasterModule->ResetSilenceDetection();
    if (!MasterModule->MaySleep()) RuntimeFlags &= static_cast<uint8_t>(~kSleepActive);
  }
}

void YAudioPluginMB::ProcessUpdate() {
  if (!HasVisibleEditor()) return;
  GuardedRun("YAudioPluginMB::ProcessUpdate", [&] { YAudioPlugin::ProcessUpdate(); });
}

void YAudioPluginMB::SetupGUI() {
  GuardedRun("YAudioPluginMB::SetupGUI", [&] { YAudioPlugin::SetupGUI(); });
}

float YAudioPluginMB::GetInputGainFactor() {
  if ((OptionsA & kHasInputGain) == 0) return 1.0f;
  // Reads the parameter without touching its previous value, so asking for the factor does not use
  // up the ramp that ComputeBlockGains will read.
  return static_cast<float>(std::exp(InputGain.value.Get() * kDecibelToExponent));
}

float YAudioPluginMB::GetOutputGainFactor() {
  float factor = OutputGainFactorMember;
  if ((OptionsA & kHasOutputGain) != 0) {
    factor *= static_cast<float>(std::exp(OutputGain.value.Get() * kDecibelToExponent));
  }
  return factor;
}

// Runs the bypassed signal in place through the all-pass of the IIR bank. Other crossover types, a
// single band or an order code below 2 leave the output as it came. The filter state is the one
// the band path uses for the same channel.
void YAudioPluginMB::ProcessBypassed(float* output, int32_t n, int32_t channel) {
  GuardedRun("YAudioPluginMB::ProcessBypassed", [&] {
    if (output == nullptr || activeBandCount < 2 || effectiveType != kAnalog || iirBank.orderCode < 2) return;
    if (channel < 0 || channel >= static_cast<int32_t>(iirStates.size())) return;
    YCrossoverBand& state = *iirStates[static_cast<size_t>(channel)];
    const int32_t bands = iirBank.bandCount;
    state.SetBandCount(bands);
    const int32_t row = std::min(channel, bands - 1);
    // The bank works in double precision through the shared pieceIn buffer, so the block is cut
    // into pieces of at most kPiece.
    for (int32_t first = 0; first < n; first += kPiece) {
      const int32_t count = std::min(kPiece, n - first);
      for (int32_t i = 0; i < count; ++i) pieceIn[static_cast<size_t>(i)] = output[first + i];
      iirBank.ProcessAllPass(state, row, pieceIn.data(), pieceIn.data(), count);
      for (int32_t i = 0; i < count; ++i) output[first + i] = static_cast<float>(pieceIn[static_cast<size_t>(i)]);
    }
  });
}

// ---- the block ----

void YAudioPluginMB::ProcessBasicPlugin(float** inputs, float** outputs, int32_t sampleCount) {
  if (inputs == nullptr || outputs == nullptr || sampleCount <= 0) return;
  const int32_t stride = std::max(ChannelStride, 1);
  const int32_t inputSlots = std::max(InputBusCount, 1) * stride;
  const int32_t outputSlots = std::max(OutputBusCount, 1) * stride;
  // The pointer tables here and in ProcessPiece are fixed arrays of kMaxPointers entries; a larger
  // layout is turned away with its outputs untouched.
  if (inputSlots > kMaxPointers || outputSlots > kMaxPointers) return;
  const int32_t channels = std::clamp(InternalChannelCount, 1, stride);
  // Without a second input bus the analyser gets the main input as its side-chain too.
  float** side = InputBusCount >= 2 ? inputs + stride : inputs;
  // The outputs may be the inputs' own buffers: the inputs are analysed before the bands.
  CrossoverAnalyzer.Process(inputs, side, nullptr, sampleCount, channels);
  GuardedRun("YAudioPluginMB::ProcessBasicPlugin", [&] {
    if (sampleCount <= kPiece) {
      ProcessPiece(inputs, outputs, sampleCount);
      return;
    }
    // The IIR bank carries each channel's remainder from band to band within one piece.
    float* in[kMaxPointers];
    float* out[kMaxPointers];
    // The pieces run in order, as filter states, delays and ramps go on from one to the next. A
    // parameter move is ramped within the first piece that sees it; later pieces hold the new
    // value.
    for (int32_t first = 0; first < sampleCount; first += kPiece) {
      // Null channels stay null: an offset would turn them into pointers that pass the null tests
      // further down.
      for (int32_t k = 0; k < inputSlots; ++k) in[k] = inputs[k] != nullptr ? inputs[k] + first : nullptr;
      for (int32_t k = 0; k < outputSlots; ++k) out[k] = outputs[k] != nullptr ? outputs[k] + first : nullptr;
      ProcessPiece(in, out, std::min(kPiece, sampleCount - first));
    }
  });
  // The outputs are analysed in a second call, once the bands have written them.
  CrossoverAnalyzer.Process(nullptr, nullptr, outputs, sampleCount, channels);
}

// Turns the parameters into start and end values for this piece. The caller presets outStart and
// outEnd with the plain output factor, which stands when there is no output gain. Runs once per
// piece, since it reads the ramps.
void YAudioPluginMB::ComputeBlockGains(YMultiBandBlockGains& gains, int32_t n, double& outStart, double& outEnd) {
  double p = 0, c = 0;
  if ((OptionsA & kHasInputGain) != 0) {
    ReadRamp(InputGain, p, c);
    gains.InputStart = std::exp(p * kDecibelToExponent);
    gains.InputEnd = std::exp(c * kDecibelToExponent);
  }
  if ((OptionsA & kHasOutputGain) != 0) {
    ReadRamp(OutputGain, p, c);
    outStart = OutputGainFactorMember * std::exp(p * kDecibelToExponent);
    outEnd = OutputGainFactorMember * std::exp(c * kDecibelToExponent);
  }
  if ((OptionsA & kHasTempGain) != 0) {
    // The output undoes what the input got (exactly, with the exponent 1).
    ReadRamp(TempGain, p, c);
    gains.InputStart *= std::exp(p * kDecibelToExponent);
    gains.InputEnd *= std::exp(c * kDecibelToExponent);
    // The exponent sets how much is undone: +6 dB with exponent 1 gives x1.995 in and x0.501 out,
    // a net of 1; with exponent 0.5 the output gets -3 dB, x0.708, and +3 dB remains.
    outStart *= std::exp(-TempGainExponent * p * kDecibelToExponent);
    outEnd *= std::exp(-TempGainExponent * c * kDecibelToExponent);
  }
  const auto amount = [&](YPercentParameter& parameter, bool one, bool zero, float& start, float& step,
                          bool& changed) {
    // A fixed amount bypasses the ramp and is exactly 1 or 0, which lets ProcessBand and
    // IsBandInputUnread recognise a fully wet mix.
    if (one || zero) {
      start = one ? 1.0f : 0.0f;
      step = 0.0f;
      changed = false;
      return;
    }
    ReadRamp(parameter, p, c);
    changed = std::fabs(c - p) >= kEqual;
    start = static_cast<float>(p);
    step = changed ? static_cast<float>((c - p) / n) : 0.0f;
  };
  if ((OptionsA & kHasDryWet) != 0) {
    amount(DryWet, DryWet100, DryWet0, gains.WetStart, gains.WetStep, gains.WetChanged);
    // Derived from the step, so the gains computed from WetEnd meet the ramp that the mix runs:
    // start 0.2, step 0.01 and n = 50 give 0.7.
    gains.WetEnd = static_cast<float>(n) * gains.WetStep + gains.WetStart;
  }
  if ((OptionsA & kHasSecondDryWet) != 0) {
    amount(DryWet2, DryWet2100, DryWet20, gains.DryStart, gains.DryStep, gains.DryChanged);
  }
}

// Writes one decibel value per sample for the level crossover, ramped from the previous piece's
// level to the present one.
void YAudioPluginMB::FillLevelSignal(float* level, int32_t n) {
  const double c = LevelValue.GetProcessing();
  const double p = levelPrevious;
  levelPrevious = c;
  if (std::fabs(c - p) >= kEqual) {
    for (int32_t i = 0; i < n; ++i) {
      float v = static_cast<float>(p + i * (c - p) / n);
      // The value is squared before the logarithm, so 0.1 becomes 0.01 and gives -40 dB. The floor
      // of 1e-4 keeps the logarithm away from 0 and stops the scale at -80 dB.
      v = std::max(v * v, 1e-4f);
      level[i] = std::log(v) * 8.68588924407959f;
    }
  } else {
    const float v = static_cast<float>(c);
    const float db = static_cast<float>(8.685889638065037 * std::log(std::max(v * v, 1e-4f)));
    std::fill(level, level + n, db);
  }
}

// Runs one piece of at most kPiece samples: rebuild the crossover if needed, read the gains, lay
// out the scratch memory, extract and process the bands in turn, apply the output gain, then run
// the master or copy the sum to the outputs.
void YAudioPluginMB::ProcessPiece(float** inputs, float** outputs, int32_t n) {
  if (crossoverDirty.load(std::memory_order_acquire)) {
    const int32_t type = std::min(CrossoverType.value.Get(), static_cast<int32_t>(kSerial));
    const bool changed = builtBandCount != activeBandCount || builtType != type;
    const bool heavy = IsHeavyType(type);
    // Lowered before the build and not after it, so a request raised while the build runs survives
    // for the next piece.
    crossoverDirty.store(false, std::memory_order_release);
    // A heavy redesign with unchanged objects is left to the posted change event; a changed
    // band count or type must be built before the bands can be cut.
    if (changed || !heavy) CreateCrossover(type, changed);
  }
  const int32_t C = std::clamp(InternalChannelCount, 1, std::max(ChannelStride, 1));
  const int32_t S = std::max(ChannelStride, 1);
  const int32_t I = std::max(InputBusCount, 1);
  const int32_t O = std::max(OutputBusCount, 1);
  // Bands beyond what the crossover was built for, or without a module, are left out: 6 active but
  // 4 built gives 4. The lower bound of 1 keeps the divisions and indices valid.
  const int32_t N = std::clamp(std::min(activeBandCount, builtBandCount), 1, std::max(BandModules.count, 1));
  if (BandModules.count == 0) {
    CopyChannelsIfDistinct(inputs, outputs, n);
    return;
  }
  const int32_t type = effectiveType;
  const bool serial = type == kSerial;
  YMultiBandBlockGains gains;
  double outStart = OutputGainFactorMember, outEnd = OutputGainFactorMember;
  ComputeBlockGains(gains, n, outStart, outEnd);

  // A separate work area is needed just when bands are summed; a single band or a series writes
  // straight to its destination.
  const bool work = N >= 2 && !serial;
  const int32_t sumCount = O * C;
  const int32_t bandCount = I * C;
  const int32_t workCount = work ? O * C : 0;
  const bool level = type == kLevel && N >= 2;
  // For one stereo bus in and out, three bands and n = 256 this is 256 x (2 + 2 + 2) = 1536
  // floats; a level signal adds 256.
  const int32_t floats = n * (sumCount + bandCount + workCount + (level ? 1 : 0));
  YScratchBuffer* block = YScratchBuffer::Acquire(floats * static_cast<int32_t>(sizeof(float)));
  struct Give {
    YScratchBuffer*& node;
    // Hands the block back on whichever way the function is left, an exception included.
    ~Give() { YScratchBuffer::Release(node); }
  } give{block};
  float* memory = block->data;
  float* sum[kMaxPointers] = {};
  float* band[kMaxPointers] = {};
  float* workChannels[kMaxPointers] = {};
  for (int32_t b = 0; b < O; ++b) {
    for (int32_t k = 0; k < C; ++k) {
      // Pointers are spaced by the stride S, the memory by the C channels really used: with S = 8
      // and C = 2, bus 1 sits at slot 8 but starts 2n floats in. Slots between stay null.
      sum[b * S + k] = memory;
      // The sum has to start from silence because ProcessBand adds the bands to it.
      Zero(memory, n);
      memory += n;
    }
  }
  for (int32_t b = 0; b < I; ++b) {
    for (int32_t k = 0; k < C; ++k) {
      band[b * S + k] = memory;
      memory += n;
    }
  }
  if (work) {
    for (int32_t b = 0; b < O; ++b) {
      for (int32_t k = 0; k < C; ++k) {
        workChannels[b * S + k] = memory;
        memory += n;
      }
    }
  }
  float* levelSignal = nullptr;
  if (level) {
    // Done before the bands are extracted, as they look their gains up in levelTable.
    CreateCrossover(kLevel, true);
    levelSignal = memory;
    FillLevelSignal(levelSignal, n);
  }
  // Lets ExtractBand reach the plug-in's own side-chain in series mode, where later bands get the
  // outputs as their source. Reset at the end, as the pointers are the caller's.
  currentInputs = inputs;

  // With a master the single band is collected in sum, as the master's input; without one it goes
  // right to the outputs.
  float** out = MasterModule != nullptr ? sum : outputs;
  if (N == 1) {
    ExtractBand(gains, 0, inputs, band, n, levelSignal);
    ProcessBand(gains, 0, band, out, sum, n);
  } else if (serial) {
    out = outputs;
    for (int32_t b = 0; b < N; ++b) {
      // Band b reads what band b - 1 left in outputs, so the order of the bands is the order of
      // the chain. A master then works in place on the outputs.
      ExtractBand(gains, b, b == 0 ? inputs : outputs, band, n, levelSignal);
      ProcessBand(gains, b, band, outputs, outputs, n);
    }
  } else {
    out = sum;
    // The bands read the same inputs, which may share memory with the outputs. So the results
    // gather in sum, and the outputs stay untouched until the last band has been extracted.
    for (int32_t b = 0; b < N; ++b) {
      ExtractBand(gains, b, inputs, band, n, levelSignal);
      ProcessBand(gains, b, band, workChannels, sum, n);
    }
  }

  if (std::fabs(outStart - 1.0) >= kEqual || std::fabs(outEnd - 1.0) >= kEqual) {
    // Holds the output gain back from the dry share of the mix: factor 2 at 25 % wet becomes 0.75
    // + 2 x 0.25 = 1.25.
    if ((OptionsA & kHasDryWet) != 0 && MBDryWetAffectsOutputGain) {
      outStart = (1.0 - gains.WetStart) + outStart * gains.WetStart;
      outEnd = (1.0 - gains.WetEnd) + outEnd * gains.WetEnd;
    }
    const float step = static_cast<float>((outEnd - outStart) / n);
    // A change too small for the float step falls back to the constant factor.
    const bool ramp = std::fabs(outEnd - outStart) >= kEqual && std::fabs(step) >= kEqual;
    for (int32_t b = 0; b < O; ++b) {
      for (int32_t k = 0; k < C; ++k) {
        float* x = out[b * S + k];
        // The gain goes on before the master, which therefore receives the scaled signal.
        if (ramp) {
          ApplyGain(x, x, n, static_cast<float>(outStart), step);
        } else if (std::fabs(outStart - 1.0) >= kEqual) {
          ApplyGain(x, x, n, static_cast<float>(outStart), 0.0f);
        }
      }
    }
  }

  if (MasterModule == nullptr) {
    // Without a work area the bands have already written to the outputs.
    if (work) {
      for (int32_t b = 0; b < O; ++b) {
        for (int32_t k = 0; k < C; ++k) Copy(sum[b * S + k], outputs[b * S + k], n);
      }
    }
  } else if ((OptionsB & kSwitchableMaster) != 0 && !MasterEnabled) {
    for (int32_t b = 0; b < O; ++b) {
      // The master is switched off, so its input becomes the output; in series both are the same
      // buffers and Copy does nothing.
      for (int32_t k = 0; k < C; ++k) Copy(out[b * S + k], outputs[b * S + k], n);
    }
  } else {
    YAudioPluginBase::ProcessCore(MasterModule.get(), out, outputs, n, transport);
  }
  currentInputs = nullptr;
}

// Whether band b's result can do without its input. That takes a running module which reports the
// bus unheard, no latency compensation, and a steady mix of exactly 1. A second dry/wet counts as
// reading the input, whatever its amount.
bool YAudioPluginMB::IsBandInputUnread(const YMultiBandBlockGains& gains, int32_t b, int32_t bus) {
  if (BandBypasses[b]->IsOn()) return false;
  // The dry mix and the alignment lines read the band as it is.
  if ((OptionsB & kBandLatencyCompensation) != 0) return false;
  if ((OptionsA & kHasDryWet) != 0) {
    const bool separate = (OptionsA & kHasSecondDryWet) != 0;
    const bool wetRamp = std::fabs(gains.WetStep) >= kEqual || (separate && std::fabs(gains.DryStep) >= kEqual);
    if (separate || wetRamp || std::fabs(gains.WetStart - 1.0f) >= kEqual) return false;
  }
  YAudioPlugin* bandModule = BandModules[b];
  // A host change the module keeps lands at the start of its block, after this question.
  return bandModule != nullptr && !bandModule->HasKeptHostChanges() && bandModule->IsInputUnheard(bus);
}

// Tries to postpone the band's transforms for this input. On false, also when the filter or its
// state is absent, the caller has to filter the piece itself.
bool YAudioPluginMB::HoldBandChannel(int32_t b, int32_t channelIndex, const float* source, int32_t n) {
  YDoubleFFTFilter* fir = FirFilter(b);
  if (fir == nullptr || channelIndex >= static_cast<int32_t>(firStates.size()) ||
      b >= static_cast<int32_t>(firStates[static_cast<size_t>(channelIndex)].size())) {
    return false;
  }
  return fir->Hold(*firStates[static_cast<size_t>(channelIndex)][static_cast<size_t>(b)], source, n);
}

void YAudioPluginMB::FilterBandChannel(int32_t b, int32_t channelIndex, const float* source, float* destination,
                                       int32_t n, bool loud) {
  if (effectiveType == kAnalog) {
    if (channelIndex >= static_cast<int32_t>(iirStates.size())) {
      Copy(source, destination, n);
      return;
    }
    // The double buffers serve one piece, so n must not exceed kPiece. Source and destination may
    // be the same, since the input is copied first.
    for (int32_t i = 0; i < n; ++i) pieceIn[static_cast<size_t>(i)] = source[i];
    iirBank.ProcessBand(*iirStates[static_cast<size_t>(channelIndex)], b, pieceIn.data(), pieceOut.data(), n);
    for (int32_t i = 0; i < n; ++i) destination[i] = static_cast<float>(pieceOut[static_cast<size_t>(i)]);
    return;
  }
  YDoubleFFTFilter* fir = FirFilter(b);
  if (fir == nullptr || channelIndex >= static_cast<int32_t>(firStates.size()) ||
      b >= static_cast<int32_t>(firStates[static_cast<size_t>(channelIndex)].size())) {
    Zero(destination, n);
    return;
  }
  YDoubleFFTFilterState& state = *firStates[static_cast<size_t>(channelIndex)][static_cast<size_t>(b)];
  // Tells the state, before the input goes in, that this piece failed the IsQuiet or band gain
  // test.
  if (loud) YDoubleFFTFilter::MarkLoud(state);
  fir->Process(state, source, destination, n);
}

// Fills band with the input of module b: gains first worked out, then the split by crossover type,
// the alignment delay and the panorama. Call it once per band and piece, from band 0 upwards.
void YAudioPluginMB::ExtractBand(const YMultiBandBlockGains& gains, int32_t b, float** src, float** band,
                                 int32_t n, const float* level) {
  const int32_t C = std::clamp(InternalChannelCount, 1, std::max(ChannelStride, 1));
  const int32_t S = std::max(ChannelStride, 1);
  const int32_t I = std::max(InputBusCount, 1);
  const int32_t O = std::max(OutputBusCount, 1);
  const int32_t N = std::clamp(std::min(activeBandCount, builtBandCount), 1, std::max(BandModules.count, 1));
  const int32_t type = effectiveType;
  const bool serial = type == kSerial;
  double p = 0, c = 0;
  ReadRamp(*BandGains[b], p, c);
  const double gB0 = std::exp(p * kDecibelToExponent);
  const double gB1 = std::exp(c * kDecibelToExponent);
  // In series the input gain belongs to the first band alone; otherwise 6 dB over three bands
  // would add up to 18 dB.
  const bool firstInput = b == 0 || !serial;
  const double i0 = firstInput ? static_cast<float>(gains.InputStart) : 1.0;
  const double i1 = firstInput ? static_cast<float>(gains.InputEnd) : 1.0;
  const auto combined = [&](double i, double gB, double w) {
    if ((OptionsA & kHasDryWet) != 0 && DryWetAffectsInputGain) {
      // With input gain 2, band gain 3 and 50 % wet, the first form gives 0.5 + 0.5 x 6 = 3.5, the
      // second 2 x (0.5 + 0.5 x 3) = 4. Without the option the gain is the plain product, 6.
      return MBDryWetAffectsInputGain ? (1 - w) + w * i * gB : i * ((1 - w) + w * gB);
    }
    return i * gB;
  };
  const double g0 = combined(i0, gB0, gains.WetStart);
  const double g1 = combined(i1, gB1, gains.WetEnd);
  const float gStart = static_cast<float>(g0);
  const float gStep = static_cast<float>((g1 - g0) / n);
  const auto applyBus = [&](float** from, int32_t bus) {
    for (int32_t k = 0; k < C; ++k) ApplyGain(from[bus * S + k], band[bus * S + k], n, gStart, gStep);
  };
  const auto scaleBus = [&](int32_t bus) { applyBus(band, bus); };
  const bool filterSide = sideChainInUse && FilterSideChain;

  if (serial) {
    // Just the buses that inputs and outputs share run through the chain, because after the first
    // band src is the outputs.
    for (int32_t bus = 0; bus < std::min(I, O); ++bus) applyBus(src, bus);
    // Side-chain buses beyond the outputs carry the plug-in's own side-chain to every band.
    for (int32_t bus = O; bus < I && currentInputs != nullptr; ++bus) {
      for (int32_t k = 0; k < C; ++k) Copy(currentInputs[bus * S + k], band[bus * S + k], n);
    }
  } else if (type == kParallel || N == 1) {
    for (int32_t bus = 0; bus < I; ++bus) applyBus(src, bus);
  } else if (type <= kHybrid) {
    const bool fir = type != kAnalog;
    // Measured on band 0 and reused by the later bands, which read the same source; this is one
    // reason band 0 has to come first.
    if (fir && b == 0) {
      for (int32_t bus = 0; bus < I; ++bus) {
        for (int32_t k = 0; k < C; ++k) pieceQuiet[bus * S + k] = IsQuiet(src[bus * S + k], n);
      }
    }
    // A ramp lies between its ends, so testing both covers the whole piece.
    const bool quietGain = std::fabs(g0) <= kQuietGain && std::fabs(g1) <= kQuietGain;
    for (int32_t bus = 0; bus < I; ++bus) {
      const bool filtered = bus == 0 || filterSide;
      const bool unread = fir && filtered && N >= 2 && IsBandInputUnread(gains, b, bus);
      for (int32_t k = 0; k < C; ++k) {
        float* destination = band[bus * S + k];
        if (filtered) {
          if (type == kAnalog) {
            FilterBandChannel(b, bus * S + k, src[bus * S + k], destination, n);
            // The IIR bank hands one remainder from band to band, so the band's gain must come
            // after the filter to stay out of the others. The FIR bands are filtered independently
            // and can take the gain first.
            ApplyGain(destination, destination, n, gStart, gStep);
          } else {
            ApplyGain(src[bus * S + k], destination, n, gStart, gStep);
            const bool quiet = quietGain && pieceQuiet[bus * S + k];
            // Held, the band's transforms wait until it is heard again, and the module, which
            // weighs it 0, takes the quiet input as it is.
            if (!(unread && quiet && HoldBandChannel(b, bus * S + k, destination, n))) {
              FilterBandChannel(b, bus * S + k, destination, destination, n, !quiet);
            }
          }
        } else if (sideChainInUse) {
          // An unfiltered side-chain reaches each band whole and without the band's gain.
          Copy(src[bus * S + k], destination, n);
        } else {
          // With no side-chain in use, the extra bus gets this band's main signal, which is ready
          // because bus 0 comes first.
          Copy(band[k], destination, n);
        }
      }
    }
  } else if (type == kLevel) {
    for (int32_t bus = 0; bus < I; ++bus) {
      applyBus(src, bus);
      // An unfiltered side bus keeps the gain but is not split by level.
      if ((bus != 0 && !FilterSideChain) || level == nullptr) continue;
      const bool constant = n == 1 || level[0] == level[1];
      if (constant) {
        const float factor =
            static_cast<float>(std::exp(static_cast<float>(levelTable.GainDb(b, level[0])) * kDecibelToExponent));
        for (int32_t k = 0; k < C; ++k) ApplyGain(band[bus * S + k], band[bus * S + k], n, factor, 0.0f);
      } else {
        for (int32_t k = 0; k < C; ++k) levelTable.ApplyLevelGain(b, band[bus * S + k], band[bus * S + k], n, level);
      }
    }
  } else if (type == kPanorama || type == kMidSide) {
    for (int32_t bus = 0; bus < I; ++bus) {
      applyBus(src, bus);
      if (bus != 0 && !FilterSideChain) continue;
      if (C >= 2) {
        stereoWeights.Apply(b, band[bus * S], band[bus * S + 1], band[bus * S], band[bus * S + 1], n);
      }
      // Channels without a stereo partner are shared evenly, so the bands sum back to them.
      const float share = 1.0f / static_cast<float>(N);
      // With 3 bands, channels from the third on get a third in each band. When there is just one
      // channel, the loop starts at 0 and covers it.
      for (int32_t k = C >= 2 ? 2 : 0; k < C; ++k) ApplyGain(band[bus * S + k], band[bus * S + k], n, share, 0.0f);
    }
  } else {
    for (int32_t bus = 0; bus < I; ++bus) {
      const bool split = (bus == 0 || FilterSideChain) && bus < static_cast<int32_t>(spectralSplitters.size());
      if (split) {
        spectralSplitters[static_cast<size_t>(bus)]->Process(b, src + bus * S, band + bus * S, n);
      } else {
        for (int32_t k = 0; k < C; ++k) Copy(src[bus * S + k], band[bus * S + k], n);
      }
      // Applied after the split, so the splitter is fed the same unscaled source for each band.
      scaleBus(bus);
    }
  }

  // Bands in series do not run side by side and need no alignment.
  if (!serial && (OptionsB & kBandLatencyCompensation) != 0 && b < static_cast<int32_t>(alignmentDelays.size())) {
    auto& lines = alignmentDelays[static_cast<size_t>(b)];
    for (int32_t bus = 0; bus < I; ++bus) {
      for (int32_t k = 0; k < C; ++k) {
        const size_t index = static_cast<size_t>(bus * C + k);
        if (index < lines.size()) lines[index]->ProcessInPlace(band[bus * S + k], n);
      }
    }
  }
  // Comes last, so a held band input and the delayed signal are panned alike.
  ApplyBandPanorama(gains, b, band, n);
}

void YAudioPluginMB::ApplyBandPanorama(const YMultiBandBlockGains& gains, int32_t b, float** band, int32_t n) {
  if (InternalChannelCount != 2) return;
  YFloatParameter& pan = *BandPanoramas[b];
  const double target = pan.GetProcessing();
  const bool moved = std::fabs(target - pan.previous) >= kEqual;
  double p0 = moved ? pan.previous : target;
  double d = moved ? target - pan.previous : 0.0;
  pan.previous = target;
  // Shrinks the panorama with the wet amount at the start of the piece: 0.8 at 50 % wet pans by
  // 0.4.
  if ((OptionsA & kHasDryWet) != 0 && DryWetAffectsInputPan) {
    p0 *= gains.WetStart;
    d *= gains.WetStart;
  }
  const double step = d / n;
  // A steady centre position changes nothing, so the samples are left alone.
  if (std::fabs(p0) < kEqual && std::fabs(step) < kEqual) return;
  const int32_t S = std::max(ChannelStride, 1);
  for (int32_t bus = 0; bus < std::max(InputBusCount, 1); ++bus) {
    float* l = band[bus * S];
    float* r = band[bus * S + 1];
    for (int32_t i = 0; i < n; ++i) PanSample(l[i], r[i], static_cast<float>(p0 + i * step));
  }
}

// Runs module b from band into work, mixes in the dry signal and adds the result to sum. In
// series, or with a single band, the result stays in work, which is then the destination itself.
void YAudioPluginMB::ProcessBand(const YMultiBandBlockGains& gains, int32_t b, float** band, float** work,
                                 float** sum, int32_t n) {
  const int32_t C = std::clamp(InternalChannelCount, 1, std::max(ChannelStride, 1));
  const int32_t S = std::max(ChannelStride, 1);
  const int32_t I = std::max(InputBusCount, 1);
  const int32_t O = std::max(OutputBusCount, 1);
  const int32_t mixed = std::min(I, O);
  const int32_t N = std::clamp(std::min(activeBandCount, builtBandCount), 1, std::max(BandModules.count, 1));
  const bool serial = effectiveType == kSerial;
  const bool bypassed = BandBypasses[b]->IsOn();
  const bool muted = BandMutes[b]->IsOn();
  if (bypassed && serial) {
    for (int32_t bus = 0; bus < mixed; ++bus) {
      // The chain must go on through a bypassed band, so its input, with gain and panorama
      // applied, is handed to the next one.
      for (int32_t k = 0; k < C; ++k) Copy(band[bus * S + k], work[bus * S + k], n);
    }
    return;
  }
  if (!bypassed) {
    YAudioPluginBase::ProcessCore(BandModules[b], band, work, n, transport);
    if ((OptionsA & kHasDryWet) != 0) {
      const bool delayed = !serial && (OptionsB & kBandLatencyCompensation) != 0 &&
                           b < static_cast<int32_t>(dryDelays.size());
      const bool separate = (OptionsA & kHasSecondDryWet) != 0;
      YScratchBuffer* dryBlock = delayed ? YScratchBuffer::Acquire(n * static_cast<int32_t>(sizeof(float))) : nullptr;
      struct Give {
        YScratchBuffer*& node;
        ~Give() { YScratchBuffer::Release(node); }
      } give{dryBlock};
      const bool wetRamp = std::fabs(gains.WetStep) >= kEqual || (separate && std::fabs(gains.DryStep) >= kEqual);
      for (int32_t bus = 0; bus < mixed; ++bus) {
        for (int32_t k = 0; k < C; ++k) {
          const float* dry = band[bus * S + k];
          if (delayed) {
            auto& lines = dryDelays[static_cast<size_t>(b)];
            const size_t index = static_cast<size_t>(bus * C + k);
            if (index < lines.size()) {
              // Fed before the fully wet shortcut below, so the delay line holds current samples
              // when the mix moves off 1. Writing to a separate block leaves the band's input as
              // it was.
              lines[index]->Process(dry, dryBlock->data, n);
              dry = dryBlock->data;
            }
          }
          float* y = work[bus * S + k];
          if (!separate && !wetRamp && std::fabs(gains.WetStart - 1.0f) < kEqual) continue;
          for (int32_t i = 0; i < n; ++i) {
            const float w = gains.WetStart + (wetRamp ? static_cast<float>(i) * gains.WetStep : 0.0f);
            // Without a second dry/wet the dry share is the rest: w = 0.3 mixes 0.3 of the module
            // with 0.7 of its input.
            const float d = separate ? gains.DryStart + (wetRamp ? static_cast<float>(i) * gains.DryStep : 0.0f)
                                     : 1.0f - w;
            y[i] = y[i] * w + dry[i] * d;
          }
        }
      }
    }
  }
  if (serial) return;
  // A bypassed band did not write to work, so its extracted input is summed instead.
  float** result = bypassed ? band : work;
  if (N >= 2) {
    // The mute is tested after the module has run, so the module's state keeps moving with the
    // signal while it is muted.
    if (muted) return;
    // A bypassed band has no more buses than its input, so the loop stops at those that inputs and
    // outputs share.
    const int32_t buses = bypassed ? mixed : O;
    for (int32_t bus = 0; bus < buses; ++bus) {
      for (int32_t k = 0; k < C; ++k) YVectorKernels::Add(sum[bus * S + k], result[bus * S + k], n);
    }
    return;
  }
  // A single band has its result in place already; just mute and bypass still have to overwrite
  // it, and mute wins over bypass.
  for (int32_t bus = 0; bus < O; ++bus) {
    for (int32_t k = 0; k < C; ++k) {
      if (muted) {
        Zero(work[bus * S + k], n);
      } else if (bypassed && bus < I) {
        Copy(band[bus * S + k], work[bus * S + k], n);
      }
    }
  }
}
