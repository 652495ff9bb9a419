// The product's preset sections (the whole plug-in and the sections the descriptor declares),
// the A/B slots' switching and copying, and the .preset files of each section below the
// documents folder.
#include <algorithm>
#include <memory>

#include "control/ymultiparameter.h"
#include "core/yexception.h"
#include "core/yfold.h"
#include "core/yformatter.h"
#include "core/ylock.h"
#include "core/yvariant.h"
#include "io/yarchive.h"
#include "io/yfile.h"
#include "io/yfilefilters.h"
#include "io/yfilestream.h"
#include "io/yxmlitem.h"
#include "plugin/yaudioplugininterface.h"
#include "plugin/yguidescription.h"
#include "presets/ypresetui.h"
#include "product/ycustomplugin.h"
#include "product/ypresetbrowser.h"

namespace {

// A folder path a preset may live in: empty (the section root) or names joined by '/', none
// of them empty, "." or "..", starting with '.' or holding a backslash.
bool IsSafeSegment(const YString& s) {
  // Testing only the first character rejects ".", ".." and every other name that begins with a
  // dot.
  if (s.IsEmpty() || s.GetAt(0) == u'.') return false;
  for (int32_t i = 0; i < s.GetLength(); ++i) {
    const char16_t u = s.GetAt(i);
    if (u == u'/' || u == u'\\' || u < 32) return false;
  }
  return true;
}

bool IsSafeFolder(const YString& folder) {
  // The empty folder means the section root and must pass before the split, since IsSafeSegment
  // rejects empty text.
  if (folder.IsEmpty()) return true;
  YStringArray segments;
  folder.Split(u'/', segments, YString());
  for (int32_t i = 0; i < segments.count; ++i) {
    if (!IsSafeSegment(segments[i])) return false;
  }
  return true;
}

// Keeps the characters above 32, so "A B" becomes "AB" while letters outside ASCII stay.
YString WithoutSpacesAndControls(const YString& text) {
  YString out;
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    const char16_t u = text.GetAt(i);
    if (u > 32) out.Append(YString(&u, 1));
  }
  return out;
}

// Gives the item name a section has under "Presets". StorePreset writes and LoadPresetFile reads
// through it, so a change here also changes which stored items are found.
YString ReducedId(const YString& id) {
  YString reduced = id;
  reduced.KeepAlphanumeric();
  return reduced;
}

// Files directly in the root first, then natural order.
int32_t CompareListed(const YString& a, const YString& b) {
  // "Pad.preset" comes before "Bass/Deep.preset", because the second holds a '/'.
  const bool aNested = a.Find(YString("/")) >= 0;
  const bool bNested = b.Find(YString("/")) >= 0;
  if (aNested != bNested) return aNested ? 1 : -1;
  return CompareTextsNatural(a, b);
}

}  // namespace

// ---- sections ----

int32_t CustomPlugin::FindPresetSection(const YString& sectionId) const {
  // The index found here is used throughout: 0 is the whole plug-in, and section n has its module
  // ids and member numbers at n - 1. An id that matches no name ends in the exception, so callers
  // need no check for a missing section.
  const YStringArray& ids = guiDescription->presetTargetNames;
  for (int32_t i = 0; i < ids.count; ++i) {
    if (CompareFoldedTexts(ids[i], sectionId) == 0) return i;
  }
  ThrowYException(YString("Unknown preset ID."), 0);
}

YString& CustomPlugin::CurrentPresetName(const YString& sectionId) {
  YGuiDescription& d = *guiDescription;
  // The result refers to the entry in the active slot's array, so assigning to it renames the
  // preset of that slot only.
  return ActiveSlotEntry(d.activeSlot == 0 ? d.presetNamesA : d.presetNamesB, sectionId);
}

YString& CustomPlugin::CurrentPresetFolder(const YString& sectionId) {
  YGuiDescription& d = *guiDescription;
  return ActiveSlotEntry(d.activeSlot == 0 ? d.presetFoldersA : d.presetFoldersB, sectionId);
}

YString& CustomPlugin::ActiveSlotEntry(YStringArray& texts, const YString& sectionId) {
  const int32_t index = FindPresetSection(sectionId);
  // The slot's texts are filled apart from the section names, so a valid section index may still
  // lie past their end.
  if (index >= texts.count) ThrowYException(YString("Internal preset system failure."), 0);
  return texts[index];
}

// ---- the presets buttons ----

int32_t CustomPlugin::GetShowPresetFolders() { return guiDescription->GetShowPresetFolders(); }

// A button whose section the descriptor does not name shows nothing rather than failing
// every time it paints.
YString CustomPlugin::GetCurrentPresetFolder(const YString& sectionId) {
  try {
    return CurrentPresetFolder(sectionId);
  } catch (const YException&) {
    return YString();
  }
}

YString CustomPlugin::GetCurrentPresetName(const YString& sectionId) {
  try {
    return CurrentPresetName(sectionId);
  } catch (const YException&) {
    return YString();
  }
}

void CustomPlugin::ShowPresetBrowser(YControl* parentControl, const YString& sectionId) {
  ::ShowPresetBrowser(PresetBrowser, parentControl, this, sectionId);
}

void CustomPlugin::OnEditorClosing() {
  YPresetBrowser* browser = PresetBrowser;
  // The member is cleared before the delete, so code that runs during the destruction finds no
  // browser instead of one half gone.
  PresetBrowser = nullptr;
  delete browser;
}

void CustomPlugin::ReadPresetSectionModules(const YXmlItem& element, YStringArray& ids) {
  const YString list = element.GetAttributeText(YHashedName("Modules"), YString());
  YStringArray fields;
  list.Split(u',', fields, YString());
  for (int32_t i = 0; i < fields.count; ++i) {
    YString id = fields[i];
    id.TrimLeft();
    id.TrimRight();
    // A list such as "a, ,b" yields the ids "a" and "b".
    if (id.IsEmpty()) continue;
    FindModuleById(id);
    // Only the id is kept; TransferSectionModules looks the module up again for each transfer.
    ids.Add(id);
  }
}

// Serves both directions: StorePreset passes a storing archive and ApplyPreset one with mode 0,
// and the archive decides whether Store writes or reads.
void CustomPlugin::TransferSectionModules(YArchive& archive, int32_t section) {
  if (section == 0) {
    StoreModules(archive);
    return;
  }
  const YStringArray& ids = *guiDescription->presetTargetTexts[section - 1];
  for (int32_t i = 0; i < ids.count; ++i) {
    YAudioPlugin* sectionModule = FindModuleById(ids[i])->Module;
    // An entry without a module instance is skipped before its sub-item would be created.
    if (sectionModule == nullptr) continue;
    // While loading, a module the preset lacks gets a new sub-item here, so the item passed to
    // ApplyPreset may be changed by it.
    YArchive child = archive.ForChild(archive.item->GetOrAddSubItem(ids[i]));
    sectionModule->Store(child);
  }
}

void CustomPlugin::StorePreset(YXmlItem& item, const YString& sectionId) {
  const int32_t section = FindPresetSection(sectionId);
  YGuiDescription& d = *guiDescription;
  const int32_t limit = GetPublicMultiParameterLimit();
  if (section == 0) {
    for (int32_t i = 0; i < limit; ++i) MultiParameters[i]->SaveValueToPreset(item, true);
  } else {
    // Member numbers count from 1: number 1 is MultiParameters[0], and with a limit of 50 the
    // number 50 is index 49 while 0 and 51 are passed over.
    for (int32_t number : *d.presetTargetMembers[section - 1]) {
      // Numbers outside the public multiparameters are no index.
      if (number >= 1 && number <= limit) MultiParameters[number - 1]->SaveValueToPreset(item, true);
    }
  }
  YArchive archive{YArchive::Storing, &item};
  TransferSectionModules(archive, section);
  // Only a preset of the whole plug-in records which preset each section shows, and only when
  // there is a section besides entry 0.
  if (section == 0 && d.GetPresetTargetCount() >= 2) {
    YXmlItem* presets = item.GetOrAddSubItem(YString("Presets"));
    const YStringArray& folders = d.activeSlot == 0 ? d.presetFoldersA : d.presetFoldersB;
    const YStringArray& names = d.activeSlot == 0 ? d.presetNamesA : d.presetNamesB;
    for (int32_t i = 1; i < d.GetPresetTargetCount(); ++i) {
      YXmlItem* child = presets->GetOrAddSubItem(ReducedId(d.presetTargetNames[i]));
      // The folder is the item's own text and the preset name its "name" attribute; LoadPresetFile
      // reads them back the same way.
      child->value.SetText(folders[i]);
      YVariant text;
      text.SetText(names[i]);
      child->SetAttribute(YHashedName("name"), text);
    }
  }
}

void CustomPlugin::ApplyPreset(YXmlItem& item, const YString& sectionId) {
  // Resolved first, so an unknown section throws before an undo state is stored or the host is
  // told.
  const int32_t section = FindPresetSection(sectionId);
  YGuiDescription& d = *guiDescription;
  UndoStoreSettings(false);
  // The host hears of what changed even when a module's load fails halfway.
  struct Announce {
    CustomPlugin* plugin;
    ~Announce() {
      // Runs while a module's exception may be unwinding: nothing may leave it.
      try {
        plugin->SendAllAutomation();
        if (YAudioPluginInterface* host = plugin->GetHostInterface()) host->NotifyPresetChanged();
      } catch (...) {
        ReportSystemException(YString("SYSTEM EXCEPTION! CustomPlugin::ApplyPreset"));
      }
    }
  } announce{this};
  // Declared after the announcer and so destroyed before it: the processing lock is released by
  // the time the host is notified, also when an exception unwinds.
  std::unique_ptr<YLock> processing;
  // When taken, the lock covers the module loads, the parameter loads and the timing update at the
  // end.
  if (ResetOnPreset) processing = std::make_unique<YLock>(GetProcessingLock(), true, true);
  YArchive archive{0, &item};
  // Modules load before the multiparameters, whose values are therefore applied to modules already
  // in their new state.
  TransferSectionModules(archive, section);
  YDoubleArray& slot = d.activeSlot == 0 ? d.slotValuesA : d.slotValuesB;
  const int32_t limit = GetPublicMultiParameterLimit();
  if (section == 0) {
    for (int32_t i = 0; i < limit; ++i) MultiParameters[i]->LoadValueFromPreset(item, slot.data, true);
  } else {
    for (int32_t number : *d.presetTargetMembers[section - 1]) {
      if (number >= 1 && number <= limit) {
        MultiParameters[number - 1]->LoadValueFromPreset(item, slot.data, true);
      }
    }
  }
  if (ResetOnPreset) UpdateTimingAndLatency();
}

void CustomPlugin::RandomizePresetSection(const YString& sectionId, bool small) {
  const int32_t section = FindPresetSection(sectionId);
  // One undo state is stored before the loop, so the whole batch of new values shares it. Modules'
  // own states are not transferred here, unlike in ApplyPreset.
  UndoStoreSettings(false);
  const int32_t limit = GetPublicMultiParameterLimit();
  if (section == 0) {
    for (int32_t i = 0; i < limit; ++i) MultiParameters[i]->RandomizeValue(small);
    return;
  }
  for (int32_t number : *guiDescription->presetTargetMembers[section - 1]) {
    if (number >= 1 && number <= limit) MultiParameters[number - 1]->RandomizeValue(small);
  }
}

void CustomPlugin::SwitchPresetSlot() {
  // The capture comes before the flip, while activeSlot still names the slot being left.
  CapturePresetSlot();
  YGuiDescription& d = *guiDescription;
  // The index toggles between the two slots: 1 - 0 is 1 and 1 - 1 is 0.
  d.activeSlot = static_cast<uint8_t>(1 - d.activeSlot);
  SyncPresetSlotSwitches();
  ApplyPresetSlot(true);
}

void CustomPlugin::CopyPresetSlot() {
  // Captures first, so that the copy starts from the current settings. The active slot stays
  // active.
  CapturePresetSlot();
  YGuiDescription& d = *guiDescription;
  const bool a = d.activeSlot == 0;
  YDoubleArray& from = a ? d.slotValuesA : d.slotValuesB;
  YDoubleArray& to = a ? d.slotValuesB : d.slotValuesA;
  // With 10 values in one slot and 8 in the other, the first 8 are copied and the length of the
  // target stays as it is.
  for (int32_t i = 0; i < std::min(from.count, to.count); ++i) to[i] = from[i];
  (a ? d.presetFoldersB : d.presetFoldersA).Assign(a ? d.presetFoldersA : d.presetFoldersB);
  (a ? d.presetNamesB : d.presetNamesA).Assign(a ? d.presetNamesA : d.presetNamesB);
}

// ---- .preset files ----

YString& CustomPlugin::GetPresetFolder(YString& path, const YString& sectionId, bool publicSide) {
  // Called only for its exception: an unknown section must not get a folder on disk.
  FindPresetSection(sectionId);
  const YString documents = YFile::GetSpecialFolder(publicSide ? YFile::kPublicDocumentsFolder
                                                               : YFile::kDocumentsFolder);
  if (documents.IsEmpty()) ThrowYException(YString("The documents folder could not be determined."), 0);
  const YXmlItem& root = Descriptor();
  YString company = WithoutSpacesAndControls(root.GetAttributeText(YHashedName("company"), YString()));
  // Also reached when the descriptor's company consists of spaces and controls alone. The product
  // name below keeps its spaces.
  if (company.IsEmpty()) company = YString(kBrandName);
  YString product = root.GetAttributeText(YHashedName("name"), YString());
  if (product.IsEmpty()) product = nameTexts[0];
  path = YFile::CombinePath(YFile::CombinePath(documents, company), product);
  if (!sectionId.IsEmpty()) {
    // Section "eq" gets the subfolder "@eq" within the product's folder. LoadAdjacentPresetFile
    // relies on the '@' to leave section presets out of the whole plug-in's list.
    YString section("@");
    section.Append(sectionId);
    path = YFile::CombinePath(path, section);
  }
  // The public presets are copied only while the user's folder does not exist, so presets deleted
  // later do not come back as long as the folder remains.
  if (!publicSide && !YFile::Exists(path)) {
    try {
      YString factory;
      // The recursion ends after one level, because the public side skips this block. It also
      // creates the public folder, so the copy has a source.
      GetPresetFolder(factory, sectionId, true);
      // Where there is no public documents folder both sides are one folder.
      if (!(factory == path)) {
        YFile::CreatePath(path);
        YFile::CopyRecursive(factory, path);
      }
    } catch (const YException& error) {
      // A failed copy is shown but not passed on; the folder is still created below and the caller
      // gets its path.
      presetui::ErrorBox(nullptr, error.message);
    }
  }
  YFile::CreatePath(path);
  return path;
}

YString& CustomPlugin::GetPresetFilePath(YString& path, const YString& folder,
                                         const YString& presetName, const YString& sectionId) {
  // Folders and names come from states and preset files that travel: neither may lead the
  // file out of the section's root.
  if (!IsSafeFolder(folder) || !IsSafeSegment(presetName)) {
    YString shown = folder;
    shown.Append(YString("/"));
    shown.Append(presetName);
    ThrowYException(YFormatter(YString("The preset \"{0}\" lies outside the presets folder.")).Arg(shown).GetText(), 0);
  }
  YString root;
  GetPresetFolder(root, sectionId, false);
  YString file = presetName;
  file.Append(YString(".preset"));
  path = folder.IsEmpty() ? YFile::CombinePath(root, file)
                          : YFile::CombinePath(YFile::CombinePath(root, folder), file);
  return path;
}

void CustomPlugin::LoadPresetFile(const YString& sectionId) {
  // Takes the preset from the active slot, so callers set the slot's folder and name before
  // calling.
  const YString presetName = CurrentPresetName(sectionId);
  const YString folder = CurrentPresetFolder(sectionId);
  YString path;
  GetPresetFilePath(path, folder, presetName, sectionId);
  YXmlItem document;
  YXmlItem::LoadFromFile(document, path);
  document.flags |= YArchive::PresetMark;
  ApplyPreset(document, sectionId);
  // A section's preset holds no record of other sections, so their names stay as they are.
  if (!sectionId.IsEmpty()) return;
  YGuiDescription& d = *guiDescription;
  const YXmlItem* presets = document.FindSubItem(YString("Presets"));
  YStringArray& folders = d.activeSlot == 0 ? d.presetFoldersA : d.presetFoldersB;
  YStringArray& names = d.activeSlot == 0 ? d.presetNamesA : d.presetNamesB;
  for (int32_t i = 1; i < d.GetPresetTargetCount(); ++i) {
    const YXmlItem* child = presets != nullptr ? presets->FindSubItem(ReducedId(d.presetTargetNames[i])) : nullptr;
    folders[i] = child != nullptr ? child->value.ToString() : YString();
    const YString stored = child != nullptr ? child->GetAttributeText(YHashedName("name"), YString()) : YString();
    // A section missing from the file, or stored without a name, shows "INIT"; a missing one also
    // gets an empty folder.
    names[i] = stored.IsEmpty() ? YString("INIT") : stored;
  }
}

void CustomPlugin::SavePresetFile(const YString& folder, const YString& presetName,
                                  const YString& sectionId) {
  YXmlItem document;
  document.name = YString("preset");
  document.flags |= YArchive::PresetMark;
  StorePreset(document, sectionId);
  YString path;
  // Throws on a folder or name that leads outside the root, before a file is written or the slot's
  // entries change.
  GetPresetFilePath(path, folder, presetName, sectionId);
  YXmlItem::SaveXmlToFile(document, path, false);
  // The slot takes the new folder and name only after the write has returned.
  CurrentPresetFolder(sectionId) = folder;
  CurrentPresetName(sectionId) = presetName;
}

void CustomPlugin::LoadAdjacentPresetFile(int32_t direction, const YString& sectionId) {
  YString root;
  GetPresetFolder(root, sectionId, false);
  YStringArray listed;
  YFileFilters presetFiles;
  presetFiles.Add(YString("Presets"), YString("preset"));
  YFile::GetFileList(false, true, root, root, true, listed, &presetFiles, nullptr);
  YStringArray files;
  for (int32_t i = 0; i < listed.count; ++i) {
    // An '@' anywhere in the listed path excludes it, in a folder or in the file name.
    if (sectionId.IsEmpty() && listed[i].Find(YString("@")) >= 0) continue;
    files.Add(listed[i]);
  }
  if (files.count == 0) return;
  files.SortWith(CompareListed);
  YString current = CurrentPresetName(sectionId);
  current.Append(YString(".preset"));
  const YString folder = CurrentPresetFolder(sectionId);
  if (!folder.IsEmpty()) current = YFile::CombinePath(folder, current);
  // When the current preset is not in the list, the first file is loaded whichever direction was
  // asked for.
  int32_t position = 0;
  for (int32_t i = 0; i < files.count; ++i) {
    if (CompareFoldedTexts(files[i], current) == 0) {
      // Adding the count keeps the remainder from going negative: with 5 files, stepping back from
      // 0 gives (-1 % 5 + 5) % 5 = 4, and stepping on from 4 gives 0.
      position = ((i + direction) % files.count + files.count) % files.count;
      break;
    }
  }
  const YString& chosen = files[position];
  // For "Bass/Deep.preset" the slash is at 4, which gives the folder "Bass" and the name "Deep".
  const int32_t slash = chosen.FindLast(YString("/"), chosen.GetLength() - 1);
  CurrentPresetFolder(sectionId) = slash >= 0 ? chosen.Mid(0, slash) : YString();
  CurrentPresetName(sectionId) = YFile::GetNameWithoutExtension(YFile::GetFileName(chosen));
  LoadPresetFile(sectionId);
}
