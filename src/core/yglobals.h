#pragma once
// The one process-wide object of the framework's shared services, and the named texts.
//
// The library's load-time code constructs it (GetGlobals); the first module start fills it
// (Start), the release of the last module empties it again (Shutdown), and it is destroyed
// when the library is unloaded. Between Start and Shutdown the global locking switch is on,
// and the event system takes the event lock.
#include <cstdint>

#include "core/yarray.h"
#include "core/yhashmap.h"
#include "core/ylock.h"
#include "core/yobject.h"
#include "core/yrecordpool.h"
#include "core/ystring.h"
#include "core/ythreadpool.h"
#include "io/yresourcelibrary.h"
#include "io/ystream.h"

// ---- data that the product registers before the first start ----

// A named text of a registered table: both are 8-bit NUL-terminated texts that live as long
// as the library. A table ends with a pair whose name is null.
struct YNamedText {
  const char* name;
  const char* text;
};

// The embedded resource library in its stream form (YResourceLibrary::ReadFromMemory), a
// data blob for the blob stream, and a table of named texts. Each is registered by a static
// initialiser of the product (the framework registers none) and read by every Start that
// finds the library stopped; a null pointer or a size of 0 or less registers nothing.
void RegisterEmbeddedLibrary(const void* data, int32_t size);
void RegisterDataBlob(const void* data, int32_t size);
void RegisterTextTable(const YNamedText* table);

// ---- the GUI type registry ----

// The base of the GUI type registry of the control layer (its creators of controls,
// layouts and value types), which the global state creates on first use and owns.
class YGuiTypeRegistryBase {
 public:
  YGuiTypeRegistryBase() = default;
  YGuiTypeRegistryBase(const YGuiTypeRegistryBase&) = delete;
  YGuiTypeRegistryBase& operator=(const YGuiTypeRegistryBase&) = delete;
  virtual ~YGuiTypeRegistryBase();
};

// Makes a new registry with all its creators, or throws (having freed what it made). The
// control layer registers it; returns the previous one.
using YGuiTypeRegistryFactory = YGuiTypeRegistryBase* (*)();
YGuiTypeRegistryFactory SetGuiTypeRegistryFactory(YGuiTypeRegistryFactory factory);

// ---- the named-image registry ----

class YGlobals;

// Files embedded image data (the framework's image format, living as long as the library)
// under an id in the global state's named images. The image system installs it; returns the
// previous one.
using YEmbeddedImageFiler = void (*)(YGlobals& globals, const YString& id, const uint8_t* data,
                                     int32_t size);
YEmbeddedImageFiler SetEmbeddedImageFiler(YEmbeddedImageFiler filer);

// ---- the resource library ----

// What the global state, the module and YResourceLibrary::ReadFromMemory need of the
// resource library. The resource library's own functions are installed from the start;
// a test may put stand-ins in their place.
struct YResourceLibraryAccess {
  // Destroys the entries, empties the definition and releases the data block (freed unless
  // borrowed). Never throws.
  void (*clear)(YResourceLibrary& library);
  // True when the definition has no elements and no attributes.
  bool (*isEmpty)(const YResourceLibrary& library);
  // Loads the definition from the stream's position in any XML form (YXmlItem::Load).
  void (*loadDefinition)(YResourceLibrary& library, YStream& stream);
  // Makes the data block borrow size bytes at data and creates one entry per resource of
  // the definition (YResourceLibrary::BuildEntries).
  void (*attachData)(YResourceLibrary& library, const uint8_t* data, int64_t size);
  // YResourceLibrary::LoadFromFile.
  void (*loadFromFile)(YResourceLibrary& library, const YString& path);
};

// The resource library's own functions.
extern const YResourceLibraryAccess g_realResourceLibraryAccess;

// Installs the access (null: the resource library's own) and returns the previous one. The
// table must outlive its use.
const YResourceLibraryAccess* SetResourceLibraryAccess(const YResourceLibraryAccess* access);
const YResourceLibraryAccess* GetResourceLibraryAccess();

// ---- YGlobals ----

class YGlobals {
 public:
  // Constructs every member empty. Only GetGlobals calls it.
  YGlobals();
  // Shutdown when still started, then the members are destroyed.
  ~YGlobals();
  YGlobals(const YGlobals&) = delete;
  YGlobals& operator=(const YGlobals&) = delete;

  // Nothing when the library is started already. Otherwise reads the registered embedded
  // resource library into resources, attaches blob to the registered data blob, loads the
  // registered named texts and turns the locking switch on, last. An error of the embedded
  // library leaves the switch off, so that the next module construction tries again.
  void Start();
  // Turns the locking switch off, first; stops the worker pool and takes every queued task
  // out of it; deletes the GUI type registry and every font; frees the texture lists;
  // empties resources and blob; releases the codec tables and the named texts. Images, the
  // pools and the locks stay.
  void Shutdown();
  bool IsStarted() const { return eventLock.IsLockingSwitchOn(); }

  // The named text with every "{{{name}}}" in it replaced by that name's text, expanded the
  // same way; a name not in the table gives the empty text. Names compare without regard to
  // case and accents. A reference to a name that is being expanded already (a text that
  // refers to itself, directly or through others) expands to the empty text, as does every
  // reference beyond 32 nested levels or beyond 4096 expansions of one call.
  YString GetText(YString name) const;

  // Creates guiTypes when it is not there, through the registered factory. Throws
  // "Service \"GUI type registry\" is not implemented." (code 1) while none is registered;
  // an exception of the factory passes on and guiTypes stays null.
  void EnsureGuiTypes();
  YGuiTypeRegistryBase* GetGuiTypes() const { return guiTypes; }

  // Files the image under id in images, reading only its header (width and height) now and
  // its pixels on first use, through the filer of the image system. Throws "Service
  // \"embedded images\" is not implemented." (code 1) while none is installed.
  void AddEmbeddedImage(const YString& id, const void* data, int32_t size);

  // ---- members, in order ----

  // Named images of the image system, owned.
  YStringPointerMap<YObject, YOwnedValues<YObject>> images;
  // The module registry's lock. Start and Shutdown hold it too.
  YCriticalSection registryLock;
  // The event lock and the locking switch, taken by the event system only while the switch
  // is on. The object is the process-wide one of GetGlobalLock, made before the global
  // state, so that it outlives every event.
  YGlobalLock& eventLock;
  // Constructed without workers; its users set the thread count.
  YThreadPool workerPool;
  // The font cache of the font system, owned; guarded by fontLock.
  YOwnedPointerArray<YObject> fonts;
  YCriticalSection fontLock;
  // The window procedure and GUI timer, and the shared window-system object.
  YCriticalSection windowLock;
  YCriticalSection windowsModuleLock;
  // Null until EnsureGuiTypes; readers call EnsureGuiTypes before each use.
  YGuiTypeRegistryBase* guiTypes = nullptr;
  // The OpenGL texture names waiting to be released and their list, guarded by textureLock.
  YArray<int32_t, 0, YArrayHeap::kAligned32> textureNames;
  YCriticalSection textureLock;
  YPointerArray<void> textureList;
  // The global resource library: styles, colour settings, the embedded resources.
  YResourceLibrary resources;
  // Attached to the registered data blob while started.
  YMemoryStream blob;
  // The three built-in codecs, the code-page codecs and their name table live with the
  // codecs (YCodec::GetAscii, YCodec::FindByName); Shutdown releases their tables.
  YStringMap namedTexts;
  // The record pools of XML attribute nodes, memory buffers and XML items. They are the
  // process-wide pools (GetAttributePool, GetBufferPool, GetItemPool), made before the global
  // state so that records of static trees stay valid until the end.
  YRecordPool& attributePool;
  YRecordPool& bufferPool;
  YRecordPool& itemPool;

 private:
  // The steps of Shutdown; the codec tables belong to the codecs' own static objects, which
  // the unload may have destroyed before this object.
  void ShutdownSteps(bool releaseCodecTables);
  void DeleteGuiTypes();
};

// The global state, constructed on first use (the library's load-time code uses it first).
YGlobals& GetGlobals();
