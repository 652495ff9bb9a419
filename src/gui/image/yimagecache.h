#pragma once
// Named images whose pixels are read on first use. YImageEntry knows its size before its
// pixels (from the image header), so layouts can be computed without decoding; YImageCache
// maps names (compared without regard to case) to entries, and the process-wide cache is the
// global state's named images, which the product fills with its embedded images;
// YImageVariants is the list of size variants of one image, from which a control takes the
// one that best fits the size it is drawn at, halving the smallest on demand.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/yhashmap.h"
#include "core/yobject.h"
#include "core/ystring.h"
#include "gui/image/ybitmap.h"
#include "gui/image/ycolorhelpers.h"

class YImageEntry : public YObject {
 public:
  YImageEntry() = default;
  ~YImageEntry() override;

  // Binds the entry to an image file. A file of another format than the framework's own is
  // read (and colorized) at once; an image of the framework's format is only sized from its
  // header, and a missing one is replaced by the PNG file of the same name, read at once.
  // The readers' errors pass on.
  void SetFile(const YString& file, const YColorizeSettings& settings);
  // The image, read on first use. A failed read throws once, naming where the image came
  // from; the entry then keeps what the read left and never reads again.
  YBitmap& GetBitmap();
  // The size without reading the pixels: the header's until the image is read.
  YSize GetSize() const { return loaded ? bitmap.GetSize() : headerSize; }

  bool loaded = false;
  YImageEntry* source = nullptr;  // the entry a recoloured copy copies, not owned
  YString path;
  const uint8_t* data = nullptr;  // embedded image data, not owned
  int32_t size = 0;
  YColorizeSettings colorize;
  YBitmap bitmap;
  // The width and height from the image's header while the pixels are not read (the bitmap
  // itself stays a valid empty bitmap until then).
  YSize headerSize;
};

using YImageMap = YStringPointerMap<YObject, YOwnedValues<YObject>>;

// A view of a map of named images: a local cache owns its map, the process-wide one is the
// global state's.
class YImageCache {
 public:
  YImageCache() : map_(&own_) {}
  explicit YImageCache(YImageMap& map) : map_(&map) {}
  YImageCache(const YImageCache&) = delete;
  YImageCache& operator=(const YImageCache&) = delete;

  // The global state's named images.
  static YImageCache& Global();

  YImageEntry* Find(const YString& name) const;
  // Takes the entry over.
  void Insert(const YString& name, YImageEntry* entry);
  // Files embedded data of the framework's image format under a name, reading its header.
  void AddEmbedded(const YString& name, const uint8_t* data, int32_t size);
  int32_t GetCount() const { return map_->GetEntryCount(); }
  template <typename F>
  void ForEach(F&& f) const {
    map_->ForEach([&](const YString& key, YObject* value) {
      if (auto* entry = dynamic_cast<YImageEntry*>(value)) f(key, *entry);
    });
  }

 private:
  YImageMap own_;
  YImageMap* map_;
};

// Installs the filer through which the global state files embedded images into the
// process-wide cache (also done when the library starts).
void InstallEmbeddedImageFiler();

class YImageVariants {
 public:
  YImageVariants() = default;
  YImageVariants(const YImageVariants&) = delete;
  YImageVariants& operator=(const YImageVariants&) = delete;

  // Puts the named image at the front of the list: from localCache, else the process-wide
  // cache, else (with a local cache and a folder) the file in the folder, which joins the
  // local cache. Settings that change the image use a recoloured copy, kept in the local
  // cache under the name decorated with the settings. False when the image is not found.
  bool Add(const YString& name, YImageCache* localCache, const YColorizeSettings& settings,
           const YString& folder);
  // Adds the image and its numbered variants (name2, name3 ... or, for a name ending in a
  // number, the numbers after it) up to 63, stopping at the first one that is missing.
  void Load(const YString& name, YImageCache* localCache, const YColorizeSettings& settings,
            const YString& folder);
  // The variant to draw at `size` pixels; the list must not be empty.
  YBitmap& Select(int32_t size, bool allowHalf);

  int32_t GetCount() const { return static_cast<int32_t>(entries.size()); }

  // The entries, the one added last first; the last is the base image.
  std::vector<YImageEntry*> entries;
  // The half-size entries that Select made.
  std::vector<std::unique_ptr<YImageEntry>> owned;
};
