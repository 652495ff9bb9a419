#pragma once
// The folders of a directory tree and the entries of a file list, and the orders they are
// shown in: sub-folders by their priority, then unlistable before listable, then by name in
// natural order ("Take 9" before "Take 10", without regard to case and accents); file
// entries with every file before the folders. The listing of a folder's sub-folders belongs
// to the file selector, which overrides ListChildren.
#include <cstdint>

#include "core/yarray.h"
#include "core/ystring.h"
#include "gui/controls/ytreeview.h"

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
  // Releases the children before the node's own texts and object.
  ~YDirectoryTreeNode() override;

  YString GetKey() const override { return name; }
  YCaptionHandle GetRowCaption() const override { return YCaptionHandle(name, YCaptionHandle::kValueFlags); }
  // Priority, then unlistable first, then the name in natural order.
  int32_t Compare(const YTreeViewItem& other) const override;

  // Fills the children with the folder's sub-folders; the file selector's. The base lists
  // nothing.
  virtual void ListChildren() {}
  // Lists the children once (nothing for an unlistable node), then orders them.
  void Expand();
  bool IsListed() const { return (listState & kListed) != 0; }
  // The open bit and the check state cleared and the children listed afresh, one level.
  void ResetForLoad();
  // Opening lists and opens every level below; closing closes the direct children and
  // forgets their children, so that opening lists them afresh.
  void SetOpenBelow(bool open);

  YString name;
  YString secondText;
  uint8_t listable = 0;
  int8_t priority = 0;
  int32_t ownedKind = 0;
  YObject* owned = nullptr;
  uint8_t listState = 0;
  YString path;
};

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
