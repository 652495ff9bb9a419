// The click test's rough sums past the last whole vector, shared by every build so that the
// bins after the lanes are added the same way. Included inside each build's namespace (the
// wide builds are compiled with other instruction sets, so each gets its own copy).
#pragma once

// Bins k .. n - 1 added one by one to the lanes' energy and lag sums, which then go to sums.
inline void FinishRoughLagSums(double* sums, const float* pairs, int32_t k, int32_t n, float energy, float re,
                               float im) {
  for (; k < n; ++k) {
    const float a = pairs[2 * k], b = pairs[2 * k + 1];
    energy += a * a + b * b;
    if (k + 1 < n) {
      const float c = pairs[2 * k + 2], d = pairs[2 * k + 3];
      re += c * a + d * b;
      im += d * a - c * b;
    }
  }
  sums[0] = energy;
  sums[1] = re;
  sums[2] = im;
}
