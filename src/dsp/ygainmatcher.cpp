#include "dsp/ygainmatcher.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <optional>

#include "dsp/kernels/ykernels.h"
#include "dsp/yloudnessgain.h"
#include "dsp/yscratchbuffer.h"
#include "dsp/yvectorprimitives.h"

namespace {

// Blocks up to this length take their scratch from the stack, longer ones from the pool.
constexpr int32_t kStackSamples = 1024;

// Two float work buffers of count samples for the length of one call.
class GainMatcherScratch {
 public:
  explicit GainMatcherScratch(int32_t count) {
    if (count > kStackSamples) {
      const int32_t bytes = count * static_cast<int32_t>(sizeof(float));
      first.emplace(bytes);
      second.emplace(bytes);
      sum = first->GetData();
      work = second->GetData();
    } else {
      sum = stackSum;
      work = stackWork;
    }
  }
  float* sum;
  float* work;

 private:
  alignas(32) float stackSum[kStackSamples];
  alignas(32) float stackWork[kStackSamples];
  std::optional<YScratchBufferGuard> first;
  std::optional<YScratchBufferGuard> second;
};

}  // namespace

YGainMatcher::YGainMatcher() {
  inputAverage.SetLength(1);
  outputAverage.SetLength(1);
}

void YGainMatcher::Setup(int32_t channelCount, double rate) {
  channels = std::max(channelCount, 0);
  sampleRate = rate;
  const double length = window * sampleRate;
  inputAverage.SetLength(length);
  inputAverage.Reset();
  outputAverage.SetLength(length);
  outputAverage.Reset();
  if (kWeighted) {
    DesignKWeighting(kWeighting, sampleRate);
    ResizeRecords(inputStates, channels);
    ResizeRecords(outputStates, channels);
    for (YGainMatcherStates& s : inputStates) s = YGainMatcherStates{};
    for (YGainMatcherStates& s : outputStates) s = YGainMatcherStates{};
  }
  if (delay > 0) {
    ResizeRecords(inputDelays, channels);
    for (YDelayBuffer& buffer : inputDelays) {
      buffer.SetDelay(delay);
      std::fill(buffer.samples.begin(), buffer.samples.end(), 0.0f);
    }
  }
  gain = 0;
  warmup = SaturatedInt(2.0 * sampleRate);
}

void YGainMatcher::MeanSquare(const float* const* channelData, int32_t count,
                              int32_t channelCount, YArray<YGainMatcherStates, 2>& states,
                              bool delayed, float* sum, float* work) {
  const int32_t stages = std::clamp(stageCount, 0, 2);
  for (int32_t c = 0; c < channelCount; ++c) {
    const float* x = channelData[c];
    if (delayed) {
      inputDelays[c].Process(x, work, count);
      x = work;
    }
    if (kWeighted) {
      YVectorKernels::ProcessBiquadCascade(kWeighting, states[c].stage, stages, x, work, count,
                                           true);
      x = work;
    }
    if (c == 0) {
      for (int32_t i = 0; i < count; ++i) sum[i] = x[i] * x[i];
    } else {
      for (int32_t i = 0; i < count; ++i) sum[i] += x[i] * x[i];
    }
  }
  const float scale = 1.0f / static_cast<float>(channelCount);
  for (int32_t i = 0; i < count; ++i) sum[i] *= scale;
}

void YGainMatcher::MeasureInput(const float* const* inputs, int32_t count,
                                int32_t channelCount) {
  const bool delayed = delay >= 1;
  // Only channels that have their running state are measured.
  int32_t n = channelCount;
  if (kWeighted) n = std::min(n, inputStates.count);
  if (delayed) n = std::min(n, inputDelays.count);
  if (count < 1 || n < 1 || inputs == nullptr) return;
  GainMatcherScratch scratch(count);
  MeanSquare(inputs, count, n, inputStates, delayed, scratch.sum, scratch.work);
  inputAverage.Push(scratch.sum, count);
}

void YGainMatcher::MatchOutput(float* const* outputs, int32_t count, int32_t channelCount) {
  if (count < 1 || channelCount < 1 || outputs == nullptr) return;
  const int32_t n = kWeighted ? std::min(channelCount, outputStates.count) : channelCount;
  if (n >= 1) {
    GainMatcherScratch scratch(count);
    if (kWeighted) {
      MeanSquare(outputs, count, n, outputStates, false, scratch.sum, scratch.work);
    } else {
      YVectorKernels::SumOfSquaresScaled(scratch.sum, outputs, n, count,
                                         1.0f / static_cast<float>(n));
    }
    outputAverage.Push(scratch.sum, count);
  }

  // A NaN mean (a NaN still in the window) counts as silence.
  const double inputMean = inputAverage.sum * inputAverage.inverseLength;
  const double outputMean = outputAverage.sum * outputAverage.inverseLength;
  const double a = inputMean > 0 ? inputMean : 0.0;
  const double b = outputMean > 0 ? outputMean : 0.0;
  double g = b < kSilence ? 1.0 : std::sqrt(a / b);
  if (!(g == g)) g = 1.0;  // both means infinite
  g = std::min(g, kMaximumGain);
  g = std::max(g, kMinimumGain);
  if (warmup >= 1) {
    g = std::min(g, 1.0);
    warmup -= count;
  }

  const float step = static_cast<float>((g - gain) / count);
  const float start = static_cast<float>(gain);
  for (int32_t c = 0; c < channelCount; ++c) {
    float* y = outputs[c];
    if (std::fabs(step) >= 1e-10f) {
      YVectorKernels::MultiplyRamp(y, y, count, start, step);
    } else if (std::fabs(start - 1.0f) >= 1e-10f) {
      for (int32_t i = 0; i < count; ++i) y[i] *= start;
    }
  }
  gain = g;
}
