#pragma once
// The type of the block kernels that the waveshaper kernel selection hands out. The records
// they read and update, `YWaveshaper` (mix, amount, asymmetry, gain, ceiling, drive,
// inverseDrive, foldScale, blockKernel, ...) and `YWaveshaperState` (lastInput,
// lastAntiderivative, lastOutput: three doubles per channel), belong to the waveshaper.
#include <cstdint>

struct YWaveshaper;
struct YWaveshaperState;

// Applies one waveshaper configuration to count samples; in may equal out. The record is
// only read; only the anti-aliased kernels read and write the state.
using YWaveshaperKernel = void (*)(const YWaveshaper* record, YWaveshaperState* state,
                                   const float* in, float* out, int32_t count);
