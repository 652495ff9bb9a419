#pragma once
// Inputs and reference plumbing shared by the wavetable, shape and FIR kernel tests: seeded
// values, a periodic test wavetable with its guard samples, and a way to hand float arrays to
// a reference script as raw files and read its float64 results back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dsp/kernels/ywavetable_kernels.h"
#include "reference_python.h"

namespace kerneltest {

// Deterministic values in [lo, hi) (a linear congruential generator).
inline std::vector<float> Uniform(size_t count, uint32_t seed, float lo = -1.0f, float hi = 1.0f) {
  std::vector<float> values(count);
  for (float& v : values) {
    seed = seed * 1664525u + 1013904223u;
    v = lo + (hi - lo) * (static_cast<float>(seed >> 8) / 16777216.0f);
  }
  return values;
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

// A temporary file that goes away with the object.
class TempFile {
 public:
  TempFile() {
    char pattern[] = "/tmp/ombrivox_kernel_XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0) {
      close(fd);
      path_ = pattern;
    }
  }
  ~TempFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }

  bool Write(const std::vector<float>& values) const {
    FILE* f = std::fopen(path_.c_str(), "wb");
    if (f == nullptr) return false;
    const size_t written = std::fwrite(values.data(), sizeof(float), values.size(), f);
    return std::fclose(f) == 0 && written == values.size();
  }

  std::vector<double> ReadDoubles() const {
    std::vector<double> values;
    if (FILE* f = std::fopen(path_.c_str(), "rb")) {
      double chunk[1024];
      size_t n;
      while ((n = std::fread(chunk, sizeof(double), 1024, f)) > 0)
        values.insert(values.end(), chunk, chunk + n);
      std::fclose(f);
    }
    return values;
  }

 private:
  std::string path_;
};

// Runs the reference script once: each input goes to a raw float32 file whose path is passed
// as an argument, in order, followed by `extra` arguments and the path of the output file,
// into which the script writes its results as raw float64. Empty on failure (with a test
// failure recorded).
inline std::vector<double> RunReference(const std::string& script,
                                        const std::vector<std::vector<float>>& inputs,
                                        const std::vector<std::string>& extra = {}) {
  std::vector<TempFile> files(inputs.size());
  std::vector<std::string> args;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (!files[i].Write(inputs[i])) {
      ADD_FAILURE() << "cannot write reference input";
      return {};
    }
    args.push_back(files[i].path());
  }
  args.insert(args.end(), extra.begin(), extra.end());
  TempFile output;
  args.push_back(output.path());
  bool ok = false;
  const std::string text = testutil::RunPython(script, args, ok);
  if (!ok) {
    ADD_FAILURE() << "reference script failed: " << text;
    return {};
  }
  return output.ReadDoubles();
}

// Prepended to a reference script that reads a periodic table: linear and Catmull-Rom interpolation
// of the 8192 points at table positions, by numpy and by scipy's cubic Hermite spline with the
// tangents (t[i+1] - t[i-1]) / 2.
constexpr const char kPythonTableReads[] = R"(
import numpy as np
from scipy.interpolate import CubicHermiteSpline

class Table:
    def __init__(self, period):
        n = len(period)
        self.n = n
        ext = np.concatenate([period[-1:], period, period[:2]]).astype(np.float64)
        x = np.arange(-1, n + 2, dtype=np.float64)
        tangents = np.zeros_like(ext)
        tangents[1:-1] = (ext[2:] - ext[:-2]) / 2
        self.spline = CubicHermiteSpline(x, ext, tangents)
        self.points = ext[1:n + 2]

    def read(self, phase, cubic):
        pos = np.mod(np.asarray(phase, dtype=np.float64) * self.n, self.n)
        if cubic:
            return self.spline(pos)
        return np.interp(pos, np.arange(self.n + 1, dtype=np.float64), self.points)
)";

}  // namespace kerneltest
