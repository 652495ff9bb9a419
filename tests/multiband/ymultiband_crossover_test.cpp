// The crossover types with unity band modules: the bands sum back to the input delayed by
// the reported latency, flat within the crossover's own tolerance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/ysystem.h"
#include "multiband/ytapconvolution.h"
#include "multiband_rig.h"

namespace {

using mbtest::Rig;

struct SumCase {
  int32_t type;
  int32_t slope;
  double toleranceDb;  // largest |H| deviation from 1, 20 Hz to 20 kHz
  // The largest sample error of the sum against the input delayed by the latency; negative
  // where the sum is an all-pass, which only the magnitude bounds.
  double sampleError;
};

void PrintTo(const SumCase& c, std::ostream* os) {
  *os << YAudioPluginMB::kTypeNames[c.type] << " " << YAudioPluginMB::kSlopeNames[c.slope];
}

class SumOfBands : public ::testing::TestWithParam<SumCase> {};

TEST_P(SumOfBands, EqualsTheInputDelayedByTheLatencyAtEveryRateAndBandCount) {
  const SumCase c = GetParam();
  double worst = 0.0;
  double worstError = 0.0;
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    Rig rig(rate);
    for (int32_t bands = 2; bands <= 6; ++bands) {
      rig.Configure(c.type, c.slope, bands);
      const int32_t latency = rig.plugin->GetLatency();
      const int32_t length = 32768;
      const auto out = rig.Run(rig.Impulse(length), rig.Impulse(length));
      std::vector<float> h(out[0].begin() + latency, out[0].end());
      const double deviation = mbtest::MagnitudeDeviationDb(h, rate);
      worst = std::max(worst, deviation);
      EXPECT_LT(deviation, c.toleranceDb) << rate << " Hz, " << bands << " bands";
      EXPECT_EQ(out[0], out[1]);
      if (c.sampleError >= 0) {
        double error = 0.0;
        for (int32_t i = 0; i < length; ++i) {
          error = std::max(error, std::fabs(out[0][static_cast<size_t>(i)] - (i == latency ? 1.0 : 0.0)));
        }
        worstError = std::max(worstError, error);
        EXPECT_LT(error, c.sampleError) << rate << " Hz, " << bands << " bands";
      }
    }
  }
  std::printf("%s %s: %.3g dB, sample error %.3g\n", YAudioPluginMB::kTypeNames[c.type],
              YAudioPluginMB::kSlopeNames[c.slope], worst, worstError);
}

INSTANTIATE_TEST_SUITE_P(
    Types, SumOfBands,
    ::testing::Values(SumCase{0, 0, 1e-4, 1e-5}, SumCase{0, 1, 1e-4, 1e-5}, SumCase{0, 2, 0.01, -1},
                      SumCase{0, 3, 0.01, -1}, SumCase{0, 4, 0.01, -1}, SumCase{0, 5, 0.01, -1},
                      SumCase{0, 6, 0.01, -1}, SumCase{0, 7, 0.01, -1}, SumCase{1, 0, 1e-4, 1e-5},
                      SumCase{1, 2, 0.001, 1e-5}, SumCase{1, 3, 0.001, 1e-5}, SumCase{1, 5, 0.001, 1e-5},
                      SumCase{1, 7, 0.001, 1e-5}, SumCase{2, 3, 0.02, 5e-5}, SumCase{3, 3, 0.02, 5e-5}));

}  // namespace

namespace {

// A linear-phase design is taken from a crossover that holds the same one (every mode's chain
// and every further instance design the same splits at the same rate): a crossover whose
// rate, type, band count or one split differs must still get its own design, the one it
// makes when no other crossover is there to take one from.
struct DesignCase {
  const char* what;
  double rate;
  int32_t type;
  int32_t bands;
  double split1;  // log10 of the second split's frequency
};

void Design(Rig& rig, const DesignCase& c) {
  *rig.plugin->CrossoverType.value.GetVariable() = c.type;
  rig.plugin->ResetBands(c.bands);
  mbtest::Set(*rig.plugin->SplitParameters[1], c.split1);
  rig.plugin->Setup();
}

std::vector<float> RenderDesign(const DesignCase& c) {
  // Unequal bands, so that the output depends on each band's kernel, not only on their sum.
  Rig rig(c.rate, 6, {}, {1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f});
  Design(rig, c);
  const int32_t length = 3 * rig.plugin->GetLatency();
  std::vector<float> x(static_cast<size_t>(length), 0.0f);
  for (int32_t i = 0; i < length; i += 97) x[static_cast<size_t>(i)] = (i / 97) % 2 == 0 ? 0.5f : -0.25f;
  return rig.Run(x, x)[0];
}

TEST(MultibandCrossover, ALinearPhaseDesignIsSharedOnlyWithTheSameSplitsRateAndType) {
  const DesignCase base{"base", 48000.0, YAudioPluginMB::kLinearPhase, 4, 3.0};
  const DesignCase cases[] = {
      {"another rate of the same length", 44100.0, YAudioPluginMB::kLinearPhase, 4, 3.0},
      {"hybrid", 48000.0, YAudioPluginMB::kHybrid, 4, 3.0},
      {"one band fewer", 48000.0, YAudioPluginMB::kLinearPhase, 3, 3.0},
      {"the second split moved", 48000.0, YAudioPluginMB::kLinearPhase, 4, 3.1},
  };
  for (const DesignCase& c : cases) {
    const std::vector<float> alone = RenderDesign(c);
    // The base design held meanwhile by a crossover that stays.
    Rig holder(base.rate);
    Design(holder, base);
    EXPECT_EQ(RenderDesign(c), alone) << c.what;
    EXPECT_NE(RenderDesign(base), alone) << c.what;
  }
  // The same design taken from the holder renders as the one made alone.
  const std::vector<float> alone = RenderDesign(base);
  Rig holder(base.rate);
  Design(holder, base);
  EXPECT_EQ(RenderDesign(base), alone);
}

}  // namespace

// A set-up after a stream starts the FIR crossovers from silence (the states it makes anew are
// left as they come): the impulse response after noise and a set-up is a fresh plug-in's, bit
// for bit.
TEST(MultibandCrossover, ASetUpAfterAStreamStartsTheFirTypesFromSilence) {
  struct Case {
    int32_t type;
    int32_t slope;
  };
  const Case cases[] = {{YAudioPluginMB::kLinearPhase, 0}, {YAudioPluginMB::kHybrid, 0}, {YAudioPluginMB::kAnalogLP, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(YAudioPluginMB::kTypeNames[c.type]);
    Rig fresh;
    fresh.Configure(c.type, c.slope, 3);
    const auto expected = fresh.Run(fresh.Impulse(8192), fresh.Impulse(8192));
    Rig used;
    used.Configure(c.type, c.slope, 3);
    std::vector<float> noise(8192);
    uint32_t s = 99;
    for (float& x : noise) {
      s = s * 1664525u + 1013904223u;
      x = static_cast<float>(static_cast<int32_t>(s >> 9) - (1 << 22)) / (1 << 22);
    }
    used.Run(noise, noise);
    used.plugin->Setup();
    EXPECT_EQ(used.Run(used.Impulse(8192), used.Impulse(8192)), expected);
  }
}

namespace {

// The inner bands' kernel is a linear convolution of two designs: it must keep the bits of
// the plain sum taken in the order of the first design's taps, whatever the length, with
// zero taps (which add nothing, not even a signed zero) anywhere among the others, in every
// build the processor runs (the wide one takes eight rows at once where none is zero).
TEST(MultibandCrossover, TheTapConvolutionKeepsThePlainSumsBits) {
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
  };
  using Convolution = void (*)(double*, const double*, const double*, int32_t);
  std::vector<std::pair<const char*, Convolution>> builds = {{"chosen", &YAudioPluginMB::AddTapConvolution},
                                                             {"baseline", &ytapconvolution::AddBaseline}};
  if (GetProcessorLevel() >= 7) builds.emplace_back("avx", &ytapconvolution::AddAvx);
  struct Zeros {
    double value;
    int32_t every;  // 0: none
  };
  const Zeros zeroCases[] = {{0.0, 0}, {0.0, 4}, {-0.0, 5}, {0.0, 11}, {-0.0, 19}};
  for (int32_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 16, 17, 33, 64, 1025}) {
    for (const Zeros& zeros : zeroCases) {
      std::vector<double> x(static_cast<size_t>(n)), c(static_cast<size_t>(n));
      for (auto& v : x) v = next();
      for (auto& v : c) v = next() * 1e-3;
      if (zeros.every > 0) {
        for (int32_t i = 0; i < n; i += zeros.every) x[static_cast<size_t>(i)] = zeros.value;
      }
      // Some elements start as -0, which an added +0 would turn into +0.
      std::vector<double> start(static_cast<size_t>(2 * n - 1));
      for (size_t k = 0; k < start.size(); ++k) start[k] = k % 5 == 0 ? -0.0 : next();
      std::vector<double> expected = start;
      for (int32_t i = 0; i < n; ++i) {
        if (x[static_cast<size_t>(i)] == 0.0) continue;
        for (int32_t j = 0; j < n; ++j) {
          expected[static_cast<size_t>(i + j)] += x[static_cast<size_t>(i)] * c[static_cast<size_t>(j)];
        }
      }
      for (const auto& [name, convolve] : builds) {
        std::vector<double> h = start;
        convolve(h.data(), x.data(), c.data(), n);
        EXPECT_EQ(0, std::memcmp(h.data(), expected.data(), h.size() * sizeof(double)))
            << name << ": " << n << " taps, a zero every " << zeros.every;
      }
    }
  }
}

}  // namespace
