// What the presets window's buttons, drags and drops do to the manager's presets tree. Each
// change is made in memory, written back and shown; a change that fails on the way is
// dropped by reading the file again, so the window never shows what the file lacks.
#include <memory>

#include "core/yexception.h"
#include "core/yvariant.h"
#include "gui/controls/ycaptionlistitem.h"
#include "gui/controls/yedit.h"
#include "gui/controls/ylistbox.h"
#include "gui/richtext/yrichtext.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/yeditdialog.h"
#include "gui/window/ymessagebox.h"
#include "io/yxmlescaper.h"
#include "io/yxmlitem.h"
#include "plugin/ypresetable.h"
#include "presets/ypresetbackup.h"
#include "presets/ypresetfoldernode.h"
#include "presets/ypresetlistactions.h"
#include "presets/ypresetmanager.h"
#include "presets/ypresetmerge.h"
#include "presets/ypresetswindow.h"

namespace {

const YHashedName kName("name");
const YHashedName kInfo("info");
const YHashedName kFavourite("Favourite");

void SetTextAttribute(YXmlItem& item, const YHashedName& key, const YString& text) {
  YVariant value;
  value.SetText(text);
  item.SetAttribute(key, value);
}

// before + the name escaped for markup + after, as a rich-text caption: a name holding "<",
// "&" or quotes shows as typed.
YCaptionHandle NamedQuestion(const char* before, const YString& name, const char* after) {
  YXmlEscaper escaper;
  YString markup = YString::ConstructFromAscii(before);
  // Only the name is escaped. The two fixed parts go in as raw markup, which lets a cred tag open
  // in one and close in the other, so neither may carry text a user typed.
  markup.Append(escaper.Escape(name));
  markup.Append(YString::ConstructFromAscii(after));
  YCaptionHandle caption;
  caption.Edit().SetRichTextMarkup(markup);
  return caption;
}

bool Ask(YControl* window, YCaptionHandle question) {
  return QuestionBox(window, std::move(question), false);
}

}  // namespace

// ---- the folder tree's drops ----

YPresetFolderTree::YPresetFolderTree(YControl* host, YPresetsWindow* owner)
    : YTreeView(host, YString("tree")), window(owner) {}

// Finds the tree row a drag points at, or -1 to refuse it. DragOver and Drop both ask here, so a
// drop is judged by the same test as the hover before it.
int32_t YPresetFolderTree::RowForDrag(YControl* source, const YString& text,
                                      YPoint at) const {
  // Only this window's own list may drop here: the preset it carries is its current entry,
  // which means nothing to another manager's window.
  if (window == nullptr || source == nullptr ||
      source != static_cast<YControl*>(window->presetList)) {
    return -1;
  }
  if (text.CompareNoCase(0, YString("preset"), 0, INT32_MAX) != 0) return -1;
  if (GetRowCount() <= 0) return -1;
  return RowAtLocal(at);
}

bool YPresetFolderTree::DragOver(YControl* source, const YString& text, YPoint at) {
  const int32_t row = RowForDrag(source, text, at);
  if (row < 0) return false;
  // Marks the hovered folder as current. The list is not refilled at this point, because Drop
  // still reads the dragged preset from the list's current entry.
  SetCurrentNode(row, false);
  return true;
}

bool YPresetFolderTree::Drop(YControl* source, const YString& text, YPoint at) {
  const int32_t row = RowForDrag(source, text, at);
  if (row < 0) return false;
  window->DropPresetOnFolder(dynamic_cast<YPresetFolderNode*>(GetRow(row)));
  return true;
}

// ---- shared parts ----

YXmlItem* YPresetsWindow::GetSelectedPreset() const {
  return presetList != nullptr ? GetListedPreset(presetList->GetCurrentItem()) : nullptr;
}

YPresetFolderNode* YPresetsWindow::GetCurrentFolder() const {
  return folderTree != nullptr ? dynamic_cast<YPresetFolderNode*>(folderTree->GetCurrent())
                               : nullptr;
}

// Shows the error, then replaces the tree in memory with the file's content. Folder nodes refer to
// elements of the old tree, so they are rebuilt straight after the reload. A second YException is
// only reported and does not leave the handler.
void YPresetsWindow::ErrorEnding(const YString& message) {
  ErrorBox(this, MessageText(message), YString("Error"));
  try {
    manager->ReloadPresets();
    RebuildFolderTree();
  } catch (const YException& again) {
    ErrorBox(this, MessageText(again.message), YString("Error"));
  }
}

// Runs one change and answers a YException with ErrorEnding; other exception types pass through. A
// return inside the change leaves only the change, which is how a cancelled dialog ends without
// saving. After a failure the elements and nodes may have been replaced, so pointers fetched
// before the call must not be used after it.
template <typename Change>
void YPresetsWindow::Guarded(Change change) {
  try {
    change();
  } catch (const YException& error) {
    ErrorEnding(error.message);
  }
}

void YPresetsWindow::RebuildFolderTree() {
  if (folderTree == nullptr) return;
  // The new nodes are built while the old ones are still in place: if Build throws, the unique_ptr
  // frees the half-made tree and rootFolder keeps its value.
  auto top = std::make_unique<YPresetFolderNode>();
  top->Build(manager->tree);
  if (autoOpen) {
    for (YTreeViewItem* child : top->children) child->SetFlag(YTreeViewItem::kOpen, false);
  }
  rootFolder = top.release();
  folderTree->SetRoot(rootFolder, true);
  // FindRow needs the rows of the new tree, so it has to come after RebuildRows. The top folder
  // becomes current whatever was current before.
  folderTree->RebuildRows();
  folderTree->SetCurrentNode(folderTree->FindRow(rootFolder), false);
  Actualise();
}

void YPresetsWindow::SelectPreset(YXmlItem* preset) {
  if (preset == nullptr || folderTree == nullptr || rootFolder == nullptr) return;
  const YXmlItem* folder = preset;
  // Climbs from the preset to the nearest enclosing Directory element: for a preset in Directory B
  // inside Directory A the loop stops at B. With no Directory above, it stops at the outermost
  // element, and if no node stands for that one, the top folder is used.
  while (folder->parent != nullptr &&
         folder->name.CompareNoCase(0, YString("Directory"), 0, INT32_MAX) != 0) {
    folder = folder->parent;
  }
  YPresetFolderNode* node = rootFolder->FindByElement(folder);
  if (node == nullptr) node = rootFolder;
  // This comes before the rebuild so that a node under a closed folder gets a row, which FindRow
  // then needs.
  folderTree->EnsureNodeVisible(node);
  folderTree->RebuildRows();
  folderTree->SetCurrentNode(folderTree->FindRow(node), false);
  Actualise();
  int32_t row = 0;
  while (row < presetList->GetCount() && GetListedPreset(row) != preset) ++row;
  presetList->SetCurrentItem(row, false);
  ShowPresetInfo();
}

// Restores the state in two passes, because the list's content depends on the current folder. The
// first pass leaves the list out and restores the tree, Actualise then fills the list for that
// folder, and the second pass restores the list with the tree left out. In a single pass the
// list's state could be applied before its entries exist.
void YPresetsWindow::LoadWindowState(const YXmlItem& state) {
  presetList->flags.enableSaveState = 0;
  YWindowControl::LoadWindowState(state);
  presetList->flags.enableSaveState = 1;
  Actualise();
  folderTree->flags.enableSaveState = 0;
  YWindowControl::LoadWindowState(state);
  folderTree->flags.enableSaveState = 1;
  // A preset waiting to be shown wins over the restored selection. The field is cleared before the
  // call, so the request is served once.
  if (pendingPreset != nullptr) {
    YXmlItem* preset = pendingPreset;
    pendingPreset = nullptr;
    SelectPreset(preset);
  }
}

void YPresetsWindow::UpdateGeometry() {
  YWindowControl::UpdateGeometry();
  Actualise();
}

// ---- folder actions ----

void YPresetsWindow::OnAddFolder(YControlPositionArgs*) {
  YPresetFolderNode* folder = GetCurrentFolder();
  if (folder == nullptr) return;
  Guarded([&] {
    YString text("New folder ");
    if (!EditDialog(this, YString("Enter the name of the new folder"), text)) return;
    YPresetFolderNode* added = AddPresetFolder(*folder, text);
    // Saving comes before the display steps: if it throws, they are skipped and Guarded drops the
    // new folder by reloading.
    manager->SavePresetsFile();
    folderTree->RebuildRows();
    folderTree->SetCurrentNode(folderTree->FindRow(added), false);
    Actualise();
  });
}

void YPresetsWindow::OnRenameFolder(YControlPositionArgs*) {
  YPresetFolderNode* folder = GetCurrentFolder();
  if (folder == nullptr) return;
  Guarded([&] {
    YString text = folder->name;
    if (!EditDialog(this, YString("Enter the new name of the folder"), text)) return;
    RenamePresetFolder(*folder, text);
    manager->SavePresetsFile();
    folderTree->RebuildRows();
    Actualise();
  });
}

void YPresetsWindow::OnDeleteFolder(YControlPositionArgs*) {
  YPresetFolderNode* folder = GetCurrentFolder();
  // The top folder has no parent and is refused, so a deletion leaves a folder above to make
  // current.
  if (folder == nullptr || folder->parent == nullptr) return;
  Guarded([&] {
    if (!Ask(this, NamedQuestion("Are you sure you want to delete the selected folder <cred>",
                                 folder->name,
                                 "</cred> including all its presets and sub-folders?"))) {
      return;
    }
    YPresetFolderNode* above = DeletePresetFolder(*folder);
    manager->SavePresetsFile();
    folderTree->RebuildRows();
    folderTree->SetCurrentNode(folderTree->FindRow(above), false);
    Actualise();
  });
}

void YPresetsWindow::OnAuthors(YControlPositionArgs*) {
  YPresetFolderNode* folder = GetCurrentFolder();
  if (folder == nullptr || folder->element == nullptr) return;
  // A report changes nothing in the tree, so a failure here is only shown, without the reload
  // Guarded would bring.
  try {
    const YString report = MakeAuthorsReport(*folder->element);
    YWindowSystem* windows = GetSystem() != nullptr ? GetSystem() : GetWindowSystem();
    if (windows != nullptr) windows->SetClipboardText(report);
    InformationBox(this, MessageText(report), YString("Information"));
  } catch (const YException& error) {
    ErrorBox(this, MessageText(error.message), YString("Error"));
  }
}

void YPresetsWindow::OnExport(YControlPositionArgs*) {
  YPresetFolderNode* folder = GetCurrentFolder();
  if (folder == nullptr || folder->element == nullptr) return;
  OnExportPresets(this, *folder->element);
}

void YPresetsWindow::OnImport(YControlPositionArgs*) {
  YPresetFolderNode* folder = GetCurrentFolder();
  if (folder == nullptr || folder->element == nullptr) return;
  OnImportPresets(this, *manager, *folder->element);
  // The tree is rebuilt however the import ended, as nodes made before it may no longer match the
  // elements. The folder pointer must not be used after this, and the top folder is current again.
  Guarded([&] { RebuildFolderTree(); });
}

void YPresetsWindow::OnImportAll(YControlPositionArgs*) {
  YPresetFolderNode* folder = GetCurrentFolder();
  if (folder == nullptr || folder->element == nullptr) return;
  OnImportAllPresets(this, *manager, *folder->element);
  Guarded([&] { RebuildFolderTree(); });
}

void YPresetsWindow::OnBackup(YEventArgs*) { OnBackupPresets(this); }

void YPresetsWindow::OnRestore(YEventArgs*) {
  OnRestorePresets(this, *manager);
  Guarded([&] { RebuildFolderTree(); });
}

// ---- preset actions ----

void YPresetsWindow::OnSubmitPreset(YControlPositionArgs*) {
  if (GetSelectedPreset() == nullptr) return;
  Guarded([&] { RebuildFolderTree(); });
}

void YPresetsWindow::OnDownloadPresets(YControlPositionArgs*) {
  Guarded([&] { RebuildFolderTree(); });
}

// Appends an empty element, lets the target write its settings into it and keeps it only if the
// target accepts. A refusal or a throw deletes the element, so no unfinished preset stays behind.
void YPresetsWindow::AddPresetToFolder(bool random) {
  YPresetFolderNode* folder = GetCurrentFolder();
  if (folder == nullptr || folder->element == nullptr || manager->target == nullptr) return;
  Guarded([&] {
    YXmlItem* selected = GetSelectedPreset();
    const YString proposed =
        random || selected == nullptr ? YString() : selected->GetAttributeText(kName, YString());
    YXmlItem* element = folder->element->AppendSubItem(YString("preset"));
    // Bit 0 of the tree's flags is set just while the target writes and is cleared on both ways
    // out, the throwing one included.
    manager->tree.flags |= 1;
    bool accepted = false;
    try {
      accepted = manager->target->SavePreset(*element, presetList->GetCount(), this, random,
                                             proposed);
    } catch (...) {
      manager->tree.flags &= static_cast<uint8_t>(~1);
      // Deleted here rather than left to the reload, because Guarded catches only YException and
      // another exception would leave the element in the tree.
      element->Delete();
      throw;
    }
    manager->tree.flags &= static_cast<uint8_t>(~1);
    if (!accepted) {
      element->Delete();
      return;
    }
    if (random) SetTextAttribute(*element, kName, MakeRandomPresetName());
    manager->SavePresetsFile();
    SetCurrentPreset(*element);
    CloseWindow(2);
  });
}

void YPresetsWindow::OnAddPreset(YControlPositionArgs*) { AddPresetToFolder(false); }

void YPresetsWindow::OnAddRandomPreset(YControlPositionArgs*) { AddPresetToFolder(true); }

void YPresetsWindow::OnRandomRename(YControlPositionArgs*) {
  YXmlItem* preset = GetSelectedPreset();
  if (preset == nullptr) return;
  Guarded([&] {
    SetTextAttribute(*preset, kName, MakeRandomPresetName());
    manager->SavePresetsFile();
    Actualise();
  });
}

void YPresetsWindow::OnRenamePreset(YControlPositionArgs*) {
  YXmlItem* preset = GetSelectedPreset();
  if (preset == nullptr) return;
  Guarded([&] {
    YString text = preset->GetAttributeText(kName, YString());
    YString info = preset->GetAttributeText(kInfo, YString());
    if (!EditDialogWithInfo(this, YString("Rename preset"), text, YString("Information"), info)) {
      return;
    }
    SetTextAttribute(*preset, kName, text);
    // An emptied information field keeps the old text: clearing it is Edit's job.
    if (!info.IsEmpty()) SetTextAttribute(*preset, kInfo, info);
    manager->SavePresetsFile();
    Actualise();
  });
}

void YPresetsWindow::OnEditInformation(YEventArgs*) {
  YXmlItem* preset = GetSelectedPreset();
  if (preset == nullptr) return;
  Guarded([&] {
    YString info = preset->GetAttributeText(kInfo, YString());
    if (!EditDialogMultiLine(this, YString("Edit preset information"), info)) return;
    SetTextAttribute(*preset, kInfo, info);
    manager->SavePresetsFile();
    Actualise();
  });
}

void YPresetsWindow::OnReplacePreset(YControlPositionArgs*) {
  YXmlItem* preset = GetSelectedPreset();
  if (preset == nullptr || manager->target == nullptr) return;
  Guarded([&] {
    const YString presetName = preset->GetAttributeText(kName, YString());
    const bool asked =
        named ? Ask(this, NamedQuestion("Are you sure you want to replace the selected preset <cred>",
                                        presetName, "</cred> ?"))
              : Ask(this, MessageText(YString("Are you sure you want to replace the selected preset?")));
    if (!asked) return;
    // The mark and the information are read before the copy below, which overwrites the preset's
    // content.
    const bool favourite = preset->HasAttribute(kFavourite);
    const YString info = preset->GetAttributeText(kInfo, YString());
    // The settings go into a fresh element first, so a target that throws leaves the
    // preset as it was rather than emptied.
    YXmlItem* fresh = preset->parent->AppendSubItem(preset->name);
    manager->tree.flags |= 1;
    try {
      manager->target->SavePreset(*fresh, presetList->GetCount(), this, true, YString());
    } catch (...) {
      manager->tree.flags &= static_cast<uint8_t>(~1);
      fresh->Delete();
      throw;
    }
    manager->tree.flags &= static_cast<uint8_t>(~1);
    *preset = *fresh;
    // The preset takes over the content but keeps its address, so list entries that point at it
    // stay valid; the helper element is then no longer needed.
    fresh->Delete();
    // With names in use, the old name and information are put back over what the target wrote;
    // without them the target's own values stay.
    if (named) {
      SetTextAttribute(*preset, kName, presetName);
      SetTextAttribute(*preset, kInfo, info);
    }
    if (favourite) ToggleFavourite(*preset);
    manager->SavePresetsFile();
    SetCurrentPreset(*preset);
    CloseWindow(2);
  });
}

void YPresetsWindow::OnDeletePreset(YControlPositionArgs*) {
  YXmlItem* preset = GetSelectedPreset();
  if (GetCurrentFolder() == nullptr || preset == nullptr) return;
  Guarded([&] {
    const bool asked =
        named ? Ask(this, NamedQuestion("Are you sure you want to delete the selected preset <cred>",
                                        preset->GetAttributeText(kName, YString()), "</cred> ?"))
              : Ask(this, MessageText(YString("Are you sure you want to delete the selected preset?")));
    if (!asked) return;
    // The list's entries point at the element: they go before it does.
    presetList->SetSource(new YPointerListSource(true), true);
    preset->Delete();
    manager->SavePresetsFile();
    Actualise();
  });
}

void YPresetsWindow::OnSortPresets(YControlPositionArgs*) {
  YPresetFolderNode* folder = GetCurrentFolder();
  if (folder == nullptr || folder->element == nullptr) return;
  Guarded([&] {
    // The elements themselves are reordered, not just the rows shown, so saving makes the new
    // order lasting.
    SortSubItemsByPresetName(*folder->element);
    manager->SavePresetsFile();
    Actualise();
  });
}

void YPresetsWindow::OnPresetMoved(YListDragArgs* args) {
  YPresetFolderNode* folder = GetCurrentFolder();
  if (folder == nullptr || folder->element == nullptr || args == nullptr) {
    // The list already shows the entry in its new row, so a refill is needed to bring back the
    // tree's order when the move can't be carried out.
    Actualise();
    return;
  }
  Guarded([&] {
    // The list has moved the dragged entry to the target row already; the preset above it
    // there is the one it now follows (none on the first row).
    const int32_t row = args->target;
    // With A, B, C listed and C dragged to row 1, the list now reads A, C, B: row 1 gives C as the
    // dragged preset and row 0 gives A as the one to follow. For row 0 the lookup is made with -1.
    YXmlItem* dragged = GetListedPreset(row);
    if (PlacePresetAfter(*folder->element, dragged, GetListedPreset(row - 1))) {
      manager->SavePresetsFile();
    }
    Actualise();
  });
}

// Moves the list's current preset into the folder the drag ended on. The leading :: on the inner
// call picks the free function, since the plain name would find this member. When that function
// returns false, nothing is saved or refilled.
void YPresetsWindow::DropPresetOnFolder(YPresetFolderNode* node) {
  YXmlItem* preset = GetSelectedPreset();
  if (node == nullptr || node->element == nullptr || preset == nullptr) return;
  Guarded([&] {
    // The list's entries point at the element; they are refilled from the new place.
    if (!::DropPresetOnFolder(manager->tree, preset, node->element)) return;
    manager->SavePresetsFile();
    Actualise();
  });
}
