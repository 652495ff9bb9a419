#pragma once
// An independent float64 model of the waveshaper for the waveshaper and kernel tests, in
// numpy/scipy through Debian's /usr/bin/python3. It derives every constant itself (K from
// the curves, the antiderivatives by numerical integration with scipy's quad, their
// continuations from F(K) and f(K)), so it shares nothing with the code under test but the
// formulas of the transfer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "noise.h"
#include "reference_script.h"

namespace testutil {

// One configuration and its input. The record is what SetShape(shape, amount, normalize,
// aa) gives; the mode is the anti-aliased one when aa, else knee for amount > 1e-8, folded
// when fold. perSample selects the output stage of processSample (asymmetry always
// applied, x + mix (d + a m^2)); otherwise the block kernels' (x (1 - mix) + (s + a m^2) mix,
// the squared term only for an asymmetry above 1e-8).
struct WaveshaperCase {
  int32_t shape = 0;
  double amount = 0;
  bool normalize = true;
  bool aa = false;
  bool fold = false;
  float mix = 1;
  float asymmetry = 0;
  bool perSample = false;
  std::vector<float> input;
};

// The reference outputs, one vector per case; empty when they do not match the cases.
inline std::vector<std::vector<double>> WaveshaperReference(
    const std::vector<WaveshaperCase>& cases) {
  std::string text;
  for (const WaveshaperCase& c : cases) {
    char head[160];
    std::snprintf(head, sizeof(head), "%d %.17g %d %d %d %s %s %d :", c.shape, c.amount,
                  c.normalize ? 1 : 0, c.aa ? 1 : 0, c.fold ? 1 : 0, Number(c.mix, 9).c_str(),
                  Number(c.asymmetry, 9).c_str(), c.perSample ? 1 : 0);
    text += head;
    for (float x : c.input) text += " " + Number(x, 9);
    text += "\n";
  }
  std::vector<std::vector<double>> results =
      ParseLines(RunReferenceOnText("waveshaper_model.py", text));
  if (results.size() != cases.size()) return {};
  return results;
}

// Whether a float result for input x agrees with the float64 reference: both NaN, the same
// infinity, or within tolerance relative to max(1, |x|, |reference|). The input counts
// because the output stage adds mix (s - x) to x, which cancels in single precision when the
// input is far beyond full scale.
inline bool AgreesWith(float actual, double expected, double tolerance, float x = 0.0f) {
  if (std::isnan(expected)) return std::isnan(actual);
  if (std::isinf(expected)) return static_cast<double>(actual) == expected;
  if (!std::isfinite(actual)) return false;
  const double scale = std::max({1.0, std::fabs(expected), std::fabs(static_cast<double>(x))});
  return std::fabs(static_cast<double>(actual) - expected) <= tolerance * scale;
}

// A test signal: the values where the transfer changes form, NaN and both infinities, runs
// of silence and of a constant, then deterministic noise within -2.2..2.2.
inline std::vector<float> WaveshaperSignal(size_t count, uint32_t seed) {
  std::vector<float> values = {0.0f,  -0.0f, 0.3f,  -0.3f,  0.29999998f, 0.5f, -0.5f,
                               1.0f,  -1.0f, 0.99999994f, 1.0000001f, -1.0000001f, 1.5f,
                               2.0f,  2.5f,  -2.5f, 3.75f, 1e6f, -1e6f,  1e-30f, 0.0f,
                               0.0f,  0.0f,  0.25f, 0.25f, 0.25f, 0.25f, -0.7f, -0.7f,
                               std::nanf(""), 0.4f, 0.4f, INFINITY, 0.0f, 0.0f, 0.0f,
                               -INFINITY, -INFINITY, 0.6f, 0.0f, 0.0f};
  const std::vector<float> noise = Noise<float>(count, seed, 2.2f);
  for (size_t i = 0; values.size() < count; ++i) values.push_back(noise[i]);
  values.resize(count);
  return values;
}

}  // namespace testutil
