// "Dry/Wet" at 0 leaves the wet path out of the block, as a mixer input whose weight is 0
// (Follower's A/B at either end) leaves out what only feeds it: the output stays what the
// full processing gives, and a move away from 0 brings the path back from silence with the
// mode switch's crossfade, without a dropout, a click or an allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/yfold.h"
#include "modular/yprocessor.h"
#include "plugin/ytransportinfo.h"
#include "product_rig.h"
#include "realtime_watch.h"
#include "text_util.h"

namespace {

const char* const* const kModes = productrig::kModeNames;
constexpr double kRate = 48000;
constexpr int32_t kBlock = 256;
constexpr int32_t kWindow = 240;  // 5 ms
constexpr int32_t kDryWet = 2;

// Every modular host of the chain, the product's own first.
void SetSkipping(YAudioPlugin* plugin, bool on) {
  auto* host = dynamic_cast<YAudioPluginModular*>(plugin);
  if (host == nullptr) return;
  host->SkipUnheardModules = on;
  for (YAudioPluginWithFX::Effect* effect : host->Effects) SetSkipping(effect->Module, on);
}

// The product with its multiparameters set as a host sets them, rendered block by block: a
// steady chord on A and a steady noise on B.
class Render {
 public:
  explicit Render(int mode) : plugin(productrig::MakeProduct(kRate, kBlock)) {
    productrig::SetFromHost(*plugin, 1, mode / 15.0);
    productrig::DrainEvents();
    plugin->RecheckLatency(true, false);
    const int32_t S = plugin->ChannelStride;
    in.assign(static_cast<std::size_t>(2 * S), std::vector<float>(kBlock));
    out.assign(static_cast<std::size_t>(std::max(plugin->OutputBusCount, 1) * S), std::vector<float>(kBlock));
    for (auto& v : in) ip.push_back(v.data());
    for (auto& v : out) op.push_back(v.data());
  }

  void SetDryWet(double value) { productrig::SetFromHost(*plugin, kDryWet, value); }

  // One block; its two output channels are appended to left and right.
  void Block() {
    const int32_t S = plugin->ChannelStride;
    for (int32_t i = 0; i < kBlock; ++i) {
      const double a = productrig::SteadyChord(static_cast<double>(block * kBlock + i) / kRate);
      const float b = productrig::SteadyNoise(noise);
      in[0][static_cast<std::size_t>(i)] = static_cast<float>(a);
      in[1][static_cast<std::size_t>(i)] = static_cast<float>(0.8 * a);
      in[static_cast<std::size_t>(S)][static_cast<std::size_t>(i)] = b;
      in[static_cast<std::size_t>(S + 1)][static_cast<std::size_t>(i)] = -b;
    }
    YAudioPluginBase::ProcessCore(plugin.get(), ip.data(), op.data(), kBlock, YTransportInfo());
    left.insert(left.end(), out[0].begin(), out[0].end());
    right.insert(right.end(), out[1].begin(), out[1].end());
    ++block;
    // What the audio thread asked of the event drive, as it runs between offline blocks.
    if (drive) {
      plugin->audioPosts.Drain();
      productrig::DrainEvents();
    }
  }

  // Blocks in which the wet path's module ran.
  int64_t WetBlocks() {
    auto* wet = static_cast<YAudioPluginModular::Processor*>(plugin->FindModuleById(YString("Wet A/B")));
    return wet->ProcessedBlocks;
  }

  std::unique_ptr<CustomPlugin> plugin;
  bool drive = true;
  std::vector<float> left;
  std::vector<float> right;

 private:
  std::vector<std::vector<float>> in, out;
  std::vector<float*> ip, op;
  int32_t block = 0;
  uint32_t noise = 2463534242u;
};

class DryWetUnheard : public ::testing::TestWithParam<int> {};

TEST_P(DryWetUnheard, AtZeroTheWetPathDoesNotRunAndTheOutputIsUnchanged) {
  const int mode = GetParam();
  Render full(mode);
  Render skipping(mode);
  SetSkipping(full.plugin.get(), false);
  constexpr int32_t kBlocks = 120;
  for (Render* r : {&full, &skipping}) {
    r->SetDryWet(0);
    for (int32_t b = 0; b < kBlocks; ++b) r->Block();
  }
  EXPECT_EQ(full.left, skipping.left) << kModes[mode];
  EXPECT_EQ(full.right, skipping.right) << kModes[mode];
  EXPECT_EQ(full.WetBlocks(), kBlocks) << kModes[mode];
  // The first block still glides from the Dry/Wet the set-up began at.
  EXPECT_LE(skipping.WetBlocks(), 1) << kModes[mode];
}

double WindowRms(const std::vector<float>& x, std::size_t from) { return productrig::WindowRms(x, from, kWindow); }
using productrig::LargestStep;

// Dry/Wet 0, 1, 0 and 0.5 in turn, each held long enough for the slowest mode to settle,
// after a first stretch at 1 in which the mode starts on the signal from silence: a return
// is no harsher than that start.
TEST_P(DryWetUnheard, AMoveAwayFromZeroComesBackWithoutDropoutOrClick) {
  const int mode = GetParam();
  Render render(mode);
  constexpr int32_t kSegment = 200;
  const double values[5] = {1, 0, 1, 0, 0.5};
  for (double value : values) {
    render.SetDryWet(value);
    for (int32_t b = 0; b < kSegment; ++b) render.Block();
  }
  const std::size_t segment = static_cast<std::size_t>(kSegment) * kBlock;
  for (const std::vector<float>* channel : {&render.left, &render.right}) {
    const std::vector<float>& out = *channel;
    // The steady state of each setting (the last 200 ms of its segment), and the mode's
    // start.
    double quietest = 1e9, own = LargestStep(out, 0, segment);
    for (std::size_t s = 0; s < 5; ++s) {
      const std::size_t steady = (s + 1) * segment - 9600;
      for (std::size_t w = steady; w + kWindow <= steady + 9600; w += kWindow) quietest = std::min(quietest, WindowRms(out, w));
      own = std::max(own, LargestStep(out, steady, steady + 9600));
    }
    ASSERT_GT(quietest, 1e-3) << kModes[mode];
    // No stretch of windows 20 dB below the quietest setting longer than the crossfade.
    const double floor = 0.1 * quietest;
    int32_t longest = 0, run = 0;
    for (std::size_t w = segment - 9600; w + kWindow <= out.size(); w += kWindow) {
      run = WindowRms(out, w) < floor ? run + kWindow : 0;
      longest = std::max(longest, run);
    }
    EXPECT_LE(longest, static_cast<int32_t>(kRate / 20)) << kModes[mode];
    // No step larger than the largest the settings and the start make by themselves.
    for (std::size_t s = 1; s < 5; ++s) {
      const std::size_t at = s * segment;
      EXPECT_LE(LargestStep(out, at - kBlock, at + segment - 9600), 1.5 * own)
          << kModes[mode] << " at the move to Dry/Wet " << values[s];
    }
  }
}

// The block that brings the wet path back restarts it without taking memory (after a first
// stretch of wet blocks, which fills the pools of scratch blocks).
TEST_P(DryWetUnheard, TheReturnAllocatesNothing) {
  if (!testutil::RealtimeWatch::IsActive()) GTEST_SKIP() << "the watch is part of the sanitizer build";
  const int mode = GetParam();
  Render render(mode);
  for (int32_t b = 0; b < 40; ++b) render.Block();
  render.SetDryWet(0);
  for (int32_t b = 0; b < 40; ++b) render.Block();
  const int64_t before = render.WetBlocks();
  render.SetDryWet(1);
  testutil::RealtimeWatch watch;
  for (int32_t b = 0; b < 4; ++b) render.Block();
  EXPECT_EQ(watch.AllocationCount(), 0) << kModes[mode] << ": " << watch.Describe();
  EXPECT_EQ(render.WetBlocks(), before + 4) << kModes[mode];
}

// A plug-in that nothing drives still brings a path wanted back at once, without taking
// memory: a module whose restart is clean is restarted by the blocks themselves, any other one
// resumes from where it paused, since only the drive may restart it.
TEST_P(DryWetUnheard, WithoutTheEventDriveThePathComesBackAtOnce) {
  const int mode = GetParam();
  Render render(mode);
  render.drive = false;
  for (int32_t b = 0; b < 40; ++b) render.Block();
  render.SetDryWet(0);
  // Long enough for the dry path's delay (Liquid's 8192 samples) and a window after it.
  for (int32_t b = 0; b < 80; ++b) render.Block();
  const int64_t before = render.WetBlocks();
  render.SetDryWet(1);
  {
    testutil::RealtimeWatch watch;
    render.Block();
    if (testutil::RealtimeWatch::IsActive()) {
      EXPECT_EQ(watch.AllocationCount(), 0) << kModes[mode] << ": " << watch.Describe();
    }
  }
  EXPECT_EQ(render.WetBlocks(), before + 1) << kModes[mode];
  for (int32_t b = 0; b < 40; ++b) render.Block();
  // The output settles at the wet path's level, finite.
  const std::size_t end = render.left.size();
  for (std::size_t i = end - 9600; i < end; ++i) ASSERT_TRUE(std::isfinite(render.left[i])) << kModes[mode];
  EXPECT_GT(productrig::WindowRms(render.left, end - 9600, 9600), 1e-3) << kModes[mode];
}

std::string ModeName(const ::testing::TestParamInfo<int>& param) { return kModes[param.param]; }

INSTANTIATE_TEST_SUITE_P(Modes, DryWetUnheard, ::testing::Range(0, 16), ModeName);

}  // namespace

namespace {

// The processor of the module named name in the chain, at any depth of nesting.
YAudioPluginModular::Processor* FindNested(YAudioPlugin* plugin, const char* name) {
  auto* host = dynamic_cast<YAudioPluginModular*>(plugin);
  if (host == nullptr) return nullptr;
  for (YAudioPluginWithFX::Effect* effect : host->Effects) {
    if (CompareFoldedTexts(effect->FullName, testutil::U(name)) == 0) return static_cast<YAudioPluginModular::Processor*>(effect);
    if (YAudioPluginModular::Processor* inner = FindNested(effect->Module, name)) return inner;
  }
  return nullptr;
}

}  // namespace

// At either end of Follower's A/B the mixer takes nothing of the far input, whose matcher
// then does not run: the output is bit for bit what the whole chain gives.
TEST(FollowerUnheard, AtEitherEndTheFarMatcherDoesNotRunAndTheOutputIsUnchanged) {
  constexpr int kFollower = 7;
  ASSERT_STREQ(kModes[kFollower], "Follower");
  constexpr int32_t kBlocks = 60;
  for (const double ab : {0.0, 1.0}) {
    Render full(kFollower);
    Render skipping(kFollower);
    SetSkipping(full.plugin.get(), false);
    for (Render* r : {&full, &skipping}) {
      productrig::SetFromHost(*r->plugin, 0, ab);
      for (int32_t b = 0; b < kBlocks; ++b) r->Block();
    }
    EXPECT_EQ(full.left, skipping.left) << ab;
    EXPECT_EQ(full.right, skipping.right) << ab;
    const char* farName = ab == 0 ? "B follows A" : "A follows B";
    const char* nearName = ab == 0 ? "A follows B" : "B follows A";
    YAudioPluginModular::Processor* far = FindNested(skipping.plugin.get(), farName);
    YAudioPluginModular::Processor* near = FindNested(skipping.plugin.get(), nearName);
    ASSERT_NE(far, nullptr) << farName;
    ASSERT_NE(near, nullptr) << nearName;
    EXPECT_EQ(FindNested(full.plugin.get(), farName)->ProcessedBlocks, kBlocks) << ab;
    EXPECT_EQ(near->ProcessedBlocks, kBlocks) << ab;
    // The first block may still glide from the volumes the set-up began at.
    EXPECT_LE(far->ProcessedBlocks, 1) << ab;
  }
}

// At A/B 0.5 Spectrum and Transients take A's first band and B's second with a weight of 0,
// and the crossovers leave those bands' synthesis out. A/B moved to 0.6 brings B's second band
// in, and back to 0.5 out again: the output is what the full synthesis gives, but for the
// crossover's latency after the band came back, in which the band fades in.
TEST(SplitBandUnheard, AMovedWeightBringsTheBandBackAsTheFullSynthesisAfterTheSplitLatency) {
  // The first stretch is long enough for the mode's start and A/B's glide to 0.5 to settle.
  const int32_t lengths[4] = {120, 40, 40, 40};
  const double values[4] = {0.5, 0.6, 0.5, 0.6};
  // The crossovers' unheard bands at the end of each stretch: A's first band throughout, B's
  // second at 0.5 only.
  const uint64_t masks[4][2] = {{1, 2}, {1, 0}, {1, 2}, {1, 0}};
  for (const int mode : {1, 5}) {
    Render full(mode);
    Render skipping(mode);
    SetSkipping(full.plugin.get(), false);
    YAudioPluginModular::Processor* host = FindNested(skipping.plugin.get(), kModes[mode]);
    ASSERT_NE(host, nullptr) << kModes[mode];
    YAudioPluginModular::Processor* split[2] = {FindNested(host->Module, "A"), FindNested(host->Module, "B")};
    ASSERT_TRUE(split[0] != nullptr && split[1] != nullptr) << kModes[mode];
    std::vector<std::size_t> returns;
    for (int32_t s = 0; s < 4; ++s) {
      if (values[s] != 0.5) returns.push_back(skipping.left.size());
      for (Render* r : {&full, &skipping}) {
        productrig::SetFromHost(*r->plugin, 0, values[s]);
        for (int32_t b = 0; b < lengths[s]; ++b) r->Block();
      }
      for (int32_t k = 0; k < 2; ++k) {
        EXPECT_EQ(split[k]->Module->unheardOutputs, masks[s][k]) << kModes[mode] << " at " << values[s] << ", " << k;
      }
    }
    const std::size_t latency = static_cast<std::size_t>(split[1]->Module->GetLatency());
    // Bit for bit: a zero of the other sign is a difference too.
    auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    for (std::size_t t = 0; t < full.left.size(); ++t) {
      if (same(full.left[t], skipping.left[t]) && same(full.right[t], skipping.right[t])) continue;
      bool returning = false;
      for (std::size_t at : returns) returning = returning || (t >= at && t < at + latency);
      ASSERT_TRUE(returning) << kModes[mode] << " at sample " << t;
    }
    // The band's fade-in makes no step the full synthesis does not make about as large.
    for (std::size_t at : returns) {
      for (const auto& [a, b] : {std::pair{&full.left, &skipping.left}, std::pair{&full.right, &skipping.right}}) {
        EXPECT_LE(LargestStep(*b, at, at + latency), 1.25 * LargestStep(*a, at, at + latency)) << kModes[mode] << " at " << at;
      }
    }
  }
}

// A module left out block after block clears its outputs once and finds them silent after
// that, as long as only it writes them. Stereo's splits are left out and brought back as A/B
// moves; in every block one of them is left out, the buffers it writes hold silence, and the
// output stays bit for bit the full chain's.
TEST(StereoUnheard, ALeftOutSplitsBuffersHoldSilenceWhicheverBlocksItRanBetween) {
  constexpr int kStereo = 3;
  ASSERT_STREQ(kModes[kStereo], "Stereo");
  Render full(kStereo);
  Render skipping(kStereo);
  SetSkipping(full.plugin.get(), false);
  YAudioPluginModular::Processor* slot = FindNested(skipping.plugin.get(), "Stereo");
  ASSERT_NE(slot, nullptr);
  auto* host = dynamic_cast<YAudioPluginModular*>(slot->Module);
  ASSERT_NE(host, nullptr);
  const int32_t S = host->ChannelStride;
  const int32_t ch = std::clamp(host->InternalChannelCount, 1, S);
  struct Stretch {
    double ab;
    int32_t blocks;
  };
  const Stretch stretches[] = {{0.0, 60}, {0.5, 30}, {0.0, 30}, {1.0, 30}, {0.0, 30}, {1.0, 20}};
  int64_t leftOut = 0;
  int64_t silent = 0;
  for (const Stretch& s : stretches) {
    for (Render* r : {&full, &skipping}) productrig::SetFromHost(*r->plugin, 0, s.ab);
    for (int32_t b = 0; b < s.blocks; ++b) {
      full.Block();
      skipping.Block();
      for (const YRoutingNode* node : host->RoutingNodes) {
        const auto* p = static_cast<const YAudioPluginModular::Processor*>(node->Processor);
        if (!p->Unheard) continue;
        ++leftOut;
        bool quiet = true;
        for (int32_t o = 0; o < p->RoutedOutputCount; ++o) {
          for (int32_t j = 0; j < ch; ++j) {
            const float* buffer = node->OutputPointers[o * S + j];
            for (int32_t i = 0; i < kBlock; ++i) quiet = quiet && buffer[i] == 0.0f;
          }
        }
        if (quiet) ++silent;
      }
    }
  }
  // A split was left out in nearly every block (not while the ratios glide).
  EXPECT_GT(leftOut, 150);
  EXPECT_EQ(silent, leftOut);
  ASSERT_EQ(full.left.size(), skipping.left.size());
  EXPECT_EQ(std::memcmp(full.left.data(), skipping.left.data(), full.left.size() * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(full.right.data(), skipping.right.data(), full.right.size() * sizeof(float)), 0);
}
