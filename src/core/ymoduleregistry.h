#pragma once
// The process-wide table of module objects, one per product name. Every host entry point
// goes through it: the first module created starts the library (its constructor does), and
// the release of the last one deletes it and shuts the global state down.
//
// Every operation holds the registry lock (the global state's registryLock), and a module
// is handed out with a reference already taken for the caller, so that a release on another
// thread can never delete a module, or stop the library, under someone who has just got it.
#include <cstdint>

#include "core/yhashmap.h"
#include "core/ymodule.h"
#include "core/ystring.h"

// The product's module factory: a new, fully constructed module (of a class derived from
// YModule) whose name equals name. It must not call back into the registry. The product
// registers it; the previous one is returned.
using YProductModuleFactory = YModule* (*)(YString name);
YProductModuleFactory SetProductModuleFactory(YProductModuleFactory factory);

// Calls the registered factory. Throws "Service \"create product module\" is not
// implemented." (code 1) while none is registered.
YModule* CreateProductModule(YString name);

// Names compare without regard to case and accents. The registry owns its modules: removing
// an entry deletes the module.
class YModuleRegistry : public YStringPointerMap<YModule> {
 public:
  // The module registered under name, created (by CreateProductModule, then registered,
  // then Initialize through the table) when there is none, with one reference taken for the
  // caller, who gives it back with YModuleDecRef. Two threads asking for the same new name
  // get the same module. A failing creation registers nothing and passes its exception on.
  static YModule* GetOrCreateModule(YString name);
  // The module registered under name, or null; no reference is taken, so the pointer is
  // only safe while the caller holds a reference of its own.
  static YModule* FindModule(YString name);
  static int32_t GetModuleCount();

  // The clearing of process exit: deletes every module still registered, then shuts the
  // global state down. Registered to run at unload before any static destructor, the first
  // time a module is created.
  static void ClearModules();

  // The one registry. Guard every use with GetGlobals().registryLock.
  static YModuleRegistry& Get();

 private:
  YModuleRegistry() = default;
};

// Makes sure the module of name exists (creating it as GetOrCreateModule does) without
// keeping a reference: the module stays registered until a release brings it to zero or the
// process ends.
void GetModuleByName(YString name);

// Gives back one reference. At zero (or below) the module is removed from the registry and
// deleted, and when no module is left the global state shuts down; the worker pool is
// stopped before the last module's shutdown releases the shared tables. Null is ignored.
// Never throws.
void YModuleDecRef(YModule* module);
