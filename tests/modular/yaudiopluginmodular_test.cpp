#include "modular/yaudiopluginmodular.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "control/ymultiparameter.h"
#include "modular_fixture.h"
#include "plugin/yparametertable.h"
#include "text_util.h"

namespace {

using modulartest::LatencyGain;
using modulartest::ModularTest;

using testutil::T;

TEST_F(ModularTest, AFreshHostHasItsCatalogueButNoGridUntilItsParametersExist) {
  YAudioPluginModular host(modulartest::TestContext(), false);
  EXPECT_EQ(host.GetCatalog().count, 23);
  EXPECT_EQ(host.Effects.count, 0);
  EXPECT_EQ(host.ProcessorGrid.count, 0);
  EXPECT_EQ(host.GetLatency(), 0);
  EXPECT_EQ(host.RowCount, 6);
  host.Initialize();
  ASSERT_EQ(host.ProcessorGrid.count, 6);
  EXPECT_EQ(host.ProcessorGrid[5]->cells.count, 16);
  EXPECT_EQ(host.GetSleepDelay(), 0);
  EXPECT_TRUE(host.IsReady());
  YArray<YAudioPlugin*> plugins;
  host.CollectPlugins(plugins);
  ASSERT_EQ(plugins.count, 1);
  EXPECT_EQ(plugins[0], &host);
}

TEST_F(ModularTest, IdsTakeTheFirstFreeNumberAmongTheEffectsThatRemain) {
  auto host = MakeHost();
  auto* first = Place(*host, 0, 0, "Ratio");
  auto* second = Place(*host, 1, 0, "Ratio");
  EXPECT_TRUE(first->FullName == T("Ratio 1"));
  EXPECT_TRUE(second->FullName == T("Ratio 2"));
  // Replacing the first frees its number for the next one of its type.
  auto* mixer = Place(*host, 0, 0, "Mixer");
  EXPECT_EQ(host->Effects.count, 2);
  EXPECT_EQ(host->GetCell(0, 0), mixer);
  EXPECT_TRUE(Place(*host, 2, 0, "Ratio")->FullName == T("Ratio 1"));
  first = nullptr;
  // A taken id in other letter case counts as taken.
  mixer->FullName = T("RATIO 3");
  EXPECT_TRUE(host->MakeUniqueEffectId(T("Ratio")) == T("Ratio 4"));
}

TEST_F(ModularTest, FindModuleByIdFoldsCaseAndNamesAMissingId) {
  auto host = MakeHost();
  auto* mixer = Place(*host, 3, 2, "Mixer");
  EXPECT_EQ(host->FindModuleById(T("mixer 1")), mixer);
  try {
    host->FindModuleById(T("Mixer 7"));
    FAIL() << "no exception";
  } catch (const YException& e) {
    EXPECT_TRUE(e.message == T("Module with id Mixer 7 has not been found."));
    EXPECT_EQ(e.code, 0);
  }
}

TEST_F(ModularTest, CellsOutsideTheGridAreRefused) {
  auto host = MakeHost();
  const YModuleCatalogEntry* ratio = host->FindCatalogEntry(T("Ratio"));
  for (auto cell : {std::pair{-1, 0}, {6, 0}, {0, 16}, {0, -1}}) {
    EXPECT_THROW(host->CreateProcessor(cell.first, cell.second, ratio), YException);
  }
  EXPECT_EQ(host->Effects.count, 0);
}

TEST_F(ModularTest, MoreRowsKeepTheOutputSwitchesOfTheRowsBefore) {
  auto host = MakeHost();
  host->OutputEnabled[2] = 0;
  host->RowCount = 16;
  host->CreateParameters();
  ASSERT_EQ(host->OutputEnabled.count, 16);
  ASSERT_EQ(host->ProcessorGrid.count, 16);
  for (int32_t r = 0; r < 16; ++r) EXPECT_EQ(host->OutputEnabled[r], r == 2 ? 0 : 1) << r;
}

TEST_F(ModularTest, RowBuffersHoldTwoChannelsOfAtLeast1024SamplesPerRow) {
  auto host = MakeHost();
  host->ProcessChannelCount = 1;
  host->RequestedBlockSize = 256;
  host->Setup();
  ASSERT_GE(host->RowBuffers.count, 12);
  for (int32_t i = 0; i < 12; ++i) {
    EXPECT_EQ(host->RowBuffers[i].first.count, 1024) << i;
    EXPECT_EQ(host->RowBuffers[i].second.count, 1024) << i;
  }
}

TEST(RowBuffers, LengthenKeepsContentAndFreesTheUnusedSlots) {
  YRowBufferTable table;
  YAudioPluginModular::ResizeRowBuffers(table, 2, 2, 2, 8);
  table[1].first[3] = 5.0f;
  YAudioPluginModular::ResizeRowBuffers(table, 2, 2, 2, 4);
  EXPECT_EQ(table[1].first.count, 8);
  EXPECT_EQ(table[1].first[3], 5.0f);
  YAudioPluginModular::ResizeRowBuffers(table, 2, 1, 2, 16);
  EXPECT_EQ(table[0].first.count, 16);
  EXPECT_EQ(table[1].first.count, 0);
  EXPECT_EQ(table[3].second.count, 0);
  EXPECT_EQ(table[2].second.count, 16);
}

TEST_F(ModularTest, MetersRegisterInOrderOnlyWhenEnabled) {
  for (bool enabled : {false, true}) {
    auto host = MakeHost();
    if (enabled) host->EffectOptions |= YAudioPluginWithFX::MetersEnabled;
    Place(*host, 0, 0, "Ratio");
    host->ClearParameters();
    host->BuildParameterTable(true);
    // The module's rows, in table order (the host's own rows and its controllers' stand apart).
    std::vector<std::string> names;
    for (int32_t i = 0; i < host->GetTable().GetCount(); ++i) {
      const std::string name = host->GetTable()[i].name;
      if (name.rfind("Ratio 1 - ", 0) == 0) names.push_back(name);
    }
    std::vector<std::string> expected;
    if (enabled) {
      expected = {"Ratio 1 - Meters - In", "Ratio 1 - Meters - In dB", "Ratio 1 - Meters - Out",
                  "Ratio 1 - Meters - Out dB"};
    }
    // Then the module's built-in parameters, which its own table registers after its own.
    expected.insert(expected.end(), {"Ratio 1 - Enabled", "Ratio 1 - Bank", "Ratio 1 - Gain", "Ratio 1 - Bypass",
                                     "Ratio 1 - Oversampling (normal)", "Ratio 1 - Oversampling (offline)",
                                     "Ratio 1 - HQ oversampling"});
    EXPECT_EQ(names, expected);
  }
}

TEST_F(ModularTest, InputAndOutputMetersShowTheBlockPeak) {
  auto host = MakeHost();
  host->EffectOptions |= YAudioPluginWithFX::MetersEnabled;
  auto* slot = Place(*host, 0, 0, "Ratio");
  host->Setup();
  // Read from the first block on, as a meter multiparameter's link reads them.
  for (YMeterParameter* meter : {&slot->MetersIn, &slot->MetersInDb, &slot->MetersOut, &slot->MetersOutDb}) {
    meter->GetNormalized();
  }
  float left[4] = {0.1f, -0.25f, 0.0f, 0.2f};
  float right[4] = {0.0f, 0.0f, 0.3f, 0.0f};
  float* channels[2] = {left, right};
  // The linear meters start at their floor, silence, and rise with what they measure.
  EXPECT_DOUBLE_EQ(slot->MetersIn.value.Get(), 0.0);
  slot->UpdateInputMeters(channels, 4, 2);
  EXPECT_NEAR(slot->MetersIn.value.Get(), std::sqrt(0.3), 1e-6);
  EXPECT_NEAR(slot->MetersInDb.value.Get(), 20 * std::log10(0.3), 1e-5);
  EXPECT_DOUBLE_EQ(slot->MetersOut.value.Get(), 0.0);
  EXPECT_DOUBLE_EQ(slot->MetersOutDb.value.Get(), -80.0);
  // An empty block measures nothing and lets nothing decay.
  slot->MetersOut.value.Set(1.0);
  slot->UpdateOutputMeters(channels, 0, 2);
  EXPECT_DOUBLE_EQ(slot->MetersOut.value.Get(), 1.0);
  EXPECT_DOUBLE_EQ(slot->MetersOutDb.value.Get(), -80.0);
  host->EffectOptions &= static_cast<uint8_t>(~YAudioPluginWithFX::MetersEnabled);
  slot->UpdateOutputMeters(channels, 4, 2);
  EXPECT_DOUBLE_EQ(slot->MetersOutDb.value.Get(), -80.0);
  host->EffectOptions |= YAudioPluginWithFX::MetersEnabled;
  // The same peak again on the other dB meter, then another peak: each shows its own.
  const auto decibels = [](float peak) { return 20 * std::log10(static_cast<double>(peak)); };
  slot->UpdateOutputMeters(channels, 4, 2);
  EXPECT_NEAR(slot->MetersOutDb.value.Get(), decibels(0.3f), 1e-9);
  left[1] = -0.5f;
  slot->MetersInDb.value.Set(-80);
  slot->UpdateInputMeters(channels, 4, 2);
  EXPECT_NEAR(slot->MetersInDb.value.Get(), decibels(0.5f), 1e-9);
  EXPECT_NEAR(slot->MetersOutDb.value.Get(), decibels(0.3f), 1e-9);
}

// A meter is measured only while something reads it, and one that nobody read for a while
// rests at the reading of silence: a reader that comes back sees the level of the blocks after
// its read, never an old peak decayed by one block. The modular host's road, which does not ask
// whether the meter rests before it measures, must leave a resting meter as it is too.
TEST_F(ModularTest, AMeterIsMeasuredOnlyWhileSomethingReadsIt) {
  enum Reader { kNone, kNormalized, kText, kDisplay };
  const struct {
    const char* name;
    Reader reader;
  } readers[] = {{"nobody", kNone}, {"a link", kNormalized}, {"a text", kText}, {"a display", kDisplay}};
  struct Display : YEventReceiver {
    void On(YEventArgs*) {}
  };
  struct Case {
    const char* name;
    Reader reader;
    bool asked;
  };
  std::vector<Case> cases;
  for (bool asked : {true, false}) {
    for (const auto& r : readers) cases.push_back({r.name, r.reader, asked});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.asked ? ", asked" : ", not asked"));
    auto host = MakeHost();
    host->EffectOptions |= YAudioPluginWithFX::MetersEnabled;
    auto* slot = Place(*host, 0, 0, "Ratio");
    host->Setup();
    std::vector<float> loud(YMeterParameter::kIdleSamples, 0.0f), quiet(4, 0.0f);
    loud[0] = 0.9f;
    quiet[0] = 0.04f;
    float* loudChannels[1] = {loud.data()};
    float* quietChannels[1] = {quiet.data()};
    // A block of the host: its meters' clock, then the slot's meters.
    const auto update = [&](float** channels, int32_t n) {
      host->meterClock += n;
      if (c.asked) {
        slot->UpdateOutputMeters(channels, n, 1);
      } else {
        slot->UpdateReadOutputMeters(channels, n, 1);
      }
    };
    // The table's build read every row once: that read has passed.
    for (int32_t k = 0; k < 2; ++k) update(loudChannels, YMeterParameter::kIdleSamples);
    Display display;
    if (c.reader == kDisplay) slot->MetersOut.Changed.AddHandler(&display, &Display::On);
    const auto read = [&] {
      if (c.reader == kNormalized) slot->MetersOut.GetNormalized();
      if (c.reader == kText) slot->MetersOut.GetValueText();
    };
    // Read once a block for two blocks.
    const bool measured = c.reader != kNone;
    for (int32_t k = 0; k < 2; ++k) {
      slot->MetersOut.value.Set(0);
      read();
      update(loudChannels, 4);
      EXPECT_EQ(slot->MetersOut.MayBeRead(), measured);
      EXPECT_DOUBLE_EQ(slot->MetersOut.value.Get(), measured ? std::sqrt(static_cast<double>(0.9f)) : 0.0);
    }
    // Left unread longer than a reader's pause may be, the meter rests; a display never lets it.
    for (int32_t k = 0; k < 3; ++k) update(loudChannels, YMeterParameter::kIdleSamples);
    EXPECT_EQ(slot->MetersOut.MayBeRead(), c.reader == kDisplay);
    if (c.reader != kDisplay) {
      EXPECT_DOUBLE_EQ(slot->MetersOut.value.Get(), 0.0);
    }
    if (c.reader == kNone || c.reader == kDisplay) continue;
    read();
    update(quietChannels, 4);
    EXPECT_DOUBLE_EQ(slot->MetersOut.value.Get(), std::sqrt(static_cast<double>(0.04f)));
  }
}

// A reader that reads once a block keeps the meter measured through blocks of any length (from
// its second read, which shows how far apart its reads are), and the dB meter of the pair rests
// while only the linear one is read.
TEST_F(ModularTest, AMeterReadOnceABlockStaysMeasuredThroughLongBlocks) {
  auto host = MakeHost();
  host->EffectOptions |= YAudioPluginWithFX::MetersEnabled;
  auto* slot = Place(*host, 0, 0, "Ratio");
  host->Setup();
  std::vector<float> block(4 * YMeterParameter::kIdleSamples, 0.0f);
  const int32_t n = static_cast<int32_t>(block.size());
  for (int32_t k = 0; k < 4; ++k) {
    block[block.size() - 1] = 0.25f * static_cast<float>(k + 1);
    slot->MetersOut.value.Set(0);
    slot->MetersOut.GetNormalized();
    // The block comes in pieces, as a host's sub-blocks bring it.
    for (int32_t done = 0; done < n; done += n / 8) {
      float* piece[1] = {block.data() + done};
      host->meterClock += n / 8;
      slot->UpdateOutputMeters(piece, n / 8, 1);
    }
    if (k > 0) {
      EXPECT_TRUE(slot->MetersOut.MayBeRead()) << k;
      EXPECT_NEAR(slot->MetersOut.value.Get(), std::sqrt(0.25 * (k + 1)), 1e-6) << k;
    }
    EXPECT_DOUBLE_EQ(slot->MetersOutDb.value.Get(), slot->MetersOutDb.restValue) << k;
  }
}

TEST_F(ModularTest, ReportedGainReductionAndDetectorLevelReachTheModulesMeters) {
  auto host = MakeHost();
  Place(*host, 0, 0, "Ratio");
  auto* slot = Place(*host, 1, 0, "Ratio");
  host->Setup();
  slot->MetersGainReduction.NoteRead();
  slot->MetersLevelDetector.NoteRead();
  float gains[3] = {1.0f, 0.5f, 0.8f};
  float* channels[2] = {gains, nullptr};
  host->ReportGainReduction(slot->Module, channels, 3, 2);
  EXPECT_NEAR(slot->MetersGainReduction.value.Get(), 20 * std::log10(0.5), 1e-5);
  float detector[2] = {-0.6f, 0.2f};
  float* detected[1] = {detector};
  slot->MetersLevelDetector.value.Set(0);
  host->ReportDetectorLevel(slot->Module, detected, 2, 1);
  EXPECT_NEAR(slot->MetersLevelDetector.value.Get(), 0.6, 1e-6);
  EXPECT_DOUBLE_EQ(host->Effects[0]->MetersGainReduction.value.Get(), 0.0);
}

TEST_F(ModularTest, BlockSizeSleepDelayAndReadinessCombineTheModules) {
  auto host = MakeHost();
  auto* a = Place(*host, 0, 0, "Ratio");
  auto* b = Place(*host, 1, 0, "Ratio");
  ModuleOf(a).RequestedBlockSize = 64;
  host->RequestedBlockSize = 512;
  host->UpdateMaxBlockSize();
  EXPECT_EQ(host->MaxSubBlockSize, 64);
  ModuleOf(b).RequestedBlockSize = 0;
  host->UpdateMaxBlockSize();
  EXPECT_EQ(host->MaxSubBlockSize, 1);
  ModuleOf(a).sleepDelay = 300;
  ModuleOf(b).sleepDelay = 900;
  b->Enabled.SetOn(false);
  EXPECT_EQ(host->GetSleepDelay(), 300);
  ModuleOf(b).ready = false;
  EXPECT_TRUE(host->IsReady());
  b->Enabled.SetOn(true);
  EXPECT_FALSE(host->IsReady());
  ModuleOf(b).Bypass.SetOn(true);
  EXPECT_TRUE(host->IsReady());
}

TEST_F(ModularTest, SetupNumbersTheModulesAndSetsThemUp) {
  auto host = MakeHost();
  auto* a = Place(*host, 4, 1, "Ratio");
  auto* b = Place(*host, 0, 0, "Brumolt");
  ModuleOf(a).latency = 3;
  host->Setup();
  EXPECT_EQ(a->Module->ModuleIndex(), 0);
  EXPECT_EQ(b->Module->ModuleIndex(), 1);
  EXPECT_EQ(ModuleOf(a).lines.front().size(), 4u);
  EXPECT_DOUBLE_EQ(a->Module->SampleRate, 48000);
}

TEST_F(ModularTest, DeletingAProcessorNeverLeavesARoutingNodeOnIt) {
  auto host = MakeHost();
  auto node = [&](YAudioPluginWithFX::Effect* processor) {
    auto* n = new YRoutingNode;
    n->Host = host.get();
    n->Processor = processor;
    host->RoutingNodes.Add(n);
  };
  auto* a = Place(*host, 0, 0, "Ratio");
  node(a);
  Place(*host, 0, 0, "Mixer");
  EXPECT_EQ(host->RoutingNodes.count, 0);
  node(host->GetCell(0, 0));
  host->Effects.RemoveAt(0, false, false);
  EXPECT_EQ(host->RoutingNodes.count, 0);
  EXPECT_EQ(host->GetCell(0, 0), nullptr);
  node(Place(*host, 1, 1, "Ratio"));
  host->ClearProcessors();
  EXPECT_EQ(host->RoutingNodes.count, 0);
  EXPECT_EQ(host->GetProcessorCount(), 0);
}

TEST_F(ModularTest, ReplacingANestedProcessorRebuildsEveryTableAbove) {
  auto outer = MakeHost();
  auto* nested = Place(*outer, 0, 0, "Modular 6");
  auto* inner = static_cast<YAudioPluginModular*>(nested->Module);
  const YModuleCatalogEntry* ratio = inner->FindCatalogEntry(T("Ratio"));
  inner->CreateProcessor(0, 0, ratio);
  ModuleOf(inner->CreateProcessor(0, 0, ratio)).gain.value.Set(0.25);
  bool found = false;
  for (int32_t i = 0; i < outer->GetTable().GetCount(); ++i) {
    YParameterRecord& row = outer->GetTable()[i];
    if (std::string(row.name) == "Modular 6 1 - Ratio 1 - Gain") {
      found = true;
      EXPECT_DOUBLE_EQ(static_cast<YValueParameter*>(row.parameter)->value.Get(), 0.25);
    }
  }
  EXPECT_TRUE(found);
}

// Every plug-in of a nested chain, the host first and each module before its own modules.
void CollectTree(YAudioPlugin* plugin, std::vector<YAudioPlugin*>& list) {
  list.push_back(plugin);
  if (auto* host = dynamic_cast<YAudioPluginWithFX*>(plugin)) {
    for (YAudioPluginWithFX::Effect* effect : host->Effects) CollectTree(effect->Module, list);
  }
}

// What a table shows of itself: its rows in order (name, parameter, host visibility) and,
// for every row's parameter, the tables whose rows hear its changes, gestures and apply
// requests, in the order they hear them; the host's table also its count of visible rows.
// (A nested table counts the rows still visible when it is built, before the host above it
// hides them: a count that depends on when it was built, not on the rows.)
std::string TableImage(YAudioPlugin& plugin, const std::vector<YAudioPlugin*>& tree) {
  auto owner = [&](const YEventReceiver* receiver) {
    const auto* row = static_cast<const YParameterRecord*>(receiver);
    for (std::size_t k = 0; k < tree.size(); ++k) {
      if (row->GetOwner() == tree[k]) return std::to_string(k) + ":" + std::to_string(row->index);
    }
    return std::string("?");
  };
  auto listeners = [&](const auto& event) {
    std::string text;
    for (int32_t h = 0; h < event.GetHandlerCount(); ++h) text += " " + owner(event.GetHandler(h).receiver);
    return text;
  };
  YParameterTable& table = plugin.GetTable();
  std::string image;
  if (&plugin == tree[0]) image = "public " + std::to_string(plugin.GetPublicParameterCount()) + "\n";
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    YParameter* parameter = table[i].parameter;
    image += std::string(table[i].name) + ((parameter->optionsA & YValueEvent::kHostVisible) != 0 ? " +" : " -") +
             " |" + listeners(parameter->ValueChanged) + " |" + listeners(parameter->Gesture) + " |" +
             listeners(parameter->ApplyRequest) + "\n";
  }
  return image;
}

std::vector<std::string> TreeImage(YAudioPlugin& root) {
  std::vector<YAudioPlugin*> tree;
  CollectTree(&root, tree);
  std::vector<std::string> images;
  for (YAudioPlugin* plugin : tree) images.push_back(TableImage(*plugin, tree));
  return images;
}

// The tables as building every one of them afresh makes them: all cleared, then the host's
// build, which builds the modules' tables inside out.
std::vector<std::string> RebuiltTreeImage(YAudioPlugin& root) {
  std::vector<YAudioPlugin*> tree;
  CollectTree(&root, tree);
  for (YAudioPlugin* plugin : tree) plugin->ClearParameters();
  root.BuildParameterTable(true);
  return TreeImage(root);
}

// A host with a module and an extended chain holding two modules and a modular host with a
// module of its own.
// A host whose extended chains have two multiparameters and a modulator.
std::unique_ptr<YAudioPluginModular> MakeChainHost() {
  auto host = ModularTest::MakeHost();
  host->settings->automation.ModularExMPs = 2;
  host->settings->automation.ModularExMods = 1;
  return host;
}

std::unique_ptr<YAudioPluginModular> MakeNestedChain() {
  auto host = MakeChainHost();
  ModularTest::Place(*host, 0, 0, "Ratio");
  auto* chain = static_cast<YAudioPluginModular*>(ModularTest::Place(*host, 1, 0, "Modular extended")->Module);
  chain->CreateProcessor(0, 0, chain->FindCatalogEntry(T("Mixer")));
  chain->CreateProcessor(0, 1, chain->FindCatalogEntry(T("Band-pass")));
  auto* inner = static_cast<YAudioPluginModular*>(
      chain->CreateProcessor(1, 0, chain->FindCatalogEntry(T("Modular 6")))->Module);
  inner->CreateProcessor(0, 0, inner->FindCatalogEntry(T("Crossover")));
  return host;
}

YAudioPluginModular* ChainOf(YAudioPluginModular& host) {
  return static_cast<YAudioPluginModular*>(host.GetCell(1, 0)->Module);
}

bool HasRowEndingWith(YAudioPlugin& plugin, const std::string& ending) {
  YParameterTable& table = plugin.GetTable();
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    const std::string name(table[i].name);
    if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
      return true;
    }
  }
  return false;
}

// A load keeps the tables of the modules whose parameter objects stay and builds the rest
// again: each table ends as building all of them afresh would make it, also when a nested
// multiparameter gains or drops its range parameters before the host's tables are rebuilt.
TEST_F(ModularTest, ANestedChainsTablesAfterALoadAreThoseOfAFreshBuild) {
  struct Multis {
    Multis() : previous(SetMultiParameterFactory(&CreateMultiParameter)) {}
    ~Multis() { SetMultiParameterFactory(previous); }
    YMultiParameterFactory previous;
  } multis;
  auto source = MakeNestedChain();
  YXmlItem stored;
  stored.name = T("Testsettings");
  YArchive save{YArchive::Storing, &stored};
  ASSERT_TRUE(YAudioPlugin::StoreLock(source.get(), save));
  auto host = MakeChainHost();
  YArchive load{0, &stored};
  ASSERT_TRUE(YAudioPlugin::StoreLock(host.get(), load));
  const std::vector<std::string> loaded = TreeImage(*host);
  ASSERT_EQ(loaded.size(), 7u);
  EXPECT_EQ(loaded, RebuiltTreeImage(*host));

  for (const bool ranges : {true, false}) {
    SCOPED_TRACE(ranges);
    YAudioPluginModular& chain = *ChainOf(*host);
    ASSERT_EQ(chain.MultiParameters.count, 2);
    chain.MultiParameters[0]->ParameterRangesEnabled = ranges;
    // What a load of the host does with its tables after its chain.
    host->ClearParametersAndReport();
    host->BuildParameterTable(false);
    EXPECT_EQ(chain.MultiParameters[0]->RangeParameters != nullptr, ranges);
    EXPECT_EQ(HasRowEndingWith(chain, " - Parameter 1 Value"), ranges);
    EXPECT_EQ(HasRowEndingWith(*host, " - Parameter 1 Value"), ranges);
    const std::vector<std::string> kept = TreeImage(*host);
    EXPECT_EQ(kept, RebuiltTreeImage(*host));
  }
}

TEST_F(ModularTest, EnablingAProcessorRebuildsTheRouting) {
  auto host = MakeHost();
  auto* slot = Place(*host, 0, 0, "Ratio");
  const int32_t version = host->RoutingVersion;
  slot->Enabled.SetNormalized(0);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_GT(host->RoutingVersion, version);
}

}  // namespace
