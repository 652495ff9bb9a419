/*
 * Covers two ways of combining presets. MergePresetTree copies a source tree into a destination,
 * with a mode that settles equal names and an option that sorts folders into categories, and
 * returns how many presets it took over. Randomize works from the presets file, hands the target a
 * result and returns a count derived from the candidates. The merge tests stay in memory, whereas
 * the randomizer tests must save their file before the manager reads it.
 */
#include "presets/ypresetmerge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "core/yrandom.h"
#include "preset_fixture.h"
#include "presets/ypresetmanager.h"
#include "reference_script.h"

using presettest::Attr;
using presettest::Folder;
using presettest::Preset;
using testutil::S;
using testutil::U;

namespace {

std::vector<std::string> FolderNames(const YXmlItem& item) {
  std::vector<std::string> out;
  for (const YXmlItem* c = item.subItems.first; c != nullptr; c = c->next) {
    // Looks at direct children only. Folders carry "Name" with a capital, unlike the "name" of
    // presets.
    if (S(c->name) == "Directory") out.push_back(Attr(*c, "Name"));
  }
  return out;
}

}  // namespace

TEST(MergePresetTree, AnEmptyDestinationTakesEverything) {
  YXmlItem source;
  Preset(source, "a");
  Preset(*Folder(*Folder(source, "F"), "G"), "b");
  Preset(*Folder(source, "H"), "c");
  YXmlItem destination;
  EXPECT_EQ(MergePresetTree(destination, source, -1, AddAll, false), 3);
  EXPECT_EQ(destination.CountSubItemsRecursive(YString("preset")), 3);
  EXPECT_EQ(MergePresetTree(destination, source, -1, AddAll, false), 3) << "AddAll doubles";
  EXPECT_EQ(destination.CountSubItemsRecursive(YString("preset")), 6);
}

TEST(MergePresetTree, KeepAndReplaceMatchNamesWithoutCase) {
  YXmlItem destination;
  YXmlItem* warm = Preset(destination, "warm");
  YVariant one;
  one.SetInt8(1);
  warm->SetAttribute(YHashedName("Favourite"), one);
  YVariant old;
  old.SetText(YString("old settings"));
  warm->value = old;
  YXmlItem source;
  YXmlItem* incoming = Preset(source, "Warm");
  incoming->SetAttribute(YHashedName("compressed"), one);
  YVariant packed;
  packed.SetText(YString("new settings"));
  incoming->value = packed;
  EXPECT_EQ(MergePresetTree(destination, source, -1, KeepExisting, false), 0);
  EXPECT_EQ(S(warm->value.ToString()), "old settings");
  // Replacing swaps the settings but keeps the destination's own spelling "warm" and its favourite
  // mark; the 0 passed here is the exchange index to stamp.
  EXPECT_EQ(MergePresetTree(destination, source, 0, ReplaceExisting, false), 1);
  EXPECT_EQ(destination.subItems.count, 1);
  EXPECT_EQ(S(warm->value.ToString()), "new settings");
  EXPECT_EQ(Attr(*warm, "Favourite"), "1");
  EXPECT_EQ(Attr(*warm, "name"), "warm");
  EXPECT_EQ(Attr(*warm, "ExchangeIndex"), "0") << "an exchange index of 0 is written";
}

TEST(MergePresetTree, AutomaticCategories) {
  struct Case {
    const char* name;
    const char* category;
  };
  // Keywords match inside words and without regard to case: "Harp" contains "arp" and "Monkey"
  // contains "key". Where several could match, one wins, as "String Fx" shows by going to FX.
  for (const Case& c : {Case{"Harp Textures", "Arp"}, Case{"Synth Bass", "Bass"},
                        Case{"Legato Lines", "Gator"}, Case{"Monkey Business", "Keyboards"},
                        Case{"Atmospheres", "Atmospheres"}, Case{"DEEP DRUMS", "Drums"},
                        Case{"String Fx", "FX"}}) {
    EXPECT_EQ(S(GetAutomaticCategory(U(c.name))), c.category) << c.name;
  }
  YXmlItem source;
  Preset(*Folder(source, "Drum Loops"), "l");
  Preset(*Folder(source, "Drums 2"), "d");
  YXmlItem fresh;
  EXPECT_EQ(MergePresetTree(fresh, source, -1, AddAll, true), 2);
  // Both source folders map to Drums, but only a folder present before the merge is reused: the
  // fresh tree gets two, while the tree that already had Drums keeps one with both presets in it.
  EXPECT_EQ(FolderNames(fresh), (std::vector<std::string>{"Drums", "Drums"}));
  YXmlItem existing;
  Folder(existing, "Drums");
  EXPECT_EQ(MergePresetTree(existing, source, -1, AddAll, true), 2);
  EXPECT_EQ(FolderNames(existing), (std::vector<std::string>{"Drums"}));
  EXPECT_EQ(existing.CountSubItemsRecursive(YString("preset")), 2);
}

TEST(MergePresetTree, ExchangeIndexesAndUnnamedPresets) {
  YXmlItem source;
  YXmlItem* marked = Preset(*Folder(source, "F"), "p");
  YVariant text;
  text.SetText(YString("5"));
  marked->SetAttribute(YHashedName("ExchangeIndex"), text);
  YXmlItem kept;
  MergePresetTree(kept, source, -1, AddAll, false);
  // An index of -1 leaves the source's own "5" in place, whereas the 0 passed below overrides it.
  EXPECT_EQ(Attr(*kept.subItems.first->subItems.first, "ExchangeIndex"), "5");
  YXmlItem stamped;
  EXPECT_EQ(MergePresetTree(stamped, source, 0, AddAll, false), 1);
  EXPECT_EQ(Attr(*stamped.subItems.first->subItems.first, "ExchangeIndex"), "0");

  YXmlItem broken;
  // The sub-item gives the nameless preset content, and without a name there is nothing to match
  // it by, so the merge throws.
  broken.AppendSubItem(YString("preset"))->AppendSubItem(YString("Settings"));
  YXmlItem target;
  try {
    MergePresetTree(target, broken, -1, AddAll, false);
    ADD_FAILURE() << "an unnamed preset with sub-items has no key";
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "Cannot merge presets without names.");
  }
}

// ---- the randomizer ----

namespace {

// A bound manager over a hand-made presets file.
struct RandomFixture {
  RandomFixture() {
    manager.SetTarget(&target, YString("Rnd"), nullptr, YString());
    file.name = YString("Rndpresets");
  }
  void Add(YXmlItem& parent, int value) {
    YXmlItem* p = Preset(parent, ("p" + std::to_string(value)).c_str());
    YVariant v;
    v.SetDouble(value);
    p->SetAttribute(YHashedName("Value"), v);
  }
  void Save() {
    std::filesystem::create_directories(root.Data());
    YXmlItem::SaveToFile(file, U(root.Data() + "/Rnd.presets"), false);
  }
  // Members are destroyed in reverse order: the manager goes before the target it points to, and
  // the data root outlives both.
  presettest::DataRoot root;
  presettest::NumberTarget target;
  YPresetManager manager;
  YXmlItem file;
};

}  // namespace

TEST(YPresetManagerRandomize, CountsCandidatesAndSquaresThemForTheMultiFolder) {
  {
    RandomFixture f;
    for (int i = 0; i < 20; ++i) f.Add(f.file, i);
    f.Save();
    EXPECT_EQ(f.manager.Randomize(), 20);
    EXPECT_EQ(f.target.loads, 1);
    EXPECT_EQ(f.target.randomized, 1);
  }
  {
    RandomFixture f;
    YXmlItem* multi = Folder(f.file, "Randomizer Multi");
    for (int i = 0; i < 10; ++i) f.Add(*multi, i);
    f.Save();
    // Ten candidates in the multi folder count as 10 * 10 = 100, unlike the 20 plain presets
    // above, which count once.
    EXPECT_EQ(f.manager.Randomize(), 100);
  }
  {
    RandomFixture f;
    f.Add(f.file, 1);
    f.Save();
    // Set beforehand to show that randomizing clears the current preset even when nothing is
    // loaded.
    f.manager.current.id = YString("p1");
    EXPECT_EQ(f.manager.Randomize(), 1);
    EXPECT_EQ(f.target.loads, 0) << "one preset is not mixed";
    EXPECT_EQ(f.target.randomized, 1);
    EXPECT_TRUE(f.manager.current.id.IsEmpty());
  }
}

// Without mixing the result is the base alone, drawn as the Python LCG draws it.
TEST(YPresetManagerRandomize, TheBaseIsTheDrawModuloTheCandidates) {
  RandomFixture f;
  YVariant zero;
  zero.SetInt32(0);
  YXmlItem* source = Folder(f.file, "Randomizer Multi");
  // The chosen sub-folder becomes the source, so it is the one that says what to mix.
  YXmlItem* chosen = Folder(*source, "Only");
  // Merge 0 switches the mixing off and AllowPostProcessing 0 the target's own randomizing, so the
  // base preset's value reaches the target unchanged.
  chosen->SetAttribute(YHashedName("Merge"), zero);
  chosen->SetAttribute(YHashedName("AllowPostProcessing"), zero);
  for (int i = 0; i < 7; ++i) f.Add(*chosen, i);
  f.Save();
  // The first read packs the file's presets and writes it (a write draws for its temporary
  // name), so the draws are counted from after it.
  f.manager.LoadPresets();
  YRandom::SetSharedState(987654321);
  f.manager.Randomize();
  // One draw picks the sub-folder (weights 100 of 100), the next the base.
  bool ok = false;
  // Both draws are computed but just the second is printed, modulo the seven presets. Since the
  // presets hold 0 to 6 in order, that remainder is also the expected value.
  const std::string out = testutil::RunCommand(
      "/usr/bin/python3 -c 's=987654321\nfor i in range(2):\n s=(s*25214903917+11)%2**48\nprint((s>>16)%7)'",
      ok);
  // Has to stop the test here, because stod throws on output that holds no number.
  ASSERT_TRUE(ok);
  EXPECT_EQ(f.target.value, std::stod(out));
  EXPECT_EQ(f.target.randomized, 0) << "AllowPostProcessing 0";
}
