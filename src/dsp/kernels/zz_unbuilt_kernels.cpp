// Stand-ins for the baseline builds that are not written yet, so that everything links: each
// names itself on standard error and aborts. A family that adds its builds deletes its lines
// here. This file goes away once every family is built.
#include <cstdio>
#include <cstdlib>

#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ywavetable_kernels.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

[[noreturn]] void NotBuilt(const char* name) {
  std::fprintf(stderr, "kernel %s is not built\n", name);
  std::abort();
}

}  // namespace

namespace ykernels::baseline {

// clang-format off
// wavetable family, not a slot
void WavetableLookup(const float* const* table, float* out, const float* phase, int32_t count) { NotBuilt("WavetableLookup"); }
void WavetableReadLinear(const float* const* table, float* out, const float* phase, int32_t count) { NotBuilt("WavetableReadLinear"); }
void WavetableReadCubic(const float* const* table, float* out, const float* phase, int32_t count) { NotBuilt("WavetableReadCubic"); }
double PhaseRamp(float* out, double start, double increment, int32_t count) { NotBuilt("PhaseRamp"); }
double WavetableOscillatorLinear(const float* const* table, float* out, double start, double increment, int32_t count) { NotBuilt("WavetableOscillatorLinear"); }
double WavetableOscillatorCubic(const float* const* table, float* out, double start, double increment, int32_t count) { NotBuilt("WavetableOscillatorCubic"); }
void ShapeSkew(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeSkew"); }
void ShapeBend(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeBend"); }
void ShapeSqueeze(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeSqueeze"); }
void ShapeMultiply(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeMultiply"); }
void ShapeMultiplyEdgeFade(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeMultiplyEdgeFade"); }
void ShapeMultiplyHann(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeMultiplyHann"); }
void ShapeSineRing(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeSineRing"); }
void ShapeChirp(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeChirp"); }
void ShapeChirpEdgeFade(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeChirpEdgeFade"); }
void ShapeChirpHann(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeChirpHann"); }
void ShapeSymmetricBend(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeSymmetricBend"); }
void ShapePhaseOffset(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapePhaseOffset"); }
void ShapeDoubleSkew(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeDoubleSkew"); }
void ShapeMirrorSkew(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeMirrorSkew"); }
void ShapeMirrorBend(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeMirrorBend"); }
void ShapeReverseAfter(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeReverseAfter"); }
void ShapeReverseBlend(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeReverseBlend"); }
void ShapeInvertAfter(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeInvertAfter"); }
void ShapeFlipAbove(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeFlipAbove"); }
void ShapeFloor(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeFloor"); }
void ShapeGate(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeGate"); }
void ShapePower(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapePower"); }
void ShapeQuantizePhase(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeQuantizePhase"); }
void ShapeRingOffset(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeRingOffset"); }
void ShapeRingReverse(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeRingReverse"); }
void ShapeSelfLookup(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeSelfLookup"); }
void ShapeSelfLookupTwice(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeSelfLookupTwice"); }
void ShapeSelfModulate(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeSelfModulate"); }
void ShapeSelfModulateTwice(const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic) { NotBuilt("ShapeSelfModulateTwice"); }
int32_t FirAccumulate(const float* x, float* y, int32_t n, const float* h, int32_t taps) { NotBuilt("FirAccumulate"); }
bool AnyAbsAtLeast(const float* x, int32_t n, float threshold) { NotBuilt("AnyAbsAtLeast"); }
int32_t Negate(float* x, int32_t n) { NotBuilt("Negate"); }
double FillRamp(float* out, int32_t n, double start, double step) { NotBuilt("FillRamp"); }
int32_t FractionalPart(float* out, const float* x, int32_t n) { NotBuilt("FractionalPart"); }
int32_t SubtractFromConstant(float* out, const float* x, int32_t n, float c) { NotBuilt("SubtractFromConstant"); }
int32_t Clamp(float* out, const float* x, int32_t n, float lo, float hi) { NotBuilt("Clamp"); }
int32_t DeinterleavePair(float* out0, float* out1, const float* in, int32_t n) { NotBuilt("DeinterleavePair"); }
int32_t GatherStrided(float* out, const float* in, int32_t n, int32_t stride) { NotBuilt("GatherStrided"); }
int32_t GatherStridedAdd(float* y, const float* in, int32_t n, int32_t stride) { NotBuilt("GatherStridedAdd"); }
double MultiplyRamp(float* out, const float* x, int32_t n, double start, double step) { NotBuilt("MultiplyRamp"); }
void MultiplyAdd(float* y, const float* x, int32_t n, float g) { NotBuilt("MultiplyAdd"); }
int32_t MultiplyRampAdd(float* y, const float* x, int32_t n, double start, double step) { NotBuilt("MultiplyRampAdd"); }
int32_t OffsetScale(float* out, const float* x, int32_t n, float offset, float scale) { NotBuilt("OffsetScale"); }
int32_t OffsetScaleClamp(float* out, const float* x, int32_t n, float offset, float scale, float lo, float hi) { NotBuilt("OffsetScaleClamp"); }
int32_t ScaleOffset(float* out, const float* x, int32_t n, float scale, float offset) { NotBuilt("ScaleOffset"); }
int32_t CopyScaledToPair(float* out0, float* out1, const float* x, int32_t n, float g) { NotBuilt("CopyScaledToPair"); }
int32_t AddScaledToPair(float* y0, float* y1, const float* x, int32_t n, float g) { NotBuilt("AddScaledToPair"); }
int32_t CopyProductToPair(float* out0, float* out1, const float* x, const float* g, int32_t n) { NotBuilt("CopyProductToPair"); }
int32_t AddProductToPair(float* y0, float* y1, const float* x, const float* g, int32_t n) { NotBuilt("AddProductToPair"); }
int32_t MultiplyScaled(float* out, const float* a, const float* b, int32_t n, float g) { NotBuilt("MultiplyScaled"); }
int32_t MultiplyScaledAdd(float* y, const float* a, const float* b, int32_t n, float g) { NotBuilt("MultiplyScaledAdd"); }
int32_t MixTwo(float* out, const float* a, const float* b, int32_t n, float ga, float gb) { NotBuilt("MixTwo"); }
int32_t MixInto(float* y, const float* x, int32_t n, float gy, float gx) { NotBuilt("MixInto"); }
int32_t MixTwoVarying(float* out, const float* a, const float* b, int32_t n, const float* ga, const float* gb) { NotBuilt("MixTwoVarying"); }
int32_t MixIntoVarying(float* y, const float* x, int32_t n, const float* gy, const float* gx) { NotBuilt("MixIntoVarying"); }
int32_t MixTwoRamp(float* out, const float* a, const float* b, int32_t n, double ga, double dga, double gb, double dgb) { NotBuilt("MixTwoRamp"); }
int32_t CrossMix(float* out0, float* out1, const float* x0, const float* x1, int32_t n, double p, double q) { NotBuilt("CrossMix"); }
int32_t Interpolate(float* out, const float* a, const float* b, int32_t n, const float* t) { NotBuilt("Interpolate"); }
int32_t MultiplyConjugate(float* out, const float* x, const float* y, int32_t n) { NotBuilt("MultiplyConjugate"); }
int32_t PowerFour(float* out, const float* x, int32_t n) { NotBuilt("PowerFour"); }
int32_t SumOfSquares(float* out, const float* const* channels, int32_t channelCount, int32_t n) { NotBuilt("SumOfSquares"); }
int32_t SumOfSquaresScaled(float* out, const float* const* channels, int32_t channelCount, int32_t n, float g) { NotBuilt("SumOfSquaresScaled"); }
int32_t Add(float* y, const float* x, int32_t n) { NotBuilt("Add"); }
int32_t EncodeMidSide(float* mid, float* side, const float* left, const float* right, int32_t n) { NotBuilt("EncodeMidSide"); }
int32_t DecodeMidSide(float* left, float* right, const float* mid, const float* side, int32_t n) { NotBuilt("DecodeMidSide"); }
int32_t Balance(float* outL, float* outR, const float* inL, const float* inR, int32_t n, float g, float b, bool add, const float* v) { NotBuilt("Balance"); }
int32_t BalanceRamp(float* outL, float* outR, const float* inL, const float* inR, int32_t n, float g0, float dg, float b0, float db, bool add, const float* v) { NotBuilt("BalanceRamp"); }
int32_t BalanceCompensated(float* outL, float* outR, const float* inL, const float* inR, int32_t n, float g, float b, float c, bool add, const float* v) { NotBuilt("BalanceCompensated"); }
int32_t BalanceCompensatedRamp(float* outL, float* outR, const float* inL, const float* inR, int32_t n, float g0, float dg, float b0, float db, float c0, float dc, bool add, const float* v) { NotBuilt("BalanceCompensatedRamp"); }
int32_t WidthBalance(float* outL, float* outR, const float* inL, const float* inR, int32_t n, float g, float b, float w, bool add, const float* v) { NotBuilt("WidthBalance"); }
int32_t Width(float* outL, float* outR, const float* inL, const float* inR, int32_t n, float w, bool normalise) { NotBuilt("Width"); }
int32_t WidthRamp(float* outL, float* outR, const float* inL, const float* inR, int32_t n, double w0, double dw, bool normalise) { NotBuilt("WidthRamp"); }
int32_t Swap(float* a, float* b, int32_t n) { NotBuilt("Swap"); }
int32_t MatrixMultiply(float* C, const float* A, const float* B, int32_t n) { NotBuilt("MatrixMultiply"); }
int32_t MovingAverage(float* dst, const float* src, int32_t n, int32_t w, bool clipNegative) { NotBuilt("MovingAverage"); }
int32_t MultiplyGeometric(float* out, const float* x, int32_t n, double ratio) { NotBuilt("MultiplyGeometric"); }
int32_t ModulateAddConstant(float* y, int32_t n, float v, float d) { NotBuilt("ModulateAddConstant"); }
int32_t ModulateSubtractConstant(float* y, int32_t n, float v, float d) { NotBuilt("ModulateSubtractConstant"); }
int32_t ModulateMaxConstant(float* y, int32_t n, float v, float d) { NotBuilt("ModulateMaxConstant"); }
int32_t ModulateMinConstant(float* y, int32_t n, float v, float d) { NotBuilt("ModulateMinConstant"); }
int32_t ModulateMultiply(float* y, const float* s, int32_t n, float d) { NotBuilt("ModulateMultiply"); }
void ModulateAdd(float* y, const float* s, int32_t n, float d) { NotBuilt("ModulateAdd"); }
int32_t ModulateSubtract(float* y, const float* s, int32_t n, float d) { NotBuilt("ModulateSubtract"); }
int32_t ModulateMax(float* y, const float* s, int32_t n, float d) { NotBuilt("ModulateMax"); }
int32_t ModulateMin(float* y, const float* s, int32_t n, float d) { NotBuilt("ModulateMin"); }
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
int32_t NegateDouble(double* x, int32_t n) { NotBuilt("NegateDouble"); }
double FillRampDouble(double* out, int32_t n, double start, double step) { NotBuilt("FillRampDouble"); }
int32_t ClampDouble(double* out, const double* x, int32_t n, double lo, double hi) { NotBuilt("ClampDouble"); }
int32_t OffsetScaleDouble(double* out, const double* x, int32_t n, double offset, double scale) { NotBuilt("OffsetScaleDouble"); }
int32_t ScaleOffsetDouble(double* out, const double* x, int32_t n, double scale, double offset) { NotBuilt("ScaleOffsetDouble"); }
int32_t Normalize2D(double* out, const double* in, int32_t n) { NotBuilt("Normalize2D"); }
int32_t Perpendicular2D(double* out, const double* in, int32_t n) { NotBuilt("Perpendicular2D"); }
int32_t CubeDouble(double* out, const double* x, int32_t n) { NotBuilt("CubeDouble"); }
int32_t PowerFourDouble(double* out, const double* x, int32_t n) { NotBuilt("PowerFourDouble"); }
int32_t SwapDouble(double* a, double* b, int32_t n) { NotBuilt("SwapDouble"); }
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
// clang-format on

}  // namespace ykernels::baseline
