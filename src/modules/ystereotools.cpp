#include "modules/ystereotools.h"

#include <cstring>

#include "modules/ymodulefactory.h"

namespace {

void Copy(float* destination, const float* source, int32_t n) {
  if (destination != source) std::memmove(destination, source, static_cast<size_t>(n) * sizeof(float));
}

}  // namespace

YStereoTool::YStereoTool(const YPluginCreationContext& context, const char* typeName, bool split)
    : YAudioPlugin(context) {
  SetNames(YString::ConstructFromAscii(typeName), YString("Tools"));
  if (split) {
    OutputBusCount = 2;
  } else {
    InputBusCount = 2;
    busValue3 = 2;
  }
}

void YStereoTool::CopyToBothBuses(float** inputs, float** outputs, int32_t n) {
  const int32_t buses = OutputBusCount < 2 ? OutputBusCount : 2;
  const int32_t channels = GetInternalChannelCount();
  // Bus 2 first: bus 1 may be the input's own buffer.
  for (int32_t c = 0; c < channels; ++c) {
    for (int32_t bus = buses - 1; bus >= 0; --bus) Copy(outputs[bus * ChannelStride + c], inputs[c], n);
  }
}

int32_t YStereoTool::ProcessBlock(void* argument, void* state, float** inputs, float** outputs,
                                  int32_t sampleCount, bool ownBuffers) {
  static_cast<void>(argument);
  static_cast<void>(state);
  static_cast<void>(ownBuffers);
  ProcessBasicPlugin(inputs, outputs, sampleCount);
  return 0;
}

YLR2LandR::YLR2LandR(const YPluginCreationContext& context) : YStereoTool(context, "YLR2LandR", true) {}

void YLR2LandR::ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) {
  if (n <= 0) return;
  const int32_t channels = GetInternalChannelCount();
  const int32_t s = ChannelStride;
  if (channels == 2 && OutputBusCount >= 2) {
    // Per sample, both inputs read before any output is written: any output buffer may be
    // an input buffer (the modular host runs modules in place).
    const float* left = inputs[0];
    const float* right = inputs[1];
    float* l0 = outputs[0];
    float* l1 = outputs[1];
    float* r0 = outputs[s];
    float* r1 = outputs[s + 1];
    for (int32_t i = 0; i < n; ++i) {
      const float l = left[i];
      const float r = right[i];
      l0[i] = l;
      l1[i] = l;
      r0[i] = r;
      r1[i] = r;
    }
    return;
  }
  CopyToBothBuses(inputs, outputs, n);
}

YLandR2LR::YLandR2LR(const YPluginCreationContext& context) : YStereoTool(context, "YLandR2LR", false) {}

void YLandR2LR::ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) {
  if (n <= 0) return;
  if (GetInternalChannelCount() == 2) {
    const float* left = inputs[0];
    const float* right = inputs[ChannelStride];
    float* outLeft = outputs[0];
    float* outRight = outputs[1];
    for (int32_t i = 0; i < n; ++i) {
      const float l = left[i];
      const float r = right[i];
      outLeft[i] = l;
      outRight[i] = r;
    }
    return;
  }
  CopyChannelsIfDistinct(inputs, outputs, n);
}

YLR2MS::YLR2MS(const YPluginCreationContext& context) : YStereoTool(context, "YLR2MS", true) {}

void YLR2MS::ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) {
  if (n <= 0) return;
  const int32_t channels = GetInternalChannelCount();
  const int32_t s = ChannelStride;
  if (channels == 2 && OutputBusCount >= 2) {
    const float* left = inputs[0];
    const float* right = inputs[1];
    float* m0 = outputs[0];
    float* m1 = outputs[1];
    float* s0 = outputs[s];
    float* s1 = outputs[s + 1];
    // Both inputs are read before any output of the same index is written, so every output
    // may be an input buffer.
    for (int32_t i = 0; i < n; ++i) {
      const float l = left[i];
      const float r = right[i];
      const float mid = (l + r) * 0.5f;
      const float side = (l - r) * 0.5f;
      m0[i] = mid;
      m1[i] = mid;
      s0[i] = side;
      s1[i] = side;
    }
    return;
  }
  CopyToBothBuses(inputs, outputs, n);
}

YMS2LR::YMS2LR(const YPluginCreationContext& context) : YStereoTool(context, "YMS2LR", false) {}

void YMS2LR::ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) {
  if (n <= 0) return;
  if (GetInternalChannelCount() == 2) {
    const float* mid = inputs[0];
    const float* side = inputs[ChannelStride];
    float* left = outputs[0];
    float* right = outputs[1];
    for (int32_t i = 0; i < n; ++i) {
      const float m = mid[i];
      const float d = side[i];
      left[i] = m + d;
      right[i] = m - d;
    }
    return;
  }
  CopyChannelsIfDistinct(inputs, outputs, n);
}

YAudioPlugin* CreateLR2LandR(const YPluginCreationContext& context) { return MakeModule<YLR2LandR>(context); }
YAudioPlugin* CreateLandR2LR(const YPluginCreationContext& context) { return MakeModule<YLandR2LR>(context); }
YAudioPlugin* CreateLR2MS(const YPluginCreationContext& context) { return MakeModule<YLR2MS>(context); }
YAudioPlugin* CreateMS2LR(const YPluginCreationContext& context) { return MakeModule<YMS2LR>(context); }
