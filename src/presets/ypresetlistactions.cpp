/*
 * Reorders, re-homes and marks elements of the presets tree by changing the sub-item links
 * directly. The reordering functions copy the chain into a vector, rearrange the pointers there
 * and hand the result to Relink, which writes the links back. The drag functions first check
 * parents or ancestry, so a refused element leaves the tree untouched. Nothing here writes the
 * presets file, so saving after a change is up to the caller.
 */
#include "presets/ypresetlistactions.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/yfold.h"
#include "core/yvariant.h"
#include "io/yxmlitem.h"

namespace {

bool IsPreset(const YXmlItem& item) { return CompareFoldedTexts(item.name, YString("preset")) == 0; }

std::vector<YXmlItem*> Children(YXmlItem& parent) {
  std::vector<YXmlItem*> out;
  for (YXmlItem* c = parent.subItems.first; c != nullptr; c = c->next) out.push_back(c);
  return out;
}

// Relinks parent's sub-items in the given order; the same items, so no cache goes stale.
void Relink(YXmlItem& parent, const std::vector<YXmlItem*>& order) {
  // Neither the parent's count nor any parent pointer is updated, so order must hold exactly the
  // items already linked there.
  YXmlItem* previous = nullptr;
  for (YXmlItem* item : order) {
    item->previous = previous;
    item->next = nullptr;
    if (previous != nullptr) previous->next = item;
    previous = item;
  }
  parent.subItems.first = order.empty() ? nullptr : order.front();
  parent.subItems.last = order.empty() ? nullptr : order.back();
}

int32_t IndexOf(const std::vector<YXmlItem*>& items, const YXmlItem* item) {
  auto at = std::find(items.begin(), items.end(), item);
  return at == items.end() ? -1 : static_cast<int32_t>(at - items.begin());
}

}  // namespace

void MoveSubItem(YXmlItem& parent, int32_t from, int32_t to) {
  std::vector<YXmlItem*> items = Children(parent);
  const int32_t count = static_cast<int32_t>(items.size());
  if (from == to || count < 2 || from < 0 || from >= count) return;
  YXmlItem* moving = items[from];
  items.erase(items.begin() + from);
  // After the erase, count - 1 is the length of the vector, so a larger to means the end. With A B
  // C D, from 0 and to 2, the rest is B C D and the result B C A D.
  const int32_t at = to <= 0 ? 0 : std::min(to, count - 1);
  items.insert(items.begin() + at, moving);
  Relink(parent, items);
}

void SortSubItemsByElementName(YXmlItem& parent) {
  std::vector<YXmlItem*> items = Children(parent);
  std::stable_sort(items.begin(), items.end(),
                   [](const YXmlItem* a, const YXmlItem* b) { return CompareFoldedTexts(a->name, b->name) < 0; });
  Relink(parent, items);
}

bool IsInPresetTree(const YXmlItem& root, const YXmlItem* item) {
  for (const YXmlItem* at = item; at != nullptr; at = at->parent) {
    if (at == &root) return true;
  }
  return false;
}

bool MoveDraggedPreset(YXmlItem& folder, YXmlItem* dragged, YXmlItem* dropTarget) {
  if (dragged == nullptr || dragged->parent != &folder || !IsPreset(*dragged)) return false;
  if (dropTarget != nullptr && dropTarget->parent != &folder) return false;
  if (dragged == dropTarget) return false;
  // The sort comes before the indexes are taken, because it can shift both elements.
  SortSubItemsByElementName(folder);
  const std::vector<YXmlItem*> items = Children(folder);
  const int32_t from = IndexOf(items, dragged);
  // This index still counts the dragged item. In A B C D, dragging A onto C gives B C A D, while
  // dragging D onto B gives A D B C.
  const int32_t to = dropTarget != nullptr ? IndexOf(items, dropTarget) : static_cast<int32_t>(items.size());
  MoveSubItem(folder, from, to);
  return true;
}

bool PlacePresetAfter(YXmlItem& folder, YXmlItem* dragged, YXmlItem* previous) {
  if (dragged == nullptr || dragged->parent != &folder || !IsPreset(*dragged)) return false;
  if (previous != nullptr && (previous->parent != &folder || previous == dragged)) return false;
  std::vector<YXmlItem*> items = Children(folder);
  items.erase(items.begin() + IndexOf(items, dragged));
  int32_t at = 0;
  if (previous != nullptr) {
    // The position is looked up after the erase, so it needs no correction for the gap left by
    // dragged.
    at = IndexOf(items, previous) + 1;
  } else {
    while (at < static_cast<int32_t>(items.size()) && !IsPreset(*items[at])) ++at;
  }
  items.insert(items.begin() + at, dragged);
  Relink(folder, items);
  return true;
}

void SortSubItemsByPresetName(YXmlItem& folder) {
  std::vector<YXmlItem*> items = Children(folder);
  std::vector<std::pair<YString, YXmlItem*>> keyed;
  keyed.reserve(items.size());
  for (YXmlItem* item : items) keyed.emplace_back(item->GetAttributeText(YHashedName("name"), YString()), item);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return CompareFoldedTexts(a.first, b.first) < 0; });
  for (size_t i = 0; i < keyed.size(); ++i) items[i] = keyed[i].second;
  Relink(folder, items);
}

bool DropPresetOnFolder(YXmlItem& root, YXmlItem* preset, YXmlItem* folder) {
  if (preset == nullptr || folder == nullptr || preset == &root || !IsPreset(*preset)) return false;
  // The last test refuses a folder inside the preset itself, which would close the parent chain
  // into a loop. Passing the first test without being root also means that the preset has a
  // parent.
  if (!IsInPresetTree(root, preset) || !IsInPresetTree(root, folder) || IsInPresetTree(*preset, folder)) {
    return false;
  }
  YXmlItem::RemoveSubItem(*preset->parent, preset, true);
  preset->parent = folder;
  // The last item is read after the unlinking; otherwise a preset already last in this folder
  // would become its own predecessor.
  preset->previous = folder->subItems.last;
  preset->next = nullptr;
  if (folder->subItems.last != nullptr) {
    folder->subItems.last->next = preset;
  } else {
    folder->subItems.first = preset;
  }
  folder->subItems.last = preset;
  ++folder->subItems.count;
  return true;
}

void ToggleFavourite(YXmlItem& preset) {
  // Presence alone counts, as in FillPresetEntries; the stored value is not looked at.
  if (preset.HasAttribute(YHashedName("Favourite"))) {
    preset.RemoveAttribute(YHashedName("Favourite"));
    return;
  }
  YVariant one;
  one.SetInt8(1);
  preset.SetAttribute(YHashedName("Favourite"), one);
}
