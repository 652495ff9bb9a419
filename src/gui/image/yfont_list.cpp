// The system font list and its cache file.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "core/yformatter.h"
#include "core/yglobals.h"
#include "gui/image/yfont.h"
#include "gui/image/yfreetype.h"
#include "io/yarchive.h"
#include "io/yfile.h"
#include "io/yfilefilters.h"
#include "io/yfilestream.h"
#include "io/yresourcelibrary.h"
#include "io/yxmlitem.h"

// Raised by EnsureSystemFonts and FindSystemFont just before they scan and lowered by
// DeleteSystemFonts. ReScanSystemFonts itself neither reads it nor empties the list: it adds to
// what is there.
bool YFont::systemFontsScanned = false;

namespace {

YOwnedPointerArray<YFontFileEntry>& SystemFonts() {
  static YOwnedPointerArray<YFontFileEntry> list;
  return list;
}

// The folded comparison of whole texts: a text that is the start of another sorts first.
int32_t CompareFolded(const YString& a, const YString& b) {
  const int32_t order = a.CompareNoCase(0, b, 0, INT32_MAX);
  // The lengths decide when the shared part is equal: "Arial" against "Arial Black" gives 5 - 11 =
  // -6.
  return order != 0 ? order : a.GetLength() - b.GetLength();
}

YString WithoutBlanks(const YString& text) {
  YString out = text;
  for (int32_t i = out.GetLength() - 1; i >= 0; --i) {
    if (out.GetAt(i) == u' ') out.Delete(i, 1);
  }
  return out;
}

int32_t CompareEntries(const YFontFileEntry& a, const YFontFileEntry& b) {
  if (const int32_t order = CompareFolded(a.face, b.face)) return order;
  if (a.italic != b.italic) return a.italic ? 1 : -1;
  if (a.bold != b.bold) return a.bold ? 1 : -1;
  return 0;
}

std::string Utf8(const YString& text) {
  YMemoryBuffer bytes = YString::ToUtf8(text, false);
  std::string out(reinterpret_cast<const char*>(bytes.data), static_cast<size_t>(bytes.size));
  bytes.Clear();
  return out;
}

YString FromUtf8(const char* text) {
  YMediumString units;
  units.AssignUtf8(text, static_cast<int64_t>(std::char_traits<char>::length(text)));
  return YString(units);
}

// The folders whose font files stand in for the system's: the font folders fontconfig's
// configuration names (without building its font set), each with its sub-folders, every
// file once.
void ListFontconfigFolders(YStringArray& files, const YFileFilters& filter) {
  FcConfig* config = FcInitLoadConfig();
  if (config == nullptr) return;
  std::vector<std::string> folders;
  if (FcStrList* list = FcConfigGetFontDirs(config)) {
    while (FcChar8* folder = FcStrListNext(list)) {
      // Copied, because the strings belong to the configuration, which is destroyed before the
      // folders are read.
      folders.emplace_back(reinterpret_cast<const char*>(folder));
    }
    FcStrListDone(list);
  }
  FcConfigDestroy(config);
  YStringArray found;
  for (const std::string& folder : folders) {
    YFile::GetFileList(false, true, YString(), FromUtf8(folder.c_str()), true, found, &filter,
                       nullptr);
  }
  std::vector<std::u16string> paths;
  for (int32_t i = 0; i < found.GetCount(); ++i) {
    std::u16string path;
    for (int32_t k = 0; k < found[i].GetLength(); ++k) path += found[i].GetAt(k);
    paths.push_back(std::move(path));
  }
  // A folder and its sub-folder can both be named, which lists a file twice; sorting puts equal
  // paths together for unique to drop.
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  for (const std::u16string& path : paths) {
    files.Add(YString(path.data(), static_cast<int32_t>(path.size())));
  }
}

YString CachePath() {
  return YFile::CombinePath(YFile::GetSpecialFolder(YFile::kUserDataFolder),
                            "SystemFonts11all.cache");
}

// Takes over the cached entries whose files were found and strikes those files from the list, so
// that what remains in files is what the scan has to open. files has to be sorted for FindSorted.
// If this breaks off halfway, the entries taken so far stay in the list and their files are
// already struck.
void LoadCache(YXmlItem& tree, const YString& path, YStringArray& files) {
  YFileStream stream(path, YFileStream::kOpenRead);
  YXmlItem::Load(tree, stream);
  YXmlItem* item = tree.subItems.first;
  while (item != nullptr) {
    // Fetched before Delete can take the item away.
    YXmlItem* next = item->next;
    if (item->name.GetLength() == 4 && CompareFolded(item->name, "Font") == 0) {
      const YString file = item->GetAttributeText("Path", YString());
      const int32_t at = files.FindSorted(0, files.GetCount() - 1, file);
      if (at >= 0) {
        auto entry = std::make_unique<YFontFileEntry>();
        YArchive archive{0, item};
        entry->Store(archive);
        SystemFonts().Add(entry.release());
        files.RemoveAt(at, false, false);
      } else {
        // Dropped from the tree too, so a cache saved later no longer names the file.
        item->Delete();
      }
    }
    item = next;
  }
}

// The list entry of an open face, which is closed here; null for a face without a family.
std::unique_ptr<YFontFileEntry> EntryOfFace(FT_Face face, const YString& path) {
  // Takes over the face: it is closed whether or not its name could be read, so the caller must
  // not use it afterwards.
  auto entry = std::make_unique<YFontFileEntry>();
  entry->path = path;
  bool read = true;
  try {
    entry->ReadFace(face);
  } catch (const YException&) {
    read = false;
  }
  {
    // Opening and closing faces changes the FT_Library they share, so both happen under the lock.
    const std::lock_guard<std::mutex> hold(FreeTypeLock());
    FT_Done_Face(face);
  }
  if (!read) entry.reset();
  return entry;
}

// The faces embedded in the global resource library under "Fonts/" (the product's Open
// Sans), so that editors draw alike on every machine. A resource FreeType cannot open is
// left out, as a damaged file is.
void AddEmbeddedFaces() {
  YResourceLibrary& library = GetGlobals().resources;
  FT_Library freeType = GetFreeTypeLibrary();
  for (int32_t i = 0; i < library.entryCount; ++i) {
    YResourceEntry& resource = *library.entries[i];
    const YString& id = resource.id;
    // Ten is the six units of "Fonts/" plus four for the extension, so Mid below never starts
    // inside the prefix.
    if (id.GetLength() < 10 || id.CompareNoCase(0, YString("Fonts/"), 0, 6) != 0) continue;
    const YString extension = id.Mid(id.GetLength() - 4, 4);
    if (CompareFolded(extension, ".ttf") != 0 && CompareFolded(extension, ".otf") != 0) continue;
    // The face reads from these bytes, which have to outlive it; EntryOfFace closes it before the
    // round ends.
    YMemoryStream bytes;
    CopyStream(*resource.OpenStream(), bytes, INT64_MAX);
    FT_Face face = nullptr;
    {
      const std::lock_guard<std::mutex> hold(FreeTypeLock());
      if (FT_New_Memory_Face(freeType, bytes.GetData(), static_cast<FT_Long>(bytes.GetSize()), 0,
                             &face) != 0) {
        continue;
      }
    }
    std::unique_ptr<YFontFileEntry> entry = EntryOfFace(face, id);
    if (!entry) continue;
    entry->resource = id;
    SystemFonts().Add(entry.release());
  }
}

}  // namespace

// ---- YFontFileEntry ----

YFontFileEntry::~YFontFileEntry() = default;

// Family "Open Sans" with style "SemiBold" becomes "Open Sans SemiBold", while style "Bold" leaves
// "Open Sans". The two flags come from FreeType's style bits, not from the name.
void YFontFileEntry::ReadFace(FT_FaceRec_* ftFace) {
  if (ftFace->family_name == nullptr) ThrowYException("Invalid font family name.");
  face = YString::ConstructFromAscii(ftFace->family_name);
  if (ftFace->style_name != nullptr && ftFace->style_name[0] != 0) {
    const YString style = YString::ConstructFromAscii(ftFace->style_name);
    if (CompareFolded(style, "regular") != 0 && CompareFolded(style, "italic") != 0 &&
        CompareFolded(style, "bold") != 0) {
      face.Append(" ");
      face.Append(style);
    }
  }
  italic = (ftFace->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  bold = (ftFace->style_flags & FT_STYLE_FLAG_BOLD) != 0;
}

// resource is not stored, because embedded faces are read anew by each scan and do not come from
// the cache. Loading leaves a field without its attribute as it is, so it expects a fresh entry.
void YFontFileEntry::Store(YArchive& archive) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    item.SetAttribute("Path", YVariant()).SetText(path);
    item.SetAttribute("Face", YVariant()).SetText(face);
    if (italic) item.SetAttribute("I", YVariant()).SetInt8(1);
    if (bold) item.SetAttribute("B", YVariant()).SetInt8(1);
    return;
  }
  // GetAttribute takes no name and returns what the HasAttribute before it found, so the two have
  // to stay together.
  if (item.HasAttribute("Path")) path = item.GetAttribute().ToString();
  if (item.HasAttribute("Face")) face = item.GetAttribute().ToString();
  if (item.HasAttribute("I")) italic = item.GetAttribute().ToBool() != 0;
  if (item.HasAttribute("B")) bold = item.GetAttribute().ToBool() != 0;
}

void SortFontEntries(YOwnedPointerArray<YFontFileEntry>& list) {
  const int32_t n = list.GetCount();
  if (n < 2) return;
  YFontFileEntry** items = list.GetData();
  std::vector<YFontFileEntry*> temporary(static_cast<size_t>(n));
  // Merges sorted runs of width 1, 2, 4 and so on; with n = 5 the last run has one entry, and the
  // min calls keep it inside the list.
  for (int32_t width = 1; width < n; width *= 2) {
    for (int32_t left = 0; left < n; left += 2 * width) {
      const int32_t middle = std::min(left + width, n), right = std::min(left + 2 * width, n);
      int32_t i = left, j = middle, k = left;
      while (i < middle && j < right) {
        // The right entry goes first only when strictly smaller; on a tie the left one does, which
        // makes the sort stable.
        temporary[k++] = CompareEntries(*items[j], *items[i]) < 0 ? items[j++] : items[i++];
      }
      while (i < middle) temporary[k++] = items[i++];
      while (j < right) temporary[k++] = items[j++];
    }
    std::copy(temporary.begin(), temporary.end(), items);
  }
}

// ---- the list ----

void YFont::ReScanSystemFonts() {
  // Embedded faces come first, then the font files the cache knows, then the rest, opened with
  // FreeType. Loading and saving the cache have their own guards, so a failure there still leaves
  // a usable list.
  GuardedRun("YFont::ReScanSystemFonts", [] {
    // First in the list, so that the stable sort keeps them before files of their face.
    GuardedRun("Embedded fonts", [] {
      try {
        AddEmbeddedFaces();
      } catch (const YException&) {
        // a damaged resource library leaves the system's fonts
      }
    });
    YFileFilters filter;
    filter.Add("Fonts", "ttf;otf");
    YStringArray files;
    const YString fonts =
        YFile::CombinePath(YFile::GetSpecialFolder(YFile::kGlobalDataFolder), "Fonts");
    if (fonts.GetLength() > 0 && !YFile::IsDirectory(fonts)) {
      try {
        YFile::CreatePath(fonts);
      } catch (const YException&) {
        // an unwritable data folder holds no fonts of ours
      }
    }
    if (fonts.GetLength() > 0) {
      YFile::GetFileList(false, true, YString(), fonts, true, files, &filter, nullptr);
    }
    // The folders of fontconfig count only when the framework's own folder yields no font file; a
    // single one there keeps them out.
    if (files.GetCount() == 0) ListFontconfigFolders(files, filter);
    files.Sort();

    YXmlItem tree;
    tree.name = "YSystemFontCacheAll";
    const YString cachePath = CachePath();
    bool changed = false;
    GuardedRun("Load font cache", [&] {
      try {
        LoadCache(tree, cachePath, files);
      } catch (const YException&) {
        // a missing or damaged cache means the files it did not cover are scanned
      }
    });

    FT_Library library = GetFreeTypeLibrary();
    for (int32_t i = 0; i < files.GetCount(); ++i) {
      FT_Face fileFace = nullptr;
      {
        // Paths go to FreeType as UTF-8, so a file under any name is found.
        const std::lock_guard<std::mutex> hold(FreeTypeLock());
        // A file FreeType refuses gets no cache item, so every scan tries it again.
        if (FT_New_Face(library, Utf8(files[i]).c_str(), 0, &fileFace) != 0) continue;
      }
      // The lock has to be free by now: EntryOfFace takes it again, and std::mutex is not
      // recursive.
      std::unique_ptr<YFontFileEntry> entry = EntryOfFace(fileFace, files[i]);
      if (!entry) continue;
      // Joins the cached items kept in the tree, so the saved file covers known and new fonts
      // alike.
      YArchive archive{YArchive::Storing, tree.AppendSubItem("Font")};
      entry->Store(archive);
      SystemFonts().Add(entry.release());
      changed = true;
    }
    if (changed) {
      GuardedRun("Save font cache", [&] {
        try {
          YXmlItem::SaveToFile(tree, cachePath, false);
        } catch (const YException&) {
          // the list in memory is complete; the next start scans again
        }
      });
    }
    // Comes last, because FindSystemFont searches by halving and needs the whole list in order.
    SortFontEntries(SystemFonts());
  });
}

void YFont::FindSystemFont(const YString& name, bool bold, bool italic, bool acceptOtherStyles,
                           YFontFileEntry& out) {
  if (!systemFontsScanned) {
    systemFontsScanned = true;
    ReScanSystemFonts();
  }
  const YOwnedPointerArray<YFontFileEntry>& list = SystemFonts();
  int32_t low = 0, high = list.GetCount() - 1, hit = -1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    const int32_t order = CompareFolded(list[middle]->face, name);
    if (order == 0) {
      hit = middle;
      break;
    }
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  if (hit < 0) {
    // Descriptions name faces as one word ("OpenSans" for "Open Sans").
    const YString wanted = WithoutBlanks(name);
    // Goes through the list one by one, since the sort order counts blanks and need not hold for
    // the names without them.
    for (int32_t i = 0; i < list.GetCount() && hit < 0; ++i) {
      if (CompareFolded(WithoutBlanks(list[i]->face), wanted) == 0) hit = i;
    }
    if (hit < 0) {
      throw YException(YString(), YFormatter("Font {0} was not found in the system.").Arg(name),
                       0);
    }
  }
  const YString found = list[hit]->face;
  // The search by halving can land on any style of the face, so step back to its first entry
  // before looking for the wanted one.
  int32_t first = hit;
  while (first > 0 && CompareFolded(list[first - 1]->face, found) == 0) --first;
  const YFontFileEntry* chosen = nullptr;
  for (int32_t i = first; i < list.GetCount() && CompareFolded(list[i]->face, found) == 0; ++i) {
    if (list[i]->bold == bold && list[i]->italic == italic) {
      chosen = list[i];
      break;
    }
  }
  if (chosen == nullptr) {
    if (!acceptOtherStyles) {
      throw YException(
          YString(),
          YFormatter("Font {0} was not found in the system with correct styles.").Arg(name), 0);
    }
    chosen = list[first];
  }
  // Copied field by field, so out stays usable after DeleteSystemFonts.
  out.path = chosen->path;
  out.resource = chosen->resource;
  out.face = chosen->face;
  out.italic = chosen->italic;
  out.bold = chosen->bold;
}

void YFont::DeleteSystemFonts() {
  SystemFonts().Clear(false, true);
  systemFontsScanned = false;
}

const YOwnedPointerArray<YFontFileEntry>& YFont::GetSystemFonts() { return SystemFonts(); }

// ---- FreeType ----

namespace {

FT_Library g_library = nullptr;

}  // namespace

FT_Library GetFreeTypeLibrary() {
  // Callers must not hold FreeTypeLock, which is taken here.
  const std::lock_guard<std::mutex> hold(FreeTypeLock());
  if (g_library == nullptr && FT_Init_FreeType(&g_library) != 0) {
    // Left null, so a later call tries again.
    g_library = nullptr;
    ThrowYException("FreeType could not be initialised.");
  }
  return g_library;
}

void EndFreeTypeLibrary() {
  const std::lock_guard<std::mutex> hold(FreeTypeLock());
  // Faces still open die with the library, so DoneLibrary drops the shared ones first. The null
  // below lets a later GetFreeTypeLibrary start afresh.
  if (g_library != nullptr) FT_Done_FreeType(g_library);
  g_library = nullptr;
}

std::mutex& FreeTypeLock() {
  // Created at its first use, so code that runs while the program's statics are set up can lock it
  // too.
  static std::mutex lock;
  return lock;
}
