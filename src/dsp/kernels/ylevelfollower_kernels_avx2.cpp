// The AVX2 build of the level followers' paired ballistics.
#include <immintrin.h>

#include <cstdint>

#include "dsp/kernels/ykernels.h"

namespace ykernels::avx2 {
#include "dsp/kernels/ylevelfollower_wide.h"
#include "dsp/kernels/ywide_avx2_vector.h"

void LevelFollowerPair(float* a, float* b, const float* logA, const float* logB, double* chains,
                       int32_t n) {
  LevelFollowerPairSteps(a, b, logA, logB, chains, n);
}

}  // namespace ykernels::avx2
