// Chains made ready ahead by the event drive's rounds (PrepareNextMode), as a host of modes
// switches to them. Kept apart from the routing tests, which the thread checker runs: a
// nested host's processors are made here while their host holds the chain's preparation and
// its set-up takes them the other way round, which never happens at once in the product (a
// load holds the outermost host's preparation, which the drive's rounds only try).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/yevent.h"
#include "modular/yaudiopluginmodular.h"
#include "modular/yprocessor.h"
#include "modular_fixture.h"

namespace {

using modulartest::LatencyGain;
using modulartest::ModularTest;

class ModularAheadTest : public ModularTest {};

// A chain made ready ahead gives its modules the buses its routing gives them before it sets
// them up, and sets each up once: its second round finds them ready as they are. A later
// readying sets up again only the module whose settings moved. Switched to, it plays as the
// same chain selected from the start.
TEST_F(ModularAheadTest, AChainReadiedAheadSetsEachModuleUpOnceWithTheBusesOfItsRouting) {
  struct Row {
    std::unique_ptr<YAudioPluginModular> host;
    YAudioPluginModular::Processor* first = nullptr;
    YAudioPluginModular::Processor* second = nullptr;
    YAudioPluginModular::Processor* split = nullptr;
    YAudioPluginModular::Processor* gain = nullptr;
  };
  // Two chains, the first with a gain of 0.5, the second with a crossover of two outputs and a
  // gain of 2 after it.
  const auto make = [](bool secondSelected) {
    Row row;
    row.host = MakeHost();
    row.first = Place(*row.host, 0, 0, "Modular extended");
    row.second = Place(*row.host, 0, 1, "Modular extended");
    auto* one = static_cast<YAudioPluginModular*>(row.first->Module);
    ModuleOf(one->CreateProcessor(0, 0, one->FindCatalogEntry(YString("Band-pass")))).gain.value.Set(0.5);
    auto* two = static_cast<YAudioPluginModular*>(row.second->Module);
    row.split = two->CreateProcessor(0, 0, two->FindCatalogEntry(YString("Crossover")));
    row.gain = two->CreateProcessor(0, 1, two->FindCatalogEntry(YString("Band-pass")));
    ModuleOf(row.gain).gain.value.Set(2.0);
    (secondSelected ? row.first : row.second)->Enabled.SetNormalized(0);
    GlobalEventQueue.ExecutePendingEvents();
    row.host->Setup();
    return row;
  };
  // Blocks of 64: input slot k holds 1 + its bus + a tenth of its channel, the outputs start
  // at 7; the last sample of the first output.
  const auto run = [](YAudioPluginModular& host, int32_t n) {
    const int32_t S = host.ChannelStride;
    float last = 0.0f;
    for (int32_t done = 0; done < n; done += 64) {
      std::vector<std::vector<float>> inputs(static_cast<std::size_t>(std::max(host.InputBusCount, 1) * S));
      std::vector<std::vector<float>> outputs(static_cast<std::size_t>(std::max(host.OutputBusCount, 1) * S),
                                              std::vector<float>(64, 7.0f));
      std::vector<float*> in;
      std::vector<float*> out;
      for (std::size_t k = 0; k < inputs.size(); ++k) {
        inputs[k].assign(64, static_cast<float>(1 + k / S) + 0.1f * (k % S));
        in.push_back(inputs[k].data());
      }
      for (auto& v : outputs) out.push_back(v.data());
      YAudioPluginBase::ProcessCore(&host, in.data(), out.data(), 64, YTransportInfo());
      last = outputs[0].back();
    }
    return last;
  };
  const auto prepare = [](YAudioPluginModular& host) {
    for (int32_t round = 0; round < 8 && host.PrepareNextMode(); ++round) {
    }
  };
  Row row = make(false);
  run(*row.host, 640);
  prepare(*row.host);
  ASSERT_TRUE(row.host->IsModePrepared(row.second));
  modulartest::LatencyGain& split = ModuleOf(row.split);
  EXPECT_EQ(split.setups, 1);
  EXPECT_EQ(ModuleOf(row.gain).setups, 1);
  EXPECT_EQ(split.OutputBusCount, 2);
  EXPECT_EQ(split.lines.size(), static_cast<std::size_t>(split.ChannelStride) * 2);

  ModuleOf(row.gain).gain.SetNormalized(0.75);
  row.host->Setup();
  prepare(*row.host);
  ASSERT_TRUE(row.host->IsModePrepared(row.second));
  EXPECT_EQ(split.setups, 1);
  EXPECT_EQ(ModuleOf(row.gain).setups, 2);

  Row selected = make(true);
  ModuleOf(selected.gain).gain.SetNormalized(0.75);
  selected.host->Setup();
  const float expected = run(*selected.host, 3200);
  row.first->Enabled.SetNormalized(0);
  row.second->Enabled.SetNormalized(1);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(run(*row.host, 3200), expected);
  // The moved gain is heard.
  EXPECT_EQ(expected, 3.0f);
}

// A chain readied ahead and not played since is ready as it is for the next set-up of its host
// only while nothing that set-up would read has moved: a module's value, its processing value
// alone, or a row of the chain's own each make it set the chain up again, and the moved module
// is set up again with it.
TEST_F(ModularAheadTest, AReadiedChainIsSetUpAgainWhenAnyOfItsValuesMoved) {
  struct Case {
    const char* what;
    // Moves something of the chain (two: its gain module) before the host's next set-up.
    void (*move)(YAudioPluginModular& chain, LatencyGain& two);
    bool setUpAgain;
    bool moduleSetUpAgain;
  };
  const Case cases[] = {
      {"nothing", [](YAudioPluginModular&, LatencyGain&) {}, false, false},
      {"a module's value",
       [](YAudioPluginModular&, LatencyGain& two) { two.gain.SetNormalized(0.75); }, true, true},
      {"a module's processing value alone",
       [](YAudioPluginModular&, LatencyGain& two) { two.gain.SetProcessing(3.0); }, true, true},
      {"a row of the chain's own",
       [](YAudioPluginModular& chain, LatencyGain&) { chain.Bypass.SetNormalized(1); }, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto host = MakeHost();
    auto* first = Place(*host, 0, 0, "Modular extended");
    auto* second = Place(*host, 0, 1, "Modular extended");
    auto* chain = static_cast<YAudioPluginModular*>(second->Module);
    auto* gain = chain->CreateProcessor(0, 0, chain->FindCatalogEntry(YString("Band-pass")));
    second->Enabled.SetNormalized(0);
    GlobalEventQueue.ExecutePendingEvents();
    host->Setup();
    ASSERT_TRUE(first->Enabled.IsOn());
    for (int32_t round = 0; round < 8 && host->PrepareNextMode(); ++round) {
    }
    ASSERT_TRUE(host->IsModePrepared(second));
    ASSERT_FALSE(second->ModuleSetupPending);
    const int32_t setups = ModuleOf(gain).setups;
    // The chain's own rows hold the module's: the check reads the chain's whole table.
    ASSERT_TRUE(std::any_of(chain->table.rows.begin(), chain->table.rows.end(),
                            [&](const YParameterRecord* row) { return row->parameter == &chain->Bypass; }));

    c.move(*chain, ModuleOf(gain));
    host->Setup();
    EXPECT_EQ(second->ModuleSetupPending, c.setUpAgain);
    for (int32_t round = 0; round < 8 && host->PrepareNextMode(); ++round) {
    }
    EXPECT_TRUE(host->IsModePrepared(second));
    EXPECT_FALSE(second->ModuleSetupPending);
    // Only a module whose own values moved is set up again.
    EXPECT_EQ(ModuleOf(gain).setups, setups + (c.moduleSetUpAgain ? 1 : 0));
  }
}

}  // namespace
