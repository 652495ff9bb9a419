// The plug-in's GUI description document: the description tree that the editor and the
// plug-in's options are read from, and the state that the editor and the product's A/B preset
// slots keep beside it. The plug-in base owns it and destroys it with the plug-in.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/yarray.h"
#include "core/yobject.h"
#include "core/ystring.h"
#include "io/yxmlitem.h"
#include "plugin/yvalue.h"

class YAudioPlugin;
struct YAnalyzerSet;

// A module whose settings the product plug-in stores itself under a child of its own
// settings; the module belongs to a processor slot of the chain, never to the entry.
struct YStoreModuleEntry {
  YString id;
  YAudioPlugin* module = nullptr;
  // On: the module's settings also go into presets.
  bool presets = true;
};

class YGuiDescription {
 public:
  // The oversampling choice offers factors 2^0 .. 2^3 until the descriptor narrows it.
  static constexpr int32_t kMaxOversamplingIndex = 3;

  YGuiDescription();
  ~YGuiDescription();
  YGuiDescription(const YGuiDescription&) = delete;
  YGuiDescription& operator=(const YGuiDescription&) = delete;

  // Appends a preset target: its name, an empty folder and the name "INIT" for both slots.
  void AddPresetTarget(const YString& name);
  int32_t GetPresetTargetCount() const { return presetTargetNames.count; }
  // The preset target of the id ("" is the product's own presets), compared without regard
  // to case and accents; -1 for an id the description does not name.
  int32_t FindPresetIndex(const YString& id) const;
  // The descriptor's "presetfoldersshow" (0 when absent): the main section's presets button
  // names the current folder before the preset.
  int32_t GetShowPresetFolders() const;

  // Members go in reverse order of declaration: the tree last, after everything that the
  // loader may have filed from it.
  YXmlItem root;
  // 0 = slot A, 1 = slot B; stored as "AB".
  uint8_t activeSlot = 0;
  // Set by the first settings transfer or preset-slot operation and never cleared: while it
  // is clear the first save copies the active slot's values into the other slot.
  bool slotsInitialised = false;
  YDoubleArray slotValuesA;
  YDoubleArray slotValuesB;
  YBoolValue slotASwitch;
  YBoolValue slotBSwitch;
  // The oversampling index; the factor is 2 to the power of it.
  YPowerOfTwoValue oversampling;
  // Which of the descriptor's alternative editor layouts is shown.
  int32_t layoutIndex = 0;
  // 1 while the plug-in's editor is being built; changed only by compare-and-swap, so a
  // second build of the same plug-in never starts inside the first.
  std::atomic<int32_t> buildFlag{0};
  // The plug-in's analysis table when the editor's analysis displays had to make it; its
  // analyzers and tuners go with it.
  std::unique_ptr<YAnalyzerSet> analysisTable;
  YOwnedPointerArray<YStoreModuleEntry> storeModules;
  YStringArray presetTargetNames;
  // For each further preset target, the 1-based multiparameter indices it covers.
  YOwnedPointerArray<YIntArray> presetTargetMembers;
  YOwnedPointerArray<YStringArray> presetTargetTexts;
  YStringArray presetFoldersA;
  YStringArray presetFoldersB;
  YStringArray presetNamesA;
  YStringArray presetNamesB;
  // Objects that the description loader files by index.
  YOwnedObjectArray16<YObject> objectsFirst;
  YOwnedObjectArray16<YObject> objectsSecond;
};
