// The routed chain as a host hears it: sums and delays of series and parallel rows, the
// reported chain latency against the measured one, pass-through, block-size independence,
// a rebuild that fails, switching a processor on and off, and no allocation per block.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/yevent.h"
#include "heap_watch.h"
#include "modular/yaudiopluginmodular.h"
#include "modular/yprocessor.h"
#include "modular_fixture.h"

namespace {

using modulartest::ModularTest;
using Signal = std::vector<std::vector<float>>;  // [bus * 2 + channel][sample]

// Set by a test: Run watches the blocks themselves, not its own buffers.
bool watchBlocks = false;
// The watch over this thread's heap calls, where the build has one.
void WatchHeap(bool on) {
#if defined(OMBRIVOX_ALLOCATION_HOOKS)
  HeapWatch::watching = on;
#else
  static_cast<void>(on);
#endif
}

// Runs the whole signal through the host in blocks of blockSize, the way a host calls it.
Signal RunBlocks(YAudioPluginModular& host, const Signal& input, int32_t blockSize) {
  const int32_t total = static_cast<int32_t>(input[0].size());
  const int32_t outputSlots = host.OutputBusCount * host.ChannelStride;
  Signal output(static_cast<std::size_t>(outputSlots), std::vector<float>(static_cast<std::size_t>(total), 0.0f));
  std::vector<float*> in(input.size());
  std::vector<float*> out(output.size());
  YTransportInfo transport;
  for (int32_t done = 0; done < total; done += blockSize) {
    const int32_t n = std::min(blockSize, total - done);
    for (std::size_t k = 0; k < input.size(); ++k) in[k] = const_cast<float*>(input[k].data()) + done;
    for (std::size_t k = 0; k < output.size(); ++k) out[k] = output[k].data() + done;
    WatchHeap(watchBlocks);
    YAudioPluginBase::ProcessCore(&host, in.data(), out.data(), n, transport);
    WatchHeap(false);
  }
  return output;
}

Signal Noise(int32_t buses, int32_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-0.5f, 0.5f);
  Signal signal(static_cast<std::size_t>(buses * 2), std::vector<float>(static_cast<std::size_t>(n)));
  for (auto& channel : signal) {
    for (float& x : channel) x = value(random);
  }
  return signal;
}

YAudioPluginModular::Processor* Gain(YAudioPluginModular& host, int32_t row, int32_t column,
                                     double gain, int32_t latency, int32_t inputRow = -1) {
  auto* slot = ModularTest::Place(host, row, column, "Band-pass");
  auto& module = ModularTest::ModuleOf(slot);
  module.gain.value.Set(gain);
  module.latency = latency;
  slot->InputIndex[0] = inputRow;
  return slot;
}

TEST_F(ModularTest, SeriesAndParallelRowsSumWithTheirLatenciesAligned) {
  struct Path {
    int32_t row, column;
    double gain;
    int32_t latency;
  };
  struct Case {
    const char* name;
    std::vector<Path> processors;
    double expectedGain;
    int32_t expectedLatency;
  };
  const std::vector<Case> cases = {
      {"series", {{0, 0, 0.5, 64}, {0, 1, 2.0, 128}}, 1.0, 192},
      // Row 1 reads the input too; its path waits for row 0's latency.
      {"parallel", {{0, 0, 0.5, 100}, {1, 0, 0.25, 0}}, 0.75, 100},
      {"parallel columns", {{0, 0, 0.5, 64}, {1, 3, 0.25, 128}}, 0.75, 192},
      {"no latency", {{0, 2, 0.5, 0}, {1, 2, 0.125, 0}}, 0.625, 0},
      {"one of 256", {{0, 0, 1.5, 256}}, 1.5, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto host = MakeHost();
    for (const Path& p : c.processors) Gain(*host, p.row, p.column, p.gain, p.latency);
    host->Setup();
    EXPECT_EQ(host->ChainLatency, c.expectedLatency);
    EXPECT_EQ(host->GetTotalLatency(), c.expectedLatency);
    const Signal input = Noise(1, 3000, 7);
    const Signal output = RunBlocks(*host, input, 512);
    for (int32_t j = 0; j < 2; ++j) {
      for (int32_t i = 0; i < 3000; ++i) {
        const float expected =
            i >= c.expectedLatency ? static_cast<float>(c.expectedGain * input[j][i - c.expectedLatency]) : 0.0f;
        ASSERT_NEAR(output[j][i], expected, 1e-6) << "channel " << j << " sample " << i;
      }
    }
  }
}

// Random grids of test modules with latencies 0, 64 and 128: an impulse on any input row
// reaches every output as one impulse at the reported chain latency.
TEST_F(ModularTest, ImpulsesOnEveryInputRowArriveAlignedOnRandomGrids) {
  std::mt19937 random(2024);
  const int32_t latencies[3] = {0, 64, 128};
  int32_t routedGrids = 0;
  for (int32_t rows : {6, 16, 32}) {
    for (int32_t trial = 0; trial < 12; ++trial) {
      SCOPED_TRACE(::testing::Message() << rows << " rows, trial " << trial);
      auto host = std::make_unique<YAudioPluginModular>(modulartest::TestContext(), false);
      host->RowCount = rows;
      host->InputBusCount = 3;
      host->OutputBusCount = trial % 3 == 2 ? 2 : 1;
      for (const char* name : {"In", "Side", "Third"}) host->InputNames.Add(YString::ConstructFromAscii(name));
      host->Initialize();
      host->SampleRate = 48000;
      host->Setup();
      for (int32_t r = 0; r < rows; ++r) host->OutputEnabled[r] = random() % 4 != 0 ? 1 : 0;
      const int32_t count = 3 + static_cast<int32_t>(random() % 12);
      for (int32_t k = 0; k < count; ++k) {
        const int32_t row = static_cast<int32_t>(random() % rows);
        const int32_t column = static_cast<int32_t>(random() % 16);
        auto* slot = Gain(*host, row, column, 1.0, latencies[random() % 3],
                          static_cast<int32_t>(random() % rows));
        slot->InputSteal[0] = random() % 5 == 0 ? 1 : 0;
        if (random() % 6 == 0) slot->Enabled.SetOn(false);
      }
      GlobalEventQueue.ExecutePendingEvents();
      host->Setup();
      const int32_t latency = host->ChainLatency;
      EXPECT_EQ(host->GetTotalLatency(), latency);
      EXPECT_EQ(host->ClearOutputBeforeMix, latency > 0 ? 1 : 0);
      if (!host->RoutingNodes.IsEmpty()) ++routedGrids;
      for (int32_t bus = 0; bus < 3; ++bus) {
        Signal input(6, std::vector<float>(1200, 0.0f));
        input[bus * 2][10] = 1.0f;
        input[bus * 2 + 1][10] = -1.0f;
        const Signal output = RunBlocks(*host, input, 300);
        for (std::size_t k = 0; k < output.size(); ++k) {
          for (int32_t i = 0; i < 1200; ++i) {
            if (i != 10 + latency) {
              ASSERT_EQ(output[k][i], 0.0f) << "bus " << bus << " out " << k << " sample " << i;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(routedGrids, 20);
}

TEST_F(ModularTest, NothingActiveCopiesTheInputThroughBitForBit) {
  for (int32_t variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    auto host = MakeHost();
    if (variant >= 1) Gain(*host, 0, 0, 0.5, 64)->Enabled.SetOn(false);
    if (variant == 2) Gain(*host, 2, 5, 0.5, 0)->Enabled.SetOn(false);
    GlobalEventQueue.ExecutePendingEvents();
    Signal input = Noise(1, 2500, 3);
    input[0][17] = 1e-30f;
    input[1][18] = -0.0f;
    const Signal output = RunBlocks(*host, input, 333);
    EXPECT_EQ(host->RoutingNodes.count, 0);
    for (int32_t j = 0; j < 2; ++j) {
      EXPECT_EQ(std::memcmp(output[j].data(), input[j].data(), input[j].size() * sizeof(float)), 0) << j;
    }
  }
}

TEST_F(ModularTest, BlockSizesFromOneTo4096GiveTheSameOutput) {
  Signal reference;
  for (int32_t block : {1, 7, 64, 1000, 1024, 1500, 4096}) {
    SCOPED_TRACE(block);
    auto host = MakeHost();
    Gain(*host, 0, 0, 0.5, 64);
    Gain(*host, 1, 1, 0.75, 0, 0);
    Gain(*host, 0, 2, 1.25, 128);
    host->Setup();
    const Signal output = RunBlocks(*host, Noise(1, 9000, 11), block);
    if (reference.empty()) {
      reference = output;
      continue;
    }
    for (int32_t j = 0; j < 2; ++j) EXPECT_EQ(output[j], reference[j]);
  }
}

// Hosts hand the same buffers as input and output: a module writing straight to the output
// must not change what later modules read, and a mix must not add onto the input.
TEST_F(ModularTest, InPlaceBuffersGiveWhatSeparateBuffersGive) {
  for (int32_t latency : {0, 32}) {
    SCOPED_TRACE(latency);
    auto make = [&] {
      auto host = MakeHost();
      Gain(*host, 0, 0, 0.5, latency);
      Gain(*host, 1, 2, 0.75, 0, 0);
      Gain(*host, 2, 3, 2.0, 0, 1);
      host->Setup();
      return host;
    };
    const Signal input = Noise(1, 2000, 21);
    const Signal separate = RunBlocks(*make(), input, 256);
    auto host = make();
    Signal buffers = input;
    float* channels[2];
    YTransportInfo transport;
    for (int32_t done = 0; done < 2000; done += 256) {
      channels[0] = buffers[0].data() + done;
      channels[1] = buffers[1].data() + done;
      YAudioPluginBase::ProcessCore(host.get(), channels, channels, std::min(256, 2000 - done), transport);
    }
    EXPECT_EQ(buffers[0], separate[0]);
    EXPECT_EQ(buffers[1], separate[1]);
  }
}

TEST_F(ModularTest, AFailedRebuildLeavesThePassThroughState) {
  auto host = MakeHost();
  auto* slot = Gain(*host, 0, 0, 0.5, 64);
  host->Setup();
  ASSERT_EQ(host->RoutingNodes.count, 1);
  ModuleOf(slot).throwOnLatency = true;
  EXPECT_THROW(host->RebuildRouting(false), YException);
  EXPECT_EQ(host->RoutingNodes.count, 0);
  EXPECT_EQ(host->OutputMixes.count, 0);
  EXPECT_EQ(host->ChainLatency, 0);
  EXPECT_EQ(host->RebuildBusy.load(), 0);
  for (uint8_t direct : host->DirectInputRows) EXPECT_EQ(direct, 1);
  const Signal input = Noise(1, 600, 5);
  const Signal output = RunBlocks(*host, input, 200);
  EXPECT_EQ(output[0], input[0]);
  ModuleOf(slot).throwOnLatency = false;
  host->RebuildRouting(false);
  EXPECT_EQ(host->RoutingNodes.count, 1);
  EXPECT_EQ(host->ChainLatency, 64);
}

TEST_F(ModularTest, TheRebuildBuildsTheListsTheBlockFollows) {
  auto host = MakeHost();
  host->InputBusCount = 2;
  host->InputNames.Add(YString("In"));
  host->InputNames.Add(YString("Side"));
  host->Setup();
  auto* first = Gain(*host, 0, 0, 1.0, 0, 0);
  host->Setup();
  // One node, straight from input bus 0 to output bus 0.
  ASSERT_EQ(host->RoutingNodes.count, 1);
  YRoutingNode& node = *host->RoutingNodes[0];
  EXPECT_EQ(node.InputSources[0], 0);
  EXPECT_EQ(node.InputSources[1], 1);
  EXPECT_EQ(node.OutputTargets[0], 0);
  EXPECT_EQ(node.OutputTargets[1], 1);
  EXPECT_EQ(host->OutputMixes.count, 0);
  EXPECT_EQ(host->DirectInputRows[0], 0);
  // With latency the rows that still carry inputs are filled from their buses and delayed.
  ModuleOf(first).latency = 256;
  host->Setup();
  ASSERT_NE(host->RoutingNodes[0]->LatencyCompensation, nullptr);
  const YLatencyCompensation& compensation = *host->RoutingNodes[0]->LatencyCompensation;
  EXPECT_EQ(compensation.Delays[0], 0);
  for (int32_t l = 1; l < 6; ++l) EXPECT_EQ(compensation.Delays[l], 256) << l;
  EXPECT_EQ(compensation.InputBuses[1], 0);
  EXPECT_EQ(compensation.InputBuses[3], 1);
  EXPECT_EQ(host->ChainLatency, 256);
  EXPECT_EQ(host->ClearOutputBeforeMix, 1);
  ASSERT_EQ(host->OutputMixes.count, 1);
  EXPECT_EQ(host->OutputMixes[0].OutputRow, 0);
  // With row 0 off, only a processor on row 4 reaches the output; no column delays, so it
  // reads the side-chain straight from input bus 1.
  Gain(*host, 4, 1, 1.0, 0, 4);
  host->OutputEnabled[0] = 0;
  host->Setup();
  ASSERT_EQ(host->RoutingNodes.count, 1);
  EXPECT_EQ(host->RoutingNodes[0]->InputSources[0], 2);
  EXPECT_EQ(host->RoutingNodes[0]->InputSources[1], 3);
  EXPECT_EQ(host->ChainLatency, 0);
}

// Only a row that a later column or an output reads after a column with latency keeps a
// delay line there; a rebuild that makes another row heard gives it one.
TEST_F(ModularTest, OnlyTheRowsReadAfterAColumnKeepItsDelayLines) {
  auto host = MakeHost();
  Gain(*host, 0, 0, 0.5, 100, 0);
  Gain(*host, 1, 0, 0.25, 0, 0);
  for (int32_t r = 0; r < host->RowCount; ++r) host->OutputEnabled[r] = r < 2 ? 1 : 0;
  host->Setup();
  auto lines = [&] {
    std::vector<int32_t> rows;
    const YLatencyCompensation* compensation = host->RoutingNodes[host->RoutingNodes.count - 1]->LatencyCompensation.get();
    if (compensation == nullptr) return rows;
    for (int32_t l = 0; l < host->RowCount; ++l) {
      bool all = true;
      for (int32_t j = 0; j < compensation->ChannelCount; ++j) {
        all = all && compensation->DelayLines[l * compensation->ChannelCount + j] != nullptr;
      }
      if (all) rows.push_back(l);
    }
    return rows;
  };
  EXPECT_EQ(lines(), (std::vector<int32_t>{0, 1}));
  // The first run starts from silence; the second, after the set-up, is checked once what
  // the set-up restarted has settled. Row 2 carries nothing with one input bus.
  auto expectDelayed = [&](double gain, int32_t from) {
    const Signal input = Noise(1, 2000, 3);
    const Signal output = RunBlocks(*host, input, 256);
    for (int32_t j = 0; j < 2; ++j) {
      for (int32_t i = from; i < 2000; ++i) {
        const float expected = i >= 100 ? static_cast<float>(gain * input[j][i - 100]) : 0.0f;
        ASSERT_NEAR(output[j][i], expected, 1e-6) << "channel " << j << " sample " << i;
      }
    }
  };
  expectDelayed(0.75, 0);
  host->OutputEnabled[2] = 1;
  host->Setup();
  EXPECT_EQ(lines(), (std::vector<int32_t>{0, 1, 2}));
  expectDelayed(0.75, 1000);
}

TEST_F(ModularTest, ProcessorsOfAColumnReadTheRowsAsTheyWereBeforeIt) {
  auto host = MakeHost();
  // Row 0 doubles; row 1, in the same column, reads row 0 before the doubling.
  Gain(*host, 0, 0, 2.0, 0, 0);
  Gain(*host, 1, 0, 0.25, 0, 0);
  // A later column reads row 0 after it: the write cannot go straight to the output.
  Gain(*host, 2, 1, 0.5, 0, 0);
  host->Setup();
  EXPECT_EQ(host->RoutingNodes.count, 3);
  const Signal input = Noise(1, 500, 9);
  const Signal output = RunBlocks(*host, input, 128);
  for (int32_t i = 0; i < 500; ++i) ASSERT_NEAR(output[0][i], (2.0 + 0.25 + 1.0) * input[0][i], 1e-6) << i;
}

TEST_F(ModularTest, AStolenRowIsNotNeededAfterItsColumn) {
  auto host = MakeHost();
  auto* thief = Gain(*host, 1, 0, 1.0, 0, 0);
  thief->InputSteal[0] = 1;
  // Its only input row was stolen in column 0: this processor has nothing to read.
  Gain(*host, 2, 1, 3.0, 0, 0);
  host->Setup();
  EXPECT_EQ(host->LiveRows[1] & 1u, 0u);
  ASSERT_EQ(host->RoutingNodes.count, 1);
  EXPECT_EQ(host->RoutingNodes[0]->Processor, thief);
}

TEST_F(ModularTest, ProcessorsThatReachNoOutputAreNotRun) {
  auto host = MakeHost();
  Gain(*host, 2, 0, 1.0, 0, 2);
  for (uint8_t& on : host->OutputEnabled) on = 0;
  host->Setup();
  EXPECT_EQ(host->RoutingNodes.count, 0);
  EXPECT_EQ(host->DirectInputRows[0], 0);
  const Signal output = RunBlocks(*host, Noise(1, 300, 1), 100);
  for (float x : output[0]) ASSERT_EQ(x, 0.0f);
  // Row 0 passes the empty cells to its output: the input goes straight through.
  host->OutputEnabled[0] = 1;
  host->Setup();
  EXPECT_EQ(host->RoutingNodes.count, 0);
  EXPECT_EQ(host->DirectInputRows[0], 1);
}

// A sine through a processor switched off and on: the output glides from the old routing's
// last value instead of jumping.
TEST_F(ModularTest, SwitchingAProcessorOnAndOffIsClickFree) {
  auto host = MakeHost();
  auto* slot = Gain(*host, 0, 0, 0.25, 0);
  host->Setup();
  const int32_t total = 48000;
  const double step = 2 * M_PI * 440.0 / 48000;
  Signal input(2, std::vector<float>(total));
  for (int32_t i = 0; i < total; ++i) input[0][i] = input[1][i] = static_cast<float>(0.8 * std::sin(step * i));
  std::vector<float> output;
  std::vector<float*> in(2);
  std::vector<float*> out(2);
  std::vector<float> right(512);
  YTransportInfo transport;
  for (int32_t done = 0, block = 0; done < total; done += 512, ++block) {
    if (block % 10 == 5) {
      slot->Enabled.SetOn(!slot->Enabled.IsOn());
      GlobalEventQueue.ExecutePendingEvents();
    }
    std::vector<float> left(512);
    in[0] = input[0].data() + done;
    in[1] = input[1].data() + done;
    out[0] = left.data();
    out[1] = right.data();
    YAudioPluginBase::ProcessCore(host.get(), in.data(), out.data(), std::min(512, total - done), transport);
    output.insert(output.end(), left.begin(), left.begin() + std::min(512, total - done));
  }
  float largest = 0;
  for (int32_t i = 1; i < total; ++i) largest = std::max(largest, std::fabs(output[i] - output[i - 1]));
  const double sineStep = 0.8 * step;
  // The jump of a hard switch would be up to 0.6; the glide adds at most 0.6 / 256 per sample.
  EXPECT_LT(largest, sineStep + 0.6 / YAudioPluginModular::kDeclickLength + 1e-4);
  RecordProperty("LargestStep", std::to_string(largest));
  std::printf("largest step %.5f, sine alone %.5f\n", largest, sineStep);
}

TEST_F(ModularTest, ProcessingAllocatesNothing) {
#ifndef OMBRIVOX_ALLOCATION_HOOKS
  GTEST_SKIP() << "allocations are watched in the sanitizer build";
#else
  ASSERT_TRUE(HeapWatch::Install());
  auto host = MakeHost();
  Gain(*host, 0, 0, 0.5, 64)->FeedbackChannel = 3;
  Gain(*host, 1, 1, 0.75, 0, 0)->Mute = true;
  Gain(*host, 0, 2, 1.25, 128);
  auto* meter = Gain(*host, 2, 3, 1.0, 0, 2);
  meter->FeedbackChannel = 3;
  host->EffectOptions |= YAudioPluginWithFX::MetersEnabled;
  host->Setup();
  const Signal input = Noise(1, 4096, 4);
  // One pass first: the process-wide scratch pool that the modules' block drivers share grows
  // once per block size.
  for (int32_t block : {1, 7, 480, 1024, 4096}) RunBlocks(*host, input, block);
  HeapWatch::allocations = 0;
  watchBlocks = true;
  for (int32_t block : {1, 7, 480, 1024, 4096}) RunBlocks(*host, input, block);
  watchBlocks = false;
  EXPECT_EQ(HeapWatch::allocations.load(), 0);
#endif
}

}  // namespace

TEST_F(ModularTest, AProcessorSwitchedOffIsSetUpOnlyWhenItIsSwitchedOn) {
  // Switched on, the change is posted; a latency re-check may route it before the change is
  // taken up. Either way it is set up before its latency is read.
  for (const bool recheckFirst : {false, true}) {
    auto host = MakeHost();
    auto* on = Gain(*host, 0, 0, 1.0, 0);
    auto* off = Gain(*host, 1, 0, 1.0, 300);
    off->Enabled.SetOn(false);
    host->Setup();
    ModuleOf(off).lines.clear();
    host->Setup();
    EXPECT_FALSE(ModuleOf(on).lines.empty());
    EXPECT_TRUE(ModuleOf(off).lines.empty()) << "a module switched off holds no buffers";
    EXPECT_EQ(host->GetTotalLatency(), 0);

    off->Enabled.SetNormalized(1);
    if (recheckFirst) host->RecheckLatency(true, false);
    GlobalEventQueue.ExecutePendingEvents();
    ASSERT_EQ(ModuleOf(off).lines.size(), static_cast<std::size_t>(host->ChannelStride) * ModuleOf(off).OutputBusCount)
        << recheckFirst;
    EXPECT_EQ(ModuleOf(off).lines[0].size(), 301u) << recheckFirst;
    EXPECT_EQ(host->GetTotalLatency(), 300) << recheckFirst;
  }
}
