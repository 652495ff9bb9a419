#include "io/yxmlitem.h"

#include <climits>
#include <new>

#include "core/yexception.h"
#include "core/yfold.h"

// ---- pools ----

YRecordPool& GetAttributePool() {
  static YRecordPool pool(static_cast<int64_t>(sizeof(YXmlAttribute)), kXmlPoolBlockSize);
  return pool;
}

YRecordPool& GetItemPool() {
  static YRecordPool pool(static_cast<int64_t>(sizeof(YXmlItem)), kXmlPoolBlockSize);
  return pool;
}

static_assert(sizeof(YXmlAttribute) % sizeof(void*) == 0, "pool records hold a link word");
static_assert(sizeof(YXmlItem) % sizeof(void*) == 0, "pool records hold a link word");

// ---- keys ----

namespace {

template <int N>
uint32_t HashRecord(const YTextRecord<N>& text) {
  const int32_t n = text.GetLength();
  if (text.IsNarrow()) return YHashedName::HashBytes(text.GetNarrow(), n);
  const char16_t* units = text.GetWide();
  uint32_t h = 0;
  for (int32_t i = 0; i < n; ++i) h = YHashedName::Mix(h, units[i]);
  return YHashedName::Finish(h);
}

template <int N>
int32_t CompareWholeFolded(const YTextRecord<N>& a, const YTextRecord<N>& b) {
  if (a.IsNarrow()) {
    return b.IsNarrow() ? CompareFolded(a.GetNarrow(), b.GetNarrow(), INT32_MAX)
                        : CompareFolded(a.GetNarrow(), b.GetWide(), INT32_MAX);
  }
  return b.IsNarrow() ? CompareFolded(a.GetWide(), b.GetNarrow(), INT32_MAX)
                      : CompareFolded(a.GetWide(), b.GetWide(), INT32_MAX);
}

}  // namespace

uint32_t YHashedName::HashText(const YString& text) { return HashRecord(text); }
uint32_t YHashedName::HashText(const YMediumString& text) { return HashRecord(text); }

void YHashedName::Set(const YString& text) {
  name = YMediumString(text);
  hash = HashRecord(name);
}

void YHashedName::Set(const YMediumString& text) {
  name = text;
  hash = HashRecord(name);
}

int32_t YHashedName::Compare(const YHashedName& a, const YHashedName& b) noexcept {
  if (&a == &b) return 0;
  if (a.hash != b.hash) return static_cast<int32_t>(a.hash - b.hash);
  return CompareWholeFolded(a.name, b.name);
}

// ---- holders ----

void YObjectHolder::Release() noexcept {
  if (mode == kOwned) delete object;
  mode = 0;
  object = nullptr;
}

// ---- attribute lists ----

namespace {

void FreeNode(YXmlAttribute* node) noexcept {
  node->~YXmlAttribute();
  YAttributeNodePool::Free(node);
}

}  // namespace

YXmlAttributeList::YXmlAttributeList(const YXmlAttributeList& other) {
  try {
    CopyNodes(other);
  } catch (...) {
    // A constructor that fails leaves no object to destroy: the nodes made so far go back
    // here.
    YXmlItem::ClearAttributes(*this);
    throw;
  }
}

YXmlAttributeList::~YXmlAttributeList() {
  YXmlItem::ClearAttributes(*this);
  holder.Release();
}

void YXmlAttributeList::Assign(const YXmlAttributeList& other) {
  if (&other == this) return;
  YXmlItem::ClearAttributes(*this);
  CopyNodes(other);
}

void YXmlAttributeList::CopyNodes(const YXmlAttributeList& other) {
  for (const YXmlAttribute* node = other.first; node != nullptr; node = node->next) {
    AppendCopy(*node);
  }
}

namespace {

template <typename... Args>
YXmlAttribute* MakeNode(const Args&... args) {
  void* record = YAttributeNodePool::Allocate();
  try {
    return new (record) YXmlAttribute(args...);
  } catch (...) {
    GetAttributePool().Free(record);
    throw;
  }
}

void LinkNode(YXmlAttributeList& list, YXmlAttribute* node) noexcept {
  node->previous = list.last;
  node->next = nullptr;
  if (list.last != nullptr) {
    list.last->next = node;
  } else {
    list.first = node;
  }
  list.last = node;
  ++list.count;
}

}  // namespace

void YXmlAttributeList::AppendCopy(const YXmlAttribute& node) {
  LinkNode(*this, MakeNode(node.key, node.value));
}

YXmlAttribute* YXmlAttributeList::Append(const YHashedName& key, const YVariant& value) {
  YXmlAttribute* node = MakeNode(key.name, value);
  LinkNode(*this, node);
  return node;
}

YXmlAttribute* YXmlAttributeList::Find(const YHashedName& key) const noexcept {
  for (YXmlAttribute* node = first; node != nullptr; node = node->next) {
    if (node->key.hash == key.hash && YHashedName::Compare(node->key, key) == 0) return node;
  }
  return nullptr;
}

void YXmlAttributeList::Remove(YXmlAttribute* node, bool keep) noexcept {
  if (node == nullptr) return;
  // A node of another list (or one already unlinked) must not rewrite this list's ends.
  const bool linked = node->previous != nullptr ? node->previous->next == node : first == node;
  if (linked) {
    if (node->previous != nullptr) {
      node->previous->next = node->next;
    } else {
      first = node->next;
    }
    if (node->next != nullptr) {
      node->next->previous = node->previous;
    } else {
      last = node->previous;
    }
    --count;
  }
  node->previous = nullptr;
  node->next = nullptr;
  if (!keep) FreeNode(node);
}

void YXmlItem::ClearAttributes(YXmlAttributeList& list) noexcept {
  YXmlAttribute* node = list.first;
  while (node != nullptr) {
    YXmlAttribute* next = node->next;
    FreeNode(node);
    node = next;
  }
  list.first = nullptr;
  list.last = nullptr;
  list.count = 0;
}

// ---- caches ----

namespace {

// Whether item is top or lies below it. The walk up the parents stops at stop, the item
// whose cache is being tested: a cache points into that item's own sub-tree.
bool LiesInBranch(const YXmlItem* item, const YXmlItem* top, const YXmlItem* stop) noexcept {
  for (; item != nullptr && item != stop; item = item->parent) {
    if (item == top) return true;
  }
  return false;
}

// The caches of owner and its ancestors that point at top or into its branch become null:
// the branch is leaving owner's sub-items.
void ForgetBranch(YXmlItem* owner, const YXmlItem* top) noexcept {
  for (YXmlItem* item = owner; item != nullptr; item = item->parent) {
    if (item->subItemCache != nullptr && LiesInBranch(item->subItemCache, top, item)) {
      item->subItemCache = nullptr;
    }
  }
}

// The same for every branch below owner: owner's sub-items are all going.
void ForgetAllBranches(YXmlItem* owner) noexcept {
  owner->subItemCache = nullptr;
  for (YXmlItem* item = owner->parent; item != nullptr; item = item->parent) {
    YXmlItem* cached = item->subItemCache;
    if (cached != nullptr && cached != owner && LiesInBranch(cached, owner, item)) {
      item->subItemCache = nullptr;
    }
  }
}

// Steps 1 to 4 of an item's destruction: everything but its sub-items.
void ReleaseFields(YXmlItem* item) noexcept {
  item->holder.Release();
  YXmlItem::ClearAttributes(item->attributes);
  item->attributes.holder.Release();
  item->value.Clear();
  item->name = YString();
  item->attributeCache = nullptr;
  item->subItemCache = nullptr;
}

// Destroys an item of the pool with its whole branch and gives every record back, children
// before their parent, first to last. The walk keeps no stack, so a branch of any depth is
// freed: it goes down through the first sub-items and back up through the parents, which it
// sets on the way down itself.
void FreeBranch(YXmlItem* top) noexcept {
  YXmlItem* item = top;
  ReleaseFields(item);
  for (;;) {
    YXmlItem* child = item->subItems.first;
    if (child != nullptr) {
      child->parent = item;
      item = child;
      ReleaseFields(item);
      continue;
    }
    item->subItems.holder.Release();
    item->subItems.last = nullptr;
    item->subItems.count = 0;
    if (item == top) {
      item->~YXmlItem();
      GetItemPool().Free(item);
      return;
    }
    YXmlItem* up = item->parent;
    YXmlItem* next = item->next;
    up->subItems.first = next;
    item->~YXmlItem();
    GetItemPool().Free(item);
    if (next != nullptr) {
      next->previous = nullptr;
      next->parent = up;
      item = next;
      ReleaseFields(item);
    } else {
      item = up;
    }
  }
}

}  // namespace

// ---- items ----

void* YXmlItem::operator new(std::size_t size) {
  // A larger object built on an item does not fit a record.
  if (size != sizeof(YXmlItem)) return ::operator new(size);
  return YXmlItemPool::Allocate();
}

void YXmlItem::operator delete(void* record, std::size_t size) noexcept {
  if (record == nullptr) return;
  if (size != sizeof(YXmlItem)) {
    ::operator delete(record);
    return;
  }
  GetItemPool().Free(record);
}

YXmlItem::YXmlItem(YXmlItem* newParent, const YString& newName)
    : parent(newParent), name(newName) {}

YXmlItem::YXmlItem(YXmlItem* newParent, const YXmlItem& source)
    : parent(newParent), name(source.name), value(source.value), attributes(source.attributes) {}

void YXmlItem::LinkSubItem(YXmlItem* item) noexcept {
  item->previous = subItems.last;
  item->next = nullptr;
  if (subItems.last != nullptr) {
    subItems.last->next = item;
  } else {
    subItems.first = item;
  }
  subItems.last = item;
  ++subItems.count;
}

YXmlItem* YXmlItem::AppendSubItem(const YString& itemName) {
  YXmlItem* item = new YXmlItem(this, itemName);
  LinkSubItem(item);
  return item;
}

void YXmlItem::Destroy() noexcept {
  ReleaseFields(this);
  DeleteSubItems(subItems);
  subItems.holder.Release();
}

void YXmlItem::Delete() noexcept {
  if (parent != nullptr) {
    parent->subItems.Remove(this, false);
  } else {
    delete this;
  }
}

void YXmlItem::ClearChildren() noexcept {
  DeleteSubItems(subItems);
  subItems.holder.Release();
}

void YXmlItem::DeleteSubItems(YXmlItemList& list) noexcept {
  YXmlItem* item = list.first;
  if (item != nullptr) {
    YXmlItem* owner = item->parent;
    if (owner != nullptr && &owner->subItems == &list) ForgetAllBranches(owner);
  }
  while (item != nullptr) {
    YXmlItem* next = item->next;
    FreeBranch(item);
    item = next;
  }
  list.first = nullptr;
  list.last = nullptr;
  list.count = 0;
}

void YXmlItemList::Remove(YXmlItem* item, bool keep) noexcept {
  if (item == nullptr) return;
  YXmlItem* owner = item->parent;
  if (owner != nullptr && &owner->subItems == this) ForgetBranch(owner, item);
  // An item of another list (or one already unlinked) must not rewrite this list's ends.
  const bool linked = item->previous != nullptr ? item->previous->next == item : first == item;
  if (linked) {
    if (item->previous != nullptr) {
      item->previous->next = item->next;
    } else {
      first = item->next;
    }
    if (item->next != nullptr) {
      item->next->previous = item->previous;
    } else {
      last = item->previous;
    }
    --count;
  }
  item->previous = nullptr;
  item->next = nullptr;
  if (!keep) {
    // The caches above are clean already; the destruction need not walk them again.
    item->parent = nullptr;
    delete item;
  }
}

// ---- copies ----

void YXmlItem::CheckDepth(int32_t depth) const {
  if (depth >= kMaxXmlDepth && subItems.first != nullptr) {
    ThrowYException("XML tree is nested too deeply.");
  }
}

YXmlItem* YXmlItem::AppendCopy(const YXmlItem& source, bool deep, int32_t depth) {
  YXmlItem* item = new YXmlItem(this, source);
  if (deep && source.subItems.first != nullptr) {
    try {
      CopyBranches(*item, source, depth);
    } catch (...) {
      delete item;
      throw;
    }
  }
  // Linked only when complete: a failure leaves this item's list as it was.
  LinkSubItem(item);
  return item;
}

void YXmlItem::CopyBranches(YXmlItem& target, const YXmlItem& source, int32_t depth) {
  // The copies land one level below depth.
  source.CheckDepth(depth);
  // The last item is taken first, so that a target that is the source itself does not copy
  // its own copies.
  const YXmlItem* last = source.subItems.last;
  for (const YXmlItem* item = source.subItems.first; item != nullptr; item = item->next) {
    target.AppendCopy(*item, true, depth + 1);
    if (item == last) break;
  }
}

void YXmlItem::CopySubItems(YXmlItem& target, const YXmlItem& source, YXmlItem* parent) {
  target.parent = parent;
  if (!LiesInBranch(&target, &source, nullptr) || &target == &source) {
    CopyBranches(target, source, 0);
    return;
  }
  // The target lies inside the source: the copies would be copied again while the walk
  // reaches them. The branches are copied aside first and then moved over.
  YXmlItem scratch;
  CopyBranches(scratch, source, 0);
  while (YXmlItem* item = scratch.subItems.first) {
    scratch.subItems.Remove(item, true);
    item->parent = &target;
    target.LinkSubItem(item);
  }
}
