#pragma once
// The fixed shapes every signal generator draws from, computed when the library is built
// (yshapecatalogue_build.h): sixteen waves of one 8192-sample period in -1..1, and
// thirty-seven step curves of 1024 points in 0..1 with which the steps of a step sequence are
// drawn. One name table holds the waves' names (entries 0 to 15) followed by the step
// curves' (16 to 52).
#include <cstdint>

namespace shapecatalogue {

inline constexpr int32_t kWaveLength = 8192;
inline constexpr int32_t kWaveCount = 16;
inline constexpr int32_t kStepLength = 1024;
inline constexpr int32_t kStepCount = 37;
inline constexpr int32_t kNameCount = kWaveCount + kStepCount;

// Wave n (0..15, clamped), kWaveLength floats.
const float* GetWave(int32_t n);
// Step curve t (0..36, clamped), kStepLength floats.
const float* GetStepCurve(int32_t t);
// Entry e of the name table (0..52); the empty text outside it.
const char* GetShapeName(int32_t e);

}  // namespace shapecatalogue
