#pragma once
// One folder of the presets window's folder tree: a row of the shared tree view over a
// "Directory" element of the manager's presets tree (the tree's root for the top node).
// Nodes point into the manager's tree and cache nothing of it, so every change of that
// tree is followed by a rebuild.
#include "gui/controls/ytreeview.h"

class YTextFilter;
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

// The "preset" elements below item (total) and those whose name, a blank and "info" match
// the filter (matching; all of them without a filter).
void CountPresets(const YXmlItem& item, const YTextFilter* filter, int32_t& total, int32_t& matching);
// The markup of a folder's row: its name (escaped, so it shows as typed), then the count,
// "(matching of total)" while a search runs.
YString FormatFolderCaption(const YString& folderName, int32_t total, int32_t matching, bool searching);
// Captions node and every node below it; the top node is "Root" and does not count the
// presets of its randomizer folders.
void UpdateFolderCaptions(YPresetFolderNode& node, const YTextFilter* filter);

// The folder edits, done on the presets tree and the nodes in step.
// A "Directory" named as typed at the end of parent's element, with its node; the node.
YPresetFolderNode* AddPresetFolder(YPresetFolderNode& parent, const YString& folderName);
void RenamePresetFolder(YPresetFolderNode& node, const YString& folderName);
// Deletes the folder's element with everything in it and the node; its parent node, or
// null (nothing done) for the top node.
YPresetFolderNode* DeletePresetFolder(YPresetFolderNode& node);

// "Total: n\nUndefined: n\n\n" and one "author: count" line per author named in the
// presets' information after "Author: " (any case), authors compared without case, lines
// in folded order.
YString MakeAuthorsReport(const YXmlItem& folder);
