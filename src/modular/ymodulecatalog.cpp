/*
 * Turns the fixed table of module rows and the factories installed at run time into catalogues
 * that a host can look modules up in. SetModuleFactory stores a factory by short name, and a build
 * pairs each row with its factory, except that the nested host rows get theirs from FactoryOfRow.
 * GetSharedModuleCatalog keeps one result per value of nestedFactorySet, and a changed factory
 * empties both. g_factoryLock guards the factories and the kept catalogues, while the row table is
 * constant and is read without it.
 */
#include "modular/ymodulecatalog.h"

#include <cstring>
#include <mutex>

#include "modular/yvantor.h"

YModuleCatalogEntry::YModuleCatalogEntry(const YString& shortName, const YString& longName,
                                         const YString& displayName, const YString& group,
                                         YModuleFactory factory, int32_t inputCount,
                                         int32_t outputCount, bool midiInputDefault)
    : ShortName(shortName),
      LongName(longName),
      DisplayName(displayName),
      Group(group),
      InputCount(inputCount),
      OutputCount(outputCount),
      MidiInputDefault(midiInputDefault),
      Factory(factory) {
  // The order of these two steps matters: the display name falls back on a long name that is
  // already filled in. "Distortion MB" is displayed as "Multiband distortion", and "Brumolt" ends
  // up with the same text in all three names.
  if (LongName.IsEmpty()) LongName = ShortName;
  if (DisplayName.IsEmpty()) DisplayName = LongName;
}

// An empty long or display name repeats the name before it.
const YModuleCatalogRow kModuleCatalog[kModuleCatalogRows] = {
    {"Brumolt", "", "", "Dynamics", 2, 1},
    {"Band-pass", "", "", "EQ & filters", 1, 1},
    {"EQ split", "", "", "EQ & filters", 1, 2},
    {"Glimmerhall", "", "", "Reverb & delay", 1, 1},
    {"Distortion", "", "", "Distortion", 1, 1},
    {"Distortion MB", "Multiband distortion", "", "Distortion", 2, 1},
    {"LR to MS", "", "", "Stereo", 1, 2},
    {"MS to LR", "", "", "Stereo", 2, 1},
    {"LR to L and R", "", "", "Stereo", 1, 2},
    {"L and R to LR", "", "", "Stereo", 2, 1},
    {"Morph", "", "", "Spectral", 2, 1},
    {"Morph extended", "", "", "Spectral", 2, 1},
    {"Transformer", "Spectral transformer", "", "Spectral", 1, 1},
    {"Transformer SC", "Spectral transformer with side-chain", "", "Spectral", 2, 1},
    {"Crossover", "Band crossover", "", "Building blocks", 1, -2},
    {"Mixer", "", "", "Building blocks", -1, 1},
    {"Ratio", "", "", "Building blocks", 2, 1},
    {"Ratio MB", "", "", "Building blocks", 2, 1},
    {"Modular 6", "", "", "Modular", 2, 1},
    {"Modular 16", "", "", "Modular", 2, 1},
    {"Modular 32", "", "", "Modular", 2, 1},
    {"Modular extended", "", "", "Modular", 2, 1},
    {"VolPan", "", "Volume & panorama", "Utility", 1, 1},
};

namespace {

// Names of module types this system does not build, with the names they stand for. No
// value is a row, so a chain that names one is reported as missing under its own name.
const char* const kModuleAliases[9][2] = {
    {"Vorkane", "Vorkane chain"},         {"Vorkane 2", "Vorkane chain"},
    {"Vorkane classic", "Vorkane chain"}, {"Halvasto", "Halvasto chain"},
    {"Halvasto 2", "Halvasto chain"},     {"Kettrik", "Kettrik chain"},
    {"Pitch shifter", "Pitch chain"},     {"Vocoder", "Vocoder chain"},
    {"Gate", "Gate chain"},
};
const char* const kMultibandAliases[2][2] = {
    {"Band compressor", "Multiband compressor chain"},
    {"Band limiter", "Multiband limiter chain"},
};

// The factories of the module types that the module libraries bring, and the shared
// catalogues built from them (one per nested host family), all under one lock.
std::mutex g_factoryLock;
YModuleFactory g_factories[kModuleCatalogRows] = {};
// Index 0 is for nestedFactorySet false, 1 for true; null means that the next request builds it.
std::shared_ptr<const YModuleCatalogData> g_shared[2];

// The match is exact and case-sensitive. Null or an unknown name gives -1, which a caller must
// rule out before it indexes g_factories.
int32_t RowOfShortName(const char* shortName) {
  if (shortName == nullptr) return -1;
  for (int32_t i = 0; i < kModuleCatalogRows; ++i) {
    if (std::strcmp(kModuleCatalog[i].shortName, shortName) == 0) return i;
  }
  return -1;
}

// Needs g_factoryLock held, since the default case reads g_factories. Rows 18 to 20 choose by
// nestedFactorySet and row 21 has one factory for both values, so a factory installed under one of
// these four names does not reach a catalogue.
YModuleFactory FactoryOfRow(int32_t row, bool nestedFactorySet) {
  switch (row) {
    case kFirstNestedHostRow:
      return nestedFactorySet ? &CreateNestedVantorCreativeModule6 : &CreateNestedVantorModule6;
    case kFirstNestedHostRow + 1:
      return nestedFactorySet ? &CreateNestedVantorCreativeModule16 : &CreateNestedVantorModule16;
    case kFirstNestedHostRow + 2:
      return nestedFactorySet ? &CreateNestedVantorCreativeModule32 : &CreateNestedVantorModule32;
    case kExtendedHostRow:
      return &CreateVantorModule;
    default:
      return g_factories[row];
  }
}

}  // namespace

YModuleFactory SetModuleFactory(const char* shortName, YModuleFactory factory) {
  const int32_t row = RowOfShortName(shortName);
  if (row < 0) return nullptr;
  const std::lock_guard<std::mutex> guard(g_factoryLock);
  YModuleFactory previous = g_factories[row];
  // Installing the same factory again keeps the built catalogues. A real change drops both, as
  // each holds the old pointer; a host still using one keeps it alive through its own shared_ptr.
  if (previous != factory) {
    g_factories[row] = factory;
    for (auto& shared : g_shared) shared.reset();
  }
  return previous;
}

YModuleFactory GetModuleFactory(const char* shortName) {
  const int32_t row = RowOfShortName(shortName);
  if (row < 0) return nullptr;
  const std::lock_guard<std::mutex> guard(g_factoryLock);
  return g_factories[row];
}

namespace {

// Under g_factoryLock.
void BuildUnderLock(YOwnedPointerArray<YModuleCatalogEntry>& catalog, YStringMap& moduleAliases,
                    YStringMap& multibandAliases, bool nestedFactorySet) {
  for (const auto& pair : kModuleAliases) {
    moduleAliases.Insert(YString::ConstructFromAscii(pair[0]), YString::ConstructFromAscii(pair[1]));
  }
  for (const auto& pair : kMultibandAliases) {
    multibandAliases.Insert(YString::ConstructFromAscii(pair[0]), YString::ConstructFromAscii(pair[1]));
  }
  // Entries are appended, so entry i matches row i only if the catalogue came in empty.
  for (int32_t i = 0; i < kModuleCatalogRows; ++i) {
    const YModuleCatalogRow& row = kModuleCatalog[i];
    catalog.Add(new YModuleCatalogEntry(
        YString::ConstructFromAscii(row.shortName), YString::ConstructFromAscii(row.longName),
        YString::ConstructFromAscii(row.displayName), YString::ConstructFromAscii(row.group),
        FactoryOfRow(i, nestedFactorySet), row.inputCount, row.outputCount, false));
  }
}

}  // namespace

void BuildModuleCatalog(YOwnedPointerArray<YModuleCatalogEntry>& catalog,
                        YStringMap& moduleAliases, YStringMap& multibandAliases,
                        bool nestedFactorySet) {
  const std::lock_guard<std::mutex> guard(g_factoryLock);
  BuildUnderLock(catalog, moduleAliases, multibandAliases, nestedFactorySet);
}

std::shared_ptr<const YModuleCatalogData> GetSharedModuleCatalog(bool nestedFactorySet) {
  const std::lock_guard<std::mutex> guard(g_factoryLock);
  std::shared_ptr<const YModuleCatalogData>& shared = g_shared[nestedFactorySet ? 1 : 0];
  if (shared == nullptr) {
    auto data = std::make_shared<YModuleCatalogData>();
    // BuildModuleCatalog would lock g_factoryLock a second time, which std::mutex does not allow
    // on one thread.
    BuildUnderLock(data->Catalog, data->ModuleAliases, data->MultibandAliases, nestedFactorySet);
    // Stored only once it is filled, so a build that throws leaves the slot null and the next call
    // tries again.
    shared = std::move(data);
  }
  // The result is copied before guard unlocks, so a SetModuleFactory on another thread cannot
  // reset the slot during the copy.
  return shared;
}
