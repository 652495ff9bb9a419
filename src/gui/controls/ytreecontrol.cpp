/*
 * Builds a tree of captioned items from an XML description. The creator makes the control, lets it
 * read its attributes and nested items, and then joins it to the parent's layout. Reading installs
 * a fresh root, fills it recursively from the first "item" element, rebuilds the rows and then
 * moves the selection to the marked node. The "open" attribute of the tree comes last, because it
 * overrides the open marks that the items have just read.
 */
#include "gui/controls/ytreecontrol.h"

#include <climits>

#include "core/yobject.h"
#include "gui/layout/yguityperegistry.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"

namespace {

// A caption "left,center".
constexpr uint8_t kLeftCenter = 1;

const YString& ItemElementName() {
  static const YString name = YString::ConstructFromAscii("item");
  return name;
}

// The comparison ignores case, so "Item" and "ITEM" count as well. Sub-elements with other names
// are skipped wherever items are read.
bool IsItemElement(const YXmlItem& element) {
  return element.name.CompareNoCase(0, ItemElementName(), 0, INT_MAX) == 0;
}

// HasAttribute also selects the attribute that the argumentless GetAttribute then reads, so no
// other lookup may come between the two. Without the attribute the bit keeps the value the
// constructor gave it.
void ApplyFlag(YTreeViewItem& node, const YXmlItem& element, const YHashedName& key, uint8_t bit) {
  if (element.HasAttribute(key)) node.SetFlag(bit, element.GetAttribute().ToBool() != 0);
}

class TreeControlCreator : public YGuiTypeCreator {
 public:
  TreeControlCreator() : YGuiTypeCreator(YString::ConstructFromAscii("treecontrol")) {}
  using YGuiTypeCreator::Create;
  void Create(YControl* parent, const YXmlItem& element, bool addToLayout) override {
    if (parent == nullptr) return;
    auto* tree = new YTreeControl(parent, element.GetAttributeText("name", YString()));
    tree->LoadDescriptionWithItems(element);
    YGuiTypeRegistry::JoinLayout(parent, tree, element, addToLayout);
  }
};

}  // namespace

YTreeItem::YTreeItem() : caption(YString(), YCaptionHandle::kValueFlags) { caption.Edit().alignment = kLeftCenter; }

YTreeItem::~YTreeItem() {
  // The children go first: an attached object may be what they describe.
  ClearChildren();
  // Only an object marked with kOwnedObject is deleted; with another kind the pointer is merely
  // dropped and the object stays with its owner.
  if (attachedKind == kOwnedObject) delete attached;
  attachedKind = 0;
  attached = nullptr;
}

YString YTreeItem::GetKey() const {
  YString text;
  YSharedCaption::GetText(caption, text);
  return text;
}

YTreeControl::YTreeControl(YControl* parentControl, const YString& controlName)
    : YTreeView(parentControl, controlName) {}

// The new root inherits the ownership bit as it stands now, so a caller that wants the tree to
// delete it must set kOwnsRoot first, as LoadDescriptionWithItems does.
YTreeItem* YTreeControl::NewItem() {
  auto* item = new YTreeItem();
  SetRoot(item, (treeOptions & kOwnsRoot) != 0);
  return item;
}

void YTreeControl::LoadDescription(const YXmlItem& element) {
  YScrollView::LoadDescription(element);
  ReadShowRoot(*this, element);
}

YTreeItem* YTreeControl::ReadNodeDescription(YTreeItem* node, const YXmlItem& element) {
  if (node == nullptr) return nullptr;
  node->caption.Edit().ReadXml(element);
  if (element.HasAttribute("check")) {
    // The mask confines the number to the check bits, so a large value in the description cannot
    // spill into the other flags.
    const int32_t check = element.GetAttribute().ToInt() & YTreeViewItem::kCheckMask;
    node->flags = static_cast<uint8_t>((node->flags & ~YTreeViewItem::kCheckMask) | check);
  }
  ApplyFlag(*node, element, "hascheckbox", YTreeViewItem::kHasCheckBox);
  ApplyFlag(*node, element, "enabled", YTreeViewItem::kEnabled);
  ApplyFlag(*node, element, "open", YTreeViewItem::kOpen);
  const int32_t selected = yxml::ReadInt(element, "selected", 0);
  YTreeItem* answer = selected != 0 ? node : nullptr;
  for (const YXmlItem* child = element.subItems.first; child != nullptr; child = child->next) {
    if (!IsItemElement(*child)) continue;
    // The child is attached before it is read: AddChild takes the depth from the parent, and the
    // grandchildren take theirs from this child.
    auto* created = static_cast<YTreeItem*>(node->AddChild(new YTreeItem()));
    // A later find replaces an earlier one. If a node and its second child are both marked, the
    // child is answered.
    if (YTreeItem* found = ReadNodeDescription(created, *child)) answer = found;
  }
  return answer;
}

void YTreeControl::LoadDescriptionWithItems(const YXmlItem& element) {
  LoadDescription(element);
  treeOptions |= kOwnsRoot;
  YTreeItem* rootItem = NewItem();
  const YXmlItem* first = nullptr;
  for (const YXmlItem* child = element.subItems.first; child != nullptr && first == nullptr; child = child->next) {
    if (IsItemElement(*child)) first = child;
  }
  // A description without items gives a root with an empty caption and no children; the
  // description itself is left as it was.
  YTreeItem* selected = first != nullptr ? ReadNodeDescription(rootItem, *first) : nullptr;
  // The rows must exist before the selection is applied. This rebuild also makes the first row
  // current, so a marked first row needs no further step.
  Actualise();
  if (selected != nullptr && selected != current) {
    current = selected;
    EnsureNodeVisible(selected);
    Invalidate();
  }
  if (element.HasAttribute("checkboxes")) {
    viewOptions = element.GetAttribute().ToBool() != 0 ? static_cast<uint8_t>(viewOptions | kItemChecks)
                                                       : static_cast<uint8_t>(viewOptions & ~kItemChecks);
  }
  ReadShowRoot(*this, element);
  if (element.HasAttribute("open")) {
    // The root's own flag is left alone; its children are marked. If closing them hides the
    // current item, the rebuild below makes the first row current.
    MarkItems(root, element.GetAttribute().ToBool() != 0);
    Actualise();
  }
}

void YTreeControl::StoreHelpInfo(YXmlItem& page) const {
  YVariant title;
  title.SetText(YString::ConstructFromAscii("Tree-control"));
  page.SetAttribute("controlname", title);
  static const char* const kLines[] = {
      "<control>Left mouse button</control> selects an item. If you click on a check-box, the item will "
      "be checked/unchecked.",
      "<control>Mouse-wheel</control>, <control>Up</control> and <control>Down</control> arrow keys, "
      "<control>Page Up</control> and <control> Page Down</control> move the selection.",
      "<control>Enter</control> opens/closes the selected item.",
      "<control>Space</control> checks or unchecks the selected item.",
      "<control>Home</control> key selects the topmost item, <control>End</control> selects the last one.",
  };
  for (const char* line : kLines) {
    YXmlItem* item = page.AppendSubItem(YString::ConstructFromAscii("controlitem"));
    item->value.SetText(YString::ConstructFromAscii(line));
  }
}

YGuiTypeCreator* MakeTreeControlCreator() { return new TreeControlCreator(); }

// Changes the option bit alone and leaves it as it is without the attribute. The row list follows
// at the next Actualise.
void ReadShowRoot(YTreeView& tree, const YXmlItem& element) {
  if (!element.HasAttribute("showroot")) return;
  const bool on = element.GetAttribute().ToBool() != 0;
  tree.treeOptions = on ? static_cast<uint8_t>(tree.treeOptions | YTreeView::kShowRoot)
                        : static_cast<uint8_t>(tree.treeOptions & ~YTreeView::kShowRoot);
}

