#pragma once
// Test helpers for the library's start-up: a product module class and its factory, a
// recording stand-in for the resource library, and a scope that leaves the global state as
// it found it (stopped, nothing registered, MXCSR restored).
#include <dlfcn.h>
#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/yglobals.h"
#include "core/ymodule.h"
#include "core/ymoduleregistry.h"
#include "ipp/denormal.h"
#include "text_util.h"

namespace testutil {

// What the product's module class does, as far as the registry can tell.
class TestModule : public YModule {
 public:
  explicit TestModule(const YString& moduleName) {
    SetName(moduleName);
    constructed.fetch_add(1);
    if (!GetGlobals().IsStarted()) startedWrongly.fetch_add(1);
  }
  ~TestModule() override {
    destroyed.fetch_add(1);
    // Deleted only at its last release, and before the library stops.
    if (GetReferenceCount() > 0) destroyedWrongly.fetch_add(1);
    if (!GetGlobals().IsStarted()) startedWrongly.fetch_add(1);
    workersAtDestruction.store(GetGlobals().workerPool.GetThreadCount());
  }

  void Initialize() override {
    if (!presetFolderName.empty()) dataFolderName = YString::ConstructFromAscii(presetFolderName.c_str());
    YModule::Initialize();
    initialized.fetch_add(1);
  }

  static YModule* Create(YString moduleName) { return new TestModule(moduleName); }

  static void ResetCounts() {
    constructed = 0;
    destroyed = 0;
    initialized = 0;
    destroyedWrongly = 0;
    startedWrongly = 0;
    workersAtDestruction = -1;
    presetFolderName.clear();
  }

  static inline std::atomic<int> constructed{0};
  static inline std::atomic<int> destroyed{0};
  static inline std::atomic<int> initialized{0};
  static inline std::atomic<int> destroyedWrongly{0};
  static inline std::atomic<int> startedWrongly{0};
  static inline std::atomic<int> workersAtDestruction{-1};
  static inline std::string presetFolderName;
};

// A resource library stand-in that records what the global state and the module ask of it.
struct FakeResources {
  static inline int clears = 0;
  static inline int definitionLoads = 0;
  static inline int fileLoads = 0;
  static inline bool empty = true;
  static inline bool startedWhileReading = false;
  static inline std::string definition;
  static inline std::vector<uint8_t> data;
  static inline std::string file;

  static void Reset() {
    clears = definitionLoads = fileLoads = 0;
    empty = true;
    startedWhileReading = false;
    definition.clear();
    data.clear();
    file.clear();
  }

  static void Clear(YResourceLibrary&) {
    ++clears;
    empty = true;
    definition.clear();
    data.clear();
  }
  static bool IsEmpty(const YResourceLibrary&) { return empty; }
  static void LoadDefinition(YResourceLibrary&, YStream& stream) {
    ++definitionLoads;
    startedWhileReading = startedWhileReading || GetGlobals().IsStarted();
    char byte;
    while (stream.Read(&byte, 1) == 1) definition += byte;
    empty = false;
  }
  static void AttachData(YResourceLibrary&, const uint8_t* bytes, int64_t size) {
    data.assign(bytes, bytes + size);
  }
  static void LoadFromFile(YResourceLibrary&, const YString& path) {
    ++fileLoads;
    file = S(path);
    empty = false;
  }

  static constexpr YResourceLibraryAccess kAccess{&Clear, &IsEmpty, &LoadDefinition, &AttachData,
                                                  &LoadFromFile};
};

// A library in its stream form: header, definition bytes, data bytes.
inline std::vector<uint8_t> LibraryBytes(const std::string& definition, const std::string& data) {
  std::vector<uint8_t> bytes;
  auto put = [&bytes](uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  put(0);
  put(static_cast<uint32_t>(definition.size()));
  put(static_cast<uint32_t>(data.size()));
  bytes.insert(bytes.end(), definition.begin(), definition.end());
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// Everything a test of the start-up may change, put back at the end: modules deleted, the
// library stopped, registrations and hooks removed, the thread's MXCSR restored.
class StartupScope {
 public:
  StartupScope() : mxcsr(platform::GetFloatingPointControl()), instance(GetLibraryInstance()) {
    Reset();
    previousFactory = SetProductModuleFactory(&TestModule::Create);
  }
  ~StartupScope() {
    YModuleRegistry::ClearModules();
    if (GetGlobals().IsStarted()) GetGlobals().Shutdown();
    Reset();
    SetProductModuleFactory(previousFactory);
    DllMain(instance, platform::DLL_PROCESS_ATTACH, nullptr);
    platform::SetFloatingPointControl(mxcsr);
  }
  StartupScope(const StartupScope&) = delete;
  StartupScope& operator=(const StartupScope&) = delete;

 private:
  static void Reset() {
    RegisterEmbeddedLibrary(nullptr, 0);
    RegisterDataBlob(nullptr, 0);
    RegisterTextTable(nullptr);
    SetResourceLibraryAccess(nullptr);
    SetGuiTypeRegistryFactory(nullptr);
    SetFontSystemHooks(nullptr, nullptr);
    SetScratchBufferHooks(nullptr, nullptr);
    TestModule::ResetCounts();
    FakeResources::Reset();
  }

  uint32_t mxcsr;
  platform::HINSTANCE instance;
  YProductModuleFactory previousFactory = nullptr;
};

// A copy of a shared library (zlib's) loaded from a path of the test's choosing, whose
// address becomes the library's instance handle: the module then sees that path as its
// library file. The previous handle comes back at the end.
class LibraryCopy {
 public:
  explicit LibraryCopy(const std::string& path) : previous(GetLibraryInstance()) {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&zlibVersion), &info) == 0) return;
    std::error_code error;
    std::filesystem::copy_file(info.dli_fname, path, error);
    if (error) return;
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return;
    address = dlsym(handle, "zlibVersion");
    if (address != nullptr) DllMain(address, platform::DLL_PROCESS_ATTACH, nullptr);
  }
  ~LibraryCopy() {
    DllMain(previous, platform::DLL_PROCESS_ATTACH, nullptr);
    if (handle != nullptr) dlclose(handle);
  }
  LibraryCopy(const LibraryCopy&) = delete;
  LibraryCopy& operator=(const LibraryCopy&) = delete;

  bool IsLoaded() const { return address != nullptr; }

 private:
  platform::HINSTANCE previous;
  void* handle = nullptr;
  void* address = nullptr;
};

}  // namespace testutil
