#pragma once
// The product's plug-in: a modular host in the YVantor1 configuration whose options, editor
// and module chain come from two documents, the plug-in descriptor (read at construction into
// the GUI description document) and the modular state (loaded by Initialize).
#include <cstdint>
#include <memory>

#include "core/ydatarange.h"
#include "gui/controls/yskinbutton.h"
#include "modular/yvantor.h"

class YGuiDescription;
class YParameter;
class YPresetBrowser;
class YStringArray;
class YException;
class YXmlItem;

class CustomPlugin : public YVantor1, public YPresetsButtonHost {
 public:
  // From the documents the library carries.
  explicit CustomPlugin(const YPluginCreationContext& context);
  // From the given documents; the bytes must stay alive until Initialize has run.
  CustomPlugin(const YPluginCreationContext& context, YDataRange descriptor,
               YDataRange modularState);

  // Leaves the library's event drive before anything of the instance goes.
  ~CustomPlugin() override;

  void Initialize() override;
  // Leaves the library's event drive before the chain goes: a drain that ran the chain's
  // posted changes while the modules were deleted would find half a chain.
  void Deinitialize() override;
  void StopBackgroundWork() override;
  void Store(YArchive& archive) override;
  // The whole module chain, for callers of the base's settings transfer.
  void StoreSettings(YArchive& archive) override;
  void ApplyHostVisibility() override;
  void CreateParameters() override;
  void CreateControllers() override;
  double GetOutputCeiling() override;
  // The descriptor's colours into the default style and the GUI of the product's module
  // started; false without a window system, and false after a warning when the GUI's
  // start-up failed.
  bool CanCreateEditor() override;
  // The product editor with the controls of the description; a description that does not
  // build throws, and the half-built editor is gone by then.
  YAudioPluginEditor* CreateEditorWindow(YWindowControl* parent, const YString& editorName) override;
  bool OffersEditor() const override { return true; }

  // "publicmulti" (default 0) and "presetfolders" (default 1) of a description.
  static int32_t GetPublicMultiParameterCount(const YGuiDescription& description);
  static int32_t GetPresetFolderCount(const YGuiDescription& description);

  // The preset-slot operations on the document.
  void SyncPresetSlotSwitches();
  void SetupPresetSlots();
  void SetupPresetTargets();
  void CapturePresetSlot();
  // With announce the changed values are sent to the host.
  void ApplyPresetSlot(bool announce = false);
  void StoreModules(YArchive& archive);
  void ApplyOversampling();
  void StorePresetSlot(YArchive& archive, const char* childName, int32_t slot);

  // ---- preset sections and .preset files (ycustomplugin_presets.cpp) ----

  // The section's index; "Unknown preset ID." when none has the id.
  int32_t FindPresetSection(const YString& sectionId) const;
  // The active slot's current preset name of the section.
  YString& CurrentPresetName(const YString& sectionId);
  YString& CurrentPresetFolder(const YString& sectionId);
  void StorePreset(YXmlItem& item, const YString& sectionId);
  void ApplyPreset(YXmlItem& item, const YString& sectionId);
  void RandomizePresetSection(const YString& sectionId, bool small) override;
  void SwitchPresetSlot();
  void CopyPresetSlot();
  // The section's root below the documents folder (public: the shared one), created when
  // missing; a user root that is new is filled from the public one first.
  YString& GetPresetFolder(YString& path, const YString& sectionId, bool publicSide);
  // Section root / folder / name ".preset"; throws for a folder or name that would lead
  // outside the section root.
  YString& GetPresetFilePath(YString& path, const YString& folder, const YString& presetName,
                             const YString& sectionId);
  void LoadPresetFile(const YString& sectionId);
  void SavePresetFile(const YString& folder, const YString& presetName, const YString& sectionId);
  void LoadAdjacentPresetFile(int32_t direction, const YString& sectionId);

  // ---- what the editor's presets buttons ask ----

  int32_t GetShowPresetFolders() override;
  YString GetCurrentPresetFolder(const YString& sectionId) override;
  YString GetCurrentPresetName(const YString& sectionId) override;
  // A shown browser closes, whichever section it shows; otherwise the section's browser
  // opens over the control. Errors go to an error box over it.
  void ShowPresetBrowser(YControl* parentControl, const YString& sectionId) override;
  // The browser goes with the editor whose button opened it.
  void OnEditorClosing() override;

  // The one browser window of the plug-in, or null.
  YPresetBrowser* PresetBrowser = nullptr;

  // The element "D" with "MainColor0" .. "MainColor3" from the descriptor's "color0" ..
  // "color3", which the GUI start-up merges into the default style.
  void BuildEditorColours(YXmlItem& colours) const;

  // Owned by its module; null without a "CeilingParam".
  YParameter* CeilingParameter = nullptr;

 private:
  YXmlItem& Descriptor();
  const YXmlItem& Descriptor() const;
  int32_t GetPublicMultiParameterCount() const;
  // The public multiparameters that exist: the first min("publicmulti", count).
  int32_t GetPublicMultiParameterLimit() const;
  void LoadDescriptor(YDataRange descriptor);
  // The modular state's tree; a state that does not read throws BrokenModularState.
  void LoadModularState(YXmlItem& state) const;
  // Throws BrokenModularState unless the tree is a chain that this build can load whole: the
  // root "YVantorsettings" with a "Plugins" element whose every module has its cell inside
  // the grid, its name and a catalogue row with a factory.
  void CheckModularState(const YXmlItem& state) const;
  // "The modular state in the library is broken: " and the reason.
  static YException BrokenModularState(const YString& reason);
  // The descriptor's "ignoremultiparameters": those leave the A/B slots and presets.
  void ApplyIgnoredMultiParameters();
  // The store-module entries and the ceiling parameter, found again in the chain as it is
  // now (after Initialize's load and after every chain load of StoreSettings).
  void ResolveChainReferences();
  // Every parameter of the table at its target value, with nothing left to glide.
  void SnapParametersToTargets();
  // The body of Store.
  void TransferOwnSettings(YArchive& archive);
  // The section's entry of one of the active slot's text lists.
  YString& ActiveSlotEntry(YStringArray& texts, const YString& sectionId);
  // The "Modules" ids of a "presetid" element, each checked against the chain.
  void ReadPresetSectionModules(const YXmlItem& element, YStringArray& ids);
  // The section's modules in the direction of the archive, by the module rule.
  void TransferSectionModules(YArchive& archive, int32_t section);

  YDataRange modularStateBytes;
  // The tree the constructor read and checked, which the first Initialize loads the chain
  // from instead of reading the bytes again; null from then on.
  std::unique_ptr<YXmlItem> checkedState;
};

// The one factory of every entry point: a new CustomPlugin, owned by the caller, not yet
// initialised. A YException from the construction is shown in one warning box and passed on.
CustomPlugin* CreateProductPlugin(const YPluginCreationContext& context);
