#pragma once
// Backup and restore of every presets file of the brand at once, and preset archives (one
// folder of a presets tree saved as a file of its own). The actions behind the presets
// window's buttons ask their files and answers through the preset interface (ypresetui.h);
// the parts below them take paths and are what the tests drive.
#include <cstdint>

#include "core/yarray.h"
#include "core/ystring.h"

class YControl;
class YPresetManager;
class YXmlItem;

// The relative paths of the presets files below the user data folder, in the file list's
// order. The safety copies of earlier restores are left out: a backup of them would nest
// one level deeper with every cycle.
void ListPresetFiles(const YString& dataFolder, YStringArray& files);
// Packs every presets file below dataFolder into a backup at outputPath; the number of
// files and the ", "-joined list.
int32_t WritePresetBackup(const YString& dataFolder, const YString& outputPath, YString& listText);

// The outcome of a restore.
struct YPresetRestoreReport {
  // Messages of entries that could not be merged, each followed by a line feed.
  YString errors;
  // The rewritten paths of every entry handled.
  YStringArray processed;
  // Files created, overwritten or rewritten after a merge.
  int32_t written = 0;
};

// The entry's path with a legacy "presets.xml" ending rewritten to ".presets".
YString RewriteLegacyPresetPath(const YString& entryPath);
// Whether a path from a backup may be restored: relative, without "." or ".." segments,
// empty segments or backslashes, ending in ".presets".
bool IsSafePresetEntryPath(const YString& entryPath);
// Restores a backup into dataFolder. The whole backup is checked first (every entry's path
// and every entry's packed bytes): a backup that fails the check changes nothing and throws.
void RestorePresetBackup(const YString& dataFolder, const YString& backupPath,
                         YPresetRestoreReport& report);

// Writes the folder into an archive file, compressed.
void ExportPresetArchive(const YXmlItem& folder, const YString& archivePath);
// Reads an archive; throws for a file that does not read or whose folders lack names.
void ReadPresetArchive(const YString& archivePath, YXmlItem& archive);
// Puts the archive's presets into folder: replace (true) or add them next to the existing
// ones. infoText, when not empty, goes in front of every imported preset's information.
// Returns the number of presets now in the folder (replace) or added.
int32_t ImportPresetArchive(YXmlItem& folder, YXmlItem& archive, bool replace,
                            const YString& infoText);

// ---- the window's actions ----

void OnBackupPresets(YControl* window);
// Ends with the manager's reload unless the user answered No.
void OnRestorePresets(YControl* window, YPresetManager& manager);
void OnExportPresets(YControl* window, YXmlItem& folder);
void OnImportPresets(YControl* window, YPresetManager& manager, YXmlItem& folder);
void OnImportAllPresets(YControl* window, YPresetManager& manager, YXmlItem& folder);
