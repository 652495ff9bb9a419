#pragma once
// The four bus split and join modules of the modular host: left and right to two buses and
// back, and mid/side coding to two buses and back. Each is a pure per-sample mapping of one
// block with no parameters, no latency and no tail.
#include <cstdint>

#include "plugin/yaudioplugin.h"

// The shared body: no parameters, a block handled by ProcessBasicPlugin.
class YStereoTool : public YAudioPlugin {
 public:
  YStereoTool(const YPluginCreationContext& context, const char* typeName, bool split);

  int32_t GetTailLength() override { return 0; }
  // Nothing of past input is kept.
  bool RestartIsRealTimeSafe() const override { return true; }
  int32_t ProcessBlock(void* argument, void* state, float** inputs, float** outputs,
                       int32_t sampleCount, bool ownBuffers) override;

 protected:
  // Mono, or fewer buses than the split makes: every channel unchanged to both buses.
  void CopyToBothBuses(float** inputs, float** outputs, int32_t n);
};

// Left to both channels of output bus 1, right to both channels of output bus 2.
class YLR2LandR : public YStereoTool {
 public:
  explicit YLR2LandR(const YPluginCreationContext& context);
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t sampleCount) override;
};

// The first channel of input bus 1 becomes left, the first channel of input bus 2 right.
class YLandR2LR : public YStereoTool {
 public:
  explicit YLandR2LR(const YPluginCreationContext& context);
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t sampleCount) override;
};

// Mid (L + R) / 2 to output bus 1, side (L - R) / 2 to output bus 2.
class YLR2MS : public YStereoTool {
 public:
  explicit YLR2MS(const YPluginCreationContext& context);
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t sampleCount) override;
};

// Mid from input bus 1 and side from input bus 2 back to left M + S and right M - S.
class YMS2LR : public YStereoTool {
 public:
  explicit YMS2LR(const YPluginCreationContext& context);
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t sampleCount) override;
};

YAudioPlugin* CreateLR2LandR(const YPluginCreationContext& context);
YAudioPlugin* CreateLandR2LR(const YPluginCreationContext& context);
YAudioPlugin* CreateLR2MS(const YPluginCreationContext& context);
YAudioPlugin* CreateMS2LR(const YPluginCreationContext& context);
