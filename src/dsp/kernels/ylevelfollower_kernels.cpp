// The baseline build of the level followers' paired ballistics: each chain in turn, as the
// detector's general loop steps it, with the runtime's logarithm and exponential.
#include <cmath>
#include <cstdint>

#include "dsp/kernels/ykernels.h"

namespace ykernels::baseline {

void LevelFollowerPair(float* a, float* b, const float* logA, const float* logB, double* chains,
                       int32_t n) {
  if (n <= 0) return;
  float* const levels[2] = {a, b};
  const float* const logs[2] = {logA, logB};
  for (int32_t k = 0; k < 2; ++k) {
    float* v = levels[k];
    const float* lx = logs[k];
    double h = chains[k];
    double level = chains[2 + k];
    const double attack = chains[4 + k];
    const double release = chains[6 + k];
    // The logarithm is taken only for a release that follows attacks.
    bool stale = std::isnan(level);
    for (int32_t i = 0; i < n; ++i) {
      const double x = v[i];
      if (h < x) {
        h = (h - x) * attack + x;
        stale = true;
      } else {
        if (stale) {
          level = std::log(h + 1e-15);
          stale = false;
        }
        const double l = lx[i];
        level = (level - l) * release + l;
        h = std::exp(level);
      }
      v[i] = static_cast<float>(h);
    }
    chains[k] = h;
    chains[2 + k] = stale ? __builtin_nan("") : level;
  }
}

}  // namespace ykernels::baseline
