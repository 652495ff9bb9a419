// The audio side of the EQ: one channel's block through the band filters and the cut
// cascades, with the per-channel memory kept in YDetectorChannel.
#include <new>

#include "dsp/eq/yeqgraph.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/yscratchbuffer.h"
#include "dsp/yvectorprimitives.h"

namespace {

// Exactly n states: the dropped ones are zeroed before they go and the new ones start from
// silence, so that a filter added after a redesign does not ring with an old filter's memory.
// The storage follows the array's fitted capacity: inline up to four, then powers of two, so
// that only a growth past the capacity allocates.
void FitSectionStates(YArray<YBiquadState, 4>& states, int32_t n) {
  if (n < 0) n = 0;
  if (states.count > n) {
    for (int32_t i = n; i < states.count; ++i) states.data[i] = YBiquadState{};
    states.count = n;
  }
  const int32_t fitted = YArray<YBiquadState, 4>::FittedCapacity(n);
  if (fitted != states.capacity) states.SetCapacity(fitted);
  for (int32_t i = states.count; i < n; ++i) {
    ::new (static_cast<void*>(states.data + i)) YBiquadState();
  }
  states.count = n;
}

}  // namespace

void YEqGraph::ProcessChannel(int32_t activitySet, YDetectorChannel& channel, const float* src,
                              float* dst, int32_t count) {
  const int32_t n = FilterCount;
  FitSectionStates(channel.sectionStates, n);
  if (count <= 0) return;
  const int32_t set = activitySet & 1;
  auto active = [set](const YEqFilter& f) { return (set == 0 ? f.left : f.right) != 0; };
  YBiquadState* states = channel.sectionStates.GetData();
  // An inactive filter passes its input unchanged.
  auto filterOrCopy = [&](int32_t i, const float* in, float* out) {
    YEqFilter& f = *Filters[i];
    if (active(f)) {
      YVectorKernels::ProcessBiquad(&f, &states[i], in, out, count);
    } else {
      CopyFloats(out, in, count);
    }
  };

  const float* x = src;
  if (n > 0 && FilteringEnabled) {
    if (!SumBands || SumMode == 0) {
      filterOrCopy(0, src, dst);
      for (int32_t i = 1; i < n; ++i) filterOrCopy(i, dst, dst);
    } else {
      // Every band sees the input, so in place the sum needs a block of its own.
      YScratchFloats scratch(count);
      YScratchFloats ownSum(src == dst ? count : 0);
      float* sum = src == dst ? ownSum.Get() : dst;
      filterOrCopy(0, src, sum);
      for (int32_t i = 1; i < n; ++i) {
        filterOrCopy(i, src, scratch.Get());
        YVectorKernels::Add(sum, scratch.Get(), count);
      }
      if (SumMode != 2) {
        ScaleFloats(sum, sum, count, static_cast<float>(1.0 / n));
      }
      CopyFloats(dst, sum, count);
    }
    x = dst;
  }

  if (HighPassActive) {
    YVectorKernels::ProcessBiquadCascade(HighPassFilters, channel.highPassStates,
                                         HighPassSections, x, dst, count, true);
    x = dst;
  }
  if (LowPassActive) {
    YVectorKernels::ProcessBiquadCascade(LowPassFilters, channel.lowPassStates, LowPassSections,
                                         x, dst, count, true);
  } else {
    CopyFloats(dst, x, count);
  }
}
