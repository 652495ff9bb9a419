#pragma once
// The ratio module: merges its main input with its side-chain along one of eight crossfade
// curves, after a volume, a panorama and a gain on the main input alone.
#include <cstdint>

#include "plugin/yaudioplugin.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameterclasses.h"

class YRatio : public YAudioPlugin {
 public:
  explicit YRatio(const YPluginCreationContext& context);

  void CreateParameters() override;
  // The merge profile the editor draws follows the parameters.
  void UpdateParameters() override { editorRefresh.fetch_or(kRepaintEditor); }
  // A set-up (after a load, at the start) begins at the ratio as it is now: the merge glides
  // between blocks' values, never from the construction default into a loaded value.
  void Setup_Locked() override;
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t sampleCount) override;
  int32_t ProcessBlock(void* argument, void* state, float** inputs, float** outputs,
                       int32_t sampleCount, bool ownBuffers) override;
  int32_t GetLatency() override { return 0; }
  int32_t GetTailLength() override { return 0; }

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
  int32_t CurrentMode() const;

  // The ratio of the last block, where the next ramp starts.
  double lastRatio = 0.5;
};

YAudioPlugin* CreateRatio(const YPluginCreationContext& context);
