/*
 * Finds images by name, postpones decoding them, and picks the size variant to draw.
 * YImageVariants::Load calls Add for a name and its numbered followers; Add searches the local
 * cache, then the global one, then a folder, and may wrap the result in a recoloured entry that
 * refers to the original. Select compares sizes known from the headers and has only the chosen
 * entry decode its pixels through GetBitmap. The variant list holds plain pointers into the
 * caches, so those entries must outlive it.
 */
#include "gui/image/yimagecache.h"

#include "core/yexception.h"
#include "core/yformatter.h"
#include "core/yglobals.h"
#include "core/yintlimits.h"
#include "io/yfile.h"
#include "io/yfilestream.h"
#include "io/ystream.h"

namespace {

bool IsYImgExtension(const YString& extension) {
  const YString yimg("yimg");
  return extension.GetLength() == yimg.GetLength() &&
         extension.CompareNoCase(0, yimg, 0, kWholeLength) == 0;
}

void FileEmbeddedImage(YGlobals& globals, const YString& id, const uint8_t* data, int32_t size) {
  // The temporary cache is only a view; the entry lands in globals.images and stays there.
  YImageCache(globals.images).AddEmbedded(id, data, size);
}

// The plug-in links every object of the library, so this runs when the library is loaded.
const bool g_filerInstalled = (InstallEmbeddedImageFiler(), true);

}  // namespace

// ---- YImageEntry ----

YImageEntry::~YImageEntry() = default;

void YImageEntry::SetFile(const YString& file, const YColorizeSettings& settings) {
  const YString extension = YFile::GetExtension(file);
  // "logo.png" is read here at once, while "logo" goes on as "logo.yimg" and, if that does not
  // exist, as "logo.png".
  if (extension.GetLength() > 0 && !IsYImgExtension(extension)) {
    bitmap.LoadImageFile(file);
    bitmap.Colorize(settings);
    loaded = true;
    return;
  }
  loaded = false;
  // Kept for GetBitmap, which applies it after the postponed read; the branches that read at once
  // colorize here and set loaded, so the colour is not applied twice.
  colorize = settings;
  path = file;
  if (extension.GetLength() == 0) path.Append(".yimg");
  if (YFile::Exists(path)) {
    YFileStream stream(path, YFileStream::kOpenRead);
    headerSize = YBitmap::ReadYImgHeader(stream);
    return;
  }
  bitmap.LoadImageFile(YFile::ChangeExtension(path, "png"));
  bitmap.Colorize(settings);
  loaded = true;
}

YBitmap& YImageEntry::GetBitmap() {
  if (loaded) return bitmap;
  // Set before reading, so a failure is not retried and GetSize reports the bitmap from now on.
  loaded = true;
  bitmap.Free();
  headerSize = YSize{};
  try {
    if (source != nullptr) {
      // Reading a copy first makes its source read itself, so the copy starts from pixels that
      // already carry the source's own colouring.
      YBitmap& copied = source->GetBitmap();
      bitmap.Free();
      bitmap.CopyFrom(copied);
    } else if (data != nullptr) {
      YMemoryStream stream;
      stream.Attach(data, size);
      bitmap.ReadYImg(stream);
    } else {
      YFileStream stream(path, YFileStream::kOpenRead);
      bitmap.ReadYImg(stream);
    }
  } catch (const YException&) {
    if (source != nullptr) ThrowYException("Error loading image from a copy.");
    if (data != nullptr) ThrowYException("Error loading image from a data storage.");
    throw YException(YString(), YFormatter("Error loading image {0}.").Arg(path), 0);
  }
  bitmap.Colorize(colorize);
  return bitmap;
}

// ---- YImageCache ----

YImageCache& YImageCache::Global() {
  static YImageCache global(GetGlobals().images);
  return global;
}

YImageEntry* YImageCache::Find(const YString& name) const {
  // The map holds plain YObject values, so the cast also gives null for a name filed with another
  // kind of object.
  return dynamic_cast<YImageEntry*>(map_->Find(name));
}

void YImageCache::Insert(const YString& name, YImageEntry* entry) { map_->Insert(name, entry); }

void YImageCache::AddEmbedded(const YString& name, const uint8_t* data, int32_t size) {
  auto entry = std::make_unique<YImageEntry>();
  // Only the pointer is kept, so the data must stay in place until GetBitmap has decoded it.
  entry->data = data;
  entry->size = size;
  YMemoryStream stream;
  stream.Attach(data, size);
  entry->headerSize = YBitmap::ReadYImgHeader(stream);
  Insert(name, entry.release());
}

void InstallEmbeddedImageFiler() { SetEmbeddedImageFiler(&FileEmbeddedImage); }

// ---- YImageVariants ----

bool YImageVariants::Add(const YString& name, YImageCache* localCache,
                         const YColorizeSettings& settings, const YString& folder) {
  YImageCache& global = YImageCache::Global();
  // A local entry hides a global one of the same name.
  YImageEntry* entry = localCache != nullptr ? localCache->Find(name) : nullptr;
  if (entry == nullptr) entry = global.Find(name);
  if (entry == nullptr) {
    // A file's entry needs a local cache to own it, so without one only images already cached
    // globally can be found.
    if (localCache == nullptr || folder.GetLength() == 0) return false;
    auto made = std::make_unique<YImageEntry>();
    try {
      // Loaded with default settings, so the cached entry can serve requests for different
      // colours; the requested settings go only into the copy below.
      made->SetFile(YFile::CombinePath(folder, name), YColorizeSettings());
    } catch (const YException&) {
      // A file that cannot be opened or read counts as not found, which is also how Load's
      // numbered sequence ends.
      return false;
    }
    entry = made.get();
    localCache->Insert(name, made.release());
  }
  if (localCache != nullptr && !settings.IsNeutral()) {
    YString decorated = name;
    decorated.Append("#");
    decorated.Append(settings.GetKeyText());
    YImageEntry* copy = localCache->Find(decorated);
    if (copy == nullptr) copy = global.Find(decorated);
    if (copy == nullptr) {
      auto made = std::make_unique<YImageEntry>();
      made->source = entry;
      made->colorize = settings;
      // Taking the size over lets Select judge the copy without decoding it or its source.
      made->headerSize = entry->GetSize();
      copy = made.get();
      localCache->Insert(decorated, made.release());
    }
    entry = copy;
  }
  // Adding at the front puts the highest number first and the base image last, the order in which
  // Select scans.
  entries.insert(entries.begin(), entry);
  return true;
}

void YImageVariants::Load(const YString& name, YImageCache* localCache,
                          const YColorizeSettings& settings, const YString& folder) {
  if (name.GetLength() == 0 || !Add(name, localCache, settings, folder)) return;
  int32_t digits = name.GetLength();
  // At least one character is left as the base. "icon16" splits into "icon" and 16 and goes on
  // with "icon17"; plain "icon" goes on with "icon2".
  while (digits > 1 && name.GetAt(digits - 1) >= u'0' && name.GetAt(digits - 1) <= u'9') {
    --digits;
  }
  YString base = name;
  int64_t next = 2;
  if (digits < name.GetLength()) {
    base = name.Mid(0, digits);
    int64_t value = 0;
    // Stops once the value passes 63, so a long run of digits cannot overflow; no variants are
    // looked for then.
    for (int32_t i = digits; i < name.GetLength() && value <= 63; ++i) {
      value = value * 10 + (name.GetAt(i) - u'0');
    }
    next = value + 1;
  }
  for (int64_t n = next; n <= 63; ++n) {
    YString numbered = base;
    numbered.Append(YString::FromInteger(n));
    if (!Add(numbered, localCache, settings, folder)) return;
  }
}

YBitmap& YImageVariants::Select(int32_t size, bool allowHalf) {
  const int32_t last = GetCount() - 1;
  for (int32_t i = 0; i <= last; ++i) {
    YImageEntry* entry = entries[i];
    const YSize s = entry->GetSize();
    if (s.width <= 7) continue;
    // A variant may be up to 2 pixels too narrow: for size 32 a width of 30 is taken and 29 is
    // passed over. The last entry is taken however far it falls short.
    if (i != last && s.width + 2 < size) continue;
    // Only the first entry is halved, and only if both sides divide evenly. A width of 64 serves
    // size 34, as 32 + 2 >= 34, but not size 35.
    if (allowHalf && i == 0 && s.width % 2 == 0 && s.height % 2 == 0 && s.width / 2 + 2 >= size) {
      YBitmap& full = entry->GetBitmap();
      auto half = std::make_unique<YImageEntry>();
      half->bitmap.HalveFrom(full);
      // The half has no file, data or source to read from, so it must count as loaded.
      half->loaded = true;
      // At the front, the half is the first candidate of the next Select. The list only points to
      // it; owned keeps it alive, and moving the unique_ptr does not move the entry.
      entries.insert(entries.begin(), half.get());
      owned.push_back(std::move(half));
      return owned.back()->bitmap;
    }
    return entry->GetBitmap();
  }
  // Reached when even the last entry is 7 pixels wide or less, so there is still something to
  // draw.
  return entries[last]->GetBitmap();
}
