#pragma once
// The tree control of the GUI descriptions ("treecontrol"): a tree view of captioned items,
// each optionally checkable, that a description fills with nested "item" elements and whose
// window state finds its items again by their caption texts.
#include <cstdint>

#include "gui/controls/ytreeview.h"

class YGuiTypeCreator;
class YObject;
class YXmlItem;

class YTreeItem : public YTreeViewItem {
 public:
  // The attached object's kind that the item owns.
  static constexpr int32_t kOwnedObject = 2;

  // Enabled, open, with a check box, and an empty single-line caption aligned left.
  YTreeItem();
  // Deletes an owned attached object; the children go with the base.
  ~YTreeItem() override;

  YString GetKey() const override;
  YCaptionHandle GetRowCaption() const override { return caption; }

  YCaptionHandle caption;
  int32_t attachedKind = 0;
  YObject* attached = nullptr;
};

class YTreeControl : public YTreeView {
 public:
  YTreeControl(YControl* parent, const YString& name);

  // A new empty item installed as the (owned) root.
  YTreeItem* NewItem();
  // The scroll view's attributes, then "showroot".
  void LoadDescription(const YXmlItem& element) override;
  // The reader of a "treecontrol" element: the attributes, then the nested "item" elements.
  void LoadDescriptionWithItems(const YXmlItem& element);
  // Reads one "item" element into the node and its children; answers the last node in
  // document order marked "selected", or null.
  YTreeItem* ReadNodeDescription(YTreeItem* node, const YXmlItem& element);
  // The help title ("controlname") and usage lines ("controlitem") of the tree.
  void StoreHelpInfo(YXmlItem& page) const;
};

YGuiTypeCreator* MakeTreeControlCreator();
// The "showroot" attribute of a tree's description, when it has one.
void ReadShowRoot(YTreeView& tree, const YXmlItem& element);
