#pragma once
// What the convolution tests read of YConvolution's private rebuild flags.
#include "dsp/yconvolution.h"

struct YConvolutionTestPeer {
  static bool RebuildPending(const YConvolution& engine) { return engine.rebuildPending.load(); }
  static bool RebuildDone(const YConvolution& engine) { return engine.rebuildDone.load(); }
};
