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

#include "reference_python.h"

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

inline constexpr const char kWaveshaperReference[] = R"(
import sys, math, warnings
import numpy as np
from scipy.integrate import quad
np.seterr(all='ignore')
warnings.simplefilter('ignore')
F64 = np.float64

def f(c, u):
    if c == 0: return np.sin(u)
    if c == 1: return u - 0.15 * u**3 - 0.15 * u**2
    if c == 2: return 1 - (u - 1)**2
    if c == 3: return u / (1 + u * u)
    if c == 4: return np.tanh(u)
    if c == 5: return u * (u * u + 27) / (9 * u * u + 27)
    return np.arctan(u)

root = max(r.real for r in np.roots([-0.45, -0.3, 1.0]) if abs(r.imag) < 1e-12)
K = [np.pi / 2, root, 1.0, 1.0, np.pi, 3.0, 2 * np.pi]
INV = [2 / np.pi, 1 / root, 0.5, 1.0, 1 / np.pi, 1 / 3, 1 / (2 * np.pi)]
ROW = [0, 1, 2, 3, 4, 5, 6, 1, 6]

def fold(z):
    if z <= 1: return z
    n = int(z) if z < 2.0**31 else -2**31
    r = z - n
    return 1 - r if n % 2 else r

def run(shape, amount, normalize, aa, folding, mix, asym, per_sample, xs):
    c = ROW[shape]
    amount = F64(amount)
    knee = amount > 1e-8
    if knee:
        s = F64(1.0) if amount >= 0.9999999999 else 1 / (1 - amount)
        drive, inv, fold_scale = s * K[c], (1 - amount) * INV[c], min(s, F64(1e5))
    else:
        drive, inv, fold_scale = F64(K[c]), F64(INV[c]), F64(1)
    g = lambda t: f(c, t * drive) * inv
    curve_end = g(1 - amount)
    if normalize:
        gain, ceiling = 1 / (amount + curve_end) * (inv if aa else 1), F64(1)
    else:
        gain, ceiling = F64(1), amount + curve_end
    out = []
    if aa:
        Kd, slope = K[c], f(c, K[c])
        FK = quad(lambda t: f(c, t), 0, Kd, epsabs=1e-15, epsrel=1e-14)[0]
        last_b, last_F = F64(0), F64(0)
        for x in xs:
            b = x * Kd
            beyond = abs(x) > 1
            if math.isnan(b): Fb = F64('nan')
            elif beyond: Fb = FK + slope * (abs(b) - Kd)
            else: Fb = F64(quad(lambda t: f(c, t), 0, abs(b), epsabs=1e-15, epsrel=1e-14)[0])
            step = b - last_b
            if abs(step) > 1e-10: q = (Fb - last_F) / step
            elif beyond: q = np.copysign(slope, b)
            else: q = np.copysign(f(c, abs(b)), b)
            last_b, last_F = b, Fb
            s = q * gain
            m = min(abs(s - x), abs(s))
            out.append(x + mix * ((s - x) + asym * m * m))
        return out
    for x in xs:
        v = abs(x)
        if knee and v < amount:
            y = v * gain
        elif folding and knee:
            t = v - amount
            if v > 1: t = fold(t * fold_scale) * (1 - amount)
            y = (g(t) + amount) * gain
        elif folding:
            y = g(fold(v)) * gain
        elif v >= 1:
            y = ceiling
        elif knee:
            y = (g(v - amount) + amount) * gain
        else:
            y = g(v) * gain
        s = np.copysign(y, x)
        m = min(abs(s - x), abs(s))
        if per_sample:
            out.append(x + mix * ((s - x) + asym * m * m))
        elif asym > 1e-8:
            out.append(x * (1 - mix) + (s + asym * m * m) * mix)
        else:
            out.append(x * (1 - mix) + s * mix)
    return out

for line in open(sys.argv[1]):
    head, values = line.split(':')
    shape, amount, normalize, aa, folding, mix, asym, per_sample = head.split()
    xs = [F64(v) for v in values.split()]
    out = run(int(shape), float(amount), normalize == '1', aa == '1', folding == '1',
              F64(mix), F64(asym), per_sample == '1', xs)
    print(' '.join(repr(float(v)) for v in out))
)";

// Nine significant digits carry a float through decimal text unchanged.
inline std::string FloatText(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%.9g", static_cast<double>(v));
  return buffer;
}

// Numbers of a line, "nan" and "inf" included.
inline std::vector<double> ParseNumbers(const std::string& line) {
  std::vector<double> values;
  std::istringstream in(line);
  std::string token;
  while (in >> token) values.push_back(std::strtod(token.c_str(), nullptr));
  return values;
}

// The reference outputs, one vector per case; empty when python failed.
inline std::vector<std::vector<double>> WaveshaperReference(
    const std::vector<WaveshaperCase>& cases) {
  std::string text;
  for (const WaveshaperCase& c : cases) {
    char head[160];
    std::snprintf(head, sizeof(head), "%d %.17g %d %d %d %s %s %d :", c.shape, c.amount,
                  c.normalize ? 1 : 0, c.aa ? 1 : 0, c.fold ? 1 : 0, FloatText(c.mix).c_str(),
                  FloatText(c.asymmetry).c_str(), c.perSample ? 1 : 0);
    text += head;
    for (float x : c.input) text += " " + FloatText(x);
    text += "\n";
  }
  char path[] = "/tmp/ombrivox_waveshaper_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  bool ok = false;
  const std::string output = written ? RunPython(kWaveshaperReference, {path}, ok) : std::string();
  unlink(path);
  if (!ok) return {};
  std::vector<std::vector<double>> results;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) results.push_back(ParseNumbers(line));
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
  while (values.size() < count) {
    seed = seed * 1664525u + 1013904223u;
    values.push_back((static_cast<float>(seed >> 8) / 8388608.0f - 1.0f) * 2.2f);
  }
  values.resize(count);
  return values;
}

}  // namespace testutil
