/*
 * Drives presets through the whole round trip: a target's value is saved into a tree item, the
 * tree is written to a presets file, and a later load or a second manager brings the value back.
 * Expected results are read from the tree and the bytes on disk or computed by outside programs
 * such as python3 and xmllint. Managers get their target first, because the bound name or explicit
 * path decides the file. The text switch, design mode and the name prompt are process-wide, so the
 * tests that change them put them back.
 */
#include "presets/ypresetmanager.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "core/yrandom.h"
#include "io/yfilestream.h"
#include "io/yxmlbinary.h"
#include "preset_fixture.h"
#include "presets/ypresetui.h"
#include "reference_script.h"

using presettest::Attr;
using presettest::DataRoot;
using presettest::NumberTarget;
using testutil::S;
using testutil::U;

namespace {

// A manager bound to "Test".
struct Bound : presettest::BoundManager {
  Bound() : BoundManager("Test") {}
  std::string File() const { return root.Data() + "/Test.presets"; }
};

std::vector<std::string> Names(const YPresetList& list) {
  std::vector<std::string> out;
  for (YXmlItem* p : list) out.push_back(Attr(*p, "name"));
  return out;
}

// The draws of the shared generator from a state, computed by Python.
std::vector<uint64_t> PythonDraws(uint64_t seed, int count) {
  bool ok = false;
  // The state is advanced before it is printed, so the first value belongs to the state after the
  // seed. Dropping the low 16 bits of the 48-bit state leaves draws of at most 32 bits.
  const std::string script = "s=" + std::to_string(seed) + "\nfor i in range(" + std::to_string(count) +
                             "):\n s=(s*25214903917+11)%2**48\n print(s>>16)\n";
  const std::string out = testutil::RunCommand("/usr/bin/python3 -c " + testutil::ShellQuote(script), ok);
  EXPECT_TRUE(ok);
  std::vector<uint64_t> draws;
  size_t start = 0;
  // Depends on print ending each line with a newline: find then succeeds for the last number too,
  // and start stops exactly at out.size().
  while (start < out.size()) {
    const size_t end = out.find('\n', start);
    draws.push_back(std::stoull(out.substr(start, end - start)));
    start = end + 1;
  }
  return draws;
}

}  // namespace

// Presets are created into folders, stepped in listing order (Previous without a current
// preset lands on count - 2), replaced and read back by a second manager from the file.
TEST(YPresetManager, SavesStepsAppliesAndReplaces) {
  Bound b;
  b.Create("One", 1);
  b.Create("Two", 2);
  b.Create("Three", 3);
  b.Create("Bank/Deep/Four", 4);
  ASSERT_TRUE(std::filesystem::exists(b.File()));
  YPresetManager& m = b.manager;
  // With four presets and none current, the step back lands on 4 - 2 = 2, the zero-based index of
  // "Three".
  ASSERT_TRUE(m.StepPreset(nullptr, -1));
  EXPECT_EQ(b.target.value, 3);
  EXPECT_TRUE(b.target.sawPresetMark);
  EXPECT_EQ(S(m.current.name), "Three");
  ASSERT_TRUE(m.StepPreset(nullptr, 1));
  EXPECT_EQ(S(m.current.id), "Bank~Deep~Four");
  ASSERT_TRUE(m.StepPreset(nullptr, 1));
  EXPECT_EQ(b.target.value, 1) << "Next after the last wraps to the first";

  b.target.value = 11;
  ASSERT_TRUE(m.ReplacePreset(nullptr));
  // The second manager has a tree and a target of its own, so the 11 it delivers has to come from
  // the file.
  YPresetManager other;
  NumberTarget second;
  other.SetTarget(&second, YString("Test"), nullptr, YString());
  YPresetList list;
  other.LoadPresets();
  YPresetManager::CollectPresets(other.tree, list, true);
  ASSERT_EQ(list.count, 4);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"One", "Two", "Three", "Four"}));
  ASSERT_TRUE(other.ApplyPreset(*list[0], nullptr));
  EXPECT_EQ(second.value, 11);
  EXPECT_EQ(S(other.current.id), "") << "applying leaves the current preset alone";
}

// The expected index is a draw modulo the five presets, drawn again when it hits the current one.
// Preset "P3" holds the value 3, so the target's value reveals which index was picked.
TEST(YPresetManager, RandomPresetsFollowTheSharedGenerator) {
  Bound b;
  for (int i = 0; i < 5; ++i) b.Create(("P" + std::to_string(i)).c_str(), i);
  const uint64_t seed = 0x123456789ull;
  // Four rounds take at least four draws; the other eight are spare for repeated picks, and d has
  // to stay below 12.
  const std::vector<uint64_t> draws = PythonDraws(seed, 12);
  // Seeding follows the creates because writing the file draws from the same generator for its
  // temporary name.
  YRandom::SetSharedState(seed);
  std::string last;
  size_t d = 0;
  for (int round = 0; round < 4; ++round) {
    ASSERT_TRUE(b.manager.LoadRandomPreset(nullptr));
    // Draws repeat while they pick the current preset again.
    uint64_t index = draws[d++] % 5;
    while ("P" + std::to_string(index) == last) index = draws[d++] % 5;
    EXPECT_EQ(b.target.value, static_cast<double>(index)) << round;
    last = S(b.manager.current.id);
  }
}

// When the target refuses to save, a create adds no item and a replace returns false, with tree
// and file unchanged. A missing current preset or an empty name is reported by an exception
// instead.
TEST(YPresetManager, ADeclinedCreateOrReplaceLeavesNoTrace) {
  Bound b;
  b.Create("Keep", 5);
  const std::string before = testutil::ReadFile(b.File());
  b.target.accept = false;
  b.manager.CreatePreset(nullptr, YString("Dropped"), false, true);
  EXPECT_EQ(b.manager.tree.CountSubItemsRecursive(YString("preset")), 1);
  // Replacing needs a current preset; this step makes "Keep" current, so the false below stems
  // from the target's refusal.
  ASSERT_TRUE(b.manager.StepPreset(nullptr, 1));
  EXPECT_FALSE(b.manager.ReplacePreset(nullptr));
  EXPECT_EQ(testutil::ReadFile(b.File()), before);
  YXmlItem settings;
  b.manager.GetPresetSettings(0, settings);
  EXPECT_EQ(Attr(settings, "Value"), "5") << "the preset keeps its settings";
  b.manager.current = YCurrentPreset();
  EXPECT_THROW(b.manager.ReplacePreset(nullptr), YException);
  EXPECT_THROW(b.manager.CreatePreset(nullptr, YString(), true, true), YException);
}

// With the text switch on the presets file is XML text that an independent reader accepts.
TEST(YPresetManager, TextPresetsFilesAreWellFormedXml) {
  Bound b;
  DisableYBX = true;
  b.Create("A & <B>", 1);
  b.Create("Folder/C", 2);
  DisableYBX = false;
  const std::string text = testutil::ReadFile(b.File());
  EXPECT_EQ(text.rfind("<?xml", 0), 0u);
  bool ok = false;
  testutil::RunCommand("xmllint --noout " + testutil::ShellQuote(b.File()) + " 2>&1", ok);
  EXPECT_TRUE(ok) << text;
}

// Normalisation packs a preset's settings, keeps name, info and the favourite mark readable
// outside, drops empty presets and dissolves the folders inside "ONLINE EXCHANGE".
TEST(YPresetManager, NormalisationPacksPresetsInTheFileOrder) {
  YXmlItem root;
  root.name = YString("Testpresets");
  YXmlItem* plain = presettest::Preset(root, "Warm");
  YVariant v;
  v.SetText(YString("by me"));
  plain->SetAttribute(YHashedName("info"), v);
  v.SetInt32(0);
  plain->SetAttribute(YHashedName("Favourite"), v);
  v.SetDouble(0.25);
  plain->SetAttribute(YHashedName("Value"), v);
  YXmlItem* marked = presettest::Preset(root, "Marked");
  v.SetInt32(17);
  marked->SetAttribute(YHashedName("ExchangeIndex"), v);
  root.AppendSubItem(YString("preset"));  // empty: removed
  presettest::Preset(root, "After");
  YXmlItem* exchange = presettest::Folder(root, "ONLINE EXCHANGE");
  YXmlItem* fb = presettest::Folder(*exchange, "B");
  presettest::Preset(*fb, "b1");
  presettest::Preset(*fb, "b2");
  presettest::Preset(*presettest::Folder(*exchange, "A"), "a1");

  EXPECT_GE(NormalizePresetTree(root), 1);
  EXPECT_EQ(presettest::AttributeOrder(*plain), "name,info,compressed,Favourite");
  // The mark outside becomes 1 although the attribute held 0, while the packed copy keeps the 0.
  EXPECT_EQ(Attr(*plain, "Favourite"), "1");
  YXmlItem decoded;
  UnpackPresetSettings(*plain, decoded);
  EXPECT_EQ(Attr(decoded, "info"), "by me");
  EXPECT_EQ(Attr(decoded, "Favourite"), "0");
  EXPECT_EQ(Attr(decoded, "Value"), "0.25");
  EXPECT_EQ(Attr(*marked, "ExchangeIndex"), "0");
  EXPECT_EQ(root.CountSubItemsRecursive(YString("preset")), 6);
  YPresetList flat;
  YPresetManager::CollectPresets(*exchange, flat, false);
  // Folder B stands before A in the file and its presets stay in front; a sorted result would
  // start with a1.
  EXPECT_EQ(Names(flat), (std::vector<std::string>{"b1", "b2", "a1"}));
  EXPECT_EQ(exchange->CountSubItemsRecursive(YString("Directory")), 0);

  // An unnamed preset with content stops the normalisation.
  YXmlItem broken;
  broken.name = YString("Testpresets");
  YXmlItem* unnamed = broken.AppendSubItem(YString("preset"));
  unnamed->SetAttribute(YHashedName("Value"), v);
  EXPECT_EQ(NormalizePresetTree(broken), 0);
}

// A first load normally packs the presets and writes the file back. The nameless preset stops the
// normalisation, so the file must stay the same byte for byte, "Plain" included.
TEST(YPresetManager, AnUnnamedPresetWithContentIsNotWrittenBackOnReading) {
  Bound b;
  YXmlItem tree;
  tree.name = YString("Testpresets");
  YVariant v;
  v.SetInt32(3);
  tree.AppendSubItem(YString("preset"))->SetAttribute(YHashedName("Value"), v);
  presettest::Preset(tree, "Plain");
  std::filesystem::create_directories(b.root.Data());
  YXmlItem::SaveToFile(tree, U(b.File()), false);
  const std::string before = testutil::ReadFile(b.File());
  b.manager.LoadPresets();
  EXPECT_EQ(testutil::ReadFile(b.File()), before);
}

// A folder's own presets are listed before its sub-folders, and folders are sorted without regard
// to case, so the root preset comes first although it was added last. The root's "Randomizer"
// folder is left out unless design mode is on.
TEST(YPresetManager, ListingOrderAndPresetPaths) {
  YXmlItem root;
  root.name = YString("Testpresets");
  presettest::Preset(*presettest::Folder(root, "b"), "in b");
  presettest::Preset(*presettest::Folder(root, "Randomizer"), "random");
  YXmlItem* y = presettest::Folder(root, "Y");
  presettest::Preset(*presettest::Folder(*y, "X"), "P");
  presettest::Preset(*presettest::Folder(*y, "Randomizer"), "deep random");
  presettest::Preset(*presettest::Folder(root, "A"), "in A");
  presettest::Preset(*presettest::Folder(root, "c"), "in c");
  presettest::Preset(root, "top~tilde");
  YPresetList list;
  YPresetManager::CollectPresets(root, list, true);
  // Below the root a "Randomizer" folder is an ordinary one, sorted by its name.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"top~tilde", "in A", "in b", "in c",
                                                   "deep random", "P"}));
  YXmlItem* p = list[5];
  EXPECT_EQ(S(YPresetManager::GetPresetPath(*p, list)), "Y~X~P");
  EXPECT_EQ(YPresetManager::FindPresetIndex(root, list, YString("y~x~p")), 5);
  // The tilde separates path parts, so a preset with one in its name is not found by that bare
  // name.
  EXPECT_EQ(YPresetManager::FindPresetIndex(root, list, YString("top~tilde")), -1);
  struct Case {
    const char* path;
    int index;
  };
  // A tilde followed by a number is a position in the list: "~3" gives 3, "~7" lies past the six
  // entries, a negative number is refused, and a lone "~" counts as 0.
  for (const Case& c : {Case{"~3", 3}, Case{"~7", -1}, Case{"~", 0}, Case{"~-1", -1}, Case{"", -1}}) {
    EXPECT_EQ(YPresetManager::FindPresetIndex(root, list, U(c.path)), c.index) << c.path;
  }
  // Design mode adds the one preset of the root's "Randomizer" folder: 6 + 1 = 7.
  PresetDesignMode() = true;
  YPresetList all;
  YPresetManager::CollectPresets(root, all, true);
  PresetDesignMode() = false;
  EXPECT_EQ(all.count, 7);
}

// The manager's own write is not read again; a write by another manager is, even within the
// same second and with the same size.
TEST(YPresetManager, TheCacheSeesOtherWritersOnly) {
  Bound b;
  b.Create("First", 1);
  // Set in memory only, so the marker would vanish if the load below read the file again.
  b.manager.tree.SetAttribute(YHashedName("Marker"), YVariant());
  b.manager.LoadPresets();
  EXPECT_TRUE(b.manager.tree.HasAttribute(YHashedName("Marker"))) << "no re-read after the own write";

  YPresetManager other;
  NumberTarget t;
  other.SetTarget(&t, YString("Test"), nullptr, YString());
  other.LoadPresets();
  YXmlItem* first = other.tree.subItems.first;
  YVariant same;
  // As long as "First", so neither the file's size nor a time stamp in whole seconds gives the
  // change away.
  same.SetText(YString("Fir5t"));
  first->SetAttribute(YHashedName("name"), same);
  other.SavePresetsFile();
  b.manager.LoadPresets();
  EXPECT_EQ(Attr(*b.manager.tree.subItems.first, "name"), "Fir5t");
}

// An unreadable file is preserved under a ".damaged" name and the manager carries on with an empty
// tree, so a later save starts a new presets file and leaves the old bytes available for recovery.
TEST(YPresetManager, ADamagedPresetsFileIsSetAsideNotOverwritten) {
  Bound b;
  b.Create("One", 1);
  b.Create("Two", 2);
  const std::string whole = testutil::ReadFile(b.File());
  const std::string truncated = whole.substr(0, whole.size() / 2);
  testutil::WriteFile(b.File(), truncated);
  YPresetManager fresh;
  NumberTarget t;
  fresh.SetTarget(&t, YString("Test"), nullptr, YString());
  fresh.LoadPresets();
  EXPECT_EQ(fresh.tree.subItems.count, 0);
  const std::string aside = b.File() + ".damaged";
  EXPECT_EQ(S(fresh.damagedFilePath), aside);
  EXPECT_EQ(testutil::ReadFile(aside), truncated);
  t.value = 7;
  fresh.CreatePreset(nullptr, YString("New"), false, true);
  EXPECT_EQ(testutil::ReadFile(aside), truncated) << "the damaged file is kept as it was";
  EXPECT_TRUE(std::filesystem::exists(b.File()));
}

// A writer that dies halfway through a save leaves the old file whole.
TEST(YPresetManager, AWriterKilledMidSaveLeavesTheOldFile) {
  Bound b;
  b.Create("One", 1);
  const std::string before = testutil::ReadFile(b.File());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Opened under the name of the presets file itself; the comparison below shows that flushed
    // bytes do not reach that name while the stream is still open.
    YFileStream file(U(b.File()), YFileStream::kOpenReadWrite | YFileStream::kOpenCreate);
    const char junk[] = "half a presets file";
    file.Write(junk, sizeof junk);
    file.Flush();
    // _exit skips destructors, so the stream is not closed, and the child does not run on into the
    // parent's checks.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(testutil::ReadFile(b.File()), before);
  b.manager.tree.Clear();
  b.manager.LoadPresets();
  EXPECT_EQ(b.manager.tree.CountSubItemsRecursive(YString("preset")), 1);
}

// An explicit path is the sole candidate even when it is missing, while binding by name alone
// falls back to the legacy XML file in the data directory.
TEST(YPresetManager, WithAnExplicitMissingPathNothingElseIsTried) {
  DataRoot root;
  std::filesystem::create_directories(root.Data());
  YXmlItem legacy;
  legacy.name = YString("Testpresets");
  presettest::Preset(legacy, "Legacy");
  YXmlItem::SaveToFile(legacy, U(root.Data() + "/Testpresets.xml"), false);
  NumberTarget t;
  YPresetManager explicitPath;
  explicitPath.SetTarget(&t, YString("Test"), nullptr, U(root.root + "/missing.presets"));
  explicitPath.LoadPresets();
  EXPECT_EQ(explicitPath.tree.subItems.count, 0);
  YPresetManager named;
  named.SetTarget(&t, YString("Test"), nullptr, YString());
  named.LoadPresets();
  EXPECT_EQ(named.tree.subItems.count, 1) << "the legacy file fills in for a missing current one";
}

// A name that differs in case alone keeps the loaded tree; another name drops it, so that presets
// of two targets do not mix.
TEST(YPresetManager, RebindingInOtherLetterCaseKeepsTheTree) {
  Bound b;
  b.Create("One", 1);
  b.manager.SetTarget(&b.target, YString("TEST"), nullptr, YString());
  EXPECT_EQ(b.manager.tree.subItems.count, 1);
  b.manager.SetTarget(&b.target, YString("Other"), nullptr, YString());
  EXPECT_EQ(b.manager.tree.subItems.count, 0);
}

// Just the id is stored. On loading, a stored name wins; otherwise the part after the id's last
// tilde becomes the name, so "Bass~Deep~Sub 1" gives "Sub 1".
TEST(YCurrentPreset, StoresTheIdAndDerivesTheName) {
  struct Case {
    const char* id;
    const char* storedName;
    const char* name;
  };
  for (const Case& c : {Case{"Bass~Deep~Sub 1", nullptr, "Sub 1"}, Case{"~3", nullptr, "3"},
                        Case{"A~B", "Other", "Other"}, Case{nullptr, "Only", "Only"},
                        Case{nullptr, nullptr, ""}}) {
    YXmlItem item;
    YCurrentPreset record;
    record.id = c.id != nullptr ? U(c.id) : YString();
    record.name = YString("ignored");
    YArchive save{YArchive::Storing, &item};
    record.Store(save);
    EXPECT_EQ(item.attributes.count, c.id != nullptr ? 1 : 0);
    if (c.storedName != nullptr) {
      YVariant v;
      v.SetText(U(c.storedName));
      item.SetAttribute(YHashedName("CurrentPresetName"), v);
    }
    YCurrentPreset loaded;
    // The leftover name has to be overwritten, even with an empty one when the item holds neither
    // id nor name.
    loaded.name = YString("stale");
    YArchive load{0, &item};
    loaded.Store(load);
    EXPECT_EQ(S(loaded.id), c.id != nullptr ? c.id : "");
    EXPECT_EQ(S(loaded.name), c.name);
  }
}

// The argument selects the numbered word list in the data directory. An empty list throws, blanks
// and the carriage return around a word are trimmed, and the final newline must not count as an
// empty word; repeated picks make such a word likely to show.
TEST(GetRandomWord, EmptyAndOneLineListsAreHandled) {
  DataRoot root;
  std::filesystem::create_directories(root.Data());
  testutil::WriteFile(root.Data() + "/WORDLIST1.txt", "");
  EXPECT_THROW(GetRandomWord(1), YException);
  testutil::WriteFile(root.Data() + "/WORDLIST1.txt", "  Lonely \r\n");
  for (int i = 0; i < 8; ++i) EXPECT_EQ(S(GetRandomWord(1)), "Lonely");
  testutil::WriteFile(root.Data() + "/WORDLIST2.txt", "first\nsecond\n");
  for (int i = 0; i < 8; ++i) {
    const std::string w = S(GetRandomWord(2));
    EXPECT_TRUE(w == "first" || w == "second") << w;
  }
}

TEST(YPresetable, TheDefaultSaveSuggestsANameAndAsksAgainWhenEmpty) {
  struct Prompt : YPresetNamePrompt {
    std::vector<std::string> suggested;
    bool AskPresetName(YString& name, YString& info) override {
      suggested.push_back(S(name));
      // The first answer is empty, which makes SavePreset ask again; the second one ends the
      // asking.
      name = suggested.size() == 1 ? YString() : YString("Chosen");
      info = YString();
      return true;
    }
  } prompt;
  // The replacement prompt lives on this stack but is reached through a global, so the old pointer
  // must go back before the test returns.
  YPresetNamePrompt* const previous = PresetNamePrompt();
  PresetNamePrompt() = &prompt;
  YPresetable plain;
  YXmlItem element;
  EXPECT_TRUE(plain.SavePreset(element, 4, nullptr, false, YString()));
  PresetNamePrompt() = previous;
  // Index 4 is offered as "Preset 5"; the second suggestion is the empty answer handed back.
  EXPECT_EQ(prompt.suggested, (std::vector<std::string>{"Preset 5", ""}));
  EXPECT_EQ(Attr(element, "name"), "Chosen");
  EXPECT_EQ(Attr(element, "info"), "");
  YXmlItem skipped;
  // With the fourth argument true the call succeeds without writing anything, not even the name it
  // was given.
  EXPECT_TRUE(plain.SavePreset(skipped, 0, nullptr, true, YString("x")));
  EXPECT_EQ(skipped.attributes.count, 0);
}
