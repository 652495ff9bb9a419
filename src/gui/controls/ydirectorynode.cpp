#include "gui/controls/ydirectorynode.h"

#include <climits>

#include "core/yfold.h"
#include "core/ymergesort.h"
#include "core/yobject.h"
#include "io/yxmlitem.h"

namespace {

// The sorts keep their scratch room off the heap below this many entries.
constexpr int32_t kSortHeapFrom = 25600;

}  // namespace

YDirectoryTreeNode::~YDirectoryTreeNode() {
  ClearChildren();
  if (ownedKind == kOwnedObject) delete owned;
  ownedKind = 0;
  owned = nullptr;
}

int32_t YDirectoryTreeNode::Compare(const YTreeViewItem& other) const {
  const auto& node = static_cast<const YDirectoryTreeNode&>(other);
  if (priority != node.priority) return priority < node.priority ? -1 : 1;
  if ((listable != 0) != (node.listable != 0)) return listable != 0 ? 1 : -1;
  return CompareNaturalTexts(name, node.name);
}

void YDirectoryTreeNode::Expand() {
  if (IsListed() || listable == 0) return;
  listState |= kListed;
  ListChildren();
  SortChildren();
}

void YDirectoryTreeNode::ResetForLoad() {
  flags &= static_cast<uint8_t>(~(kOpen | kCheckMask));
  ClearChildren();
  listState &= static_cast<uint8_t>(~kListed);
  Expand();
}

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

YDirectoryTreeNode* FindSavedSelection(YDirectoryTreeNode* root, const YXmlItem& state) {
  YDirectoryTreeNode* reached = root;
  const YXmlItem* selected = state.FindSubItem(YString::ConstructFromAscii("selected"));
  if (root == nullptr || selected == nullptr) return root;
  for (const YXmlItem* step = selected->subItems.first; step != nullptr; step = step->next) {
    const YString id = step->GetAttributeText("id", YString());
    if (id.IsEmpty()) break;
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

void SortFileEntries(YArray<YFileEntry*>& entries) {
  ymergesort::Sort(entries.GetData(), entries.GetCount(), kSortHeapFrom, [](YFileEntry* left, YFileEntry* right) {
    const bool leftFolder = (left->flags & YFileEntry::kFolder) != 0;
    const bool rightFolder = (right->flags & YFileEntry::kFolder) != 0;
    if (leftFolder != rightFolder) return leftFolder;
    return CompareNaturalTexts(left->name, right->name) > 0;
  });
}
