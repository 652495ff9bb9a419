// The run-time road of a modulator: its set-up, the block (phase, the kind's value, the
// targets) and its reactions to notes, gates and the "Enabled" switch; and the analysis of
// its audio input: the level follower with its band limits, pitch and transient blends, and
// the pitch value.
#include <algorithm>
#include <cmath>

#include "control/ylfo.h"
#include "control/ymodulatoranalyzer.h"
#include "core/yexception.h"
#include "core/yintlimits.h"
#include "core/yrandom.h"
#include "dsp/ypitchtracker.h"
#include "plugin/yundo.h"

namespace {

// The largest block the analysis buffers are sized for at set-up; longer blocks are
// analysed in parts of this length.
constexpr int32_t kAnalysisChunk = 4096;
constexpr double kTiny = 9.999999747378752e-05;

// The random hash of the random kind: 64-bit integer to 0..1.
double RandomHash(uint64_t x) {
  const uint64_t m = x * 0x7f902c850237d73dULL;
  const uint64_t h = (m ^ (m >> 19) ^ (m >> 37)) & 0xFFFFu;
  return static_cast<double>(h) / 65535.0;
}

double SharedDraw() { return YRandom::ToUniform(YRandom::DrawOf(YRandom::AdvanceShared()), 1.0); }
uint32_t SharedDrawInt() { return YRandom::ToSeed(YRandom::DrawOf(YRandom::AdvanceShared())); }

double Clamp(double x, double lo, double hi) {
  if (!(x >= lo)) return lo;
  return x > hi ? hi : x;
}

// The power of two nearest to g, ties to the smaller one; values below 3 as they are.
int32_t NearestPowerOfTwo(double g) {
  if (g < 3) return static_cast<int32_t>(std::max(g, 0.0));
  int32_t p = 2;
  while (p * 2 <= g && p < (1 << 20)) p *= 2;
  return (g - p) <= (2.0 * p - g) ? p : p * 2;
}

}  // namespace

void UpdateModulatorsActive(YAudioPlugin* plugin) {
  if (plugin == nullptr) return;
  bool active = false;
  for (YAudioPlugin::YLFO* lfo : plugin->Modulators) {
    if (lfo != nullptr && lfo->enabled.IsOn() && lfo->GetLinkCount() > 0) active = true;
  }
  plugin->SetModulatorActivity(active);
}

// ---- set-up ----

void YAudioPlugin::YLFO::EnsureAnalyzer() {
  if (!HasAudioInputs()) return;
  if (analyzer == nullptr) analyzer = std::make_unique<YModulatorAnalyzer>(Owner);
}

bool YAudioPlugin::YLFO::NeedsAnalyzer() const {
  return HasAudioInputs() && (mode == kModulatorFollower || mode == kModulatorEnvelope);
}

bool YAudioPlugin::YLFO::NeedsPitchTracker() const {
  // The follower and the audio envelope blend the pitch in by "Pitch modulation", which the
  // host may move at any block.
  return HasAudioInputs() && (mode == kModulatorPitch || mode == kModulatorFollower || mode == kModulatorEnvelope);
}

void YAudioPlugin::YLFO::SetUpAnalyzer() {
  EnsureAnalyzer();
  analyzer->Setup(analysisRate, analysisChannels * 2);
  analyzer->Reserve(kAnalysisChunk, analysisChannels * 2);
}

void YAudioPlugin::YLFO::SetUpPitchTracker() {
  if (pitch.pitchTracker == nullptr) pitch.pitchTracker = std::make_unique<YPitchTracker>();
  pitch.pitchTracker->overlap = pitch.setupOverlap;
  ConfigurePitchTracker(pitch.setupFrameSize);
}

void YAudioPlugin::YLFO::ReserveEnvelope() {
  envelope.adsr.Reserve();
  if (envelope.voice == nullptr) envelope.voice = std::make_unique<YADSRVoice>();
  envelope.voice->Reserve();
}

void YAudioPlugin::YLFO::PrepareAnalysis() {
  // Before the first set-up the set-up makes them.
  if (analysisRate <= 0) return;
  if (NeedsAnalyzer() && analyzer == nullptr) {
    SetUpAnalyzer();
    ApplyDetectorSettings(true);
  }
  // As the last set-up dimensioned it, as though it had been kept since.
  if (NeedsPitchTracker() && pitch.pitchTracker == nullptr) SetUpPitchTracker();
}

void YAudioPlugin::YLFO::ConfigurePitchTracker(int32_t frameSize) {
  YPitchTracker& tracker = *pitch.pitchTracker;
  const double rate = Owner != nullptr ? Owner->ProcessingRate : 0;
  if (rate < 1 || frameSize < 1) return;
  if (tracker.frameSize != frameSize) {
    tracker.frameSize = frameSize;
    tracker.Setup();
  }
  tracker.detector.Configure(tracker.overlap, rate, frameSize);
  tracker.Reset();
}

void YAudioPlugin::YLFO::Setup() {
  YAudioPlugin* plugin = Owner;
  const double rate = plugin != nullptr ? plugin->ProcessingRate : 0;
  // The shape renders this modulator's block may run share the instance's scratch; the
  // tremolo shape renders only off the audio thread and keeps the common one.
  if (plugin != nullptr) signal.ShareWorkspace(plugin->GetGeneratorWorkspace());
  phase = 1.0;
  phaseCarry = 0;
  followerValue = 0;
  envelopeValue = 0;
  const bool inputs = HasAudioInputs();
  const int32_t channels = plugin != nullptr ? std::max(plugin->InternalChannelCount, 1) : 1;
  analysisRate = rate;
  analysisChannels = channels;
  // The pitch frame the tracker is dimensioned for, kept for a tracker a later load makes.
  // The overlap follows "Detection accuracy"; a change re-dimensions the frames, so it takes
  // effect at the next set-up rather than on the audio thread. The frame follows "FFT
  // size", held to its range: 2^k at 48 kHz, scaled with the rate.
  const double accuracy = 1 - Clamp(pitch.accuracy.value.Get(), 0, 1);
  pitch.setupOverlap = 0.995 - 0.295 * accuracy * accuracy;
  const int32_t exponent = std::clamp(pitch.fftSize.value.Get(), 8, 14);
  pitch.setupFrameSize = NearestPowerOfTwo(std::nearbyint(rate * std::ldexp(1.0, exponent) / 48000.0));
  // Only the kinds that analyse their input keep an analyzer and a pitch tracker; a load
  // into such a kind makes them before the audio thread reads them.
  if (!NeedsAnalyzer()) analyzer.reset();
  if (!NeedsPitchTracker()) pitch.pitchTracker.reset();
  if (NeedsAnalyzer()) SetUpAnalyzer();
  envelope.adsr.SampleRate = rate;
  if (mode == kModulatorEnvelope) ReserveEnvelope();
  // A voice made from now on starts reset.
  if (envelope.voice != nullptr) YADSR::ResetVoice(*envelope.voice);
  envelope.gateState = 0;
  envelope.previousTrigger = envelope.trigger.IsOn();
  envelope.adsr.Rebuild();
  if (inputs) {
    const YLock guard(&analyzerLock, true, true);
    ApplyDetectorSettings(true);
  }
  detectorDirty = false;
  envelopeDirty = false;
  followerDisplays.Setup(rate);
  envelopeDisplays.Setup(rate);
  random.randomClock = 0;
  const uint32_t k = SharedDrawInt();
  for (uint64_t& seed : random.randomSeeds) seed = k;
  random.randomValue = SharedDraw();
  if (NeedsPitchTracker()) SetUpPitchTracker();
  if (inputs) {
    pitch.previousValue = 0;
    pitch.previousFollowerValue = 0;
  }
  pitch.pitchQuantizer.sampleRate = rate;
  pitch.pitchQuantizer.UpdateCoefficients();
  pitch.pitchQuantizer.currentNote = -1;
  pitch.pitchQuantizer.progress = 0;
  pitch.pitchQuantizer.deviation = 0;
}

void YAudioPlugin::YLFO::ProcessUpdate() {
  GuardedRun("YAudioPlugin::YLFO::ProcessUpdate", [&] {
    followerDisplays.ProcessUpdate();
    envelopeDisplays.ProcessUpdate();
  });
}

void YAudioPlugin::YLFO::OnDetectorTimingChanged(YEventArgs*) {
  detectorDirty = true;
  ApplyPendingDetectorSettings();
}

void YAudioPlugin::YLFO::OnEnvelopeTimingChanged(YEventArgs*) {
  envelopeDirty = true;
  detectorDirty = true;
  ApplyPendingDetectorSettings();
}

void YAudioPlugin::YLFO::ApplyPendingDetectorSettings() {
  // On the audio thread the next block applies what fits into the storage it has.
  if (YAudioThreadScope::IsAudioThread()) return;
  const YLock guard(&analyzerLock, true, true);
  if (detectorDirty.exchange(false)) ApplyDetectorSettings(true);
}

bool YAudioPlugin::YLFO::ApplyDetectorSettings(bool mayAllocate) {
  if (!HasAudioInputs() || analyzer == nullptr) return true;
  YModulatorAnalyzer& a = *analyzer;
  const bool env = mode == kModulatorEnvelope;
  YDynamicsDetectorSettings s = a.detectorSettings;
  s.SampleRate = a.rate;
  s.Attack = env ? envelope.detectorAttack.value.Get() : follower.attack.value.Get();
  s.Release = env ? envelope.detectorRelease.value.Get() : follower.release.value.Get();
  s.RMSLength = env ? envelope.rmsLength.value.Get() : follower.rmsLength.value.Get();
  s.PeakHold = env ? envelope.detectorHold.value.Get() : follower.hold.value.Get();
  s.ReleaseTimeMode = std::clamp(env ? envelope.releaseTimeMode : follower.releaseTimeMode, 0, 5);
  const int32_t delay = static_cast<int32_t>(env ? 0.0 : Clamp(follower.delay.value.Get(), 0, 10) * a.rate);
  a.detector.SetSettings(s);
  if (!mayAllocate && (a.detector.PrepareStateNeedsStorage(a.detectorState) || a.delayLine.SetDelayNeedsStorage(delay))) {
    // The prepared settings again restore every derived value the state was sized for.
    a.detector.SetSettings(a.preparedSettings);
    return false;
  }
  a.detectorSettings = s;
  a.preparedSettings = s;
  a.detector.PrepareState(a.detectorState);
  a.delayLine.SetDelay(delay);
  a.EnabledSideChain = true;
  a.UpdateBandLimits(a.rate);
  return true;
}

// ---- the block ----

void YAudioPlugin::YLFO::AdvancePhase(int32_t n) {
  // Compensated: the rounding each addition loses is carried into the next one.
  const double step = n * phaseIncrement - phaseCarry;
  const double next = phase + step;
  phaseCarry = (next - phase) - step;
  phase = next;
}

void YAudioPlugin::YLFO::Process(float** inputs, int32_t sampleCount, int32_t channelCount) {
  YAudioPlugin* plugin = Owner;
  const int32_t n = std::max(sampleCount, 0);
  const double rate = plugin != nullptr && plugin->ProcessingRate > 0 ? plugin->ProcessingRate : 48000.0;
  // 1-2: the rate.
  const double hz = frequency.value.Get();
  phaseIncrement = std::isfinite(hz) ? Clamp(hz, 0, 100) / rate : 0.0;
  sync.UpdateRate();
  const bool synchronized = sync.Switch.IsOn();
  // 3: the phase-sync group; groups beyond the four the plug-in keeps are none.
  if (phaseSyncGroup >= 1 && phaseSyncGroup <= kSharedPhaseCount && !synchronized && plugin != nullptr &&
      plugin->settings != nullptr) {
    FollowSharedPhase(plugin->settings->sharedPhases, phaseSyncGroup - 1, phase, phaseIncrement, n);
  }
  // 4: the tempo.
  if (synchronized && plugin != nullptr) {
    const YTransportInfo& t = plugin->transport;
    if (t.tempo >= 0) {
      phaseIncrement = sync.rate * t.tempo / (rate * 240.0);
      if (t.position >= 0 && !Enabled) {
        const double q = t.position + plugin->SubBlockOffset() * t.tempo / (60.0 * rate);
        phase = q * 0.25 * sync.rate + sync.GetPhaseOffset();
        phaseCarry = 0;
      }
    }
  }
  if (Enabled) {
    const bool on = midiResetParameter.IsOn();
    if (on && !previousResetParameter) phase = Phase;
    previousResetParameter = on;
  }
  // 5: a pending render of the shape.
  // An editor or a load that holds the generator's lock keeps the old table for this block;
  // the render stays pending for the next one.
  if (signal.UpdatePending.exchange(0, std::memory_order_relaxed) != 0 && !signal.TryUpdateTable()) {
    signal.UpdatePending.store(1, std::memory_order_relaxed);
  }
  // 6: the shape position.
  double position;
  if (Enabled && SingleShot) {
    position = Clamp(phase, 0, GetSingleShotLimit());
  } else {
    position = std::isfinite(phase) ? phase - std::floor(phase) : 0.0;
  }
  signal.HighlightPosition = position;
  const double L = ReadShape(position);
  // 7: kinds that need audio in a plug-in without it become the shape oscillator.
  const bool hasInputs = HasAudioInputs();
  if (!hasInputs && (mode == kModulatorFollower || mode == kModulatorPitch)) mode = kModulatorNormal;
  // 8: the analysed channels. With no channel there is nothing to analyse (an empty
  // side-chain bus must not divide by zero or read past the inputs).
  float** channels = inputs;
  int32_t analysed = 0;
  int32_t count = n;
  if (hasInputs && plugin != nullptr && inputs != nullptr && n >= 1) {
    // The buses lie ChannelStride pointers apart, each with the plug-in's channels.
    const int32_t own = std::max(plugin->InternalChannelCount, 0);
    const int32_t stride = std::max(plugin->ChannelStride, own);
    if (sideChain.IsOn() && plugin->InputBusCount >= 2) {
      channels = inputs + stride;
      analysed = std::min(own, channelCount - stride);
    } else {
      analysed = std::min(own, channelCount);
    }
    // A feedback channel replaces the inputs with what it collected, which may be fewer
    // samples than the block (none when nothing wrote it).
    const bool analysing = mode == kModulatorFollower || mode == kModulatorEnvelope || mode == kModulatorPitch;
    if (analysing && feedbackChannel >= 1 && plugin->FeedbackChannelsOffered()) {
      count = plugin->TakeFeedbackChannel(feedbackChannel - 1, channels, analysed);
    }
  }
  if (analysed <= 0 || (analyzer == nullptr && mode != kModulatorPitch)) count = 0;
  // A thread that re-applies the detector settings holds the analyzer: this block then
  // analyses nothing and the kinds keep their last levels. Settings changed on the audio
  // thread itself are applied here when they fit the detector's storage; otherwise they stay
  // pending for the next change, load or set-up off the audio thread.
  const YTryLock analysisGuard(&analyzerLock);
  if (!analysisGuard.IsHeld()) {
    count = 0;
  } else if ((mode == kModulatorFollower || mode == kModulatorEnvelope) && detectorDirty.exchange(false) &&
             !ApplyDetectorSettings(false)) {
    detectorDirty = true;
  }
  double streams[kRandomStreams];
  int32_t streamCount = 0;
  double V;
  switch (mode) {
    case kModulatorNormal:
      V = L;
      break;
    case kModulatorFollower:
      V = ProcessFollower(channels, count, analysed, L);
      break;
    case kModulatorEnvelope:
      V = ProcessEnvelope(channels, count, analysed, n, L);
      break;
    case kModulatorRandom:
      V = ProcessRandom(n, L, streams, streamCount);
      break;
    case kModulatorPitch: {
      // A load that holds the analyzer may be making the tracker.
      const double P = analysisGuard.IsHeld() ? ProcessPitch(channels, count, false) : pitch.previousValue;
      V = P + (L - P) * pitch.lfoModulation.value.Get();
      break;
    }
    default:
      V = 0;
      break;
  }
  if (!std::isfinite(V)) V = 0;
  value = V;
  // 10: the phase moves on.
  AdvancePhase(n);
  // 11: the targets, once per cell of the owner's sub-block grid: between, the kind only goes
  // on analysing.
  if (plugin == nullptr || !plugin->GridSubBlocks() || plugin->ModulationGridPhase() == 0) {
    ApplyToTargets(V, streamCount > 0 ? streams : nullptr, streamCount);
  }
}

double YAudioPlugin::YLFO::MapFollowerLevel(double x) const {
  const double lo_dB = follower.levelMin.value.Get();
  const double hi_dB = std::max(lo_dB + 1, follower.levelMax.value.Get());
  // The same range gives the same two levels (a NaN never matches and is worked out again).
  if (!(lo_dB == mappedLowDb_ && hi_dB == mappedHighDb_)) {
    mappedLowDb_ = lo_dB;
    mappedHighDb_ = hi_dB;
    mappedLow_ = std::exp(lo_dB * 0.11512925464970228);
    mappedHigh_ = std::exp(hi_dB * 0.11512925464970228);
  }
  const double lo = mappedLow_;
  const double hi = mappedHigh_;
  double m;
  switch (follower.followerMode) {
    case kFollowerLinear:
      m = (x - lo) / (hi - lo);
      break;
    case kFollowerSquared:
      m = std::sqrt(Clamp((x - lo) / (hi - lo), 0, 1));
      break;
    case kFollowerDirect:
      m = (x + lo) / (hi + lo);
      break;
    default:
      m = (20 * std::log10(Clamp(x, lo, hi)) - lo_dB) / (hi_dB - lo_dB);
      break;
  }
  return Clamp(m, 0, 1);
}

double YAudioPlugin::YLFO::ProcessFollower(float** channels, int32_t n, int32_t channelCount, double L) {
  const YLFOFollower& f = follower;
  const double F = followerValue;
  const double S = f.projectOnInterval ? ReadShape(F * f.intervalSize.value.Get() + f.phaseShift.value.Get())
                                       : Clamp(2 * F - 1, -1, 1);
  const double V = S + (L - S) * f.lfoModulation.value.Get();
  if (n >= 1) {
    AnalyzeLevel(channels, n, channelCount, f.followerMode == kFollowerDirect, f.bandPassMin.value.Get(),
                 f.bandPassMax.value.Get(), f.bandPassQ.value.Get(), f.maximize, true);
    followerDisplays.Feed(static_cast<float>(std::sqrt(std::max(0.0, followerValue))), V,
                          channelCount > 0 ? channels[0] : nullptr, n);
    followerValue = MapFollowerLevel(followerValue);
  }
  return V;
}

double YAudioPlugin::YLFO::ProcessEnvelope(float** channels, int32_t n, int32_t channelCount, int32_t blockLength,
                                           double L) {
  YLFOEnvelope& e = envelope;
  if (e.adsr.NeedsRebuild != 0) {
    e.adsr.NeedsRebuild = 0;
    e.adsr.Rebuild();
  }
  if (envelopeDirty.exchange(false)) e.adsr.Rebuild();
  const float* shownLevels = nullptr;
  if (n >= 1 && e.triggerSource == 1) {
    const float* levels = AnalyzeLevel(channels, n, channelCount, false, e.bandPassMin.value.Get(),
                                       e.bandPassMax.value.Get(), e.bandPassQ.value.Get(), false);
    if (levels != nullptr) {
      const double on = std::pow(10.0, e.thresholdOn.value.Get() / 20.0);
      const double off = std::pow(10.0, e.thresholdOff.value.Get() / 20.0);
      int32_t state = e.gateState != 0 ? 1 : 0;
      for (int32_t i = 0; i < n; ++i) {
        if (state == 0 && levels[i] > on) {
          state = 1;
          break;
        }
        if (state == 1 && levels[i] < off) {
          state = 0;
          break;
        }
      }
      if (state != (e.gateState != 0 ? 1 : 0)) OnGateChanged(state != 0);
      e.gateState = state;
      // The meter shows magnitudes; the analysis buffer is free to take them.
      if (envelopeDisplays.IsLevelShown()) {
        float* magnitudes = const_cast<float*>(levels);
        for (int32_t i = 0; i < n; ++i) magnitudes[i] = std::sqrt(std::max(0.0f, magnitudes[i]));
        shownLevels = magnitudes;
      }
    }
  }
  const bool trigger = e.trigger.IsOn();
  if (trigger != e.previousTrigger) {
    ApplyAction(trigger ? e.actionOn : e.actionOff, 0);
    e.previousTrigger = trigger;
  }
  if (e.adsr.NeedsRebuild != 0) {
    e.adsr.NeedsRebuild = 0;
    e.adsr.Rebuild();
  }
  // The host tempo quantises the stage times and drives a synchronised tremolo.
  if (Owner != nullptr) e.adsr.UpdateTempo(e.adsr.Curve, Owner->transport.tempo);
  // The voice keeps the block's time, whatever length the analysis had.
  // Without a voice (the kind was set by hand, with neither a set-up nor a load since) the
  // envelope stays idle: making one here would take memory on the audio thread.
  const double E = e.voice != nullptr ? Clamp(e.adsr.AdvanceVoice(*e.voice, std::max(blockLength, 0)), 0, 1) : 0.0;
  envelopeValue = E;
  const double S = e.projectOnInterval ? ReadShape(E * e.intervalSize.value.Get() + e.phaseShift.value.Get())
                                       : Clamp(2 * E - 1, -1, 1);
  const double V = S + (L - S) * e.lfoModulation.value.Get();
  envelopeDisplays.FeedLevels(shownLevels, V, n >= 1 && channelCount > 0 ? channels[0] : nullptr, n);
  return V;
}

double YAudioPlugin::YLFO::ProcessRandom(int32_t n, double L, double* streams, int32_t& streamCount) {
  YLFORandom& r = random;
  const int32_t links = GetLinkCount();
  const int32_t u = r.eachTargetDifferent ? std::min(links, kRandomStreams) : 1;
  std::fill(streams, streams + kRandomStreams, r.randomValue);
  const double speed = std::exp2(Clamp(r.speed.value.Get(), -10, 10));
  double w = 0;
  if (r.randomMode == kRandomSmooth || r.randomMode == kRandomSteps) {
    const YTransportInfo* t = Owner != nullptr ? &Owner->transport : nullptr;
    if (r.syncToLFO) {
      w = (std::isfinite(phase) ? phase : 0.0) * speed * 2;
    } else if (t != nullptr && t->position >= 0) {
      const double rate = Owner->ProcessingRate > 0 ? Owner->ProcessingRate : 48000.0;
      const double q = t->position + (t->tempo > 0 ? Owner->SubBlockOffset() * t->tempo / (60.0 * rate) : 0.0);
      w = q * speed;
    } else {
      w = std::max(0.0, r.randomClock) * speed;
      const double rate = Owner != nullptr && Owner->ProcessingRate > 0 ? Owner->ProcessingRate : 48000.0;
      r.randomClock += n / (0.5 * rate);
    }
    // Positions beyond what a 64-bit step index holds are no positions.
    if (!std::isfinite(w) || std::fabs(w) > 9.0e15) w = 0;
    const double floorW = std::floor(w);
    const uint64_t s = static_cast<uint64_t>(static_cast<int64_t>(floorW));
    uint64_t seeds[4];
    if (!r.trueRandom) {
      for (int32_t i = 0; i < 4; ++i) seeds[i] = s + static_cast<uint64_t>(i);
    } else {
      if (s != r.randomStep) {
        r.randomSeeds[0] = r.randomSeeds[1];
        r.randomSeeds[1] = r.randomSeeds[2];
        r.randomSeeds[2] = r.randomSeeds[3];
        r.randomSeeds[3] = SharedDrawInt();
        r.randomStep = s;
      }
      std::copy(r.randomSeeds, r.randomSeeds + 4, seeds);
    }
    const double f = w - floorW;
    const double smoothness = r.smoothness.value.Get();
    for (int32_t j = 0; j < u; ++j) {
      const uint64_t offset = 256ULL * static_cast<uint64_t>(j);
      double v;
      if (r.randomMode == kRandomSteps) {
        v = RandomHash(seeds[0] + offset);
        if (std::fabs(smoothness - 1) >= 1e-10) {
          const double a = std::nearbyint(100 * smoothness);
          const double m = std::max(2.0, a) - 1;
          v = std::nearbyint(v * m) / m;
        }
      } else {
        const double y0 = RandomHash(seeds[0] + offset), y1 = RandomHash(seeds[1] + offset);
        const double y2 = RandomHash(seeds[2] + offset), y3 = RandomHash(seeds[3] + offset);
        const double lin = y1 + f * (y2 - y1);
        const double cr =
            y1 + f * (0.5 * (y2 - y0) +
                      f * (y0 - 2.5 * y1 + 2 * y2 - 0.5 * y3 + f * (1.5 * (y1 - y2) + 0.5 * (y3 - y0))));
        v = std::max(0.0, lin + smoothness * (cr - lin));
      }
      streams[j] = v;
    }
  } else {
    streams[0] = r.randomValue;
    if (r.eachTargetDifferent) {
      const uint64_t base = static_cast<uint64_t>(std::llround(r.randomValue * double{kInt32Max}));
      for (int32_t j = 1; j < u; ++j) streams[j] = RandomHash(base + 256ULL * static_cast<uint64_t>(j));
    }
  }
  const double lfo = r.lfoModulation.value.Get();
  for (int32_t j = 0; j < std::max(u, 1); ++j) {
    const double v = streams[j];
    const double S = r.projectOnInterval ? ReadShape(v * r.intervalSize.value.Get() + r.phaseShift.value.Get())
                                         : std::min(2 * v - 1, 1.0);
    streams[j] = S + (L - S) * lfo;
  }
  if (r.eachTargetDifferent) {
    streamCount = u;
    return links == 0 ? r.randomValue : streams[0];
  }
  streamCount = 0;
  return streams[0];
}

void YAudioPlugin::YLFO::ApplyToTargets(double v, const double* streams, int32_t streamCount) {
  // The audio thread never waits for the link list: while another thread holds it (a load,
  // a preset, the restore on switching off) the targets keep their values for this block.
  YTryLock guard(&ListLock);
  if (!guard.IsHeld()) return;
  const YParameterLink* first = Links.count > 0 ? Links[0] : nullptr;
  for (int32_t i = 0; i < Links.count; ++i) {
    YParameterLink* link = Links[i];
    if (link == nullptr || !link->ParameterEnabled) continue;
    double m = streams != nullptr && streamCount > 0 ? streams[i % kRandomStreams < streamCount ? i % kRandomStreams : 0] : v;
    if (link->ShapeEnabled) m = 2 * link->EvaluateShape(0.5 + 0.5 * m) - 1;
    double t = link->MapRange(m, i, first);
    t = ClampUnitInterval(t);
    link->ApplyToTarget(t);
  }
}

// ---- notes, gates and the switch ----

void YAudioPlugin::YLFO::ApplyAction(int32_t action, int32_t offset) {
  YADSR& adsr = envelope.adsr;
  if (envelope.voice == nullptr) return;
  YADSRVoice& voice = *envelope.voice;
  switch (action) {
    case kActionStartSingle:
    case kActionStart:
    case kActionStartLegato:
      adsr.Trigger(voice, offset);
      break;
    case kActionStartForced:
      YADSR::ResetVoice(voice);
      adsr.Trigger(voice, offset);
      break;
    case kActionStopSingle:
    case kActionStop:
      adsr.Release(voice, offset);
      break;
    default:
      break;
  }
}

void YAudioPlugin::YLFO::OnGateChanged(bool open) {
  ApplyAction(open ? envelope.actionOn : envelope.actionOff, 0);
}

void YAudioPlugin::YLFO::HandleNote(YMIDINoteEvent& event) {
  const bool on = event.Kind == YMIDINoteEvent::kNoteOn;
  if (mode == kModulatorRandom && random.randomMode == kRandomOnNote && on) random.randomValue = SharedDraw();
  YLFOEnvelope& e = envelope;
  if (mode != kModulatorEnvelope || e.triggerSource != 0) return;
  if (e.midiChannel != 0 && e.midiChannel != event.Channel + 1) return;
  if (event.Note < e.midiNoteMin || event.Note > e.midiNoteMax) return;
  const int32_t offset = event.SampleOffset;
  if (on) {
    const int32_t action = e.actionOn;
    if (action == kActionStartSingle || action == kActionStopSingle) {
      if (event.ChannelNoteCount > 1) return;
      if (e.gateState++ == 0) ApplyAction(action, offset);
    } else if (action == kActionStartLegato) {
      if (event.ChannelNoteCount > 1) ApplyAction(action, offset);
    } else {
      e.gateState = 0;
      ApplyAction(action, offset);
    }
  } else {
    const int32_t action = e.actionOff;
    if (action == kActionStartSingle || action == kActionStopSingle) {
      if (event.ChannelNoteCount > 0) return;
      e.gateState = std::max(e.gateState, 1) - 1;
      if (e.gateState == 0) ApplyAction(action, offset);
    } else {
      e.gateState = 0;
      ApplyAction(action, offset);
    }
  }
}

void YAudioPlugin::YLFO::OnEnabledChanged(YEventArgs* args) {
  static_cast<void>(args);
  const bool on = enabled.IsOn();
  if (on != previousEnabled) {
    previousEnabled = on;
    if (restoreWhenDisabled) {
      YLock guard(&ListLock, true, true);
      if (savedTargetValues.count < Links.count) {
        while (savedTargetValues.count < Links.count) savedTargetValues.Add(-1.0);
      }
      for (int32_t i = 0; i < Links.count; ++i) {
        YParameterLink* link = Links[i];
        YParameter* target = link != nullptr ? link->GetTarget() : nullptr;
        if (on) {
          savedTargetValues[i] = target != nullptr ? target->GetNormalized() : 0.0;
        } else if (link != nullptr && link->ParameterEnabled && savedTargetValues[i] >= 0 && target != nullptr) {
          link->ApplyToTarget(ClampUnitInterval(savedTargetValues[i]));
        }
      }
    }
  }
  UpdateModulatorsActive(Owner);
}

// ---- analysis ----

const float* YAudioPlugin::YLFO::AnalyzeLevel(float** channels, int32_t n, int32_t C, bool direct, double bandMin,
                                              double bandMax, double bandQ, bool maximize, bool lastOnly) {
  if (n <= 0 || C <= 0 || analyzer == nullptr || channels == nullptr) return nullptr;
  YModulatorAnalyzer& a = *analyzer;
  // 1: band limits, applied lazily.
  if (std::fabs(bandMin - a.SideChainMinF) >= 1e-10 || std::fabs(bandMax - a.SideChainMaxF) >= 1e-10 ||
      std::fabs(bandQ - a.SideChainResonance) >= 1e-10 || std::fabs(bandQ - a.SideChainMaxQ) >= 1e-10) {
    a.SideChainMinF = bandMin;
    a.SideChainMaxF = bandMax;
    a.SideChainResonance = bandQ;
    a.SideChainMaxQ = bandQ;
    a.UpdateBandLimits(a.rate);
  }
  const int32_t states = static_cast<int32_t>(a.channelStates.size());
  C = std::min(C, states);
  if (C <= 0) return nullptr;
  // Blocks longer than the buffers set up for them are analysed in parts.
  const int32_t capacity = a.levelBuffer.count;
  if (capacity <= 0) return nullptr;
  const float* last = nullptr;
  for (int32_t done = 0; done < n; done += capacity) {
    const int32_t m = std::min(capacity, n - done);
    const float* in[64];
    const int32_t used = std::min(C, 64);
    const bool filtering = a.IsActive() && a.filtered.count >= m * used;
    for (int32_t c = 0; c < used; ++c) {
      if (filtering) {
        float* dst = a.filtered.data + static_cast<size_t>(c) * m;
        a.Process(*a.channelStates[static_cast<size_t>(c)], channels[c] + done, dst, m, true);
        in[c] = dst;
      } else {
        in[c] = channels[c] + done;
      }
    }
    if (direct) {
      double lo = in[0][0], hi = in[0][0];
      for (int32_t c = 0; c < used; ++c) {
        for (int32_t i = 0; i < m; ++i) {
          lo = std::min(lo, static_cast<double>(in[c][i]));
          hi = std::max(hi, static_cast<double>(in[c][i]));
        }
      }
      followerValue = (lo + hi) / 2;
      continue;
    }
    float* x = a.levelBuffer.data;
    if (used == 2) {
      // A stereo pair's powers in vector lanes, the same sums as below: 0 + a^2 is a^2 exactly
      // (a square is at least +0), and a float's square is exact in a double.
      const float* l = in[0];
      const float* r = in[1];
      for (int32_t i = 0; i < m; ++i) {
        const double sum = static_cast<double>(l[i]) * l[i] + static_cast<double>(r[i]) * r[i];
        x[i] = static_cast<float>(sum);
      }
    } else {
      for (int32_t i = 0; i < m; ++i) {
        double sum = 0;
        for (int32_t c = 0; c < used; ++c) sum += static_cast<double>(in[c][i]) * in[c][i];
        x[i] = static_cast<float>(sum);
      }
    }
    if (maximize) {
      const double threshold = follower.threshold.value.Get();
      for (int32_t i = 0; i < m; ++i) x[i] = x[i] >= threshold ? 1.0f : 0.0f;
    }
    const float scale = static_cast<float>(1.0 / used);
    for (int32_t i = 0; i < m; ++i) x[i] *= scale;
    const bool squared = BlendPitchAndTransients(channels, m, x);
    if (lastOnly && a.delayLine.IsPassThrough()) {
      a.detector.ProcessLast(a.detectorState, x, m);
    } else {
      a.detector.Process(a.detectorState, x, m);
    }
    a.delayLine.ProcessInPlace(x, m);
    if (squared) {
      for (int32_t i = 0; i < m; ++i) x[i] *= x[i];
    }
    followerValue = x[m - 1];
    last = x;
  }
  return last;
}

bool YAudioPlugin::YLFO::BlendPitchAndTransients(float** channels, int32_t n, float* x) {
  const double pm = pitchModulation.value.Get();
  if (std::fabs(pm) >= 1e-10) {
    const double p = ProcessPitch(channels, n, true);
    const double q = p * p;
    if (std::fabs(pm - 1) < 1e-10) {
      std::fill(x, x + n, static_cast<float>(q));
    } else {
      const double lq = std::log(std::max(q, kTiny));
      for (int32_t i = 0; i < n; ++i) {
        x[i] = static_cast<float>(std::exp((1 - pm) * std::log(std::max(static_cast<double>(x[i]), kTiny)) + pm * lq));
      }
    }
  }
  const double t = transientModulation.value.Get();
  if (std::fabs(t) < 1e-10 || analyzer == nullptr) return false;
  YModulatorAnalyzer& a = *analyzer;
  const bool whole = std::fabs(t - 1) < 1e-10;
  float* y = whole ? x : a.scratch.data;
  const int32_t detection = std::clamp(transientMode, 0, 3);
  a.transientDetector.Process(x, y, n, detection == 0 || detection == 2, detection >= 2);
  for (int32_t i = 0; i < n; ++i) x[i] = std::max(x[i], static_cast<float>(kTiny));
  if (!whole) {
    for (int32_t i = 0; i < n; ++i) {
      x[i] = static_cast<float>(std::exp((1 - t) * std::log(static_cast<double>(x[i])) +
                                         t * std::log(std::max(static_cast<double>(y[i]), kTiny))));
    }
  }
  return true;
}

double YAudioPlugin::YLFO::ProcessPitch(float** channels, int32_t n, bool forFollower) {
  YLFOPitch& p = pitch;
  double& previous = forFollower ? p.previousFollowerValue : p.previousValue;
  if (p.pitchTracker == nullptr) return previous;
  YPitchTracker& tracker = *p.pitchTracker;
  YPitchDetector& d = tracker.detector;
  const double threshold = p.threshold.value.Get();
  d.levelThreshold = threshold * threshold;
  d.minimumFrequency = std::pow(10.0, p.minRecognizedFrequency.value.Get());
  d.maximumFrequency = std::pow(10.0, p.maxRecognizedFrequency.value.Get());
  d.mode = std::clamp(p.pitchDetectionMode.value.Get(), 0, 2);
  d.UpdateBinRange();
  if (std::fabs(p.stabilization.value.Get() - d.stabilityTime) >= 1e-10) {
    d.stabilityTime = p.stabilization.value.Get();
    d.UpdateFrameCount();
  }
  if (std::fabs(p.speed.value.Get() - d.response) >= 1e-10) {
    d.response = p.speed.value.Get();
    d.UpdateSmoothing();
  }
  if (n > 0 && channels != nullptr && channels[0] != nullptr) tracker.AddSamples(channels[0], n);
  double f = d.pitch;
  if (!(f >= 20)) return previous;
  if (p.autoTuneEnable) {
    YPitchQuantizer& qz = p.pitchQuantizer;
    if (std::fabs(qz.speed - p.autoTuneSpeed.value.Get()) >= 1e-10 ||
        std::fabs(qz.depth - p.autoTuneDepth.value.Get()) >= 1e-10) {
      qz.speed = p.autoTuneSpeed.value.Get();
      qz.depth = p.autoTuneDepth.value.Get();
      qz.UpdateCoefficients();
    }
    qz.Process(69 + 17.31234049066756 * std::log(f / 440.0), std::max(n, 1));
    f = 440.0 * std::exp2((qz.output - 69) / 12.0);
  }
  double lo = p.minFrequency.value.Get();
  double hi = p.maxFrequency.value.Get();
  if (hi <= lo + 1e-10) {
    lo = 1.3010299956639813;
    hi = 4.301029995663981;
  }
  const double s = std::exp2(p.shift.octaves.value.Get() + p.shift.semitones.value.Get() / 12.0 +
                             p.shift.cents.value.Get() / 1200.0);
  double result;
  if (!forFollower) {
    const double v = Clamp((std::log10(s * f) - lo) / (hi - lo), 0, 1);
    result = 2 * v - 1;
  } else {
    const double fa = std::pow(10.0, lo);
    const double fb = std::max(fa + 1e-5, std::pow(10.0, hi));
    result = Clamp((s * f - fa) * 0.9998999834060669 / (fb - fa) + kTiny, 0, 1);
  }
  if (!std::isfinite(result)) return previous;
  previous = result;
  return result;
}
