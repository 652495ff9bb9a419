/*
 * Packs the presets files below a data folder into one backup, restores such a backup, and moves
 * single preset folders into and out of archive files. The window actions at the end ask for paths
 * and answers through presetui, call the path-taking functions above them and show a caught
 * YException in an error box. A restore goes through the backup twice, first to check its entries
 * and then to write them, and copies an existing file aside before merging into it. Imports change
 * the presets tree in memory, so they last once the manager has saved its file; after a failure it
 * reloads instead.
 */
#include "presets/ypresetbackup.h"

#include <memory>

#include "core/yexception.h"
#include "core/yfold.h"
#include "core/yformatter.h"
#include "core/yvariant.h"
#include "io/yfile.h"
#include "io/yfilefilters.h"
#include "io/yfilelist.h"
#include "io/yfilestream.h"
#include "io/ylargeresourcelibrary.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "presets/ypresetmanager.h"
#include "presets/ypresetmerge.h"
#include "presets/ypresetui.h"

namespace {

constexpr char kSafetyFolder[] = "PRESETBACKUP";

// Ignores case, so "Preset" and "preset" count as the same element.
bool Named(const YXmlItem& item, const char* name) {
  return CompareFoldedTexts(item.name, YString::ConstructFromAscii(name)) == 0;
}

// Keeps the listing out of the folder where restores put their copies. Whole paths are compared,
// so a folder of the same name deeper in the tree is still listed.
class SkipSafetyCopies : public YFolderTest {
 public:
  explicit SkipSafetyCopies(const YString& dataFolder)
      : safety(YFile::CombinePath(dataFolder, YString(kSafetyFolder))) {}
  bool MayList(const YString& folder) override { return !(folder == safety); }
  YString safety;
};

class StandardOpener : public YPackSourceOpener {
 public:
  YStream* OpenSource(const YString& base, YXmlItem& element) override {
    return YLargeResourceLibrary::OpenSourceFile(base, element);
  }
};

// Reads a whole stream into memory.
void ReadAll(YStream& in, YMemoryStream& out) {
  // A block that comes back less than full ends the loop, so the stream has to fill the block
  // until its data runs out. With 70000 bytes the reads give 65536 and 4464 and the loop stops;
  // with exactly 65536 a second read gives 0.
  uint8_t block[65536];
  for (;;) {
    const int64_t n = in.Read(block, sizeof block);
    if (n > 0) out.Write(block, n);
    if (n < static_cast<int64_t>(sizeof block)) break;
  }
  // Rewinds, so that the caller can parse the bytes from the start.
  out.Seek(0, 0);
}

// The packed bytes of an entry, whole; a damaged entry throws.
void ReadEntry(YLargeResourceLibrary& library, const YXmlItem& element, YMemoryStream& out) {
  std::unique_ptr<YResourceFileStream> stream(library.OpenFile(element));
  ReadAll(*stream, out);
  // GetAttribute takes no name here: it reads the attribute that HasAttribute has just found, so
  // the two calls belong together. An entry without a filesize is compared with its own length and
  // passes.
  const int64_t expected = element.HasAttribute(YHashedName("filesize"))
                               ? element.GetAttribute().ToInt64()
                               : out.GetSize();
  if (out.GetSize() != expected) ThrowYException(YString("Resource library file is corrupt."), 0);
}

// Starts from the beginning of the buffer wherever the position stands, because
// RestorePresetBackup may already have parsed a tree from the same bytes.
void WriteWhole(YMemoryStream& bytes, const YString& target) {
  YFileStream file(target, YFileStream::kOpenReadWrite | YFileStream::kOpenCreate);
  bytes.Seek(0, 0);
  if (bytes.GetSize() > 0) file.Write(bytes.GetData(), bytes.GetSize());
  file.Close();
}

// A safety folder of its own for this restore run ("Restore 1", "Restore 2", ...), so that
// no earlier copy is ever replaced.
YString SafetyRunFolder(const YString& dataFolder) {
  const YString base = YFile::CombinePath(dataFolder, YString(kSafetyFolder));
  // Takes the first free number: with "Restore 1" and "Restore 2" present the result is "Restore
  // 3". The folder is not created here, so the caller has to keep the name for its whole run;
  // asking again after the first copy would give the next number.
  for (int32_t i = 1;; ++i) {
    YString run("Restore ");
    run.Append(YString::FromInteger(i));
    const YString folder = YFile::CombinePath(base, run);
    if (!YFile::Exists(folder)) return folder;
  }
}

// GetRequiredAttribute is called for its exception alone and the value is dropped. The walk
// descends through Directory elements and does not check presets.
void CheckFolderNames(const YXmlItem& folder) {
  for (const YXmlItem* c = folder.subItems.first; c != nullptr; c = c->next) {
    if (Named(*c, "Directory")) {
      c->GetRequiredAttribute(YHashedName("Name"));
      CheckFolderNames(*c);
    }
  }
}

// Reaches presets at any depth. The text and the old info are joined without a separator and then
// trimmed at both ends: "Live " and "Warm pad" give "Live Warm pad", and a preset without info
// gets the text alone.
void PrefixInfo(YXmlItem& item, const YString& text) {
  for (YXmlItem* c = item.subItems.first; c != nullptr; c = c->next) {
    if (Named(*c, "preset")) {
      YString info = text;
      info.Append(c->GetAttributeText(YHashedName("info"), YString()));
      info.TrimLeft();
      info.TrimRight();
      YVariant v;
      v.SetText(info);
      c->SetAttribute(YHashedName("info"), v);
    }
    PrefixInfo(*c, text);
  }
}

// Both directions share the window name, filter and extension, so a file written by the backup is
// offered by the restore.
YPresetFileRequest BackupRequest(bool save) {
  YPresetFileRequest request;
  request.windowName = YString("BackupPresets");
  request.title = save ? YString("Backup presets for all Yorvane software")
                       : YString("Restore presets from backup for all Yorvane software");
  request.filterName = YString("Preset backup files");
  request.extension = YString("presetbackup");
  request.save = save;
  return request;
}

YPresetFileRequest ArchiveRequest(bool save) {
  YPresetFileRequest request;
  request.windowName = YString("ExportPresets");
  request.title = save ? YString("Export a preset directory") : YString("Import a preset directory");
  request.filterName = YString("Preset files");
  request.extension = YString("ypresets");
  request.save = save;
  // The field's text goes in front of the imported presets' information, so an export has no use
  // for it.
  request.withInfoField = !save;
  return request;
}

}  // namespace

void ListPresetFiles(const YString& dataFolder, YStringArray& files) {
  YFileFilters filter;
  filter.Add(YString("Presets"), YString("presets"));
  SkipSafetyCopies skip(dataFolder);
  YFile::GetFileList(false, true, dataFolder, dataFolder, true, files, &filter, &skip);
}

int32_t WritePresetBackup(const YString& dataFolder, const YString& outputPath, YString& listText) {
  YStringArray files;
  ListPresetFiles(dataFolder, files);
  listText = files.JoinWith(YString(", "));
  YXmlItem definition;
  definition.name = YString("PresetBackup");
  YLargeResourceLibrary::AddFiles(files, definition);
  YFileStream output(outputPath, YFileStream::kOpenReadWrite | YFileStream::kOpenCreate);
  StandardOpener opener;
  YLargeResourceLibrary::PackFiles(dataFolder, definition, output, opener,
                                   YLargeResourceLibrary::kCompressFiles |
                                       YLargeResourceLibrary::kCompressDefinition);
  // Closed before the count is returned, so that a caller who reports success has a finished file.
  output.Close();
  return files.count;
}

YString RewriteLegacyPresetPath(const YString& entryPath) {
  // The search starts at index 1, so something has to stand before the legacy ending.
  // "Synthpresets.xml" is found at 5 and becomes "Synth.presets". A path without the ending comes
  // back unchanged, and text behind the ending is dropped.
  const int32_t at = entryPath.FindNoCase(YString("presets.xml"), 1);
  if (at < 1) return entryPath;
  YString rewritten = entryPath.Mid(0, at);
  rewritten.Append(YString(".presets"));
  return rewritten;
}

bool IsSafePresetEntryPath(const YString& entryPath) {
  if (entryPath.IsEmpty() || entryPath.GetAt(0) == u'/') return false;
  YStringArray segments;
  entryPath.Split(u'/', segments, YString());
  for (int32_t i = 0; i < segments.count; ++i) {
    const YString& s = segments[i];
    // Empty segments come from double or trailing slashes, so "a//b.presets" and "a/" are refused
    // here.
    if (s.IsEmpty() || s == YString(".") || s == YString("..")) return false;
    for (int32_t k = 0; k < s.GetLength(); ++k) {
      const char16_t u = s.GetAt(k);
      if (u == u'\\' || u < 32) return false;
    }
  }
  const YString& last = segments[segments.count - 1];
  const YString extension(".presets");
  // The last segment has to be longer than the extension: ".presets" has 8 characters and fails,
  // "a.presets" has 9 and passes. Case does not count.
  return last.GetLength() > extension.GetLength() &&
         CompareFoldedTexts(last.Mid(last.GetLength() - extension.GetLength(), extension.GetLength()),
                            extension) == 0;
}

void RestorePresetBackup(const YString& dataFolder, const YString& backupPath,
                         YPresetRestoreReport& report) {
  YLargeResourceLibrary library;
  library.Open(backupPath);
  // A backup travels between users: every entry must name a presets file inside the data
  // folder and unpack whole before anything is written.
  for (const YXmlItem* e = library.subItems.first; e != nullptr; e = e->next) {
    // Both loops pass over other elements by the same test, so the entries written are the entries
    // checked.
    if (!Named(*e, "file")) continue;
    const YString entry = e->GetRequiredAttribute(YHashedName("path")).ToString();
    const YString rewritten = RewriteLegacyPresetPath(entry);
    // The rewritten path is tested because it is the one written to; the message shows the path as
    // the backup has it.
    if (!IsSafePresetEntryPath(rewritten)) {
      ThrowYException(
          YFormatter(YString("The backup names a file outside the presets folder: \"{0}\"."))
              .Arg(entry)
              .GetText(),
          0);
    }
    // These bytes are read for the check and dropped, which keeps one entry in memory at a time.
    // The second loop reads them again.
    YMemoryStream bytes;
    ReadEntry(library, *e, bytes);
  }
  // Stays empty until the first existing file is met, so a restore that just creates files makes
  // no safety folder. After that the copies of this run share one folder.
  YString safetyRun;
  for (const YXmlItem* e = library.subItems.first; e != nullptr; e = e->next) {
    if (!Named(*e, "file")) continue;
    const YString rewritten =
        RewriteLegacyPresetPath(e->GetRequiredAttribute(YHashedName("path")).ToString());
    YMemoryStream bytes;
    ReadEntry(library, *e, bytes);
    const YString target = YFile::CombinePath(dataFolder, rewritten);
    YFile::CreatePath(YFile::GetDirectory(target));
    if (YFile::Exists(target)) {
      YXmlItem backupTree;
      YXmlItem local;
      // Loading happens outside the try below, so a tree that does not parse ends the restore with
      // an exception, and entries written before it stay written.
      YXmlItem::Load(backupTree, bytes);
      YXmlItem::LoadFromFile(local, target);
      if (safetyRun.IsEmpty()) safetyRun = SafetyRunFolder(dataFolder);
      const YString safety = YFile::CombinePath(safetyRun, rewritten);
      YFile::CreatePath(YFile::GetDirectory(safety));
      // Copied before the merge, so the old contents are kept whatever the merge or the save does.
      YFile::CopyFile(target, safety);
      try {
        // The merge changes the local tree in memory. If it reports no merged presets, the file on
        // disk is left as it is.
        const int32_t merged = MergePresetTree(local, backupTree, 0, ReplaceExisting, false);
        if (merged > 0) {
          ++report.written;
          YXmlItem::SaveXmlToFile(local, target, false);
        }
      } catch (const YException& error) {
        // This message means the trees cannot be matched by name, so the backup's file replaces
        // the local one whole. The text has to stay equal to the one the merge throws. Other
        // messages are collected, and the restore goes on with the next entry.
        if (CompareFoldedTexts(error.message, YString("Cannot merge presets without names.")) == 0) {
          WriteWhole(bytes, target);
          ++report.written;
        } else {
          report.errors.Append(error.message);
          report.errors.Append(YString("\n"));
        }
      }
    } else {
      WriteWhole(bytes, target);
      ++report.written;
    }
    // Entries that merged nothing or ended in an error are listed too, so this list can be longer
    // than the written count.
    report.processed.Add(rewritten);
  }
}

void ExportPresetArchive(const YXmlItem& folder, const YString& archivePath) {
  YXmlItem::SaveToFile(folder, archivePath, true);
}

void ReadPresetArchive(const YString& archivePath, YXmlItem& archive) {
  YXmlItem::LoadFromFile(archive, archivePath);
  // A folder without a name would make the presets window unbuildable once written back.
  CheckFolderNames(archive);
}

int32_t ImportPresetArchive(YXmlItem& folder, YXmlItem& archive, bool replace,
                            const YString& infoText) {
  // Comes before the copy or merge, so that the text reaches the imported presets and not those
  // already in the folder.
  if (!infoText.IsEmpty()) PrefixInfo(archive, infoText);
  if (replace) {
    // The folder element itself stays, with its name; just its contents are exchanged.
    folder.ClearSubItems();
    for (const YXmlItem* c = archive.subItems.first; c != nullptr; c = c->next) {
      YXmlItem* copy = folder.AppendSubItem(c->name);
      *copy = *c;
    }
    return folder.CountSubItemsRecursive(YString("preset"));
  }
  return MergePresetTree(folder, archive, -1, AddAll, false);
}

// ---- the window's actions ----

void OnBackupPresets(YControl* window) {
  YString output;
  YString unused;
  if (!presetui::ChooseFile(window, BackupRequest(true), output, unused)) return;
  try {
    YString list;
    const int32_t n = WritePresetBackup(YDataFolders::GetDataPath_User(YString()), output, list);
    presetui::ViewTextDialog(
        window, YString("Backup"),
        YFormatter(YString("Backup has been successful, processed {0} preset files:\n\n{1}"))
            .ArgInt(n)
            .Arg(list)
            .GetText());
  } catch (const YException& error) {
    presetui::ErrorBox(window, error.message);
  }
}

void OnRestorePresets(YControl* window, YPresetManager& manager) {
  YString input;
  YString unused;
  if (presetui::ChooseFile(window, BackupRequest(false), input, unused)) {
    if (!presetui::QuestionBox(window, YString("Are you sure you want to replace all preset files "
                                               "for every Yorvane software with the contents of "
                                               "the backup?"))) {
      // Nothing has been written yet, so there is nothing to reload.
      return;
    }
    YPresetRestoreReport report;
    try {
      RestorePresetBackup(YDataFolders::GetDataPath_User(YString()), input, report);
      const YString list = report.processed.JoinWith(YString(", "));
      const YString text =
          report.errors.IsEmpty()
              ? YFormatter(YString("Restore has been successful, processed {0} preset files:\n\n{1}"))
                    .ArgInt(report.written)
                    .Arg(list)
                    .GetText()
              : YFormatter(YString("There have been errors:\n\n{0}\nProcessed {1} preset files:\n\n{2}"))
                    .Arg(report.errors)
                    .ArgInt(report.written)
                    .Arg(list)
                    .GetText();
      presetui::ViewTextDialog(window, YString("Restore from backup"), text);
    } catch (const YException& error) {
      presetui::ErrorBox(window, error.message);
    }
  }
  // Also runs after an error, because a restore that throws part way may already have changed
  // files on disk.
  manager.ReloadPresets();
}

void OnExportPresets(YControl* window, YXmlItem& folder) {
  YString output;
  YString unused;
  try {
    if (!presetui::ChooseFile(window, ArchiveRequest(true), output, unused)) return;
    ExportPresetArchive(folder, output);
  } catch (const YException& error) {
    presetui::ErrorBox(window, error.message);
  }
}

void OnImportPresets(YControl* window, YPresetManager& manager, YXmlItem& folder) {
  YString input;
  YString info;
  if (!presetui::ChooseFile(window, ArchiveRequest(false), input, info)) return;
  try {
    YXmlItem archive;
    ReadPresetArchive(input, archive);
    YStringArray buttons;
    buttons.Add(YString("Add"));
    buttons.Add(YString("Replace"));
    buttons.Add(YString("Cancel"));
    const int32_t answer = presetui::ChoiceBox(
        window, YString("Question"),
        YString("Do you want to replace the contents of the selected folder or add the imported "
                "presets next to existing presets?"),
        buttons);
    // Answers count from 1 in the order the buttons were added, so 1 is Add and 2 is Replace.
    // Other values leave the folder alone.
    if (answer != 1 && answer != 2) return;
    const int32_t n = ImportPresetArchive(folder, archive, answer == 2, info);
    presetui::InformationBox(
        window, YFormatter(answer == 2 ? YString("The contents have been replaced with {0} new presets.")
                                       : YString("{0} new presets have been added."))
                    .ArgInt(n)
                    .GetText());
    // Until this call the import exists in the tree in memory alone.
    manager.SavePresetsFile();
  } catch (const YException& error) {
    presetui::ErrorBox(window, error.message);
    // The tree may be partly changed by now; reloading goes back to the stored presets.
    manager.ReloadPresets();
  }
}

void OnImportAllPresets(YControl* window, YPresetManager& manager, YXmlItem& folder) {
  YString directory;
  try {
    if (presetui::ChooseDirectory(window, YString("ImportAllFiles"),
                                  YString("Import all files from a directory"), directory)) {
      YStringArray files;
      YFileFilters filter;
      filter.Add(YString("Preset files"), YString("ypresets"));
      YFile::GetFileList(false, true, YString(), directory, true, files, &filter, nullptr);
      int32_t total = 0;
      for (int32_t i = 0; i < files.count; ++i) {
        // The inner try keeps one unreadable archive from ending the run: its error is shown, it
        // adds nothing to the total, and the next file follows.
        try {
          YXmlItem archive;
          ReadPresetArchive(files[i], archive);
          total += MergePresetTree(folder, archive, -1, AddAll, true);
        } catch (const YException& error) {
          presetui::ErrorBox(window, error.message);
        }
      }
      presetui::InformationBox(
          window, YFormatter(YString("{0} new presets have been added.")).ArgInt(total).GetText());
    }
    manager.SavePresetsFile();
  } catch (const YException& error) {
    presetui::ErrorBox(window, error.message);
    manager.ReloadPresets();
  }
}
