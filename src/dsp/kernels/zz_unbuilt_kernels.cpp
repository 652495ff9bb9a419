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
void FillLinearSegment(const double* parameters, float* out, double x0, double dx, int32_t count) { NotBuilt("FillLinearSegment"); }
void MapLinearSegment(const double* parameters, float* out, const float* in, int32_t count) { NotBuilt("MapLinearSegment"); }
void FillQuadraticSegment(const double* parameters, float* out, double x0, double dx, int32_t count) { NotBuilt("FillQuadraticSegment"); }
void MapQuadraticSegment(const double* parameters, float* out, const float* in, int32_t count) { NotBuilt("MapQuadraticSegment"); }
void FillBezierSegment(const double* parameters, float* out, double x0, double dx, int32_t count) { NotBuilt("FillBezierSegment"); }
void MapBezierSegment(const double* parameters, float* out, const float* in, int32_t count) { NotBuilt("MapBezierSegment"); }
void FillCubicSegment(const double* parameters, float* out, double x0, double dx, int32_t count) { NotBuilt("FillCubicSegment"); }
void MapCubicSegment(const double* parameters, float* out, const float* in, int32_t count) { NotBuilt("MapCubicSegment"); }
void FillQuarticSegment(const double* parameters, float* out, double x0, double dx, int32_t count) { NotBuilt("FillQuarticSegment"); }
void MapQuarticSegment(const double* parameters, float* out, const float* in, int32_t count) { NotBuilt("MapQuarticSegment"); }
void MapQuarticPairSegment(const double* parameters, float* out, const float* in, int32_t count) { NotBuilt("MapQuarticPairSegment"); }
void FillPowerSegment(const double* parameters, float* out, double x0, double dx, int32_t count) { NotBuilt("FillPowerSegment"); }
void MapPowerSegment(const double* parameters, float* out, const float* in, int32_t count) { NotBuilt("MapPowerSegment"); }
void MapPowerPairSegment(const double* parameters, float* out, const float* in, int32_t count) { NotBuilt("MapPowerPairSegment"); }
void FillStairsSegment(const double* parameters, float* out, double x0, double dx, int32_t count) { NotBuilt("FillStairsSegment"); }
void MapStairsSegment(const double* parameters, float* out, const float* in, int32_t count) { NotBuilt("MapStairsSegment"); }
void FillPulsesSegment(const double* parameters, float* out, double x0, double dx, int32_t count) { NotBuilt("FillPulsesSegment"); }
void MapPulsesSegment(const double* parameters, float* out, const float* in, int32_t count) { NotBuilt("MapPulsesSegment"); }
void FillSawSegment(const double* parameters, float* out, double x0, double dx, int32_t count) { NotBuilt("FillSawSegment"); }
void MapSawSegment(const double* parameters, float* out, const float* in, int32_t count) { NotBuilt("MapSawSegment"); }
void FillTrianglesSegment(const double* parameters, float* out, double x0, double dx, int32_t count) { NotBuilt("FillTrianglesSegment"); }
void MapTrianglesSegment(const double* parameters, float* out, const float* in, int32_t count) { NotBuilt("MapTrianglesSegment"); }
void FillSinesSegment(const double* parameters, float* out, double x0, double dx, int32_t count) { NotBuilt("FillSinesSegment"); }
void MapSinesSegment(const double* parameters, float* out, const float* in, int32_t count) { NotBuilt("MapSinesSegment"); }
void FillLinearSegmentDouble(const double* parameters, double* out, double x0, double dx, int32_t count) { NotBuilt("FillLinearSegmentDouble"); }
void MapLinearSegmentDouble(const double* parameters, double* out, const double* in, int32_t count) { NotBuilt("MapLinearSegmentDouble"); }
void FillQuadraticSegmentDouble(const double* parameters, double* out, double x0, double dx, int32_t count) { NotBuilt("FillQuadraticSegmentDouble"); }
void MapQuadraticSegmentDouble(const double* parameters, double* out, const double* in, int32_t count) { NotBuilt("MapQuadraticSegmentDouble"); }
void FillBezierSegmentDouble(const double* parameters, double* out, double x0, double dx, int32_t count) { NotBuilt("FillBezierSegmentDouble"); }
void MapBezierSegmentDouble(const double* parameters, double* out, const double* in, int32_t count) { NotBuilt("MapBezierSegmentDouble"); }
void FillCubicSegmentDouble(const double* parameters, double* out, double x0, double dx, int32_t count) { NotBuilt("FillCubicSegmentDouble"); }
void MapCubicSegmentDouble(const double* parameters, double* out, const double* in, int32_t count) { NotBuilt("MapCubicSegmentDouble"); }
void FillQuarticSegmentDouble(const double* parameters, double* out, double x0, double dx, int32_t count) { NotBuilt("FillQuarticSegmentDouble"); }
void MapQuarticSegmentDouble(const double* parameters, double* out, const double* in, int32_t count) { NotBuilt("MapQuarticSegmentDouble"); }
void MapQuarticPairSegmentDouble(const double* parameters, double* out, const double* in, int32_t count) { NotBuilt("MapQuarticPairSegmentDouble"); }
void FillPowerSegmentDouble(const double* parameters, double* out, double x0, double dx, int32_t count) { NotBuilt("FillPowerSegmentDouble"); }
void MapPowerSegmentDouble(const double* parameters, double* out, const double* in, int32_t count) { NotBuilt("MapPowerSegmentDouble"); }
void MapPowerPairSegmentDouble(const double* parameters, double* out, const double* in, int32_t count) { NotBuilt("MapPowerPairSegmentDouble"); }
void FillStairsSegmentDouble(const double* parameters, double* out, double x0, double dx, int32_t count) { NotBuilt("FillStairsSegmentDouble"); }
void MapStairsSegmentDouble(const double* parameters, double* out, const double* in, int32_t count) { NotBuilt("MapStairsSegmentDouble"); }
void FillPulsesSegmentDouble(const double* parameters, double* out, double x0, double dx, int32_t count) { NotBuilt("FillPulsesSegmentDouble"); }
void MapPulsesSegmentDouble(const double* parameters, double* out, const double* in, int32_t count) { NotBuilt("MapPulsesSegmentDouble"); }
void FillSawSegmentDouble(const double* parameters, double* out, double x0, double dx, int32_t count) { NotBuilt("FillSawSegmentDouble"); }
void MapSawSegmentDouble(const double* parameters, double* out, const double* in, int32_t count) { NotBuilt("MapSawSegmentDouble"); }
void FillTrianglesSegmentDouble(const double* parameters, double* out, double x0, double dx, int32_t count) { NotBuilt("FillTrianglesSegmentDouble"); }
void MapTrianglesSegmentDouble(const double* parameters, double* out, const double* in, int32_t count) { NotBuilt("MapTrianglesSegmentDouble"); }
void FillSinesSegmentDouble(const double* parameters, double* out, double x0, double dx, int32_t count) { NotBuilt("FillSinesSegmentDouble"); }
void MapSinesSegmentDouble(const double* parameters, double* out, const double* in, int32_t count) { NotBuilt("MapSinesSegmentDouble"); }
YWaveshaperKernel GetWaveshaperKernel(bool antiAliased, bool amountAboveEpsilon, bool folding, int32_t shape) { NotBuilt("GetWaveshaperKernel"); }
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
