/*
 * Merges the main input with the side-chain by a pair of gains looked up from one ratio and one of
 * eight curves. In ProcessBasicPlugin the main input passes volume, panorama and gain first, and
 * the ratio's movement over the block is then cut into spans that are either constant or part of a
 * linear glide. The spans are merged at once or, after WaitForInput, queued in a ring and played
 * later by the time waited. ProcessBlock is a separate route that takes its ratio from the
 * parameter's modulation and uses neither the glide nor the ring. Both routes leave the processed
 * ratio in lastRatio.
 */
#include "modules/yratio.h"

#include <algorithm>
#include <cmath>

#include "dsp/kernels/ykernels.h"
#include "dsp/ycrossfade.h"
#include "dsp/yscratchbuffer.h"
#include "modules/ymodulefactory.h"
#include "modules/yvolumepanorama.h"

namespace {

// Ratio changes smaller than this start no glide in Course.
constexpr double kEqual = 1e-10;
constexpr float kPi = 3.14159265358979f;
constexpr float kHalfPi = 1.57079632679490f;
// Gains of a ramped ratio are made in runs of this many samples, on the stack.
constexpr int32_t kRun = 1024;

}  // namespace

// The ring of spans gets its full size here, so KeepSpan only indexes into it modulo kSpanCapacity
// and allocates nothing while audio runs.
YRatio::YRatio(const YPluginCreationContext& context) : YAudioPlugin(context) {
  SetNames(Text("YRatio"), Text("Tools"));
  InputBusCount = 2;
  busValue3 = 2;
  MultiParameterCount = 2;
  ModulatorCount = 2;
  FeatureBytes[0] &= static_cast<uint8_t>(~kNoPhaseSync);
  Mode.SetItems(kCrossfadeCurveNames, static_cast<int32_t>(kCrossfadeCurveCount));
  spans.SetCountZeroed(kSpanCapacity);
}

void YRatio::CreateParameters() {
  YAudioPlugin::CreateParameters();
  InitializeNumber(Ratio, this, "Ratio", "Ratio",
                   "<name>Ratio</name> defines ratio between the 2 inputs, the main one and side-chain.", 0, 1, 0.5);
  Ratio.value.inc = 0.00025;
  Ratio.value.maxinc = 0.0025;
  if (InputControls) {
    YDoubleValue::ConstructGain(Gain.value, -24, 24);
    Gain.value.def = 0;
    Gain.value.Set(0);
    Gain.InitializeFormatted(this, Text("Gain"), Text("Gain"),
                             Text("<name>Input gain</name> defines the input gain applied to the input only, not the "
                                  "side-chain. It serves as compensation for volume differences between input and "
                                  "side-chain."));
    Gain.SetAlternateName(YShortString("Input"));
    Gain.optionsC |= YValueEvent::kHasAlternateName;
    InitializeNumber(Volume, this, "Volume", "Volume",
                     "<name>Volume</name> defines the input volume adjustment applied to the input only, not the "
                     "side-chain. It is basically only alternative to gain with different range.",
                     0, 1, 1);
    Volume.value.inc = 0.00025;
    Volume.value.maxinc = 0.0025;
    InitializeNumber(Panorama, this, "Panorama", "panorama",
                     "<name>Panorama</name> defines the panorama applied to the input.", -1, 1, 0);
    Panorama.value.inc = 0.0005;
    Panorama.value.maxinc = 0.005;
  } else {
    // Their construction values leave the main input unchanged.
    Volume.value.min = 0;
    Volume.value.max = 1;
    Volume.value.Set(1);
    Volume.SetProcessing(1);
    Volume.previous = 1;
  }
  Mode.InitializeChoice(this, Text("Mode"), Text("Mode"),
                        Text("<name>Mode</name> defines how the 2 signals are merged. You can see the profile in the "
                             "bottom of the plugin."),
                        2);
  // With lastRatio equal to the starting ratio, the first block has no difference to glide over.
  lastRatio = Processing(Ratio);
}

// The ratio is read after the base class has set up. With the glide emptied and the delay dropped,
// the next block starts at the ratio as it stands instead of gliding from a value used before the
// set-up.
void YRatio::Setup_Locked() {
  YAudioPlugin::Setup_Locked();
  lastRatio = Processing(Ratio);
  glideDone = glideLength = 0;
  StopDelay();
}

// The ratio's glide is kept by this class, not by the base, so it has to be ended here as well.
// Equal glideDone and glideLength mean that no glide is running.
void YRatio::StartRampsAtTargets() {
  YAudioPlugin::StartRampsAtTargets();
  lastRatio = Processing(Ratio);
  glideDone = glideLength = 0;
  StopDelay();
}

// Holds the choice within 0 to 7. FillMergeGains relies on this, as its default branch is curve 7.
int32_t YRatio::CurrentMode() const {
  const int32_t m = Mode.value.Get();
  return m < 0 ? 0 : (m > 7 ? 7 : m);
}

// Returns the second bus's channels, which start ChannelStride pointers after the first bus's. The
// result is null when there is no second bus or its first channel is missing or is the main
// input's own buffer; the callers then leave the main input unmerged.
float** YRatio::SideChain(float** inputs) const {
  if (inputs == nullptr || InputBusCount < 2) return nullptr;
  float** side = inputs + ChannelStride;
  if (side[0] == nullptr || side[0] == inputs[0]) return nullptr;
  return side;
}

void YRatio::FillMergeGains(int32_t mode, const float* x, float* side, float* main, int32_t n) {
  // Past a quarter turn a sine would fall again. Holding the angle there keeps the gain at 1 for
  // the rest of the range: from r = 0.5 for the side gain of curves 4 and 5, and from r = 0.25 for
  // curves 6 and 7.
  auto clampHalfPi = [](float a) { return a < kHalfPi ? a : kHalfPi; };
  for (int32_t i = 0; i < n; ++i) {
    const float r = x[i];
    float s = 0;
    float m = 0;
    switch (mode) {
      case 0:
        s = r * r;
        m = (1 - r) * (1 - r);
        break;
      case 1:
        s = r;
        m = 1 - r;
        break;
      case 2:
        s = std::sin(r * kHalfPi);
        // The cosine of the float nearest to half pi is about -4e-8 and not 0, so the end of the
        // range is set to exact silence.
        m = r == 1 ? 0.0f : std::cos(r * kHalfPi);
        break;
      case 3:
        s = std::fmin(2 * r, 1.0f);
        m = std::fmin(2 - 2 * r, 1.0f);
        break;
      case 4:
        s = std::sin(clampHalfPi(kPi * r));
        m = std::sin(clampHalfPi(kPi - kPi * r));
        break;
      case 5:
        s = 0.5f + 0.5f * std::sin(clampHalfPi(2 * kPi * r - kHalfPi));
        m = 0.5f + 0.5f * std::sin(clampHalfPi(2 * kPi - 2 * kPi * r - kHalfPi));
        break;
      case 6:
        s = std::sin(clampHalfPi(2 * kPi * r));
        m = std::sin(clampHalfPi(2 * kPi - 2 * kPi * r));
        break;
      default:
        s = 0.5f + 0.5f * std::sin(clampHalfPi(4 * kPi * r - kHalfPi));
        m = 0.5f + 0.5f * std::sin(clampHalfPi(4 * kPi - 4 * kPi * r - kHalfPi));
        break;
    }
    side[i] = s;
    main[i] = m;
  }
}

// Both merges run through the kernel table, which forms side * gainSide + out * gainMain: the
// products and the sum the plain loop out * gainMain + side * gainSide forms, its terms swapped.
void YRatio::Merge(float** outputs, float** side, int32_t n, const float* gainSide, const float* gainMain) {
  const int32_t channels = GetInternalChannelCount();
  for (int32_t c = 0; c < channels; ++c) YVectorKernels::MixIntoVarying(outputs[c], side[c], n, gainMain, gainSide);
}

void YRatio::RefreshCrossfadeGains(uint32_t mode, double ratio, float& gainSide, float& gainMain) {
  // A curve the crossfade does not know leaves the caller's gains as they were, and is never
  // kept (gainsMode stays a known curve or the initial none).
  if (mode > 7) {
    GetCrossfadeGains(mode, ratio, gainSide, gainMain);
    return;
  }
  // The gains are formed in fresh variables, so what is kept depends on the mode and ratio alone
  // and not on what the caller's variables held.
  float side = 0;
  float main = 1;
  GetCrossfadeGains(mode, ratio, side, main);
  gainsMode = mode;
  gainsRatio = ratio;
  gainsSide = side;
  gainsMain = main;
  gainSide = side;
  gainMain = main;
}

// Merges n samples at one ratio, in place: the outputs must already hold the processed main input.
// The curve is read from the parameter here, while MergeRamp uses MergeMode.
void YRatio::MergeConstant(float** outputs, float** side, int32_t n, double ratio) {
  float gainSide = 0;
  float gainMain = 1;
  const uint32_t mode = static_cast<uint32_t>(CurrentMode());
  CrossfadeGains(mode, ratio, gainSide, gainMain);
  const int32_t channels = GetInternalChannelCount();
  for (int32_t c = 0; c < channels; ++c) YVectorKernels::MixInto(outputs[c], side[c], n, gainMain, gainSide);
}

// Tells whether a bus (0 the main input, 1 the side-chain) has a gain of exactly zero with nothing
// in motion. A running delay or glide, or a ratio that no block has taken up yet, may still need
// the input, so each of them answers false. The gains start at 1, so an input counts as heard
// unless a curve sets its gain to 0.
bool YRatio::IsInputUnheard(int32_t bus) {
  if ((bus != 0 && bus != 1) || delaying || glideDone < glideLength || Bypass.IsOn()) return false;
  const double ratio = Processing(Ratio);
  if (ratio != lastRatio) return false;
  float gainSide = 1;
  float gainMain = 1;
  CrossfadeGains(static_cast<uint32_t>(CurrentMode()), ratio, gainSide, gainMain);
  return (bus == 1 ? gainSide : gainMain) == 0.0f;
}

// Holds the merge at its present ratio for the given samples and puts off later ratio changes by
// as much. The wait can only be raised: a request no longer than what remains, zero and negative
// ones included, does nothing. A longer one during a delay keeps the spans already queued.
void YRatio::WaitForInput(int32_t bus, int32_t samples) {
  if ((bus != 0 && bus != 1) || samples <= waitSamples) return;
  if (!delaying) {
    delaying = true;
    heldRatio = lastRatio;
    spanFirst = 0;
    spanCount = 0;
    spanPlayed = 0;
    keptSamples = 0;
    steadySamples = 0;
  }
  waitSamples = samples;
}

// The ring's contents and spanFirst may stay as they are, since a count of zero makes the ring
// empty from any start.
void YRatio::StopDelay() {
  delaying = false;
  waitSamples = 0;
  spanCount = 0;
  spanPlayed = 0;
  keptSamples = 0;
  steadySamples = 0;
}

// Appends a span to the ring. keptSamples counts all samples not yet played, and steadySamples the
// constant stretch at the ring's end; a ramp sets the latter back to 0. Two still spans of 512
// samples at 0.5 become one of 1024.
void YRatio::KeepSpan(const Span& piece) {
  const bool still = piece.from == piece.to;
  keptSamples += piece.length;
  if (spanCount > 0) {
    Span& last = spans[(spanFirst + spanCount - 1) % kSpanCapacity];
    if (still && last.from == last.to && last.to == piece.to) {
      // A constant merge is the same however its samples are cut.
      last.length += piece.length;
      steadySamples += piece.length;
      return;
    }
    if (spanCount == kSpanCapacity) {
      // No room (calls of a few samples through a long latency): the newest span joins the
      // last one's ramp, near the course if not on it.
      const int32_t played = spanCount == 1 ? spanPlayed : 0;
      const double at = last.from == last.to ? last.to : last.from + (last.to - last.from) * (last.offset + played) / last.total;
      const int32_t length = last.length - played + piece.length;
      // The joined ramp starts where the unplayed part of the last span stands and ends where the
      // new piece ends. An unplayed ramp from 0 to 1 over 100 samples, joined by 50 samples at 1,
      // becomes a ramp from 0 to 1 over 150.
      last = {length, at, piece.End(), 0, length};
      if (spanCount == 1) spanPlayed = 0;
      steadySamples = 0;
      return;
    }
  }
  spans[(spanFirst + spanCount) % kSpanCapacity] = piece;
  ++spanCount;
  steadySamples = still ? piece.length : 0;
}

// Plays what is left of the hold first, then the spans in order. With a hold of 100 and blocks of
// 64, the first block is all held and keeps 64 samples; the second holds 36, plays 28 and leaves
// 100 kept, which is the delay.
void YRatio::PlayDelayed(float** outputs, float** side, int32_t n) {
  float* outs[kMaximumChannels];
  float* sides[kMaximumChannels];
  int32_t at = 0;
  const int32_t held = std::min(waitSamples, n);
  if (held > 0) {
    MergeConstant(outputs, side, held, heldRatio);
    waitSamples -= held;
    at = held;
  }
  while (at < n && spanCount > 0) {
    Span& span = spans[spanFirst];
    const int32_t count = std::min(span.length - spanPlayed, n - at);
    OffsetChannels(outputs, side, at, outs, sides);
    if (span.from == span.to) {
      MergeConstant(outs, sides, count, span.to);
    } else {
      // The ramp is resumed by its position within its whole length, so a span cut by a block's
      // end goes on with the same slope.
      MergeRamp(outs, sides, count, span.from, span.to, span.offset + spanPlayed, span.total);
    }
    at += count;
    spanPlayed += count;
    keptSamples -= count;
    // The end of a finished span becomes the ratio for a further hold or for an empty ring.
    if (spanPlayed == span.length) {
      heldRatio = span.End();
      spanFirst = (spanFirst + 1) % kSpanCapacity;
      --spanCount;
      spanPlayed = 0;
    } else if (span.from != span.to) {
      heldRatio = span.from + (span.to - span.from) * (span.offset + spanPlayed) / span.total;
    }
  }
  // Only what a hold that grew since the spans were kept leaves over: the ratio in use.
  if (at < n) {
    OffsetChannels(outputs, side, at, outs, sides);
    MergeConstant(outs, sides, n - at, heldRatio);
  }
}

// Ends the delay once dropping the queue can't be heard. After a ramp of 512 and a still 1024,
// steadySamples is 1024 and keptSamples 1536; when the ramp has been played, keptSamples is down
// to 1024 and the test passes.
void YRatio::EndDelayIfSteady(double ratio) {
  if (waitSamples > 0 || steadySamples < keptSamples) return;
  // Every span still kept is the ratio as it stands: played now or later, it merges alike.
  if (spanCount > 0 && spans[(spanFirst + spanCount - 1) % kSpanCapacity].End() != ratio) return;
  if (spanCount == 0 && heldRatio != ratio) return;
  StopDelay();
}

void YRatio::ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) {
  if (inputs == nullptr || outputs == nullptr || n <= 0) return;
  // The side-chain is read after the main input's stages wrote the outputs: it must not be
  // one of the output buffers, which the modular host never makes it.
  float** side = SideChain(inputs);
  // Volume, pan and gain at rest only copy the main input to the outputs, which the merge then
  // reads once more: a steady merge forms its mix from the main input instead, the same
  // products and sum, unless an output is another channel's input or output (one channel's
  // copy or merge would change what the next one reads).
  const int32_t channels = GetInternalChannelCount();
  bool crossed = false;
  if (channels == 2) {
    // The pair's four checks without the loops (a stereo chain asks on every block).
    crossed = outputs[0] == inputs[1] || outputs[0] == outputs[1] || outputs[1] == inputs[0];
  } else {
    for (int32_t c = 0; c < channels; ++c) {
      for (int32_t k = 0; k < channels; ++k) {
        crossed = crossed || (k != c && (outputs[c] == inputs[k] || outputs[c] == outputs[k]));
      }
    }
  }
  // While this is true the outputs do not hold the main input yet: the merge must read the inputs
  // or copy them first. A delayed merge works in place, so it never leaves the copy pending.
  bool copyPending = false;
  if (side != nullptr && !delaying && !crossed) {
    // Volume, pan and gain at rest leave the copy pending without their helpers.
    if (PanRestsCentred(Panorama) && GainRestsAtUnity(Volume) && GainRestsAtUnity(Gain)) {
      copyPending = true;
    } else if (ApplyGainPanRampUnlessCopy(Volume, Panorama, inputs, outputs, n, 1.0, 0.0)) {
      copyPending = ApplyGainRampToPendingCopy(Gain, inputs, outputs, n, 1.0);
    } else {
      ApplyGainRamp(Gain, outputs, n, 1.0);
    }
  } else {
    ApplyGainPanRamp(Volume, Panorama, inputs, outputs, n, 1.0, 0.0, false);
    ApplyGainRamp(Gain, outputs, n, 1.0);
  }
  if (side == nullptr) return;
  // Set before any merge, because MergeRamp takes its curve from here.
  MergeMode = CurrentMode();
  const double ratio = Processing(Ratio);
  const double previous = lastRatio;
  lastRatio = ratio;
  Span pieces[2];
  // Course moves the glide on by n samples, so it may run only once per block.
  const int32_t count = Course(n, previous, ratio, pieces);
  if (copyPending) {
    if (count == 1 && pieces[0].from == pieces[0].to) {
      float gainSide = 0;
      float gainMain = 1;
      CrossfadeGains(static_cast<uint32_t>(MergeMode), ratio, gainSide, gainMain);
      for (int32_t c = 0; c < channels; ++c) YVectorKernels::MixTwo(outputs[c], inputs[c], side[c], n, gainMain, gainSide);
    } else {
      CopyChannelsIfDistinct(inputs, outputs, n);
      MergeSpans(outputs, side, pieces, count);
    }
    return;
  }
  if (delaying) {
    // This block's spans are queued before playing, since a hold shorter than the block reaches
    // them at once: a hold of 100 in a block of 256 plays their first 156 samples.
    for (int32_t k = 0; k < count; ++k) KeepSpan(pieces[k]);
    PlayDelayed(outputs, side, n);
    EndDelayIfSteady(ratio);
    return;
  }
  MergeSpans(outputs, side, pieces, count);
}

// Describes the ratio over the next n samples as one or two spans whose lengths add up to n. A
// glide of 1280 samples in blocks of 512 gives ramps at offsets 0 and 512, then 256 samples of
// ramp and 256 at the target.
int32_t YRatio::Course(int32_t n, double previous, double ratio, Span pieces[2]) {
  if (std::fabs(ratio - previous) >= kEqual) {
    // Where the mix stands: on a glide not yet complete, or at the last ratio.
    const double from =
        glideDone < glideLength ? glideFrom + (glideTo - glideFrom) * glideDone / glideLength : previous;
    // A change during a glide starts from the point reached, so the mix doesn't jump: 250 samples
    // into a glide from 0 to 1 over 1000, the new one starts at 0.25.
    glideFrom = from;
    glideTo = ratio;
    glideLength = RampSpan(n);
    glideDone = 0;
  }
  if (glideDone >= glideLength || glideFrom == glideTo) {
    // Marks a glide between equal ends as complete too, as IsInputUnheard reads these two counts.
    glideDone = glideLength;
    pieces[0] = {n, ratio, ratio, 0, n};
    return 1;
  }
  const int32_t count = std::min(n, glideLength - glideDone);
  pieces[0] = {count, glideFrom, glideTo, glideDone, glideLength};
  glideDone += count;
  if (count == n) return 1;
  pieces[1] = {n - count, glideTo, glideTo, 0, n - count};
  return 2;
}

void YRatio::MergeSpans(float** outputs, float** side, const Span* pieces, int32_t count) {
  float* outs[kMaximumChannels];
  float* sides[kMaximumChannels];
  int32_t at = 0;
  for (int32_t k = 0; k < count; ++k) {
    const Span& piece = pieces[k];
    OffsetChannels(outputs, side, at, outs, sides);
    if (piece.from == piece.to) {
      MergeConstant(outs, sides, piece.length, piece.to);
    } else {
      MergeRamp(outs, sides, piece.length, piece.from, piece.to, piece.offset, piece.total);
    }
    at += piece.length;
  }
}

void YRatio::OffsetChannels(float** outputs, float** side, int32_t offset, float** outs, float** sides) const {
  // The callers' pointer arrays have kMaximumChannels entries, so no more are written.
  const int32_t channels = GetInternalChannelCount() < kMaximumChannels ? GetInternalChannelCount() : kMaximumChannels;
  for (int32_t c = 0; c < channels; ++c) {
    outs[c] = outputs[c] + offset;
    sides[c] = side[c] + offset;
  }
}

// Here previous and ratio are the ends of the whole ramp, length is its full span and offset the
// place of the first sample in it. The end value itself is left to what follows: 0 to 1 over 4
// samples gives 0, 0.25, 0.5, 0.75.
void YRatio::MergeRamp(float** outputs, float** side, int32_t n, double previous, double ratio, int32_t offset,
                       int32_t length) {
  if (length <= 0) length = n;
  const double step = (ratio - previous) / length;
  float x[kRun];
  float gainSide[kRun];
  float gainMain[kRun];
  for (int32_t first = 0; first < n; first += kRun) {
    const int32_t count = n - first < kRun ? n - first : kRun;
    // Each ratio comes from its index and not from a running sum, so rounding doesn't build up
    // across runs or blocks.
    for (int32_t j = 0; j < count; ++j) x[j] = static_cast<float>(previous + (offset + first + j) * step);
    FillMergeGains(MergeMode, x, gainSide, gainMain, count);
    float* outs[kMaximumChannels];
    float* sides[kMaximumChannels];
    OffsetChannels(outputs, side, first, outs, sides);
    Merge(outs, sides, count, gainSide, gainMain);
  }
}

// Processes the main input into the outputs, then merges with one gain pair per sample if the
// ratio is modulated within the block, or with one pair for the whole block if not.
int32_t YRatio::ProcessBlock(void* argument, void* state, float** inputs, float** outputs, int32_t n,
                             bool ownBuffers) {
  static_cast<void>(state);
  static_cast<void>(ownBuffers);
  if (inputs == nullptr || outputs == nullptr || n <= 0) return 0;
  float** side = SideChain(inputs);
  MixDryWetStereo(&Volume, &Panorama, argument, inputs, outputs, n, false);
  ApplyOutputGainAndMix(&Gain, argument, outputs, outputs, n, 1.0f, GetInternalChannelCount());
  if (side == nullptr) return 0;
  MergeMode = CurrentMode();
  if (YParameter::IsModulatedWithinBlock(&Ratio)) {
    YScratchFloats x(n);
    YScratchFloats gainSide(n);
    YScratchFloats gainMain(n);
    YParameter::FillBlockValues(&Ratio, argument, n, x.Get());
    FillMergeGains(MergeMode, x.Get(), gainSide.Get(), gainMain.Get(), n);
    Merge(outputs, side, n, gainSide.Get(), gainMain.Get());
    // Kept up to date on this route as well, so that a later ProcessBasicPlugin compares with the
    // latest ratio and not with an old one.
    lastRatio = Processing(Ratio);
    return 0;
  }
  const double ratio = YParameter::GetModulatedValue(&Ratio, argument, n);
  lastRatio = Processing(Ratio);
  MergeConstant(outputs, side, n, ratio);
  return 0;
}

YAudioPlugin* CreateRatio(const YPluginCreationContext& context) { return MakeModule<YRatio>(context); }
