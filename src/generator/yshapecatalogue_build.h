/*
 * Fills one Tables object from closed formulas and fixed integer sequences, so each run starts
 * from the same inputs. The waves and the step curves do not depend on each other, but within each
 * group some rows are derived from rows already filled, which makes the order of the statements
 * matter. Row numbers are the catalogue's indices and must stay in step with its name table.
 */
#pragma once
// How the fixed shapes are computed. The build computes them once with this code
// (tools/shapecatalogue) and the library embeds the result, so no process spends its first
// load on their sines and powers; the tests compute them again and compare.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "generator/yshapecatalogue.h"

namespace shapecatalogue {

// The embedded result (a source the build writes).
extern const float kEmbeddedWaves[kWaveCount][kWaveLength];
extern const float kEmbeddedSteps[kStepCount][kStepLength];

namespace build {

// About 660 KB, so better kept off the stack. It needs no clearing first, since Build writes every
// element.
struct Tables {
  float waves[kWaveCount][kWaveLength];
  float steps[kStepCount][kStepLength];
};

inline constexpr double kPi = 3.14159265358979323846;

// The symmetric waves from their half-wave function f(j), j = 1..2048.
template <typename F>
inline void Symmetric(float* t, F f) {
  t[0] = 0.0f;
  t[4096] = 0.0f;
  // j = 1 writes samples 1, 4095, 4097 and 8191. At j = 2048 the pairs meet and the peaks 2048 and
  // 6144 are written twice with the same value.
  for (int32_t j = 1; j <= 2048; ++j) {
    const double v = f(j);
    t[j] = static_cast<float>(v);
    t[4096 - j] = static_cast<float>(v);
    t[4096 + j] = static_cast<float>(-v);
    t[8192 - j] = static_cast<float>(-v);
  }
}

inline void BuildWaves(Tables& c) {
  auto s = [](int32_t j) { return std::sin(kPi * j / 4096.0); };
  Symmetric(c.waves[0], [](int32_t j) { return std::pow(j / 2048.0, 4.0); });
  Symmetric(c.waves[1], [](int32_t j) { return j / 2048.0; });
  Symmetric(c.waves[2], [&](int32_t j) { return std::pow(s(j), 8.0); });
  Symmetric(c.waves[3], [&](int32_t j) { return std::pow(s(j), 4.0); });
  Symmetric(c.waves[4], [&](int32_t j) { return s(j) * s(j); });
  Symmetric(c.waves[5], [&](int32_t j) { return s(j); });
  Symmetric(c.waves[9], [&](int32_t j) { return std::sqrt(s(j)); });
  Symmetric(c.waves[10], [&](int32_t j) { return std::pow(s(j), 0.2); });
  for (int32_t i = 0; i < kWaveLength; ++i) {
    const double p = 2 * kPi * i / kWaveLength;
    c.waves[6][i] = static_cast<float>(0.5 * std::sin(p) + 0.3 * std::sin(2 * p) + 0.1 * std::sin(4 * p));
    // Reads wave 6 at the same index, already rounded to float, so that row must be written first.
    c.waves[7][i] = static_cast<float>(c.waves[6][i] + 0.05 * std::sin(8 * p) + 0.02 * std::sin(16 * p));
    c.waves[8][i] = static_cast<float>(0.3 * std::sin(p) +
                                       0.2 * (std::sin(1.1 * p) + std::sin(1.2 * p) + std::sin(1.3 * p)) +
                                       0.1 * std::sin(1.4 * p));
    c.waves[11][i] = i < 4096 ? 1.0f : -1.0f;
    // Holds 1 up to sample 2048, falls through 0 at 4096 and holds -1 from 6144 on.
    c.waves[12][i] = static_cast<float>(std::min(std::max(2.0 - i / 2048.0, -1.0), 1.0));
    c.waves[13][i] = static_cast<float>(1.0 - i / 4096.0);
  }
  // The partials at 1.1 to 1.4 times the base do not complete whole cycles in the period, so wave
  // 8 is faded over 1024 samples at each end; both ends reach 0 and the loop closes without a
  // jump.
  for (int32_t i = 0; i <= 1023; ++i) {
    const double k = i / 1023.0;
    c.waves[8][i] = static_cast<float>(c.waves[8][i] * k);
    c.waves[8][8191 - i] = static_cast<float>(c.waves[8][8191 - i] * k);
  }
  // Softens the rectangle's edges to 16-sample ramps: e = 0 puts zeros at samples 0, 4095, 4096
  // and 8191, and e = 15 is back at full level.
  for (int32_t e = 0; e <= 15; ++e) {
    const float up = static_cast<float>(e / 15.0);
    c.waves[11][e] = up;
    c.waves[11][4095 - e] = up;
    c.waves[11][4096 + e] = -up;
    c.waves[11][8191 - e] = -up;
  }
  // The fixed start and the wrapping 32-bit arithmetic make the noise repeatable. The first step
  // gives x = 2531011, r = 38 and a sample of about -0.9977.
  uint32_t x = 0;
  for (int32_t i = 0; i < kWaveLength; ++i) {
    x = 214013u * x + 2531011u;
    uint32_t r = (x >> 16) & 0x7FFFu;
    if (r == 32767u) r = 0;
    c.waves[14][i] = static_cast<float>(2.0 * r / 32767.0 - 1.0);
    // Depends on the index alone, not on x; the result lies from -1 to just below 1.
    const uint32_t h = 0xCCDD1122u ^ (1111917978u * static_cast<uint32_t>(i));
    c.waves[15][i] = static_cast<float>((h % 1000000u) * 0.000002 - 1.0);
  }
}

inline void BuildSteps(Tables& c) {
  auto fill = [&](int32_t t, auto f) {
    for (int32_t i = 0; i < kStepLength; ++i) c.steps[t][i] = static_cast<float>(f(i, i / 1023.0));
  };
  auto mirror = [&](int32_t t, int32_t from) {
    for (int32_t i = 0; i < kStepLength; ++i) c.steps[t][i] = c.steps[from][1023 - i];
  };
  fill(0, [](int32_t, double) { return 1.0; });
  fill(1, [](int32_t, double u) { return u; });
  fill(3, [](int32_t, double u) { return u * u; });
  fill(5, [](int32_t, double u) { return std::pow(u, 4.0); });
  fill(7, [](int32_t, double u) { return std::sqrt(u); });
  fill(9, [](int32_t, double u) { return std::sqrt(std::sqrt(u)); });
  fill(11, [](int32_t, double u) { return 0.5 * std::sin(kPi * u - kPi / 2) + 0.5; });
  fill(13, [](int32_t, double u) { return std::pow(0.5 * std::cos(kPi * u - kPi / 2) + 0.5, 8.0); });
  fill(15, [](int32_t i, double) { return i < 512 ? 0.0 : 1.0; });
  fill(17, [](int32_t, double u) { return 1.0 - std::fabs(2 * u - 1); });
  fill(19, [](int32_t, double u) { return 0.5 * std::sin(2 * kPi * u - kPi / 2) + 0.5; });
  // Copies each odd curve from 1 to 15 reversed into the next even row, so it has to follow the
  // fills above.
  for (int32_t t = 1; t <= 15; t += 2) mirror(t + 1, t);
  // Curves 17 and 19 are symmetric in time, so reversing them would change nothing; their
  // counterparts are flipped in value instead.
  for (int32_t i = 0; i < kStepLength; ++i) {
    c.steps[18][i] = 1.0f - c.steps[17][i];
    c.steps[20][i] = 1.0f - c.steps[19][i];
  }
  // The two exponents are reciprocals, bending the teeth in opposite ways. The sets fill rows 21
  // to 24 and 25 to 28.
  for (int32_t set = 0; set < 2; ++set) {
    const double e = set == 0 ? 1.6 : 0.625;
    const int32_t base = set == 0 ? 21 : 25;
    fill(base, [&](int32_t, double u) { return std::pow(u, e); });
    for (int32_t k = 2; k <= 4; ++k) {
      fill(base + k - 1, [&](int32_t i, double u) {
        // With k = 2, point 511 is near the first tooth's top and point 512 starts the second. At
        // point 1023 the product rounds to k itself, so these curves end on 0, unlike the
        // single-tooth one, which ends on 1.
        const double ku = (k * i) * (1.0 / 1023.0);
        return std::pow(ku - std::floor(ku), e) * (0.8 + 0.2 * u);
      });
    }
    // Rows 21 to 24 go reversed to 29 to 32, and 25 to 28 to 33 to 36.
    for (int32_t k = 0; k < 4; ++k) mirror(base + 8 + k, base + k);
  }
}

// Every wave and step curve, as the catalogue holds them.
inline void Build(Tables& c) {
  BuildWaves(c);
  BuildSteps(c);
}

}  // namespace build
}  // namespace shapecatalogue
