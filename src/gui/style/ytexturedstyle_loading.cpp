/*
 * Finds, reads and hands out the resource library that a style draws from, and saves or compares
 * the settings that name it. A library comes from a style file, from the program's embedded
 * resources or from the caller, and UseLibrary installs each of them. LoadStyle picks the source
 * by a chain of fallbacks, and LoadStyleWithFallback then builds the definition, trying once more
 * with Neon if that fails. styleName holds the name LoadStyle settled on. A library given by the
 * caller switches this choice off through resourcesGiven.
 */
#include <memory>
#include <utility>

#include "core/yarray.h"
#include "core/yexception.h"
#include "core/yglobals.h"
#include "gui/style/ytexturedstyle.h"
#include "io/yfile.h"
#include "io/yfilestream.h"
#include "io/yresourcelibrary.h"
#include "io/ystream.h"

namespace {

bool HasExtension(const YString& path, const char* extension) {
  const YString wanted = YString::ConstructFromAscii(extension);
  const YString name = YFile::GetFileName(path);
  const int32_t n = name.GetLength(), w = wanted.GetLength();
  // The length test asks for at least one character before the dot: "a.ystyle" passes with 8 > 7,
  // while a bare ".ystyle" fails with 7 > 7.
  return n > w + 1 && name.GetAt(n - w - 1) == u'.' &&
         name.CompareNoCase(n - w, wanted, 0, w) == 0;
}

// Appends to out without clearing it; only the extension test decides which names are kept.
void ListFiles(const YString& folder, const char* extension, YStringArray& out) {
  YStringArray all;
  YFile::GetFileList(false, true, YString(), folder, false, all, nullptr, nullptr);
  for (int32_t i = 0; i < all.GetCount(); ++i)
    if (HasExtension(all[i], extension)) out.Add(all[i]);
}

YString StylePath(const YString& folder, const YString& name) {
  YString file = name;
  file.Append(YString(".ystyle"));
  return YFile::CombinePath(folder, file);
}

}  // namespace

// The one place that changes library_. resources and definitionRoot are plain pointers into it and
// would dangle after the old library is destroyed, so all three change together. Passing null
// clears them, after which GetResources throws.
void YTexturedStyle::UseLibrary(std::unique_ptr<YResourceLibrary> next) {
  library_ = std::move(next);
  resources = library_.get();
  definitionRoot = library_.get();
}

// Frees the old library before reading. The new one is installed only once it has been read in
// full, so a failed read leaves the style with no library rather than half of one.
void YTexturedStyle::LoadResources(YStream& stream) {
  UseLibrary(nullptr);
  auto next = std::make_unique<YResourceLibrary>();
  next->Read(stream);
  UseLibrary(std::move(next));
}

// Takes ownership. From here on LoadStyle returns at once and Clone copies the library.
void YTexturedStyle::SetResources(std::unique_ptr<YResourceLibrary> given) {
  UseLibrary(std::move(given));
  resourcesGiven = true;
}

void YTexturedStyle::SaveResources(YStream& stream) const { GetResources().Write(stream); }

// Returns false both when the resource can't be had and when it can't be read. In the second case
// LoadResources has already dropped the previous library.
bool YTexturedStyle::LoadEmbeddedResources() {
  try {
    YResourceEntry* entry = GetGlobals().resources.GetResource(YString("ystyle"));
    LoadResources(*entry->OpenStream());
    return true;
  } catch (const YException&) {
    return false;
  }
}

void YTexturedStyle::LoadDefaultResources() {
  if (LoadEmbeddedResources()) return;
  YXmlItem empty;
  ApplySettings(empty);
}

YResourceLibrary& YTexturedStyle::GetResources() const {
  if (resources == nullptr) ThrowYException("Style resources have not been loaded.");
  return *resources;
}

// The names come without folder and extension, which is the form StylePath expects. The sort
// covers everything in out, including names that were there before the call.
void YTexturedStyle::ListStyles(YStringArray& out) const {
  YStringArray files;
  ListFiles(GetStylesFolder(), "ystyle", files);
  for (int32_t i = 0; i < files.GetCount(); ++i)
    out.Add(YFile::GetNameWithoutExtension(YFile::GetFileName(files[i])));
  out.Sort();
}

bool YTexturedStyle::TryStyleFile(const YString& name) {
  try {
    YFileStream file(StylePath(GetStylesFolder(), name), YFileStream::kOpenRead);
    LoadResources(file);
    return true;
  } catch (const YException&) {
    return false;
  }
}

// Tries the named style, then Neon, then the first style file in the folder, then the embedded
// resources. With a library given by the caller it does nothing, not even applying the base
// settings.
void YTexturedStyle::LoadStyle(YXmlItem& settings) {
  if (resourcesGiven) return;
  UseLibrary(nullptr);
  settingsCopy = settings;
  styleName = settings.GetAttributeText("Style", YString());
  if (!styleName.IsEmpty() && YFile::Exists(StylePath(GetStylesFolder(), styleName))) {
    try {
      if (TryStyleFile(styleName)) {
        YBaseStyle::ApplySettings(settings);
        return;
      }
    } catch (const YException&) {
      // falls back to Neon below
    }
  }
  // From here styleName holds the replacement, so SaveSettings writes the style in use, while
  // settingsCopy keeps the name that was asked for.
  styleName = YString("Neon");
  if (!TryStyleFile(styleName)) {
    YStringArray files;
    ListFiles(GetStylesFolder(), "ystyle", files);
    if (files.GetCount() == 0) ListFiles(GetStylesFolder(), "yrf", files);
    if (files.GetCount() > 0) {
      styleName = YFile::GetNameWithoutExtension(YFile::GetFileName(files[0]));
      // Not guarded: if this file can't be opened or read, the exception leaves LoadStyle and the
      // embedded resources aren't tried.
      YFileStream file(files[0], YFileStream::kOpenRead);
      LoadResources(file);
    } else if (!LoadEmbeddedResources()) {
      // An installation without style files still opens its editors in the program's own
      // style (standing in for Neon); only a program without one has nothing to show.
      ThrowYException("No styles are available. Please reinstall the software.");
    }
  }
  YBaseStyle::ApplySettings(settings);
}

// The caller owns the result. Without a given library the copy gets only the folder and the owner,
// and has to load a style of its own.
YStyle* YTexturedStyle::Clone() {
  auto copy = std::make_unique<YTexturedStyle>();
  copy->stylesFolder = stylesFolder;
  copy->owner = owner;
  if (resourcesGiven) {
    // The library has a single owner, so it is duplicated by writing it to memory and reading it
    // back; the stream must be rewound in between.
    YMemoryStream bytes;
    SaveResources(bytes);
    bytes.Seek(0, 0);
    auto library = std::make_unique<YResourceLibrary>();
    library->Read(bytes);
    copy->SetResources(std::move(library));
  }
  return copy.release();
}

// One slot shared by all styles, returned by reference so that it can be assigned. While it is
// null, ShowColorSettings returns null.
YTexturedStyle::ColorSettingsMaker& YTexturedStyle::InstalledColorSettingsMaker() {
  static ColorSettingsMaker maker = nullptr;
  return maker;
}

YControl* YTexturedStyle::ShowColorSettings(YControl* requester) {
  ColorSettingsMaker maker = InstalledColorSettingsMaker();
  return maker != nullptr ? maker(requester, this) : nullptr;
}

void YTexturedStyle::SaveSettings(YXmlItem& item) const {
  YBaseStyle::SaveSettings(item);
  item.SetAttribute("Style", YVariant()).SetText(styleName);
}

bool YTexturedStyle::SettingsMatch(YXmlItem& settings) {
  const YString name = settings.GetAttributeText("Style", YString());
  // Lengths are compared first because CompareNoCase looks only at the given number of characters.
  // Case doesn't matter: "neon" matches "Neon".
  if (name.GetLength() != styleName.GetLength() ||
      (name.GetLength() > 0 && name.CompareNoCase(0, styleName, 0, name.GetLength()) != 0))
    return false;
  return YBaseStyle::SettingsMatch(settings);
}

void YTexturedStyle::LoadStyleWithFallback(YXmlItem& settings, double defaultScale) {
  LoadStyle(settings);
  try {
    LoadDefinition(defaultScale);
  } catch (const YException&) {
    const YString neonName("Neon");
    // A second attempt would be pointless here: with a given library LoadStyle changes nothing,
    // and Neon itself has just failed.
    if (resourcesGiven || (styleName.GetLength() == 4 &&
                           styleName.CompareNoCase(0, neonName, 0, 4) == 0))
      throw;
    // Works on a copy, so the caller's settings keep the style name they came with. A failure of
    // this second attempt goes to the caller.
    YXmlItem neon;
    neon = settings;
    neon.SetAttribute("Style", YVariant()).SetText(YString("Neon"));
    LoadStyle(neon);
    LoadDefinition(defaultScale);
  }
}
