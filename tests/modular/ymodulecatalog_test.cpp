/*
 * Pins the module catalogue that hosts resolve names and build modules from. Most tests construct
 * a host whose second argument picks one of two families and read the rows through GetCatalog,
 * which hosts of one family share. The Lookup fixture instead fills the Catalog and ModuleAliases
 * of a host built without one, so FindCatalogEntry runs on rows the test knows. Factories come
 * from a table common to all hosts and are taken over when a catalogue is built, so a test that
 * changes one has to put it back.
 */
#include "modular/ymodulecatalog.h"

#include <gtest/gtest.h>

#include "core/yexception.h"
#include "core/yfold.h"
#include "modular/yaudiopluginmodular.h"
#include "modular/yvantor.h"
#include "modular_fixture.h"
#include "text_util.h"

namespace {

using modulartest::ModularTest;
using modulartest::TestContext;

// One expected row. Its index in the table is also the row's index in the catalogue, so a new
// module has to be entered at the same position in both.
struct PinnedRow {
  const char* shortName;
  const char* longName;
  const char* displayName;
  const char* group;
  // Counts may be negative, as with Mixer's inputs and Crossover's outputs, so they cannot be used
  // as sizes without a check.
  int32_t inputs;
  int32_t outputs;
};

// Stored chains name their modules by these texts: a change here breaks saved states.
const PinnedRow kPinned[kModuleCatalogRows] = {
    {"Brumolt", "Brumolt", "Brumolt", "Dynamics", 2, 1},
    {"Band-pass", "Band-pass", "Band-pass", "EQ & filters", 1, 1},
    {"EQ split", "EQ split", "EQ split", "EQ & filters", 1, 2},
    {"Glimmerhall", "Glimmerhall", "Glimmerhall", "Reverb & delay", 1, 1},
    {"Distortion", "Distortion", "Distortion", "Distortion", 1, 1},
    {"Distortion MB", "Multiband distortion", "Multiband distortion", "Distortion", 2, 1},
    {"LR to MS", "LR to MS", "LR to MS", "Stereo", 1, 2},
    {"MS to LR", "MS to LR", "MS to LR", "Stereo", 2, 1},
    {"LR to L and R", "LR to L and R", "LR to L and R", "Stereo", 1, 2},
    {"L and R to LR", "L and R to LR", "L and R to LR", "Stereo", 2, 1},
    {"Morph", "Morph", "Morph", "Spectral", 2, 1},
    {"Morph extended", "Morph extended", "Morph extended", "Spectral", 2, 1},
    {"Transformer", "Spectral transformer", "Spectral transformer", "Spectral", 1, 1},
    {"Transformer SC", "Spectral transformer with side-chain",
     "Spectral transformer with side-chain", "Spectral", 2, 1},
    {"Crossover", "Band crossover", "Band crossover", "Building blocks", 1, -2},
    {"Mixer", "Mixer", "Mixer", "Building blocks", -1, 1},
    {"Ratio", "Ratio", "Ratio", "Building blocks", 2, 1},
    {"Ratio MB", "Ratio MB", "Ratio MB", "Building blocks", 2, 1},
    {"Modular 6", "Modular 6", "Modular 6", "Modular", 2, 1},
    {"Modular 16", "Modular 16", "Modular 16", "Modular", 2, 1},
    {"Modular 32", "Modular 32", "Modular 32", "Modular", 2, 1},
    {"Modular extended", "Modular extended", "Modular extended", "Modular", 2, 1},
    {"VolPan", "VolPan", "Volume & panorama", "Utility", 1, 1},
};

using testutil::T;

TEST(ModuleCatalog, StoredNamesAndCountsArePinned) {
  YAudioPluginModular host(TestContext(), false);
  // Ends the test on a mismatch, because the loop below indexes both tables up to this constant.
  ASSERT_EQ(host.GetCatalog().count, kModuleCatalogRows);
  for (int32_t i = 0; i < kModuleCatalogRows; ++i) {
    const YModuleCatalogEntry& row = *host.GetCatalog()[i];
    SCOPED_TRACE(kPinned[i].shortName);
    EXPECT_TRUE(row.ShortName == T(kPinned[i].shortName));
    EXPECT_TRUE(row.LongName == T(kPinned[i].longName));
    EXPECT_TRUE(row.DisplayName == T(kPinned[i].displayName));
    EXPECT_TRUE(row.Group == T(kPinned[i].group));
    EXPECT_EQ(row.InputCount, kPinned[i].inputs);
    EXPECT_EQ(row.OutputCount, kPinned[i].outputs);
    EXPECT_FALSE(row.MidiInputDefault);
  }
}

// Within one row the three names may be equal, as they are for Brumolt, so only names of different
// rows are compared. The comparison folds the texts because the lookup ignores case: two rows
// alike after folding would leave one of them out of reach by that name.
TEST(ModuleCatalog, NoTwoRowsShareAName) {
  YAudioPluginModular host(TestContext(), false);
  for (int32_t a = 0; a < host.GetCatalog().count; ++a) {
    const YModuleCatalogEntry& x = *host.GetCatalog()[a];
    for (int32_t b = a + 1; b < host.GetCatalog().count; ++b) {
      const YModuleCatalogEntry& y = *host.GetCatalog()[b];
      for (const YString* p : {&x.ShortName, &x.LongName, &x.DisplayName}) {
        for (const YString* q : {&y.ShortName, &y.LongName, &y.DisplayName}) {
          EXPECT_NE(CompareFoldedTexts(*p, *q), 0) << a << " and " << b;
        }
      }
    }
  }
}

TEST(ModuleCatalog, EveryNameResolvesToItsRowInAnyCase) {
  YAudioPluginModular host(TestContext(), false);
  for (int32_t i = 0; i < kModuleCatalogRows; ++i) {
    for (const char* name : {kPinned[i].shortName, kPinned[i].longName, kPinned[i].displayName}) {
      YString upper = T(name);
      upper.MakeUpper();
      EXPECT_EQ(host.FindCatalogEntry(T(name)), host.GetCatalog()[i]) << name;
      EXPECT_EQ(host.FindCatalogEntry(upper), host.GetCatalog()[i]) << name;
    }
  }
  // Folding covers accents as well as case, so this finds the plain Glimmerhall at row 3. The next
  // two lines show that a prefix is not enough and that an empty name finds nothing.
  EXPECT_EQ(host.FindCatalogEntry(YString(u"Glímmerhall")), host.GetCatalog()[3]);
  EXPECT_EQ(host.FindCatalogEntry(T("Glimmer")), nullptr);
  EXPECT_EQ(host.FindCatalogEntry(YString()), nullptr);
}

// Walks the alias table bucket by bucket and looks up both sides of each pair; neither may end at
// a row, directly or through further aliases. The final count keeps the test from passing on an
// empty table.
TEST(ModuleCatalog, NoAliasOfEitherTableLeadsToARow) {
  YAudioPluginModular host(TestContext(), false);
  int32_t keys = 0;
  for (int32_t b = 0; b < host.GetModuleAliases().GetBucketCount(); ++b) {
    for (const YStringPair& pair : host.GetModuleAliases().GetBucket(b)) {
      ++keys;
      EXPECT_EQ(host.FindCatalogEntry(pair.key), nullptr);
      EXPECT_EQ(host.FindCatalogEntry(pair.value), nullptr);
    }
  }
  EXPECT_EQ(keys, 9);
}

// A host without the built catalogue, with rows and aliases of the test's own.
class Lookup : public ::testing::Test {
 protected:
  // Adds a row with no factory, since these tests look rows up and never build a module. Long and
  // display names may be empty.
  void Row(const char* shortName, const char* longName, const char* displayName) {
    host.Catalog.Add(new YModuleCatalogEntry(T(shortName), T(longName), T(displayName),
                                             T("G"), nullptr, 1, 1, false));
  }
  YAudioPluginModular host{TestContext()};
};

// Searching for x passes over row 0, whose short name is X, and takes row 1, whose long name is X.
// The position in the catalogue therefore does not decide between a short and a long match.
TEST_F(Lookup, LongNamesWinOverEarlierShortNames) {
  Row("X", "Alpha", "");
  Row("Y", "X", "");
  EXPECT_EQ(host.FindCatalogEntry(T("x")), host.Catalog[1]);
  EXPECT_EQ(host.FindCatalogEntry(T("alpha")), host.Catalog[0]);
  // An empty display name is filled from the long name, not from the short name Y.
  EXPECT_TRUE(host.Catalog[1]->DisplayName == T("X"));
}

// A leads through B to "target" and so to row 0. Back names itself, while C enters the loop of D
// and E without being part of it, so comparing each step with the starting name alone would never
// end the search.
TEST_F(Lookup, AliasChainsAreFollowedAndEveryLoopEnds) {
  Row("Target", "", "");
  Row("Other", "", "");
  host.ModuleAliases.Insert(T("A"), T("B"));
  host.ModuleAliases.Insert(T("B"), T("target"));
  host.ModuleAliases.Insert(T("Back"), T("Back"));
  host.ModuleAliases.Insert(T("C"), T("D"));
  host.ModuleAliases.Insert(T("D"), T("E"));
  host.ModuleAliases.Insert(T("E"), T("D"));
  host.ModuleAliases.Insert(T("Lost"), T("Nowhere"));
  EXPECT_EQ(host.FindCatalogEntry(T("a")), host.Catalog[0]);
  EXPECT_EQ(host.FindCatalogEntry(T("Back")), nullptr);
  EXPECT_EQ(host.FindCatalogEntry(T("C")), nullptr);
  EXPECT_EQ(host.FindCatalogEntry(T("Lost")), nullptr);
  // MatchCatalogEntry compares with the rows alone and follows no alias, which is why A finds
  // nothing here.
  EXPECT_EQ(host.MatchCatalogEntry(T("A")), nullptr);
}

TEST_F(ModularTest, RowsOfModulesNotBuiltCreateNothingAndSaySo) {
  auto host = MakeHost();
  const YModuleCatalogEntry* reverb = host->FindCatalogEntry(YString("Glimmerhall"));
  ASSERT_EQ(reverb->Factory, nullptr);
  // Caught by hand so that the message can be compared; FAIL ends the test if nothing is thrown.
  try {
    host->CreateProcessor(0, 0, reverb);
    FAIL() << "no exception";
  } catch (const YException& e) {
    EXPECT_TRUE(e.message == YString("Module Glimmerhall is not available in this build."));
  }
  // The exception must leave the grid and the effect list as they were, with no half-made slot
  // behind.
  EXPECT_EQ(host->GetCell(0, 0), nullptr);
  EXPECT_EQ(host->Effects.count, 0);
}

// The three nested rows build hosts of 6, 16 and 32 rows in the family of the catalogue they came
// from. The two casts must give opposite answers, so neither class may derive from the other. The
// extended row is the exception: it builds a YVantor in both families, and without the module
// flag.
TEST(ModuleCatalog, NestedRowsBuildTheHostFamilyOfTheirCatalogue) {
  for (bool creative : {false, true}) {
    YAudioPluginModular host(TestContext(), creative);
    const int32_t rows[] = {6, 16, 32};
    for (int32_t k = 0; k < 3; ++k) {
      std::unique_ptr<YAudioPlugin> module(host.GetCatalog()[kFirstNestedHostRow + k]->Factory(TestContext()));
      EXPECT_EQ(module->RowCount, rows[k]);
      EXPECT_EQ(dynamic_cast<YVantorCreative*>(module.get()) != nullptr, creative);
      EXPECT_EQ(dynamic_cast<YVantor*>(module.get()) != nullptr, !creative);
      EXPECT_NE(module->PluginFlags & YAudioPlugin::kIsModule, 0);
    }
    std::unique_ptr<YAudioPlugin> extended(host.GetCatalog()[kExtendedHostRow]->Factory(TestContext()));
    EXPECT_NE(dynamic_cast<YVantor*>(extended.get()), nullptr);
    EXPECT_EQ(extended->PluginFlags & YAudioPlugin::kIsModule, 0);
  }
}

// Every host of one family reads one copy; a factory installed later reaches the hosts
// built from then on, while a host built before keeps the rows it resolved its modules by.
TEST(ModuleCatalog, HostsShareOneCatalogueUntilAFactoryChanges) {
  YAudioPluginModular first(TestContext(), false);
  YAudioPluginModular second(TestContext(), false);
  YAudioPluginModular creative(TestContext(), true);
  // Compares addresses, not contents: one family shares a single list, the other has its own, and
  // the host's own Catalog member stays empty.
  EXPECT_EQ(&first.GetCatalog(), &second.GetCatalog());
  EXPECT_NE(&first.GetCatalog(), &creative.GetCatalog());
  EXPECT_EQ(first.Catalog.count, 0);

  const YModuleFactory saved = GetModuleFactory("Glimmerhall");
  // Borrowed from another row merely to have a different factory; it is compared by address and
  // not called here.
  const YModuleFactory other = first.GetCatalog()[kExtendedHostRow]->Factory;
  SetModuleFactory("Glimmerhall", other);
  YAudioPluginModular later(TestContext(), false);
  EXPECT_EQ(later.FindCatalogEntry(T("Glimmerhall"))->Factory, other);
  // The earlier host still sees its old factory, so the replaced catalogue has to stay alive as
  // long as a host reads it.
  EXPECT_EQ(first.FindCatalogEntry(T("Glimmerhall"))->Factory, saved);
  SetModuleFactory("Glimmerhall", saved);
  YAudioPluginModular restored(TestContext(), false);
  EXPECT_EQ(restored.FindCatalogEntry(T("Glimmerhall"))->Factory, saved);
}

}  // namespace
