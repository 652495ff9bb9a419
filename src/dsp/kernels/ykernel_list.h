#pragma once
// Every operation of the vector kernel table, in slot order, as
//   X(slot, name, result, (parameters), (arguments))
// The slot number is the operation's identity throughout the system; the parameter list is
// the operation's exact signature (outputs first, then inputs, a signed 32-bit count and the
// scalar parameters); the argument list repeats the parameter names so that the table's
// forwarding calls and binders hand every argument on unchanged. Everything the table
// declares (function types, slot numbers, the three builds' prototypes, the slots, the
// binders) is generated from this one list, so a signature is written here and nowhere else.
//
// The parameter names also say which count governs which array: the table's forwarding calls
// check, in the test build, that no array a call needs is null (ykernels.h).
//
// Notes on a few signatures:
// - The wavetable reads and oscillators and the shape transforms take the address of the
//   owner's pointer to t[0] (the owner may swap its table between calls).
// - `MultiplyAdd` and `ModulateAdd` return nothing: the wide builds of `ModulateAdd` are
//   those of `MultiplyAdd`, so the two share one signature.
// - The biquad kernels take `YBiquad*` (not const) because the wide builds rebuild the
//   record's block matrix when it is missing or dirty, and the cascades create combined
//   sections through the first record of a pair.
#include <cstdint>

#include "dsp/kernels/ybiquad_kernels.h"
#include "dsp/kernels/ywaveshaper_kernels.h"

// What LevelFollowerPair calls where a chain's release is due for its update: (context, the
// steps before each chain's next update, 0 for those due now, and the chains as the kernel's
// slot describes them, with the levels after the step); for every chain due now it sets the
// steps before its next update (at least 1), and it may change that chain's release
// coefficient.
using YLevelFollowerUpdate = void (*)(void* context, int32_t* due, double* chains);

// What PeakMoves calls for a partial whose target the runtime's functions must form: (context,
// the partial's frequency f), 10^map(log10 f) for the transformer's map.
using YPeakMapping = double (*)(void* context, double frequency);

// What MixGeneratedRows calls for a draw whose cell an edge passes through: (context, the draws
// of its eight, its place j among them, their count m, its negative cell), the draw's row.
// The eights start at every eighth draw of the call, so that a group of four of them lies
// within one eight.
using YSmearEdge = int32_t (*)(void* context, const uint32_t* draws, int32_t j, int32_t m, int32_t cell);

// clang-format off
#define YKERNEL_LIST(X) \
  /* wavetable reads and wavetable oscillators */ \
  X(0, WavetableReadLinear, void, (const float* const* table, float* out, const float* phase, int32_t count), (table, out, phase, count)) \
  X(1, WavetableReadCubic, void, (const float* const* table, float* out, const float* phase, int32_t count), (table, out, phase, count)) \
  X(2, PhaseRamp, double, (float* out, double start, double increment, int32_t count), (out, start, increment, count)) \
  X(3, WavetableOscillatorLinear, double, (const float* const* table, float* out, double start, double increment, int32_t count), (table, out, start, increment, count)) \
  X(4, WavetableOscillatorCubic, double, (const float* const* table, float* out, double start, double increment, int32_t count), (table, out, start, increment, count)) \
  /* phase-shape transforms of the signal generator */ \
  X(5, ShapeSkew, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(6, ShapeBend, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(7, ShapeSqueeze, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(8, ShapeMultiply, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(9, ShapeMultiplyEdgeFade, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(10, ShapeMultiplyHann, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(11, ShapeSineRing, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(12, ShapeChirp, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(13, ShapeChirpEdgeFade, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(14, ShapeChirpHann, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(15, ShapeSymmetricBend, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(16, ShapePhaseOffset, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(17, ShapeDoubleSkew, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(18, ShapeMirrorSkew, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(19, ShapeMirrorBend, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(20, ShapeReverseAfter, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(21, ShapeReverseBlend, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(22, ShapeInvertAfter, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(23, ShapeFlipAbove, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(24, ShapeFloor, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(25, ShapeGate, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(26, ShapePower, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(27, ShapeQuantizePhase, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(28, ShapeRingOffset, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(29, ShapeRingReverse, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(30, ShapeSelfLookup, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(31, ShapeSelfLookupTwice, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(32, ShapeSelfModulate, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  X(33, ShapeSelfModulateTwice, void, (const float* const* table, float* out, const float* phase, const float* param, int32_t shift, int32_t count, uint8_t cubic), (table, out, phase, param, shift, count, cubic)) \
  /* FIR filtering */ \
  X(34, FirAccumulate, int32_t, (const float* x, float* y, int32_t n, const float* h, int32_t taps), (x, y, n, h, taps)) \
  /* element-wise arithmetic */ \
  X(35, AnyAbsAtLeast, bool, (const float* x, int32_t n, float threshold), (x, n, threshold)) \
  X(36, Negate, int32_t, (float* x, int32_t n), (x, n)) \
  X(37, FillRamp, double, (float* out, int32_t n, double start, double step), (out, n, start, step)) \
  X(38, FractionalPart, int32_t, (float* out, const float* x, int32_t n), (out, x, n)) \
  X(39, SubtractFromConstant, int32_t, (float* out, const float* x, int32_t n, float c), (out, x, n, c)) \
  X(40, Clamp, int32_t, (float* out, const float* x, int32_t n, float lo, float hi), (out, x, n, lo, hi)) \
  X(41, DeinterleavePair, int32_t, (float* out0, float* out1, const float* in, int32_t n), (out0, out1, in, n)) \
  X(42, GatherStrided, int32_t, (float* out, const float* in, int32_t n, int32_t stride), (out, in, n, stride)) \
  X(43, GatherStridedAdd, int32_t, (float* y, const float* in, int32_t n, int32_t stride), (y, in, n, stride)) \
  X(44, MultiplyRamp, double, (float* out, const float* x, int32_t n, double start, double step), (out, x, n, start, step)) \
  X(45, MultiplyAdd, void, (float* y, const float* x, int32_t n, float g), (y, x, n, g)) \
  X(46, MultiplyRampAdd, int32_t, (float* y, const float* x, int32_t n, double start, double step), (y, x, n, start, step)) \
  X(47, OffsetScale, int32_t, (float* out, const float* x, int32_t n, float offset, float scale), (out, x, n, offset, scale)) \
  X(48, OffsetScaleClamp, int32_t, (float* out, const float* x, int32_t n, float offset, float scale, float lo, float hi), (out, x, n, offset, scale, lo, hi)) \
  X(49, ScaleOffset, int32_t, (float* out, const float* x, int32_t n, float scale, float offset), (out, x, n, scale, offset)) \
  /* mixing */ \
  X(50, CopyScaledToPair, int32_t, (float* out0, float* out1, const float* x, int32_t n, float g), (out0, out1, x, n, g)) \
  X(51, AddScaledToPair, int32_t, (float* y0, float* y1, const float* x, int32_t n, float g), (y0, y1, x, n, g)) \
  X(52, CopyProductToPair, int32_t, (float* out0, float* out1, const float* x, const float* g, int32_t n), (out0, out1, x, g, n)) \
  X(53, AddProductToPair, int32_t, (float* y0, float* y1, const float* x, const float* g, int32_t n), (y0, y1, x, g, n)) \
  /* element-wise arithmetic */ \
  X(54, MultiplyScaled, int32_t, (float* out, const float* a, const float* b, int32_t n, float g), (out, a, b, n, g)) \
  X(55, MultiplyScaledAdd, int32_t, (float* y, const float* a, const float* b, int32_t n, float g), (y, a, b, n, g)) \
  /* mixing */ \
  X(56, MixTwo, int32_t, (float* out, const float* a, const float* b, int32_t n, float ga, float gb), (out, a, b, n, ga, gb)) \
  X(57, MixInto, int32_t, (float* y, const float* x, int32_t n, float gy, float gx), (y, x, n, gy, gx)) \
  X(58, MixTwoVarying, int32_t, (float* out, const float* a, const float* b, int32_t n, const float* ga, const float* gb), (out, a, b, n, ga, gb)) \
  X(59, MixIntoVarying, int32_t, (float* y, const float* x, int32_t n, const float* gy, const float* gx), (y, x, n, gy, gx)) \
  X(60, MixTwoRamp, int32_t, (float* out, const float* a, const float* b, int32_t n, double ga, double dga, double gb, double dgb), (out, a, b, n, ga, dga, gb, dgb)) \
  X(61, CrossMix, int32_t, (float* out0, float* out1, const float* x0, const float* x1, int32_t n, double p, double q), (out0, out1, x0, x1, n, p, q)) \
  X(62, Interpolate, int32_t, (float* out, const float* a, const float* b, int32_t n, const float* t), (out, a, b, n, t)) \
  /* element-wise arithmetic */ \
  X(63, MultiplyConjugate, int32_t, (float* out, const float* x, const float* y, int32_t n), (out, x, y, n)) \
  X(64, PowerFour, int32_t, (float* out, const float* x, int32_t n), (out, x, n)) \
  X(65, SumOfSquares, int32_t, (float* out, const float* const* channels, int32_t channelCount, int32_t n), (out, channels, channelCount, n)) \
  X(66, SumOfSquaresScaled, int32_t, (float* out, const float* const* channels, int32_t channelCount, int32_t n, float g), (out, channels, channelCount, n, g)) \
  X(67, Add, int32_t, (float* y, const float* x, int32_t n), (y, x, n)) \
  /* mid/side */ \
  X(68, EncodeMidSide, int32_t, (float* mid, float* side, const float* left, const float* right, int32_t n), (mid, side, left, right, n)) \
  X(69, DecodeMidSide, int32_t, (float* left, float* right, const float* mid, const float* side, int32_t n), (left, right, mid, side, n)) \
  /* stereo balance and width */ \
  X(70, Balance, int32_t, (float* outL, float* outR, const float* inL, const float* inR, int32_t n, float g, float b, bool add, const float* v), (outL, outR, inL, inR, n, g, b, add, v)) \
  X(71, BalanceRamp, int32_t, (float* outL, float* outR, const float* inL, const float* inR, int32_t n, float g0, float dg, float b0, float db, bool add, const float* v), (outL, outR, inL, inR, n, g0, dg, b0, db, add, v)) \
  X(72, BalanceCompensated, int32_t, (float* outL, float* outR, const float* inL, const float* inR, int32_t n, float g, float b, float c, bool add, const float* v), (outL, outR, inL, inR, n, g, b, c, add, v)) \
  X(73, BalanceCompensatedRamp, int32_t, (float* outL, float* outR, const float* inL, const float* inR, int32_t n, float g0, float dg, float b0, float db, float c0, float dc, bool add, const float* v), (outL, outR, inL, inR, n, g0, dg, b0, db, c0, dc, add, v)) \
  X(74, WidthBalance, int32_t, (float* outL, float* outR, const float* inL, const float* inR, int32_t n, float g, float b, float w, bool add, const float* v), (outL, outR, inL, inR, n, g, b, w, add, v)) \
  X(75, Width, int32_t, (float* outL, float* outR, const float* inL, const float* inR, int32_t n, float w, bool normalise), (outL, outR, inL, inR, n, w, normalise)) \
  X(76, WidthRamp, int32_t, (float* outL, float* outR, const float* inL, const float* inR, int32_t n, double w0, double dw, bool normalise), (outL, outR, inL, inR, n, w0, dw, normalise)) \
  /* element-wise arithmetic */ \
  X(77, Swap, int32_t, (float* a, float* b, int32_t n), (a, b, n)) \
  /* matrix product and moving average */ \
  X(78, MatrixMultiply, int32_t, (float* C, const float* A, const float* B, int32_t n), (C, A, B, n)) \
  X(79, MovingAverage, int32_t, (float* dst, const float* src, int32_t n, int32_t w, bool clipNegative), (dst, src, n, w, clipNegative)) \
  /* element-wise arithmetic */ \
  X(80, MultiplyGeometric, int32_t, (float* out, const float* x, int32_t n, double ratio), (out, x, n, ratio)) \
  /* modulation combine */ \
  X(81, ModulateAddConstant, int32_t, (float* y, int32_t n, float v, float d), (y, n, v, d)) \
  X(82, ModulateSubtractConstant, int32_t, (float* y, int32_t n, float v, float d), (y, n, v, d)) \
  X(83, ModulateMaxConstant, int32_t, (float* y, int32_t n, float v, float d), (y, n, v, d)) \
  X(84, ModulateMinConstant, int32_t, (float* y, int32_t n, float v, float d), (y, n, v, d)) \
  X(85, ModulateMultiply, int32_t, (float* y, const float* s, int32_t n, float d), (y, s, n, d)) \
  X(86, ModulateAdd, void, (float* y, const float* s, int32_t n, float d), (y, s, n, d)) \
  X(87, ModulateSubtract, int32_t, (float* y, const float* s, int32_t n, float d), (y, s, n, d)) \
  X(88, ModulateMax, int32_t, (float* y, const float* s, int32_t n, float d), (y, s, n, d)) \
  X(89, ModulateMin, int32_t, (float* y, const float* s, int32_t n, float d), (y, s, n, d)) \
  /* single-precision envelope segments */ \
  X(90, FillLinearSegment, void, (const double* parameters, float* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(91, MapLinearSegment, void, (const double* parameters, float* out, const float* in, int32_t count), (parameters, out, in, count)) \
  X(92, FillQuadraticSegment, void, (const double* parameters, float* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(93, MapQuadraticSegment, void, (const double* parameters, float* out, const float* in, int32_t count), (parameters, out, in, count)) \
  X(94, FillBezierSegment, void, (const double* parameters, float* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(95, MapBezierSegment, void, (const double* parameters, float* out, const float* in, int32_t count), (parameters, out, in, count)) \
  X(96, FillCubicSegment, void, (const double* parameters, float* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(97, MapCubicSegment, void, (const double* parameters, float* out, const float* in, int32_t count), (parameters, out, in, count)) \
  X(98, FillQuarticSegment, void, (const double* parameters, float* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(99, MapQuarticSegment, void, (const double* parameters, float* out, const float* in, int32_t count), (parameters, out, in, count)) \
  X(100, MapQuarticPairSegment, void, (const double* parameters, float* out, const float* in, int32_t count), (parameters, out, in, count)) \
  X(101, FillPowerSegment, void, (const double* parameters, float* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(102, MapPowerSegment, void, (const double* parameters, float* out, const float* in, int32_t count), (parameters, out, in, count)) \
  X(103, MapPowerPairSegment, void, (const double* parameters, float* out, const float* in, int32_t count), (parameters, out, in, count)) \
  X(104, FillStairsSegment, void, (const double* parameters, float* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(105, MapStairsSegment, void, (const double* parameters, float* out, const float* in, int32_t count), (parameters, out, in, count)) \
  X(106, FillPulsesSegment, void, (const double* parameters, float* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(107, MapPulsesSegment, void, (const double* parameters, float* out, const float* in, int32_t count), (parameters, out, in, count)) \
  X(108, FillSawSegment, void, (const double* parameters, float* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(109, MapSawSegment, void, (const double* parameters, float* out, const float* in, int32_t count), (parameters, out, in, count)) \
  X(110, FillTrianglesSegment, void, (const double* parameters, float* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(111, MapTrianglesSegment, void, (const double* parameters, float* out, const float* in, int32_t count), (parameters, out, in, count)) \
  X(112, FillSinesSegment, void, (const double* parameters, float* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(113, MapSinesSegment, void, (const double* parameters, float* out, const float* in, int32_t count), (parameters, out, in, count)) \
  /* double-precision element-wise arithmetic */ \
  X(114, NegateDouble, int32_t, (double* x, int32_t n), (x, n)) \
  X(115, FillRampDouble, double, (double* out, int32_t n, double start, double step), (out, n, start, step)) \
  X(116, ClampDouble, int32_t, (double* out, const double* x, int32_t n, double lo, double hi), (out, x, n, lo, hi)) \
  X(117, OffsetScaleDouble, int32_t, (double* out, const double* x, int32_t n, double offset, double scale), (out, x, n, offset, scale)) \
  X(118, ScaleOffsetDouble, int32_t, (double* out, const double* x, int32_t n, double scale, double offset), (out, x, n, scale, offset)) \
  X(119, Normalize2D, int32_t, (double* out, const double* in, int32_t n), (out, in, n)) \
  X(120, Perpendicular2D, int32_t, (double* out, const double* in, int32_t n), (out, in, n)) \
  X(121, CubeDouble, int32_t, (double* out, const double* x, int32_t n), (out, x, n)) \
  X(122, PowerFourDouble, int32_t, (double* out, const double* x, int32_t n), (out, x, n)) \
  X(123, SwapDouble, int32_t, (double* a, double* b, int32_t n), (a, b, n)) \
  /* double-precision envelope segments */ \
  X(124, FillLinearSegmentDouble, void, (const double* parameters, double* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(125, MapLinearSegmentDouble, void, (const double* parameters, double* out, const double* in, int32_t count), (parameters, out, in, count)) \
  X(126, FillQuadraticSegmentDouble, void, (const double* parameters, double* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(127, MapQuadraticSegmentDouble, void, (const double* parameters, double* out, const double* in, int32_t count), (parameters, out, in, count)) \
  X(128, FillBezierSegmentDouble, void, (const double* parameters, double* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(129, MapBezierSegmentDouble, void, (const double* parameters, double* out, const double* in, int32_t count), (parameters, out, in, count)) \
  X(130, FillCubicSegmentDouble, void, (const double* parameters, double* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(131, MapCubicSegmentDouble, void, (const double* parameters, double* out, const double* in, int32_t count), (parameters, out, in, count)) \
  X(132, FillQuarticSegmentDouble, void, (const double* parameters, double* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(133, MapQuarticSegmentDouble, void, (const double* parameters, double* out, const double* in, int32_t count), (parameters, out, in, count)) \
  X(134, MapQuarticPairSegmentDouble, void, (const double* parameters, double* out, const double* in, int32_t count), (parameters, out, in, count)) \
  X(135, FillPowerSegmentDouble, void, (const double* parameters, double* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(136, MapPowerSegmentDouble, void, (const double* parameters, double* out, const double* in, int32_t count), (parameters, out, in, count)) \
  X(137, MapPowerPairSegmentDouble, void, (const double* parameters, double* out, const double* in, int32_t count), (parameters, out, in, count)) \
  X(138, FillStairsSegmentDouble, void, (const double* parameters, double* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(139, MapStairsSegmentDouble, void, (const double* parameters, double* out, const double* in, int32_t count), (parameters, out, in, count)) \
  X(140, FillPulsesSegmentDouble, void, (const double* parameters, double* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(141, MapPulsesSegmentDouble, void, (const double* parameters, double* out, const double* in, int32_t count), (parameters, out, in, count)) \
  X(142, FillSawSegmentDouble, void, (const double* parameters, double* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(143, MapSawSegmentDouble, void, (const double* parameters, double* out, const double* in, int32_t count), (parameters, out, in, count)) \
  X(144, FillTrianglesSegmentDouble, void, (const double* parameters, double* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(145, MapTrianglesSegmentDouble, void, (const double* parameters, double* out, const double* in, int32_t count), (parameters, out, in, count)) \
  X(146, FillSinesSegmentDouble, void, (const double* parameters, double* out, double x0, double dx, int32_t count), (parameters, out, x0, dx, count)) \
  X(147, MapSinesSegmentDouble, void, (const double* parameters, double* out, const double* in, int32_t count), (parameters, out, in, count)) \
  /* sample positions, resampling, spectral tilt, byte scrambler */ \
  X(148, FixedPositionRamp, int64_t, (int64_t* positions, int32_t count, int64_t start, int64_t step, int64_t limit, int32_t* written), (positions, count, start, step, limit, written)) \
  X(149, ResampleCubic, void, (float* out, int32_t count, const float* source, int32_t limit, double start, double step), (out, count, source, limit, start, step)) \
  X(150, SpectralTilt, void, (float* out, const float* in, int32_t n, double tilt, double sampleRate), (out, in, n, tilt, sampleRate)) \
  X(151, ScrambleBytes, void, (uint8_t* data, int32_t length, uint8_t* key), (data, length, key)) \
  /* waveshaper kernel selection */ \
  X(152, GetWaveshaperKernel, YWaveshaperKernel, (bool antiAliased, bool amountAboveEpsilon, bool folding, int32_t shape), (antiAliased, amountAboveEpsilon, folding, shape)) \
  /* biquad and IIR filters */ \
  X(153, ProcessBiquadDouble, void, (YBiquad* filter, YBiquadState* state, const double* in, double* out, int32_t count), (filter, state, in, out, count)) \
  X(154, ProcessBiquadStage, void, (YBiquad* filter, YBiquadState* state, const double* in, double* out, int32_t count), (filter, state, in, out, count)) \
  X(155, ProcessBiquad, void, (YBiquad* filter, YBiquadState* state, const float* in, float* out, int32_t count), (filter, state, in, out, count)) \
  X(156, OnePoleSmooth, double, (float* out, const float* in, int32_t count, double gain, double coefficient, double state), (out, in, count, gain, coefficient, state)) \
  X(157, ProcessBiquadPair, void, (YBiquadCombined* section, YBiquadPairState* state, double* buffer, int32_t count), (section, state, buffer, count)) \
  X(158, CombineBiquads, void, (YBiquadCombined* section, const YBiquad* first, const YBiquad* second), (section, first, second)) \
  X(159, ComputeBiquadMatrix, void, (YBiquad* filter), (filter)) \
  X(160, ComputeCombinedMatrix, void, (YBiquadCombined* section), (section)) \
  X(161, ProcessBiquadCascade, void, (YBiquad* filters, YBiquadState* states, int32_t stageCount, const float* in, float* out, int32_t count, bool allowPairing), (filters, states, stageCount, in, out, count, allowPairing)) \
  X(162, ProcessBiquadCascadeIndirect, void, (YBiquad* const* filters, YBiquadState* const* states, int32_t stageCount, const float* in, float* out, int32_t count, bool allowPairing), (filters, states, stageCount, in, out, count, allowPairing)) \
  X(163, ProcessBiquadCascadeDouble, void, (YBiquad* filters, YBiquadState* states, int32_t stageCount, const double* in, double* out, int32_t count, bool allowPairing), (filters, states, stageCount, in, out, count, allowPairing)) \
  X(164, ProcessBiquadCascadeIndirectDouble, void, (YBiquad* const* filters, YBiquadState* const* states, int32_t stageCount, const double* in, double* out, int32_t count, bool allowPairing), (filters, states, stageCount, in, out, count, allowPairing)) \
  /* block logarithm and exponentials of the gain paths */ \
  X(165, LogFloats, void, (float* out, const float* x, int32_t n), (out, x, n)) \
  X(166, ExpFloats, void, (float* out, const float* x, int32_t n), (out, x, n)) \
  X(167, ExpDoubles, void, (double* out, const double* x, int32_t n), (out, x, n)) \
  /* output clipping and peak meters of every chain slot */ \
  X(168, ClipSamples, void, (float* x, int32_t n, float level), (x, n, level)) \
  X(169, PeakMagnitude, float, (const float* x, int32_t n, float peak), (x, n, peak)) \
  /* angles, sines and cosines and the double logarithm of the spectral frames */ \
  X(170, BinAngles, void, (float* angle, const float* pairs, int32_t n), (angle, pairs, n)) \
  X(171, SineCosineDoubles, void, (double* sine, double* cosine, const double* x, int32_t n), (sine, cosine, x, n)) \
  X(172, LogDoubles, void, (double* out, const double* x, int32_t n), (out, x, n)) \
  /* phase-vocoder frequencies and magnitudes of the spectral frames */ \
  X(173, BinFrequencies, void, (double* frequency, double* previous, const float* phase, int32_t n, int32_t first, double advance, double binWidth), (frequency, previous, phase, n, first, advance, binWidth)) \
  X(174, BinMagnitudes, void, (float* magnitude, const float* pairs, int32_t n), (magnitude, pairs, n)) \
  /* magnitudes, band shares and transient rises of the spectral frames' bins */ \
  X(175, PairMagnitudes, void, (float* magnitude, const float* pairs, int32_t n), (magnitude, pairs, n)) \
  X(176, ScalePairs, void, (float* out, const float* pairs, const float* gain, int32_t n), (out, pairs, gain, n)) \
  X(177, BandShares, void, (float* gains, const float* levelDb, const double* upper, const double* lower, int32_t n, int32_t bandCount, double slope, double scale), (gains, levelDb, upper, lower, n, bandCount, slope, scale)) \
  X(178, TransientRise, void, (float* level, float* ring, double* sum, double* held, int32_t n, double reciprocalLength, double rateFactor, double threshold, double decay, double floor), (level, ring, sum, held, n, reciprocalLength, rateFactor, threshold, decay, floor)) \
  /* the spectrum product of the double-precision FFT convolution */ \
  X(179, MultiplyPackedSpectraDouble, void, (double* x, const double* h, int32_t n), (x, h, n)) \
  /* a chain slot's output clip with its peak meter in one pass */ \
  X(180, ClipSamplesPeak, float, (float* x, int32_t n, float level, float peak), (x, n, level, peak)) \
  /* the click test's sums, the output products and the smearing cells of the spectral transformer's frames */ \
  X(181, LagProductSums, int32_t, (double* sums, const float* pairs, int32_t n), (sums, pairs, n)) \
  X(182, AddPolarPairs, void, (float* pairs, const double* magnitude, const double* cosine, const double* sine, int32_t n), (pairs, magnitude, cosine, sine, n)) \
  /* DrawCells also sets bit b of edges[w] where out[32 w + b] is negative, over (n + 31) / 32 words */ \
  X(183, DrawCells, void, (int32_t* out, uint32_t* edges, const uint32_t* draws, const int32_t* table, int32_t n, int32_t shift), (out, edges, draws, table, n, shift)) \
  X(184, WholeSlots, void, (int32_t* out, const uint32_t* draws, int32_t n, int32_t top), (out, draws, n, top)) \
  /* the host entry's look at its input channels for NaN and infinity */ \
  X(185, ZeroNonFiniteSamples, void, (float* x, int32_t n), (x, n)) \
  /* the float cascade of a stereo pair's two channels through the same stages in one call */ \
  X(186, ProcessBiquadCascadeIndirectPair, void, (YBiquad* const* filters, YBiquadState* const* states, YBiquadState* const* pairedStates, int32_t stageCount, const float* in, float* out, const float* pairedIn, float* pairedOut, int32_t count, bool allowPairing), (filters, states, pairedStates, stageCount, in, out, pairedIn, pairedOut, count, allowPairing)) \
  /* two level followers' linear attacks and logarithmic releases side by side: the levels a and b (amplitudes in, levels out), */ \
  /* the logarithms of the amplitudes, chains = {level a, level b, ln a, ln b, attack a, attack b, release a, release b, peak a, peak b (floats)} (ln NaN: taken from the level; left as the next release starts from it; */ \
  /* each peak becomes std::max(peak, level) over the step's float levels in order); due = {steps before the next update of chain a, of b} */ \
  /* (at least 1 each, or INT32_MAX for none), counted down: a step that takes any to 0 is followed by update(context, due, chains) */ \
  /* with the chain's level there in chains[k] (update and context may be null where no update falls within n steps) */ \
  X(187, LevelFollowerPair, void, (float* a, float* b, const float* logA, const float* logB, double* chains, int32_t* due, int32_t n, YLevelFollowerUpdate update, void* context), (a, b, logA, logB, chains, due, n, update, context)) \
  /* a region of partial bins moved onto the bins of its target: magnitude x gain and phase + turn where that is larger than the magnitude there */ \
  X(188, MoveLouderBins, void, (double* magnitudes, double* phases, const float* magnitude, const float* phase, double gain, double turn, int32_t n), (magnitudes, phases, magnitude, phase, gain, turn, n)) \
  /* MoveLouderBins that also keeps, where a bin is taken, its complex value rotated: (re, im) = (x c - y s, x s + y c) for the pair (x, y) */ \
  X(189, MoveLouderPairs, void, (double* magnitudes, double* phases, double* re, double* im, const float* magnitude, const float* phase, const float* pairs, double gain, double turn, double c, double s, int32_t n), (magnitudes, phases, re, im, magnitude, phase, pairs, gain, turn, c, s, n)) \
  /* one inverse frame into the overlap-add: v = data x gain (none at a gain of 1) x window (when windowed), data = v, */ \
  /* accumulator[i] = accumulator[i + hop] + v for i < n, then accumulator[n .. n + hop) = 0 */ \
  X(190, OverlapAddFrame, void, (float* accumulator, float* data, const float* window, int32_t n, int32_t hop, float gain, uint8_t windowed), (accumulator, data, window, n, hop, gain, windowed)) \
  /* the level matcher's gains from its two followed levels, r = max(gains[i], 1e-10f) and p = max(processed[i], 1e-10f) in double: */ \
  /* g = r / p (mode 0), min(r / p, 1) (mode 1), max(min(floor / r, 1), floor) (mode 2), clamped to [floor, ceiling] (floor <= ceiling), */ \
  /* gains[i] = float((1 - amount) + amount g), and pairLeft[i] and pairRight[i] (when pairLeft is not null) multiplied by it */ \
  X(191, LevelMatchGains, void, (float* gains, const float* processed, float* pairLeft, float* pairRight, int32_t n, int32_t mode, double floor, double ceiling, double amount), (gains, processed, pairLeft, pairRight, n, mode, floor, ceiling, amount)) \
  /* a stereo pair's mean power, a non-finite sample counting as 0: out[i] = (a[i]^2 + b[i]^2) x scale */ \
  X(192, MeanSquarePair, void, (float* out, const float* a, const float* b, int32_t n, float scale), (out, a, b, n, scale)) \
  /* powers to amplitudes: x[i] = sqrt(max(x[i], 0)) with NaN and -inf as 0 and +inf as the largest float, and offsets[i] = x[i] + offset (offsets not null) */ \
  X(193, PowerAmplitudes, void, (float* x, float* offsets, int32_t n, float offset), (x, offsets, n, offset)) \
  /* MoveLouderPairs for each of count moves in order: move i takes bins moves[3i] on (target), moves[3i + 1] on (source), moves[3i + 2] of them, */ \
  /* with gain levels[i], turn turns[i], c = levels[i] x cosines[i] and s = levels[i] x sines[i]; a taken bin j's (re, im) in float at rotated[2j], rotated[2j + 1] */ \
  X(194, MoveLouderPairList, void, (double* magnitudes, double* phases, float* rotated, const float* magnitude, const float* phase, const float* pairs, const int32_t* moves, const double* levels, const double* turns, const double* cosines, const double* sines, int32_t count), (magnitudes, phases, rotated, magnitude, phase, pairs, moves, levels, turns, cosines, sines, count)) \
  /* the dry share and the rotated moves' values where a bin was taken: pairs[j] = dry[j] x scale + (magnitudes[j / 2] > 0 ? rotated[j] : +0), */ \
  /* as a float product and a sum, into copy[j] too (pairs may be dry) */ \
  X(195, AddTakenPairs, void, (float* pairs, float* copy, const float* dry, float scale, const double* magnitudes, const float* rotated, int32_t n), (pairs, copy, dry, scale, magnitudes, rotated, n)) \
  /* levels to scaled logarithms: out[i] = ln(max(x[i], floor)) x scale, the maximum as the instruction gives it (NaN stays), */ \
  /* the logarithm grouped as LogFloats groups it (of the floored values), the product rounded once; out may be x */ \
  X(196, FlooredLogFloats, void, (float* out, const float* x, int32_t n, float floor, float scale), (out, x, n, floor, scale)) \
  /* the distortion amp's loop on a stereo pair whose lines share one length and place, every value finite, a share fed straight back: */ \
  /* samples first .. first + n - 1 of left and right in place, the lines read and written from place on; returns the place after them (yamp_kernels.h) */ \
  X(197, AmpLoopPair, int32_t, (float* left, float* right, float* ringLeft, float* ringRight, double* memory, const double* record, int32_t n, int32_t first, int32_t ringLength, int32_t place, double wet, double step), (left, right, ringLeft, ringRight, memory, record, n, first, ringLength, place, wet, step)) \
  /* the band shares into rows of their own, rows nobody reads left out */ \
  X(198, BandShareRows, void, (float* const* rows, const float* levelDb, const double* upper, const double* lower, int32_t n, int32_t bandCount, double slope, double scale), (rows, levelDb, upper, lower, n, bandCount, slope, scale)) \
  /* n steps of the 48-bit generator s = (s x 25214903917 + 11) mod 2^48 from state: out[i] = bits 16 .. 47 of the state after step i + 1; returns the last state */ \
  X(199, GeneratorDraws, uint64_t, (uint32_t* out, uint64_t state, int32_t n), (out, state, n)) \
  /* the bins j of the groups of four from first (first, first + 4, ... below end) strictly above both neighbours on each side, in order, into peaks; */ \
  /* returns their number; m readable from first - 2 to end + 4, peaks with room for ceil((end - first) / 3) + 4 (peaks lie three bins apart at least) */ \
  X(200, PeakGroups, int32_t, (int32_t* peaks, const float* m, int32_t first, int32_t end), (peaks, m, first, end)) \
  X(201, ClipPairPeak, float, (float* left, float* right, int32_t n, float level, float peak), (left, right, n, level, peak)) \
  /* PowerAmplitudes with LogFloats' logarithms of the offset copies in logs (where PowerAmplitudes writes the copies) */ \
  X(202, PowerAmplitudeLogs, void, (float* x, float* logs, int32_t n, float offset), (x, logs, n, offset)) \
  /* the distortion destroyer's Reducer, sample and hold and whole-bit Crusher (grid a power of two, inverse its reciprocal; the stages set in stages) and the clamp to [-1, 1] on a stereo pair in place, */ \
  /* memory the stages' floats (ydestroyer_kernels.h); returns the hold's countdown after the block */ \
  X(203, DestroyerTailPair, int32_t, (float* left, float* right, float* memory, int32_t n, int32_t stages, int32_t countdown, int32_t length, float rate, float amount, double grid, double inverse), (left, right, memory, n, stages, countdown, length, rate, amount, grid, inverse)) \
  /* gains on one straight segment of a curve: when every v[j] (j < m) lies above floor, at or above start and below end (NaN lies nowhere), */ \
  /* v[j] = (slope x v[j] + offset) / v[j] for each and true; else false and v as it was */ \
  X(204, StraightGains, bool, (double* v, int32_t m, double floor, double start, double end, double slope, double offset), (v, m, floor, start, end, slope, offset)) \
  /* the transformer's partials from first to its move list, groups of four at a time while one fits below end (ypeak_moves.h); returns where the groups end */ \
  X(205, PeakMoves, int32_t, (int32_t* moves, double* values, int32_t* counts, const int32_t* peaks, const int32_t* bounds, const double* frequencies, const double* targets, const double* levels, const uint32_t* draws, const double* previous, const float* phases, const double* record, YPeakMapping mapping, void* context, int32_t first, int32_t end), (moves, values, counts, peaks, bounds, frequencies, targets, levels, draws, previous, phases, record, mapping, context, first, end)) \
  /* PowerAmplitudeLogs of a into logA and of b into logB (two blocks apart), then LevelFollowerPair of those amplitudes and logarithms */ \
  X(206, LevelFollowerPowerPair, void, (float* a, float* b, float* logA, float* logB, double* chains, int32_t* due, int32_t n, float offset, YLevelFollowerUpdate update, void* context), (a, b, logA, logB, chains, due, n, offset, update, context)) \
  /* the transformer's peak levels (ypeak_levels.h) of peaks 0 .. n - 1 into levels, and the targets of partials 0 .. count - 1 from their frequencies through its straight map into frequencies */ \
  X(207, PeakLevels, void, (double* levels, double* targets, const float* magnitude, const double* frequencies, const int32_t* peaks, const double* record, int32_t n, int32_t count), (levels, targets, magnitude, frequencies, peaks, record, n, count)) \
  /* the gate's detector over m weighted powers v[j] in place, state[0] its mean square and state[1] its level before and after; where pairLeft is not null, */ \
  /* each v[j] is first share x (0.5 x (pairLeft[j] pairLeft[j] + pairRight[j] pairRight[j] in floats)). Each step: mean square = weight x mean square + v[j], */ \
  /* root r its square root, level = r + (level - r) x (rise where r > level, else fall), v[j] = level */ \
  X(208, GateDetector, void, (double* v, const float* pairLeft, const float* pairRight, int32_t m, double* state, double share, double weight, double rise, double fall), (v, pairLeft, pairRight, m, state, share, weight, rise, fall)) \
  /* the click test's sums of bins 1 .. n - 1 of pairs in floats, in any order: sums[0] the energy, sums[1] and sums[2] the real and imaginary */ \
  /* parts of the sum of each bin k + 1 times the conjugate of bin k (k from 1 to n - 2); each within (2n + 8) 2^-24 of the energy plus */ \
  /* (4n + 16) 2^-126, not finite where a float sum overflows or a value is not finite */ \
  X(209, RoughLagSums, void, (double* sums, const float* pairs, int32_t n), (sums, pairs, n)) \
  /* out[i] = x[i] widened and cleared[i] = 0 for i < n; returns whether every m[i] (i < n) is 0 or lies within 1e-20 .. 1e20 (a NaN does not) */ \
  X(210, WidenClearingPlain, bool, (double* out, double* cleared, const float* x, const float* m, int32_t n), (out, cleared, x, m, n)) \
  /* the phase-vocoder frequency of each of the count bins peaks[i] into frequency[peaks[i]] from its phase and previous phase, */ \
  /* as the pitch detector's BinFrequencies forms it (the peaks distinct) */ \
  X(211, PeakFrequencies, void, (double* frequency, double* frequencies, float* phases, const double* previous, const float* phase, const int32_t* peaks, int32_t count, double advance, double binWidth), (frequency, frequencies, phases, previous, phase, peaks, count, advance, binWidth)) \
  /* TransientRise, then FlooredLogFloats of the levels it leaves (level in place, floor logFloor, scale logScale) */ \
  X(212, TransientRiseLogs, void, (float* level, float* ring, double* sum, double* held, int32_t n, double reciprocalLength, double rateFactor, double threshold, double decay, double floor, float logFloor, float logScale), (level, ring, sum, held, n, reciprocalLength, rateFactor, threshold, decay, floor, logFloor, logScale)) \
  /* valleys[0] = 1, valleys[i] the first smallest bin between peaks[i - 1] and peaks[i] (0 < i < found), valleys[found] = count; */ \
  /* the peaks rising within 2 .. count - 3, each strictly above both neighbours on each side, as the peak search finds them */ \
  X(213, PeakValleys, void, (int32_t* valleys, const float* m, const int32_t* peaks, int32_t found, int32_t count), (valleys, m, peaks, found, count)) \
  /* GeneratorDraws of n draws from state, then WholeSlots of them at top (0 to 2^21) into out, the draws themselves kept nowhere; returns the last state */ \
  X(214, GeneratorSlots, uint64_t, (int32_t* out, uint64_t state, int32_t n, int32_t top), (out, state, n, top)) \
  /* BinAngles and BinMagnitudes of the same pairs in one pass, each output to the bit what its own slot gives; */ \
  /* returns the largest magnitude, as PeakMagnitude(magnitude, n, 0) gives it */ \
  X(215, BinAnglesMagnitudes, float, (float* angle, float* magnitude, const float* pairs, int32_t n), (angle, magnitude, pairs, n)) \
  /* out = x with every NaN and infinity as +0 (ZeroNonFiniteSamples of a copy, in one pass); out is x or lies apart from it */ \
  X(216, CopyFiniteSamples, void, (float* out, const float* x, int32_t n), (out, x, n)) \
  /* PairMagnitudes times g, each magnitude rounded before its product as the two passes round them */ \
  X(217, PairMagnitudesScaled, void, (float* magnitude, const float* pairs, int32_t n, float g), (magnitude, pairs, n, g)) \
  /* the smearing's reads mixed with the input: out[at + j] = in[at + j] kept + rows[picked[j] stride + at + j] smeared for j below n, */ \
  /* each element as a float product, a float product and their sum (out may be in or a row, every element read before it is written; */ \
  /* picked[j] stride + at + j below 2^31) */ \
  X(218, MixDrawnRows, void, (float* out, const float* in, const float* rows, int32_t stride, const int32_t* picked, int32_t at, int32_t n, float kept, float smeared), (out, in, rows, stride, picked, at, n, kept, smeared)) \
  /* GeneratorDraws of n draws from state, each draw's row its BoundedSlotOf by edgeBounds (2 x boundCount values), else its entry */ \
  /* in cells as DrawCells reads it (shift), edge's row for a negative one of either, or without both its WholeSlots slot at top, */ \
  /* and then MixDrawnRows of those rows; returns the last state */ \
  X(219, MixGeneratedRows, uint64_t, (float* out, const float* in, const float* rows, int32_t stride, uint64_t state, int32_t at, int32_t n, float kept, float smeared, const int32_t* edgeBounds, int32_t boundCount, const int32_t* cells, int32_t shift, int32_t top, YSmearEdge edge, void* context), (out, in, rows, stride, state, at, n, kept, smeared, edgeBounds, boundCount, cells, shift, top, edge, context))
// clang-format on
