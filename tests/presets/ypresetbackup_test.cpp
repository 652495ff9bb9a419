/*
 * Backs up small preset trees to one file, restores them into another folder, and compares names,
 * counts and file contents on the way. One helper writes ordinary preset files; the other packs
 * arbitrary entry paths straight through the resource library, so restore can be handed backups
 * that the normal writer would not be asked to make. Refusal is checked by comparing a snapshot of
 * the folder before and after a throwing restore. The last test does a similar round trip with a
 * single folder's archive. Each test works under its own temporary data root.
 */
#include "presets/ypresetbackup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/yexception.h"
#include "io/yfilestream.h"
#include "io/ylargeresourcelibrary.h"
#include "preset_fixture.h"
#include "presets/ypresetmanager.h"
#include "reference_script.h"

using presettest::Attr;
using presettest::Snapshot;
using testutil::S;
using testutil::U;

namespace {

// Presets are named p0, p1 and so on, with Value equal to the index, so a count of 3 gives values
// 0, 1 and 2. The parent folder is created first because the path may lie in a subfolder that does
// not exist yet.
void WritePresets(const std::string& path, int presets) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  YXmlItem tree;
  tree.name = YString("Xpresets");
  for (int i = 0; i < presets; ++i) {
    YXmlItem* p = tree.AppendSubItem(YString("preset"));
    YVariant v;
    v.SetText(U("p" + std::to_string(i)));
    p->SetAttribute(YHashedName("name"), v);
    v.SetDouble(i);
    p->SetAttribute(YHashedName("Value"), v);
  }
  NormalizePresetTree(tree);
  YXmlItem::SaveToFile(tree, U(path), false);
}

// A backup whose definition names the given paths, each packed from the same bytes.
void CraftBackup(const std::string& output, const std::vector<std::string>& paths,
                 const std::string& bytes) {
  // The opener ignores the path it is asked for and serves the same bytes each time. An entry's
  // path therefore exists only in the definition, and no file has to be present at
  // "../escape.presets" to pack one under that name.
  struct Opener : YPackSourceOpener {
    std::string bytes;
    YStream* OpenSource(const YString&, YXmlItem&) override {
      auto* m = new YMemoryStream();
      m->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
      // Writing leaves the position at the end, so the stream is rewound for the packer to read
      // from the first byte. The opener keeps no pointer to the stream it hands out.
      m->Seek(0, 0);
      return m;
    }
  } opener;
  opener.bytes = bytes;
  YXmlItem definition;
  definition.name = YString("PresetBackup");
  for (const std::string& p : paths) {
    YVariant v;
    v.SetText(U(p));
    definition.AppendSubItem(YString("file"))->SetAttribute(YHashedName("path"), v);
  }
  YFileStream out(U(output), YFileStream::kOpenReadWrite | YFileStream::kOpenCreate);
  YLargeResourceLibrary::PackFiles(YString(), definition, out, opener,
                                   YLargeResourceLibrary::kCompressFiles |
                                       YLargeResourceLibrary::kCompressDefinition |
                                       YLargeResourceLibrary::kSequential);
  // Closed before returning, because callers read the finished file back or restore from it at
  // once.
  out.Close();
}

}  // namespace

TEST(PresetBackup, RestoringIntoAnEmptyFolderGivesTheSameFiles) {
  presettest::DataRoot root;
  const std::string source = root.root + "/source";
  WritePresets(source + "/Alpha.presets", 3);
  WritePresets(source + "/Sub/Beta.presets", 1);
  // This file lies in the folder where restore puts its safety copies, and notes.txt has another
  // extension. Neither may enter the backup, which leaves Alpha and Sub/Beta and the count of 2.
  WritePresets(source + "/PRESETBACKUP/Restore 1/Old.presets", 1);
  testutil::WriteFile(source + "/notes.txt", "not a presets file");
  YString list;
  const std::string backup = root.root + "/all.presetbackup";
  EXPECT_EQ(WritePresetBackup(U(source), U(backup), list), 2) << "safety copies stay out";
  EXPECT_EQ(S(list), "Alpha.presets, Sub/Beta.presets");

  const std::string target = root.root + "/target";
  std::filesystem::create_directories(target);
  YPresetRestoreReport report;
  RestorePresetBackup(U(target), U(backup), report);
  EXPECT_EQ(report.written, 2);
  EXPECT_TRUE(report.errors.IsEmpty());
  // The backup left these two out, so they go from the source before the comparison; otherwise
  // diff -r would report them as missing from the target. The match also shows that a restore into
  // an empty folder creates no PRESETBACKUP of its own.
  std::filesystem::remove_all(source + "/PRESETBACKUP");
  std::filesystem::remove(source + "/notes.txt");
  bool same = false;
  const std::string diff = testutil::RunCommand(
      "diff -r " + testutil::ShellQuote(source) + " " + testutil::ShellQuote(target) + " 2>&1", same);
  EXPECT_TRUE(same) << diff;

  // A second restore merges into the files and keeps safety copies of both runs.
  YPresetRestoreReport again;
  // The target now holds both files, so this run makes the first safety copy, Restore 1, and the
  // next run makes Restore 2.
  RestorePresetBackup(U(target), U(backup), again);
  EXPECT_EQ(again.written, 2);
  YPresetRestoreReport third;
  RestorePresetBackup(U(target), U(backup), third);
  EXPECT_TRUE(std::filesystem::exists(target + "/PRESETBACKUP/Restore 1/Sub/Beta.presets"));
  EXPECT_TRUE(std::filesystem::exists(target + "/PRESETBACKUP/Restore 2/Alpha.presets"));
}

TEST(PresetBackup, LegacyNamesAreRewritten) {
  EXPECT_EQ(S(RewriteLegacyPresetPath(U("Old/Productpresets.xml"))), "Old/Product.presets");
  // Only a name with something before "presets.xml" is rewritten: "Productpresets.xml" keeps
  // "Product", while a bare "presets.xml" would have no stem left and stays as it is.
  EXPECT_EQ(S(RewriteLegacyPresetPath(U("presets.xml"))), "presets.xml");
  // Refused are parent steps, also in mid-path or with backslashes, absolute paths, empty and "."
  // segments, a wrong extension and a name that is nothing but the extension.
  for (const char* bad : {"../evil.presets", "/tmp/abs.presets", "a/../../b.presets", "a//b.presets",
                          "./x.presets", "x.txt", ".presets", "a\\..\\b.presets"}) {
    EXPECT_FALSE(IsSafePresetEntryPath(U(bad))) << bad;
  }
  EXPECT_TRUE(IsSafePresetEntryPath(U("Sub/Name.presets")));
}

// Hostile backups are refused whole: the file tree is the same before and after.
TEST(PresetBackup, CraftedBackupsChangeNothing) {
  presettest::DataRoot root;
  const std::string data = root.root + "/home/data";
  WritePresets(data + "/Kept.presets", 2);
  const std::string good = testutil::ReadFile(data + "/Kept.presets");
  struct Case {
    const char* name;
    std::vector<std::string> paths;
  };
  const std::string crafted = root.root + "/crafted.presetbackup";
  // Each list starts with an acceptable entry. A restore that wrote entries while still checking
  // later ones would leave Fine.presets behind and change the snapshot.
  for (const Case& c : {Case{"dot dot", {"Fine.presets", "../escape.presets"}},
                        Case{"absolute", {"Fine.presets", root.root + "/abs.presets"}}}) {
    CraftBackup(crafted, c.paths, good);
    const std::string before = Snapshot(root.root + "/home");
    YPresetRestoreReport report;
    EXPECT_THROW(RestorePresetBackup(U(data), U(crafted), report), YException) << c.name;
    EXPECT_EQ(Snapshot(root.root + "/home"), before) << c.name;
    EXPECT_FALSE(std::filesystem::exists(root.root + "/home/escape.presets"));
    // This path lies outside the snapshotted home folder, so the snapshot comparison alone would
    // not notice the file.
    EXPECT_FALSE(std::filesystem::exists(root.root + "/abs.presets"));
  }
  // A wrong digest in the trailer, and a packed entry cut short.
  CraftBackup(crafted, {"Fine.presets", "Other.presets"}, good);
  std::string bytes = testutil::ReadFile(crafted);
  std::string digest = bytes;
  // XOR with a nonzero value is certain to change the byte, whatever the digest holds.
  digest[digest.size() - 28] ^= 0x55;
  std::string cut = bytes;
  // Twenty bytes vanish near the start, so all that follows moves forward while the end of the
  // file keeps its content.
  cut.erase(10, 20);
  for (const std::string& damaged : {digest, cut}) {
    testutil::WriteFile(crafted, damaged);
    const std::string before = Snapshot(root.root + "/home");
    YPresetRestoreReport report;
    EXPECT_THROW(RestorePresetBackup(U(data), U(crafted), report), YException);
    EXPECT_EQ(Snapshot(root.root + "/home"), before);
  }
}

TEST(PresetArchive, ExportImportAndHostileArchives) {
  presettest::DataRoot root;
  YXmlItem folder;
  folder.name = YString("Directory");
  YVariant v;
  v.SetText(YString("Mine"));
  folder.SetAttribute(YHashedName("Name"), v);
  YXmlItem* p = folder.AppendSubItem(YString("preset"));
  v.SetText(YString("Author: X"));
  p->SetAttribute(YHashedName("info"), v);
  v.SetText(YString("a"));
  p->SetAttribute(YHashedName("name"), v);
  const std::string file = root.root + "/mine.ypresets";
  ExportPresetArchive(folder, U(file));
  YXmlItem archive;
  ReadPresetArchive(U(file), archive);
  YXmlItem target;
  target.name = YString("Directory");
  v.SetText(YString("Target"));
  target.SetAttribute(YHashedName("Name"), v);
  // The prefix is put before the preset's existing information; its leading space does not
  // survive, as the next check shows.
  EXPECT_EQ(ImportPresetArchive(target, archive, false, U(" From pack: ")), 1);
  EXPECT_EQ(Attr(*target.subItems.first, "info"), "From pack: Author: X");
  EXPECT_EQ(ImportPresetArchive(target, archive, true, YString()), 1);
  // Importing adds to the target but does not replace its own name with the archive's "Mine".
  EXPECT_EQ(Attr(target, "Name"), "Target");

  const std::string bytes = testutil::ReadFile(file);
  testutil::WriteFile(file, bytes.substr(0, bytes.size() - 6));
  YXmlItem truncated;
  EXPECT_THROW(ReadPresetArchive(U(file), truncated), YException);
  YXmlItem nameless;
  nameless.AppendSubItem(YString("Directory"));
  // Export accepts this folder without a Name; the refusal comes when the archive is read.
  ExportPresetArchive(nameless, U(file));
  YXmlItem refused;
  EXPECT_THROW(ReadPresetArchive(U(file), refused), YException);
}
