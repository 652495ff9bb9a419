#pragma once
// The ratio module: merges its main input with its side-chain along one of eight crossfade
// curves, after a volume, a panorama and a gain on the main input alone.
#include <cstdint>

#include "core/yarray.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameterclasses.h"

class YRatio : public YAudioPlugin {
 public:
  explicit YRatio(const YPluginCreationContext& context);

  void CreateParameters() override;
  // The merge profile the editor draws follows the parameters.
  void UpdateParameters() override { RequestEditorRefresh(kRepaintEditor); }
  // A set-up (after a load, at the start) begins at the ratio as it is now: the merge glides
  // between blocks' values, never from the construction default into a loaded value.
  void Setup_Locked() override;
  void StartRampsAtTargets() override;
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t sampleCount) override;
  int32_t ProcessBlock(void* argument, void* state, float** inputs, float** outputs,
                       int32_t sampleCount, bool ownBuffers) override;
  int32_t GetLatency() override { return 0; }
  int32_t GetTailLength() override { return 0; }
  // The merge ramp starts again at its target in place.
  bool RestartIsRealTimeSafe() const override { return true; }
  // Bus 1 (the side-chain) at a ratio whose side gain is exactly 0, bus 0 at one whose main
  // gain is, with the ratio not moving in the coming block.
  bool IsInputUnheard(int32_t bus) override;
  // Holds the ratio where it is for the next samples, then ramps on to the current one.
  void WaitForInput(int32_t bus, int32_t samples) override;

  // Side-chain and main gains of each ratio of x, by the curve of mode.
  static void FillMergeGains(int32_t mode, const float* x, float* side, float* main, int32_t n);

  YPercentParameter Ratio;
  YDecibelParameter Gain;
  YRampedGainParameter Volume;
  YFloatParameter Panorama;
  YChoiceParameter Mode;
  // Off: Gain, Volume and Panorama are not created and leave the main input as it is.
  bool InputControls = true;
  int32_t MergeMode = 2;

 private:
  // The side-chain buffers, or null when the side-chain is the main input itself.
  float** SideChain(float** inputs) const;
  void Merge(float** outputs, float** side, int32_t n, const float* gainSide, const float* gainMain);
  void MergeConstant(float** outputs, float** side, int32_t n, double ratio);
  // The ratio ramped from `from` to `to` over the n samples, or, with a length, samples
  // offset to offset + n of that ramp over length samples.
  void MergeRamp(float** outputs, float** side, int32_t n, double from, double to, int32_t offset = 0,
                 int32_t length = 0);
  // The channel pointers of both, offset samples on; at most kMaximumChannels.
  static constexpr int32_t kMaximumChannels = 16;
  void OffsetChannels(float** outputs, float** side, int32_t offset, float** outs, float** sides) const;
  int32_t CurrentMode() const;
  // GetCrossfadeGains of the mode and ratio; the last pair's gains are kept, since the host's
  // unheard-path walk and the merge ask for the same ones on every block, and handed out here
  // without a call. Audio thread.
  void CrossfadeGains(uint32_t mode, double ratio, float& gainSide, float& gainMain) {
    if (mode == gainsMode && ratio == gainsRatio) {
      gainSide = gainsSide;
      gainMain = gainsMain;
      return;
    }
    RefreshCrossfadeGains(mode, ratio, gainSide, gainMain);
  }
  void RefreshCrossfadeGains(uint32_t mode, double ratio, float& gainSide, float& gainMain);

  // The ratio of the last block, where the next ramp starts.
  double lastRatio = 0.5;
  // A stretch of the merge's ratio: samples offset to offset + length of a ramp from `from`
  // to `to` over total samples, or the constant `to` when from equals to.
  struct Span {
    int32_t length;
    double from;
    double to;
    int32_t offset;
    int32_t total;
    double End() const { return from == to ? to : from + (to - from) * (offset + length) / total; }
  };
  // The ratio's course over a call of n samples, in one or two spans: a new ratio glides from
  // where the mix stands, over the call or, when the host above cuts a cell of its ramp grid
  // into several calls, over the rest of the cell (RampSpan), so the glide lies at the same
  // samples whatever the host's block size.
  int32_t Course(int32_t n, double previous, double ratio, Span pieces[2]);
  void MergeSpans(float** outputs, float** side, const Span* pieces, int32_t count);
  double glideFrom = 0.5;
  double glideTo = 0.5;
  int32_t glideLength = 0;
  int32_t glideDone = 0;

  // A returning input arrives late by its path's latency: the merge holds the ratio it had
  // for as long as the input is still silent, then plays the ratio's course from where the
  // input went back, delayed by that hold, so the change lands in the mix at its own sample
  // (as the host shifts the output back by the latency) with its own ramp, however the
  // host cuts its blocks. The course is kept as the spans of the calls that made it.
  static constexpr int32_t kSpanCapacity = 4096;
  void KeepSpan(const Span& piece);
  void PlayDelayed(float** outputs, float** side, int32_t n);
  // The delay is over once the course kept is all the ratio as it stands.
  void EndDelayIfSteady(double ratio);
  void StopDelay();
  // Made zeroed at construction and never written until a returning input is waited for:
  // an instance holds dozens of ratios and few of them ever delay, so the 128 KiB stay
  // address space.
  YArray<Span, 0, YArrayHeap::kAligned32> spans;
  int32_t spanFirst = 0;
  int32_t spanCount = 0;
  // Samples of the oldest span already played.
  int32_t spanPlayed = 0;
  // Samples the spans hold in all, and the samples at their end the ratio has stood still.
  int64_t keptSamples = 0;
  int64_t steadySamples = 0;
  // Samples for which a returning input is still silent and the mix keeps heldRatio.
  int32_t waitSamples = 0;
  double heldRatio = 0.5;
  bool delaying = false;
  // The pair CrossfadeGains last worked out (a NaN ratio never matches) and its gains.
  uint32_t gainsMode = ~uint32_t{0};
  double gainsRatio = 0;
  float gainsSide = 0;
  float gainsMain = 1;
};

YAudioPlugin* CreateRatio(const YPluginCreationContext& context);
