#pragma once
// The volume and panorama module: output gain, square-law volume, left and right gains, a
// panorama with an adjustable pan law and a stereo widening. No audio state, no latency.
#include <cmath>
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
  // Nothing to forget but the gain ramps, which start again at their targets in place.
  bool RestartIsRealTimeSafe() const override { return true; }

  YRampedGainParameter Volume;
  YDecibelParameter Gain;
  YPanoramaParameter Panorama;
  YDecibelParameter PanoramaLaw;
  YDecibelParameter GainLeft;
  YDecibelParameter GainRight;
  YWidthParameter Widening;
};

// Whether a gain's ramp over the coming block would be unity and steady, which leaves a buffer
// as it is and moves none of the parameter's state: a chain's gain stages rest there on most
// blocks, and then need neither the helper nor its ramp. The conditions are those of the
// steady branches of YDecibelParameter::GetGainRamp (e^0 is 1) and
// YRampedGainParameter::GetGainRamp (g^2 rounded to a float), at scale 1; anything else is
// left to the helper.
inline bool GainRestsAtUnity(const YDecibelParameter& gain) {
  const double target = gain.GetProcessing();
  return !(std::fabs(target - gain.previous) >= 1e-10) && target * 0.11512925464970228 == 0;
}
inline bool GainRestsAtUnity(const YRampedGainParameter& gain) {
  const double target = gain.GetProcessing();
  return !(std::fabs(target - gain.previous) >= 1e-10) &&
         !(std::fabs(static_cast<double>(static_cast<float>(target * target)) - 1) >= 1e-10);
}
// A pan steady at the centre, where the pan and pan-law helpers only copy a pair onto
// itself (or leave the gain alone to decide).
template <class P>
inline bool PanRestsCentred(const P& pan) {
  const double q = pan.GetProcessing();
  return !(std::fabs(q - pan.previous) >= 1e-10) && std::fabs(q) < 1e-10;
}

YAudioPlugin* CreateVolumePanorama(const YPluginCreationContext& context);
