// The built library loaded and unloaded over and over, as a host that scans its plug-ins by
// loading each one does: every load creates the effect once through the VST3 factory. What a
// load leaves behind after its unload grows the host with every scan.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <string>

#include "vst3/audio.h"

namespace {

using namespace platform::vst3;

long ResidentKiB() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  long size = 0, resident = 0;
  const int read = std::fscanf(f, "%ld %ld", &size, &resident);
  std::fclose(f);
  return read == 2 ? resident * 4 : -1;
}

// One load: the entry points, the factory, one effect set up and released, and the unload.
// False (with the reason) when a step fails.
bool LoadCreateAndUnload(std::string& why) {
  void* library = dlopen(OMBRIVOX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    why = dlerror();
    return false;
  }
  auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(library, "ModuleEntry"));
  auto exit = reinterpret_cast<bool (*)()>(dlsym(library, "ModuleExit"));
  auto factoryOf = reinterpret_cast<IPluginFactory* (*)()>(dlsym(library, "GetPluginFactory"));
  bool ok = entry != nullptr && exit != nullptr && factoryOf != nullptr && entry(library);
  if (ok) {
    IPluginFactory* factory = factoryOf();
    void* object = nullptr;
    ok = factory != nullptr &&
         factory->createInstance("VSRBpaorXBMOXBMO", IComponent::iid.data, &object) == kResultOk && object != nullptr;
    if (ok) {
      auto* component = static_cast<IComponent*>(object);
      ok = component->initialize(nullptr) == kResultOk;
      component->terminate();
      component->release();
    }
    if (factory != nullptr) factory->release();
    exit();
  }
  if (!ok) why = "the factory did not create and initialise the effect";
  dlclose(library);
  return ok;
}

bool Sanitized() { return dlsym(RTLD_DEFAULT, "__asan_init") != nullptr; }

}  // namespace

// A thousand loads grow the resident size by less than 64 KiB. The sanitizers' runtime keeps
// records of every load's globals and static destructors of its own, far more than that; in
// their build a hundred loads run instead, and the leak check that ends the test names
// whatever a load left unreachable behind it.
TEST(LibraryUnload, ManyLoadsLeaveNothingBehind) {
  const int loads = Sanitized() ? 100 : 1000;
  // The C library gives threads allocation arenas of their own as they meet contention, and
  // keeps them: how many the pool's threads make depends on their timing, not on what a load
  // leaves. One arena for all keeps the measure to the latter.
  mallopt(M_ARENA_MAX, 1);
  std::string why;
  // The first loads fill what the process keeps once: the loader's caches, the C++ runtime,
  // and the C library's cache of the stacks of the worker pool's threads, which every load
  // starts and stops again.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(LoadCreateAndUnload(why)) << why;
  // The C library keeps freed heap pages below any chunk still in use above them, so where
  // the last allocations of a load happen to fall moves the resident size by tens of KiB
  // from run to run (0 to 108 KiB for the same library here). Handing the free pages back
  // before each reading leaves what the loads still hold.
  malloc_trim(0);
  const long before = ResidentKiB();
  for (int i = 0; i < loads; ++i) ASSERT_TRUE(LoadCreateAndUnload(why)) << "load " << i << ": " << why;
  malloc_trim(0);
  const long grown = ResidentKiB() - before;
  RecordProperty("loads", loads);
  RecordProperty("resident_growth_kib", static_cast<int>(grown));
  std::printf("%d loads: the resident size grew by %ld KiB\n", loads, grown);
  if (!Sanitized()) {
    EXPECT_LT(grown, 64) << "KiB after " << loads << " loads";
  }
}
