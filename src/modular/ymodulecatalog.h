#pragma once
// The module catalogue: the module types a modular host can place in its grid, with their
// names (stored with every processor, so they are a file format), counts and factories, and
// the two alias tables beside it.
#include <cstdint>
#include <memory>

#include "core/yarray.h"
#include "core/yhashmap.h"
#include "core/ystring.h"
#include "plugin/yaudiopluginbase.h"

class YAudioPlugin;

// Makes a module from the creation context of the host that owns the catalogue. The module
// is not initialised yet: its attachment to the host does that.
using YModuleFactory = YAudioPlugin* (*)(const YPluginCreationContext& context);

class YModuleCatalogEntry {
 public:
  // An empty long name takes the short name, an empty display name the long name.
  YModuleCatalogEntry(const YString& shortName, const YString& longName,
                      const YString& displayName, const YString& group, YModuleFactory factory,
                      int32_t inputCount, int32_t outputCount, bool midiInputDefault);

  YString ShortName;
  YString LongName;
  YString DisplayName;
  YString Group;
  // Negative: a variable count that starts at the magnitude.
  int32_t InputCount;
  int32_t OutputCount;
  bool MidiInputDefault;
  // Null while the module type is not part of this build.
  YModuleFactory Factory;
};

// The fixed part of one row.
struct YModuleCatalogRow {
  const char* shortName;
  const char* longName;
  const char* displayName;
  const char* group;
  int32_t inputCount;
  int32_t outputCount;
};

inline constexpr int32_t kModuleCatalogRows = 23;
// The rows in catalogue order. Their names are stored with every processor: never change
// one, only add rows.
extern const YModuleCatalogRow kModuleCatalog[kModuleCatalogRows];
// Rows of the nested modular hosts.
inline constexpr int32_t kFirstNestedHostRow = 18;
inline constexpr int32_t kExtendedHostRow = 21;

// Installs the factory of the module type whose short name is shortName, for the hosts
// built from then on (hosts built before keep the catalogue they were built with); the module libraries call it when they start. Returns the previous
// one (null when none); an unknown name installs nothing and returns null.
YModuleFactory SetModuleFactory(const char* shortName, YModuleFactory factory);
YModuleFactory GetModuleFactory(const char* shortName);

// Fills the alias tables (9 and 2 pairs), then appends the 23 rows in their fixed order.
void BuildModuleCatalog(YOwnedPointerArray<YModuleCatalogEntry>& catalog,
                        YStringMap& moduleAliases, YStringMap& multibandAliases,
                        bool nestedFactorySet);

// A built catalogue with its alias tables. It is fixed data, so hosts share one copy and
// never change it: each further nested host would otherwise carry its own ~100 KB of texts.
struct YModuleCatalogData {
  YOwnedPointerArray<YModuleCatalogEntry> Catalog;
  YStringMap ModuleAliases;
  YStringMap MultibandAliases;
};

// The process-wide catalogue of the given nested host family, made at the first call and
// handed out from then on (thread-safe); a later SetModuleFactory makes the next call build
// a fresh one with the new factories.
std::shared_ptr<const YModuleCatalogData> GetSharedModuleCatalog(bool nestedFactorySet);
