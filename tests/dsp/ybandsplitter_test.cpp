#include "dsp/ybandsplitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "noise.h"
#include "resident_pages.h"
#include "reference_script.h"

namespace {

struct SplitCase {
  int32_t mode, n, channels, maximumChannels, bands;
  double overlap, rate;
  std::vector<double> split;
  double slope, tone;
  int32_t smoothing;
  double time, release;
};

YSpectralSplitterSettings MakeSettings(const SplitCase& c) {
  YSpectralSplitterSettings s;
  s.mode = c.mode;
  s.channels = c.channels;
  s.maximumChannels = c.maximumChannels;
  s.fftSize = c.n;
  s.bandCount = c.bands;
  s.sampleRate = c.rate;
  s.overlap = c.overlap;
  for (double level : c.split) s.splitLevels.Add(level);
  s.levelSlope = c.slope;
  s.tone = c.tone;
  s.smoothing = c.smoothing;
  s.transientTime = c.time;
  s.transientRelease = c.release;
  return s;
}

std::string ConfigText(const SplitCase& c) {
  std::string split;
  for (double level : c.split) split += (split.empty() ? "" : ",") + std::to_string(level);
  return "{\"n\":" + std::to_string(c.n) + ",\"overlap\":" + std::to_string(c.overlap) +
         ",\"rate\":" + std::to_string(c.rate) + ",\"mode\":" + std::to_string(c.mode) +
         ",\"bands\":" + std::to_string(c.bands) + ",\"split\":[" + split +
         "],\"slope\":" + std::to_string(c.slope) + ",\"tone\":" + std::to_string(c.tone) +
         ",\"smoothing\":" + std::to_string(c.smoothing) + ",\"time\":" + std::to_string(c.time) +
         ",\"release\":" + std::to_string(c.release) +
         ",\"channels\":" + std::to_string(c.channels) + "}";
}

std::vector<double> RunReference(const char* what, const SplitCase& c,
                                 const std::vector<float>& input) {
  return testutil::RunReferenceOnArrays<float>("band_splitter.py", {input}, {what, ConfigText(c)});
}

// Packed spectra whose bins have levels spread evenly in dB over [lowDb, highDb] and random
// phases.
std::vector<float> RandomSpectrum(int32_t n, double lowDb, double highDb, std::mt19937& random) {
  std::uniform_real_distribution<double> db(lowDb, highDb),
      phase(-std::numbers::pi, std::numbers::pi);
  std::vector<float> s(static_cast<size_t>(n));
  for (int32_t k = 0; k < n / 2; ++k) {
    const double m = std::pow(10.0, db(random) / 20.0) * std::sqrt(static_cast<double>(n));
    const double p = phase(random);
    s[2 * k] = static_cast<float>(m * std::cos(p));
    s[2 * k + 1] = static_cast<float>(m * std::sin(p));
  }
  return s;
}

// ---- band table ----

TEST(YBandTableTest, BandGainsMeetAtMinusSixDbAtEverySplit) {
  struct Case {
    std::vector<double> split;
    double slope, level;
    std::vector<double> gains;  // per band
  };
  const Case cases[] = {
      {{}, 1.0, -37.0, {0.0}},
      {{-20.0}, 1.0, -20.0, {-6.0, -6.0}},
      {{-20.0}, 1.0, 0.0, {-26.0, 0.0}},
      {{-20.0}, 1.0, -14.0, {-12.0, 0.0}},
      {{-20.0}, 1.0, -26.0, {0.0, -12.0}},
      {{-20.0}, -2.0, -17.0, {-12.0, 0.0}},  // the slope's magnitude counts
      {{-20.0}, 0.0, 55.0, {-6.0, -6.0}},    // no slope: every term at its limit
      {{-40.0, -10.0}, 1.0, -25.0, {-21.0, 0.0, -21.0}},
      {{-40.0, -10.0}, 1.0, -40.0, {-6.0, -6.0, -42.0}},
      {{-40.0, -10.0}, 0.5, 10.0, {-47.0, -16.0, 0.0}},
  };
  for (const Case& c : cases) {
    YArray<double, 8> split;
    for (double level : c.split) split.Add(level);
    const int32_t bands = static_cast<int32_t>(c.gains.size());
    YBandTable table;
    table.Setup(bands, split, c.slope);
    SCOPED_TRACE("bands " + std::to_string(bands) + ", slope " + std::to_string(c.slope) +
                 ", level " + std::to_string(c.level));
    ASSERT_EQ(table.upperEdges.count, bands);
    EXPECT_EQ(table.slope, std::abs(c.slope));
    EXPECT_EQ(table.upperEdges[bands - 1], 0.0);
    for (int32_t j = 0; j + 1 < bands && c.slope != 0.0; ++j) {
      EXPECT_DOUBLE_EQ(table.upperEdges[j], c.split[j] + 6.0 / std::abs(c.slope));
      EXPECT_DOUBLE_EQ(table.lowerEdges[j], c.split[j] - 6.0 / std::abs(c.slope));
    }
    for (int32_t d = 0; d < bands; ++d)
      EXPECT_NEAR(table.GainDb(d, c.level), c.gains[d], 1e-12) << d;
    EXPECT_EQ(table.GainDb(bands, c.level), 0.0);
    // The block form gives every level's gain with the same bits, and 0 for a band outside.
    const std::vector<float> levels = {static_cast<float>(c.level), -200.0f, 12.5f, -40.0f,
                                       std::numeric_limits<float>::quiet_NaN()};
    std::vector<double> block(levels.size(), 7.0);
    for (int32_t d = 0; d <= bands; ++d) {
      table.GainsDb(d, levels.data(), block.data(), static_cast<int32_t>(levels.size()));
      for (size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(block[i], table.GainDb(d, levels[i])) << d << " at " << levels[i];
      }
    }
  }
}

TEST(YSpectralSplitterTest, BinsReachTheBandsWithTheirGains) {
  // Two bands split at -20 dB with slope 1: a bin at -20 dB goes to both at -6 dB, one at 0 dB
  // to band 1 unchanged and to band 0 at -26 dB, one at -50 dB to band 0 unchanged; then the
  // shares of each bin are scaled to add up to one, so that the bands sum to the input.
  const int32_t n = 16;
  YSpectralSplitter splitter;
  splitter.Configure(
      MakeSettings({0, n, 1, 1, 2, 0.75, 48000.0, {-20.0}, 1.0, 0.0, 0, 0.05, 0.01}));
  const double levels[] = {-50.0, -20.0, 0.0, -20.0};
  float* in = splitter.inputSpectra[0];
  std::fill(in, in + n, 0.0f);
  for (int32_t k = 0; k < 4; ++k) {
    const double m = std::pow(10.0, levels[k] / 20.0) * std::sqrt(static_cast<double>(n));
    in[2 * k] = static_cast<float>(m * 0.6);
    in[2 * k + 1] = static_cast<float>(m * (k == 3 ? -0.8 : 0.8));
  }
  splitter.OnFrame(splitter.inputSpectra.data, splitter.outputSpectra.data, n);
  const double shares[2][4] = {{0.0, -6.0, -26.0, -6.0}, {-36.0, -6.0, 0.0, -6.0}};
  for (int32_t d = 0; d < 2; ++d) {
    const float* out = splitter.outputSpectra[d * splitter.stride];
    for (int32_t k = 0; k < 4; ++k) {
      const double gainDb = 20.0 * std::log10(std::hypot(out[2 * k], out[2 * k + 1]) /
                                              std::hypot(in[2 * k], in[2 * k + 1]));
      const double sum = std::pow(10.0, shares[0][k] / 20.0) + std::pow(10.0, shares[1][k] / 20.0);
      EXPECT_NEAR(gainDb, shares[d][k] - 20.0 * std::log10(sum), 1e-4) << "band " << d << ", bin " << k;
      // The phase stays.
      EXPECT_NEAR(std::atan2(out[2 * k + 1], out[2 * k]), std::atan2(in[2 * k + 1], in[2 * k]),
                  1e-6);
    }
  }
}

TEST(YSpectralSplitterTest, PeaksAboveTheFirstSplitSpreadTheirLevelOverTheirSideLobes) {
  // Two bands split at -30 dB (upper edge -24 dB) over a floor at -60 dB. Every bin within 12
  // of a peak at or above the edge takes the louder of its own level and the peak's; a peak
  // below the edge, a bin with a louder neighbour and bins farther away keep their own. The
  // peaks sit at the ends, on both sides of the boundaries of sixteen bins and next to each
  // other, where a search that passes over the quiet bins could miss one.
  const int32_t n = 256;
  const int32_t bins = n / 2;
  YSpectralSplitterSettings settings = MakeSettings({0, n, 1, 1, 2, 0.75, 48000.0, {-30.0}, 1.0, 0.0, 0, 0.05, 0.01});
  settings.spreadPeaks = true;
  YSpectralSplitter splitter;
  splitter.Configure(settings);
  struct Frame {
    std::vector<std::pair<int32_t, double>> bins;  // bin, level in dB; the rest at -60 dB
  };
  const Frame frames[] = {
      {{{0, -10.0}, {15, -20.0}, {16, -24.0}, {31, -30.0}, {47, -12.0}, {48, -10.0}, {49, -11.0}, {80, -5.0},
        {81, -5.0}, {100, -40.0}, {127, -15.0}}},
      {{{3, -25.0}, {64, -50.0}}},  // nothing at or above the edge
      {{{126, -8.0}, {112, -23.9}, {113, -60.0}}},
  };
  for (const Frame& frame : frames) {
    std::vector<double> level(bins, -60.0);
    for (const auto& [k, db] : frame.bins) level[k] = db;
    std::vector<double> spread = level;
    for (int32_t k = 0; k < bins; ++k) {
      const bool peak = (k == 0 || level[k - 1] <= level[k]) && (k + 1 == bins || level[k + 1] <= level[k]);
      if (!peak || level[k] < -24.0) continue;
      for (int32_t j = std::max(k - 12, 0); j <= std::min(k + 12, bins - 1); ++j) spread[j] = std::max(spread[j], level[k]);
    }
    float* in = splitter.inputSpectra[0];
    for (int32_t k = 0; k < bins; ++k) {
      const double m = std::pow(10.0, level[k] / 20.0) * std::sqrt(static_cast<double>(n));
      in[2 * k] = static_cast<float>(m * 0.6);
      in[2 * k + 1] = static_cast<float>(m * 0.8);
    }
    splitter.OnFrame(splitter.inputSpectra.data, splitter.outputSpectra.data, n);
    for (int32_t k = 0; k < bins; ++k) {
      double shares[2];
      for (int32_t d = 0; d < 2; ++d) shares[d] = std::pow(10.0, splitter.bandTable.GainDb(d, spread[k]) / 20.0);
      for (int32_t d = 0; d < 2; ++d) {
        const float* out = splitter.outputSpectra[d * splitter.stride];
        const double gain = std::hypot(out[2 * k], out[2 * k + 1]) / std::hypot(in[2 * k], in[2 * k + 1]);
        EXPECT_NEAR(gain, shares[d] / (shares[0] + shares[1]), 1e-4) << "band " << d << ", bin " << k;
      }
    }
  }
}

TEST(YSpectralSplitterTest, TheBandsOfEveryBinAddUpToTheBin) {
  // Levels spread over the transitions of every split, in both kinds and with a tilt and
  // smoothing: whatever the shares, the bands sum back to the input spectrum.
  const SplitCase cases[] = {
      {0, 256, 1, 1, 2, 0.75, 48000.0, {-20.0}, 1.0, 0.0, 0, 0.05, 0.01},
      {0, 256, 2, 2, 3, 0.75, 48000.0, {-40.0, -15.0}, 0.3, 3.0, 5, 0.05, 0.01},
      {1, 128, 1, 1, 4, 0.75, 44100.0, {-0.9, -0.5, -0.1}, 2.0, 0.0, 0, 0.004, 0.002},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(ConfigText(c));
    YSpectralSplitter splitter;
    splitter.Configure(MakeSettings(c));
    std::mt19937 random(7);
    for (int32_t frame = 0; frame < 4; ++frame) {
      std::vector<std::vector<float>> in;
      std::vector<float*> spectra;
      for (int32_t ch = 0; ch < c.channels; ++ch) in.push_back(RandomSpectrum(c.n, -60.0, 0.0, random));
      for (auto& s : in) spectra.push_back(s.data());
      splitter.OnFrame(spectra.data(), splitter.outputSpectra.data, c.n);
      for (int32_t ch = 0; ch < c.channels; ++ch) {
        const std::vector<float>& x = in[static_cast<size_t>(ch)];
        for (int32_t i = 0; i < c.n; ++i) {
          double sum = 0;
          for (int32_t d = 0; d < c.bands; ++d) sum += splitter.outputSpectra[d * splitter.stride + ch][i];
          // Within float rounding of the bin's magnitude.
          const double bin = std::hypot(x[static_cast<size_t>(i & ~1)], x[static_cast<size_t>(i | 1)]);
          ASSERT_NEAR(sum, x[static_cast<size_t>(i)], 1e-5 * bin) << "frame " << frame << ", channel " << ch << ", value " << i;
        }
      }
    }
  }
}

// ---- frames against the reference ----

TEST(YSpectralSplitterTest, FramesMatchTheFloat64Reference) {
  // Output bins within 1e-5 of the input bin's magnitude. With smoothing the boxcar's running
  // sums carry float rounding of the loudest bins into the quiet ones, so a bin 80 dB below
  // its neighbours may be off by a few 1e-4 of its own magnitude; those cases bound the error
  // by 1e-5 of the frame's loudest bin.
  struct Case {
    SplitCase split;
    int32_t frames;
    bool relativeToLoudest;
  };
  const Case cases[] = {
      {{0, 256, 2, 3, 3, 0.75, 48000.0, {-40.0, -15.0}, 0.7, 3.0, 3, 0.05, 0.01}, 3, true},
      {{0, 128, 1, 1, 4, 0.875, 44100.0, {-60.0, -30.0, -10.0}, 2.0, 0.0, 0, 0.05, 0.01}, 2, false},
      {{0, 64, 1, 2, 2, 0.5, 96000.0, {-30.0}, 0.25, -4.5, 0, 0.05, 0.01}, 1, false},
      {{0, 128, 1, 1, 2, 0.75, 8000.0, {-30.0}, 1.0, 0.0, 8, 0.05, 0.01}, 1, true},
      // Transient mode: 12-frame rings (heap storage) and a release of 6 frames over a steady
      // start, a step up in every third bin, a drop, and frames whose bins wander by +-2 dB,
      // so that held levels decay through the split and small rises land between the bands.
      {{1, 64, 2, 2, 2, 0.75, 48000.0, {-20.0}, 1.0, 0.0, 0, 0.004, 0.002}, 80, false},
      // Rings of 7 frames inside the detector, a smoothed and tilted level, no release.
      {{1, 32, 1, 1, 3, 0.5, 44100.0, {-30.0, -8.0}, 0.5, 2.0, 3, 0.0029, 0.0}, 30, true},
  };
  for (const Case& c : cases) {
    const SplitCase& s = c.split;
    SCOPED_TRACE(ConfigText(s));
    const int32_t n = s.n;
    std::mt19937 random(static_cast<uint32_t>(n + s.bands));
    std::vector<std::vector<float>> steady;
    for (int32_t ch = 0; ch < s.channels; ++ch)
      steady.push_back(RandomSpectrum(n, -70.0, 0.0, random));
    std::vector<float> input;
    for (int32_t f = 0; f < c.frames; ++f) {
      for (int32_t ch = 0; ch < s.channels; ++ch) {
        std::vector<float> frame = steady[ch];
        if (f >= 20 && f < 35) {
          for (int32_t k = 0; k < n / 2; k += 3) frame[2 * k] *= 4.0f, frame[2 * k + 1] *= 4.0f;
        } else if (f >= 35 && f < 50) {
          for (float& v : frame) v *= 0.25f;
        } else if (s.mode == 0) {
          frame = RandomSpectrum(n, -80.0, 0.0, random);
        } else if (f >= 50) {
          std::uniform_real_distribution<float> wander(0.8f, 1.25f);
          for (int32_t k = 0; k < n / 2; ++k) {
            const float g = wander(random);
            frame[2 * k] *= g, frame[2 * k + 1] *= g;
          }
        }
        input.insert(input.end(), frame.begin(), frame.end());
      }
    }
    const std::vector<double> reference = RunReference("frames", s, input);
    ASSERT_EQ(reference.size(), static_cast<size_t>(c.frames) * s.bands * s.channels * n);

    YSpectralSplitter splitter;
    splitter.Configure(MakeSettings(s));
    ASSERT_EQ(splitter.stride, s.bands == 1 ? s.channels : std::max(s.channels, s.maximumChannels));
    std::vector<float*> spectra(static_cast<size_t>(s.channels));
    for (int32_t f = 0; f < c.frames; ++f) {
      std::vector<float> frame(input.begin() + static_cast<ptrdiff_t>(f) * s.channels * n,
                               input.begin() + static_cast<ptrdiff_t>(f + 1) * s.channels * n);
      for (int32_t ch = 0; ch < s.channels; ++ch) spectra[ch] = frame.data() + ch * n;
      splitter.OnFrame(spectra.data(), splitter.outputSpectra.data, n);
      for (int32_t ch = 0; ch < s.channels; ++ch) {
        const float* in = spectra[ch];
        float loudest = 0.0f;
        for (int32_t k = 0; k < n / 2; ++k)
          loudest = std::max(loudest, std::hypot(in[2 * k], in[2 * k + 1]));
        for (int32_t d = 0; d < s.bands; ++d) {
          const float* out = splitter.outputSpectra[d * splitter.stride + ch];
          const double* ref =
              reference.data() + ((static_cast<size_t>(f) * s.bands + d) * s.channels + ch) * n;
          for (int32_t k = 0; k < n / 2; ++k) {
            const double bound =
                1e-5 * (c.relativeToLoudest ? loudest : std::hypot(in[2 * k], in[2 * k + 1]));
            ASSERT_LE(std::hypot(out[2 * k] - ref[2 * k], out[2 * k + 1] - ref[2 * k + 1]), bound)
                << "frame " << f << ", band " << d << ", channel " << ch << ", bin " << k;
          }
        }
      }
    }
  }
}

// ---- the whole stream ----

struct StreamResult {
  std::vector<std::vector<std::vector<float>>> bands;  // band, channel, sample
};

StreamResult RunStream(YSpectralSplitter& splitter, const std::vector<std::vector<float>>& input,
                       const std::vector<int32_t>& blocks, int32_t bandCount) {
  const int32_t channels = static_cast<int32_t>(input.size());
  const size_t total = input[0].size();
  StreamResult result;
  result.bands.assign(static_cast<size_t>(bandCount),
                      std::vector<std::vector<float>>(channels, std::vector<float>(total, -9.0f)));
  std::vector<const float*> in(static_cast<size_t>(channels));
  std::vector<float*> out(static_cast<size_t>(channels));
  size_t at = 0;
  for (int32_t block : blocks) {
    for (int32_t c = 0; c < channels; ++c) in[c] = input[c].data() + at;
    for (int32_t d = 0; d < bandCount; ++d) {
      for (int32_t c = 0; c < channels; ++c) out[c] = result.bands[d][c].data() + at;
      splitter.Process(d, in.data(), out.data(), block);
    }
    at += static_cast<size_t>(block);
  }
  return result;
}

std::vector<int32_t> RandomBlocks(size_t total, uint32_t seed, int32_t largest) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> size(1, largest);
  std::vector<int32_t> blocks;
  for (size_t done = 0; done < total;) {
    const int32_t n = static_cast<int32_t>(std::min<size_t>(size(random), total - done));
    blocks.push_back(n);
    done += static_cast<size_t>(n);
  }
  return blocks;
}

TEST(YSpectralSplitterTest, OneBandReproducesTheInputDelayedByN) {
  const int32_t n = 512;
  YSpectralSplitter splitter;
  splitter.Configure(MakeSettings({0, n, 2, 3, 1, 0.875, 48000.0, {}, 1.0, 2.0, 5, 0.05, 0.01}));
  std::vector<std::vector<float>> input = {testutil::Noise<float>(6000, 1u),
                                           testutil::Noise<float>(6000, 2u)};
  const StreamResult r = RunStream(splitter, input, RandomBlocks(6000, 3u, 2000), 1);
  EXPECT_EQ(splitter.GetLatency(), n);
  for (int32_t c = 0; c < 2; ++c) {
    for (size_t t = 0; t < 6000; ++t) {
      // The polar round trip adds a few float steps to the STFT's own error.
      ASSERT_NEAR(r.bands[0][c][t], t < n ? 0.0f : input[c][t - n], 2e-6) << c << " " << t;
    }
  }
}

// Two channels of a steady tone that meets a burst of noise at 5000 and a louder tone from
// 8000 on, with a little noise throughout in level mode.
std::vector<std::vector<float>> ToneAndBurst(const SplitCase& s, size_t total) {
  std::vector<std::vector<float>> input(2, std::vector<float>(total));
  const std::vector<float> noise = testutil::Noise<float>(total, 77u);
  for (int32_t c = 0; c < 2; ++c) {
    for (size_t t = 0; t < total; ++t) {
      const double phase = 2.0 * std::numbers::pi * static_cast<double>(t) / s.rate;
      double v = 0.3 * std::sin(phase * (700.0 + 300.0 * c));
      if (t >= 5000 && t < 5600) v += 0.5 * noise[t];
      if (t >= 8000) v += 0.6 * std::sin(phase * 3100.0);
      if (s.mode == 0) v += 0.05 * noise[(t * 7 + c) % total];
      input[c][t] = static_cast<float>(v);
    }
  }
  return input;
}

// Band 0 into the very arrays of the input (as a host hands a module one buffer for its input
// and its first output), the other bands into their own: every stream as with arrays of their
// own throughout, bit for bit, in both kinds of split and with one channel or two.
TEST(YSpectralSplitterTest, BandZeroInTheInputsArraysGivesTheSameStreams) {
  const SplitCase cases[] = {
      {0, 256, 2, 3, 3, 0.75, 48000.0, {-45.0, -25.0}, 0.8, 1.5, 2, 0.05, 0.01},
      {1, 256, 2, 2, 2, 0.875, 44100.0, {-30.0}, 1.0, 0.0, 0, 0.02, 0.005},
      {1, 128, 1, 1, 2, 0.75, 48000.0, {-20.0}, 1.0, 0.0, 0, 0.02, 0.005},
  };
  const size_t total = 5000;
  for (const SplitCase& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", " + std::to_string(c.bands) + " bands, " +
                 std::to_string(c.channels) + " channels");
    std::vector<std::vector<float>> input;
    for (int32_t ch = 0; ch < c.channels; ++ch) input.push_back(testutil::Noise<float>(total, 90u + ch, 0.3));
    const std::vector<int32_t> blocks = RandomBlocks(total, 12u, 700);
    YSpectralSplitter apart;
    apart.Configure(MakeSettings(c));
    const StreamResult expected = RunStream(apart, input, blocks, c.bands);
    YSpectralSplitter inPlace;
    inPlace.Configure(MakeSettings(c));
    std::vector<std::vector<float>> shared = input;
    std::vector<std::vector<std::vector<float>>> others(
        static_cast<size_t>(c.bands), std::vector<std::vector<float>>(c.channels, std::vector<float>(total, -9.0f)));
    std::vector<const float*> in(static_cast<size_t>(c.channels));
    std::vector<float*> out(static_cast<size_t>(c.channels));
    size_t at = 0;
    for (int32_t block : blocks) {
      for (int32_t ch = 0; ch < c.channels; ++ch) in[ch] = shared[ch].data() + at;
      for (int32_t d = 0; d < c.bands; ++d) {
        for (int32_t ch = 0; ch < c.channels; ++ch) {
          out[ch] = d == 0 ? shared[ch].data() + at : others[d][ch].data() + at;
        }
        inPlace.Process(d, in.data(), out.data(), block);
      }
      at += static_cast<size_t>(block);
    }
    for (int32_t ch = 0; ch < c.channels; ++ch) {
      EXPECT_EQ(shared[ch], expected.bands[0][ch]) << "band 0, channel " << ch;
      for (int32_t d = 1; d < c.bands; ++d) EXPECT_EQ(others[d][ch], expected.bands[d][ch]) << "band " << d;
    }

    // All bands in one call, band 0 again in the inputs' arrays, the buses a stride of three
    // apart as a module's are: the same streams. Two buses that overlap are refused.
    YSpectralSplitter atOnce;
    atOnce.Configure(MakeSettings(c));
    shared = input;
    for (auto& band : others) {
      for (auto& channel : band) std::fill(channel.begin(), channel.end(), -9.0f);
    }
    constexpr int32_t kBusStride = 3;
    std::vector<float*> buses(static_cast<size_t>(c.bands * kBusStride), nullptr);
    at = 0;
    for (int32_t block : blocks) {
      for (int32_t ch = 0; ch < c.channels; ++ch) in[ch] = shared[ch].data() + at;
      for (int32_t d = 0; d < c.bands; ++d) {
        for (int32_t ch = 0; ch < c.channels; ++ch) {
          buses[d * kBusStride + ch] = d == 0 ? shared[ch].data() + at : others[d][ch].data() + at;
        }
      }
      ASSERT_TRUE(atOnce.ProcessBands(in.data(), buses.data(), kBusStride, block));
      at += static_cast<size_t>(block);
    }
    for (int32_t ch = 0; ch < c.channels; ++ch) {
      EXPECT_EQ(shared[ch], expected.bands[0][ch]) << "at once, band 0, channel " << ch;
      for (int32_t d = 1; d < c.bands; ++d) {
        EXPECT_EQ(others[d][ch], expected.bands[d][ch]) << "at once, band " << d;
      }
    }
    buses[kBusStride] = buses[0] + 1;
    EXPECT_FALSE(atOnce.ProcessBands(in.data(), buses.data(), kBusStride, 2));
  }
}

TEST(YSpectralSplitterTest, BandStreamsMatchTheFloat64Reference) {
  // Every band of every channel within 1e-5 absolute (signals up to about 1) of numpy's whole
  // process, block sizes uneven. Level mode over noise and tones; transient mode over a steady
  // tone that meets a burst of noise and then a louder tone.
  const SplitCase cases[] = {
      {0, 256, 2, 3, 3, 0.75, 48000.0, {-45.0, -25.0}, 0.8, 1.5, 2, 0.05, 0.01},
      {1, 256, 2, 2, 2, 0.875, 44100.0, {-30.0}, 1.0, 0.0, 0, 0.02, 0.005},
  };
  const size_t total = 12000;
  for (const SplitCase& s : cases) {
    SCOPED_TRACE(ConfigText(s));
    const std::vector<std::vector<float>> input = ToneAndBurst(s, total);
    std::vector<float> flat;
    for (const auto& channel : input) flat.insert(flat.end(), channel.begin(), channel.end());
    const std::vector<double> reference = RunReference("stream", s, flat);
    ASSERT_EQ(reference.size(), static_cast<size_t>(s.bands) * 2 * total);

    YSpectralSplitter splitter;
    splitter.Configure(MakeSettings(s));
    const StreamResult r = RunStream(splitter, input, RandomBlocks(total, 12u, 1500), s.bands);
    for (int32_t d = 0; d < s.bands; ++d) {
      for (int32_t c = 0; c < 2; ++c) {
        const double* ref = reference.data() + (static_cast<size_t>(d) * 2 + c) * total;
        for (size_t t = 0; t < total; ++t) {
          ASSERT_NEAR(r.bands[d][c][t], ref[t], 1e-5)
              << "band " << d << ", channel " << c << ", sample " << t;
        }
      }
    }
    if (s.mode == 1) {
      // The steady tone lies in the lowest band; the burst's onset reaches the upper band.
      double steadyUpper = 0.0, burstUpper = 0.0;
      for (size_t t = 3000; t < 4500; ++t)
        steadyUpper = std::max(steadyUpper, std::abs(double(r.bands[1][0][t])));
      for (size_t t = 5000 + size_t(s.n); t < 5300 + size_t(s.n); ++t)
        burstUpper = std::max(burstUpper, std::abs(double(r.bands[1][0][t])));
      EXPECT_LT(steadyUpper, 1e-3);
      EXPECT_GT(burstUpper, 0.05);
    }
  }
}

// Bands left out of the synthesis for some blocks (silentGroups) and brought back: a band's
// sample is the full synthesis's bit for bit wherever every block of the N samples before it
// synthesised the band, exactly 0 wherever none did, and finite in between; the other bands
// and the transient measure go on as if nothing paused.
TEST(YSpectralSplitterTest, ABandLeftOutComesBackAsTheFullSynthesisAfterN) {
  constexpr int32_t kBlock = 256;
  constexpr int32_t kBlocks = 60;
  const SplitCase cases[] = {
      {0, 512, 2, 2, 3, 0.75, 48000.0, {-45.0, -25.0}, 0.8, 1.5, 2, 0.05, 0.01},
      {1, 1024, 2, 2, 2, 0.875, 48000.0, {-30.0}, 1.0, 0.0, 0, 0.02, 0.005},
  };
  // Per block, the bands left out: band 1 for a stretch longer than N, band 0 (which runs the
  // frames) for one shorter than N inside it, and band 1 again for a single block.
  auto silent = [](int32_t block) -> uint64_t {
    uint64_t mask = 0;
    if (block >= 10 && block < 30) mask |= 2;
    if (block >= 14 && block < 16) mask |= 1;
    if (block == 40) mask |= 2;
    return mask;
  };
  const size_t total = static_cast<size_t>(kBlock) * kBlocks;
  for (const SplitCase& s : cases) {
    SCOPED_TRACE(ConfigText(s));
    const std::vector<std::vector<float>> input = ToneAndBurst(s, total);
    YSpectralSplitter full, pausing;
    full.Configure(MakeSettings(s));
    pausing.Configure(MakeSettings(s));
    const std::vector<int32_t> blocks(kBlocks, kBlock);
    const StreamResult expected = RunStream(full, input, blocks, s.bands);
    StreamResult got;
    got.bands.assign(static_cast<size_t>(s.bands), std::vector<std::vector<float>>(2, std::vector<float>(total)));
    for (int32_t b = 0; b < kBlocks; ++b) {
      pausing.silentGroups = silent(b);
      const size_t at = static_cast<size_t>(b) * kBlock;
      const float* in[2] = {input[0].data() + at, input[1].data() + at};
      for (int32_t d = 0; d < s.bands; ++d) {
        float* out[2] = {got.bands[d][0].data() + at, got.bands[d][1].data() + at};
        pausing.Process(d, in, out, kBlock);
      }
    }
    int64_t exact = 0, quiet = 0;
    for (int32_t d = 0; d < s.bands; ++d) {
      for (size_t t = 0; t < total; ++t) {
        // The blocks that hold the N samples before t (none before the stream began).
        bool all = true, none = t >= static_cast<size_t>(s.n);
        const size_t from = t >= static_cast<size_t>(s.n) ? t - s.n : 0;
        for (size_t u = from / kBlock; t > 0 && u <= (t - 1) / kBlock; ++u) {
          const bool left = ((silent(static_cast<int32_t>(u)) >> d) & 1) != 0;
          all = all && !left;
          none = none && left;
        }
        for (int32_t c = 0; c < 2; ++c) {
          const float v = got.bands[d][c][t];
          ASSERT_TRUE(std::isfinite(v)) << "band " << d << ", sample " << t;
          if (all) {
            ASSERT_EQ(v, expected.bands[d][c][t]) << "band " << d << ", channel " << c << ", sample " << t;
            ++exact;
          } else if (none) {
            ASSERT_EQ(v, 0.0f) << "band " << d << ", channel " << c << ", sample " << t;
            ++quiet;
          }
        }
      }
    }
    // Both rules met many samples (the pauses are long enough for each).
    EXPECT_GT(exact, 0);
    EXPECT_GT(quiet, 0);
  }
}

// ---- set-up ----

TEST(YSpectralSplitterTest, ConfigureKeepsDetectorsAndHistoryWhileSizesHold) {
  const SplitCase base{1, 64, 2, 2, 2, 0.75, 48000.0, {-20.0}, 1.0, 0.0, 0, 0.004, 0.01};
  YSpectralSplitter splitter;
  splitter.Configure(MakeSettings(base));
  ASSERT_EQ(splitter.detectors.count, 2);
  ASSERT_EQ(splitter.detectors[0]->binCount, 32);
  YBinTransientBank* first = splitter.detectors[1];
  EXPECT_DOUBLE_EQ(first->frameRate, 48000.0 / 16);
  EXPECT_DOUBLE_EQ(first->rateFactor, 3000.0 / 44100.0);
  EXPECT_EQ(first->length, 12);
  EXPECT_EQ(first->window.count, 12 * 32);
  EXPECT_DOUBLE_EQ(first->reciprocalLength, 1.0 / 12);
  EXPECT_DOUBLE_EQ(first->decay, std::exp(-1.0 / 30.0));
  EXPECT_NEAR(YBinTransientBank::Threshold(0.05), 0.0039149, 1e-7);
  EXPECT_DOUBLE_EQ(first->threshold, YBinTransientBank::Threshold(0.004));

  std::mt19937 random(1u);
  std::vector<float> a = RandomSpectrum(64, -40.0, 0.0, random),
                     b = RandomSpectrum(64, -40.0, 0.0, random);
  float* spectra[2] = {a.data(), b.data()};
  for (int32_t f = 0; f < 5; ++f) splitter.OnFrame(spectra, splitter.outputSpectra.data, 64);
  const double sum = first->sum[5];
  ASSERT_GT(sum, 0.0);
  EXPECT_EQ(first->position, 5);

  // A new release keeps the ring (same length); a new time that changes the length clears it.
  SplitCase changed = base;
  changed.release = 0.05;
  splitter.Configure(MakeSettings(changed));
  EXPECT_EQ(splitter.detectors[1], first);
  EXPECT_EQ(first->sum[5], sum);
  EXPECT_DOUBLE_EQ(first->decay, std::exp(-1.0 / 150.0));
  changed.time = 0.01;
  splitter.Configure(MakeSettings(changed));
  EXPECT_EQ(first->length, 30);
  EXPECT_EQ(first->sum[5], 0.0);
  EXPECT_EQ(first->position, 0);

  for (int32_t f = 0; f < 3; ++f) splitter.OnFrame(spectra, splitter.outputSpectra.data, 64);
  ASSERT_GT(first->held[5], 0.0);
  splitter.ResetAll();
  EXPECT_EQ(first->sum[5], 0.0);
  EXPECT_EQ(first->held[5], 0.0);
  EXPECT_EQ(first->position, 0);
  EXPECT_TRUE(
      std::all_of(first->window.begin(), first->window.end(), [](float v) { return v == 0.0f; }));

  // Fewer channels destroy lists, a larger N adds detectors, N < 2 leaves none.
  changed.channels = 1;
  changed.n = 128;
  splitter.Configure(MakeSettings(changed));
  EXPECT_EQ(splitter.detectors.count, 1);
  EXPECT_EQ(splitter.detectors[0]->binCount, 64);
  changed.n = 1;
  splitter.Configure(MakeSettings(changed));
  EXPECT_EQ(splitter.detectors[0]->binCount, 0);
  changed.mode = 0;  // level mode leaves the lists alone
  changed.n = 64;
  splitter.Configure(MakeSettings(changed));
  EXPECT_EQ(splitter.detectors[0]->binCount, 0);
  EXPECT_EQ(splitter.settings.mode, 0);
  EXPECT_EQ(splitter.settings.splitLevels.count, 1);
}

// A bank set up again after frames at new sizes measures as one set up fresh at those sizes,
// and a large ring made ready stays out of the resident memory until its first frame.
TEST(YBinTransientBankTest, ASetUpAgainAfterFramesMeasuresAsAFreshBank) {
  struct Sizes {
    int32_t bins;
    double time;
  };
  struct Case {
    Sizes before, after;
  };
  const double frames = 48000.0 / 256;
  std::mt19937 random(5u);
  std::uniform_real_distribution<float> level(0.0f, 2.0f);
  for (const Case& c : {Case{{32, 0.05}, {32, 0.2}}, Case{{32, 0.05}, {64, 0.05}},
                        Case{{64, 0.2}, {16, 0.01}}, Case{{1024, 0.3}, {2048, 0.5}}}) {
    SCOPED_TRACE(std::to_string(c.after.bins) + " bins, " + std::to_string(c.after.time) + " s");
    YBinTransientBank used, fresh;
    used.Setup(c.before.bins, c.before.time, 0.05, frames);
    std::vector<float> frame(static_cast<size_t>(c.before.bins));
    for (int32_t f = 0; f < 9; ++f) {
      for (float& v : frame) v = level(random);
      used.Process(frame.data());
    }
    used.Setup(c.after.bins, c.after.time, 0.05, frames);
    fresh.Setup(c.after.bins, c.after.time, 0.05, frames);
    const std::size_t ring = static_cast<std::size_t>(fresh.window.count) * sizeof(float);
    if (ring >= (std::size_t{1} << 16)) EXPECT_EQ(ResidentPages(fresh.window.data, ring), 0);
    ASSERT_EQ(used.window.count, fresh.window.count);
    EXPECT_EQ(used.position, 0);
    frame.resize(static_cast<size_t>(c.after.bins));
    for (int32_t f = 0; f < 2 * fresh.length + 3; ++f) {
      for (float& v : frame) v = level(random);
      std::vector<float> a = frame, b = frame;
      used.Process(a.data());
      fresh.Process(b.data());
      ASSERT_EQ(a, b) << f;
    }
  }
}

TEST(YFrameHistoryTest, RowsFollowTheLayout) {
  YFrameHistory history;
  history.SetLayout(3, 2, 4, 100);
  ASSERT_EQ(history.rows.count, 12);
  EXPECT_EQ(history.realRows, 6);
  EXPECT_EQ(history.allocatedRowLength, 100);
  for (int32_t g = 0; g < 3; ++g) {
    for (int32_t r = 0; r < 4; ++r) {
      EXPECT_EQ(history.GetRow(g * 4 + r), r < 2 ? history.block + (g * 2 + r) * 100 : nullptr);
    }
  }
  float* block = history.block;
  history.SetLayout(3, 2, 4, 60);  // shorter rows fit the block
  EXPECT_EQ(history.block, block);
  EXPECT_EQ(history.rowLength, 60);
  EXPECT_EQ(history.GetRow(5), block + 3 * 60);
  history.SetLayout(3, 2, 4, 101);  // longer rows do not
  EXPECT_EQ(history.allocatedRowLength, 101);
  EXPECT_EQ(history.GetRow(4), history.block + 2 * 101);
  history.SetSize(5, 10);
  EXPECT_EQ(history.groups, 1);
  EXPECT_EQ(history.stride, 5);
  EXPECT_EQ(history.realRows, 5);
  EXPECT_EQ(history.GetRow(4), history.block + 40);
  EXPECT_EQ(history.GetRow(5), nullptr);
  history.SetLayout(2, 3, 1, 8);  // a stride below the rows is raised to them
  EXPECT_EQ(history.stride, 3);
  history.Free();
  EXPECT_EQ(history.block, nullptr);
  EXPECT_EQ(history.rows.count, 0);
  EXPECT_EQ(history.realRows + history.rowLength + history.groups + history.rowsPerGroup +
                history.stride + history.allocatedRowLength,
            0);
}

TEST(YSpectralSplitterTest, BadInputAndOddCallsGiveSilenceNotNaNForGood) {
  // A NaN and an infinity at the input of the transient splitter: the detectors stay finite
  // and the bands are clean again once the frames have passed them.
  const int32_t n = 128;
  YSpectralSplitter splitter;
  splitter.Configure(
      MakeSettings({1, n, 1, 1, 2, 0.75, 48000.0, {-30.0}, 1.0, 0.0, 2, 0.02, 0.02}));
  std::vector<std::vector<float>> input = {testutil::Noise<float>(8000, 4u)};
  input[0][1000] = std::numeric_limits<float>::quiet_NaN();
  input[0][1001] = std::numeric_limits<float>::infinity();
  const StreamResult r = RunStream(splitter, input, RandomBlocks(8000, 1u, 500), 2);
  const YBinTransientBank& bank = *splitter.detectors[0];
  for (int32_t k = 0; k < bank.binCount; ++k) {
    ASSERT_TRUE(std::isfinite(bank.sum[k]) && std::isfinite(bank.held[k])) << k;
  }
  for (size_t t = 1001 + 2 * n; t < 8000; ++t) {
    ASSERT_TRUE(std::isfinite(r.bands[0][0][t]) && std::isfinite(r.bands[1][0][t])) << t;
  }
  // The bands still add up to a signal of the input's size.
  double peak = 0.0;
  for (size_t t = 4000; t < 8000; ++t)
    peak = std::max(peak, std::abs(double(r.bands[0][0][t]) + r.bands[1][0][t]));
  EXPECT_GT(peak, 0.3);
  EXPECT_LT(peak, 3.0);

  // A band outside the table, samples beyond what band 0 produced, and no bands at all.
  std::vector<float> out(300, 4.0f);
  float* outs[1] = {out.data()};
  const float* ins[1] = {input[0].data()};
  splitter.Process(0, ins, outs, 100);
  splitter.Process(2, ins, outs, 100);
  EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 100, [](float v) { return v == 0.0f; }));
  std::fill(out.begin(), out.end(), 4.0f);
  splitter.Process(1, ins, outs, 300);
  EXPECT_TRUE(std::all_of(out.begin() + 100, out.end(), [](float v) { return v == 0.0f; }));
  splitter.Process(-1, ins, nullptr, 300);

  YSpectralSplitter empty;  // the owners' defaults: no bands yet
  empty.Configure(YSpectralSplitterSettings{});
  std::fill(out.begin(), out.end(), 4.0f);
  empty.Process(0, ins, outs, 300);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

}  // namespace
