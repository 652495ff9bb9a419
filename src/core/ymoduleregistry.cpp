#include "core/ymoduleregistry.h"

#include <atomic>
#include <cstdlib>

#include "core/yexception.h"
#include "core/yglobals.h"
#include "core/ylock.h"

namespace {

constinit std::atomic<YProductModuleFactory> g_factory{nullptr};
// Set, under the registry lock, once the exit clearing is registered.
bool g_exitClearingRegistered = false;

void ClearModulesAtExit() {
  try {
    YModuleRegistry::ClearModules();
  } catch (...) {
    // Nothing may leave an exit handler.
  }
}

// Needs the registry lock held.
void RegisterExitClearing() {
  if (g_exitClearingRegistered) return;
  g_exitClearingRegistered = true;
  std::atexit(&ClearModulesAtExit);
}

// The key under which module is registered; false when it is not (or no longer) there.
// Needs the registry lock held.
bool FindKeyOf(const YModuleRegistry& registry, const YModule* module, YString& key) {
  bool found = false;
  registry.ForEach([&](const YString& name, const YModule* value) {
    if (!found && value == module) {
      key = name;
      found = true;
    }
  });
  return found;
}

// Needs the registry lock held.
void StopWorkers(YGlobals& globals) {
  globals.workerPool.Stop();
  globals.workerPool.UnlinkQueuedTasks();
}

YModule* FindOrCreate(const YString& name, bool takeReference) {
  YGlobals& globals = GetGlobals();
  YLock hold(&globals.registryLock, true, true);
  YModuleRegistry& registry = YModuleRegistry::Get();
  YModule* module = registry.Find(name);
  if (module == nullptr) {
    // The vector kernel table binds itself on first use: no processor dispatch to set up
    // before the first module.
    try {
      module = CreateProductModule(name);
      if (module == nullptr) ThrowYException("The product's module factory made no module.");
    } catch (...) {
      // A module that failed half-way has already run its own shutdown; with none left the
      // global state goes too, so that the library runs only while a module lives.
      if (registry.GetEntryCount() <= 0) globals.Shutdown();
      throw;
    }
    try {
      registry.Insert(name, module);
    } catch (...) {
      delete module;
      if (registry.GetEntryCount() <= 0) globals.Shutdown();
      throw;
    }
    RegisterExitClearing();
    try {
      module->Initialize();
    } catch (...) {
      // Only a product's own Initialize throws; its module is not handed out.
      registry.Remove(name, false);
      if (registry.GetEntryCount() <= 0) globals.Shutdown();
      throw;
    }
  }
  if (takeReference) module->AddRef();
  return module;
}

}  // namespace

YProductModuleFactory SetProductModuleFactory(YProductModuleFactory factory) {
  return g_factory.exchange(factory, std::memory_order_acq_rel);
}

YModule* CreateProductModule(YString name) {
  const YProductModuleFactory factory = g_factory.load(std::memory_order_acquire);
  if (factory == nullptr) ThrowNotImplemented("create product module");
  return factory(std::move(name));
}

YModuleRegistry& YModuleRegistry::Get() {
  static YModuleRegistry registry;
  return registry;
}

YModule* YModuleRegistry::GetOrCreateModule(YString name) { return FindOrCreate(name, true); }

YModule* YModuleRegistry::FindModule(YString name) {
  YLock hold(&GetGlobals().registryLock, true, true);
  return Get().Find(name);
}

int32_t YModuleRegistry::GetModuleCount() {
  YLock hold(&GetGlobals().registryLock, true, true);
  return Get().GetEntryCount();
}

void YModuleRegistry::ClearModules() {
  YGlobals& globals = GetGlobals();
  YLock hold(&globals.registryLock, true, true);
  YModuleRegistry& registry = Get();
  YArray<YModule*> modules;
  registry.ForEach([&](const YString&, YModule* module) { modules.Add(module); });
  if (modules.GetCount() > 0) StopWorkers(globals);
  // The registry is empty while the modules are destroyed.
  registry.Clear(false, true);
  for (YModule* module : modules) delete module;
  if (globals.IsStarted()) globals.Shutdown();
}

void GetModuleByName(YString name) { FindOrCreate(name, false); }

void YModuleDecRef(YModule* module) {
  GuardedRun("YModuleDecRef", [module] {
    if (module == nullptr) return;
    YGlobals& globals = GetGlobals();
    YLock hold(&globals.registryLock, true, true);
    if (module->referenceCount.fetch_sub(1, std::memory_order_acq_rel) - 1 > 0) return;
    YModuleRegistry& registry = YModuleRegistry::Get();
    YString key;
    if (FindKeyOf(registry, module, key)) {
      if (registry.GetEntryCount() <= 1) StopWorkers(globals);
      registry.Remove(key, false);
    }
    if (registry.GetEntryCount() <= 0) globals.Shutdown();
  });
}
