#include "modules/ystereotools.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "dsp/kernels/ykernels.h"
#include "dsp/yblockmath.h"
#include "modules/ymodulefactory.h"
#include "plugin/yclipmarks.h"

namespace {

void Copy(float* destination, const float* source, int32_t n) {
  if (destination != source) std::memmove(destination, source, static_cast<size_t>(n) * sizeof(float));
}

// Samples are read and converted a run at a time on the stack before the run is written, so
// the loops vectorise whatever buffers alias.
constexpr int32_t kRun = 64;

// Two channels into both channels of two buses. Every input sample of a run is read before any
// output of it is written, so any output buffer may be an input buffer (the modular host runs
// modules in place).
// Two inputs converted a run at a time: convert(x, y) per sample pair, then write(first, x,
// y, m) stores the run of m samples at first.
template <typename Convert, typename Write>
void ConvertRuns(const float* a, const float* b, int32_t n, Convert convert, Write write) {
  float x[kRun];
  float y[kRun];
  for (int32_t first = 0; first < n; first += kRun) {
    const int32_t m = n - first < kRun ? n - first : kRun;
    for (int32_t j = 0; j < m; ++j) {
      x[j] = a[first + j];
      y[j] = b[first + j];
      convert(x[j], y[j]);
    }
    write(first, x, y, m);
  }
}

template <typename Split>
void SplitPair(float** inputs, float** outputs, int32_t stride, int32_t n, Split split) {
  float* a0 = outputs[0];
  float* a1 = outputs[1];
  float* b0 = outputs[stride];
  float* b1 = outputs[stride + 1];
  ConvertRuns(inputs[0], inputs[1], n, split, [&](int32_t first, const float* x, const float* y, int32_t m) {
    for (int32_t j = 0; j < m; ++j) a0[first + j] = x[j];
    for (int32_t j = 0; j < m; ++j) a1[first + j] = x[j];
    for (int32_t j = 0; j < m; ++j) b0[first + j] = y[j];
    for (int32_t j = 0; j < m; ++j) b1[first + j] = y[j];
  });
}

// The first channel of two buses into one stereo pair, read before written as above.
template <typename Join>
void JoinPair(float** inputs, float** outputs, int32_t stride, int32_t n, Join join) {
  float* left = outputs[0];
  float* right = outputs[1];
  ConvertRuns(inputs[0], inputs[stride], n, join, [&](int32_t first, const float* x, const float* y, int32_t m) {
    for (int32_t j = 0; j < m; ++j) left[first + j] = x[j];
    for (int32_t j = 0; j < m; ++j) right[first + j] = y[j];
  });
}

// Whether no two of the buffers are one: the whole-block forms below write an output while
// another output or an input that shares its buffer is still to be read or written.
bool Distinct(std::initializer_list<const float*> buffers) {
  for (auto i = buffers.begin(); i != buffers.end(); ++i) {
    for (auto j = i + 1; j != buffers.end(); ++j) {
      if (*i == *j) return false;
    }
  }
  return true;
}

// The core clips both channels of both buses after the block, each bus's second channel a copy
// of its first: a split that the clip follows straight clips the two first channels before it
// copies them instead, the same samples for half the clip, and marks the block as clipped on
// every bus, with the first bus's peak where the host measures it. Only where the core's clip
// takes these four channels and no others.
void ClipFirstChannels(YAudioPlugin& module, float* first, float* second, int32_t n) {
  if (module.clippedPeakChannels != yclipmarks::kClipFollows || module.OutputBusCount != 2 ||
      std::min(module.ProcessChannelCount, module.ChannelStride) != 2) {
    return;
  }
  constexpr float kUnmeasured = std::numeric_limits<float>::quiet_NaN();
  if (module.measureClipPeak) {
    module.clippedOutputPeak = ClipSamplesPeak(first, n, YAudioPlugin::kOutputClip, 0.0f);
    ClipSamples(second, n, YAudioPlugin::kOutputClip);
  } else {
    ClipPairPeak(first, second, n, YAudioPlugin::kOutputClip, kUnmeasured);
    module.clippedOutputPeak = kUnmeasured;
  }
  module.clippedPeakChannels = yclipmarks::kEveryBusClipped;
}

// The split into mid and side through the kernel table, then each onto its bus's second
// channel: the same sums and products as the runs, a pass over each buffer fewer. The kernel
// reads both inputs of a sample before it writes either output, so an output may share an
// input's buffer; the outputs must not share one among themselves.
bool SplitMidSideWhole(YAudioPlugin& module, float** inputs, float** outputs, int32_t stride, int32_t n) {
  float* a0 = outputs[0];
  float* a1 = outputs[1];
  float* b0 = outputs[stride];
  float* b1 = outputs[stride + 1];
  if (!Distinct({a0, a1, b0, b1})) return false;
  YVectorKernels::EncodeMidSide(a0, b0, inputs[0], inputs[1], n);
  ClipFirstChannels(module, a0, b0, n);
  Copy(a1, a0, n);
  Copy(b1, b0, n);
  return true;
}

// Left and right each onto both channels of their bus as whole-block copies, when no buffer
// is shared.
bool SplitChannelsWhole(YAudioPlugin& module, float** inputs, float** outputs, int32_t stride, int32_t n) {
  const float* l = inputs[0];
  const float* r = inputs[1];
  if (!Distinct({l, r, outputs[0], outputs[1], outputs[stride], outputs[stride + 1]})) return false;
  Copy(outputs[0], l, n);
  Copy(outputs[stride], r, n);
  ClipFirstChannels(module, outputs[0], outputs[stride], n);
  Copy(outputs[1], outputs[0], n);
  Copy(outputs[stride + 1], outputs[stride], n);
  return true;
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
  if (GetInternalChannelCount() == 2 && OutputBusCount >= 2) {
    if (SplitChannelsWhole(*this, inputs, outputs, ChannelStride, n)) return;
    SplitPair(inputs, outputs, ChannelStride, n, [](float&, float&) {});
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
    if (Distinct({left, right, outputs[0], outputs[1]})) {
      Copy(outputs[0], left, n);
      Copy(outputs[1], right, n);
      return;
    }
    JoinPair(inputs, outputs, ChannelStride, n, [](float&, float&) {});
    return;
  }
  CopyChannelsIfDistinct(inputs, outputs, n);
}

YLR2MS::YLR2MS(const YPluginCreationContext& context) : YStereoTool(context, "YLR2MS", true) {}

void YLR2MS::ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) {
  if (n <= 0) return;
  if (GetInternalChannelCount() == 2 && OutputBusCount >= 2) {
    if (SplitMidSideWhole(*this, inputs, outputs, ChannelStride, n)) return;
    SplitPair(inputs, outputs, ChannelStride, n, [](float& l, float& r) {
      const float mid = (l + r) * 0.5f;
      const float side = (l - r) * 0.5f;
      l = mid;
      r = side;
    });
    return;
  }
  CopyToBothBuses(inputs, outputs, n);
}

YMS2LR::YMS2LR(const YPluginCreationContext& context) : YStereoTool(context, "YMS2LR", false) {}

void YMS2LR::ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) {
  if (n <= 0) return;
  if (GetInternalChannelCount() == 2) {
    // left = side + mid and right = mid - side, the sums of the runs below; the kernel reads
    // both inputs of a sample before it writes either output, so an output may share an
    // input's buffer.
    if (outputs[0] != outputs[1]) {
      YVectorKernels::DecodeMidSide(outputs[0], outputs[1], inputs[0], inputs[ChannelStride], n);
      return;
    }
    JoinPair(inputs, outputs, ChannelStride, n, [](float& m, float& d) {
      const float left = m + d;
      const float right = m - d;
      m = left;
      d = right;
    });
    return;
  }
  CopyChannelsIfDistinct(inputs, outputs, n);
}

YAudioPlugin* CreateLR2LandR(const YPluginCreationContext& context) { return MakeModule<YLR2LandR>(context); }
YAudioPlugin* CreateLandR2LR(const YPluginCreationContext& context) { return MakeModule<YLandR2LR>(context); }
YAudioPlugin* CreateLR2MS(const YPluginCreationContext& context) { return MakeModule<YLR2MS>(context); }
YAudioPlugin* CreateMS2LR(const YPluginCreationContext& context) { return MakeModule<YMS2LR>(context); }
