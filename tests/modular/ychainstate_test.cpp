// The chain in the settings tree: round trips through a fresh host, the stored layout, a
// module this build cannot make, broken and foreign trees; and the chain's state records.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "box_capture.h"
#include "io/ystream.h"
#include "modular/yaudiopluginmodular.h"
#include "modular/yprocessor.h"
#include "modular_fixture.h"
#include "text_util.h"

namespace {

using modulartest::ModularTest;

using testutil::T;

// Turns a tree into text so that two trees can be compared as strings. The length comes from the
// stream's size, so the written bytes need no terminator.
std::string XmlText(const YXmlItem& item) {
  YMemoryStream stream;
  YXmlItem::WriteXml(item, stream, false, false);
  return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<std::size_t>(stream.GetSize()));
}

using testutil::BoxCapture;
using testutil::Boxes;

// Widens the text char by char, which is right for ASCII only; the expected box texts keep to
// that.
std::u16string U(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

// Stores the host's state into root, which should be fresh. The assertion ends this helper only,
// so after a failed store the calling test still goes on.
void Save(YAudioPluginModular& host, YXmlItem& root) {
  root.name = T("Testsettings");
  YArchive archive{YArchive::Storing, &root};
  ASSERT_TRUE(YAudioPlugin::StoreLock(&host, archive));
}

// Reads the state back through the same call as Save, with 0 in place of the Storing flag. The
// result is dropped because several tests load trees that are broken on purpose; they judge the
// outcome by the message boxes and by the chain that is left.
void Load(YAudioPluginModular& host, YXmlItem& root) {
  YArchive archive{0, &root};
  YAudioPlugin::StoreLock(&host, archive);
}

// A random chain of test modules with settings of their own.
void FillRandomly(YAudioPluginModular& host, std::mt19937& random) {
  // Names as the catalogue knows them. Mixer takes a variable number of inputs and the others a
  // fixed one, so both ways of storing inputs are met.
  const char* types[] = {"Band-pass", "Ratio", "Brumolt", "Mixer"};
  for (int32_t r = 0; r < host.RowCount; ++r) host.OutputEnabled[r] = random() % 3 != 0 ? 1 : 0;
  // Gives 2 to 9 modules.
  const int32_t count = 2 + static_cast<int32_t>(random() % 8);
  for (int32_t k = 0; k < count; ++k) {
    auto* slot = ModularTest::Place(host, static_cast<int32_t>(random() % host.RowCount),
                                    static_cast<int32_t>(random() % 16), types[random() % 4]);
    ModularTest::ModuleOf(slot).gain.value.Set(static_cast<double>(random() % 300) / 100.0);
    slot->Mute = random() % 4 == 0;
    // The feedback channel runs from -1 to 15, while the MIDI channel below runs from 0 to 16.
    slot->FeedbackChannel = static_cast<int32_t>(random() % 17) - 1;
    slot->MIDIChannel = static_cast<int32_t>(random() % 17);
    if (!slot->IsVariableInput()) slot->InputIndex[0] = static_cast<int32_t>(random() % host.RowCount);
  }
}

// Compares the text of the first store with the text of a store made after loading, so a setting
// that is lost or altered on the way shows up without being listed here. The fixed seed makes a
// failing trial come back on the next run, and the trace names its row count and number.
TEST_F(ModularTest, StoreLoadIntoAFreshHostStoreGivesTheSameText) {
  std::mt19937 random(99);
  for (int32_t rows : {6, 16}) {
    for (int32_t trial = 0; trial < 6; ++trial) {
      SCOPED_TRACE(::testing::Message() << rows << " rows, trial " << trial);
      auto first = MakeHost(rows);
      FillRandomly(*first, random);
      // The masks follow from the input rows once the routing has seen them.
      first->Setup();
      YXmlItem stored;
      Save(*first, stored);
      const std::string text = XmlText(stored);
      auto second = MakeHost(rows);
      BoxCapture boxes;
      Load(*second, stored);
      EXPECT_TRUE(Boxes().empty());
      EXPECT_EQ(second->Effects.count, first->Effects.count);
      YXmlItem again;
      Save(*second, again);
      EXPECT_EQ(XmlText(again), text);
      // Every node the audio thread follows points at a processor of the new chain.
      for (YRoutingNode* node : second->RoutingNodes) {
        // Looks the processor up by address among the second host's effects; a node still pointing
        // at a processor from before the load would not be found.
        bool found = false;
        for (auto* effect : second->Effects) found = found || effect == node->Processor;
        EXPECT_TRUE(found);
      }
    }
  }
}

// The modules are placed out of order on purpose. X holds the row and Y the column given to Place,
// and the elements come out sorted by column first, then by row: (0,1), (2,1), (0,4).
TEST_F(ModularTest, TheChainIsStoredColumnByColumnWithTheSwitchedOffRows) {
  auto host = MakeHost();
  host->OutputEnabled[3] = 0;
  Place(*host, 0, 4, "Ratio");
  Place(*host, 2, 1, "Ratio");
  Place(*host, 0, 1, "Ratio");
  YXmlItem root;
  Save(*host, root);
  // A row gets an Output element only when it is switched off. GetSubItem then returns the item
  // that HasSubItem has just found, so it has to be read before the loop below asks for other
  // names.
  ASSERT_TRUE(root.HasSubItem(T("Output3")));
  EXPECT_FALSE(root.GetSubItem().GetRequiredAttribute("Enabled").ToBool());
  for (const char* name : {"Output0", "Output1", "Output2", "Output4", "Output5"}) EXPECT_FALSE(root.HasSubItem(T(name))) << name;
  const YXmlItem& plugins = root.GetRequiredSubItem(T("Plugins"));
  std::vector<std::pair<int32_t, int32_t>> cells;
  for (const YXmlItem* e = plugins.subItems.first; e != nullptr; e = e->next) {
    cells.emplace_back(e->GetRequiredAttribute("X").ToInt(), e->GetRequiredAttribute("Y").ToInt());
  }
  EXPECT_EQ(cells, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {2, 1}, {0, 4}}));
  // An empty grid stores an empty element and loads back without a word.
  auto empty = MakeHost();
  YXmlItem none;
  Save(*empty, none);
  ASSERT_TRUE(none.HasSubItem(T("Plugins")));
  EXPECT_EQ(none.GetSubItem().subItems.count, 0);
  BoxCapture boxes;
  // Loaded into the host that still holds three modules and has row 3 off: the old chain must go,
  // and a row without an Output element must be switched on again.
  Load(*host, none);
  EXPECT_EQ(host->Effects.count, 0);
  EXPECT_TRUE(Boxes().empty());
  for (uint8_t on : host->OutputEnabled) EXPECT_EQ(on, 1);
}

// A module can fail to load in two ways: its name is in no catalogue row, or its row has no
// factory. Either way one box appears, the neighbours load, the cell stays empty, and the element
// that was not understood is written back in its old place by the next store.
TEST_F(ModularTest, AModuleThisBuildCannotMakeIsReportedKeptAndStoredBackUnchanged) {
  auto host = MakeHost();
  Place(*host, 0, 0, "Ratio");
  ModuleOf(Place(*host, 1, 2, "Band-pass")).gain.value.Set(0.75);
  Place(*host, 2, 3, "Mixer");
  host->Setup();
  YXmlItem stored;
  Save(*host, stored);
  const std::string text = XmlText(stored);
  struct Case {
    const char* what;
    const char* box;
    bool inLoadMessages;
  };
  for (const Case& c : {Case{"unknown name", "Module not found: Nonexistent", false},
                        Case{"no factory", "Module Band-pass is not available in this build.", true}}) {
    SCOPED_TRACE(c.what);
    YXmlItem tree;
    // Each case works on a copy, so the renaming in the first does not reach the second.
    tree = stored;
    YModuleFactory savedFactory = nullptr;
    if (c.inLoadMessages) {
      // The call hands back the factory it replaces. The table belongs to no single host, so the
      // old factory is put back at the end of the case for the tests that place this module later.
      savedFactory = SetModuleFactory("Band-pass", nullptr);
    } else {
      // Elements are sorted by column, so the second one is the Band-pass at row 1, column 2.
      YXmlItem* plugin = tree.GetRequiredSubItem(T("Plugins")).subItems.first->next;
      YVariant name;
      name.SetText(T("Nonexistent"));
      plugin->SetAttribute("Name", name);
    }
    // Taken after the renaming, because the unknown name itself must survive the round trip.
    const std::string expected = XmlText(tree);
    auto fresh = MakeHost();
    {
      BoxCapture boxes;
      Load(*fresh, tree);
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0], U(c.box));
    }
    EXPECT_EQ(fresh->Effects.count, 2);
    EXPECT_NE(fresh->GetCell(0, 0), nullptr);
    EXPECT_EQ(fresh->GetCell(1, 2), nullptr);
    EXPECT_NE(fresh->GetCell(2, 3), nullptr);
    // The missing factory is also noted in the text kept with the settings; the unknown name shows
    // up in the box alone. Find gives a negative index when the text is absent.
    EXPECT_EQ(fresh->settings->texts[0].Find(T("not available")) >= 0, c.inLoadMessages);
    YXmlItem again;
    Save(*fresh, again);
    EXPECT_EQ(XmlText(again), c.inLoadMessages ? text : expected);
    if (c.inLoadMessages) SetModuleFactory("Band-pass", savedFactory);
  }
}

// An element without a required attribute stops the whole load, unlike a module that cannot be
// made. Neither the intact first element nor the chain the host held before is left, and the
// routing is empty too, so no node can point at a removed processor.
TEST_F(ModularTest, ABrokenElementLeavesAnEmptyChainAndSaysWhy) {
  auto host = MakeHost();
  Place(*host, 0, 0, "Ratio");
  Place(*host, 1, 0, "Ratio");
  YXmlItem stored;
  Save(*host, stored);
  stored.GetRequiredSubItem(T("Plugins")).subItems.first->next->RemoveAttribute("Y");
  BoxCapture boxes;
  Load(*host, stored);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], U("Could not find required attribute (Y)."));
  EXPECT_EQ(host->Effects.count, 0);
  EXPECT_EQ(host->RoutingNodes.count, 0);
  EXPECT_TRUE(host->settings->texts[0] == T("Could not find required attribute (Y)."));
}

// The state comes from a host with more rows than the one that loads it. Row 5 does not exist
// among rows 0 to 3, so that module is dropped with a message, and loading carries on with the one
// at cell 0, 0.
TEST_F(ModularTest, ACellOutsideTheGridIsSkippedWithAWarning) {
  auto host = MakeHost();
  Place(*host, 5, 15, "Ratio");
  Place(*host, 0, 0, "Ratio");
  YXmlItem stored;
  Save(*host, stored);
  auto small = MakeHost(4);
  BoxCapture boxes;
  Load(*small, stored);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], U("Module Ratio at cell 5, 15 lies outside the processor grid."));
  EXPECT_EQ(small->Effects.count, 1);
}

TEST_F(ModularTest, TwoCopiesOfOneSlotGetDistinctIds) {
  auto host = MakeHost();
  Place(*host, 0, 0, "Ratio");
  Place(*host, 1, 0, "Ratio");
  YXmlItem stored;
  Save(*host, stored);
  YXmlItem* second = stored.GetRequiredSubItem(T("Plugins")).subItems.first->next;
  YVariant id;
  // The lower-case copy still clashes with "Ratio 1", so ids are compared without regard to case.
  // The first element loaded keeps its id and the second moves on to the next number.
  id.SetText(T("ratio 1"));
  second->SetAttribute("FullName", id);
  Load(*host, stored);
  ASSERT_EQ(host->Effects.count, 2);
  EXPECT_TRUE(host->Effects[0]->FullName == T("Ratio 1"));
  EXPECT_TRUE(host->Effects[1]->FullName == T("Ratio 2"));
}

TEST_F(ModularTest, OtherStatesLoadThroughBandZeroOrAsOneModule) {
  auto source = MakeHost();
  source->OutputEnabled[2] = 0;
  Place(*source, 1, 1, "Ratio");
  YXmlItem chain;
  Save(*source, chain);
  // A multiband host's chain lies in "band0".
  YXmlItem multiband;
  multiband.name = T("YRatioMBsettings");
  YXmlItem* band = multiband.AppendSubItem(T("band0"));
  *band = chain;
  // Named again after the assignment, which has copied the chain's item over this one.
  band->name = T("band0");
  auto host = MakeHost();
  {
    BoxCapture boxes;
    Load(*host, multiband);
    EXPECT_TRUE(Boxes().empty());
  }
  EXPECT_NE(host->GetCell(1, 1), nullptr);
  EXPECT_EQ(host->OutputEnabled[2], 0);
  struct Case {
    const char* root;
    bool makesModule;
  };
  // A single effect's settings become one module of its type at row 0, column 1.
  for (const Case& c : {Case{"YBand-passsettings", true}, Case{"YBand-passMultiBandsettings", true},
                        Case{"YRatioMBsettings", true}, Case{"Band-passsettings", true},
                        Case{"YNothingsettings", false}, Case{"YKettriksettings", false}}) {
    SCOPED_TRACE(c.root);
    YXmlItem single;
    single.name = T(c.root);
    // A Plugins item alone does not make a root count as a chain: under this name the box still
    // appears and no module is made.
    if (std::string(c.root) == "YKettriksettings") single.AppendSubItem(T("Plugins"));
    BoxCapture boxes;
    Load(*host, single);
    ASSERT_EQ(Boxes().size(), 1u);
    // The same box appears whether or not a module could be made, so the count below is what tells
    // the cases apart.
    EXPECT_EQ(Boxes()[0], U("Modular with incorrect settings."));
    EXPECT_EQ(host->Effects.count, c.makesModule ? 1 : 0);
    if (c.makesModule) {
      ASSERT_NE(host->GetCell(0, 1), nullptr);
    }
    // The multiband load above left row 2 switched off, so the first pass also proves that such a
    // load resets the rows.
    for (uint8_t on : host->OutputEnabled) EXPECT_EQ(on, 1);
  }
  // A module with two inputs reads its second one from the last row.
  YXmlItem ratio;
  ratio.name = T("YRatiosettings");
  Load(*host, ratio);
  ASSERT_NE(host->GetCell(0, 1), nullptr);
  EXPECT_EQ(host->GetCell(0, 1)->InputIndex[1], 5);
}

// ---- state records ----

TEST_F(ModularTest, AChainStateRecordHoldsOneSubRecordPerRoutedProcessor) {
  auto host = MakeHost();
  Place(*host, 0, 0, "Band-pass");
  Place(*host, 0, 1, "Band-pass");
  auto* filtered = Place(*host, 0, 2, "Band-pass");
  filtered->MIDIChannel = 2;
  host->Setup();
  ASSERT_EQ(host->GetProcessorCount(), 3);
  // With no memory given, the call only reports the size needed; with memory it builds the record
  // there and reports the same size.
  const int32_t size = host->ConstructState(nullptr);
  EXPECT_GE(size, static_cast<int32_t>(sizeof(YModularChainState) + 3 * 4 + 3 * sizeof(YModuleState)));
  // Elements of max_align_t give the record suitable alignment, and the extra one makes up for the
  // division rounding down: 100 bytes with 32-byte elements give 3 + 1 = 4 elements, or 128 bytes.
  std::vector<std::max_align_t> memory(static_cast<std::size_t>(size) / sizeof(std::max_align_t) + 1);
  EXPECT_EQ(host->ConstructState(memory.data()), size);
  auto* record = reinterpret_cast<YModularChainState*>(memory.data());
  EXPECT_EQ(record->ProcessorCount, 3);
  EXPECT_EQ(record->Module, host.get());
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(record->SubRecord(i)->Module, host->GetProcessor(i)->Module);
  YMIDINoteEvent event;
  event.Channel = 0;
  event.Note = 60;
  EXPECT_TRUE(host->PrepareState(event, record));
  // The event on channel 0 is accepted by the slot left at its default channel and refused by the
  // one set to 2.
  EXPECT_EQ(record->SubRecord(0)->Accepted, 1);
  EXPECT_EQ(record->SubRecord(2)->Accepted, 0);

  // Processing on the record gives what the host's own block gives.
  std::vector<float> left(64, 0.5f), right(64, -0.25f), outLeft(64), outRight(64);
  float* in[2] = {left.data(), right.data()};
  float* out[2] = {outLeft.data(), outRight.data()};
  // Set by hand, so that the refused note does not keep the third module out of the block.
  record->SubRecord(2)->Accepted = 1;
  EXPECT_EQ(host->ProcessBlock(nullptr, record, in, out, 64, true), 0);
  EXPECT_NE(record->RowBuffers, nullptr);
  EXPECT_FLOAT_EQ(outLeft[10], 0.5f);
  EXPECT_FLOAT_EQ(outRight[63], -0.25f);

  // A rebuild makes the record stale: nothing is processed and nothing prepared.
  host->RebuildRouting(false);
  // The marker value shows that a stale record leaves the output buffer untouched; the result 3
  // tells this from the 0 of a processed block.
  std::fill(outLeft.begin(), outLeft.end(), 9.0f);
  EXPECT_EQ(host->ProcessBlock(nullptr, record, in, out, 64, false), 3);
  EXPECT_FLOAT_EQ(outLeft[0], 9.0f);
  EXPECT_FALSE(host->PrepareState(event, record));
  // The record was built in raw memory, so its destructor has to be called by hand while the
  // vector still holds the bytes; the vector itself frees storage only.
  record->~YModularChainState();
}

}  // namespace
