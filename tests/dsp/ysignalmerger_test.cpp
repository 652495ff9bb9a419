/*
 * Checks the signal merger and its delay line, partly against a Python reference and partly with
 * hand-worked values. A merger is set up once and then fed blocks, and each call mixes its result
 * over the sums in place, so delay lines, filters and ramps must carry on from one call to the
 * next. RunMerger plays the caller for long two-channel signals; ResultOf makes a single call at
 * volume 2, where the old sum drops out and the mode's result is left. The later tests look
 * inside, at line geometry, sinc table, filter phases and recovery after NaN or infinity.
 */
#include "dsp/ysignalmerger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "noise.h"
#include "reference_script.h"

namespace {

constexpr int32_t kChannels = 2;
constexpr int32_t kLength = 2500;  // three chunks: 1024, 1024 and 452 samples
constexpr double kRate = 44100;

using Signal = std::vector<std::vector<float>>;

// Deterministic test signals: tones plus noise, the input reaching beyond -1..1 so that the
// delay modes' limiting shows.
Signal MakeSignal(uint32_t seed, double f0, double amplitude) {
  Signal s(kChannels, std::vector<float>(kLength));
  // One generator runs on through both channels, so their noise differs, and channel c gets the
  // tone (c + 1) * f0. Swapped channels would therefore show.
  testutil::Lcg lcg(seed);
  for (int32_t c = 0; c < kChannels; ++c) {
    for (int32_t i = 0; i < kLength; ++i) {
      const double noise = lcg.Unit() - 0.5;
      s[c][i] = static_cast<float>(
          amplitude * (std::sin(2 * std::numbers::pi * f0 * (c + 1) * i / kRate) + 0.3 * noise));
    }
  }
  return s;
}

// depth and volume hold for sample 0 and the steps are added per sample: volume 1.2 with step
// 0.0003 ends at 1.2 + 2499 * 0.0003 = 1.9497. RunMerger ignores tolerance.
struct Case {
  int32_t mode;
  bool highQuality;
  int32_t maxDelay;
  double depth;
  double depthStep;
  double volume;
  double volumeStep;
  double tolerance;
};

// Runs the merger over the whole signal in blocks of the given sizes (repeated), passing the
// ramped values at each block's start as a caller would.
Signal RunMerger(const Case& k, const Signal& input, const Signal& sum,
           const std::vector<int32_t>& blocks) {
  YSignalMerger merger;
  merger.Setup(kChannels, kRate, k.mode, k.maxDelay, k.highQuality);
  Signal out = sum;
  int32_t start = 0;
  for (size_t b = 0; start < kLength; ++b) {
    // The last block is cut to what remains: {1500, 13} gives 1500, 13 and 987. Sizes must be
    // positive so that start moves on.
    const int32_t n = std::min(blocks[b % blocks.size()], kLength - start);
    const float* in[kChannels];
    float* sums[kChannels];
    for (int32_t c = 0; c < kChannels; ++c) {
      in[c] = input[c].data() + start;
      sums[c] = out[c].data() + start;
    }
    // The starting values are worked out from start rather than summed up block by block, so
    // rounding errors do not pile up.
    merger.Process(in, sums, n, k.volume + start * k.volumeStep, k.volumeStep,
                   k.volumeStep != 0, k.depth + start * k.depthStep, k.depthStep,
                   k.depthStep != 0);
    start += n;
  }
  return out;
}

// The channels one after the other.
std::vector<float> Flatten(const Signal& s) {
  std::vector<float> all;
  for (const auto& channel : s) all.insert(all.end(), channel.begin(), channel.end());
  return all;
}

TEST(SignalMerger, EveryModeMatchesFloat64Reference) {
  const Case cases[] = {
      // mode, hq, maxDelay, depth, depthStep, volume, volumeStep, tolerance
      {0, false, 0, 0, 0, 0.5, 0, 1e-6},
      {0, false, 0, 0, 0, 1.2, 0.0003, 1e-6},
      {1, false, 40, 0.7, 0, 1.0, 0, 2e-6},
      {1, false, 40, 0.2, 0.0003, 1.5, -0.0004, 2e-6},
      {1, true, 40, 0.7, 0, 1.0, 0, 2e-5},  // table read against the exact kernel
      {2, false, 25, 0.9, 0, 2.0, 0, 2e-6},
      {2, true, 25, 0.5, 0.0001, 0.8, 0, 2e-5},
      {3, false, 0, 0, 0, 1.0, 0, 1e-6},
      {4, false, 0, 0, 0, 1.0, 0, 2e-6},
      {4, false, 0, 0, 0, -0.6, 0.0002, 2e-6},
      {5, false, 0, 0, 0, 2.0, 0, 1e-6},
      {6, false, 0, 0.517, 0, 1.0, 0, 5e-6},
      {6, false, 0, 0.033, 0, 0.3, 0, 2e-6},
      {7, false, 60, 0, 0, 2.0, 0, 2e-6},
      {7, true, 10, 0, 0, 1.0, 0, 2e-6},
  };
  const Signal input = MakeSignal(7, 220, 1.2);
  const Signal sum = MakeSignal(99, 170, 0.8);
  const testutil::TempFile inFile, sumFile;
  ASSERT_TRUE(inFile.Write(Flatten(input)));
  ASSERT_TRUE(sumFile.Write(Flatten(sum)));
  // The script gets the two files, then one argument per case. It answers with one line per case
  // and channel in the same order, and the loop below reads them back in step.
  std::vector<std::string> args = {inFile.path, sumFile.path};
  for (const Case& k : cases) {
    std::ostringstream caseText;
    // Seventeen significant digits carry a double through text without loss, so both sides work
    // with the same steps.
    caseText.precision(17);
    caseText << k.mode << ',' << (k.highQuality ? 1 : 0) << ',' << k.maxDelay << ',' << k.depth
         << ',' << k.depthStep << ',' << k.volume << ',' << k.volumeStep;
    args.push_back(caseText.str());
  }
  const std::string output = testutil::RunReference("signal_merger.py", args);
  std::istringstream lines(output);
  for (const Case& k : cases) {
    const Signal got = RunMerger(k, input, sum, {kLength});
    for (int32_t c = 0; c < kChannels; ++c) {
      std::string line;
      ASSERT_TRUE(std::getline(lines, line));
      std::istringstream values(line);
      double worst = 0;
      int32_t worstAt = 0;
      for (int32_t i = 0; i < kLength; ++i) {
        double expected = 0;
        ASSERT_TRUE(values >> expected);
        const double error = std::fabs(got[c][i] - expected);
        if (!(error <= worst)) {
          worst = error;
          worstAt = i;
        }
      }
      EXPECT_LE(worst, k.tolerance) << "mode " << k.mode << " hq " << k.highQuality
                                    << " volume " << k.volume << " channel " << c
                                    << " at sample " << worstAt;
    }
  }
}

// How a caller cuts the signal must not show. With constant volume and depth the outputs have to
// be exactly equal, so state kept between calls must not depend on where a block ends.
TEST(SignalMerger, BlockSplitsGiveTheSameOutput) {
  const Signal input = MakeSignal(3, 300, 1.1);
  const Signal sum = MakeSignal(5, 190, 0.9);
  for (int32_t mode = 0; mode < YSignalMergerMode::kCount; ++mode) {
    for (bool hq : {false, true}) {
      const Case k{mode, hq, 30, 0.6, 0, 1.3, 0, 0};
      const Signal whole = RunMerger(k, input, sum, {kLength});
      for (const std::vector<int32_t>& blocks :
           {std::vector<int32_t>{1}, {7, 1, 300}, {1024}, {1500, 13}}) {
        EXPECT_EQ(RunMerger(k, input, sum, blocks), whole) << "mode " << mode << " hq " << hq;
      }
    }
  }
  // Ramps carry over from block to block up to the rounding of the ramp's start.
  const Case ramp{1, false, 30, 0.1, 0.0003, 0.2, 0.0006, 0};
  // Volume runs from 0.2 to 1.6994 and passes 1 near sample 1333, so the split run also meets the
  // point where the mixing law changes. The block starting at 17 is given 0.2 + 17 * 0.0006 =
  // 0.2102.
  const Signal whole = RunMerger(ramp, input, sum, {kLength});
  const Signal split = RunMerger(ramp, input, sum, {17, 333});
  for (int32_t c = 0; c < kChannels; ++c) {
    for (int32_t i = 0; i < kLength; ++i) ASSERT_NEAR(split[c][i], whole[c][i], 1e-5) << i;
  }
}

// Up to a magnitude of 1 the volume scales the input and the sum stays whole. Beyond that the
// input stays at full level and the sum fades, gone at 2. So 0.5 gives 0.5 + 0.5 * 0.25 = 0.625,
// and 1.5 gives 0.5 * 0.5 + 0.25 = 0.5. A negative volume flips the input's sign: -1 gives 0.5 -
// 0.25 = 0.25.
TEST(SignalMerger, MixVolumeLaw) {
  struct VolumeCase {
    double volume;
    float expected;  // sum 0.5, input 0.25
  };
  const VolumeCase cases[] = {
      {0, 0.5f}, {1, 0.75f}, {2, 0.25f}, {0.5, 0.625f}, {1.5, 0.5f}, {-1, 0.25f}, {-2, -0.25f},
  };
  for (const VolumeCase& v : cases) {
    YSignalMerger merger;
    merger.Setup(1, kRate, 0, 0, false);
    float in = 0.25f, s = 0.5f;
    const float* inputs[1] = {&in};
    float* sums[1] = {&s};
    merger.Process(inputs, sums, 1, v.volume, 0, false, 0, 0, false);
    EXPECT_FLOAT_EQ(s, v.expected) << v.volume;
  }
  // With a ramp each sample takes its own volume; the offset places the results.
  YSignalMerger merger;
  merger.Setup(1, kRate, 0, 0, false);
  const float results[4] = {1, 1, 1, 1};
  // The 9s lie before offset 2 and must stay untouched; the four results go to s[2] to s[5].
  float s[6] = {9, 9, 1, 1, 1, 1};
  const float* r[1] = {results};
  float* sums[1] = {s};
  merger.Mix(r, sums, 4, 2, 0.0, 0.5, true);
  EXPECT_FLOAT_EQ(s[0], 9);
  EXPECT_FLOAT_EQ(s[1], 9);
  EXPECT_FLOAT_EQ(s[2], 1);    // v 0: sum kept, nothing added
  EXPECT_FLOAT_EQ(s[3], 1.5);  // v 0.5
  EXPECT_FLOAT_EQ(s[4], 2);    // v 1
  EXPECT_FLOAT_EQ(s[5], 1.5);  // v 1.5: half the sum plus the input
}

// Runs one channel of constant input against a given sum with volume 2, so the sums come
// back as the mode's result.
std::vector<float> ResultOf(int32_t mode, int32_t maxDelay, bool hq, double depth, float x,
                            const std::vector<float>& sum) {
  YSignalMerger merger;
  merger.Setup(1, kRate, mode, maxDelay, hq);
  std::vector<float> in(sum.size(), x), out = sum;
  const float* inputs[1] = {in.data()};
  float* sums[1] = {out.data()};
  merger.Process(inputs, sums, static_cast<int32_t>(sum.size()), 2, 0, false, depth, 0, false);
  return out;
}

TEST(SignalMerger, ModeEdges) {
  // The ramp climbs 0.01 per sample, so a delay that is off by one sample misses by a thousand
  // times the tolerance used below.
  std::vector<float> ramp(200);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.01f * static_cast<float>(i) - 0.7f;
  // Input 1: no modulation delay, only the read's base latency of two samples. Input -1 (or
  // anything below, limited): 2 maxDelay depth samples further back. Full-wave: |x| counts.
  const struct {
    int32_t mode;
    float x;
    int32_t delay;
  } delays[] = {{1, 1.0f, 2}, {1, -1.0f, 2 + 20}, {1, -5.0f, 2 + 20}, {1, 0.0f, 2 + 10},
                {2, -1.0f, 2 + 20}, {2, 0.0f, 2}};
  // With maxDelay 20 and depth 0.5, mode 1 delays by 2 + 10 * (1 - x) samples, so x = 0 gives 12.
  // Mode 2 delays by 2 + 20 * |x|. The check starts at d.delay because earlier outputs read from
  // before the first sample.
  for (const auto& d : delays) {
    const std::vector<float> r = ResultOf(d.mode, 20, false, 0.5, d.x, ramp);
    for (int32_t i = d.delay; i < 200; ++i) {
      ASSERT_NEAR(r[i], ramp[i - d.delay], 1e-5) << d.mode << " " << d.x << " " << i;
    }
  }
  // The caller's input stays as given even though the delay modes limit it.
  {
    YSignalMerger merger;
    merger.Setup(1, kRate, 1, 20, false);
    float in[3] = {3, -4, 0.5f}, s[3] = {};
    const float* inputs[1] = {in};
    float* sums[1] = {s};
    merger.Process(inputs, sums, 3, 1, 0, false, 1, 0, false);
    EXPECT_EQ(in[0], 3);
    EXPECT_EQ(in[1], -4);
  }
  // The wave takes both signs, so the maximum with 0 has negative values to replace, and the
  // correlation has to keep the sum's sign although its input is negative.
  std::vector<float> wave(100);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = std::sin(0.3f * static_cast<float>(i));
  EXPECT_EQ(ResultOf(3, 0, false, 0, 1.0f, wave), wave);  // ring modulation by 1
  const std::vector<float> maximum = ResultOf(5, 0, false, 0, 0.0f, wave);
  const std::vector<float> correlation = ResultOf(6, 0, false, 0, -0.5f, wave);
  for (size_t i = 0; i < wave.size(); ++i) {
    EXPECT_EQ(maximum[i], std::max(wave[i], 0.0f));
    EXPECT_FLOAT_EQ(correlation[i], 0.5f * wave[i]);  // one-sample window: |x| s
  }
  // A negative depth gives no window and a silent result.
  for (float v : ResultOf(6, 0, false, -0.5, 0.5f, wave)) EXPECT_EQ(v, 0.0f);
}

// The length is a power of two with room for twice maxDelay, the farthest the modulation reaches,
// plus a margin: maxDelay 2 still fits in 8, while 3 needs 16. readBase lies (taps + 1) / 2 below
// the length: 64 - 20 = 44 for 39 taps, 256 - 3 = 253 for 5.
TEST(SignalMerger, SetupGeometry) {
  const struct {
    int32_t maxDelay;
    bool hq;
    int32_t length;
    double base;
  } cases[] = {{0, false, 8, 5}, {0, true, 64, 44}, {100, false, 256, 253}, {100, true, 256, 236},
               {2, false, 8, 5}, {3, false, 16, 13}};
  for (const auto& k : cases) {
    YSignalMerger merger;
    merger.Setup(3, kRate, 7, k.maxDelay, k.hq);
    ASSERT_EQ(merger.delayLines.GetCount(), 3);
    const YFloatDelayLine& line = *merger.delayLines[2];
    EXPECT_EQ(line.length, k.length) << k.maxDelay << " " << k.hq;
    EXPECT_EQ(line.taps, k.hq ? 39 : 5);
    EXPECT_EQ(line.lengthMinusTaps, k.length - line.taps);
    EXPECT_EQ(line.lengthAsDouble, k.length);
    EXPECT_EQ(line.readBase, k.base);
    EXPECT_EQ(merger.requestedHighQuality, k.hq ? 1 : 0);
    EXPECT_EQ(merger.sinceInputCrossing.GetCount(), 3);
    // Fewer channels drop the surplus lines.
    merger.Setup(1, kRate, 1, k.maxDelay, k.hq);
    EXPECT_EQ(merger.delayLines.GetCount(), 1);
  }
}

TEST(SignalMerger, SincKernelAndRead) {
  // The table is indexed by distance from the kernel's centre, 128 entries to a sample, so entry
  // 64 is half a sample out and entry 2048 sixteen samples.
  const double* table = YFloatDelayLine::SincTable();
  const struct {
    int32_t entry;
    double value;
  } known[] = {{0, 0.8314723729548406},     {64, 0.6124609274882937},
               {128, 0.1586992324220288},    {256, -0.13174368939679199},
               {512, -0.05514659544968109},  {1024, 0.014894145069194628},
               {2048, -0.0002483677962776488}};
  for (const auto& k : known) {
    // The tolerance is relative because the values fall from 0.83 to 0.00025; an absolute 1e-3
    // would accept 0 for the last one.
    EXPECT_NEAR(table[k.entry], k.value, 1e-3 * std::fabs(k.value)) << k.entry;
  }
  EXPECT_EQ(table[YFloatDelayLine::kSincTableSize - 1], 0);
  // An impulse read at fraction 0 gives the kernel at distance 0, wrapped or not.
  YFloatDelayLine line;
  line.SetLength(64);
  // At 30 the 39 taps stay inside the line. At 2 and 63 they wrap around an end, and for 63 the
  // second read is given 64, one past the last index.
  for (int32_t p : {30, 2, 63}) {
    std::fill(line.storage.begin(), line.storage.end(), 0.0f);
    line.storage[p] = 1;
    EXPECT_FLOAT_EQ(line.ReadSinc(p, 0), static_cast<float>(table[0])) << p;
    EXPECT_FLOAT_EQ(line.ReadSinc(p + 1, 0), static_cast<float>(table[128])) << p;
  }
  EXPECT_FALSE(line.SetLength(64));
}

// The even sections form one filter chain and the odd ones another. Each chain must keep the
// level, and the two must stay 90 degrees apart, within 1.1 degrees, from 50 Hz to 15 kHz.
TEST(SignalMerger, AllPassChainsAreInQuadrature) {
  YBiquad sections[8];
  SetupAllPassPairs(sections, 0);
  const auto phase = [&](int32_t first, double f) {
    const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * f / 44100);
    std::complex<double> h = 1;
    for (int32_t k = first; k < 8; k += 2) {
      const YBiquad& b = sections[k];
      // The feedback terms are subtracted from 1, so fa1 and fa2 carry the sign with which the
      // recursion adds them.
      h *= (b.b0 + b.b1 * z1 + b.b2 * z1 * z1) / (1.0 - b.fa1 * z1 - b.fa2 * z1 * z1);
    }
    EXPECT_NEAR(std::abs(h), 1, 1e-9);
    return std::arg(h);
  };
  for (double f = 50; f <= 15000; f *= 1.05) {
    // Each phase comes back wrapped to -pi..pi, so the plain difference can be a full turn off:
    // 3.0 and -1.7 give 4.7, which remainder turns into 4.7 - 6.283 = -1.583, close to -pi/2.
    // Either chain may lead.
    double difference = std::remainder(phase(0, f) - phase(1, f), 2 * std::numbers::pi);
    EXPECT_NEAR(std::fabs(difference), std::numbers::pi / 2, 1.1 * std::numbers::pi / 180)
        << f;
  }
}

// A bad sample in the input or the sum may spoil the block it arrives in, but must not lodge in a
// delay line or filter. Four ordinary blocks follow, and as each one refills s, only the last
// block's output is checked.
TEST(SignalMerger, NonFiniteInputLeavesNoStuckState) {
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  for (int32_t mode = 0; mode < YSignalMergerMode::kCount; ++mode) {
    for (bool hq : {false, true}) {
      for (float value : bad) {
        YSignalMerger merger;
        merger.Setup(1, kRate, mode, 50, hq);
        std::vector<float> in(300, 0.3f), s(300, 0.2f);
        in[10] = value;
        s[20] = value;
        const float* inputs[1] = {in.data()};
        float* sums[1] = {s.data()};
        merger.Process(inputs, sums, 300, 1, 0, false, 0.8, 0, false);
        // Alternating signs keep the zero-crossing mode moving.
        for (int32_t block = 0; block < 4; ++block) {
          for (int32_t i = 0; i < 300; ++i) {
            in[i] = (i / 7) % 2 ? 0.3f : -0.3f;
            s[i] = (i / 5) % 2 ? 0.2f : -0.2f;
          }
          merger.Process(inputs, sums, 300, 1, 0, false, 0.8, 0, false);
        }
        for (float v : s) ASSERT_TRUE(std::isfinite(v)) << mode << " " << hq << " " << value;
      }
    }
  }
}

}  // namespace

// The length is taken as asked and only the capacity is rounded up to a power of two. A change
// resets position to 0 and returns true.
TEST(FloatDelayLine, SetLengthRule) {
  YFloatDelayLine line;
  EXPECT_TRUE(line.SetLength(8));
  EXPECT_EQ(line.storage.capacity, 8);
  line.position = 5;
  // The current length changes nothing, not even the position.
  EXPECT_FALSE(line.SetLength(8));
  EXPECT_EQ(line.position, 5);
  for (int32_t i = 0; i < 8; ++i) line.storage[i] = static_cast<float>(i + 1);

  EXPECT_TRUE(line.SetLength(1000));
  EXPECT_EQ(line.length, 1000);
  EXPECT_EQ(line.requestedLength, 1000);
  EXPECT_EQ(line.position, 0);
  EXPECT_EQ(line.storage.count, 1000);
  EXPECT_EQ(line.storage.capacity, 1024);
  // The samples that fit are kept.
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(line.storage[i], i + 1) << i;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(line.storage.data) % 32, 0u);

  const float* block = line.storage.data;
  // 1020 still fits the capacity of 1024, so the block stays where it is. Going down to 100 cuts
  // the capacity to 128, so a pointer into storage must not be kept across SetLength.
  EXPECT_TRUE(line.SetLength(1020));
  EXPECT_EQ(line.storage.capacity, 1024);
  EXPECT_EQ(line.storage.data, block);

  EXPECT_TRUE(line.SetLength(100));
  EXPECT_EQ(line.length, 100);
  EXPECT_EQ(line.storage.count, 100);
  EXPECT_EQ(line.storage.capacity, 128);
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(line.storage[i], i + 1) << i;

  const struct {
    int32_t request;
    int32_t capacity;
  } small[] = {{2, 2}, {1, 1}, {3, 4}};
  for (const auto& c : small) {
    EXPECT_TRUE(line.SetLength(c.request));
    EXPECT_EQ(line.length, c.request);
    EXPECT_EQ(line.storage.capacity, c.capacity) << c.request;
  }
  // Below 2 the length is 1, while the request is kept as given.
  for (int32_t request : {0, -5}) {
    line.position = 1;
    // For -5 the length is already 1 from the request before, yet the call still counts as a
    // change and resets position.
    EXPECT_TRUE(line.SetLength(request)) << request;
    EXPECT_EQ(line.length, 1);
    EXPECT_EQ(line.requestedLength, request);
    EXPECT_EQ(line.position, 0);
    EXPECT_EQ(line.storage.count, 1);
    EXPECT_EQ(line.storage.capacity, 1);
  }
}
