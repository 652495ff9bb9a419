/*
 * Models a folder tree that reads the disk only as far as it is needed. A node lists its
 * sub-folders on Expand and remembers that in listState, while HasNoSubdirectories can probe a
 * folder without creating nodes. Paths are not stored per node but joined from the names up to the
 * root, which holds basePath. File errors are caught and leave a node with defaults or fewer
 * children. The last functions find a saved selection again and order file entries.
 */
#include "gui/controls/ydirectorynode.h"

#include <algorithm>
#include <climits>

#include "core/yexception.h"
#include "core/yfold.h"
#include "core/ykeywordtable.h"
#include "core/ymergesort.h"
#include "core/yobject.h"
#include "io/yfile.h"
#include "io/yfilelist.h"
#include "io/yfilestream.h"
#include "io/yxmlitem.h"

namespace {

constexpr const char* kFontNames[] = {"normal", "bold",   "italic", "small",
                                      "large1", "large2", "large3", "large4"};
constexpr char kSettingsContext[] = "Load directory settings";

// A text is a decimal number taken modulo 256; any other value counts as a switch.
int8_t PriorityOf(const YVariant& value) {
  if (value.type != kVariantText) return static_cast<int8_t>(value.ToBool());
  // The byte is read as signed, so "200" becomes -56 and sorts below 0, while "300" wraps to 44.
  return static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint64_t>(value.ToInt64()) & 0xFF));
}

}  // namespace

// The root takes its priority from the caller and reads neither an icon nor a settings file.
YDirectoryTreeNode::YDirectoryTreeNode(const YString& rootPath, bool withIcons, int8_t rootPriority)
    : name(rootPath), listable(1), priority(rootPriority), isDirectory(true), showIcons(withIcons),
      basePath(rootPath) {
  flags = static_cast<uint8_t>(kEnabled | kHasCheckBox);
}

YDirectoryTreeNode::YDirectoryTreeNode(const YString& parentPath, bool withIcons,
                                       const YFileFinderEntry& entry)
    : name(entry.name), listable(entry.isDirectory ? 1 : 0),
      priority(static_cast<int8_t>(entry.isSpecialFolder ? 1 : 0)), isDirectory(entry.isDirectory),
      nameIsFullPath(entry.nameIsPath), showIcons(withIcons) {
  flags = static_cast<uint8_t>(kEnabled | kHasCheckBox);
  displayName = nameIsFullPath ? YFile::GetFileName(name) : name;
  // The drive "/" has no last part of its own to show.
  if (displayName.IsEmpty()) displayName = name;
  // Without icons the settings file is not read either, so font and priority keep their initial
  // values.
  if (!showIcons) return;
  const YString full = YFile::CombinePath(parentPath, name);
  // A failed lookup gives null, and GetRowCaption then leaves the icon out.
  icon = GuardedCall<YBitmap*>(kSettingsContext, nullptr, [&] { return YFile::GetFileIcon(full); },
                               [](const YException&) -> YBitmap* { return nullptr; });
  // Runs last so that a "priority" in the file can replace the one set for special folders.
  ReadSettings(full);
}

void YDirectoryTreeNode::ReadSettings(const YString& folder) {
  if (!YFile::DirectoryExists(folder)) return;
  const YString file = YFile::CombinePath(folder, YString::ConstructFromAscii(".dirsettings"));
  if (!YFile::Exists(file)) return;
  const int64_t size = YFile::GetFileSize(file);
  // Checked before the file is opened, so an oversized one is never loaded.
  if (size < 0 || size > kMaxSettingsSize) return;
  YXmlItem settings;
  const auto ignore = [](const YException&) { return false; };
  const bool loaded = GuardedCall<bool>(
      kSettingsContext, false,
      [&] {
        YFileStream stream(file, YFileStream::kOpenRead);
        YXmlItem::Load(settings, stream);
        stream.Close();
        return true;
      },
      ignore);
  if (!loaded) return;
  // Font and priority are read under separate guards: a font value that throws does not keep the
  // priority from being read.
  GuardedCall<bool>(
      kSettingsContext, false,
      [&] {
        if (!settings.HasAttribute("font")) return false;
        static YKeywordTable<8> fonts(kFontNames);
        // An unknown keyword gives a negative index, which max lifts to 0, the entry "normal".
        fontId = std::max(0, fonts.Find(settings.GetAttribute().ToString()));
        return true;
      },
      ignore);
  GuardedCall<bool>(
      kSettingsContext, false,
      [&] {
        if (!settings.HasAttribute("priority")) return false;
        priority = PriorityOf(settings.GetAttribute());
        return true;
      },
      ignore);
}

YDirectoryTreeNode::~YDirectoryTreeNode() {
  ClearChildren();
  // Only an object marked kOwnedObject is deleted; the icon is left alone.
  if (ownedKind == kOwnedObject) delete owned;
  ownedKind = 0;
  owned = nullptr;
}

// Priority outweighs everything else: 1 against 0 gives 1 whatever the names are. At equal
// priority a listable node compares greater than one that is not, and only then do the names
// count.
int32_t YDirectoryTreeNode::Compare(const YTreeViewItem& other) const {
  const auto& node = static_cast<const YDirectoryTreeNode&>(other);
  if (priority != node.priority) return priority < node.priority ? -1 : 1;
  if ((listable != 0) != (node.listable != 0)) return listable != 0 ? 1 : -1;
  return CompareNaturalTexts(name, node.name);
}

YCaptionHandle YDirectoryTreeNode::GetRowCaption() const {
  YCaptionHandle caption(isDirectory ? displayName : name, YCaptionHandle::kValueFlags);
  if (icon != nullptr) caption.Edit().SetIconBitmap(icon);
  if (fontId != -1) caption.Edit().fontId = fontId;
  return caption;
}

namespace {

// Calls visit with every visible sub-folder of folder until it answers false. False when the
// folder could not be listed.
template <typename Visit>
bool VisitSubFolders(const char* operation, const YString& folder, Visit&& visit) {
  return GuardedCall<bool>(
      operation, false,
      [&] {
        YFileFinder finder(folder, true, false, nullptr);
        for (;;) {
          YFileFinderEntry entry;
          if (!finder.Next(entry)) break;
          // Hidden entries are passed over without asking visit. A visit that answers false ends
          // the loop but still counts as a successful listing; an error midway gives false
          // although earlier entries were already visited.
          if (!YFile::IsHiddenEntry(folder, entry.name) && !visit(entry)) break;
        }
        return true;
      },
      [](const YException&) { return false; });
}

}  // namespace

void YDirectoryTreeNode::ListChildren() {
  if (!isDirectory) return;
  const YString folder = GetPath();
  // A folder that is gone or cannot be read simply has no sub-folders to show.
  VisitSubFolders("YDirectoryTreeNode::Expand", folder, [&](const YFileFinderEntry& entry) {
    AddChild(new YDirectoryTreeNode(folder, showIcons, entry));
    return true;
  });
}

bool YDirectoryTreeNode::HasNoSubdirectories() {
  // Once listed, the real children answer; before that, the result of an earlier probe is reused
  // without touching the disk.
  if (IsListed()) return children.GetCount() == 0;
  if ((listState & kProbed) != 0) return (listState & kEmpty) != 0;
  if (!isDirectory) return false;
  // Starts from "empty" and takes it back below if a sub-folder turns up. Setting kProbed at the
  // same time limits the probe to one.
  listState |= static_cast<uint8_t>(kProbed | kEmpty);
  bool found = false;
  const bool listed = VisitSubFolders("YDirectoryTreeNode::HasNoSubdirectories", GetPath(),
                                      [&](const YFileFinderEntry&) {
                                        // One visible sub-folder settles the question, so the
                                        // listing stops there.
                                        found = true;
                                        return false;
                                      });
  // A folder that cannot be read keeps its expander.
  if (found || !listed) listState &= static_cast<uint8_t>(~kEmpty);
  return (listState & kEmpty) != 0;
}

YString YDirectoryTreeNode::GetRelativePath() const {
  if (parent == nullptr) return YString();
  YString relative = name;
  // Stops at the root, whose name is left out. With root "/home" and "b" inside "a", the node "b"
  // gives "a/b", and GetPath puts "/home" before it.
  for (const YTreeViewItem* above = parent; above->parent != nullptr; above = above->parent) {
    relative = YFile::CombinePath(static_cast<const YDirectoryTreeNode*>(above)->name, relative);
  }
  return relative;
}

YString YDirectoryTreeNode::GetPath() const {
  if (parent == nullptr) return basePath;
  const YTreeViewItem* root = parent;
  while (root->parent != nullptr) root = root->parent;
  return YFile::CombinePath(static_cast<const YDirectoryTreeNode*>(root)->basePath, GetRelativePath());
}

// Searches just the children already present and does not expand the node; -1 means no match.
int32_t FindChildByName(const YDirectoryTreeNode& node, const YString& text) {
  for (int32_t i = 0; i < node.children.GetCount(); ++i) {
    if (CompareNaturalTexts(static_cast<const YDirectoryTreeNode*>(node.children[i])->name, text) == 0) return i;
  }
  return -1;
}

void YDirectoryTreeNode::Expand() {
  if (IsListed() || listable == 0) return;
  // Set before listing, so a folder that cannot be read is not tried again until the flag is
  // cleared.
  listState |= kListed;
  ListChildren();
  SortChildren();
}

void YDirectoryTreeNode::ResetForLoad() {
  flags &= static_cast<uint8_t>(~(kOpen | kCheckMask));
  ClearChildren();
  // Without this Expand would return at once and leave the node with no children.
  listState &= static_cast<uint8_t>(~kListed);
  Expand();
}

// Opening descends through the whole subtree and reads each folder in it. Closing needs no
// recursion, because clearing a child's children removes everything deeper; dropping kListed lets
// a later Expand read them anew. The node's own open flag is not touched.
void YDirectoryTreeNode::SetOpenBelow(bool open) {
  Expand();
  for (YTreeViewItem* item : children) {
    auto* child = static_cast<YDirectoryTreeNode*>(item);
    child->SetFlag(kOpen, open);
    if (open) {
      child->SetOpenBelow(true);
    } else {
      child->ClearChildren();
      child->listState &= static_cast<uint8_t>(~kListed);
    }
  }
}

// Follows the saved ids downwards and returns the deepest node still found. For the steps "src",
// "gui", "old" with "old" gone, the result is "gui"; with no saved selection it is the root.
YDirectoryTreeNode* FindSavedSelection(YDirectoryTreeNode* root, const YXmlItem& state) {
  YDirectoryTreeNode* reached = root;
  const YXmlItem* selected = state.FindSubItem(YString::ConstructFromAscii("selected"));
  if (root == nullptr || selected == nullptr) return root;
  for (const YXmlItem* step = selected->subItems.first; step != nullptr; step = step->next) {
    const YString id = step->GetAttributeText("id", YString());
    if (id.IsEmpty()) break;
    // Children exist only after listing, so each level is expanded before it is searched.
    reached->Expand();
    YDirectoryTreeNode* match = nullptr;
    for (YTreeViewItem* child : reached->children) {
      auto* node = static_cast<YDirectoryTreeNode*>(child);
      if (node->name.CompareNoCase(0, id, 0, INT_MAX) == 0) {
        match = node;
        break;
      }
    }
    if (match == nullptr) break;
    reached = match;
  }
  return reached;
}

bool GoesAfterInFileOrder(bool leftFolder, const YString& left, bool rightFolder, const YString& right) {
  // Of a folder and a file, the folder goes after. Equal names of the same kind answer false in
  // both directions, as a strict order requires.
  if (leftFolder != rightFolder) return leftFolder;
  return CompareNaturalTexts(left, right) > 0;
}

void SortFileEntries(YArray<YFileEntry*>& entries) {
  // Only the pointers are rearranged; the entries themselves stay where they are.
  ymergesort::Sort(entries.GetData(), entries.GetCount(), kFileSortHeapFrom, [](YFileEntry* left, YFileEntry* right) {
    return GoesAfterInFileOrder((left->flags & YFileEntry::kFolder) != 0, left->name,
                                (right->flags & YFileEntry::kFolder) != 0, right->name);
  });
}
