/*
 * Creates the controls of the presets window and keeps them in step with the manager's presets
 * tree. The constructor loads the presets, builds the folder nodes, then adds the tree, the list
 * and, for named presets, the search and information fields, wiring their events to the handlers
 * below. Selecting a folder, typing a search or flipping Show or Sort leads to Actualise, which
 * fills a new list source and then refreshes folder captions, button states and the information
 * text. Loading runs the other way: GetListedPreset turns a row into its preset element, the
 * manager applies it, and SetCurrentPreset records it. Controls that exist only for named presets
 * or in design mode stay null otherwise, so code shared by both cases tests for null first.
 */
#include "presets/ypresetswindow.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "core/yexception.h"
#include "core/yrandom.h"
#include "core/ytextfilter.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ycaptionlistitem.h"
#include "gui/controls/ydialogbuttons.h"
#include "gui/controls/yedit.h"
#include "gui/controls/ylistbox.h"
#include "gui/controls/ysplitter.h"
#include "gui/controls/ytreeview.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/yinformationwindow.h"
#include "gui/window/ymessagebox.h"
#include "io/yxmlitem.h"
#include "presets/ypresetfoldernode.h"
#include "presets/ypresetlistactions.h"
#include "presets/ypresetlistfill.h"
#include "presets/ypresetmanager.h"

namespace {

// Puts the manager's name into the window name, so windows of differently named managers stay
// apart: a manager called "Synth" gives "Presets_Synth".
YString WindowName(const YPresetManager& manager) {
  YString name("Presets_");
  name.Append(manager.name);
  return name;
}

// A folder count from which the tree starts with its top level closed and opens the branch
// of the selected folder by itself.
constexpr int32_t kAutoOpenFolders = 20;

using ButtonAction = void (YPresetsWindow::*)(YControlPositionArgs*);

// A text button in a bottom row of parent whose click runs action on window.
YButton* AddRowButton(YControl* parent, YSideLayout* row, const char* name, const char* text,
                      YPresetsWindow* window = nullptr, ButtonAction action = nullptr) {
  auto* button = new YButton(parent, YString::ConstructFromAscii(name),
                             YCaptionHandle(YString::ConstructFromAscii(text), 0));
  row->AddControlDefault(button);
  // The click is wired only when both window and action are given; with either one left at its
  // default the button is made and placed but does nothing here.
  if (window != nullptr && action != nullptr) button->buttonClickEvent.AddHandler(window, action);
  return button;
}

// An icon of 0 means a caption of text alone, and an empty text with a positive icon gives a
// button that shows just the icon. Both forms are used in the constructor.
YCaptionHandle IconCaption(int32_t icon, const char* text) {
  YCaptionHandle caption(YString::ConstructFromAscii(text), 0);
  if (icon > 0) caption.Edit().SetStandardIcon(icon);
  return caption;
}

// Accepts null because the rename and sort buttons are made only in some modes; callers can pass
// each button field without testing it.
void Enable(YButton* button, bool enabled) {
  if (button != nullptr) button->SetEnabled(enabled);
}

// Clears the open mark of the direct children only. The top item itself and everything deeper keep
// their marks, so a reopened branch looks as it did before.
void CloseTopLevel(YTreeViewItem& top) {
  for (YTreeViewItem* child : top.children) child->SetFlag(YTreeViewItem::kOpen, false);
}

}  // namespace

// The order of the steps matters: the presets are loaded first, the folder nodes and mode flags
// are derived from them, and only then are controls made, since named and autoOpen decide which
// controls exist and how the tree starts.
YPresetsWindow::YPresetsWindow(YPresetManager& presetManager, YControl* opener)
    : YWindowControl(nullptr, WindowName(presetManager)), manager(&presetManager) {
  controlType = kControlWindow;
  const YString title =
      presetManager.defaultCaption.IsEmpty() ? YString("Presets") : presetManager.defaultCaption;
  // The window starts at 1 by 1 because its real size is not known yet; SizeDialogFromContent sets
  // it near the end, when all controls are in place.
  ycontrolwindow::CreateWindow(this, DialogOwnerWindow(opener), title, 1, YPoint{}, YExtent{1, 1},
                               false);
  // Must come before anything that reads manager->tree: the folder nodes, the named flag and the
  // folder count below are all taken from the loaded tree.
  manager->LoadPresets();
  SetHelp(YString("<name>Preset management window</name> provides management for your presets."));

  // Built before any control so that a folder without "Name" leaves no half-made window
  // behind the exception.
  auto top = std::make_unique<YPresetFolderNode>();
  top->Build(manager->tree);
  named = HasNamedPresets(manager->tree);
  // The limit is inclusive: 19 folders start with auto-open off, 20 start with it on. The user can
  // change it later through the Auto-open switch.
  autoOpen = CountPresetFolders(manager->tree) >= kAutoOpenFolders;

  splitter = new YSplitter(this, YString("splitter"), false);
  // Two columns in one row: cell (0, 0) takes the folder tree and cell (1, 0) the preset list once
  // both are filled.
  splitter->SetCellCount(2, 1);
  SetClientControl(splitter);

  auto* backup = new YCaptionButton(YString("Backup"), IconCaption(0, "Backup"), false);
  backup->helpText = YString(
      "<name>Backup</name> button lets you backup presets for all Yorvane software into a single "
      "file.");
  backup->ClickEvent.AddHandler(this, &YPresetsWindow::OnBackup);
  // Backup and Restore are parts of the window itself, not of the tree or the list, because they
  // act on more than the selected folder or preset.
  AddPart(backup);
  auto* restore =
      new YCaptionButton(YString("Restore"), IconCaption(0, "Restore from backup"), false);
  restore->helpText = YString(
      "<name>Restore from backup</name> button lets you restore presets for all Yorvane software "
      "from a single file created by the <reference>Backup</reference> button.");
  restore->ClickEvent.AddHandler(this, &YPresetsWindow::OnRestore);
  AddPart(restore);

  folderTree = new YPresetFolderTree(splitter, this);
  folderTree->SetCaption(YString("Folders"), 1);
  folderTree->layoutRatio.x = 1;
  // As tall as the list beside it, wide enough for nested folder names.
  folderTree->minimalClientSize = {200, 300};
  folderTree->SetHelp(
      YString("<name>Folders tree</name> lets you organize your presets into any number of "
              "folders. The buttons "
              "for folder management are at the bottom of the window. The folders are records in "
              "the preset "
              "database, not files and folders on your disk."));
  // With kOwnsRoot the tree takes over the root node, which is why the unique_ptr gives it up just
  // before SetRoot. With kShowRoot the root has a row of its own, so the user can select it and
  // list its presets.
  folderTree->treeOptions = YTreeView::kOwnsRoot | YTreeView::kShowRoot;
  if (autoOpen) {
    folderTree->treeOptions |= YTreeView::kExpandOnSelect;
    // Done while the nodes are still outside the tree, so the first rows are built with the
    // branches already closed and no rebuild is needed.
    CloseTopLevel(*top);
  }
  // Until here the unique_ptr frees the nodes if an earlier step throws. Afterwards rootFolder is
  // a borrowed pointer, used to recognise the root in Actualise and as the fallback when no folder
  // is current.
  rootFolder = top.release();
  folderTree->SetRoot(rootFolder, true);
  folderTree->selectEvent.AddHandler(this, &YPresetsWindow::OnFolderSelected);
  // The switch is given the address of autoOpen, so the field and the button share one state. It
  // must therefore stay a member that lives as long as the button; a local copy would leave a
  // dangling pointer.
  auto* autoOpenSwitch =
      new YCaptionButton(YString("AutoOpen"), IconCaption(0, "Auto-open"), true, &autoOpen);
  autoOpenSwitch->helpText = YString(
      "<name>Auto-open</name> switch makes the tree automatically open selected items. It also "
      "makes the browser "
      "list all presets of the selected folder and its sub-folders, except for the root folder.");
  autoOpenSwitch->ClickEvent.AddHandler(this, &YPresetsWindow::OnAutoOpen);
  folderTree->AddPart(autoOpenSwitch);
  auto* openAll = new YCaptionButton(YString("OpenAll"), IconCaption(0, "Open all"), false);
  openAll->helpText = YString(
      "<name>Open all</name> button expands the whole tree, so you can see all of the folders. "
      "This may be handy "
      "when editing large preset structures.");
  openAll->ClickEvent.AddHandler(this, &YPresetsWindow::OnOpenAll);
  folderTree->AddPart(openAll);
  auto* closeAll = new YCaptionButton(YString("CloseAll"), IconCaption(0, "Close all"), false);
  closeAll->helpText = YString(
      "<name>Close all</name> button collapses the whole tree except for the root folder. This may "
      "be handy when "
      "editing large preset structures.");
  closeAll->ClickEvent.AddHandler(this, &YPresetsWindow::OnCloseAll);
  folderTree->AddPart(closeAll);

  // Read once, so the extra tools in the tree's rows and in the list's rows depend on the same
  // answer.
  const bool design = PresetDesignMode();
  auto* exportRow = new YSideLayout(folderTree, YSideLayout::kBottom);
  auto* folderRow = new YSideLayout(folderTree, YSideLayout::kBottom);
  addFolderButton =
      AddRowButton(folderTree, folderRow, "add", "Add", this, &YPresetsWindow::OnAddFolder);
  renameFolderButton = AddRowButton(folderTree, folderRow, "rename", "Rename", this,
                                    &YPresetsWindow::OnRenameFolder);
  deleteFolderButton = AddRowButton(folderTree, folderRow, "delete", "Delete", this,
                                    &YPresetsWindow::OnDeleteFolder);
  AddRowButton(folderTree, exportRow, "export", "Export", this, &YPresetsWindow::OnExport);
  importButton =
      AddRowButton(folderTree, exportRow, "import", "Import", this, &YPresetsWindow::OnImport);
  if (design) {
    AddRowButton(folderTree, exportRow, "importall", "Import all", this,
                 &YPresetsWindow::OnImportAll);
    AddRowButton(folderTree, exportRow, "importall", "Authors", this, &YPresetsWindow::OnAuthors);
  }

  presetList = new YListBox(splitter, YString("listbox"));
  presetList->SetCaption(YString("Presets"), 1);
  presetList->minimalClientSize = {150, 300};
  // Only a starting source. Actualise puts a newly filled one in its place on each refill, so no
  // other code should keep a pointer to a source or its entries.
  presetList->SetSource(new YPointerListSource(true), true);
  presetList->selectEvent.AddHandler(this, &YPresetsWindow::OnPresetSelected);
  // Activating a row takes the same path as the Load button, because OnLoadButton also ends in
  // OnLoad.
  presetList->activateEvent.AddHandler(this, &YPresetsWindow::OnLoad);
  presetList->moveEvent.AddHandler(this, &YPresetsWindow::OnPresetMoved);
  presetList->options |= YListBox::kDragSource;
  // The folder tree accepts a drag by its source and this text, so the type set here has to match
  // the one the tree checks for.
  presetList->dragDataType = YString("preset");
  presetList->SetHelp(
      YString("<name>Presets list</name> contains all presets available in the selected folder. "
              "Double click or "
              "Load loads a preset; the buttons under the list make further changes. The presets "
              "are records in "
              "the preset database, not files on your disk."));

  struct StepButton {
    const char* name;
    int32_t icon;
    const char* help;
    void (YPresetsWindow::*handler)(YEventArgs*);
  };
  // The three step buttons differ only in name, icon, help and handler, so they are described here
  // and made by one loop. The loop runs after the block for named presets, which places Favourite,
  // Show and Sort ahead of them.
  const StepButton steps[] = {
      {"RandomPreset", 112,
       "<name><img icon=randomize> Random</name> button selects and loads a random preset from the "
       "current folder.",
       &YPresetsWindow::OnRandomPreset},
      {"Previous", 9,
       "<name><img icon=lefttriangle> Previous</name> button selects and loads the previous preset "
       "from the current "
       "folder.",
       &YPresetsWindow::OnPreviousPreset},
      {"Next", 8,
       "<name><img icon=righttriangle> Next</name> button selects and loads the next preset from "
       "the current folder.",
       &YPresetsWindow::OnNextPreset},
  };

  // These three buttons work on names and favourite marks, so they are left out when the presets
  // are not named; showFavouritesOnly and sortByName then keep their initial false.
  if (named) {
    auto* favourite = new YCaptionButton(YString("Favourite"), IconCaption(109, ""), false);
    favourite->helpText = YString(
        "<name><img icon=heartfull> Favourite</name> button toggles the 'favourite' indicator for "
        "the selected "
        "preset.");
    favourite->ClickEvent.AddHandler(this, &YPresetsWindow::OnFavourite);
    presetList->AddPart(favourite);
    // Bound to showFavouritesOnly in the same way as Auto-open is bound to its field. OnListSwitch
    // has nothing to flip and just refills the list; Sort below works alike.
    auto* show = new YCaptionButton(YString("ShowFavourite"), IconCaption(109, "Show"), true,
                                    &showFavouritesOnly);
    show->flags2 |= YCaptionButton::kSpacer;
    show->helpText = YString(
        "<name><img icon=heartfull> Show</name> button shows only the favourite presets and hides "
        "the others.");
    show->ClickEvent.AddHandler(this, &YPresetsWindow::OnListSwitch);
    presetList->AddPart(show);
    auto* sort = new YCaptionButton(YString("Sort"), IconCaption(0, "Sort"), true, &sortByName);
    sort->flags2 |= YCaptionButton::kSpacer;
    sort->helpText = YString(
        "<name><img icon=rotate> Sort</name> button shows the presets sorted alphabetically.");
    sort->ClickEvent.AddHandler(this, &YPresetsWindow::OnListSwitch);
    presetList->AddPart(sort);
  }

  for (const StepButton& step : steps) {
    auto* button = new YCaptionButton(YString::ConstructFromAscii(step.name),
                                      IconCaption(step.icon, ""), false);
    button->helpText = YString::ConstructFromAscii(step.help);
    button->ClickEvent.AddHandler(this, step.handler);
    presetList->AddPart(button);
  }

  auto* exchangeRow = new YSideLayout(presetList, YSideLayout::kBottom);
  auto* presetRow = new YSideLayout(presetList, YSideLayout::kBottom);
  submitButton = AddRowButton(presetList, exchangeRow, "OnlinePresetExchange", "Submit preset",
                              this, &YPresetsWindow::OnSubmitPreset);
  AddRowButton(presetList, exchangeRow, "OnlinePresetExchange", "Download presets", this,
               &YPresetsWindow::OnDownloadPresets);
  // Row buttons pass YControlPositionArgs while list events pass YEventArgs, so the button needs
  // the small adapter OnLoadButton instead of OnLoad itself.
  loadButton = AddRowButton(presetList, presetRow, "load", "Load", this,
                            &YPresetsWindow::OnLoadButton);
  AddRowButton(presetList, presetRow, "add", "Add", this, &YPresetsWindow::OnAddPreset);
  if (design) {
    AddRowButton(presetList, presetRow, "add", "Random", this,
                 &YPresetsWindow::OnAddRandomPreset);
  }
  if (design && named) {
    AddRowButton(presetList, presetRow, "randomrename", "Random", this,
                 &YPresetsWindow::OnRandomRename);
  }
  // Without named presets the field stays null, and UpdateButtonStates relies on Enable to skip
  // it.
  if (named) {
    renamePresetButton = AddRowButton(presetList, presetRow, "rename", "Rename", this,
                                      &YPresetsWindow::OnRenamePreset);
  }
  replaceButton = AddRowButton(presetList, presetRow, "replace", "Replace", this,
                               &YPresetsWindow::OnReplacePreset);
  deletePresetButton = AddRowButton(presetList, presetRow, "delete", "Delete", this,
                                    &YPresetsWindow::OnDeletePreset);
  if (design && named) {
    sortPresetsButton = AddRowButton(presetList, presetRow, "sort", "Sort", this,
                                     &YPresetsWindow::OnSortPresets);
  }

  splitter->SetCellControl(0, 0, folderTree);
  splitter->SetCellControl(1, 0, presetList);

  AddCloseButton(this);

  // For presets without names searchEdit and infoEdit stay null. Actualise then works with an
  // empty search text, and ShowPresetInfo returns at once.
  if (named) {
    auto* searchRow = new YSideLayout(this, YSideLayout::kBottom);
    searchEdit = new YEdit(this, YString("Search"), YString(), false);
    searchEdit->layoutBorder.y = 8;
    // Tinted apart from the list, so the filter that narrows it is seen.
    searchEdit->colorize = 0xFF7F0000;
    searchEdit->textColorIndex = 2;
    searchEdit->minimalClientSize.x = 200;
    searchEdit->SetHelp(
        YString("<name>Search</name> filters the list of available presets to those containing the "
                "keywords in "
                "name or information."));
    searchEdit->changeEvent.AddHandler(this, &YPresetsWindow::OnSearchChanged);
    AddControlWithLabel(this, YString("Search"), searchEdit);
    YButton* clear =
        AddRowButton(this, searchRow, "Clear", "Clear", this, &YPresetsWindow::OnClearSearch);
    clear->layoutRatio.x = 0;
    clear->SetHelp(YString("<name>Clear</name> button deletes all text in the search field."));

    auto* infoRow = new YSideLayout(this, YSideLayout::kBottom);
    infoEdit = new YEdit(this, YString("info"), YString(), false);
    infoEdit->SetMultiLine(true);
    // The text is for reading only; changes go through the Edit part, whose handler is
    // OnEditInformation, so typing here can't drift away from the stored preset.
    infoEdit->SetReadOnly(true);
    infoEdit->SetCaption(YString("Preset information"), 1);
    infoEdit->layoutRatio.y = 100;
    infoEdit->minimalClientSize = {300, 80};
    // Folded away until the user opens it; the saved window state remembers the choice.
    infoEdit->flags.collapsable = 1;
    infoEdit->SetCollapsed(YCollapseRequest::Value(true));
    auto* editInfo = new YCaptionButton(YString("Edit"), IconCaption(0, "Edit"), false);
    editInfo->ClickEvent.AddHandler(this, &YPresetsWindow::OnEditInformation);
    infoEdit->AddPart(editInfo);
    infoEdit->SetHelp(
        YString("<name>Preset information</name> field contains optional information about the "
                "preset, which you "
                "can edit when creating or renaming the preset."));
    infoRow->AddControlDefault(infoEdit);
  }

  // Every control takes the size its captions and rows need; without it the rows of
  // buttons, the search field and the information field get no height at all.
  SizeDialogFromContent(this);

  // The preset that is current when the window opens is selected again once the saved
  // window state has been applied; one that is no longer in the file selects nothing.
  YPresetList presets;
  YPresetManager::CollectPresets(manager->tree, presets, false);
  // The index counts within the list just collected, so it has meaning only together with that
  // list. It is checked at both ends before use, and pendingPreset keeps its null when the preset
  // is not found.
  const int32_t index =
      YPresetManager::FindPresetIndex(manager->tree, presets, manager->current.id);
  if (index >= 0 && index < presets.GetCount()) pendingPreset = presets[index];
}

YPresetsWindow::~YPresetsWindow() {
  if (manager != nullptr) manager->ForgetPresetsWindow(this);
}

// Each row's entry carries a pointer to its preset element in the manager's tree. The pointer is
// borrowed: it must not be deleted, and it is not to be kept over a reload that replaces the tree.
// A row of -1, which stands for no selection, gives null, so callers can pass GetCurrentItem()
// directly.
YXmlItem* YPresetsWindow::GetListedPreset(int32_t row) const {
  if (presetList == nullptr || row < 0 || row >= presetList->GetCount()) return nullptr;
  auto* entry = dynamic_cast<YCaptionListItem*>(presetList->GetItem(row));
  return entry != nullptr ? static_cast<YXmlItem*>(entry->data.pointer) : nullptr;
}

void YPresetsWindow::Actualise() {
  Invalidate();
  // A refresh can arrive while the constructor is still making controls; until the tree, the list
  // and the root exist there is nothing to fill.
  if (folderTree == nullptr || presetList == nullptr || rootFolder == nullptr) return;
  // Taken before the source is swapped, since the old row can't be asked for afterwards. It is a
  // position, not a preset: if the refill changes the order, the same row may hold another preset.
  const int32_t previousRow = presetList->GetCurrentItem();
  if (autoOpen) {
    folderTree->treeOptions |= YTreeView::kExpandOnSelect;
  } else {
    // The complement is wider than the option byte, so the cast brings the mask back to that
    // width; the other options stay as they were.
    folderTree->treeOptions &= static_cast<uint8_t>(~YTreeView::kExpandOnSelect);
  }
  auto* folder = dynamic_cast<YPresetFolderNode*>(folderTree->GetCurrent());
  // With no current item, or one that is not a folder node, the root's presets are listed.
  if (folder == nullptr) folder = rootFolder;
  if (folder->element == nullptr) return;

  // Gathers the switches into one value, so the listing code works from a fixed picture of the
  // window's state. The search text goes separately because it comes from a control that may not
  // exist.
  YPresetListView view;
  view.named = named;
  view.autoOpen = autoOpen;
  view.showFavouritesOnly = showFavouritesOnly;
  view.sortByName = sortByName;
  view.target = manager->target;
  view.window = this;
  // Both the source and the entries are plain pointers until the list takes them.
  // ListFolderPresets adds to entries as it goes, so when it throws, the entries made so far can
  // still be deleted. They are not in the source yet, so deleting both frees nothing twice, and
  // the list keeps its old source.
  auto* source = new YPointerListSource(true);
  YArray<YCaptionListItem*> entries;
  const YString searchText = searchEdit != nullptr ? searchEdit->GetText() : YString();
  YPresetListing listing;
  try {
    listing = ListFolderPresets(view, *folder->element, folder == rootFolder, searchText, entries);
  } catch (...) {
    for (YCaptionListItem* entry : entries) delete entry;
    delete source;
    throw;
  }
  for (YCaptionListItem* entry : entries) source->Add(entry);
  presetList->SetSource(source, true);
  // Listing can repair names in the tree itself, so the file is written only when at least one
  // repair was made; a plain refresh causes no write.
  if (listing.repairs > 0) manager->SavePresetsFile();

  // The folder rows count the matches while a search runs.
  YString words = searchText;
  // The filter takes its words joined by '&', so "warm pad" is passed on as "warm&pad". The list
  // above was given the text as typed.
  words.Replace(u' ', u'&');
  YTextFilter filter;
  filter.Set(words);
  // A null filter stands for no search, so the captions go back to their normal form when the
  // field is emptied.
  UpdateFolderCaptions(*rootFolder, searchText.IsEmpty() ? nullptr : &filter);
  // A list that takes in sub-folders mixes presets of several folders, and a dropped row would
  // then have no clear place in one folder's order. The flag also disables the Sort button below.
  if (listing.hasSubfolders) {
    presetList->options &= static_cast<uint8_t>(~YListBox::kItemMovable);
  } else {
    presetList->options |= YListBox::kItemMovable;
  }
  presetList->options |= YListBox::kComputeColumns;
  // Keeps the selection when its position still exists: row 4 stays at 4 if at least five rows
  // remain, and becomes -1 if only three do.
  presetList->SetCurrentItem(previousRow < presetList->GetCount() ? previousRow : -1, false);
  presetList->Actualise();
  // These two steps come last because they read the new row count and the restored selection.
  UpdateButtonStates(folder == rootFolder, folder->name, listing.hasSubfolders);
  ShowPresetInfo();
}

void YPresetsWindow::UpdateButtonStates(bool topFolder, const YString& folderName,
                                        bool hasSubfolders) {
  // A sub-folder called "Online Exchange" in any mix of case counts; the root never does, whatever
  // its name. In such a folder Add and Import are disabled, while Rename and Delete stay
  // available.
  const bool onlineExchange =
      !topFolder && folderName.CompareNoCase(0, YString("ONLINE EXCHANGE"), 0, INT32_MAX) == 0;
  Enable(addFolderButton, !onlineExchange);
  Enable(importButton, !onlineExchange);
  Enable(renameFolderButton, !topFolder);
  Enable(deleteFolderButton, !topFolder);
  const bool hasEntries = presetList->GetCount() > 0;
  // These buttons need something to act on, so an empty folder or a search without matches
  // disables them together. The rename button may be null here.
  for (YButton* button :
       {loadButton, renamePresetButton, replaceButton, deletePresetButton, submitButton}) {
    Enable(button, hasEntries);
  }
  Enable(sortPresetsButton, hasEntries && !hasSubfolders);
}

void YPresetsWindow::ShowPresetInfo() {
  if (infoEdit == nullptr || presetList == nullptr) return;
  YXmlItem* preset = GetListedPreset(presetList->GetCurrentItem());
  if (preset == nullptr) return;
  try {
    // A preset without an "info" attribute shows an empty text. An exception is reported here and
    // goes no further, so it can't break off the refresh or the event that led here.
    infoEdit->SetText(preset->GetAttributeText(YHashedName("info"), YString()));
  } catch (const YException& error) {
    ErrorBox(this, MessageText(error.message));
  }
}

// The id is the preset's path, worked out from a freshly collected list so that it fits the tree
// as it is now. The constructor looks up this id to find the preset again the next time a window
// opens.
void YPresetsWindow::SetCurrentPreset(YXmlItem& preset) {
  YPresetList presets;
  YPresetManager::CollectPresets(manager->tree, presets, !PresetDesignMode());
  manager->current.id = YPresetManager::GetPresetPath(preset, presets);
  manager->current.name = preset.GetAttributeText(YHashedName("name"), YString());
  // Comes after both fields are set, so the buttons show the new name and not the previous one.
  manager->UpdateButtons();
}

void YPresetsWindow::OnFolderSelected(YEventArgs*) { Actualise(); }

void YPresetsWindow::OnPresetSelected(YEventArgs*) { ShowPresetInfo(); }

void YPresetsWindow::OnSearchChanged(YEventArgs*) { Actualise(); }

void YPresetsWindow::OnFavourite(YEventArgs*) {
  YXmlItem* preset = GetListedPreset(presetList->GetCurrentItem());
  if (preset == nullptr) return;
  try {
    ToggleFavourite(*preset);
    // Saved before the refill, because the mark is part of the stored preset. When only favourites
    // are shown, a preset that has just lost its mark drops out of the list at Actualise.
    manager->SavePresetsFile();
    Actualise();
  } catch (const YException& error) {
    ErrorBox(this, MessageText(error.message));
  }
}

void YPresetsWindow::OnLoad(YEventArgs*) {
  YXmlItem* preset = GetListedPreset(presetList->GetCurrentItem());
  if (preset == nullptr) return;
  try {
    manager->ApplyPreset(*preset, this);
    // Reached only when ApplyPreset did not throw, so a failed load leaves the manager's current
    // preset as it was.
    SetCurrentPreset(*preset);
  } catch (const YException& error) {
    ErrorBox(this, MessageText(error.message));
  }
}

void YPresetsWindow::StepPreset(int32_t step) {
  const int32_t count = presetList->GetCount();
  // Also guards the divisions below, where a count of 0 would be undefined.
  if (count <= 0) return;
  const int32_t current = presetList->GetCurrentItem();
  int32_t index = 0;
  if (step == 0) {
    // The unsigned remainder lies between 0 and count - 1, so each result is a valid row. It may
    // be the row already selected, which is then loaded again.
    index = static_cast<int32_t>(YRandom::Next() % static_cast<uint32_t>(count));
  } else if (step < 0) {
    // Adding count first keeps the value from going negative at the first row, since C++ keeps the
    // sign in a remainder. With 5 rows and row 0 current, (5 + 0 - 1) % 5 gives 4, the last row.
    index = (count + current - 1) % count;
  } else {
    // With 5 rows, row 4 leads to (4 + 1) % 5 = 0, the first row. With no selection, -1 + 1 also
    // gives 0.
    index = (current + 1) % count;
  }
  // The row has to be current before OnLoad runs, because OnLoad takes no row and reads the list's
  // current one.
  presetList->SetCurrentItem(index, true);
  OnLoad(nullptr);
}

void YPresetsWindow::OnRandomPreset(YEventArgs*) { StepPreset(0); }

void YPresetsWindow::OnPreviousPreset(YEventArgs*) { StepPreset(-1); }

void YPresetsWindow::OnNextPreset(YEventArgs*) { StepPreset(1); }

void YPresetsWindow::OnLoadButton(YControlPositionArgs*) { OnLoad(nullptr); }

void YPresetsWindow::OnClearSearch(YControlPositionArgs*) {
  if (searchEdit != nullptr) searchEdit->SetText(YString());
  // Refills directly, so the full list comes back whether or not setting the text raises the
  // change event.
  Actualise();
}

// Reads autoOpen without flipping it, because the switch is bound to the field. Actualise sets the
// same option again from the field, so the two can't disagree after a refill.
void YPresetsWindow::OnAutoOpen(YEventArgs*) {
  if (autoOpen) {
    folderTree->treeOptions |= YTreeView::kExpandOnSelect;
  } else {
    folderTree->treeOptions &= static_cast<uint8_t>(~YTreeView::kExpandOnSelect);
  }
}

void YPresetsWindow::OnOpenAll(YEventArgs*) {
  // MarkItems sets the marks from the root down; the visible rows follow from them only when
  // RebuildRows runs, so the two calls belong together.
  folderTree->MarkItems(rootFolder, true);
  folderTree->RebuildRows();
}

// The top folder stays open with its sub-folders closed; deeper folders keep their marks
// for when their parents open again.
void YPresetsWindow::OnCloseAll(YEventArgs*) {
  YTreeViewItem* top = rootFolder != nullptr ? rootFolder : folderTree->GetRoot();
  if (top == nullptr) return;
  // The children are closed first, then the loop opens the top item and any parents above it, so
  // the closed sub-folders are still in view. For a root without a parent the loop runs once.
  CloseTopLevel(*top);
  for (YTreeViewItem* item = top; item != nullptr; item = item->parent)
    item->SetFlag(YTreeViewItem::kOpen, true);
  folderTree->RebuildRows();
}

// Serves both Show and Sort: their fields are already up to date, and Actualise copies both into
// the view it lists from.
void YPresetsWindow::OnListSwitch(YEventArgs*) { Actualise(); }
