#include "core/ymodule.h"

#include <atomic>
#include <string>

#include "core/yexception.h"
#include "core/yglobals.h"
#include "core/ymemorybuffer.h"
#include "core/ymoduleregistry.h"
#include "io/ycodec.h"
#include "io/yfile.h"
#include "io/yfileicons.h"
#include "io/ysystempath.h"
#include "ipp/denormal.h"
#include "win32/com.h"
#include "win32/message_box.h"
#include "win32/sync.h"

namespace {

constinit std::atomic<platform::HINSTANCE> g_instance{nullptr};
constinit std::atomic<bool> g_messageBoxShowing{false};

using Hook = void (*)();
constinit std::atomic<Hook> g_fontStart{nullptr};
constinit std::atomic<Hook> g_fontStop{nullptr};
// The DSP blocks' scratch lists: built at load, freed at each module destruction. The lists
// register their own two steps (RegisterScratchBufferLists), so that this layer never
// reaches up into the DSP blocks; tests put counting stand-ins in their place.
constinit std::atomic<Hook> g_scratchRealInit{nullptr};
constinit std::atomic<Hook> g_scratchRealFree{nullptr};
constinit std::atomic<Hook> g_scratchInitLists{nullptr};
constinit std::atomic<Hook> g_scratchFreeAll{nullptr};
// Set while the stand-ins of a test are in place.
constinit std::atomic<bool> g_scratchReplaced{false};
// Set once the load-time code has reached the scratch lists.
constinit std::atomic<bool> g_scratchListsDue{false};

void CallHook(const std::atomic<Hook>& hook) {
  if (const Hook function = hook.load(std::memory_order_acquire)) function();
}

void InitScratchBufferLists() {
  g_scratchListsDue.store(true, std::memory_order_release);
  CallHook(g_scratchInitLists);
}

// The framework's load-time objects, made in this order when the library is loaded. The
// objects are function-local statics, so each one made here is destroyed after anything
// made later, and anything that reaches one of them earlier (another file's static
// initialiser) only makes it sooner. The module registry's clearing is registered when the
// first module is created, after every static initialiser has run, so at unload it runs
// before every static destructor and deletes the modules while all they use still exists.
struct LibraryLoad {
  LibraryLoad() {
    DllMain(platform::GetThisModuleHandle(), platform::DLL_PROCESS_ATTACH, nullptr);
    // 1. The embedded resource library: the product registers it (RegisterEmbeddedLibrary)
    //    into constant-initialised storage, so its order against this code does not matter.
    // 2. The global state.
    GetGlobals();
    // 3. The module registry, empty.
    YModuleRegistry::Get();
    // 4. The global event queue (GlobalEventQueue) and 5. the code-page codecs are
    //    namespace-scope objects of the event and codec code; the codecs are constant data.
    // 6. The file-kind filter lists.
    GetAudioFileFilters();
    GetImageFileFilters();
    GetTextFileFilters();
    // 7. The scratch-block lists.
    InitScratchBufferLists();
  }
};

const LibraryLoad g_libraryLoad;

}  // namespace

// ---- entry routine, hooks, warning box ----

platform::BOOL DllMain(platform::HINSTANCE instance, platform::DWORD reason, void*) {
  if (reason == platform::DLL_PROCESS_ATTACH) g_instance.store(instance, std::memory_order_release);
  return 1;
}

platform::HINSTANCE GetLibraryInstance() { return g_instance.load(std::memory_order_acquire); }

void SetFontSystemHooks(void (*start)(), void (*stop)()) {
  g_fontStart.store(start, std::memory_order_release);
  g_fontStop.store(stop, std::memory_order_release);
}

void FontSystemStart() { CallHook(g_fontStart); }

void FontSystemStop() { CallHook(g_fontStop); }

namespace {

void InstallScratchBufferHooks(Hook initLists, Hook freeAll) {
  g_scratchFreeAll.store(freeAll, std::memory_order_release);
  g_scratchInitLists.store(initLists, std::memory_order_release);
  // Installed after the load-time code has passed the lists: they are set up now.
  if (initLists != nullptr && g_scratchListsDue.load(std::memory_order_acquire)) initLists();
}

}  // namespace

void RegisterScratchBufferLists(void (*initLists)(), void (*freeAll)()) {
  g_scratchRealInit.store(initLists, std::memory_order_release);
  g_scratchRealFree.store(freeAll, std::memory_order_release);
  if (!g_scratchReplaced.load(std::memory_order_acquire))
    InstallScratchBufferHooks(initLists, freeAll);
}

void SetScratchBufferHooks(void (*initLists)(), void (*freeAll)()) {
  const bool restore = initLists == nullptr && freeAll == nullptr;
  g_scratchReplaced.store(!restore, std::memory_order_release);
  if (restore) {
    initLists = g_scratchRealInit.load(std::memory_order_acquire);
    freeAll = g_scratchRealFree.load(std::memory_order_acquire);
  }
  InstallScratchBufferHooks(initLists, freeAll);
}

bool IsMessageBoxShowing() { return g_messageBoxShowing.load(std::memory_order_acquire); }

namespace {
std::atomic<YWarningBoxShower> g_warningBoxShower{nullptr};
}  // namespace

void SetWarningBoxShower(YWarningBoxShower shower) {
  g_warningBoxShower.store(shower, std::memory_order_release);
}

void ShowWarningBox(const YString& text) {
  // The GUI's own box runs its modal loop with the GUI timer ticking, so the showing flag,
  // which stops the tick, belongs to the system's box alone.
  if (YWarningBoxShower shower = g_warningBoxShower.load(std::memory_order_acquire)) {
    if (shower(text)) return;
  }
  struct Showing {
    Showing() { g_messageBoxShowing.store(true, std::memory_order_release); }
    ~Showing() { g_messageBoxShowing.store(false, std::memory_order_release); }
  } showing;
  // A UTF-16 text is lent as it is; an 8-bit one is widened into a block of its own.
  YMemoryBuffer units = text.CopyToWideBuffer(true);
  struct Release {
    YMemoryBuffer& buffer;
    ~Release() { buffer.Free(); }
  } release{units};
  platform::MessageBox(nullptr, reinterpret_cast<const char16_t*>(units.data), nullptr,
                       platform::MB_OK | platform::MB_ICONWARNING);
}

// ---- YModule ----

YModule::YModule() {
  // The vector kernel table binds each slot to its processor variant on first use, so
  // there is no processor dispatch to set up here.
  docText = "Doc";
  GetGlobals().Start();
  mainThreadId = platform::GetCurrentThreadId();
  platform::SetDenormalsAreZero(true);
  platform::SetFlushToZero(true, nullptr);
  GuardedRun("InitYLibrarySubSystems", [] {
    platform::CoInitialize(nullptr);
    FontSystemStart();
  });
}

YModule::~YModule() {
  const bool stopped = GuardedCall("YModule::YModule", false, [] {
    FontSystemStop();
    CallHook(g_scratchFreeAll);
    YCodec::ReleaseTables();
    return true;
  });
  if (stopped) GuardedRun("YModule::YModule", [] { platform::CoUninitialize(); });
}

void YModule::SetName(const YString& newName) { name = newName; }

bool YModule::QueryFlag() { return false; }

void YModule::Initialize() {
  GuardedRun("YModule::Initialize", [this] {
    platform::HMODULE handle = GetLibraryInstance();
    if (handle == nullptr) handle = platform::GetModuleHandle(nullptr);
    std::string path;
    // Without a file there is no name to default to and no folder to look in; a relative
    // ".yrf" would be looked for in the current directory.
    if (!platform::GetModuleFileName(handle, path) || path.empty()) return;
    filePath = YFile::GetAbsolutePath(ysystempath::FromSystem(path.data(), path.size()));
    if (dataFolderName.IsEmpty()) dataFolderName = YFile::GetNameWithoutExtension(filePath);

    // An embedded library, read by the global state's start, takes precedence over a file.
    YGlobals& globals = GetGlobals();
    const YResourceLibraryAccess* access = GetResourceLibraryAccess();
    if (access != nullptr && !access->isEmpty(globals.resources)) return;
    const YString candidate = YFile::ChangeExtension(filePath, "yrf");
    if (!YFile::Exists(candidate)) return;
    if (access == nullptr) ThrowNotImplemented("load resource library file");
    access->loadFromFile(globals.resources, candidate);
  });
}

YString YModule::GetDataPath_File_User(const YString& fileName) const {
  return YDataFolders::GetDataPath_File_User(dataFolderName, fileName);
}

YString YModule::GetDataPath_File_Global(const YString& fileName) const {
  return YDataFolders::GetDataPath_File_Global(dataFolderName, fileName);
}
