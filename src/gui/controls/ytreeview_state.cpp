// The tree's window state: the path of keys to the current item under "selected", and the
// open and checked items as nested "item" elements named by their keys, found again by key
// without regard to case and accents.
#include <climits>

#include "core/yarray.h"
#include "gui/controls/ytreeview.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"

namespace {

const YString& ItemElementName() {
  static const YString name = YString::ConstructFromAscii("item");
  return name;
}

void WriteInt(YXmlItem& element, const YHashedName& key, int32_t value) {
  YVariant v;
  v.SetInt32(value);
  element.SetAttribute(key, v);
}

// The "selected" path sits beside the tree's items in the same state element, so loading has to
// skip sub items with other names.
bool IsItemElement(const YXmlItem& element) {
  return element.name.CompareNoCase(0, ItemElementName(), 0, INT_MAX) == 0;
}

// The first child whose key equals the text; an empty text matches nothing.
YTreeViewItem* FindChild(YTreeViewItem* item, const YString& key) {
  if (item == nullptr || key.IsEmpty()) return nullptr;
  for (YTreeViewItem* child : item->children) {
    if (child->GetKey().CompareNoCase(0, key, 0, INT_MAX) == 0) return child;
  }
  return nullptr;
}

}  // namespace

// Writes the item's own marks, then recurses into its children. The answer tells the caller
// whether the element holds anything worth keeping.
bool YTreeView::SaveItemState(YTreeViewItem* item, YXmlItem& element) {
  bool wrote = false;
  if (ShowsChecks() && item->GetCheck() != 0) {
    WriteInt(element, "check", 1);
    wrote = true;
  }
  if (item->IsOpen()) {
    WriteInt(element, "open", 1);
    wrote = true;
  }
  // Checked items can lie below a closed one, so a closed item ends the descent only when checks
  // are not shown.
  if (!item->IsOpen() && !ShowsChecks()) return wrote;
  for (YTreeViewItem* child : item->children) {
    const YString key = child->GetKey();
    // FindChild matches nothing for an empty key, so such a child could not be found again; its
    // whole subtree is left out.
    if (key.IsEmpty()) continue;
    YXmlItem* candidate = element.AppendSubItem(ItemElementName());
    // The element must exist before the child can write into it, so it is appended first and taken
    // out again when nothing was written. The id is added afterwards, since a key alone is no
    // reason to keep an element.
    if (!SaveItemState(child, *candidate)) {
      YXmlItem::RemoveSubItem(element, candidate, false);
      continue;
    }
    YVariant id;
    id.SetText(key);
    candidate->SetAttribute("id", id);
    wrote = true;
  }
  return wrote;
}

bool YTreeView::SaveWindowState(YXmlItem& state) {
  state.Clear();
  bool wrote = YScrollView::SaveWindowState(state);
  if (current != nullptr) {
    YStringArray path;
    // Collected from the current item upwards and written in reverse, so that loading can walk
    // down from the root. A current root leaves the path empty.
    for (const YTreeViewItem* item = current; item != nullptr && item != root; item = item->parent) {
      const YString key = item->GetKey();
      if (!key.IsEmpty()) path.Add(key);
    }
    YXmlItem* selected = state.AppendSubItem(YString::ConstructFromAscii("selected"));
    for (int32_t i = path.GetCount() - 1; i >= 0; --i) {
      YXmlItem* step = selected->AppendSubItem(ItemElementName());
      YVariant id;
      id.SetText(path[i]);
      step->SetAttribute("id", id);
    }
    wrote = true;
  }
  if (root != nullptr) {
    // A hidden root has no row to open it from, and saving would stop at a closed one when checks
    // are not shown.
    if (!ShowsRoot()) root->SetFlag(YTreeViewItem::kOpen, true);
    // What the items wrote does not count: the path and the base say whether there is state.
    SaveItemState(root, state);
  }
  return wrote;
}

void YTreeView::LoadItemState(YTreeViewItem* item, const YXmlItem& element) {
  if (ShowsChecks()) {
    const int32_t check = yxml::ReadInt(element, "check", 0) & YTreeViewItem::kCheckMask;
    item->flags = static_cast<uint8_t>((item->flags & ~YTreeViewItem::kCheckMask) | check);
  }
  item->SetFlag(YTreeViewItem::kOpen, element.HasAttribute("open") && element.GetAttribute().ToInt() != 0);
  // Item kinds that list their children on demand need them listed before the saved keys can be
  // matched below.
  if (item->IsOpen()) PrepareChildren(item);
  for (const YXmlItem* child = element.subItems.first; child != nullptr; child = child->next) {
    if (!IsItemElement(*child)) continue;
    if (YTreeViewItem* match = FindChild(item, child->GetAttributeText("id", YString()))) {
      LoadItemState(match, *child);
    }
  }
}

void YTreeView::LoadWindowState(const YXmlItem& state) {
  YScrollView::LoadWindowState(state);
  if (root == nullptr) return;
  // Cleared so that the comparison at the end sees a change even when the same item is restored,
  // unless Actualise has already made it current.
  current = nullptr;
  // Loading touches just the items that have a saved element; the others must not keep their
  // earlier open and check marks.
  ResetStates(root);
  LoadItemState(root, state);
  if ((treeOptions & kExpandOnSelect) != 0) MarkItems(root, false);
  Actualise();
  YTreeViewItem* reached = root;
  if (const YXmlItem* selected = state.FindSubItem(YString::ConstructFromAscii("selected"))) {
    for (const YXmlItem* step = selected->subItems.first; step != nullptr; step = step->next) {
      if (!IsItemElement(*step)) continue;
      YTreeViewItem* match = FindChild(reached, step->GetAttributeText("id", YString()));
      // The deepest item still found becomes current: for a saved path A, B, C with B gone, that
      // is A. With no path at all it is the root.
      if (match == nullptr) break;
      reached = match;
    }
  }
  if (reached != current) {
    current = reached;
    EnsureNodeVisible(reached);
    Invalidate();
    PostChange();
  }
}
