/*
 * Mixes, swaps or modulates channels, a block at a time. Parameters are parsed first, Update then
 * turns them into running values, drawing random ones where none were given, and the process calls
 * use those. Output blocks may be the input blocks themselves, so several loops depend on reading
 * or summing before they overwrite. Kinds that work on a pair pass further channels through
 * unchanged, and the oscillators carry their phase from chunk to chunk so that block borders leave
 * no jump.
 */
#include "algorithm/yalgorithmchannels.h"

#include <algorithm>
#include <cmath>

#include "algorithm/yalgorithmcomb.h"
#include "algorithm/yalgorithmsettings.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/yvectorprimitives.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Copies nothing when first is at or past channels, so callers need no check of their own.
void CopyChannelsFrom(const float* const* ins, float* const* outs, int32_t samples, int32_t first,
                      int32_t channels) {
  for (int32_t c = first; c < channels; ++c) CopyBlock(ins[c], outs[c], samples);
}

}  // namespace

// Each phase is computed from the index rather than by repeated addition, so rounding errors do
// not build up along the block. The caller moves the phase on afterwards.
void FillSines(float* sines, double phase, double increment, int32_t samples) {
  for (int32_t i = 0; i < samples; ++i) {
    sines[i] = static_cast<float>(std::sin(static_cast<float>(phase + i * increment)));
  }
}

// Wrapping keeps the phase small and its precision steady over long runs: phase 6 with 100 steps
// of 0.01 reaches 7 and wraps to about 0.717.
double AdvancePhase(double phase, double increment, int32_t samples) {
  return std::fmod(phase + samples * increment, kTwoPi);
}

// ---- channel leaves ----

void YAlgorithmChannelLeaf::Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts&) {
  if (settings.ChannelCount >= 2) AllChannels = true;
}

void YAlgorithmSwap::ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                                     int32_t channels) {
  int32_t i = 0;
  for (; i + 1 < channels; i += 2) {
    // In place, two plain copies would overwrite one channel before it was read, hence the
    // exchange. The test looks at the pair's first channel only, so both must be in place or
    // neither.
    if (ins[i] == outs[i]) {
      YVectorKernels::Swap(outs[i], outs[i + 1], samples);
    } else {
      CopyBlock(ins[i + 1], outs[i], samples);
      CopyBlock(ins[i], outs[i + 1], samples);
    }
  }
  // With an odd count i stops at the last channel, which has no partner and is copied: of three
  // channels, 0 and 1 trade places and 2 passes.
  CopyChannelsFrom(ins, outs, samples, i, channels);
}

void YAlgorithmMono::ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                                     int32_t channels) {
  CopyBlock(ins[0], outs[0], samples);
  if (channels < 2) return;
  // The sum gathers in outs[0] while the other outputs stay untouched, since in place they are
  // still inputs. Samples 1, 0.5 and 0 add up to 1.5 and leave 0.5 everywhere.
  for (int32_t c = 1; c < channels; ++c) YVectorKernels::MultiplyAdd(outs[0], ins[c], samples, 1.0f);
  ScaleFloats(outs[0], outs[0], samples, static_cast<float>(1.0 / channels));
  for (int32_t c = 1; c < channels; ++c) CopyBlock(outs[0], outs[c], samples);
}

void YAlgorithmLRToMS::ProcessChannels(const float* const* ins, float* const* outs,
                                       int32_t samples, int32_t channels) {
  if (channels < 2) {
    CopyBlock(ins[0], outs[0], samples);
    return;
  }
  YVectorKernels::EncodeMidSide(outs[0], outs[1], ins[0], ins[1], samples);
  // The further channels pass, so that separate output blocks never keep stale samples.
  CopyChannelsFrom(ins, outs, samples, 2, channels);
}

void YAlgorithmMSToLR::ProcessChannels(const float* const* ins, float* const* outs,
                                       int32_t samples, int32_t channels) {
  if (channels < 2) {
    CopyBlock(ins[0], outs[0], samples);
    return;
  }
  YVectorKernels::DecodeMidSide(outs[0], outs[1], ins[0], ins[1], samples);
  CopyChannelsFrom(ins, outs, samples, 2, channels);
}

void YAlgorithmWidening::SetParameters(YString text) {
  // The stored width runs from 0 to 5: the text value 0.5 is kept as 1.5.
  Width = std::clamp(static_cast<float>(ReadNumber(text)), -1.0f, 4.0f) + 1.0f;
  WidthGiven = true;
}

void YAlgorithmWidening::Update(int32_t, YAlgorithmChannelState& state) {
  if (WidthGiven) return;
  // The cube crowds draws around 1: s = 0.5 gives 1.125. All channels share the width, so the draw
  // of the last Update call stands.
  const double s = state.RandomSigned();
  Width = static_cast<float>(s * s * s + 1.0);
}

void YAlgorithmWidening::ProcessChannels(const float* const* ins, float* const* outs,
                                         int32_t samples, int32_t channels) {
  // The width kernel below works on the outputs, so they must hold the input first. Channel 0
  // decides for all whether the block is in place.
  if (ins[0] != outs[0]) CopyChannelsFrom(ins, outs, samples, 0, channels);
  if (channels < 2) return;
  YVectorKernels::Width(outs[0], outs[1], outs[0], outs[1], samples, Width, true);
}

// ---- YAlgorithmSaturation ----

YAlgorithmSaturation::YAlgorithmSaturation() {
  Shaper.SetShape(0, 0.0, true, false);
  Shaper.mix = 1.0f;
}

void YAlgorithmSaturation::SetParameters(YString text) {
  Mix = ReadNumber(text);
  ShapeIndex = std::clamp(ReadInteger(TextAfterSeparator(text), 8), 0, 8);
}

void YAlgorithmSaturation::Reset() {
  for (int32_t c = 0; c < ShaperStates.GetCount(); ++c) ShaperStates[c] = YWaveshaperState{};
}

void YAlgorithmSaturation::Update(int32_t channel, YAlgorithmChannelState& state) {
  // Every channel makes sure of its own state, so that a channel count that grew without a
  // change of the other settings never reaches past the array.
  ShaperStates.Ensure(std::max(channel, state.settings.ChannelCount - 1));
  // The shaper is shared, so channel 0 alone configures it and draws the mix once. Its update also
  // clears the history of every channel.
  if (channel != 0) return;
  Shaper.SetShape(ShapeIndex, 0.0, false, false);
  const double m = Mix < 0 ? state.RandomUniform() : Mix;
  Shaper.mix = static_cast<float>(m);
  Reset();
}

void YAlgorithmSaturation::ProcessChannel(int32_t channel, const float* in, float* out,
                                          int32_t samples) {
  if (channel >= ShaperStates.GetCount()) {
    CopyBlock(in, out, samples);
    return;
  }
  // The shaper is common to the channels while the history is each channel's own. The gain follows
  // the blend, so it lowers the dry part too.
  Shaper.blockKernel(&Shaper, &ShaperStates[channel], in, out, samples);
  ScaleFloats(out, out, samples, kOutputGain);
}

void YAlgorithmSaturation::ProcessChannels(const float* const* ins, float* const* outs,
                                           int32_t samples, int32_t channels) {
  ProcessChannelsPerChannel(ins, outs, samples, channels);
}

// ---- oscillators ----

void YAlgorithmOscillatorSettings::Read(const YString& text) {
  Depth = std::clamp(ReadNumber(text), 0.0, 1.0);
  DepthGiven = true;
  const YString rest = TextAfterSeparator(text);
  // Without a second field the rate stays ungiven: "0.3" fixes the depth and leaves Draw to pick
  // the rate, "0.3;5" fixes both.
  if (rest.IsEmpty()) return;
  Rate = std::clamp(ReadNumber(rest), 0.00001, 20000.0);
  RateGiven = true;
}

void YAlgorithmOscillatorSettings::Draw(YAlgorithmChannelState& state, double& rate,
                                        float& depth) const {
  if (RateGiven) {
    rate = Rate;
  } else {
    // Squaring favours slow rates: u = 0.5 gives 2.6 Hz, not the middle of the range. Given values
    // use up no random number, so they shift whatever is drawn later from the same state.
    const double u = state.RandomUniform();
    rate = u * u * 10.0 + 0.1;
  }
  depth = static_cast<float>(DepthGiven ? Depth : state.RandomUniform());
}

void YAlgorithmTremolo::SetParameters(YString text) { oscillator.Read(text); }

void YAlgorithmTremolo::Reset() {
  for (int32_t c = 0; c < Phase.GetCount(); ++c) Phase[c] = 0.0;
}

// Rates are kept per channel, but the depth is a single value that each call replaces, so the last
// updated channel sets it for all. The phase is not restarted here; Reset does that.
void YAlgorithmTremolo::Update(int32_t channel, YAlgorithmChannelState& state) {
  double rate;
  float depth;
  oscillator.Draw(state, rate, depth);
  Phase.Ensure(channel);
  PhaseIncrement.Ensure(channel);
  PhaseIncrement[channel] = rate * kTwoPi / state.settings.SampleRate;
  CurrentDepth = depth;
}

void YAlgorithmTremolo::ProcessChannel(int32_t channel, const float* in, float* out,
                                       int32_t samples) {
  if (channel >= PhaseIncrement.GetCount()) {
    CopyBlock(in, out, samples);
    return;
  }
  alignas(32) float sines[kAlgorithmChunk];
  const float m = CurrentDepth;
  const double d = PhaseIncrement[channel];
  // The sine buffer holds kAlgorithmChunk values, so longer blocks are split and the phase moves
  // on after each part.
  for (int32_t done = 0; done < samples;) {
    const int32_t k = std::min(kAlgorithmChunk, samples - done);
    FillSines(sines, Phase[channel], d, k);
    for (int32_t i = 0; i < k; ++i) {
      // The gain swings between 1 - m and 1 and never boosts: with m = 0.5 the sines -1, 0 and 1
      // give 0.5, 0.75 and 1.
      out[done + i] = ((sines[i] + 1.0f) * 0.5f * m + (1.0f - m)) * in[done + i];
    }
    Phase[channel] = AdvancePhase(Phase[channel], d, k);
    done += k;
  }
}

void YAlgorithmTremolo::ProcessChannels(const float* const* ins, float* const* outs,
                                        int32_t samples, int32_t channels) {
  ProcessChannelsPerChannel(ins, outs, samples, channels);
}

void YAlgorithmAutopan::SetParameters(YString text) { oscillator.Read(text); }

void YAlgorithmAutopan::Reset() { Phase = 0.0; }

void YAlgorithmAutopan::Update(int32_t channel, YAlgorithmChannelState& state) {
  // One oscillator moves the whole pair, so only channel 0 draws and sets it.
  if (channel != 0) return;
  double rate;
  oscillator.Draw(state, rate, CurrentDepth);
  PhaseIncrement = rate * kTwoPi / state.settings.SampleRate;
}

void YAlgorithmAutopan::ProcessChannels(const float* const* ins, float* const* outs,
                                        int32_t samples, int32_t channels) {
  if (channels < 2) {
    CopyBlock(ins[0], outs[0], samples);
    return;
  }
  CopyChannelsFrom(ins, outs, samples, 2, channels);
  alignas(32) float sines[kAlgorithmChunk];
  for (int32_t done = 0; done < samples;) {
    const int32_t k = std::min(kAlgorithmChunk, samples - done);
    FillSines(sines, Phase, PhaseIncrement, k);
    const float* inL = ins[0] + done;
    const float* inR = ins[1] + done;
    float* outL = outs[0] + done;
    float* outR = outs[1] + done;
    for (int32_t i = 0; i < k; ++i) {
      // Both inputs are read before either output is written, because the blocks may be the same
      // memory.
      const float l = inL[i];
      const float r = inR[i];
      const float h = sines[i] * CurrentDepth;
      // The sign picks the side that gives up signal. With l = 1 and r = 0.5, h = 0.25 yields 0.75
      // and 0.75, and h = -0.25 yields 1.125 and 0.375; both sum to 1.5.
      if (h >= 0) {
        outL[i] = (1.0f - h) * l;
        outR[i] = r + h * l;
      } else {
        outL[i] = l + (-h) * r;
        outR[i] = (1.0f + h) * r;
      }
    }
    Phase = AdvancePhase(Phase, PhaseIncrement, k);
    done += k;
  }
}
