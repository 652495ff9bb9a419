// The operations that everybody uses on an item tree: lookups with their one-entry caches,
// editing, binary values, copying, merging, comparing, counting, sorting and random mixing.
#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "core/yexception.h"
#include "core/yfold.h"
#include "core/yformatter.h"
#include "core/yrandom.h"
#include "core/ytextfilter.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"

namespace {

// Element names match whole, without regard to case and accents.
bool NameMatches(const YXmlItem& item, const YString& name) {
  return CompareFoldedTexts(item.name, name) == 0;
}

YXmlItem* FindNamed(const YXmlItemList& list, const YString& name) {
  for (YXmlItem* item = list.first; item != nullptr; item = item->next) {
    if (NameMatches(*item, name)) return item;
  }
  return nullptr;
}

// Whether text begins with prefix, folded (a shorter text does not).
bool BeginsWithFolded(const YString& text, const YString& prefix) {
  const int32_t n = prefix.GetLength();
  if (text.IsNarrow()) {
    return (prefix.IsNarrow() ? CompareFolded(text.GetNarrow(), prefix.GetNarrow(), n)
                              : CompareFolded(text.GetNarrow(), prefix.GetWide(), n)) == 0;
  }
  return (prefix.IsNarrow() ? CompareFolded(text.GetWide(), prefix.GetNarrow(), n)
                            : CompareFolded(text.GetWide(), prefix.GetWide(), n)) == 0;
}

// Whether item is top or lies below it.
bool IsInside(const YXmlItem* item, const YXmlItem* top) {
  for (; item != nullptr; item = item->parent) {
    if (item == top) return true;
  }
  return false;
}

}  // namespace

YFormatter& YFormatter::ArgKey(const YHashedName& key) { return Arg(YString(key.name)); }

// ---- attributes ----

bool YXmlItem::HasAttribute(const YHashedName& key) const noexcept {
  attributeCache = attributes.Find(key);
  return attributeCache != nullptr;
}

YVariant& YXmlItem::GetAttribute() {
  if (attributeCache == nullptr) {
    ThrowYException(
        "There is no attribute in the cache. Previous call to HasAttribute probably did not "
        "succeed.");
  }
  return attributeCache->value;
}

const YVariant& YXmlItem::GetAttribute() const {
  return const_cast<YXmlItem*>(this)->GetAttribute();
}

YVariant& YXmlItem::GetRequiredAttribute(const YHashedName& key) {
  YXmlAttribute* node = attributes.Find(key);
  if (node == nullptr) {
    throw YException(YString(), YFormatter("Could not find required attribute ({0}).").ArgKey(key),
                     kErrorGeneral);
  }
  return node->value;
}

const YVariant& YXmlItem::GetRequiredAttribute(const YHashedName& key) const {
  return const_cast<YXmlItem*>(this)->GetRequiredAttribute(key);
}

YString YXmlItem::GetAttributeText(const YHashedName& key, const YString& fallback) const {
  const YXmlAttribute* node = attributes.Find(key);
  return node != nullptr ? node->value.ToString() : fallback;
}

YVariant& YXmlItem::SetAttribute(const YHashedName& key, const YVariant& newValue) {
  if (YXmlAttribute* node = attributes.Find(key)) {
    node->value = newValue;
    return node->value;
  }
  return attributes.Append(key, newValue)->value;
}

void YXmlItem::RemoveAttribute(const YHashedName& key) noexcept {
  YXmlAttribute* node = attributes.Find(key);
  if (node == nullptr) return;
  if (attributeCache == node) attributeCache = nullptr;
  attributes.Remove(node, false);
}

// ---- sub-items ----

bool YXmlItem::HasSubItem(const YString& itemName) const noexcept {
  subItemCache = FindNamed(subItems, itemName);
  return subItemCache != nullptr;
}

bool YXmlItem::HasSubItemRecursive(const YString& itemName) const {
  return HasSubItemBelow(itemName, 0);
}

bool YXmlItem::HasSubItemBelow(const YString& itemName, int32_t depth) const {
  CheckDepth(depth);
  for (YXmlItem* item = subItems.first; item != nullptr; item = item->next) {
    if (NameMatches(*item, itemName)) {
      subItemCache = item;
      return true;
    }
    if (item->HasSubItemBelow(itemName, depth + 1)) {
      subItemCache = item->subItemCache;
      return true;
    }
  }
  subItemCache = nullptr;
  return false;
}

YXmlItem& YXmlItem::GetSubItem() {
  if (subItemCache == nullptr) {
    ThrowYException(
        "There is no subitem in the cache. Previous call to HasSubItem probably did not "
        "succeed.");
  }
  return *subItemCache;
}

const YXmlItem& YXmlItem::GetSubItem() const { return const_cast<YXmlItem*>(this)->GetSubItem(); }

YXmlItem* YXmlItem::FindSubItem(const YString& itemName) noexcept {
  return FindNamed(subItems, itemName);
}

const YXmlItem* YXmlItem::FindSubItem(const YString& itemName) const noexcept {
  return FindNamed(subItems, itemName);
}

YXmlItem& YXmlItem::GetRequiredSubItem(const YString& itemName) {
  YXmlItem* item = FindNamed(subItems, itemName);
  if (item == nullptr) {
    throw YException(YString(), YFormatter("Could not find required subitem ({0}).").Arg(itemName),
                     kErrorGeneral);
  }
  return *item;
}

const YXmlItem& YXmlItem::GetRequiredSubItem(const YString& itemName) const {
  return const_cast<YXmlItem*>(this)->GetRequiredSubItem(itemName);
}

YXmlItem* YXmlItem::GetOrAddSubItem(const YString& itemName) {
  if (YXmlItem* item = FindNamed(subItems, itemName)) return item;
  return AppendSubItem(itemName);
}

namespace {

YXmlItem* FindWithAttribute(const YXmlItemList& list, const YString& name,
                            const YHashedName& key, const YVariant& value) {
  for (YXmlItem* item = list.first; item != nullptr; item = item->next) {
    if (!NameMatches(*item, name)) continue;
    if (item->HasAttribute(key) && item->attributeCache->value.Compare(value) == 0) return item;
  }
  return nullptr;
}

}  // namespace

YXmlItem* YXmlItem::FindSubItemWithAttribute(const YString& itemName, const YString& attributeName,
                                             const YVariant& attributeValue) {
  const YHashedName key(attributeName);
  return FindWithAttribute(subItems, itemName, key, attributeValue);
}

YXmlItem* YXmlItem::GetOrAddSubItemWithAttribute(const YString& itemName,
                                                 const YString& attributeName,
                                                 const YVariant& attributeValue) {
  const YHashedName key(attributeName);
  if (YXmlItem* item = FindWithAttribute(subItems, itemName, key, attributeValue)) return item;
  YXmlItem* item = AppendSubItem(itemName);
  item->SetAttribute(key, attributeValue);
  return item;
}

YXmlItem* YXmlItem::FindSubItemWithValueText(const YString& itemName, const YString& text) {
  YVariant wanted;
  wanted.SetText(text);
  for (YXmlItem* item = subItems.first; item != nullptr; item = item->next) {
    if (NameMatches(*item, itemName) && item->value.Compare(wanted) == 0) return item;
  }
  return nullptr;
}

void YXmlItem::RemoveSubItems(const YString& itemName) noexcept {
  YXmlItem* item = subItems.first;
  while (item != nullptr) {
    YXmlItem* following = item->next;
    if (NameMatches(*item, itemName)) subItems.Remove(item, false);
    item = following;
  }
}

void YXmlItem::ClearSubItems() noexcept {
  DeleteSubItems(subItems);
  subItemCache = nullptr;
}

int32_t YXmlItem::CountSubItemsRecursive(const YString& itemName) const {
  return CountBelow(itemName, 0);
}

int32_t YXmlItem::CountBelow(const YString& itemName, int32_t depth) const {
  CheckDepth(depth);
  int32_t count = 0;
  for (const YXmlItem* item = subItems.first; item != nullptr; item = item->next) {
    if (NameMatches(*item, itemName)) ++count;
    count += item->CountBelow(itemName, depth + 1);
  }
  return count;
}

int32_t YXmlItem::CountMatchingSubItems(const YString& itemName, const YString& firstAttribute,
                                        const YString& secondAttribute,
                                        const YTextFilter& filter) const {
  const YHashedName first(firstAttribute);
  const YHashedName second(secondAttribute);
  return CountMatchingBelow(itemName, first, second, filter, 0);
}

int32_t YXmlItem::CountMatchingBelow(const YString& itemName, const YHashedName& first,
                                     const YHashedName& second, const YTextFilter& filter,
                                     int32_t depth) const {
  CheckDepth(depth);
  int32_t count = 0;
  for (const YXmlItem* item = subItems.first; item != nullptr; item = item->next) {
    if (NameMatches(*item, itemName)) {
      YString text = item->GetAttributeText(first, YString());
      text.Append(" ");
      text.Append(item->GetAttributeText(second, YString()));
      if (filter.Matches(text)) ++count;
    }
    count += item->CountMatchingBelow(itemName, first, second, filter, depth + 1);
  }
  return count;
}

void YXmlItem::SortSubItemsByAttribute(const YString& attributeName) {
  subItems.SortByAttribute(attributeName);
}

void YXmlItem::SortSubItems(YXmlItem& parent, const YString& attributeName) {
  parent.subItems.SortByAttribute(attributeName);
}

int32_t YXmlItem::CompareByAttribute(const YHashedName& attributeName, const YXmlItem& a,
                                     const YXmlItem& b) {
  return CompareFoldedTexts(a.GetAttributeText(attributeName, YString()),
                            b.GetAttributeText(attributeName, YString()));
}

void YXmlItem::RemoveSubItem(YXmlItem& parent, YXmlItem* child, bool keep) noexcept {
  parent.subItems.Remove(child, keep);
}

void YXmlItemList::SortByAttribute(const YString& attributeName) {
  if (count < 2 || first == nullptr || first == last) return;
  const YHashedName key(attributeName);
  // Each text is made once; a stable sort gives the order that swapping neighbours only
  // when the first compares greater gives, in far fewer steps.
  std::vector<std::pair<YString, YXmlItem*>> entries;
  entries.reserve(static_cast<size_t>(count));
  for (YXmlItem* item = first; item != nullptr; item = item->next) {
    entries.emplace_back(item->GetAttributeText(key, YString()), item);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return CompareFoldedTexts(a.first, b.first) < 0;
  });
  YXmlItem* previous = nullptr;
  for (auto& entry : entries) {
    YXmlItem* item = entry.second;
    item->previous = previous;
    if (previous != nullptr) {
      previous->next = item;
    } else {
      first = item;
    }
    previous = item;
  }
  previous->next = nullptr;
  last = previous;
}

// ---- iterator ----

void YXmlSubItemIterator::Start(const YXmlItem& item, const YString& itemName) {
  list = &item.subItems;
  current = list->first;
  first = true;
  this->name = itemName;
}

bool YXmlSubItemIterator::Next() {
  for (;;) {
    if (first) {
      first = false;
    } else {
      if (current == nullptr) return false;
      current = current->next;
    }
    if (current == nullptr) return false;
    if (NameMatches(*current, name)) return true;
  }
}

bool YXmlSubItemIterator::NextWithPrefix() {
  for (;;) {
    if (first) {
      first = false;
    } else {
      if (current == nullptr) return false;
      current = current->next;
    }
    if (current == nullptr) return false;
    if (BeginsWithFolded(current->name, name)) return true;
  }
}

void YXmlItemIterator::Start(YXmlItem& root) {
  stack_.clear();
  stack_.push_back({&root.subItems, nullptr, true});
  current = &root;
  startPending_ = true;
}

bool YXmlItemIterator::Next() {
  if (startPending_) {
    startPending_ = false;
    return current != nullptr;
  }
  while (!stack_.empty()) {
    Cursor& top = stack_.back();
    YXmlItem* child = top.beforeFirst ? top.list->first
                      : top.reached != nullptr ? top.reached->next
                                               : nullptr;
    if (child == nullptr) {
      stack_.pop_back();
      continue;
    }
    top.beforeFirst = false;
    top.reached = child;
    current = child;
    if (child->subItems.first != nullptr) stack_.push_back({&child->subItems, nullptr, true});
    return true;
  }
  current = nullptr;
  return false;
}

void YXmlItemIterator::Clear() noexcept {
  stack_.clear();
  stack_.shrink_to_fit();
  current = nullptr;
  startPending_ = false;
}

// ---- values ----

void YXmlItem::SetBinaryValue(const void* bytes, int64_t count, bool pack) {
  value.SetBuffer(bytes, count, pack);
}

int64_t YXmlItem::GetBinaryValue(void* destination, int64_t count, bool tryUnpack,
                                 int32_t mode) const {
  auto* bytes = static_cast<uint8_t*>(destination);
  auto zeroFrom = [bytes, count](int64_t from) {
    if (count > from) std::memset(bytes + from, 0, static_cast<size_t>(count - from));
  };
  if (value.IsEmpty()) {
    // The strict mode reports an empty value like any other short one.
    if (mode == 0) {
      if (count > 0) ThrowYException("Value doesn't have correct format.");
    } else {
      zeroFrom(0);
    }
    return 0;
  }
  YMemoryStream stream;
  stream.Attach(destination, count);
  int64_t n;
  try {
    n = value.ReadBuffer(stream, tryUnpack, true, count);
  } catch (const YException&) {
    if (mode == 0) throw;
    zeroFrom(0);
    return 0;
  }
  if (n < count) {
    if (mode == 0) ThrowYException("Value doesn't have correct format.");
    if (mode != 1) zeroFrom(n);
  }
  return n;
}

void YXmlItem::WriteValueToStream(YStream& out, bool tryUnpack) const {
  if (value.IsEmpty()) return;
  value.ReadBuffer(out, tryUnpack, true, INT64_MAX);
  try {
    out.Seek(0, 0);
  } catch (const YException&) {
  }
}

// ---- whole items ----

void YXmlItem::Clear() noexcept {
  value.Clear();
  ClearAttributes(attributes);
  DeleteSubItems(subItems);
  attributeCache = nullptr;
  subItemCache = nullptr;
  flags = static_cast<uint8_t>(flags & ~kMarkerBits);
}

YXmlItem& YXmlItem::operator=(const YXmlItem& other) {
  if (&other == this) return *this;
  if (IsInside(&other, this) || IsInside(this, &other)) {
    // Clearing this item would destroy other, or copying other would walk this item's new
    // sub-items: other is copied aside first.
    YXmlItem copy;
    copy = other;
    return *this = copy;
  }
  AssignFrom(other, 0);
  return *this;
}

void YXmlItem::AssignFrom(const YXmlItem& other, int32_t depth) {
  Clear();
  name = other.name;
  value = other.value;
  attributes.Assign(other.attributes);
  CopyBranches(*this, other, depth);
}

void YXmlItem::MergeAttributes(const YXmlItem& other) {
  for (const YXmlAttribute* node = other.attributes.first; node != nullptr; node = node->next) {
    SetAttribute(node->key, node->value);
  }
  CopySubItems(*this, other, parent);
}

int32_t YXmlItem::Compare(const YXmlItem& other) const { return CompareAt(other, 0); }

int32_t YXmlItem::CompareAt(const YXmlItem& other, int32_t depth) const {
  if (attributes.count != other.attributes.count || subItems.count != other.subItems.count) {
    return 1;
  }
  if (const int32_t result = CompareFoldedTexts(name, other.name); result != 0) return result;
  if (const int32_t result = value.Compare(other.value); result != 0) return result;
  for (const YXmlAttribute* node = attributes.first; node != nullptr; node = node->next) {
    if (!other.HasAttribute(node->key)) return 1;
    if (const int32_t result = node->value.Compare(other.attributeCache->value); result != 0) {
      return result;
    }
  }
  CheckDepth(depth);
  const YXmlItem* b = other.subItems.first;
  for (const YXmlItem* a = subItems.first; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (const int32_t result = a->CompareAt(*b, depth + 1); result != 0) return result;
  }
  return 0;
}

void YXmlItem::RandomMix(YXmlItem& source) { RandomMixAt(source, 0); }

void YXmlItem::RandomMixAt(YXmlItem& source, int32_t depth) {
  source.CheckDepth(depth);
  CheckDepth(depth);
  if (YRandom::Next() & 1) value = source.value;

  YXmlItem* item = subItems.first;
  while (item != nullptr) {
    const bool sameNext = item->next != nullptr && NameMatches(*item->next, item->name);
    YXmlItem* match = FindNamed(source.subItems, item->name);
    if (match == nullptr) {
      item = item->next;
      continue;
    }
    YXmlItem* following = nullptr;
    bool removed = false;
    switch (YRandom::Next() % 8) {
      case 0:
        break;
      case 1:
        item->AssignFrom(*match, depth + 1);
        break;
      case 2:
        if (sameNext) {
          if (YRandom::Next() & 1) {
            following = item->next;
            subItems.Remove(item, false);
            removed = true;
          } else {
            AppendCopy(*match, true, depth + 1);
          }
          break;
        }
        [[fallthrough]];
      default:
        item->RandomMixAt(*match, depth + 1);
        break;
    }
    source.subItems.Remove(match, false);
    // Read after the step: a copy appended behind the last item is walked too.
    item = removed ? following : item->next;
  }

  for (const YXmlItem* rest = source.subItems.first; rest != nullptr; rest = rest->next) {
    if (YRandom::Next() & 1) AppendCopy(*rest, false, depth + 1);
  }
  for (const YXmlAttribute* node = source.attributes.first; node != nullptr; node = node->next) {
    if (YRandom::Next() % 3 == 0) SetAttribute(node->key, node->value);
  }
}
