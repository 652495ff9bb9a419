#pragma once
// Checks kernel calls against a float64 reference computed by numpy through Debian's
// /usr/bin/python3: the mixing and the stereo kernel tests share it.
//
// A test collects its calls as cases (the arrays a kernel sees, outputs first with the
// contents they hold before the call, and the scalar parameters), hands them all to one
// python run, then makes each call on copies of the arrays placed at the case's offset from
// 16-byte alignment with guard values behind them, and compares every output element with
// the reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "noise.h"
#include "reference_script.h"

namespace mixtest {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

// The lengths every kernel is run over: below, at and past one vector step and a long odd
// block.
inline constexpr int32_t kLengths[] = {1, 3, 5, 7, 17, 1001};

// Deterministic values in -1..1.
inline std::vector<float> Noise(size_t count, uint32_t seed) {
  return testutil::Noise<float>(count, seed);
}

// Noise with a NaN, both infinities and a negative zero at places that vary with the seed,
// in blocks long enough to have both a vector loop and a tail.
inline std::vector<float> NoiseWithSpecials(size_t count, uint32_t seed) {
  std::vector<float> values = Noise(count, seed);
  if (count >= 17) {
    const float specials[] = {kNaN, kInf, -kInf, -0.0f};
    for (size_t k = 0; k < 4; ++k) values[(seed * 7 + k * 5) % count] = specials[k];
  }
  return values;
}

struct Case {
  std::string what;                        // shown when a check fails
  std::string op;                          // the reference function
  std::vector<double> scalars;             // the scalar parameters, as the reference takes them
  std::vector<std::vector<float>> arrays;  // every array of the call, the written ones first
  size_t outputs = 1;                      // how many leading arrays the call writes
  double tolerance = 1e-6;                 // |got - want| <= tolerance * (1 + |want|)
  int32_t offset = 0;                      // floats off 16-byte alignment, for every array
  // Makes the call on the prepared arrays (same order as `arrays`) with n elements.
  std::function<void(const std::vector<float*>&, int32_t)> run;
};

// Seventeen significant digits carry a double through text unchanged, nine a float.
template <typename T>
inline void AppendNumbers(std::string& text, const std::vector<T>& values) {
  text += testutil::Join(values, " ", sizeof(T) == sizeof(float) ? 9 : 17) + "\n";
}

// Runs every case and checks it against the reference.
inline void CheckAgainstReference(const std::string& script, const std::vector<Case>& cases) {
  std::string input;
  for (const Case& c : cases) {
    input += c.op + "\n";
    AppendNumbers(input, c.scalars);
    input += std::to_string(c.arrays.size()) + "\n";
    for (const std::vector<float>& a : c.arrays) AppendNumbers(input, a);
  }
  const std::vector<std::vector<double>> expected =
      testutil::ParseLines(testutil::RunReferenceOnText(script, input));

  constexpr float kGuard = 12345.0f;
  constexpr size_t kGuardCount = 4;
  size_t next = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what + " (offset " + std::to_string(c.offset) + ")");
    ASSERT_LE(next + c.outputs, expected.size()) << "the reference gave too few lines";
    const size_t n = c.arrays.front().size();
    std::vector<std::vector<float>> buffers;
    std::vector<float*> pointers;
    for (const std::vector<float>& a : c.arrays) {
      buffers.emplace_back(static_cast<size_t>(c.offset) + a.size() + kGuardCount + 4, kGuard);
    }
    for (size_t k = 0; k < c.arrays.size(); ++k) {
      float* const base = buffers[k].data();
      const size_t misalignment = (reinterpret_cast<uintptr_t>(base) / sizeof(float)) % 4;
      float* const start = base + (4 - misalignment) % 4 + c.offset;
      std::memcpy(start, c.arrays[k].data(), c.arrays[k].size() * sizeof(float));
      pointers.push_back(start);
    }
    c.run(pointers, static_cast<int32_t>(n));
    for (size_t k = 0; k < c.arrays.size(); ++k) {
      const float* const start = pointers[k];
      for (size_t g = 0; g < kGuardCount; ++g) {
        ASSERT_EQ(start[c.arrays[k].size() + g], kGuard) << "array " << k << " written past n";
      }
      for (const float* p = buffers[k].data(); p < start; ++p) ASSERT_EQ(*p, kGuard) << "array " << k;
      if (k >= c.outputs) {
        ASSERT_EQ(std::memcmp(start, c.arrays[k].data(), c.arrays[k].size() * sizeof(float)), 0)
            << "input array " << k << " changed";
        continue;
      }
      const std::vector<double>& want = expected[next + k];
      ASSERT_EQ(want.size(), c.arrays[k].size()) << "output " << k;
      for (size_t i = 0; i < want.size(); ++i) {
        const double got = start[i];
        if (std::isnan(want[i])) {
          ASSERT_TRUE(std::isnan(got)) << "output " << k << " [" << i << "] = " << got << ", want NaN";
        } else if (std::isinf(want[i])) {
          ASSERT_EQ(got, want[i]) << "output " << k << " [" << i << "]";
        } else {
          ASSERT_NEAR(got, want[i], c.tolerance * (1.0 + std::fabs(want[i])))
              << "output " << k << " [" << i << "]";
        }
      }
    }
    next += c.outputs;
  }
  EXPECT_EQ(next, expected.size()) << "the reference gave too many lines";
}

}  // namespace mixtest
