// Stand-ins for the baseline builds that are not written yet, so that everything links: each
// names itself on standard error and aborts. A family that adds its builds deletes its lines
// here. This file goes away once every family is built.
#include <cstdio>
#include <cstdlib>

#include "dsp/kernels/ykernels.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

[[noreturn]] void NotBuilt(const char* name) {
  std::fprintf(stderr, "kernel %s is not built\n", name);
  std::abort();
}

}  // namespace

namespace ykernels::baseline {

// clang-format off
void ProcessBiquadDouble(YBiquad* filter, YBiquadState* state, const double* in, double* out, int32_t count) { NotBuilt("ProcessBiquadDouble"); }
void ProcessBiquadStage(YBiquad* filter, YBiquadState* state, const double* in, double* out, int32_t count) { NotBuilt("ProcessBiquadStage"); }
void ProcessBiquad(YBiquad* filter, YBiquadState* state, const float* in, float* out, int32_t count) { NotBuilt("ProcessBiquad"); }
double OnePoleSmooth(float* out, const float* in, int32_t count, double gain, double coefficient, double state) { NotBuilt("OnePoleSmooth"); }
void ProcessBiquadPair(YBiquadCombined* section, YBiquadPairState* state, double* buffer, int32_t count) { NotBuilt("ProcessBiquadPair"); }
void CombineBiquads(YBiquadCombined* section, const YBiquad* first, const YBiquad* second) { NotBuilt("CombineBiquads"); }
void ComputeBiquadMatrix(YBiquad* filter) { NotBuilt("ComputeBiquadMatrix"); }
void ComputeCombinedMatrix(YBiquadCombined* section) { NotBuilt("ComputeCombinedMatrix"); }
void ProcessBiquadCascade(YBiquad* filters, YBiquadState* states, int32_t stageCount, const float* in, float* out, int32_t count, bool allowPairing) { NotBuilt("ProcessBiquadCascade"); }
void ProcessBiquadCascadeIndirect(YBiquad* const* filters, YBiquadState* const* states, int32_t stageCount, const float* in, float* out, int32_t count, bool allowPairing) { NotBuilt("ProcessBiquadCascadeIndirect"); }
void ProcessBiquadCascadeDouble(YBiquad* filters, YBiquadState* states, int32_t stageCount, const double* in, double* out, int32_t count, bool allowPairing) { NotBuilt("ProcessBiquadCascadeDouble"); }
void ProcessBiquadCascadeIndirectDouble(YBiquad* const* filters, YBiquadState* const* states, int32_t stageCount, const double* in, double* out, int32_t count, bool allowPairing) { NotBuilt("ProcessBiquadCascadeIndirectDouble"); }
// clang-format on

}  // namespace ykernels::baseline
