/*
 * Mirrors the Directory elements of a presets tree as nodes of a tree view, and edits both sides
 * together when a folder is added, renamed or deleted. Nodes point at their XML elements without
 * copying them, so the XML tree has to outlive the nodes. Build makes the nodes and their order;
 * UpdateFolderCaptions then has to run to give them texts with preset counts, and again after an
 * edit or a new search. A report on preset authors works from the XML alone.
 */
#include "presets/ypresetfoldernode.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/yfold.h"
#include "core/ytextfilter.h"
#include "core/yvariant.h"
#include "gui/richtext/yrichtext.h"
#include "io/yxmlescaper.h"
#include "io/yxmlitem.h"
#include "presets/ypresetmanager.h"

namespace {

bool SameName(const YString& a, const char* b) {
  return CompareFoldedTexts(a, YString::ConstructFromAscii(b)) == 0;
}

}  // namespace

YPresetFolderNode::YPresetFolderNode() {
  flags = kFreshFlags;
  caption.Edit();
}

// Expects a node without children, since it adds to those present. A Directory without a Name
// makes GetRequiredAttribute throw, which is why ReadPresetArchive checks the names before an
// import.
void YPresetFolderNode::Build(YXmlItem& folderElement) {
  element = &folderElement;
  for (YXmlItem* c = folderElement.subItems.first; c != nullptr; c = c->next) {
    if (!SameName(c->name, "Directory")) continue;
    YString folderName = c->GetRequiredAttribute(YHashedName("Name")).ToString();
    // Outside design mode the randomizer folders get no node, at whatever depth they stand, and
    // their subfolders go with them.
    if (!PresetDesignMode() && (SameName(folderName, "Randomizer") || SameName(folderName, "Randomizer Multi"))) {
      continue;
    }
    auto* child = new YPresetFolderNode();
    child->name = folderName;
    child->depth = depth + 1;
    // Attached before the recursion, so that an exception from a deeper folder leaves the child in
    // the tree rather than without a parent.
    AddChild(child);
    child->Build(*c);
  }
  // Sorts after the loop, when the children have their names, because Compare orders by name.
  SortChildren();
}

// Searches depth first and compares addresses, not names, so two folders of the same name stay
// distinct. An element that Build passed over gives null.
YPresetFolderNode* YPresetFolderNode::FindByElement(const YXmlItem* wanted) {
  if (element == wanted) return this;
  for (int32_t i = 0; i < children.GetCount(); ++i) {
    if (YPresetFolderNode* hit = static_cast<YPresetFolderNode*>(children[i])->FindByElement(wanted)) return hit;
  }
  return nullptr;
}

int32_t YPresetFolderNode::Compare(const YTreeViewItem& other) const {
  return CompareFoldedTexts(name, static_cast<const YPresetFolderNode&>(other).name);
}

void CountPresets(const YXmlItem& item, const YTextFilter* filter, int32_t& total, int32_t& matching) {
  total = 0;
  matching = 0;
  YXmlItemIterator walk;
  // The iterator wants a mutable item, but this walk just reads.
  walk.Start(const_cast<YXmlItem&>(item));
  walk.Next();  // the item itself
  while (walk.Next()) {
    const YXmlItem& preset = *walk.current;
    if (!SameName(preset.name, "preset")) continue;
    ++total;
    if (filter == nullptr) {
      ++matching;
      continue;
    }
    // Name and info are searched as one text. The space keeps them apart: "Deep" and "Bass" are
    // matched as "Deep Bass", not "DeepBass".
    YString text = preset.GetAttributeText(YHashedName("name"), YString());
    text.Append(YString(" "));
    text.Append(preset.GetAttributeText(YHashedName("info"), YString()));
    if (filter->Matches(text)) ++matching;
  }
}

// The name is escaped because it goes into markup, where a "<" in it would start a tag. For "Bass"
// with 12 presets the visible text is "Bass (12)", and during a search with 3 hits "Bass (3 of
// 12)".
YString FormatFolderCaption(const YString& folderName, int32_t total, int32_t matching, bool searching) {
  YXmlEscaper escaper;
  YString markup("<p singleline=1>");
  markup.Append(escaper.Escape(folderName));
  markup.Append(YString(" <alpha value=120><i>("));
  if (searching) {
    markup.Append(YString::FromInteger(matching));
    markup.Append(YString(" of "));
  }
  markup.Append(YString::FromInteger(total));
  markup.Append(YString(")"));
  return markup;
}

void UpdateFolderCaptions(YPresetFolderNode& node, const YTextFilter* filter) {
  int32_t total = 0;
  int32_t matching = 0;
  if (node.element != nullptr) CountPresets(*node.element, filter, total, matching);
  const bool top = node.parent == nullptr;
  if (top && node.element != nullptr) {
    // The root's numbers leave out the randomizer folders directly below it: with 40 presets in
    // the tree and 8 of them in "Randomizer", the root shows 32. The break means that one folder
    // of each name is subtracted.
    for (const char* randomizer : {"Randomizer", "Randomizer Multi"}) {
      for (const YXmlItem* c = node.element->subItems.first; c != nullptr; c = c->next) {
        if (!SameName(c->name, "Directory") ||
            !SameName(c->GetAttributeText(YHashedName("Name"), YString()), randomizer)) {
          continue;
        }
        int32_t innerTotal = 0;
        int32_t innerMatching = 0;
        CountPresets(*c, filter, innerTotal, innerMatching);
        total -= innerTotal;
        matching -= innerMatching;
        break;
      }
    }
  }
  auto text = std::make_unique<YRichText>(true);
  text->SetMarkup(FormatFolderCaption(top ? YString("Root") : node.name, total, matching, filter != nullptr));
  YSharedCaption::FromRichText(node.caption, std::move(text));
  // Each child counts its own subtree afresh, so a preset is included in the number of every
  // folder above it.
  for (int32_t i = 0; i < node.children.GetCount(); ++i) {
    UpdateFolderCaptions(*static_cast<YPresetFolderNode*>(node.children[i]), filter);
  }
}

// Appends the element first and then a node that points to it, so both trees hold the new folder.
// The node goes in through AddChild without a new sort, and duplicate names are not checked. A
// parent without an element gives null and changes nothing.
YPresetFolderNode* AddPresetFolder(YPresetFolderNode& parent, const YString& folderName) {
  if (parent.element == nullptr) return nullptr;
  YXmlItem* made = parent.element->AppendSubItem(YString("Directory"));
  YVariant value;
  value.SetText(folderName);
  made->SetAttribute(YHashedName("Name"), value);
  auto* node = new YPresetFolderNode();
  node->name = folderName;
  node->element = made;
  parent.AddChild(node);
  return node;
}

// Changes the name in both places. The visible caption and the position among the siblings stay as
// they were until they are updated.
void RenamePresetFolder(YPresetFolderNode& node, const YString& folderName) {
  if (node.element != nullptr) {
    YVariant value;
    value.SetText(folderName);
    node.element->SetAttribute(YHashedName("Name"), value);
  }
  node.name = folderName;
}

// Returns the parent, which the caller can select next. The root has no parent, so it is not
// deleted and the result is null.
YPresetFolderNode* DeletePresetFolder(YPresetFolderNode& node) {
  auto* parent = static_cast<YPresetFolderNode*>(node.parent);
  if (parent == nullptr) return nullptr;
  // The element is detached while the node is still in the view, because the node holds the
  // pointer to it.
  if (node.element != nullptr && node.element->parent != nullptr) {
    YXmlItem::RemoveSubItem(*node.element->parent, node.element, false);
  }
  for (int32_t i = 0; i < parent->children.GetCount(); ++i) {
    if (parent->children[i] == &node) {
      parent->RemoveChildAt(i, false, false);
      break;
    }
  }
  return parent;
}

YString MakeAuthorsReport(const YXmlItem& folder) {
  struct Author {
    YString name;
    int32_t count = 0;
  };
  std::vector<Author> authors;
  int32_t total = 0;
  int32_t undefined = 0;
  const YString marker("Author: ");
  YXmlItemIterator walk;
  walk.Start(const_cast<YXmlItem&>(folder));
  while (walk.Next()) {
    if (!SameName(walk.current->name, "preset")) continue;
    ++total;
    const YString info = walk.current->GetAttributeText(YHashedName("info"), YString());
    // The first marker counts. In "Author: Studio\nWarm pad" it is found at 0, the name starts at
    // 8 and ends at the line feed at 14, which gives "Studio". Without a line feed the name runs
    // to the end of the info.
    const int32_t at = info.FindNoCase(marker, 0);
    if (at < 0) {
      ++undefined;
      continue;
    }
    const int32_t start = at + marker.GetLength();
    int32_t end = info.Find(YString("\n"), start);
    if (end < 0) end = info.GetLength();
    const YString name = info.Mid(start, end - start);
    // Spellings that differ in case are counted together under the one met first.
    auto known = std::find_if(authors.begin(), authors.end(),
                              [&name](const Author& a) { return CompareFoldedTexts(a.name, name) == 0; });
    if (known == authors.end()) {
      authors.push_back({name, 1});
    } else {
      ++known->count;
    }
  }
  std::vector<YString> lines;
  for (const Author& a : authors) {
    YString line = a.name;
    line.Append(YString(": "));
    line.Append(YString::FromInteger(a.count));
    lines.push_back(line);
  }
  // Sorts the finished lines, so authors appear by name and not by their number of presets.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const YString& a, const YString& b) { return CompareFoldedTexts(a, b) < 0; });
  YString report("Total: ");
  report.Append(YString::FromInteger(total));
  report.Append(YString("\nUndefined: "));
  report.Append(YString::FromInteger(undefined));
  report.Append(YString("\n\n"));
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) report.Append(YString("\n"));
    report.Append(lines[i]);
  }
  return report;
}
