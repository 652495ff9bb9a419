#include "algorithm/yalgorithmcrossover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "algorithm/algorithm_test_util.h"
#include "dsp/yblockmath.h"
#include "heap_watch.h"
#include "noise.h"
#include "reference_script.h"

namespace {

YAlgorithmSettings AtRate(double rate) {
  YAlgorithmSettings s;
  s.SampleRate = rate;
  return s;
}

std::string Bands(const std::string& kind, int32_t n, bool onlyFirst = false) {
  std::string text = kind + "[s";
  for (int32_t i = 1; i < n; ++i) text += onlyFirst ? ";lc(0)" : ";s";
  return text + "]";
}

TEST(AlgorithmCrossover, BandsSumFlatAndMatchLinkwitzRiley) {
  const struct {
    const char* parameters;
    int32_t sections;  // Butterworth sections of the band paths; 0: not Linkwitz-Riley
    double flatWithin;
  } cases[] = {{"6;1000", 0, 1e-4},  {"24;1000", 1, 1e-4},  {"48;1000", 2, 1e-4},
               {"120;1000", 5, 1e-4}, {"12;1000", 0, 0.5}};
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    for (const auto& c : cases) {
      // The sum of five bands, and the lowest of two bands alone.
      {
        const int32_t n = 5;
        const std::string kind = std::string("cross(") + c.parameters + ")";
        testutil::Owner all(Bands(kind, n).c_str(), AtRate(rate));
        testutil::Owner low(Bands(kind, 2, true).c_str(), AtRate(rate));
        const std::vector<float> x = testutil::Impulse(1 << 14);
        const std::vector<float> sum = all.Run(x, 1000);
        const std::vector<float> band0 = low.Run(x, 1000);
        const std::vector<double> r = testutil::RunReferenceOnArrays<float>(
            "crossover_bands.py", {sum, band0},
            {testutil::Number(rate), "1000", std::to_string(c.sections)});
        ASSERT_EQ(r.size(), 2u);
        EXPECT_LT(r[0], c.flatWithin) << kind << " " << n << " bands at " << rate;
        EXPECT_LT(r[1], 0.01) << kind << " at " << rate;
      }
    }
  }
}

TEST(AlgorithmCrossover, FirstOrderBandsSumToTheInputAndANewBandCountClearsTheStates) {
  YCrossoverFilterBank bank;
  const double split[1] = {1000};
  bank.Setup(2, split, 48000, 1);
  YCrossoverBand record;
  std::vector<double> x(512), low(512), high(512);
  for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.05 * i * i) * 0.7;
  bank.ProcessBand(record, 0, x.data(), low.data(), 512);
  bank.ProcessBand(record, 1, x.data(), high.data(), 512);
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(low[i] + high[i], x[i], 1e-12) << i;
  // Laid out for three bands with signal in the states, then for four: all zero.
  const double splits[3] = {300, 1000, 4000};
  bank.Setup(3, splits, 48000, 4);
  std::vector<double> out(512);
  for (int32_t v = 0; v < 3; ++v) bank.ProcessBand(record, v, x.data(), out.data(), 512);
  record.SetBandCount(4);
  ASSERT_EQ(record.states.count, 64);
  const YBiquadState zero{};
  for (const YCrossoverBand::CascadeState& state : record.states) {
    for (const YBiquadState& stage : state.stage) EXPECT_EQ(std::memcmp(&stage, &zero, sizeof stage), 0);
  }
}

TEST(AlgorithmCrossover, TwoBandsSumToTheAllPassOfAnUnsplitChannel) {
  YCrossoverFilterBank bank;
  const double split[1] = {700};
  bank.Setup(2, split, 44100, 3);
  YCrossoverBand bands, unsplit;
  std::vector<double> x(700), low(700), high(700), passed(700);
  for (size_t i = 0; i < x.size(); ++i) x[i] = std::cos(0.002 * i * i);
  bank.ProcessBand(bands, 0, x.data(), low.data(), 700);
  bank.ProcessBand(bands, 1, x.data(), high.data(), 700);
  bank.ProcessAllPass(unsplit, 0, x.data(), passed.data(), 700);
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(low[i] + high[i], passed[i], 1e-5) << i;  // to the coefficients' precision
}

TEST(AlgorithmCrossover, SplitsStayBelowNyquistAtLowRates) {
  // 32 bands filled up to 20 kHz, and a split given at 20 kHz, at rates below 40 kHz.
  std::string many = "cross(48)[s";
  for (int32_t i = 1; i < 32; ++i) many += ";s";
  many += "]";
  for (double rate : {8000.0, 22050.0, 32000.0}) {
    for (const std::string& text : {many, std::string("cross(24;20000)[s;s]"),
                                    std::string("crosslp(24;64;20000)[s;s]")}) {
      testutil::Owner owner(text.c_str(), AtRate(rate));
      const std::vector<float> y = owner.Run(testutil::Noise<float>(20000, 3), 1024);
      double energy = 0;
      for (float v : y) energy += double{v} * v;
      EXPECT_TRUE(std::isfinite(energy) && energy < 1e6) << text << " at " << rate;
    }
  }
}

TEST(AlgorithmCrossover, ParametersAndFilledFrequencies) {
  const struct {
    const char* text;
    int32_t slope;
    double split0, split1;
  } cases[] = {{"cross[s;s]", 24, 632.4555320336759, -1},
               {"cross(24;100)[s;s;s]", 24, 100, 1414.213562373095},
               {"cross(5;10;30000)[s;s;s]", 6, 20, 20000},
               {"cross(200)[s;s]", 120, 632.4555320336759, -1},
               {"crosslp(5)[s;s]", 12, 632.4555320336759, -1}};
  for (const auto& c : cases) {
    testutil::Owner owner(c.text, AtRate(48000));
    auto* cross = dynamic_cast<YAlgorithmCrossover*>(owner.root.get());
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(cross->Slope, c.slope) << c.text;
    EXPECT_NEAR(cross->SplitFrequencies[0], c.split0, 1e-9) << c.text;
    EXPECT_NEAR(cross->SplitFrequencies[1], c.split1, 1e-9) << c.text;
  }
  // One child runs unfiltered, none copies.
  const std::vector<float> x = testutil::Noise<float>(100, 2);
  testutil::Owner one("cross[d(1)]", AtRate(1000));
  EXPECT_EQ(one.Run(x, 100)[1], x[0]);
  testutil::Owner none("cross", AtRate(1000));
  EXPECT_EQ(none.Run(x, 100), x);
}

TEST(AlgorithmCrossoverLP, LatencyAndBandsAsDelayedConvolutions) {
  const struct {
    double rate;
    int32_t kernel;
  } rates[] = {{48000, 512}, {44100, 512}, {96000, 1024}};
  for (const auto& r : rates) {
    testutil::Owner owner("crosslp[s;lc(0)]", AtRate(r.rate));
    auto* cross = dynamic_cast<YAlgorithmCrossover*>(owner.root.get());
    ASSERT_EQ(cross->firBank.filters[0]->kernelLength, r.kernel);
    EXPECT_EQ(cross->GetLatency(0), r.kernel * 3 / 2) << r.rate;
  }
  testutil::Owner owner("crosslp[s;lc(0)]", AtRate(48000));
  auto* cross = dynamic_cast<YAlgorithmCrossover*>(owner.root.get());
  const YDoubleFFTFilter& filter = *cross->firBank.filters[0];
  // A symmetric kernel around K/2.
  for (int32_t k = 1; k < 256; ++k) {
    ASSERT_NEAR(filter.kernel[256 + k], filter.kernel[256 - k], 1e-12) << k;
  }
  const std::vector<float> x = testutil::Noise<float>(6000, 4);
  std::vector<float> h(filter.kernel.data, filter.kernel.data + 512);
  const std::vector<double> reference = testutil::RunReferenceOnArrays<float>("convolve.py", {x, h});
  for (int32_t block : {100, 6000}) {
    owner.root->Reset();
    owner.Configure(true);
    const std::vector<float> y = owner.Run(x, block, 0, block == 100);
    for (int32_t i = 0; i < 512; ++i) ASSERT_EQ(y[i], 0.0f) << i;
    for (size_t i = 512; i < y.size(); ++i) {
      ASSERT_NEAR(y[i], reference[i - 512], 1e-5) << i;
    }
  }
  // The kernels of the bands sum to about a unit impulse at K/2.
  testutil::Owner both("crosslp(48)[s;s;s]", AtRate(48000));
  const std::vector<float> sum = both.Run(testutil::Impulse(2048), 2048);
  for (size_t i = 0; i < sum.size(); ++i) EXPECT_NEAR(sum[i], i == 768 ? 1.0f : 0.0f, 2e-3) << i;
}

// A filter state's ring and tail take one hop each (their aligned blocks cost a few bytes
// more), and blocks of any length up to a chunk, also from a reset in mid-stream, then take
// nothing more.
TEST(AlgorithmCrossover, FilterStateHoldsTwoHopsAndBlocksTakeNoMore) {
  for (int32_t kernel : {513, 4097, 32769}) {
    YDoubleFFTFilter filter;
    filter.SetKernelLength(kernel);
    filter.kernel.data[kernel / 2] = 1.0;
    filter.PrepareKernel();
    const int64_t hop = filter.fftSize / 2;
    YDoubleFFTFilterState state;
    const int64_t before = HeapBytesInUse();
    filter.PrepareState(state);
    const int64_t held = HeapBytesInUse() - before;
    EXPECT_LE(held, static_cast<int64_t>(sizeof(double)) * 2 * hop + 2 * 64) << kernel;
    std::vector<double> x(kAlgorithmChunk, 1.0), y(kAlgorithmChunk);
#if defined(OMBRIVOX_ALLOCATION_HOOKS)
    ASSERT_TRUE(HeapWatch::Install());
    const int64_t start = HeapWatch::allocations.load();
    HeapWatch::watching = true;
#endif
    for (int32_t round = 0; round < 2; ++round) {
      for (int32_t n : {kAlgorithmChunk, 1, kAlgorithmChunk - 1, 7, kAlgorithmChunk, kAlgorithmChunk}) {
        for (int32_t repeat = 0; repeat < 40; ++repeat) filter.Process(state, x.data(), y.data(), n);
      }
      state.Clear();
    }
#if defined(OMBRIVOX_ALLOCATION_HOOKS)
    HeapWatch::watching = false;
    EXPECT_EQ(HeapWatch::allocations.load() - start, 0) << kernel;
#endif
    // The unit impulse at the kernel's middle: the input returns after the filter's latency.
    EXPECT_NEAR(y[kAlgorithmChunk - 1], 1.0, 1e-9) << kernel;
  }
}

// A filter gives the same samples however its input is cut into blocks, and in place, as the
// hop ring hands the previous hop's output out while the input takes its places.
TEST(AlgorithmCrossover, FilterOutputDoesNotDependOnTheBlocks) {
  YDoubleFFTFilter filter;
  filter.SetKernelLength(513);
  const std::vector<float> taps = testutil::Noise<float>(513, 7);
  for (int32_t i = 0; i < 513; ++i) filter.kernel.data[i] = taps[static_cast<size_t>(i)];
  filter.PrepareKernel();
  const int32_t hop = filter.fftSize / 2;
  const std::vector<float> noise = testutil::Noise<float>(6 * hop + 77, 3);
  const std::vector<double> x(noise.begin(), noise.end());
  auto run = [&](const std::vector<int32_t>& blocks, bool inPlace) {
    YDoubleFFTFilterState state;
    filter.PrepareState(state);
    std::vector<double> y(x.size());
    size_t at = 0;
    for (size_t b = 0; at < x.size(); ++b) {
      const int32_t n = std::min<int32_t>(blocks[b % blocks.size()], static_cast<int32_t>(x.size() - at));
      if (inPlace) {
        std::copy(x.begin() + static_cast<std::ptrdiff_t>(at), x.begin() + static_cast<std::ptrdiff_t>(at + n),
                  y.begin() + static_cast<std::ptrdiff_t>(at));
        filter.Process(state, y.data() + at, y.data() + at, n);
      } else {
        filter.Process(state, x.data() + at, y.data() + at, n);
      }
      at += static_cast<size_t>(n);
    }
    return y;
  };
  const std::vector<double> whole = run({static_cast<int32_t>(x.size())}, false);
  for (int32_t i = 0; i < hop; ++i) ASSERT_EQ(whole[static_cast<size_t>(i)], 0.0) << i;
  const struct {
    std::vector<int32_t> blocks;
    bool inPlace;
  } cases[] = {{{1}, false}, {{hop}, false}, {{hop - 1, 2}, false}, {{7, 1024, hop + 1}, false},
               {{100}, true}, {{hop + 3}, true}};
  for (const auto& c : cases) {
    const std::vector<double> y = run(c.blocks, c.inPlace);
    EXPECT_EQ(std::memcmp(y.data(), whole.data(), y.size() * sizeof(double)), 0)
        << c.blocks[0] << (c.inPlace ? " in place" : "");
  }
}

// Filters of the same taps hold one spectrum, also in two crossovers; the bands of one
// crossover transform in one block.
TEST(AlgorithmCrossover, FiltersOfTheSameTapsShareTheirSpectrum) {
  testutil::Owner first("crosslp(48)[s;s;s]", AtRate(48000));
  testutil::Owner second("crosslp(48)[s;s;s]", AtRate(48000));
  testutil::Owner other("crosslp(48)[s;s;s]", AtRate(44100));
  const auto bank = [](testutil::Owner& owner) -> YLinearPhaseFilterBank& {
    return dynamic_cast<YAlgorithmCrossover*>(owner.root.get())->firBank;
  };
  ASSERT_EQ(bank(first).filters.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(bank(first).filters[i]->spectrum, bank(second).filters[i]->spectrum) << i;
    EXPECT_NE(bank(first).filters[i]->spectrum, bank(other).filters[i]->spectrum) << i;
    EXPECT_EQ(bank(first).filters[i]->scratch, bank(first).scratch) << i;
  }
  EXPECT_NE(bank(first).filters[0]->spectrum, bank(first).filters[1]->spectrum);
  EXPECT_NE(bank(first).scratch, bank(second).scratch);
}

// The overlap-add of a filter's hops as its first form ran it: the hop in a zero-padded block,
// the transform, the product kernel and the inverse in place.
class PlainConvolution {
 public:
  explicit PlainConvolution(const YDoubleFFTFilter& filter)
      : hop(filter.fftSize / 2), spectrum(filter.spectrum->values.data), ring(hop), tail(hop) {
    block.SetCapacity(2 * hop);
    block.count = 2 * hop;
    fft.SetSize(2 * hop);
  }
  void Clear() {
    std::fill(ring.begin(), ring.end(), 0.0);
    std::fill(tail.begin(), tail.end(), 0.0);
    position = 0;
  }
  double Next(double x) {
    const double y = ring[static_cast<size_t>(position)];
    ring[static_cast<size_t>(position)] = x;
    if (++position < hop) return y;
    position = 0;
    std::copy(ring.begin(), ring.end(), block.data);
    std::fill(block.data + hop, block.data + 2 * hop, 0.0);
    fft.Forward(block.data);
    MultiplyPackedSpectraDouble(block.data, spectrum, hop);
    fft.Inverse(block.data);
    for (int32_t i = 0; i < hop; ++i) {
      ring[static_cast<size_t>(i)] = block.data[i] + tail[static_cast<size_t>(i)];
      tail[static_cast<size_t>(i)] = block.data[hop + i];
    }
    return y;
  }

 private:
  int32_t hop;
  const double* spectrum;
  std::vector<double> ring;
  std::vector<double> tail;
  int32_t position = 0;
  YDoubleArray block;
  YFFT64 fft;
};

// Filters of noise taps sharing one scratch: filter b's taps are the noise of seed + b.
std::vector<std::unique_ptr<YDoubleFFTFilter>> NoiseFilters(int32_t count, int32_t taps, uint32_t seed,
                                                            const std::shared_ptr<YDoubleFFTScratch>& room) {
  std::vector<std::unique_ptr<YDoubleFFTFilter>> filters;
  for (int32_t b = 0; b < count; ++b) {
    auto filter = std::make_unique<YDoubleFFTFilter>();
    filter->SetKernelLength(taps);
    const std::vector<float> h = testutil::Noise<float>(static_cast<size_t>(taps), seed + static_cast<uint32_t>(b));
    for (int32_t i = 0; i < taps; ++i) filter->kernel.data[i] = h[static_cast<size_t>(i)];
    filter->ShareScratch(room);
    filter->PrepareKernel();
    filters.push_back(std::move(filter));
  }
  return filters;
}

// Band filters that share a scratch remembering the last hops' transforms, fed band after band
// as a split feeds them, against the plain overlap-add of their taps, bit for bit: when the
// bands take the same signal, and when they do not: a band whose input differs in the last
// sample of one hop, a band cleared on its own, a band that joins the stream late. Hops of 8
// (below the size whose product rides on the inverse) and of 512; the filters take float
// samples, in place on one channel, which the plain road converts around its double ones.
TEST(AlgorithmCrossover, RememberedTransformsGiveThePlainConvolutionsBits) {
  constexpr int32_t kBands = 3;
  constexpr int32_t kChannels = 2;
  constexpr int32_t kBlock = 203;  // slots of every length modulo 4
  constexpr int32_t kBlocks = 24;
  struct Case {
    const char* name;
    int32_t oddBand;  // the band whose input differs at sample oddHops x hop - 1, or -1
    int32_t oddHops;
    int32_t clearedBand;  // the band cleared alone at block 9, or -1
    int32_t lateBand;     // the band fed only from block 5 on, or -1
  };
  const Case cases[] = {
      {"same input", -1, 0, -1, -1},
      {"one sample of a hop differs", 1, 3, -1, -1},
      {"a band cleared alone", -1, 0, 0, -1},
      {"a band joins late", -1, 0, -1, 2},
  };
  const std::vector<std::vector<float>> noise = {testutil::Noise<float>(kBlock * kBlocks, 1),
                                                 testutil::Noise<float>(kBlock * kBlocks, 2)};
  for (const int32_t taps : {9, 513}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(taps) + " taps");
      auto room = std::make_shared<YDoubleFFTScratch>();
      const auto filters = NoiseFilters(kBands, taps, 20u, room);
      room->Remember(kChannels);
      const int32_t hop = filters[0]->fftSize / 2;
      std::vector<YDoubleFFTFilterState> states(kChannels * kBands);
      std::vector<std::unique_ptr<PlainConvolution>> plain;
      for (int32_t i = 0; i < kChannels * kBands; ++i) {
        filters[static_cast<size_t>(i % kBands)]->PrepareState(states[static_cast<size_t>(i)]);
        plain.push_back(std::make_unique<PlainConvolution>(*filters[static_cast<size_t>(i % kBands)]));
      }
      const auto input = [&](int32_t b, int32_t ch, int32_t i) {
        const float v = noise[static_cast<size_t>(ch)][static_cast<size_t>(i)];
        return b == c.oddBand && i == c.oddHops * hop - 1 ? std::nextafter(v, 2.0f) : v;
      };
      float x[kBlock], y[kBlock];
      for (int32_t block = 0; block < kBlocks; ++block) {
        for (int32_t b = 0; b < kBands; ++b) {
          if (b == c.lateBand && block < 5) continue;
          for (int32_t ch = 0; ch < kChannels; ++ch) {
            const size_t s = static_cast<size_t>(ch * kBands + b);
            if (b == c.clearedBand && block == 9) {
              states[s].Clear();
              plain[s]->Clear();
            }
            for (int32_t i = 0; i < kBlock; ++i) x[i] = input(b, ch, block * kBlock + i);
            // The second channel in place, as the split runs its bands.
            if (ch == 1) std::copy(x, x + kBlock, y);
            filters[static_cast<size_t>(b)]->Process(states[s], ch == 1 ? y : x, y, kBlock);
            for (int32_t i = 0; i < kBlock; ++i) {
              const float expected = static_cast<float>(plain[s]->Next(x[i]));
              ASSERT_EQ(std::memcmp(&y[i], &expected, sizeof(float)), 0)
                  << "band " << b << ", channel " << ch << ", sample " << block * kBlock + i;
            }
          }
        }
      }
    }
  }
}

// Band filters held while nobody reads their output (the band of an input its module weighs
// 0), then heard again, against the plain overlap-add of their taps, bit for bit, in a
// scratch that remembers the bands' transforms of the same input: held within one hop, across
// one hop's end and across several, every band of a channel held, held up to a clear, settled
// (as before a new design) and then heard, and after input marked loud, whose hops are
// processed until three have ended.
TEST(AlgorithmCrossover, HeldFiltersHeardAgainGiveThePlainConvolutionsBits) {
  constexpr int32_t kBands = 3;
  constexpr int32_t kBlock = 203;
  constexpr int32_t kBlocks = 40;
  struct Case {
    const char* name;
    int32_t firstHeld;  // blocks firstHeld to lastHeld are held
    int32_t lastHeld;
    bool allBands;       // every band held, else band 1 only
    int32_t clearAt;     // the held band cleared before this block, or -1
    int32_t loudAt;      // input marked loud at this block, or -1
    int32_t settleAt;    // the held band settled before this block, or -1
  };
  const Case cases[] = {
      {"within a hop", 1, 1, false, -1, -1, -1},
      {"across a hop's end", 2, 3, false, -1, -1, -1},
      {"across several hops", 4, 30, false, -1, -1, -1},
      {"every band across several hops", 3, 19, true, -1, -1, -1},
      {"up to a clear", 5, 9, false, 10, -1, -1},
      {"settled", 4, 12, false, -1, -1, 13},
      {"settled after one hop's end", 2, 3, false, -1, -1, 4},
      {"after loud input", 3, 35, false, -1, 2, -1},
  };
  const std::vector<float> noise = testutil::Noise<float>(kBlock * kBlocks, 5);
  for (const int32_t taps : {9, 513}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(taps) + " taps");
      auto room = std::make_shared<YDoubleFFTScratch>();
      const auto filters = NoiseFilters(kBands, taps, 30u, room);
      room->Remember(1);
      const int32_t hop = filters[0]->fftSize / 2;
      std::vector<YDoubleFFTFilterState> states(kBands);
      std::vector<std::unique_ptr<PlainConvolution>> plain;
      for (int32_t b = 0; b < kBands; ++b) {
        filters[static_cast<size_t>(b)]->PrepareState(states[static_cast<size_t>(b)]);
        filters[static_cast<size_t>(b)]->PrepareHold(states[static_cast<size_t>(b)]);
        plain.push_back(std::make_unique<PlainConvolution>(*filters[static_cast<size_t>(b)]));
      }
      float x[kBlock], y[kBlock];
      int32_t held = 0;
      for (int32_t block = 0; block < kBlocks; ++block) {
        const int32_t start = block * kBlock;
        std::copy(noise.begin() + start, noise.begin() + start + kBlock, x);
        for (int32_t b = 0; b < kBands; ++b) {
          const size_t s = static_cast<size_t>(b);
          const bool mayHold = c.allBands || b == 1;
          if (mayHold && block == c.clearAt) {
            states[s].Clear();
            plain[s]->Clear();
          }
          if (mayHold && block == c.loudAt) YDoubleFFTFilter::MarkLoud(states[s]);
          if (mayHold && block == c.settleAt) filters[s]->Settle(states[s]);
          const bool wanted = mayHold && block >= c.firstHeld && block <= c.lastHeld;
          // Loud input keeps the filter processing until three hops have ended after it.
          const bool refused = c.loudAt >= 0 && mayHold && start / hop - c.loudAt * kBlock / hop < 3;
          if (wanted) {
            ASSERT_EQ(filters[s]->Hold(states[s], x, kBlock), !refused) << "block " << block;
          }
          if (wanted && !refused) {
            ++held;
            for (int32_t i = 0; i < kBlock; ++i) plain[s]->Next(x[i]);
            continue;
          }
          filters[s]->Process(states[s], x, y, kBlock);
          for (int32_t i = 0; i < kBlock; ++i) {
            const float expected = static_cast<float>(plain[s]->Next(x[i]));
            ASSERT_EQ(std::memcmp(&y[i], &expected, sizeof(float)), 0) << "band " << b << ", sample " << start + i;
          }
        }
      }
      EXPECT_GT(held, 0);
    }
  }
}

TEST(AlgorithmCrossover, JointPathEqualsThePerChannelPath) {
  const std::vector<std::vector<float>> x = {testutil::Noise<float>(3000, 1),
                                             testutil::Noise<float>(3000, 2)};
  for (const char* kind : {"cross", "crosslp"}) {
    const std::string joint = std::string(kind) + "(24;700)[d(1);s[swap;swap]]";
    const std::string plain = std::string(kind) + "(24;700)[d(1);s]";
    testutil::Owner a(joint.c_str(), AtRate(48000), 2);
    testutil::Owner b(plain.c_str(), AtRate(48000), 2);
    ASSERT_TRUE(a.root->AllChannels);
    EXPECT_EQ(a.RunAll(x, 333), b.RunAll(x, 3000)) << kind;
  }
}

}  // namespace
