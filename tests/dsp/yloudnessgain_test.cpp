#include "dsp/yloudnessgain.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/ybiquad.h"
#include "reference_python.h"

namespace {

std::string Number(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "%.17g", v);
  return buffer;
}

std::vector<std::vector<double>> ParseLines(const std::string& text) {
  std::vector<std::vector<double>> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream numbers(line);
    std::vector<double> values;
    double v;
    while (numbers >> v) values.push_back(v);
    if (!values.empty()) lines.push_back(values);
  }
  return lines;
}

// The K-weighting is published only as two biquads at 48 kHz. The reference recovers their
// analog prototypes by the inverse bilinear transform, pre-warped at the sections' design
// frequencies (1501.5 Hz for the shelf, 38.05 Hz for the high-pass), and maps them to each
// rate with the same pre-warping (scipy.signal.bilinear). At 48 kHz that is exactly the
// published pair. Input lines: rate, then b0 b1 b2 fa1 fa2 of each of our two sections.
// Output per line: rate, the worst magnitude error in dB of our cascade over a grid from
// 10 Hz to 0.49 rate, the frequency where it occurs.
constexpr const char kWeightingReference[] = R"(
import sys
import numpy as np
from scipy import signal
published = [
    ([1.53512485958697, -2.69169618940638, 1.19839281085285],
     [1.0, -1.69065929318241, 0.73248077421585], 1501.5),
    ([1.0, -2.0, 1.0], [1.0, -1.99004745483398, 0.99007225036621], 38.05),
]
def analog(bz, az, fs, wp):
    c = wp / np.tan(wp / (2 * fs))
    # z^-1 = (c - s) / (c + s), multiplied through by (c + s)^2
    p, m = np.poly1d([1.0, c]), np.poly1d([-1.0, c])
    conv = lambda q: (p * p * q[0] + p * m * q[1] + m * m * q[2]).coeffs
    return conv(bz), conv(az), c
for line in sys.stdin:
    v = [float(t) for t in line.split()]
    if not v:
        continue
    fs = v[0]
    f = np.geomspace(10.0, 0.49 * fs, 400)
    ref = np.zeros_like(f)
    ours = np.zeros_like(f)
    for k, (bz, az, fp) in enumerate(published):
        wp = 2 * np.pi * fp
        bs, as_, _ = analog(bz, az, 48000.0, wp)
        c = wp / np.tan(wp / (2 * fs))
        bd, ad = signal.bilinear(bs, as_, fs=c / 2)
        ref += 20 * np.log10(np.abs(signal.freqz(bd, ad, worN=f, fs=fs)[1]))
        b0, b1, b2, fa1, fa2 = v[1 + 5 * k:6 + 5 * k]
        ours += 20 * np.log10(np.abs(signal.freqz([b0, b1, b2], [1.0, -fa1, -fa2], worN=f, fs=fs)[1]))
    d = np.abs(ours - ref)
    i = int(np.argmax(d))
    print(fs, d[i], f[i])
)";

TEST(KWeighting, AgreesWithPublishedWeightingAtEveryRate) {
  const double rates[] = {8000,  11025, 16000,  22050,  32000, 44100,
                          48000, 88200, 96000, 192000, 384000};
  std::string input;
  for (double rate : rates) {
    YBiquad k[2];
    DesignKWeighting(k, rate);
    input += Number(rate);
    for (const YBiquad& s : k) {
      for (double c : {s.b0, s.b1, s.b2, s.fa1, s.fa2}) input += " " + Number(c);
    }
    input += "\n";
  }
  bool ok = false;
  const std::string script = std::string("import sys, io\nsys.stdin = io.StringIO(") + "'''" +
                             input + "'''" + ")\n" + kWeightingReference;
  const std::string output = testutil::RunPython(script, {}, ok);
  ASSERT_TRUE(ok) << output;
  const auto lines = ParseLines(output);
  ASSERT_EQ(lines.size(), std::size(rates));
  for (const auto& line : lines) {
    ASSERT_EQ(line.size(), 3u);
    EXPECT_LT(line[1], 0.05) << "rate " << line[0] << " Hz, at " << line[2] << " Hz";
  }
}

TEST(ImpulseLoudnessGain, Sizes) {
  struct Case {
    double rate;
    int32_t length;
    int32_t fftSize;
    int32_t span;
  };
  const Case cases[] = {
      {48000, 10000, 262144, 48000},    // from 154000
      {48000, 0, 262144, 48000},        // 144000
      {44100, 100000, 262144, 100000},  // 232300: the whole response is measured
      {8000, 1000, 32768, 8000},        // 25000
      {1, 0, 4, 1},                     // 3 is raised too
      {48000, -5, 262144, 48000},       // a negative length counts as none
      // Beyond the largest transform only the head of the response is measured.
      {48000, std::numeric_limits<int32_t>::max(), kMaximumImpulseLoudnessFft,
       kMaximumImpulseLoudnessFft - 144000},
      // Rates that cannot be measured.
      {0.5, 100, 0, 0},
      {0, 100, 0, 0},
      {-48000, 100, 0, 0},
      {std::numeric_limits<double>::quiet_NaN(), 100, 0, 0},
      {std::numeric_limits<double>::infinity(), 100, 0, 0},
      {1e9, 100, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t n = -1, m = -1;
    GetImpulseLoudnessSizes(c.rate, c.length, n, m);
    EXPECT_EQ(n, c.fftSize) << c.rate << " " << c.length;
    EXPECT_EQ(m, c.span) << c.rate << " " << c.length;
  }
}

TEST(ImpulseLoudnessGain, SimpleResponses) {
  struct Case {
    const char* name;
    std::vector<float> response;
    double gain;
    double tolerance;
  };
  const Case cases[] = {
      {"unit impulse", {1.0f}, 1.0, 1e-4},
      {"twice the impulse", {2.0f}, 0.5, 1e-4},
      {"delayed unit impulse", {0.0f, 0.0f, 0.0f, 1.0f}, 1.0, 1e-4},
      {"negated impulse", {-0.25f}, 4.0, 1e-3},
      {"all zeros", std::vector<float>(3000, 0.0f), 1.0, 0.0},
      {"NaN", {std::numeric_limits<float>::quiet_NaN()}, 1.0, 0.0},
      {"infinity", {1.0f, std::numeric_limits<float>::infinity()}, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    const double g =
        MeasureImpulseLoudnessGain(48000, c.response.data(),
                                   static_cast<int32_t>(c.response.size()));
    EXPECT_NEAR(g, c.gain, c.tolerance) << c.name;
  }
  const float one = 1.0f;
  EXPECT_EQ(MeasureImpulseLoudnessGain(48000, nullptr, 100), 1.0);
  EXPECT_EQ(MeasureImpulseLoudnessGain(48000, &one, 0), 1.0);
  EXPECT_EQ(MeasureImpulseLoudnessGain(0, &one, 1), 1.0);
  EXPECT_EQ(MeasureImpulseLoudnessGain(std::numeric_limits<double>::quiet_NaN(), &one, 1), 1.0);
  // The stack path of a tiny transform still reproduces the noise.
  EXPECT_NEAR(MeasureImpulseLoudnessGain(100, &one, 1), 1.0, 1e-4);
}

// The whole measurement again in float64: the same generator and pink filter (Python
// integers for the 48-bit state), the published weighting carried to the rate through its
// analog prototype, numpy's FFT for the circular convolution. The response is strongly
// coloured and long, so the gain depends on the noise's spectrum, the weighting and the
// measured span. Prints the gain.
constexpr const char kGainReference[] = R"(
import sys
import numpy as np
from scipy import signal
fs = float(sys.argv[1])
h = np.array([float(t) for t in open(sys.argv[2]).read().split(',')])
L = len(h)
N = L + int(3 * fs)
p = 1
while p < N:
    p *= 2
N = p
M = max(int(fs), L)
state = 0
w = np.empty(N)
for i in range(N):
    state = (state * 25214903917 + 11) % (1 << 48)
    u = state >> 16
    w[i] = -1.0 if u == 4294967295 else u / 2147483647.0 - 1.0
poles = [0.99886, 0.99332, 0.969, 0.8665, 0.55, -0.7616]
gains = [0.0555179, 0.0750759, 0.153852, 0.3104856, 0.5329522, -0.016898]
pink = 0.652126 * w
for a, g in zip(poles, gains):
    pink = pink + signal.lfilter([g], [1.0, -a], w)
noise = 0.1412537544622754 * pink
published = [
    ([1.53512485958697, -2.69169618940638, 1.19839281085285],
     [1.0, -1.69065929318241, 0.73248077421585], 1501.5),
    ([1.0, -2.0, 1.0], [1.0, -1.99004745483398, 0.99007225036621], 38.05),
]
def weigh(x):
    for bz, az, fp in published:
        wp = 2 * np.pi * fp
        c = wp / np.tan(wp / (2 * 48000.0))
        q, m = np.poly1d([1.0, c]), np.poly1d([-1.0, c])
        conv = lambda r: (q * q * r[0] + q * m * r[1] + m * m * r[2]).coeffs
        c2 = wp / np.tan(wp / (2 * fs))
        bd, ad = signal.bilinear(conv(bz), conv(az), fs=c2 / 2)
        x = signal.lfilter(bd, ad, x)
    return x
e1 = np.sum(weigh(noise)[-M:] ** 2)
hp = np.zeros(N)
hp[:L] = h
wet = np.fft.irfft(np.fft.rfft(noise) * np.fft.rfft(hp), N)
e2 = np.sum(weigh(wet)[-M:] ** 2)
print(repr(np.sqrt(e1 / e2)))
)";

TEST(ImpulseLoudnessGain, AgreesWithFloat64Measurement) {
  // A decaying, bright response longer than a second at 16 kHz: the span is the response.
  const double rate = 16000;
  std::vector<float> response(20000);
  uint32_t seed = 12345;
  for (size_t i = 0; i < response.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double r = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
    response[i] = static_cast<float>(0.3 * r * std::exp(-static_cast<double>(i) / 3000.0));
  }
  response[0] = 0.8f;
  response[1] = -0.7f;  // a high-frequency emphasis
  std::string list;
  for (size_t i = 0; i < response.size(); ++i) {
    if (i) list += ",";
    char buffer[24];
    std::snprintf(buffer, sizeof(buffer), "%.9g", response[i]);
    list += buffer;
  }
  char path[] = "/tmp/ombrivox_ir_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const bool written = write(fd, list.data(), list.size()) == static_cast<ssize_t>(list.size());
  close(fd);
  bool ok = false;
  const std::string output = testutil::RunPython(kGainReference, {Number(rate), path}, ok);
  unlink(path);
  ASSERT_TRUE(written);
  ASSERT_TRUE(ok) << output;
  const double expected = std::stod(output);
  const int32_t length = static_cast<int32_t>(response.size());
  const double g = MeasureImpulseLoudnessGain(rate, response.data(), length);
  // The weighting differs from the published one by well under 0.05 dB, and over broadband
  // noise much less; float rounding adds less still.
  EXPECT_NEAR(20 * std::log10(g / expected), 0.0, 0.005) << g << " " << expected;
  // Nothing but the arguments matters: a second measurement is the same to the bit.
  EXPECT_EQ(MeasureImpulseLoudnessGain(rate, response.data(), length), g);
}

}  // namespace
