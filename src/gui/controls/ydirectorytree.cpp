#include "gui/controls/ydirectorytree.h"

#include <climits>

#include "core/yarray.h"
#include "core/yexception.h"
#include "gui/draw/ycaption.h"
#include "gui/window/yeditdialog.h"
#include "gui/window/ymessagebox.h"
#include "io/yfile.h"

namespace {

YString Ascii(const char* text) { return YString::ConstructFromAscii(text); }

constexpr int32_t kItalicFont = 2;
constexpr int32_t kIconRowHeight = 18;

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
  if (folderIcons && itemHeight < kIconRowHeight) itemHeight = kIconRowHeight;
  InstallRoot(rootPath);
  SetRootCaption(YString());
}

void YDirectoryTree::InstallRoot(const YString& path) {
  auto* node = new YDirectoryTreeNode(path, folderIcons, 0);
  SetRoot(node, true);
  node->SetFlag(YTreeViewItem::kOpen, true);
}

void YDirectoryTree::SetRootCaption(const YString& text) {
  rootCaption = YCaptionHandle(text.IsEmpty() ? Ascii("Root") : text, YCaptionHandle::kValueFlags);
  rootCaption.Edit().fontId = kItalicFont;
}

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

YDirectoryTreeNode* YDirectoryTree::FindNode(const YString& relativePath, bool keepDeepest) {
  YDirectoryTreeNode* node = GetRootNode();
  if (node == nullptr) return nullptr;
  YStringArray parts;
  relativePath.Split(u'/', parts, YString());
  node->Expand();
  for (int32_t i = 0; i < parts.GetCount(); ++i) {
    YString part = parts[i];
    // Below the whole computer an absolute path starts at the drive "/".
    if (i == 0 && part.IsEmpty() && node->basePath.IsEmpty() && parts.GetCount() > 1) part = Ascii("/");
    const int32_t at = FindChildByName(*node, part);
    if (at < 0) return keepDeepest ? node : nullptr;
    node = static_cast<YDirectoryTreeNode*>(node->children[at]);
    node->Expand();
  }
  return node;
}

void YDirectoryTree::SelectRelativePath(const YString& relativePath, bool notify) {
  YDirectoryTreeNode* node = FindNode(relativePath, true);
  if (node == nullptr) return;
  for (YTreeViewItem* above = node->parent; above != nullptr; above = above->parent) {
    above->SetFlag(YTreeViewItem::kOpen, true);
  }
  Actualise();
  EnsureNodeVisible(node);
  if (node == current) return;
  current = node;
  EnsureNodeVisible(node);
  Invalidate();
  if (notify) PostChange();
}

void YDirectoryTree::SelectPath(const YString& path, bool notify) {
  SelectRelativePath(YFile::GetRelativePath(path, GetPath(nullptr)), notify);
}

YString YDirectoryTree::GetPath(const YDirectoryTreeNode* node) const {
  if (node == nullptr) node = GetRootNode();
  return node != nullptr ? node->GetPath() : YString();
}

void YDirectoryTree::RemoveNode(YDirectoryTreeNode* node, bool notify) {
  if (node == nullptr) return;
  if (node == root) {
    current = nullptr;
    Invalidate();
    if (notify) PostChange();
    SetRoot(nullptr, true);
    Actualise();
    return;
  }
  YTreeViewItem* parentItem = node->parent;
  if (current != nullptr && current->IsBelowOrSame(node)) {
    current = node->previous != nullptr ? node->previous : parentItem;
    pendingReveal = current;
    Invalidate();
    if (notify) PostChange();
  }
  for (int32_t i = 0; i < parentItem->children.GetCount(); ++i) {
    if (parentItem->children[i] == node) {
      parentItem->RemoveChildAt(i, false, true);
      break;
    }
  }
  Actualise();
}

bool YDirectoryTree::MayChange(const YDirectoryTreeNode* node) const {
  if (node == nullptr || node->parent == nullptr || node->nameIsFullPath) return false;
  const YString path = node->GetPath();
  if (path.IsEmpty() || path == Ascii("/")) return false;
  for (const int32_t folder : {YFile::kHomeFolder, YFile::kDesktopFolder, YFile::kDocumentsFolder,
                               YFile::kDownloadsFolder}) {
    const YString special = YFile::GetSpecialFolder(folder);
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
    ForgetChildren(base);
    pendingReveal = nullptr;
    SelectPath(target, true);
    Actualise();
  };
  try {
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
  const YString name = Trimmed(newName);
  const YString oldPath = node->GetPath();
  YFile::Rename(oldPath, YFile::CombinePath(YFile::GetDirectory(oldPath), name));
  node->name = name;
  node->displayName = name;
  Actualise();
  PostChange();
}

void YDirectoryTree::DeleteCurrent() {
  YDirectoryTreeNode* node = GetCurrentNode();
  if (!MayChange(node)) return;
  YFile::DeleteRecursive(node->GetPath());
  RemoveNode(node, false);
  Actualise();
  PostChange();
}

void YDirectoryTree::OnCreateButton(YEventArgs* args) {
  static_cast<void>(args);
  YString name;
  if (!EditDialog(this, Ascii("Enter new directory name"), name)) return;
  GuardedCall<bool>(
      "YDirectoryTree::OnCreateButton", false,
      [&] {
        CreateFolder(name);
        return true;
      },
      [&](const YException& e) {
        ErrorBox(this, YCaptionHandle(e.message, YCaptionHandle::kValueFlags));
        return false;
      });
}

void YDirectoryTree::OnRenameButton(YEventArgs* args) {
  static_cast<void>(args);
  YDirectoryTreeNode* node = GetCurrentNode();
  if (!MayChange(node)) return;
  YString name = node->name;
  YString title = Ascii("Rename directory \"");
  title.Append(node->name);
  title.Append(Ascii("\" to"));
  if (!EditDialog(this, title, name)) return;
  GuardedCall<bool>(
      "YDirectoryTree::OnRenameButton", false,
      [&] {
        RenameCurrent(name);
        return true;
      },
      [&](const YException& e) {
        ErrorBox(this, YCaptionHandle(e.message, YCaptionHandle::kValueFlags));
        return false;
      });
}

void YDirectoryTree::OnDeleteButton(YEventArgs* args) {
  static_cast<void>(args);
  YDirectoryTreeNode* node = GetCurrentNode();
  if (!MayChange(node)) return;
  // The name is shown as plain text, so a name with markup characters cannot change what
  // the question says.
  YString question = Ascii("Are you sure you want to delete directory\n\n");
  question.Append(node->name);
  question.Append(Ascii("\n\nand all subdirectories?"));
  if (!QuestionBox(this, YCaptionHandle(question, 0), false)) return;
  GuardedCall<bool>(
      "YDirectoryTree::OnDeleteButton", false,
      [&] {
        DeleteCurrent();
        return true;
      },
      [&](const YException& e) {
        ErrorBox(this, YCaptionHandle(e.message, YCaptionHandle::kValueFlags));
        return false;
      });
}

void YDirectoryTree::PrepareChildren(YTreeViewItem* item) { static_cast<YDirectoryTreeNode*>(item)->Expand(); }

bool YDirectoryTree::CanOpen(YTreeViewItem* item) {
  return !static_cast<YDirectoryTreeNode*>(item)->HasNoSubdirectories();
}

void YDirectoryTree::OnClosed(YTreeViewItem* item) { ForgetChildren(static_cast<YDirectoryTreeNode*>(item)); }

YCaptionHandle YDirectoryTree::GetItemCaption(YTreeViewItem* item) {
  return item == root ? rootCaption : item->GetRowCaption();
}
