#include "core/yglobals.h"

#include <atomic>
#include <cstring>

#include "core/yexception.h"
#include "core/yintlimits.h"
#include "io/ycodec.h"
#include "io/yxmlitem.h"

// ---- registered data ----

namespace {

struct RegisteredBlock {
  const uint8_t* data = nullptr;
  int32_t size = 0;

  bool IsSet() const { return data != nullptr && size > 0; }
};

// Constant-initialised, so that a product's static initialiser may register its data before
// or after the framework's own load-time code has run.
constinit RegisteredBlock g_embeddedLibrary;
constinit RegisteredBlock g_dataBlob;
constinit const YNamedText* g_textTable = nullptr;

constinit std::atomic<YGuiTypeRegistryFactory> g_guiTypeFactory{nullptr};
constinit std::atomic<const YResourceLibraryAccess*> g_resourceAccess{&g_realResourceLibraryAccess};
constinit std::atomic<YEmbeddedImageFiler> g_imageFiler{nullptr};

// Table lengths are counted in int32, like every count of the framework.
constexpr int32_t kMaxTextTablePairs = kNoLimit;

// GetText's guards: how deep references may nest and how many one call may expand. Named
// texts come from the product's table, where a few levels are all that is ever used; the
// bounds only keep a faulty table from recursing or growing without end.
constexpr int32_t kMaxTextDepth = 32;
constexpr int32_t kMaxTextExpansions = 4096;

}  // namespace

void RegisterEmbeddedLibrary(const void* data, int32_t size) {
  g_embeddedLibrary = {static_cast<const uint8_t*>(data), size};
}

void RegisterDataBlob(const void* data, int32_t size) {
  g_dataBlob = {static_cast<const uint8_t*>(data), size};
}

void RegisterTextTable(const YNamedText* table) { g_textTable = table; }

// ---- hooks of later layers ----

YGuiTypeRegistryBase::~YGuiTypeRegistryBase() = default;

YGuiTypeRegistryFactory SetGuiTypeRegistryFactory(YGuiTypeRegistryFactory factory) {
  return g_guiTypeFactory.exchange(factory, std::memory_order_acq_rel);
}

YEmbeddedImageFiler SetEmbeddedImageFiler(YEmbeddedImageFiler filer) {
  return g_imageFiler.exchange(filer, std::memory_order_acq_rel);
}

const YResourceLibraryAccess* SetResourceLibraryAccess(const YResourceLibraryAccess* access) {
  if (access == nullptr) access = &g_realResourceLibraryAccess;
  return g_resourceAccess.exchange(access, std::memory_order_acq_rel);
}

const YResourceLibraryAccess* GetResourceLibraryAccess() {
  return g_resourceAccess.load(std::memory_order_acquire);
}

// ---- YGlobals ----

YGlobals::YGlobals()
    : eventLock(GetGlobalLock()),
      attributePool(GetAttributePool()),
      bufferPool(GetBufferPool()),
      itemPool(GetItemPool()) {}

YGlobals::~YGlobals() {
  if (IsStarted()) ShutdownSteps(false);
  // The GUI type registry is the one member without a destructor of its own; the fonts, the
  // images, the worker pool (stopped, its queued tasks unlinked) and the rest go with their
  // members.
  // The pools and the event lock outlive this object.
  DeleteGuiTypes();
}

void YGlobals::Start() {
  YLock hold(&registryLock, true, true);
  if (IsStarted()) return;

  const RegisteredBlock embedded = g_embeddedLibrary;
  if (embedded.IsSet()) {
    YMemoryStream stream;
    stream.Attach(embedded.data, embedded.size);
    resources.ReadFromMemory(stream);
  }

  const RegisteredBlock data = g_dataBlob;
  if (data.IsSet()) {
    blob.ReleaseBlock();
    blob.Attach(data.data, data.size);
  }

  if (const YNamedText* table = g_textTable) {
    for (int32_t i = 0; i < kMaxTextTablePairs && table[i].name != nullptr; ++i) {
      YString name;
      name.SetLiteral(table[i].name);
      YString text;
      if (table[i].text != nullptr) text.SetLiteral(table[i].text);
      namedTexts.Insert(name, text);
    }
  }

  // Last: the event lock is never taken while the global state is incomplete.
  eventLock.SetLockingSwitch(true);
}

void YGlobals::Shutdown() {
  YLock hold(&registryLock, true, true);
  ShutdownSteps(true);
}

void YGlobals::ShutdownSteps(bool releaseCodecTables) {
  // First: from here on no event takes the event lock.
  eventLock.SetLockingSwitch(false);

  // The workers go before any shared table does: a task may still be encoding text.
  workerPool.Stop();
  workerPool.UnlinkQueuedTasks();

  DeleteGuiTypes();

  {
    YLock hold(&fontLock, true, true);
    fonts.Clear(false, true);
  }

  {
    YLock hold(&textureLock, true, true);
    textureNames.Free();
    textureList.Free();
  }

  if (const YResourceLibraryAccess* access = GetResourceLibraryAccess()) access->clear(resources);

  blob.ReleaseBlock();

  if (releaseCodecTables) YCodec::ReleaseTables();

  namedTexts.Clear(false, true);
}

void YGlobals::DeleteGuiTypes() {
  YGuiTypeRegistryBase* registry = guiTypes;
  if (registry == nullptr) return;
  guiTypes = nullptr;
  delete registry;
}

void YGlobals::EnsureGuiTypes() {
  if (guiTypes != nullptr) return;
  const YGuiTypeRegistryFactory factory = g_guiTypeFactory.load(std::memory_order_acquire);
  if (factory == nullptr) ThrowNotImplemented("GUI type registry");
  guiTypes = factory();
}

void YGlobals::AddEmbeddedImage(const YString& id, const void* data, int32_t size) {
  const YEmbeddedImageFiler filer = g_imageFiler.load(std::memory_order_acquire);
  if (filer == nullptr) ThrowNotImplemented("embedded images");
  filer(*this, id, static_cast<const uint8_t*>(data), size);
}

// ---- named texts ----

namespace {

// The names being expanded, outermost first (as the texts the map found for them, so that
// names equal under the map's folding are one), and what one call may still expand.
struct TextExpansion {
  const YString* chain[kMaxTextDepth];
  int32_t depth = 0;
  int32_t budget = kMaxTextExpansions;
};

YString ExpandText(const YStringMap& texts, const YString& name, TextExpansion& expansion) {
  const YString* found = texts.Find(name);
  if (found == nullptr) return YString();
  for (int32_t i = 0; i < expansion.depth; ++i) {
    if (expansion.chain[i] == found) return YString();
  }
  if (expansion.depth >= kMaxTextDepth) return YString();

  YString result = *found;
  expansion.chain[expansion.depth++] = found;
  const YString open("{{{");
  const YString close("}}}");
  int32_t pos = 0;
  for (;;) {
    const int32_t b = result.FindNoCase(open, pos);
    if (b < 0) break;
    const int32_t e = result.FindNoCase(close, b + 3);
    if (e < 0) break;
    const YString inner = result.Mid(b + 3, e - (b + 3));
    // Without budget a reference just disappears, so every further round shortens the text.
    YString inserted;
    if (expansion.budget > 0) {
      --expansion.budget;
      inserted = ExpandText(texts, inner, expansion);
    }
    result.ReplaceRange(b, e + 3 - b, inserted);
    pos = b;
  }
  --expansion.depth;
  return result;
}

}  // namespace

YString YGlobals::GetText(YString name) const {
  TextExpansion expansion;
  return ExpandText(namedTexts, name, expansion);
}

YGlobals& GetGlobals() {
  static YGlobals globals;
  return globals;
}
