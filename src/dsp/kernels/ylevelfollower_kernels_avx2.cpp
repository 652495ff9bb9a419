// The AVX2 build of the level followers' paired ballistics and of the level matcher's gains,
// powers and amplitudes.
#include <immintrin.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "dsp/kernels/ykernels.h"

namespace ykernels::avx2 {
#include "dsp/kernels/ywide_avx2_vector.h"
#include "dsp/kernels/ylevelfollower_wide.h"

void LevelFollowerPair(float* a, float* b, const float* logA, const float* logB, double* chains,
                       int32_t* due, int32_t n, YLevelFollowerUpdate update, void* context) {
  LevelFollowerPairSteps(a, b, logA, logB, chains, due, n, update, context,
                         GivenFollowerInputs{});
}

}  // namespace ykernels::avx2
