// The presets file: where it lives, when it is read again, how it is written back, the
// normalisation every read and write passes through, the listing order, preset paths, merge
// keys and the word lists of random names.
#include <string>

#include "core/yexception.h"
#include "core/yfold.h"
#include "core/yformatter.h"
#include "core/yrandom.h"
#include "core/ysystem.h"
#include "core/yvariant.h"
#include "io/yarchive.h"
#include "io/yfile.h"
#include "io/yfilestream.h"
#include "io/ystream.h"
#include "presets/ypresetmanager.h"
#include "presets/ypresetui.h"

namespace {

bool Named(const YXmlItem& item, const char* name) {
  return CompareFoldedTexts(item.name, YString::ConstructFromAscii(name)) == 0;
}

bool TextEquals(const YString& a, const YString& b) { return CompareFoldedTexts(a, b) == 0; }

// A folder without "Name" yields an empty text instead of an error.
YString FolderName(const YXmlItem& folder) {
  return folder.GetAttributeText(YHashedName("Name"), YString());
}

// The first direct "Directory" of the folder whose "Name" is the text.
YXmlItem* FindFolder(YXmlItem& parent, const YString& folderName) {
  for (YXmlItem* c = parent.subItems.first; c != nullptr; c = c->next) {
    if (Named(*c, "Directory") && TextEquals(FolderName(*c), folderName)) return c;
  }
  return nullptr;
}

// A 64-bit FNV-1a digest of a file's bytes; 0 when it cannot be read.
uint64_t DigestFile(const YString& filePath) {
  uint64_t h = 1469598103934665603ull;
  try {
    YFileStream file(filePath, YFileStream::kOpenRead);
    uint8_t block[16384];
    for (;;) {
      const int64_t n = file.Read(block, sizeof block);
      for (int64_t i = 0; i < n; ++i) h = (h ^ block[i]) * 1099511628211ull;
      // A block that is not filled marks the end of the file. A length that is an exact multiple
      // of the block size takes one more read, which returns nothing.
      if (n < static_cast<int64_t>(sizeof block)) break;
    }
  } catch (const YException&) {
    return 0;
  }
  return h;
}

// A free name beside a damaged file: "<file>.damaged", then "<file>.damaged2" and so on.
YString DamagedName(const YString& filePath) {
  for (int32_t i = 1;; ++i) {
    YString candidate = filePath;
    candidate.Append(YString(".damaged"));
    if (i > 1) candidate.Append(YString::FromInteger(i));
    if (!YFile::Exists(candidate)) return candidate;
  }
}

void SetIntAttribute8(YXmlItem& item, const char* key, int8_t value) {
  YVariant v;
  v.SetInt8(value);
  item.SetAttribute(YHashedName(YString::ConstructFromAscii(key)), v);
}

void SetText(YXmlItem& item, const char* key, const YString& text) {
  YVariant v;
  v.SetText(text);
  item.SetAttribute(YHashedName(YString::ConstructFromAscii(key)), v);
}

// Packs one plain preset in place.
void PackPreset(YXmlItem& preset) {
  // All that has to stay readable from outside is fetched here, because Clear below empties the
  // element.
  const YString presetName = preset.GetAttributeText(YHashedName("name"), YString());
  const YString info = preset.GetAttributeText(YHashedName("info"), YString());
  const bool favourite = preset.HasAttribute(YHashedName("Favourite"));
  const bool exchange = preset.HasAttribute(YHashedName("ExchangeIndex"));
  YMemoryStream bytes;
  // The whole element travels, so a packed preset keeps everything it had.
  YXmlItem::WriteBinary(preset, bytes, false);
  const YString keepName = preset.name;
  preset.Clear();
  preset.name = keepName;
  // Name and info are repeated outside the packed bytes, so listing and path lookups work without
  // unpacking.
  SetText(preset, "name", presetName);
  if (!info.IsEmpty()) SetText(preset, "info", info);
  // This mark makes NormalizeBelow pass over the preset next time and tells UnpackPresetSettings
  // to read the value.
  SetIntAttribute8(preset, "compressed", 1);
  if (favourite) SetIntAttribute8(preset, "Favourite", 1);
  if (exchange) {
    // Outside, only the presence of the index is kept, with the value 0; the original number
    // travels inside the packed bytes.
    YVariant zero;
    zero.SetInt32(0);
    preset.SetAttribute(YHashedName("ExchangeIndex"), zero);
  }
  preset.SetBinaryValue(bytes.GetData(), bytes.GetSize(), true);
}

// The depth-first walk of NormalizePresetTree below one folder; false when it must stop.
bool NormalizeBelow(YXmlItem& folder, int32_t& changes) {
  for (YXmlItem* c = folder.subItems.first; c != nullptr;) {
    // Fetched before the element is handled, since Delete below may remove it from the list.
    YXmlItem* following = c->next;
    if (Named(*c, "preset")) {
      if (!c->HasAttribute(YHashedName("name"))) {
        // A nameless preset with content cannot be packed under a name, so the whole walk stops.
        // One with neither attributes nor children is dropped without counting as a change.
        if (c->attributes.count > 0 || c->subItems.count > 0) return false;
        c->Delete();
      } else if (!c->HasAttribute(YHashedName("compressed"))) {
        PackPreset(*c);
        ++changes;
      }
    } else if (!NormalizeBelow(*c, changes)) {
      return false;
    }
    c = following;
  }
  return true;
}

}  // namespace

bool& PresetDesignMode() {
  static bool on = false;
  return on;
}

bool GetPresetFileTime(const YString& filePath, int64_t& seconds) {
  YDateTime modified;
  try {
    YFile::GetFileTimes(filePath, nullptr, &modified, nullptr);
  } catch (const YException&) {
    return false;
  }
  YDateTime epoch;
  epoch.year = 1970;
  epoch.month = 1;
  epoch.day = 1;
  // Fractions of a second are cut off, so two writes within one second get equal times; the digest
  // in LoadPresets covers that case.
  seconds = (modified.ToMicroseconds() - epoch.ToMicroseconds()) / 1000000;
  return true;
}

// ---- names and places ----

YString YPresetManager::GetFileName() const {
  // A manager named "Synth" without a path uses "Synth.presets"; with a path, the last part of
  // that path is the name.
  if (path.IsEmpty()) {
    YString file = name;
    file.Append(YString(".presets"));
    return file;
  }
  return YFile::GetFileName(path);
}

YString YPresetManager::GetLegacyFileName() const {
  YString file = name;
  file.Append(YString("presets.xml"));
  return file;
}

YString YPresetManager::GetLegacyFilePath() const {
  // A manager bound to an explicit path has no legacy file; LoadPresets takes the empty answer as
  // a sign to skip that step.
  if (!path.IsEmpty()) return YString();
  return YDataFolders::GetDataPath_File_User(GetLegacyFileName());
}

YString YPresetManager::GetFilePath(bool global) const {
  // An explicit path wins over global, so the current and the factory file are then the same.
  if (!path.IsEmpty()) return path;
  return global ? YDataFolders::GetDataPath_File_Global(GetFileName())
                : YDataFolders::GetDataPath_File_User(GetFileName());
}

// ---- reading and writing ----

int32_t YPresetManager::UpdateFileStamp() {
  // Works on filePath, which must be set before. Call it after every read or write of the file, or
  // the next LoadPresets compares against an outdated stamp. When the time cannot be read, the
  // previous fileTime stays.
  if (!IsBound()) return 0;
  fileSize = YFile::GetFileSize(filePath);
  fileDigest = fileSize >= 0 ? DigestFile(filePath) : 0;
  int64_t seconds = 0;
  if (!GetPresetFileTime(filePath, seconds)) return 0;
  fileTime = seconds;
  return 1;
}

// False means that no file exists, and that alone sends LoadPresets on to the legacy and factory
// files. A file that cannot be opened or is damaged answers true, so its place is not filled with
// older presets.
bool YPresetManager::ReadCurrentFile(bool normalise) {
  YString rootName = name;
  rootName.Append(YString("presets"));
  if (!YFile::Exists(filePath)) return false;
  YFileStream file;
  try {
    file.Open(filePath, YFileStream::kOpenRead);
  } catch (const YException&) {
    // A file that is there but cannot be opened: the tree keeps what it had.
    return true;
  }
  try {
    YXmlItem::Load(tree, file);
  } catch (const YException& error) {
    // Closed before the rename below, which an open handle can block on some systems.
    file.Close();
    // What the reader left is a part of the file at best; writing it back would lose the
    // rest, so the file goes aside under a name of its own and the tree starts empty.
    tree.Clear();
    // Clear drops the root's name as well, so it is set again.
    tree.name = rootName;
    const YString aside = DamagedName(filePath);
    try {
      YFile::Rename(filePath, aside);
      damagedFilePath = aside;
      keepUnreadFile_ = false;
      presetui::ErrorBox(owner, YFormatter(YString("The presets file \"{0}\" could not be read "
                                                   "and has been kept as \"{1}\".\nError: {2}"))
                                    .Arg(filePath)
                                    .Arg(aside)
                                    .Arg(error.message)
                                    .GetText());
    } catch (const YException&) {
      // It cannot be set aside: then it is not written over either.
      damagedFilePath = YString();
      // While this is set and the file still exists, SavePresetsFile throws instead of writing.
      keepUnreadFile_ = true;
    }
    return true;
  }
  file.Close();
  keepUnreadFile_ = false;
  if (normalise) {
    try {
      // The file is rewritten only when normalising changed something, so reading an already
      // packed file leaves it untouched.
      if (NormalizePresetTree(tree) > 0) YXmlItem::SaveToFile(tree, filePath, false);
    } catch (const YException&) {
      // The cached tree holds the normalised form; the next change writes it.
    }
  }
  return true;
}

// Works in three steps: compare the file with the stamp of the last read or write and return when
// nothing changed; else read the current file; and if there is none, fall back to the legacy file
// and then the factory file. Callers such as Randomize run it first and then work on the tree.
void YPresetManager::LoadPresets() {
  if (!IsBound()) return;
  filePath = GetFilePath(false);
  // An empty tree has nothing worth keeping, so it is read without the test.
  if (tree.attributes.count > 0 || tree.subItems.count > 0) {
    bool changed = true;
    try {
      int64_t seconds = 0;
      const int64_t size = YFile::GetFileSize(filePath);
      // Size and time are cheap and checked first; the whole file is digested only when both
      // match.
      if (size == fileSize && GetPresetFileTime(filePath, seconds) && seconds == fileTime) {
        // Two writes within one second can leave size and time alike; the content tells.
        changed = DigestFile(filePath) != fileDigest;
      }
    } catch (const YException&) {
      changed = true;
    } catch (...) {
      ReportSystemException(YString("LoadXML test cache"));
    }
    if (!changed) return;
  }
  YString rootName = name;
  rootName.Append(YString("presets"));
  tree.name = rootName;
  tree.flags |= YArchive::PresetMark;
  if (!ReadCurrentFile(true)) {
    tree.Clear();
    bool read = false;
    const YString legacy = GetLegacyFilePath();
    if (!legacy.IsEmpty() && YFile::Exists(legacy)) {
      try {
        YXmlItem::LoadFromFile(tree, legacy);
        read = true;
      } catch (const YException&) {
        // A legacy file that fails halfway may leave parts behind; they are removed before the
        // factory file is tried.
        tree.Clear();
      }
    }
    if (!read) {
      const YString factory = GetFilePath(true);
      if (YFile::Exists(factory)) YXmlItem::LoadFromFile(tree, factory);
    }
    // With no file found the tree is still empty from Clear and needs its root name; a loaded file
    // brings its own.
    if (tree.name.IsEmpty()) tree.name = rootName;
  }
  tree.flags |= YArchive::PresetMark;
  // The stamp is that of the current file even when the tree came from a legacy or factory file.
  // filePath is unchanged too, so the next save creates the user's own file.
  UpdateFileStamp();
}

void YPresetManager::ReloadPresets() {
  if (!IsBound()) return;
  filePath = GetFilePath(false);
  YString rootName = name;
  rootName.Append(YString("presets"));
  tree.name = rootName;
  tree.flags |= YArchive::PresetMark;
  if (YFile::Exists(filePath)) {
    // Reading goes into a separate tree, so a failed read leaves the cached presets as they were.
    // Unlike LoadPresets, this neither moves a damaged file aside nor falls back to other files.
    YXmlItem fresh;
    bool read = false;
    try {
      YFileStream file(filePath, YFileStream::kOpenRead);
      YXmlItem::Load(fresh, file);
      read = true;
    } catch (const YException&) {
      // Left unchanged.
    }
    if (read) {
      tree.Clear();
      tree = fresh;
      try {
        if (NormalizePresetTree(tree) > 0) YXmlItem::SaveToFile(tree, filePath, false);
      } catch (const YException&) {
      }
    }
  }
  tree.flags |= YArchive::PresetMark;
  UpdateFileStamp();
}

void YPresetManager::SavePresetsFile() {
  if (!IsBound()) return;
  // Empty when nothing was loaded before the first save.
  if (filePath.IsEmpty()) filePath = GetFilePath(false);
  // The refusal ends once the file is gone or a later read succeeds.
  if (keepUnreadFile_ && YFile::Exists(filePath)) {
    ThrowYException(YFormatter(YString("The presets file \"{0}\" could not be read and is not written over."))
                        .Arg(filePath)
                        .GetText(),
                    0);
  }
  tree.flags |= YArchive::PresetMark;
  // Presets added since the last read may still be plain; they are packed here before they reach
  // the file.
  NormalizePresetTree(tree);
  // On a first save the folder may not exist yet.
  YFile::CreatePath(YFile::GetDirectory(filePath));
  // The file stream writes beside the old file and renames over it only once the write is
  // complete, so a failed save (or a killed writer) never loses the old presets.
  YXmlItem::SaveToFile(tree, filePath, false);
  // Takes the stamp of our own write, so the next LoadPresets keeps the cached tree instead of
  // reading it back.
  UpdateFileStamp();
}

// ---- the tree ----

int32_t NormalizePresetTree(YXmlItem& root) {
  int32_t changes = 0;
  if (YXmlItem* exchange = FindFolder(root, YString("ONLINE EXCHANGE"))) {
    // Each round moves the content of the first subfolder up into the exchange folder and deletes
    // the subfolder. Nested folders come up the same way and are handled by later rounds: for
    // A/B/preset, the first round lifts B and removes A, the second lifts the preset and removes
    // B.
    for (;;) {
      YXmlItem* sub = nullptr;
      for (YXmlItem* c = exchange->subItems.first; c != nullptr; c = c->next) {
        if (Named(*c, "Directory")) {
          sub = c;
          break;
        }
      }
      if (sub == nullptr) break;
      // Deleting the moved element brings the next one to the front, which is what ends this loop.
      while (YXmlItem* moved = sub->subItems.first) {
        YXmlItem* copy = exchange->AppendSubItem(moved->name);
        *copy = *moved;
        moved->Delete();
      }
      sub->Delete();
      changes = 1;
    }
  }
  // Answers 0 even if some presets were packed before the walk stopped, so a read does not write
  // the file back.
  if (!NormalizeBelow(root, changes)) return 0;
  return changes;
}

// Defines the listing order: a folder's own presets in document order, then its subfolders by
// name, each listed the same way. Positions in paths such as "~3" refer to this order, so changing
// it changes what they point to.
void YPresetManager::CollectPresets(YXmlItem& folder, YPresetList& list, bool skipRandomizer) {
  const YXmlItem* randomizer = nullptr;
  const YXmlItem* randomizerMulti = nullptr;
  // When this is skipped both pointers stay null, and no folder is left out below.
  if (skipRandomizer && !PresetDesignMode()) {
    randomizer = FindFolder(folder, YString("Randomizer"));
    randomizerMulti = FindFolder(folder, YString("Randomizer Multi"));
  }
  YArray<YXmlItem*, 16> folders;
  for (YXmlItem* c = folder.subItems.first; c != nullptr; c = c->next) {
    if (Named(*c, "preset")) {
      list.Add(c);
    } else if (Named(*c, "Directory") && c != randomizer && c != randomizerMulti) {
      folders.Add(c);
    }
  }
  // A stable insertion sort by name keeps folders of equal names in document order.
  for (int32_t i = 1; i < folders.count; ++i) {
    YXmlItem* f = folders[i];
    const YString key = FolderName(*f);
    int32_t j = i;
    while (j > 0 && CompareFoldedTexts(FolderName(*folders[j - 1]), key) > 0) {
      folders[j] = folders[j - 1];
      --j;
    }
    folders[j] = f;
  }
  // Passes false, so only randomizer folders directly in the starting folder are left out; deeper
  // ones of the same name are listed.
  for (YXmlItem* f : folders) CollectPresets(*f, list, false);
}

YString GetPresetNamePath(const YXmlItem& preset) {
  YString result = preset.GetAttributeText(YHashedName("name"), YString());
  // Stops at the element without a parent, so the root's name is not part of the path. A preset
  // "Deep" in folder "Sub" within "Bass" gives "Bass~Sub~Deep".
  for (const YXmlItem* a = preset.parent; a != nullptr && a->parent != nullptr; a = a->parent) {
    YString prefix = FolderName(*a);
    prefix.Append(YString("~"));
    prefix.Append(result);
    result = prefix;
  }
  return result;
}

YString YPresetManager::GetPresetPath(const YXmlItem& preset, const YPresetList& list) {
  // A preset without a name is identified by its position in the list, for example "~3". One that
  // is not in the list gives "~-1", which FindPresetIndex answers with -1.
  if (preset.HasAttribute(YHashedName("name"))) return GetPresetNamePath(preset);
  int32_t position = -1;
  for (int32_t i = 0; i < list.count; ++i) {
    if (list[i] == &preset) {
      position = i;
      break;
    }
  }
  YString result("~");
  result.Append(YString::FromInteger(position));
  return result;
}

// The reverse of GetPresetPath: turns a path into an index of the list, or -1. The list should
// come from CollectPresets on the same tree, because elements are compared by address.
int32_t YPresetManager::FindPresetIndex(YXmlItem& root, const YPresetList& list,
                                        const YString& presetPath) {
  if (presetPath.IsEmpty()) return -1;
  if (presetPath.GetAt(0) == u'~') {
    int64_t n = 0;
    int32_t i = 1;
    bool negative = false;
    if (i < presetPath.GetLength() && presetPath.GetAt(i) == u'-') {
      negative = true;
      ++i;
    }
    for (; i < presetPath.GetLength(); ++i) {
      const char16_t u = presetPath.GetAt(i);
      if (u < u'0' || u > u'9') break;
      n = n * 10 + (u - u'0');
      // Stops before n can overflow; a number this large is beyond any list and ends as -1.
      if (n > 0x7fffffff) break;
    }
    if (negative) n = -n;
    return n >= 0 && n < list.count ? static_cast<int32_t>(n) : -1;
  }
  YStringArray fields;
  presetPath.Split(u'~', fields, YString());
  YXmlItem* folder = &root;
  // All fields but the last are folders: "Bass~Sub~Deep" goes through "Bass" and "Sub" and then
  // looks for the preset "Deep". A missing folder ends the search.
  for (int32_t f = 0; f + 1 < fields.count; ++f) {
    folder = FindFolder(*folder, fields[f]);
    if (folder == nullptr) return -1;
  }
  const YString& last = fields[fields.count - 1];
  for (YXmlItem* c = folder->subItems.first; c != nullptr; c = c->next) {
    // The attribute test keeps an empty last field from matching a nameless preset.
    if (Named(*c, "preset") &&
        TextEquals(c->GetAttributeText(YHashedName("name"), YString()), last) &&
        c->HasAttribute(YHashedName("name"))) {
      for (int32_t i = 0; i < list.count; ++i) {
        if (list[i] == c) return i;
      }
      // The first preset of that name decides. It can be absent from the list, for instance when
      // it lies in a skipped randomizer folder.
      return -1;
    }
  }
  return -1;
}

int32_t SetPresetExchangeIndex(YXmlItem& folder, bool overwrite, const YString& value) {
  int32_t count = 0;
  for (YXmlItem* c = folder.subItems.first; c != nullptr; c = c->next) {
    if (Named(*c, "preset")) {
      // Without overwrite, presets that already have an index are neither changed nor counted.
      if (!overwrite && c->HasAttribute(YHashedName("ExchangeIndex"))) continue;
      SetText(*c, "ExchangeIndex", value);
      ++count;
    }
  }
  for (YXmlItem* c = folder.subItems.first; c != nullptr; c = c->next) {
    if (Named(*c, "Directory")) count += SetPresetExchangeIndex(*c, overwrite, value);
  }
  return count;
}

// The key of a nameless preset is its content: the value's text when packed, else its attributes
// in document order, such as "cutoff=0.5;res=0.2;". The same attributes in another order give
// another key. Child elements are not covered by the key, so a preset with children is refused.
YString GetPresetContentKey(const YXmlItem& preset) {
  if (preset.subItems.count > 0) ThrowYException(YString("Cannot merge presets without names."), 0);
  if (!preset.value.IsEmpty() && preset.HasAttribute(YHashedName("compressed")) &&
      preset.GetAttribute().ToInt() != 0) {
    return preset.value.ToString();
  }
  YString key;
  for (const YXmlAttribute* a = preset.attributes.first; a != nullptr; a = a->next) {
    const YString keyName(a->key.name);
    // Left out so that a preset still matches itself after a merge has stamped an index on it.
    if (CompareFoldedTexts(keyName, YString("ExchangeIndex")) == 0) continue;
    key.Append(keyName);
    key.Append(YString("="));
    key.Append(a->value.ToString());
    key.Append(YString(";"));
  }
  return key;
}

YString GetPresetKey(const YXmlItem& preset) {
  // GetAttribute without a key returns what the HasAttribute call before it found, so no other
  // lookup may come between them. For named presets the name alone is the key, whatever their
  // content.
  if (preset.HasAttribute(YHashedName("name"))) return preset.GetAttribute().ToString();
  return GetPresetContentKey(preset);
}

YString GetRandomWord(int32_t list) {
  const YString file = YDataFolders::GetDataPath_File_User(
      YFormatter(YString("WORDLIST{0}.txt")).ArgInt(list).GetText());
  std::string bytes;
  {
    YFileStream stream(file, YFileStream::kOpenRead);
    char block[4096];
    for (;;) {
      const int64_t n = stream.Read(block, sizeof block);
      if (n > 0) bytes.append(block, static_cast<size_t>(n));
      if (n < static_cast<int64_t>(sizeof block)) break;
    }
  }
  // An empty list would take a draw modulo 0.
  if (bytes.empty()) {
    ThrowYException(YFormatter(YString("The word list \"{0}\" is empty.")).Arg(file).GetText(), 0);
  }
  uint64_t r = YRandom::Next();
  // Brings the draw into the file's range, as a byte position and not a line number; a line is
  // therefore more likely to be picked the longer the line before it is.
  if (r >= bytes.size()) r %= bytes.size();
  // The rest of the line in which r fell is dropped and the next line taken; past the last
  // line the list starts again at its first.
  size_t start = bytes.find('\n', static_cast<size_t>(r));
  // In "ab\ncd\nef" a draw of 1 falls into "ab" and gives "cd"; a draw of 6 falls into "ef", finds
  // no further line break and gives "ab". The size test covers a file that ends with a line break.
  start = start == std::string::npos || start + 1 >= bytes.size() ? 0 : start + 1;
  size_t end = bytes.find('\n', start);
  if (end == std::string::npos) end = bytes.size();
  // Trims spaces and control characters at both ends, including the carriage return of Windows
  // line ends. A blank line gives an empty word.
  size_t a = start;
  size_t b = end;
  while (a < b && static_cast<unsigned char>(bytes[a]) <= 32) ++a;
  while (b > a && static_cast<unsigned char>(bytes[b - 1]) <= 32) --b;
  return YString::ConstructFromAscii(bytes.substr(a, b - a).c_str());
}

void UnpackPresetSettings(const YXmlItem& preset, YXmlItem& out) {
  // The presence of the attribute decides, not its value. PackPreset wrote the whole element, so
  // out receives its original name and attributes along with the settings.
  if (preset.HasAttribute(YHashedName("compressed"))) {
    YMemoryStream bytes;
    preset.WriteValueToStream(bytes, true);
    YXmlItem::Load(out, bytes);
    return;
  }
  out = preset;
}

void CopySharedAttributes(const YXmlItem& element, YXmlItem& settings) {
  // The numbers must run from 0 without a gap: with 0, 1 and 3 present, the loop stops at 2 and 3
  // is not copied. For each number the element's own value comes before its parent's.
  for (int32_t i = 0; i < 100; ++i) {
    YString key("SharedAttribute");
    key.Append(YString::FromInteger(i));
    const YHashedName hashed(key);
    if (element.HasAttribute(hashed)) {
      settings.SetAttribute(hashed, element.GetAttribute());
    } else if (element.parent != nullptr && element.parent->HasAttribute(hashed)) {
      settings.SetAttribute(hashed, element.parent->GetAttribute());
    } else {
      break;
    }
  }
}
