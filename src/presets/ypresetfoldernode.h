#pragma once
// One folder of the presets window's folder tree: a row of the shared tree view over a
// "Directory" element of the manager's presets tree (the tree's root for the top node).
// Nodes point into the manager's tree and cache nothing of it, so every change of that
// tree is followed by a rebuild.
#include "gui/controls/ytreeview.h"

class YXmlItem;

class YPresetFolderNode : public YTreeViewItem {
 public:
  YPresetFolderNode();

  // Adds a child node per "Directory" child of element, recursively, in name order (folded
  // compare, equal names in document order). The randomizer folders are left out unless
  // the design tools are on. A folder without "Name" throws the missing-attribute error.
  void Build(YXmlItem& folderElement);
  // This node or the first node below it, depth first, whose element is the given one.
  YPresetFolderNode* FindByElement(const YXmlItem* wanted);

  YString GetKey() const override { return name; }
  YCaptionHandle GetRowCaption() const override { return caption; }
  int32_t Compare(const YTreeViewItem& other) const override;

  YString name;
  YXmlItem* element = nullptr;
  YCaptionHandle caption;
};
