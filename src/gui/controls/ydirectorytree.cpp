/*
 * Shows a folder tree whose sub-folders are listed when a row is opened or a path is walked, and
 * turns buttons and menus into changes of the root, the current node or the folders on disk. A
 * path request goes from SelectPath through SelectRelativePath to FindNode, which lists each level
 * it passes. Disk operations run before the nodes are changed and may throw; the button handlers
 * catch that in ShowingErrors. The drive and favourites handlers share menuPaths, which is filled
 * just before the menu is shown and indexed by the chosen value. Actualise also refreshes the
 * Rename and Delete buttons, so methods that rename, remove or re-root call it afterwards.
 */
#include "gui/controls/ydirectorytree.h"

#include <climits>

#include "core/yarray.h"
#include "core/yexception.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/yfavouritepaths.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/controls/ytreecontrol.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/yeditdialog.h"
#include "gui/window/ymessagebox.h"
#include "io/yfile.h"
#include "plugin/ycaption.h"
#include "plugin/yiconnames.h"

namespace {

YString Ascii(const char* text) { return YString::ConstructFromAscii(text); }

constexpr int32_t kItalicFont = 2;
constexpr int32_t kIconRowHeight = 18;

// Runs the file operation; its failure is shown in an error box.
template <typename Body>
void ShowingErrors(YControl* owner, const char* operation, Body&& body) {
  // GuardedCall wants a result, so the void body is wrapped to give true; the result is dropped
  // because the error box is the whole reaction to a failure.
  GuardedCall<bool>(
      operation, false,
      [&] {
        body();
        return true;
      },
      [&](const YException& e) {
        ErrorBox(owner, YCaptionHandle(e.message, YCaptionHandle::kValueFlags));
        return false;
      });
}

// The bits have to go together with the children: with kListed left set, Expand would take the
// empty child list for the finished listing and the folder would look empty.
void ForgetChildren(YDirectoryTreeNode* node) {
  node->ClearChildren();
  node->listState &= static_cast<uint8_t>(~(YDirectoryTreeNode::kListed | YDirectoryTreeNode::kProbed));
}

YString Trimmed(const YString& text) {
  YString out = text;
  out.TrimLeft();
  out.TrimRight();
  return out;
}

}  // namespace

YDirectoryTree::YDirectoryTree(YControl* parentControl, const YString& controlName, const YString& rootPath,
                               bool withIcons)
    : YTreeView(parentControl, controlName), folderIcons(withIcons) {
  // The height is only raised, so a larger row height set by the base class is kept.
  if (folderIcons && itemHeight < kIconRowHeight) itemHeight = kIconRowHeight;
  InstallRoot(rootPath);
  SetRootCaption(YString());
  selectEvent.AddHandler(this, &YDirectoryTree::OnCurrentChanged);
}

void YDirectoryTree::OnCurrentChanged(YEventArgs* args) {
  static_cast<void>(args);
  UpdateToolButtons();
}

void YDirectoryTree::Actualise() {
  YTreeView::Actualise();
  UpdateToolButtons();
}

// Runs safely before AddToolButtons, since both button pointers start as null and are skipped.
// Without a current node MayChange gives false, so both buttons are disabled. SetEnabled is called
// only on a real change of state.
void YDirectoryTree::UpdateToolButtons() {
  const bool allowed = MayChange(GetCurrentNode());
  for (YButton* button : {renameButton, deleteButton}) {
    if (button != nullptr && (button->flags.enabled != 0) != allowed) button->SetEnabled(allowed);
  }
}

void YDirectoryTree::AddToolButtons(YLayout* layout, bool flat) {
  if (layout == nullptr) layout = new YSideLayout(this, 3);
  struct Tool {
    const char* name;
    const char* caption;
    void (YDirectoryTree::*handler)(YControlPositionArgs*);
  };
  const Tool tools[] = {{"create", "Create", &YDirectoryTree::OnCreateButton},
                        {"rename", "Rename", &YDirectoryTree::OnRenameButton},
                        {"delete", "Delete", &YDirectoryTree::OnDeleteButton}};
  for (const Tool& tool : tools) {
    auto* button = new YButton(this, Ascii(tool.name), YCaptionHandle(Ascii(tool.caption), YCaptionHandle::kValueFlags));
    button->clickEvent.AddHandler(this, tool.handler);
    button->SetFramed(!flat);
    button->flags.tabStop = 0;
    layout->AddControl(button);
    // Only these two buttons are remembered, because their enabled state follows the current node;
    // Create works on any node and stays enabled.
    if (tool.handler == &YDirectoryTree::OnRenameButton) renameButton = button;
    if (tool.handler == &YDirectoryTree::OnDeleteButton) deleteButton = button;
  }
  UpdateToolButtons();
  // The place and menu buttons re-root the tree, so they are added only when the root stands for
  // the whole computer, which is the root with an empty path.
  if (!GetPath(nullptr).IsEmpty()) return;
  placePaths.Clear();
  placeButtons.Clear();
  auto* places = new YSideLayout(this, 0);
  struct Place {
    const char* caption;
    int32_t folder;
  };
  const Place table[] = {{"Root", -1},
                         {"Home", YFile::kHomeFolder},
                         {"Desktop", YFile::kDesktopFolder},
                         {"Documents", YFile::kDocumentsFolder},
                         {"Downloads", YFile::kDownloadsFolder}};
  for (const Place& place : table) {
    // placePaths and placeButtons are filled in step, so one index serves both. "Root" gets the
    // empty path, which leads SetRootPath back to the whole computer.
    placePaths.Add(place.folder < 0 ? YString() : YFile::GetSpecialFolder(place.folder));
    auto* button = new YButton(this, Ascii(place.caption), YCaptionHandle(Ascii(place.caption), YCaptionHandle::kValueFlags));
    button->clickEvent.AddHandler(this, &YDirectoryTree::OnPlaceButton);
    button->SetFramed(!flat);
    places->AddControl(button);
    placeButtons.Add(button);
  }
  struct Menu {
    const char* caption;
    const char* icon;
    void (YDirectoryTree::*handler)(YControlPositionArgs*);
    YColor colorization;
  };
  const Menu menus[] = {{"Drives", "drive", &YDirectoryTree::OnDrivesButton, 0xFF007F1B},
                        {"Favourites", "heartfull", &YDirectoryTree::OnFavouritesButton, 0xFF7F0000}};
  for (const Menu& menu : menus) {
    YCaptionHandle styled;
    MakeStyledTextCaption(styled, menu.caption, FindIconName(Ascii(menu.icon)), YCaption::kIconAbove);
    auto* button = new YButton(this, Ascii(menu.caption), styled);
    button->clickEvent.AddHandler(this, menu.handler);
    button->SetFramed(!flat);
    button->colorize = menu.colorization;
    places->AddControl(button);
  }
}

// One handler serves all place buttons: the sender's index in placeButtons selects the path to
// root the tree at.
void YDirectoryTree::OnPlaceButton(YControlPositionArgs* args) {
  for (int32_t i = 0; i < placeButtons.GetCount(); ++i) {
    if (args != nullptr && args->sender == placeButtons[i]) SetRootPath(placePaths[i], true, true);
  }
}

// Each path item carries its index in menuPaths as its value, while the two commands carry
// kAddFavourite and kRemoveFavourite. The third of three paths thus returns 2, and a menu closed
// without a choice returns -1, which both callers' handlers ignore.
int64_t YDirectoryTree::ShowPathMenu(const char* icon, bool withFavouriteCommands) {
  YPopupMenu menu(dynamic_cast<YWindowControl*>(window), YString());
  if (window != nullptr) menu.SetStyleFrom(window);
  const int32_t iconId = FindIconName(Ascii(icon));
  for (int32_t i = 0; i < menuPaths.GetCount(); ++i) menu.AddItem(new YMenuItem(menuPaths[i], YString(), iconId, i));
  if (withFavouriteCommands) {
    if (menuPaths.GetCount() > 0) menu.AddSeparator();
    menu.AddItem(new YMenuItem(Ascii("Add selected directory to favourites"), YString(), FindIconName(Ascii("add")),
                               kAddFavourite));
    menu.AddItem(new YMenuItem(Ascii("Remove selected directory from favourites"), YString(),
                               FindIconName(Ascii("delete")), kRemoveFavourite));
  }
  if (menu.ShowMenuModal() != YPopupMenu::kChosen) return -1;
  return menu.chosenValue;
}

void YDirectoryTree::OnDrivesButton(YControlPositionArgs* args) {
  static_cast<void>(args);
  menuPaths.Clear();
  YFile::GetDriveList(menuPaths);
  if (menuPaths.GetCount() == 0) return;
  OnDriveChosen(ShowPathMenu("drive", false));
}

// The range test also drops the -1 of a dismissed menu.
void YDirectoryTree::OnDriveChosen(int64_t value) {
  if (value >= 0 && value < menuPaths.GetCount()) SetRootPath(menuPaths[static_cast<int32_t>(value)], true, true);
}

void YDirectoryTree::OnFavouritesButton(YControlPositionArgs* args) {
  static_cast<void>(args);
  menuPaths.Clear();
  yfavourites::LoadFavouritePaths(yfavourites::GetFavouritesFile(), menuPaths);
  // The menu is shown even when no favourites are stored, because its add command is the way to
  // get the first one.
  OnFavouriteChosen(ShowPathMenu("directory", true));
}

void YDirectoryTree::OnFavouriteChosen(int64_t value) {
  if (value < 0) return;
  // Without a current row the commands act on the root's own path. It is read here, before any
  // branch can replace the root and its nodes.
  const YString path = GetPath(current != nullptr ? GetCurrentNode() : nullptr);
  const YString file = yfavourites::GetFavouritesFile();
  ShowingErrors(this, "YDirectoryTree::OnFavouriteChosen", [&] {
        using yfavourites::YFavouriteChange;
        // The commands are tested before the index, as their values are not positions in
        // menuPaths.
        if (value == kAddFavourite) {
          if (yfavourites::AddFavouritePath(file, path, menuPaths) == YFavouriteChange::kAlreadyThere) {
            YString text = Ascii("Directory '");
            text.Append(path);
            text.Append(Ascii("' already is in the Favourites."));
            InformationBox(this, YCaptionHandle(text, 0));
          }
        } else if (value == kRemoveFavourite) {
          if (yfavourites::RemoveFavouritePath(file, path) == YFavouriteChange::kNotThere) {
            YString text = Ascii("Directory '");
            text.Append(path);
            text.Append(Ascii("' is not present in the Favourites."));
            InformationBox(this, YCaptionHandle(text, 0));
          }
        } else if (value < menuPaths.GetCount()) {
          const YString chosen = menuPaths[static_cast<int32_t>(value)];
          if (YFile::IsDirectory(chosen)) {
            // The tree goes back to the whole computer first, because a favourite may lie outside
            // the present root and SelectPath can only reach folders below it.
            SetRootPath(YString(), true, true);
            SelectPath(chosen, true);
          } else {
            YString text = Ascii("Directory '");
            text.Append(chosen);
            text.Append(Ascii("' doesn't exist. Do you want to remove it from the favourites?"));
            if (QuestionBox(this, YCaptionHandle(text, 0), true)) yfavourites::RemoveFavouritePath(file, chosen);
          }
        }
      });
}

// The root is marked open without being listed here; the listing happens in Expand, through
// PrepareChildren or FindNode.
void YDirectoryTree::InstallRoot(const YString& path) {
  auto* node = new YDirectoryTreeNode(path, folderIcons, 0);
  SetRoot(node, true);
  node->SetFlag(YTreeViewItem::kOpen, true);
}

// The root's row has its own caption because its path may be empty; italics set it apart from the
// folder rows, and empty text gives "Root".
void YDirectoryTree::SetRootCaption(const YString& text) {
  rootCaption = YCaptionHandle(text.IsEmpty() ? Ascii("Root") : text, YCaptionHandle::kValueFlags);
  rootCaption.Edit().fontId = kItalicFont;
}

// The caption is replaced before Actualise so that the refreshed tree already has it, and
// listeners are told last, when root, caption and rows agree. Without notify the exchange is
// silent.
void YDirectoryTree::SetRootPath(const YString& path, bool notify, bool pathAsCaption) {
  InstallRoot(path);
  Invalidate();
  SetRootCaption(pathAsCaption ? path : YString());
  Actualise();
  if (!notify) return;
  YEventArgs args;
  args.sender = this;
  changeEvent.Post(&GlobalEventQueue, &args);
  PostChange();
}

// Walks down one name at a time, listing each node before its children are searched. With
// "usr/missing" below "/", the walk reaches "usr" and then finds no match: keepDeepest returns the
// "usr" node, otherwise the result is null. The node returned has been expanded too.
YDirectoryTreeNode* YDirectoryTree::FindNode(const YString& relativePath, bool keepDeepest) {
  YDirectoryTreeNode* node = GetRootNode();
  if (node == nullptr) return nullptr;
  YStringArray pathNames;
  relativePath.Split(u'/', pathNames, YString());
  node->Expand();
  for (int32_t i = 0; i < pathNames.GetCount(); ++i) {
    // For "/usr/lib" the first part is empty and becomes "/", so the walk goes through the drive
    // "/", then "usr", then "lib". The count test leaves a lone empty part alone, so it is not
    // taken for that drive.
    YString part = pathNames[i];
    // Below the whole computer an absolute path starts at the drive "/".
    if (i == 0 && part.IsEmpty() && node->basePath.IsEmpty() && pathNames.GetCount() > 1) part = Ascii("/");
    const int32_t at = FindChildByName(*node, part);
    if (at < 0) return keepDeepest ? node : nullptr;
    node = static_cast<YDirectoryTreeNode*>(node->children[at]);
    node->Expand();
  }
  return node;
}

// As the deepest match is accepted, FindNode gives null only when the tree has no root. A path
// that is partly gone therefore selects its nearest existing ancestor.
void YDirectoryTree::SelectRelativePath(const YString& relativePath, bool notify) {
  YDirectoryTreeNode* node = FindNode(relativePath, true);
  if (node == nullptr) return;
  // Only the ancestors are opened, as that is enough to give the node a row; the node itself keeps
  // its state. FindNode has already listed them, so setting the flag needs no further listing.
  for (YTreeViewItem* above = node->parent; above != nullptr; above = above->parent) {
    above->SetFlag(YTreeViewItem::kOpen, true);
  }
  Actualise();
  EnsureNodeVisible(node);
  // A node that is current already is still scrolled into view above, but no change is reported
  // for it.
  if (node == current) return;
  current = node;
  EnsureNodeVisible(node);
  Invalidate();
  if (notify) PostChange();
}

void YDirectoryTree::SelectPath(const YString& path, bool notify) {
  // FindNode starts at the root, so the path is first made relative to the root's path.
  SelectRelativePath(YFile::GetRelativePath(path, GetPath(nullptr)), notify);
}

YString YDirectoryTree::GetPath(const YDirectoryTreeNode* node) const {
  if (node == nullptr) node = GetRootNode();
  return node != nullptr ? node->GetPath() : YString();
}

void YDirectoryTree::RemoveNode(YDirectoryTreeNode* node, bool notify) {
  if (node == nullptr) return;
  if (node == root) {
    // The current node is cleared and listeners are told before the root goes, so that no handler
    // finds a current node that is about to be deleted.
    current = nullptr;
    Invalidate();
    if (notify) PostChange();
    SetRoot(nullptr, true);
    Actualise();
    return;
  }
  YTreeViewItem* parentItem = node->parent;
  // The selection must leave the subtree before it is deleted. With siblings A, B and C and the
  // current row somewhere inside B, removing B selects A; removing A instead would select the
  // parent. pendingReveal follows, so it does not keep pointing into the subtree.
  if (current != nullptr && current->IsBelowOrSame(node)) {
    current = node->previous != nullptr ? node->previous : parentItem;
    pendingReveal = current;
    Invalidate();
    if (notify) PostChange();
  }
  for (int32_t i = 0; i < parentItem->children.GetCount(); ++i) {
    if (parentItem->children[i] == node) {
      // The node is gone after this call and the later children have moved up, so the loop has to
      // end here and node must not be used again.
      parentItem->RemoveChildAt(i, false, true);
      break;
    }
  }
  Actualise();
}

// A node without a parent is the root, and nameIsFullPath marks entries named by a whole path,
// such as drives. The remaining folders are compared by path, because a main folder can also be
// reached by walking down from a drive, where its node looks like any other.
bool YDirectoryTree::MayChange(const YDirectoryTreeNode* node) const {
  if (node == nullptr || node->parent == nullptr || node->nameIsFullPath) return false;
  const YString path = node->GetPath();
  if (path.IsEmpty() || path == Ascii("/")) return false;
  for (const int32_t folder : {YFile::kHomeFolder, YFile::kDesktopFolder, YFile::kDocumentsFolder,
                               YFile::kDownloadsFolder}) {
    const YString special = YFile::GetSpecialFolder(folder);
    // A special folder that the system does not report is skipped, so that the empty text is not
    // turned into an absolute path and compared.
    if (!special.IsEmpty() && YFile::GetAbsolutePath(special) == path) return false;
  }
  return true;
}

void YDirectoryTree::CreateFolder(const YString& folderName) {
  YDirectoryTreeNode* base = current != nullptr ? GetCurrentNode() : GetRootNode();
  if (base == nullptr) return;
  const YString target = YFile::CombinePath(base->GetPath(), Trimmed(folderName));
  // The folder is read again and the deepest folder that exists is selected even when the
  // creation fails part way.
  const auto refresh = [&] {
    // base is the current node or the root, so dropping its children cannot delete the current
    // node. pendingReveal could point to one of those children, so it is cleared before the tree
    // is refreshed.
    ForgetChildren(base);
    pendingReveal = nullptr;
    SelectPath(target, true);
    Actualise();
  };
  try {
    // The exception goes on to the caller after the refresh, since only OnCreateButton turns it
    // into a message.
    YFile::CreatePath(target);
  } catch (const YException&) {
    refresh();
    throw;
  }
  refresh();
}

void YDirectoryTree::RenameCurrent(const YString& newName) {
  YDirectoryTreeNode* node = GetCurrentNode();
  if (!MayChange(node)) return;
  const YString itemName = Trimmed(newName);
  const YString oldPath = node->GetPath();
  // The disk comes first: when Rename throws, the node still has the name its folder has. For
  // "/data/old" and the input " new " the target is "/data/new", in the same parent folder.
  YFile::Rename(oldPath, YFile::CombinePath(YFile::GetDirectory(oldPath), itemName));
  node->name = itemName;
  // The row shows displayName and the path is built from name, so both must change together.
  node->displayName = itemName;
  Actualise();
  PostChange();
}

void YDirectoryTree::DeleteCurrent() {
  YDirectoryTreeNode* node = GetCurrentNode();
  if (!MayChange(node)) return;
  // If this throws, the node stays and keeps standing for what is left of the folder.
  YFile::DeleteRecursive(node->GetPath());
  // RemoveNode is kept silent because the change is reported once below, when the tree and the
  // buttons are up to date.
  RemoveNode(node, false);
  Actualise();
  PostChange();
}

void YDirectoryTree::OnCreateButton(YControlPositionArgs* args) {
  static_cast<void>(args);
  YString itemName;
  // A cancelled dialog ends here, before anything is touched on disk.
  if (!EditDialog(this, Ascii("Enter new directory name"), itemName)) return;
  ShowingErrors(this, "YDirectoryTree::OnCreateButton", [&] { CreateFolder(itemName); });
}

void YDirectoryTree::OnRenameButton(YControlPositionArgs* args) {
  static_cast<void>(args);
  YDirectoryTreeNode* node = GetCurrentNode();
  // The handler is public and can be called without the button, so the disabled state alone does
  // not guard it; the test also ensures that node is not null below.
  if (!MayChange(node)) return;
  YString itemName = node->name;
  YString title = Ascii("Rename directory \"");
  title.Append(node->name);
  title.Append(Ascii("\" to"));
  if (!EditDialog(this, title, itemName)) return;
  ShowingErrors(this, "YDirectoryTree::OnRenameButton", [&] { RenameCurrent(itemName); });
}

void YDirectoryTree::OnDeleteButton(YControlPositionArgs* args) {
  static_cast<void>(args);
  YDirectoryTreeNode* node = GetCurrentNode();
  if (!MayChange(node)) return;
  // The name is shown as plain text, so a name with markup characters cannot change what
  // the question says.
  YString question = Ascii("Are you sure you want to delete directory\n\n");
  question.Append(node->name);
  question.Append(Ascii("\n\nand all subdirectories?"));
  if (!QuestionBox(this, YCaptionHandle(question, 0), false)) return;
  ShowingErrors(this, "YDirectoryTree::OnDeleteButton", [&] { DeleteCurrent(); });
}

void YDirectoryTree::PrepareChildren(YTreeViewItem* item) { static_cast<YDirectoryTreeNode*>(item)->Expand(); }

bool YDirectoryTree::CanOpen(YTreeViewItem* item) {
  // Lets a row go without an expander when its folder has nothing to list, without listing the
  // folder for it.
  return !static_cast<YDirectoryTreeNode*>(item)->HasNoSubdirectories();
}

// Dropping the children means that the next opening reads the folder again and shows what has
// changed on disk meanwhile.
void YDirectoryTree::OnClosed(YTreeViewItem* item) { ForgetChildren(static_cast<YDirectoryTreeNode*>(item)); }

YCaptionHandle YDirectoryTree::GetItemCaption(YTreeViewItem* item) {
  return item == root ? rootCaption : item->GetRowCaption();
}

void YDirectoryTree::LoadDescription(const YXmlItem& element) {
  YScrollView::LoadDescription(element);
  ReadShowRoot(*this, element);
}
