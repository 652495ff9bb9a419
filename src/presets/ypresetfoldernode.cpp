#include "presets/ypresetfoldernode.h"

#include "core/yfold.h"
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

void YPresetFolderNode::Build(YXmlItem& folderElement) {
  element = &folderElement;
  for (YXmlItem* c = folderElement.subItems.first; c != nullptr; c = c->next) {
    if (!SameName(c->name, "Directory")) continue;
    YString folderName = c->GetRequiredAttribute(YHashedName("Name")).ToString();
    if (!PresetDesignMode() && (SameName(folderName, "Randomizer") || SameName(folderName, "Randomizer Multi"))) {
      continue;
    }
    auto* child = new YPresetFolderNode();
    child->name = folderName;
    child->depth = depth + 1;
    AddChild(child);
    child->Build(*c);
  }
  SortChildren();
}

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
