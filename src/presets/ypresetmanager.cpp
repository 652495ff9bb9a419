// The preset manager's operations: binding, stepping, random presets, applying, replacing,
// creating and adding presets, and the quick menu.
#include "presets/ypresetmanager.h"

#include <vector>

#include "core/yexception.h"
#include "core/yfold.h"
#include "core/yrandom.h"
#include "core/yvariant.h"
#include "io/yarchive.h"
#include "plugin/ycaption.h"
#include "plugin/ypresetable.h"
#include "presets/ypresetmerge.h"
#include "presets/ypresetui.h"

namespace {

// 1 January 1980, 00:00 UTC, in seconds since 1970.
constexpr int64_t k1980 = 315532800;

bool IsPreset(const YXmlItem& item) { return CompareFoldedTexts(item.name, YString("preset")) == 0; }

}  // namespace

YPresetManager::YPresetManager() : fileTime(k1980), defaultCaption("Presets") {}

// The window was created with a reference to this manager, so it may not outlive it.
YPresetManager::~YPresetManager() { DeletePresetsWindow(); }

void YPresetManager::DeletePresetsWindow() {
  // The member is cleared before the window is destroyed, so a call to ForgetPresetsWindow or a
  // second delete during the destruction finds nothing left to do.
  YPresetsWindow* window = presetsWindow;
  presetsWindow = nullptr;
  if (window != nullptr) presetui::DestroyPresetsWindow(window);
}

void YPresetManager::ForgetPresetsWindow(YPresetsWindow* window) {
  // A window that is no longer the current one must not clear the pointer to its successor.
  if (window != nullptr && window == presetsWindow) presetsWindow = nullptr;
}

void YPresetManager::SetTarget(YPresetable* newTarget, const YString& newName, YControl* newOwner,
                               const YString& newPath) {
  // Target and owner are renewed on every call, but the cached tree and the window survive when
  // name and path differ at most in case.
  target = newTarget;
  owner = newOwner;
  if (CompareFoldedTexts(newName, name) == 0 && CompareFoldedTexts(newPath, path) == 0) return;
  tree.Clear();
  tree.name = YString();
  name = newName;
  path = newPath;
  DeletePresetsWindow();
}

void YPresetManager::FireLoaded() {
  YEventArgs args{nullptr, owner, nullptr};
  PresetLoaded.ExecuteImmediately(&args);
  if (owner != nullptr) presetui::RestyleControl(owner);
}

// The id stored here is what StepPreset, LoadRandomPreset and ReplacePreset later use to recognise
// the current preset; the name feeds the button caption. The preset must still belong to the list
// it was collected in.
void YPresetManager::MarkCurrent(const YXmlItem& preset, const YPresetList& list) {
  current.id = GetPresetPath(preset, list);
  current.name = preset.GetAttributeText(YHashedName("name"), YString());
}

bool YPresetManager::StepPreset(YControl* window, int32_t offset) {
  if (!IsBound()) return false;
  LoadPresets();
  YPresetList list;
  CollectPresets(tree, list, true);
  const int32_t count = list.count;
  if (count == 0) return false;
  // The sum is 64 bits wide, so a large offset cannot overflow it.
  int64_t i = int64_t{FindPresetIndex(tree, list, current.id)} + offset;
  if (i < 0) {
    // Adding a multiple of count keeps the remainder while making the index positive. With 5
    // presets, one step back from index 0 gives -1 + 500 = 499, and 499 % 5 = 4, the last one. A
    // step too far back for that ends at the first preset.
    i += int64_t{100} * count;
    if (i <= 0) i = 0;
  }
  YXmlItem* preset = list[static_cast<int32_t>(i % count)];
  // The result is ignored on purpose of the flow: the preset becomes current even when the target
  // refuses it, so the next step moves on from there.
  ApplyPreset(*preset, window);
  MarkCurrent(*preset, list);
  UpdateButtons();
  DeletePresetsWindow();
  return true;
}

bool YPresetManager::LoadRandomPreset(YControl* window) {
  if (!IsBound()) return false;
  LoadPresets();
  YPresetList list;
  CollectPresets(tree, list, true);
  const int32_t count = list.count;
  if (count == 0) return false;
  int32_t index = 0;
  // Up to ten draws try to avoid the current preset. With a single preset each draw finds the same
  // one, which is then applied again; with two, an even draw repeats the current one about once in
  // 1024 times.
  for (int32_t draw = 0; draw < 10; ++draw) {
    index = static_cast<int32_t>(YRandom::Next() % static_cast<uint32_t>(count));
    if (CompareFoldedTexts(GetPresetPath(*list[index], list), current.id) != 0) break;
  }
  YXmlItem* preset = list[index];
  ApplyPreset(*preset, window);
  MarkCurrent(*preset, list);
  UpdateButtons();
  // The sender is the manager here, while PresetLoaded names the owner. This event follows even
  // when ApplyPreset returned false.
  YEventArgs args{nullptr, this, nullptr};
  RandomPresetLoaded.ExecuteImmediately(&args);
  DeletePresetsWindow();
  return true;
}

// The target gets either the preset element itself or a decoded temporary, and the root of
// whichever tree that is carries PresetMark during the call. PresetLoaded fires only after a
// successful load.
bool YPresetManager::ApplyPreset(YXmlItem& preset, YControl* window) {
  if (!IsBound() || target == nullptr) return false;
  YXmlItem decoded;
  const bool packed = preset.HasAttribute(YHashedName("compressed"));
  YXmlItem* settings = &preset;
  YXmlItem* root = &tree;
  if (packed) {
    // Decoded settings form a tree of their own, so the shared attributes are copied over from the
    // preset and the mark goes on that tree's root.
    UnpackPresetSettings(preset, decoded);
    CopySharedAttributes(preset, decoded);
    settings = &decoded;
    root = &decoded;
  } else {
    while (root->parent != nullptr) root = root->parent;
  }
  root->flags |= YArchive::PresetMark;
  bool result = false;
  // A YException from the target counts as a failed load, so the mark is still taken off below.
  try {
    result = target->LoadPreset(*settings, window);
  } catch (const YException&) {
    result = false;
  }
  // For an unpacked preset this root can be the cached tree itself, which is why the mark is put
  // back right after.
  root->flags &= static_cast<uint8_t>(~YArchive::PresetMark);
  // The cached file tree always carries the mark.
  tree.flags |= YArchive::PresetMark;
  if (result) FireLoaded();
  return result;
}

bool YPresetManager::ReplacePreset(YControl* window) {
  if (!IsBound() || target == nullptr) return false;
  LoadPresets();
  YPresetList list;
  CollectPresets(tree, list, false);
  if (list.count == 0) return false;
  // The index and the list are taken before the fresh element is appended, so it cannot be counted
  // or found among the presets.
  const int32_t index = FindPresetIndex(tree, list, current.id);
  if (index < 0) ThrowYException(YString("No preset is selected."), 0);
  YXmlItem& preset = *list[index];
  // The settings go into a fresh element beside the preset first: a target that declines
  // or throws must leave the preset as it was, not emptied.
  YXmlItem* fresh = preset.parent->AppendSubItem(preset.name);
  // The old attributes come along so that those the target does not write, such as a favourite
  // mark, are kept. The "compressed" one is dropped because the new settings are saved unpacked.
  fresh->attributes.Assign(preset.attributes);
  fresh->RemoveAttribute(YHashedName("compressed"));
  // On false the fresh element is already deleted and must not be touched again.
  if (!SaveOrDrop(*fresh, list.count, window, true, YString())) return false;
  // The contents are assigned into the existing element, which keeps its address. The fresh copy
  // has to go before the file is written, or the preset would be saved twice.
  preset = *fresh;
  fresh->Delete();
  SavePresetsFile();
  return true;
}

// Returns the last part of the name whether or not the target agreed to save, so the result does
// not tell success. Without splitPath the whole name is used as it stands, slashes included, and
// the preset goes to the top of the tree.
YString YPresetManager::CreatePreset(YControl* window, const YString& presetName, bool splitPath,
                                     bool save) {
  if (!IsBound() || target == nullptr) return presetName;
  LoadPresets();
  YXmlItem* parent = &tree;
  YString last = presetName;
  if (splitPath) {
    YStringArray fields;
    presetName.Split(u'/', fields, YString());
    if (fields.count == 0) ThrowYException(YString("Cannot create a preset without any name."), 0);
    // The last field is the preset, those before it are folders. "Bass/Deep/Sub" finds or creates
    // "Bass", then "Deep" inside it, and leaves "Sub" as the name.
    for (int32_t i = 0; i + 1 < fields.count; ++i) {
      YXmlItem* next = nullptr;
      for (YXmlItem* c = parent->subItems.first; c != nullptr; c = c->next) {
        if (CompareFoldedTexts(c->name, YString("Directory")) == 0 &&
            CompareFoldedTexts(c->GetAttributeText(YHashedName("Name"), YString()), fields[i]) == 0) {
          next = c;
          break;
        }
      }
      if (next == nullptr) {
        next = parent->AppendSubItem(YString("Directory"));
        YVariant folderName;
        folderName.SetText(fields[i]);
        next->SetAttribute(YHashedName("Name"), folderName);
      }
      parent = next;
    }
    last = fields[fields.count - 1];
  }
  YXmlItem* element = SaveNewPreset(*parent, window, true, last);
  if (element == nullptr) return last;
  // The name is set after the target has saved, so it replaces any name the target wrote.
  YVariant text;
  text.SetText(last);
  element->SetAttribute(YHashedName("name"), text);
  // Without save the new preset exists only in the cached tree until something writes the file.
  if (save) SavePresetsFile();
  return last;
}

void YPresetManager::AddPreset(YControl* window, const YString& presetName) {
  if (!IsBound() || target == nullptr) return;
  LoadPresets();
  // Here the target is allowed to prompt, and the name is only passed to it, not set afterwards as
  // CreatePreset does.
  if (SaveNewPreset(tree, window, false, presetName) != nullptr) SavePresetsFile();
}

// Calls the target and guarantees that a refused element does not stay in the tree. After false or
// an exception the element is deleted, so callers may use it only on true. Exceptions of every
// type are passed on after the cleanup.
bool YPresetManager::SaveOrDrop(YXmlItem& element, int32_t number, YControl* window, bool skipPrompt,
                                const YString& presetName) {
  bool ok = false;
  try {
    ok = target->SavePreset(element, number, window, skipPrompt, presetName);
  } catch (...) {
    element.Delete();
    throw;
  }
  // A declined preset leaves nothing behind, not even a partly written element.
  if (!ok) element.Delete();
  return ok;
}

YXmlItem* YPresetManager::SaveNewPreset(YXmlItem& parent, YControl* window, bool skipPrompt,
                                        const YString& presetName) {
  YXmlItem* element = parent.AppendSubItem(YString("preset"));
  return SaveOrDrop(*element, 0, window, skipPrompt, presetName) ? element : nullptr;
}

// The index counts only the presets directly under the root, skipping folders: with a folder, P1
// and P2, index 1 is P2. A negative index or one past the end throws.
YXmlItem& YPresetManager::FindRootPreset(int32_t index) {
  int32_t n = 0;
  for (YXmlItem* c = tree.subItems.first; c != nullptr; c = c->next) {
    if (!IsPreset(*c)) continue;
    if (n == index) return *c;
    ++n;
  }
  ThrowYException(YString("Preset hasn't been found."), 0);
}

int32_t YPresetManager::ShowPresetMenu(YControl* window) {
  if (!IsBound()) return 0;
  LoadPresets();
  std::vector<YPresetMenuItem> items;
  // At most 100 presets are shown, so their ids run from 0 to 99 and stay clear of the two command
  // ids below.
  for (YXmlItem* c = tree.subItems.first; c != nullptr && items.size() < 100; c = c->next) {
    if (!IsPreset(*c)) continue;
    YCaptionHandle caption;
    if (target != nullptr) {
      if (target->WantsDecodedCaption() && c->HasAttribute(YHashedName("compressed"))) {
        YXmlItem decoded;
        UnpackPresetSettings(*c, decoded);
        target->GetPresetCaption(decoded, caption);
      } else {
        // The result is not checked: a preset without a caption still gets a row, because the row
        // ids must match the counting in FindRootPreset.
        target->GetPresetCaption(*c, caption);
      }
    }
    YString text;
    YSharedCaption::GetText(caption, text);
    items.push_back({text, static_cast<int32_t>(items.size()), -1, YString()});
  }
  items.push_back({YString("Add"), 100000, 12, YString("Creates a new preset using current settings.")});
  items.push_back({YString("Presets"), 100001, 111, YString("Displays a full presets window.")});
  const int32_t chosen =
      presetui::RunMenu(window, items.data(), static_cast<int32_t>(items.size()));
  if (chosen < 0) return 0;
  if (chosen < 100000) {
    ApplyPreset(FindRootPreset(chosen), window);
    return 0;
  }
  if (chosen == 100000) {
    AddPreset(window, YString());
    return 0;
  }
  // Only the presets command gives 1, which tells OnPresetsClick to open the window; other choices
  // were handled above.
  return chosen == 100001 ? 1 : 0;
}

void YPresetManager::GetPresetSettings(int32_t index, YXmlItem& settings) {
  YXmlItem& preset = FindRootPreset(index);
  // Packed presets are decoded and given their shared attributes as in ApplyPreset; others are
  // assigned whole.
  if (preset.HasAttribute(YHashedName("compressed"))) {
    UnpackPresetSettings(preset, settings);
    CopySharedAttributes(preset, settings);
    return;
  }
  settings = preset;
}

// ---- the bar's buttons and the presets window ----

void YPresetManager::UpdateButtons() {
  if (presetsButton == nullptr || !showsName) return;
  presetui::SetButtonCaption(presetsButton, current.name.IsEmpty() ? defaultCaption : current.name, 111);
  const bool bound = IsBound();
  presetui::EnableButton(presetsButton, bound);
  // The presets button was handled above and may also be in this array, so it is passed over.
  for (int32_t i = 0; i < buttons.count; ++i) {
    if (buttons[i] != presetsButton) presetui::EnableButton(buttons[i], bound);
  }
}

// Only the pointers are dropped, the controls are not destroyed. Afterwards UpdateButtons does
// nothing until a presets button is set again.
void YPresetManager::ForgetButtons() {
  presetsButton = nullptr;
  buttons.count = 0;
}

YCaptionButton* YPresetManager::AddRandomButton(YControl* host, bool withText, bool connect) {
  YPresetButtonRequest request;
  request.name = YString("Random");
  if (withText) {
    request.text = YString("Random");
  } else {
    request.icon = 112;
  }
  request.order = 166;
  request.helpText =
      YString("<name><img icon=randomize> Random</name> button generates random settings using the existing presets.");
  YCaptionButton* button = presetui::AddCaptionButton(host, request);
  if (button == nullptr) return nullptr;
  buttons.Add(button);
  // Without connect the button is still tracked and enabled with the others, but its click is left
  // to the caller.
  if (connect) {
    if (YEvent<YEventArgs>* click = presetui::GetClickEvent(button)) {
      click->AddHandler(this, &YPresetManager::OnRandomizeClick);
    }
  }
  return button;
}

void YPresetManager::ShowPresetsWindow(YControl* parent, bool popup) {
  // A window that is showing is closed instead, so the same call works as a toggle.
  if (presetsWindow != nullptr && presetui::IsPresetsWindowShown(presetsWindow)) {
    DeletePresetsWindow();
    return;
  }
  YPresetsWindow* made = presetui::CreatePresetsWindow(*this, parent);
  // The old window is deleted before the member is assigned; the other way round this call would
  // destroy the new one.
  DeletePresetsWindow();
  presetsWindow = made;
  if (made != nullptr) presetui::ShowPresetsWindow(made, parent, popup);
}

namespace {

// The cast is unchecked, so these handlers may be connected only to events whose sender is a
// control.
YControl* SenderWindow(const YEventArgs* args) {
  return args != nullptr ? static_cast<YControl*>(args->sender) : nullptr;
}

}  // namespace

void YPresetManager::OnPresetsClick(YEventArgs* args) {
  YControl* window = SenderWindow(args);
  if (ShowPresetMenu(window) == 1) ShowPresetsWindow(window, false);
}

void YPresetManager::OnPreviousClick(YEventArgs* args) { StepPreset(SenderWindow(args), -1); }

void YPresetManager::OnNextClick(YEventArgs* args) { StepPreset(SenderWindow(args), 1); }

void YPresetManager::OnRandomPresetClick(YEventArgs* args) { LoadRandomPreset(SenderWindow(args)); }

void YPresetManager::OnSaveClick(YEventArgs* args) { ReplacePreset(SenderWindow(args)); }

void YPresetManager::OnCreateClick(YEventArgs* args) {
  if (!IsBound()) return;
  YControl* window = SenderWindow(args);
  try {
    // The random name is not split, so a slash in it creates no folders. Errors raised while
    // saving end in a message box here instead of leaving the handler.
    CreatePreset(window, MakeRandomPresetName(), false, true);
  } catch (const YException& error) {
    presetui::ErrorBox(window, error.message);
  }
}

void YPresetManager::OnRandomizeClick(YEventArgs*) { Randomize(); }
