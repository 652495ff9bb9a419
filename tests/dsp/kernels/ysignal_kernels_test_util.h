#pragma once
// Inputs and reference plumbing shared by the wavetable, shape and FIR kernel tests: seeded
// values, a periodic test wavetable with its guard samples, and a way to hand float arrays to
// a reference script as raw files and read its float64 results back (the scripts that read a
// table import tests/reference/table_reads.py).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dsp/kernels/ywavetable_kernels.h"
#include "noise.h"
#include "reference_script.h"

namespace kerneltest {

// Deterministic values in [lo, hi) (a linear congruential generator).
inline std::vector<float> Uniform(size_t count, uint32_t seed, float lo = -1.0f, float hi = 1.0f) {
  return testutil::Uniform<float>(count, seed, lo, hi);
}

// One period of a smooth waveform of the given peak level, with the periodic guards t[-1] =
// t[8191], t[8192] = t[0], t[8193] = t[1]. `table()` is what the kernels take: the address of
// the owner's pointer to t[0].
struct TestWavetable {
  std::vector<float> storage;
  const float* t = nullptr;

  explicit TestWavetable(double level = 1.0) : storage(kWavetableSize + 3) {
    t = storage.data() + 1;
    float* const w = storage.data() + 1;
    for (int32_t i = 0; i < kWavetableSize; ++i) {
      const double x = 6.283185307179586 * i / kWavetableSize;
      w[i] = static_cast<float>(
          level * (0.6 * std::sin(x) + 0.3 * std::sin(3 * x + 0.5) + 0.1 * std::cos(5 * x)));
    }
    w[-1] = w[kWavetableSize - 1];
    w[kWavetableSize] = w[0];
    w[kWavetableSize + 1] = w[1];
  }
  TestWavetable(const TestWavetable&) = delete;
  TestWavetable& operator=(const TestWavetable&) = delete;

  const float* const* table() const { return &t; }
  // t[0] .. t[8191], for the reference.
  std::vector<float> Period() const { return std::vector<float>(t, t + kWavetableSize); }
};

// Runs the reference script `name` once: each input goes to a raw float32 file whose path
// is passed as an argument, in order, followed by `extra` arguments and the path of the
// output file, into which the script writes its results as raw float64.
inline std::vector<double> RunReference(const std::string& name,
                                        const std::vector<std::vector<float>>& inputs,
                                        const std::vector<std::string>& extra = {}) {
  return testutil::RunReferenceOnArrays<float>(name, inputs, extra);
}

}  // namespace kerneltest
