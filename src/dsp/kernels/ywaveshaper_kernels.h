#pragma once
// The type of the block kernels that the waveshaper kernel selection hands out. The records
// they read and update, `YWaveshaper` (mix, amount, asymmetry, gain, ceiling, drive,
// inverseDrive, foldScale, blockKernel, ...) and `YWaveshaperState` (lastInput,
// lastAntiderivative, lastOutput: three doubles per channel), belong to the waveshaper.
//
// Besides the type, the curves' constants, which both the record's per-sample operations and
// every build of the kernels read. Pure data only: this header reaches the wide-build files.
#include <cstdint>

struct YWaveshaper;
struct YWaveshaperState;

// Applies one waveshaper configuration to count samples; in may equal out. The record is
// only read; only the anti-aliased kernels read and write the state.
using YWaveshaperKernel = void (*)(const YWaveshaper* record, YWaveshaperState* state,
                                   const float* in, float* out, int32_t count);

namespace ywaveshaper {

// Shape codes 0-8; codes 7 and 8 fold the input and then use the curves of codes 1 and 6.
inline constexpr int32_t kShapeCount = 9;
// The seven curves, the rows of the kernel selection (code 7 uses curve 1, code 8 curve 6).
inline constexpr int32_t kCurveCount = 7;

// The single-precision input scale K of each shape code (the end of the curve's useful range
// lands on input magnitude 1) and the inverse constant that scales the curve's output.
inline constexpr float kDriveConstant[kShapeCount] = {
    1.5707964f, 1.1941919f, 1.0f, 1.0f, 3.1415927f, 3.0f, 6.2831855f, 1.1941919f, 6.2831855f};
inline constexpr float kInverseConstant[kShapeCount] = {
    0.63661975f, 0.83738637f, 0.5f,        1.0f,       0.31830987f,
    0.33333334f, 0.15915494f, 0.83738637f, 0.15915494f};

// The cubic's coefficient: f(u) = u - (0.15 u^2 u + 0.15 u^2).
inline constexpr float kCubicCoefficient = 0.15f;

// Anti-aliasing (curves 0-6, in double precision): the scale of the input, and the linear
// continuation of the antiderivative beyond full scale, F(b) = slope |b| - offset, whose
// slope is the curve's end value f(K), so the output is flat there.
inline constexpr double kScaledInput[kCurveCount] = {
    1.5707963267948966, 1.1941918983186133, 1.0, 1.0, 3.141592653589793, 3.0,
    6.283185307179586};
inline constexpr double kContinuationSlope[kCurveCount] = {
    1.0, 0.7248232177119183, 1.0, 0.5, 0.99627207622075, 1.0, 1.4129651365067377};
inline constexpr double kContinuationOffset[kCurveCount] = {
    0.5707963267948966,  0.31394781631824953, 0.33333333333333326, 0.15342640972002736,
    0.6795698613736127, 0.651607518834374,   1.8503844667068492};
// Shape 5's antiderivative: b^2 / 18 - 4.394449155 + 4/3 ln(9 b^2 + 27).
inline constexpr double kRationalTanhOffset = 4.394449155;

// Two successive scaled inputs closer than this count as equal: the difference quotient is
// replaced by the curve's value there, its limit.
inline constexpr double kEqualInputs = 1e-10;
// An amount or asymmetry at or below this counts as none.
inline constexpr double kNegligible = 1e-8;

}  // namespace ywaveshaper
