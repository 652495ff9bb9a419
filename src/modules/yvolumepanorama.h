#pragma once
// The volume and panorama module: output gain, square-law volume, left and right gains, a
// panorama with an adjustable pan law and a stereo widening. No audio state, no latency.
#include <cstdint>

#include "modules/yeffectparameters.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yformattedparameter.h"

// The panorama, shown as "center" or the whole percent to the left or the right.
class YPanoramaParameter : public YFloatParameter {
 public:
  YString FormatValue(double x) override;
};

class YSFVolumePanorama : public YAudioPlugin {
 public:
  explicit YSFVolumePanorama(const YPluginCreationContext& context);

  void CreateParameters() override;
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t sampleCount) override;
  // The per-slot road: modulated values per sample, the widening loudness-compensated and
  // stepped per modulation run.
  int32_t ProcessBlock(void* argument, void* state, float** inputs, float** outputs,
                       int32_t sampleCount, bool ownBuffers) override;
  int32_t GetLatency() override { return 0; }
  int32_t GetTailLength() override { return 0; }

  YRampedGainParameter Volume;
  YDecibelParameter Gain;
  YPanoramaParameter Panorama;
  YDecibelParameter PanoramaLaw;
  YDecibelParameter GainLeft;
  YDecibelParameter GainRight;
  YWidthParameter Widening;
};

YAudioPlugin* CreateVolumePanorama(const YPluginCreationContext& context);
