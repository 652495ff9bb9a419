#pragma once
// The folders of a directory tree and the entries of a file list, and the orders they are
// shown in: sub-folders by their priority, then unlistable before listable, then by name in
// natural order ("Take 9" before "Take 10", without regard to case and accents); file
// entries with every file before the folders. A node made from a folder of the file system
// lists that folder's sub-folders itself; other nodes get theirs from an override of
// ListChildren.
#include <cstdint>

#include "core/yarray.h"
#include "core/ystring.h"
#include "gui/controls/ytreeview.h"

class YBitmap;
class YFileFinderEntry;
class YObject;
class YXmlItem;

class YDirectoryTreeNode : public YTreeViewItem {
 public:
  // List state bits: the children have been listed.
  static constexpr uint8_t kListed = 1;
  static constexpr int32_t kOwnedObject = 2;

  YDirectoryTreeNode() = default;
  // A named node is listable.
  explicit YDirectoryTreeNode(const YString& folderName) : name(folderName), listable(1) {}
  // The root of a folder tree; the empty path stands for the drives followed by the user's
  // home, desktop, documents and downloads folders. No settings file is read for it.
  YDirectoryTreeNode(const YString& rootPath, bool withIcons, int8_t rootPriority);
  // A folder listed in parentPath. With icons the node takes the folder's icon and the
  // font and priority of its ".dirsettings" file.
  YDirectoryTreeNode(const YString& parentPath, bool withIcons, const YFileFinderEntry& entry);
  // Releases the children before the node's own texts and object.
  ~YDirectoryTreeNode() override;

  YString GetKey() const override { return name; }
  // A folder's row shows its display name, with its icon and its font when it has them.
  YCaptionHandle GetRowCaption() const override;
  // Priority, then unlistable first, then the name in natural order.
  int32_t Compare(const YTreeViewItem& other) const override;

  // Fills the children with the folder's sub-folders, hidden ones left out; a folder that
  // cannot be listed gives none. A node that is no folder of the file system lists nothing.
  virtual void ListChildren();
  // Lists the children once (nothing for an unlistable node), then orders them.
  void Expand();
  bool IsListed() const { return (listState & kListed) != 0; }
  // The open bit and the check state cleared and the children listed afresh, one level.
  void ResetForLoad();
  // Opening lists and opens every level below; closing closes the direct children and
  // forgets their children, so that opening lists them afresh.
  void SetOpenBelow(bool open);
  // Whether the row needs no expander: the folder has no sub-folder that would be listed.
  // Before the listing one visible sub-folder is looked for, once; a folder that cannot be
  // read keeps its expander.
  bool HasNoSubdirectories();
  // The full path: the root's path with the names below it.
  YString GetPath() const;
  // The names from the root's child down to this node; empty for the root.
  YString GetRelativePath() const;
  // The settings file is read only up to this size, since every folder listed with icons
  // is asked for one and a large file would stall the listing.
  static constexpr int64_t kMaxSettingsSize = 64 * 1024;
  // List state bits of the look for sub-folders before the listing.
  static constexpr uint8_t kProbed = 2;
  static constexpr uint8_t kEmpty = 4;

  YString name;
  YString secondText;
  uint8_t listable = 0;
  int8_t priority = 0;
  int32_t ownedKind = 0;
  YObject* owned = nullptr;
  uint8_t listState = 0;
  YString path;
  // What the row shows: the name, or the last part of a full-path name.
  YString displayName;
  // Set for folders of the file system (drives and the root too).
  bool isDirectory = false;
  bool nameIsFullPath = false;
  bool showIcons = false;
  // The style font of the row, -1 for the default.
  int32_t fontId = -1;
  // The root's path; empty in the other nodes.
  YString basePath;
  // Borrowed from the icon cache.
  YBitmap* icon = nullptr;

 private:
  void ReadSettings(const YString& folder);
};

// The index of the first child whose name equals text in natural comparison, or -1.
int32_t FindChildByName(const YDirectoryTreeNode& node, const YString& text);

// The node reached from the root by the "selected" path of saved state: each "item" id
// names a child (listed first when needed); an unmatched or empty id stops the walk, so a
// folder that no longer exists gives its nearest existing ancestor.
YDirectoryTreeNode* FindSavedSelection(YDirectoryTreeNode* root, const YXmlItem& state);

// One entry of a file list.
struct YFileEntry {
  static constexpr uint8_t kFolder = 1;
  uint8_t flags = 0;
  YString name;
};

// Files before folders, each by name in natural order; equal entries keep their order.
void SortFileEntries(YArray<YFileEntry*>& entries);
// The rule of that order for any kind of entry: whether the right one goes first.
bool GoesAfterInFileOrder(bool leftFolder, const YString& left, bool rightFolder, const YString& right);
// The sorts keep their scratch room off the heap below this many entries.
inline constexpr int32_t kFileSortHeapFrom = 25600;
