#include "dsp/yconvolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "core/yexception.h"
#include "dsp/yconvolution_test_peer.h"
#include "heap_watch.h"
#include "noise.h"
#include "reference_script.h"

namespace {

std::vector<double> Reference(const std::vector<float>& x, const std::vector<float>& h) {
  return testutil::RunReferenceOnArrays<float>("convolve.py", {x, h});
}

// Runs x through a fresh state in blocks of blockSize samples; in place when asked.
std::vector<float> Convolve(const YConvolution::Filter& filter, const std::vector<float>& x,
                            int32_t blockSize, bool inPlace = false) {
  YConvolution::State state;
  YConvolution::InitializeState(filter, state);
  std::vector<float> y(x.size());
  if (inPlace) y = x;
  for (size_t at = 0; at < x.size(); at += static_cast<size_t>(blockSize)) {
    const int32_t n = static_cast<int32_t>(std::min(x.size() - at, size_t(blockSize)));
    YConvolution::ProcessChannel(filter, state, inPlace ? y.data() + at : x.data() + at,
                                 y.data() + at, n);
  }
  return y;
}

// The largest error relative to sum |h|.
double RelativeError(const std::vector<float>& y, const std::vector<double>& expected,
                     const std::vector<float>& h) {
  double l1 = 0.0;
  for (float v : h) l1 += std::fabs(v);
  double worst = 0.0;
  EXPECT_EQ(y.size(), expected.size());
  for (size_t i = 0; i < std::min(y.size(), expected.size()); ++i) {
    worst = std::max(worst, std::fabs(y[i] - expected[i]));
  }
  return worst / std::max(l1, 1e-30);
}

struct Layout {
  int32_t length;
  int32_t maxStages;
  int32_t directLength;
  std::vector<int32_t> partitions;  // per stage
  std::vector<int32_t> delays;      // per stage, entry 0 always 0
};

// The partition tables of the worked examples, and the stage offsets they imply.
TEST(YConvolutionFilter, PartitionsFollowTheWorkedExamples) {
  const Layout cases[] = {
      {1, 3, 16, {}, {}},
      {200, 3, 208, {}, {}},
      {300, 3, 256, {1}, {0}},
      {1000, 3, 256, {6}, {0}},
      {1535, 3, 256, {10}, {0}},
      {1536, 3, 256, {6, 1}, {0, 0}},
      {1700, 3, 256, {8, 1}, {0, 2}},
      {2000, 3, 256, {6, 2}, {0, 0}},
      {6143, 3, 256, {6, 10}, {0, 0}},
      {6144, 3, 256, {6, 6, 1}, {0, 0, 0}},
      {8000, 3, 256, {9, 9, 1}, {0, 3, 3}},
      // Only the largest stage of a short engine grows.
      {100000, 3, 256, {8, 9, 46}, {0, 2, 3}},
  };
  for (const Layout& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length));
    const std::vector<float> h = testutil::Noise<float>(size_t(c.length), 7);
    YConvolution::Filter filter(c.maxStages);
    YConvolution::Initialize(filter, h.data(), c.length, true);
    EXPECT_EQ(filter.directLength, c.directLength);
    ASSERT_EQ(filter.stageCount, static_cast<int32_t>(c.partitions.size()));
    int32_t start = 256;
    int32_t end = 256;
    for (int32_t s = 0; s < filter.stageCount; ++s) {
      const int32_t L = 128 << (2 * s);
      EXPECT_EQ(filter.partitionSize[s], L);
      EXPECT_EQ(filter.GetPartitionCount(s), c.partitions[s]) << "stage " << s;
      EXPECT_EQ(filter.delayBlocks[s], c.delays[s]) << "stage " << s;
      if (s >= 1) {
        start = 2 * L;
        for (int32_t k = 1; k <= s; ++k) start += filter.delayBlocks[k] * (128 << (2 * (k - 1)));
      }
      // Each stage begins where the one before it ends.
      EXPECT_EQ(start, end) << "stage " << s;
      end = start + c.partitions[s] * L;
    }
    if (filter.stageCount > 0) {
      EXPECT_EQ(filter.largestPartition, 128 << (2 * (filter.stageCount - 1)));
      EXPECT_EQ(end, (c.length + 127) / 128 * 128);
    }
    // The direct head holds the first samples, zero-padded.
    const int32_t h0 = std::min(c.length, 256);
    for (int32_t k = 0; k < filter.directLength; ++k) {
      ASSERT_EQ(filter.direct[k], k < h0 ? h[size_t(k)] : 0.0f) << k;
    }
  }
}

TEST(YConvolutionFilter, UnitImpulsePassesTheInputUnchanged) {
  const float one = 1.0f;
  YConvolution::Filter filter(3);
  YConvolution::Initialize(filter, &one, 1, true);
  const std::vector<float> x = testutil::Noise<float>(1000, 3);
  for (int32_t block : {1, 128, 333}) {
    const std::vector<float> y = Convolve(filter, x, block);
    for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[i], x[i]) << i;
  }
}

TEST(YConvolutionFilter, EmptyFiltersPassTheInputThrough) {
  const std::vector<float> x = testutil::Noise<float>(700, 5);
  YConvolution::Filter never(3);
  YConvolution::Filter empty(6);
  const std::vector<float> h = testutil::Noise<float>(3000, 9);
  YConvolution::Initialize(empty, h.data(), 3000, true);
  YConvolution::Initialize(empty, h.data(), 0, true);
  EXPECT_EQ(empty.stageCount, 0);
  EXPECT_EQ(empty.directLength, 0);
  YConvolution::Filter cleared(3);
  YConvolution::Initialize(cleared, h.data(), 3000, true);
  YConvolution::ClearFilter(cleared);
  for (const YConvolution::Filter* filter : {&never, &empty, &cleared}) {
    EXPECT_EQ(Convolve(*filter, x, 100), x);
    EXPECT_EQ(Convolve(*filter, x, 100, true), x);
  }
}

TEST(YConvolutionFilter, ImpulseResponseComesOutWithoutDelay) {
  std::vector<float> h(300);
  for (size_t i = 0; i < h.size(); ++i) h[i] = std::sin(0.05f * float(i)) + 0.01f * float(i);
  YConvolution::Filter filter(3);
  YConvolution::Initialize(filter, h.data(), 300, true);
  EXPECT_EQ(filter.directLength, 256);
  ASSERT_EQ(filter.stageCount, 1);
  ASSERT_EQ(filter.GetPartitionCount(0), 1);
  std::vector<float> x(1024, 0.0f);
  x[0] = 1.0f;
  const std::vector<float> y = Convolve(filter, x, 64);
  for (size_t i = 0; i < x.size(); ++i) {
    ASSERT_NEAR(y[i], i < h.size() ? h[i] : 0.0f, 2e-5) << i;
  }
}

struct Accuracy {
  int32_t length;
  int32_t maxStages;
  std::vector<int32_t> blocks;
};

// Against numpy, for every block size, with the stages on the pool and on the caller, in
// place and not; the worst error relative to sum |h| is printed for the record.
void CheckAgainstReference(const Accuracy& c) {
  SCOPED_TRACE("length " + std::to_string(c.length) + " maxStages " +
               std::to_string(c.maxStages));
  const std::vector<float> h = testutil::Noise<float>(size_t(c.length), uint32_t(c.length));
  const std::vector<float> x =
      testutil::Noise<float>(size_t(c.length) + 5000, uint32_t(c.length) + 1);
  const std::vector<double> expected = Reference(x, h);
  ASSERT_EQ(expected.size(), x.size());
  YConvolution::Filter filter(c.maxStages);
  YConvolution::Initialize(filter, h.data(), c.length, true);
  double worst = 0.0;
  for (bool pool : {true, false}) {
    filter.runStagesOnPool = pool;
    for (int32_t block : c.blocks) {
      SCOPED_TRACE("block " + std::to_string(block) + (pool ? " pool" : " inline"));
      const double error = RelativeError(Convolve(filter, x, block, block == 129), expected, h);
      EXPECT_LT(error, 1e-5);
      worst = std::max(worst, error);
    }
  }
  std::printf("convolution length %d maxStages %d: worst error %.3g x sum|h|\n", c.length,
              c.maxStages, worst);
}

TEST(YConvolutionFilter, MatchesNumpyForShortEngines) {
  for (int32_t length : {1, 200, 300, 1000, 1535, 1536, 1700, 2000, 6143, 6144, 8000}) {
    CheckAgainstReference({length, 3, {1, 127, 128, 129, 1024, 4096}});
  }
}

TEST(YConvolutionFilter, MatchesNumpyForLongEngines) {
  CheckAgainstReference({50000, 6, {1, 128, 129, 1024, 4096}});
  // All six stages.
  CheckAgainstReference({400000, 6, {128, 4096}});
}

// Blocks of varying sizes, 1 to 5000 samples.
std::vector<int32_t> VaryingBlocks(size_t total, uint32_t seed) {
  std::vector<int32_t> sizes;
  testutil::Lcg lcg(seed);
  for (size_t at = 0; at < total;) {
    const size_t n = std::min(total - at, size_t(1 + lcg.Next24() % 5000));
    sizes.push_back(int32_t(n));
    at += n;
  }
  return sizes;
}

// Which stages run on the caller depends on the host's block: at 1 and 64 samples every stage
// above 128 goes to the pool, at 1000 those up to 2048 stay on the caller, at 4096 those up to
// 8192, and only the 32768 stage goes to the pool. Whatever the mix, and with the blocks
// changing size from call to call, the output is that of every stage on the caller.
TEST(YConvolutionFilter, PooledStagesGiveTheOutputOfStagesOnTheCaller) {
  const int32_t length = 100000;  // five stages, up to 32768
  const std::vector<float> h = testutil::Noise<float>(size_t(length), 31);
  const std::vector<float> x = testutil::Noise<float>(140000, 32);
  YConvolution::Filter filter(6);
  YConvolution::Initialize(filter, h.data(), length, true);
  ASSERT_EQ(filter.stageCount, 5);
  filter.runStagesOnPool = false;
  const std::vector<float> inline_ = Convolve(filter, x, 4096);
  filter.runStagesOnPool = true;
  float peak = 0.0f;
  for (float v : inline_) peak = std::max(peak, std::fabs(v));

  const std::vector<std::vector<int32_t>> runs = {{1}, {64}, {1000}, {4096},
                                                  VaryingBlocks(x.size(), 33)};
  for (const std::vector<int32_t>& blocks : runs) {
    SCOPED_TRACE(blocks.size() == 1 ? "block " + std::to_string(blocks[0]) : "varying blocks");
    YConvolution::State state;
    YConvolution::InitializeState(filter, state);
    std::vector<float> y(x.size());
    size_t at = 0;
    for (size_t b = 0; at < x.size(); ++b) {
      const size_t n = std::min(x.size() - at, size_t(blocks[b % blocks.size()]));
      YConvolution::ProcessChannel(filter, state, x.data() + at, y.data() + at, int32_t(n));
      at += n;
    }
    for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], inline_[i], 1e-6 * peak) << i;
  }
}

TEST(YConvolutionFilter, NewStateRestartsWithSilentHistory) {
  const std::vector<float> h = testutil::Noise<float>(3000, 11);
  YConvolution::Filter filter(3);
  YConvolution::Initialize(filter, h.data(), 3000, true);
  const std::vector<float> x = testutil::Noise<float>(9000, 12);
  YConvolution::State state;
  YConvolution::InitializeState(filter, state);
  std::vector<float> scratch(x.size());
  YConvolution::ProcessChannel(filter, state, x.data(), scratch.data(), 5000);
  YConvolution::InitializeState(filter, state);
  // Blocks of changing sizes give what one block size gives.
  std::vector<float> again(x.size());
  testutil::Lcg sizes(5);
  for (size_t at = 0; at < x.size();) {
    const size_t n = std::min(x.size() - at, size_t(1 + sizes.Next24() % 700));
    YConvolution::ProcessChannel(filter, state, x.data() + at, again.data() + at, int32_t(n));
    at += n;
  }
  const std::vector<float> steady = Convolve(filter, x, 256);
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(again[i], steady[i], 1e-4) << i;
}

}  // namespace

// ---- the engine ----

namespace {

// Channel i convolves with impulses[i]. BuildImpulse can be held at a gate, counts its runs
// and can fail.
template <int32_t MaxStages>
class TestEngine : public YConvolutionEngine<MaxStages> {
 public:
  using StateSet = YConvolution::StateSet;
  ~TestEngine() override { this->StopRebuild(); }

  void BuildImpulse(StateSet& set) override {
    while (hold.load()) std::this_thread::yield();
    builds.fetch_add(1);
    if (fail.load()) throw YException("", "impulse missing", 0);
    for (int32_t i = 0; i < set.filters.count; ++i) {
      const std::vector<float>& h = impulses[size_t(i) % impulses.size()];
      YConvolution::Initialize(*set.filters[i], h.data(), int32_t(h.size()), true);
    }
  }

  std::vector<std::vector<float>> impulses;
  std::atomic<bool> hold{false};
  std::atomic<bool> fail{false};
  std::atomic<int32_t> builds{0};
};

// Waits until the submitted rebuild has finished; the bound (a minute) only ends a hang.
template <typename Engine>
bool WaitForRebuild(const Engine& engine) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!YConvolutionTestPeer::RebuildDone(engine)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// A stream of several channels fed to an engine block by block.
struct Stream {
  Stream(int32_t channels, size_t length) {
    for (int32_t c = 0; c < channels; ++c) {
      input.push_back(testutil::Noise<float>(length, uint32_t(40 + c)));
      output.emplace_back(length, 0.0f);
    }
  }
  template <typename Engine>
  void Process(Engine& engine, size_t at, int32_t n) {
    std::vector<const float*> in;
    std::vector<float*> out;
    for (size_t c = 0; c < input.size(); ++c) {
      in.push_back(input[c].data() + at);
      out.push_back(output[c].data() + at);
    }
    engine.Process(in.data(), out.data(), n);
  }
  std::vector<std::vector<float>> input;
  std::vector<std::vector<float>> output;
};

// x convolved with h, starting from silence at sample start (zeros before it).
std::vector<float> ConvolveFrom(const std::vector<float>& h, const std::vector<float>& x,
                                size_t start) {
  YConvolution::Filter filter(3);
  YConvolution::Initialize(filter, h.data(), int32_t(h.size()), true);
  std::vector<float> tail(x.begin() + ptrdiff_t(start), x.end());
  std::vector<float> y(start, 0.0f);
  const std::vector<float> part = Convolve(filter, tail, 512);
  y.insert(y.end(), part.begin(), part.end());
  return y;
}

// The engine's output over [from, to): old faded out and new (from the crossfade's first
// sample) faded in over fade samples, the new one alone after that.
void ExpectCrossfade(const std::vector<float>& y, const std::vector<float>& oldOut,
                     const std::vector<float>& newOut, size_t from, size_t to, int32_t fade) {
  const double step = double(float(1.0 / fade));
  for (size_t i = from; i < to; ++i) {
    const size_t k = i - from;
    double expected = newOut[i];
    if (k < size_t(fade)) {
      const double g = float(1.0 - double(k) * step);
      const double w = float(0.0 + double(k) * step);
      expected = oldOut[i] * g + newOut[i] * w;
    }
    ASSERT_NEAR(y[i], expected, 2e-4) << "sample " << i << " (" << k << " into the fade)";
  }
}

TEST(YConvolutionEngine, CrossfadeLengths) {
  EXPECT_EQ(YConvolution::CrossfadeLength(48000.0), 2400);
  EXPECT_EQ(YConvolution::CrossfadeLength(44100.0), 2205);
  EXPECT_EQ(YConvolution::CrossfadeLength(19.0), 0);
  EXPECT_EQ(YConvolution::CrossfadeLength(std::nan("")), 0);
}

TEST(YConvolutionEngine, ConvolvesEveryChannelWithoutLatency) {
  TestEngine<3> engine;
  engine.impulses = {testutil::Noise<float>(3000, 1), testutil::Noise<float>(700, 2)};
  engine.Setup(3, 48000.0, true);
  Stream stream(3, 9000);
  for (size_t at = 0; at < 9000; at += 300) stream.Process(engine, at, 300);
  for (size_t c = 0; c < 3; ++c) {
    const std::vector<float> expected =
        ConvolveFrom(engine.impulses[c % 2], stream.input[c], 0);
    for (size_t i = 0; i < 9000; ++i) {
      ASSERT_NEAR(stream.output[c][i], expected[i], 1e-4) << "channel " << c << " sample " << i;
    }
  }
}

// A rebuild at 48 kHz: the block of 4096 samples that starts the crossfade holds 2400 faded
// samples and 1696 of the new impulse alone; later blocks are the new impulse's.
TEST(YConvolutionEngine, RebuildCrossfadesToTheNewImpulseIn2400Samples) {
  TestEngine<3> engine;
  const std::vector<float> a = testutil::Noise<float>(5000, 3);
  const std::vector<float> b = testutil::Noise<float>(2500, 4);
  engine.impulses = {a};
  engine.Setup(1, 48000.0, true);
  Stream stream(1, 4096 * 5);
  stream.Process(engine, 0, 4096);
  engine.impulses = {b};
  engine.rebuildRequested = true;
  stream.Process(engine, 4096, 4096);
  EXPECT_TRUE(YConvolutionTestPeer::RebuildPending(engine));
  ASSERT_TRUE(WaitForRebuild(engine));
  EXPECT_FALSE(engine.IsCrossfading());
  stream.Process(engine, 8192, 4096);
  EXPECT_FALSE(engine.IsCrossfading());
  EXPECT_FALSE(YConvolutionTestPeer::RebuildPending(engine));
  stream.Process(engine, 12288, 4096);
  stream.Process(engine, 16384, 4096);
  const std::vector<float>& x = stream.input[0];
  const std::vector<float> oldOut = ConvolveFrom(a, x, 0);
  const std::vector<float> newOut = ConvolveFrom(b, x, 8192);
  for (size_t i = 0; i < 8192; ++i) ASSERT_NEAR(stream.output[0][i], oldOut[i], 1e-4) << i;
  ExpectCrossfade(stream.output[0], oldOut, newOut, 8192, x.size(), 2400);
  EXPECT_EQ(engine.builds.load(), 2);
}

// At 44100 Hz in blocks of 512 the crossfade of 2205 samples ends in its fifth block
// (4 x 512 + 157), where the sets swap.
TEST(YConvolutionEngine, CrossfadeOverSmallBlocksEndsInTheFifth) {
  TestEngine<3> engine;
  const std::vector<float> a = testutil::Noise<float>(2000, 5);
  const std::vector<float> b = testutil::Noise<float>(4000, 6);
  engine.impulses = {a};
  engine.Setup(1, 44100.0, true);
  Stream stream(1, 512 * 10);
  YConvolution::StateSet* first = engine.GetCurrent();
  engine.impulses = {b};
  engine.rebuildRequested = true;
  stream.Process(engine, 0, 512);
  ASSERT_TRUE(WaitForRebuild(engine));
  for (int32_t block = 1; block < 10; ++block) {
    stream.Process(engine, size_t(block) * 512, 512);
    EXPECT_EQ(engine.IsCrossfading(), block < 5) << "block " << block;
    EXPECT_EQ(engine.GetCurrent() == first, block < 5) << "block " << block;
  }
  const std::vector<float>& x = stream.input[0];
  const std::vector<float> oldOut = ConvolveFrom(a, x, 0);
  const std::vector<float> newOut = ConvolveFrom(b, x, 512);
  ExpectCrossfade(stream.output[0], oldOut, newOut, 512, x.size(), 2205);
}

// Requests made while a rebuild is pending or a crossfade runs are served once, after it.
TEST(YConvolutionEngine, RequestsDuringARebuildLeadToOneMore) {
  TestEngine<3> engine;
  engine.impulses = {testutil::Noise<float>(1000, 7)};
  engine.Setup(1, 48000.0, true);
  EXPECT_EQ(engine.builds.load(), 1);
  Stream stream(1, 512 * 40);
  size_t at = 0;
  auto block = [&] {
    stream.Process(engine, at, 512);
    at += 512;
  };
  engine.hold = true;
  engine.rebuildRequested = true;
  block();
  EXPECT_TRUE(YConvolutionTestPeer::RebuildPending(engine));
  engine.rebuildRequested = true;
  block();
  engine.rebuildRequested = true;
  block();
  EXPECT_FALSE(engine.IsCrossfading());
  const std::vector<float> c = testutil::Noise<float>(1500, 8);
  engine.impulses = {c};
  engine.hold = false;
  ASSERT_TRUE(WaitForRebuild(engine));
  block();
  EXPECT_TRUE(engine.IsCrossfading());
  EXPECT_TRUE(engine.rebuildRequested.load());
  // The crossfade runs to its end before the kept request is served.
  while (engine.IsCrossfading()) {
    EXPECT_TRUE(engine.rebuildRequested.load());
    block();
  }
  EXPECT_EQ(engine.builds.load(), 2);
  block();
  EXPECT_FALSE(engine.rebuildRequested.load());
  ASSERT_TRUE(WaitForRebuild(engine));
  while (YConvolutionTestPeer::RebuildDone(engine) || engine.IsCrossfading()) block();
  EXPECT_EQ(engine.builds.load(), 3);
  for (int32_t i = 0; i < 4; ++i) block();
  EXPECT_EQ(engine.builds.load(), 3);
  // The last build holds the last impulse, played from the start of its crossfade.
  EXPECT_FALSE(YConvolutionTestPeer::RebuildPending(engine));
}

// Setup in the middle of a crossfade ends it at once; with build the newest impulse plays at
// once, from silent history.
TEST(YConvolutionEngine, SetupDuringACrossfadeEndsIt) {
  TestEngine<3> engine;
  engine.impulses = {testutil::Noise<float>(3000, 9)};
  engine.Setup(2, 48000.0, true);
  Stream stream(2, 512 * 8);
  engine.impulses = {testutil::Noise<float>(800, 10)};
  engine.rebuildRequested = true;
  stream.Process(engine, 0, 512);
  ASSERT_TRUE(WaitForRebuild(engine));
  stream.Process(engine, 512, 512);
  ASSERT_TRUE(engine.IsCrossfading());
  const std::vector<float> last = testutil::Noise<float>(2100, 11);
  engine.impulses = {last};
  engine.rebuildRequested = true;
  engine.Setup(2, 48000.0, true);
  EXPECT_FALSE(engine.IsCrossfading());
  EXPECT_FALSE(engine.rebuildRequested.load());
  EXPECT_FALSE(YConvolutionTestPeer::RebuildPending(engine));
  for (size_t at = 1024; at < 512 * 8; at += 512) {
    stream.Process(engine, at, 512);
    EXPECT_FALSE(engine.IsCrossfading());
  }
  for (size_t ch = 0; ch < 2; ++ch) {
    const std::vector<float> expected = ConvolveFrom(last, stream.input[ch], 1024);
    for (size_t i = 1024; i < 512 * 8; ++i) {
      ASSERT_NEAR(stream.output[ch][i], expected[i], 1e-4) << "channel " << ch << " " << i;
    }
  }
}

// A rebuild that throws leaves the engine playing the old impulse, with the message in the
// task's error text and no further rebuild until the next Setup.
TEST(YConvolutionEngine, FailedRebuildKeepsTheOldImpulse) {
  TestEngine<3> engine;
  const std::vector<float> a = testutil::Noise<float>(1200, 12);
  engine.impulses = {a};
  engine.Setup(1, 48000.0, true);
  Stream stream(1, 512 * 12);
  engine.fail = true;
  engine.rebuildRequested = true;
  stream.Process(engine, 0, 512);
  engine.WaitUntilIdle(false);
  EXPECT_NE(engine.GetError().FindNoCase("impulse missing", 0), -1);
  engine.rebuildRequested = true;
  for (size_t at = 512; at < 512 * 12; at += 512) stream.Process(engine, at, 512);
  EXPECT_FALSE(engine.IsCrossfading());
  EXPECT_TRUE(YConvolutionTestPeer::RebuildPending(engine));
  EXPECT_EQ(engine.builds.load(), 2);
  const std::vector<float> expected = ConvolveFrom(a, stream.input[0], 0);
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_NEAR(stream.output[0][i], expected[i], 1e-4) << i;
  }
  engine.fail = false;
  engine.Setup(1, 48000.0, true);
  EXPECT_FALSE(YConvolutionTestPeer::RebuildPending(engine));
}

// An engine restarts in place only where a set-up with the same impulse would build what it
// has: set up for those channels and that rate, no new impulse asked for, building or fading
// in. Its output afterwards is that of a set-up's bit for bit.
TEST(YConvolutionEngine, RestartsInPlaceOnlyWhereASetupWouldBuildTheSame) {
  TestEngine<6> engine;
  EXPECT_FALSE(engine.CanRestartInPlace(2, 48000.0)) << "never set up";
  engine.impulses = {testutil::Noise<float>(12000, 61), testutil::Noise<float>(7000, 62)};
  engine.Setup(2, 48000.0, true);
  const struct {
    int32_t channels;
    double rate;
    bool can;
  } cases[] = {{2, 48000.0, true}, {1, 48000.0, false}, {3, 48000.0, false}, {2, 44100.0, false}, {2, std::nan(""), false}};
  for (const auto& c : cases) {
    EXPECT_EQ(engine.CanRestartInPlace(c.channels, c.rate), c.can) << c.channels << " channels at " << c.rate;
  }
  Stream stream(2, 512 * 40);
  for (size_t at = 0; at < 512 * 7; at += 512) stream.Process(engine, at, 512);
  engine.rebuildRequested = true;
  EXPECT_FALSE(engine.CanRestartInPlace(2, 48000.0)) << "a new impulse asked for";
  stream.Process(engine, 512 * 7, 512);
  EXPECT_FALSE(engine.CanRestartInPlace(2, 48000.0)) << "building";
  ASSERT_TRUE(WaitForRebuild(engine));
  EXPECT_FALSE(engine.CanRestartInPlace(2, 48000.0)) << "built";
  stream.Process(engine, 512 * 8, 512);
  ASSERT_TRUE(engine.IsCrossfading());
  EXPECT_FALSE(engine.CanRestartInPlace(2, 48000.0)) << "fading in";
  for (size_t at = 512 * 9; at < 512 * 16; at += 512) stream.Process(engine, at, 512);
  ASSERT_FALSE(engine.IsCrossfading());
  ASSERT_TRUE(engine.CanRestartInPlace(2, 48000.0));
  stream.Process(engine, 512 * 16, 300);

  TestEngine<6> setUp;
  setUp.impulses = engine.impulses;
  setUp.Setup(2, 48000.0, true);
  Stream expected(2, 512 * 20);
  Stream restarted(2, 512 * 20);
  const int64_t allocations = AllocationsIn([&] { engine.Restart(); });
  if (allocations >= 0) {
    EXPECT_EQ(allocations, 0);
  }
  for (size_t at = 0; at < 512 * 20; at += 256) {
    expected.Process(setUp, at, 256);
    restarted.Process(engine, at, 256);
  }
  EXPECT_EQ(restarted.output, expected.output);
}

// Below 20 Hz the crossfade has no samples: the new set replaces the block that starts it.
TEST(YConvolutionEngine, NoCrossfadeAtVeryLowRates) {
  TestEngine<3> engine;
  engine.impulses = {testutil::Noise<float>(600, 13)};
  engine.Setup(1, 10.0, true);
  Stream stream(1, 1024);
  const std::vector<float> b = testutil::Noise<float>(400, 14);
  engine.impulses = {b};
  engine.rebuildRequested = true;
  stream.Process(engine, 0, 512);
  ASSERT_TRUE(WaitForRebuild(engine));
  YConvolution::StateSet* before = engine.GetCurrent();
  stream.Process(engine, 512, 512);
  EXPECT_FALSE(engine.IsCrossfading());
  EXPECT_NE(engine.GetCurrent(), before);
  const std::vector<float> expected = ConvolveFrom(b, stream.input[0], 512);
  for (size_t i = 512; i < 1024; ++i) ASSERT_NEAR(stream.output[0][i], expected[i], 1e-4) << i;
}

TEST(YConvolutionEngine, NoChannelsLeavesTheOutputsAlone) {
  TestEngine<6> engine;
  engine.impulses = {testutil::Noise<float>(600, 15)};
  engine.Setup(0, 48000.0, true);
  std::vector<float> in(256, 1.0f), out(256, 7.0f);
  const float* inputs[] = {in.data()};
  float* outputs[] = {out.data()};
  engine.Process(inputs, outputs, 256);
  EXPECT_EQ(out, std::vector<float>(256, 7.0f));
}

}  // namespace

namespace {

// At 384 kHz in one-sample blocks the float ramp may run out a little before the count of
// samples does; the crossfade still ends, within a few samples of its length.
TEST(YConvolutionEngine, CrossfadeEndsAtHighRatesInTinyBlocks) {
  TestEngine<3> engine;
  engine.impulses = {testutil::Noise<float>(300, 16)};
  engine.Setup(1, 384000.0, true);
  const int32_t fade = YConvolution::CrossfadeLength(384000.0);
  ASSERT_EQ(fade, 19200);
  Stream stream(1, size_t(fade) + 4000);
  engine.impulses = {testutil::Noise<float>(200, 17)};
  engine.rebuildRequested = true;
  stream.Process(engine, 0, 1);
  ASSERT_TRUE(WaitForRebuild(engine));
  int32_t faded = 0;
  for (size_t at = 1; at < stream.input[0].size(); ++at) {
    stream.Process(engine, at, 1);
    if (!engine.IsCrossfading()) break;
    ++faded;
  }
  EXPECT_FALSE(engine.IsCrossfading());
  EXPECT_LE(faded, fade);
  EXPECT_GE(faded, fade - 8);
}

}  // namespace

namespace {

// Holds a worker until released.
class BusyTask : public YThreadPoolTask {
 public:
  void Run(YThreadPool*, YThreadPoolWorker*) override {
    running.store(true);
    while (!release.load()) std::this_thread::yield();
  }
  std::atomic<bool> running{false};
  std::atomic<bool> release{false};
};

// With every worker busy, the stages that are due are taken back from the queue and run by
// the caller: the output is the same as with the stages inline.
TEST(YConvolutionFilter, StagesStillQueuedAtTheirDeadlineRunOnTheCaller) {
  const std::vector<float> h = testutil::Noise<float>(8000, 21);
  const std::vector<float> x = testutil::Noise<float>(20000, 22);
  YConvolution::Filter filter(3);
  YConvolution::Initialize(filter, h.data(), 8000, true);
  filter.runStagesOnPool = false;
  const std::vector<float> inline_ = Convolve(filter, x, 128);
  filter.runStagesOnPool = true;

  YThreadPool& pool = YConvolution::EnsureWorkerPool();
  std::vector<std::unique_ptr<BusyTask>> busy;
  for (int32_t i = 0; i < pool.GetThreadCount(); ++i) {
    busy.push_back(std::make_unique<BusyTask>());
    pool.Submit(busy.back().get(), 4, false);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (const auto& task : busy) {
    while (!task->running.load() && std::chrono::steady_clock::now() < until) {
      std::this_thread::yield();
    }
  }
  const std::vector<float> taken = Convolve(filter, x, 128);
  for (const auto& task : busy) task->release.store(true);
  for (const auto& task : busy) task->WaitUntilIdle(false);
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(taken[i], inline_[i], 1e-6) << i;
}

// Every worker held, until the object goes.
struct BusyPool {
  BusyPool() {
    YThreadPool& pool = YConvolution::EnsureWorkerPool();
    for (int32_t i = 0; i < pool.GetThreadCount(); ++i) {
      busy.push_back(std::make_unique<BusyTask>());
      pool.Submit(busy.back().get(), 4, false);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (const auto& task : busy) {
      while (!task->running.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    }
  }
  ~BusyPool() {
    for (const auto& task : busy) task->release.store(true);
    for (const auto& task : busy) task->WaitUntilIdle(false);
  }
  BusyPool(const BusyPool&) = delete;
  BusyPool& operator=(const BusyPool&) = delete;
  std::vector<std::unique_ptr<BusyTask>> busy;
};

// A state restarted in place after it played gives a new state's output bit for bit, and the
// restart takes no memory: with the last stage runs collected, and with them still queued on
// a pool whose workers are all held (the restart leaves them, and the wait for each discards
// it). The restart falls in the middle of a partition of every stage, and the blocks of 64
// send every stage above the first to the pool.
TEST(YConvolutionFilter, ARestartedStateGivesANewOnesOutputBitForBit) {
  const int32_t length = 30000;  // four stages, up to 8192
  const std::vector<float> h = testutil::Noise<float>(size_t(length), 51);
  const std::vector<float> before = testutil::Noise<float>(20037, 52);
  const std::vector<float> x = testutil::Noise<float>(40000, 53);
  YConvolution::Filter filter(6);
  YConvolution::Initialize(filter, h.data(), length, true);
  ASSERT_EQ(filter.stageCount, 4);
  auto play = [&filter](YConvolution::State& state, const std::vector<float>& in, int32_t block) {
    std::vector<float> y(in.size());
    for (size_t at = 0; at < in.size(); at += size_t(block)) {
      const int32_t n = int32_t(std::min(in.size() - at, size_t(block)));
      YConvolution::ProcessChannel(filter, state, in.data() + at, y.data() + at, n);
    }
    return y;
  };
  YConvolution::State fresh;
  YConvolution::InitializeState(filter, fresh);
  const std::vector<float> expected = play(fresh, x, 64);
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "runs queued" : "runs collected");
    YConvolution::State state;
    YConvolution::InitializeState(filter, state);
    std::unique_ptr<BusyPool> busy;
    if (held) busy = std::make_unique<BusyPool>();
    play(state, before, 64);
    // Each stage's last run collected, as a later block would.
    if (!held) {
      for (YConvolution::FFTStage* stage : state.stages) stage->WaitForRun();
    }
    const int64_t allocations = AllocationsIn([&] { YConvolution::RestartState(state); });
    if (allocations >= 0) {
      EXPECT_EQ(allocations, 0);
    }
    bool pending = false;
    for (const YConvolution::FFTStage* stage : state.stages) pending = pending || stage->IsRestartPending();
    EXPECT_EQ(pending, held) << "a stage waits for its run only while one is out";
    EXPECT_FALSE(state.stages[0]->IsRestartPending()) << "the first stage runs on the caller";
    const std::vector<float> y = play(state, x, 64);
    busy.reset();
    EXPECT_EQ(y, expected);
  }
}

}  // namespace
