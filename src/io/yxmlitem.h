#pragma once
// The in-memory XML element of the framework and the records it is made of. Settings files,
// plug-in states, presets, styles, GUI descriptions and resource-library definitions are all
// trees of YXmlItem; every object that can be saved moves its settings to and from one.
//
// An item has a name (a plain text, matched without regard to case and accents), a value
// (a YVariant: its text content, a number or a buffer), attributes keyed by hashed names,
// and sub-items. Items and attribute nodes come from two record pools, so that building and
// destroying a large settings tree costs no heap call per record.
//
// A tree belongs to one thread at a time: even the lookups write the one-entry caches.
// Items of different trees may be created and destroyed in different threads at once.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/yobject.h"
#include "core/yrecordpool.h"
#include "core/ystring.h"
#include "core/yvariant.h"

class YBufferedWriter;
struct YDataRange;
class YStream;
class YXmlEscaper;
struct YTextChannel;
class YTextFilter;
class YXmlItem;

// The pools of attribute nodes and of items, 1 MiB blocks each. They belong to the global
// state; until the global state exists they are process-wide objects created on first use.
inline constexpr int64_t kXmlPoolBlockSize = 1048576;
YRecordPool& GetAttributePool();
YRecordPool& GetItemPool();

// The recursive operations on a tree (copying, comparing, the recursive searches and
// counts, random mixing) go at most this many levels of sub-items below the item they start
// on, and throw "XML tree is nested too deeply." (code 0) beyond: trees come from files,
// and the readers accept no deeper nesting. Destroying a tree has no limit.
inline constexpr int32_t kMaxXmlDepth = 1000;

// ---- keys ----

// The key of an attribute: its name and a hash that is compared before the names.
class YHashedName {
 public:
  // The one-at-a-time hash over the name's units with only 'A' to 'Z' folded, so that 'É'
  // and 'é' (and 'é' and 'e') are different keys. A byte of an 8-bit text is taken without
  // sign, so a text hashes alike in both storage kinds.
  static constexpr uint32_t Mix(uint32_t h, uint32_t unit) {
    if (unit >= 'A' && unit <= 'Z') unit += 32;
    h += unit;
    h += h << 10;
    h ^= h >> 6;
    return h;
  }
  static constexpr uint32_t Finish(uint32_t h) {
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
  }
  static constexpr uint32_t HashBytes(const char* bytes, int32_t n) {
    uint32_t h = 0;
    for (int32_t i = 0; i < n; ++i) h = Mix(h, static_cast<unsigned char>(bytes[i]));
    return Finish(h);
  }
  static uint32_t HashText(const YString& text);
  static uint32_t HashText(const YMediumString& text);
  template <std::size_t N>
  static constexpr uint32_t HashText(const char (&literal)[N]) {
    return HashBytes(literal, static_cast<int32_t>(N - 1));
  }

  YHashedName() noexcept = default;
  // A fixed key of the program: the literal is borrowed and its hash computed in advance.
  template <std::size_t N>
  YHashedName(const char (&literal)[N]) noexcept  // NOLINT: implicit on purpose
      : hash(HashBytes(literal, static_cast<int32_t>(N - 1))), name(literal) {}
  template <std::size_t N>
  YHashedName(char (&)[N]) = delete;
  // A key made at run time from a text.
  explicit YHashedName(const YString& text) : hash(HashText(text)), name(text) {}
  YHashedName(const YHashedName& other) = default;
  YHashedName& operator=(const YHashedName& other) = default;

  // Copies text into name and computes its hash.
  void Set(const YString& text);
  void Set(const YMediumString& text);
  template <std::size_t N>
  void Set(const char (&literal)[N]) {
    Set(YMediumString(literal));
  }

  // 0 when a and b are the same key: equal hashes and names equal without regard to case
  // and accents. With different hashes the result is a's hash minus b's (read as int32);
  // callers only test for 0.
  static int32_t Compare(const YHashedName& a, const YHashedName& b) noexcept;

  uint32_t hash = 0;
  YMediumString name;
};

// The key type's other name.
using YXmlKey = YHashedName;

// ---- holders ----

// A slot for an object that a list or an item may carry. Nothing in the system fills one
// yet; a holder in mode 2 owns its object and deletes it when released.
struct YObjectHolder {
  static constexpr int32_t kOwned = 2;

  // Deletes an owned object; the holder is empty afterwards.
  void Release() noexcept;

  int32_t mode = 0;
  YObject* object = nullptr;
};

// ---- attributes ----

// An attribute node. Nodes always live in the attribute pool and are linked into the
// attribute list of one item.
struct YXmlAttribute {
  // A new node with a copy of the key (its hash taken over) and of the value.
  YXmlAttribute(const YHashedName& newKey, const YVariant& newValue)
      : key(newKey), value(newValue) {}
  // A new node whose key is made from keyName (the hash computed here).
  YXmlAttribute(const YMediumString& keyName, const YVariant& newValue) : key(), value(newValue) {
    key.Set(keyName);
  }
  // Releases the value (its buffer back to the buffer pool) and the key's name; the node
  // record itself is given back by the caller.
  ~YXmlAttribute() = default;
  YXmlAttribute(const YXmlAttribute&) = delete;
  YXmlAttribute& operator=(const YXmlAttribute&) = delete;

  YXmlAttribute* previous = nullptr;
  YXmlAttribute* next = nullptr;
  YHashedName key;
  YVariant value;
};

// The taking and giving back of node records.
struct YAttributeNodePool {
  static void* Allocate() { return GetAttributePool().Allocate(); }
  static void Free(YXmlAttribute* node) { GetAttributePool().Free(node); }
};

// The attributes of an item, in insertion order.
class YXmlAttributeList {
 public:
  YXmlAttributeList() noexcept = default;
  // A copy of other node by node; a failure on the way gives back every node made.
  YXmlAttributeList(const YXmlAttributeList& other);
  YXmlAttributeList& operator=(const YXmlAttributeList&) = delete;
  // Destroys the nodes and releases the holder.
  ~YXmlAttributeList();

  // Destroys every node, then appends copies of other's nodes in order; the holder stays.
  void Assign(const YXmlAttributeList& other);
  // The first node whose key matches, or null. The hashes are compared first.
  YXmlAttribute* Find(const YHashedName& key) const noexcept;
  // Appends a new node; its key is made from key's name (the hash is computed again).
  YXmlAttribute* Append(const YHashedName& key, const YVariant& value);
  // Unlinks a node of this list; unless keep, destroys it and gives its record back.
  void Remove(YXmlAttribute* node, bool keep) noexcept;

  YXmlAttribute* first = nullptr;
  YXmlAttribute* last = nullptr;
  int32_t count = 0;
  YObjectHolder holder;

 private:
  // Appends a copy of a node with its hash taken over.
  void AppendCopy(const YXmlAttribute& node);
  void CopyNodes(const YXmlAttributeList& other);
};

// ---- items ----

// The sub-items of an item, in document order. Every item of the list has that item as
// parent.
class YXmlItemList {
 public:
  YXmlItemList() noexcept = default;
  YXmlItemList(const YXmlItemList&) = delete;
  YXmlItemList& operator=(const YXmlItemList&) = delete;
  ~YXmlItemList() = default;

  // Unlinks an item of this list; unless keep, deletes it and gives its records back.
  // Every cache of the list's item and its ancestors that points at the item or into its
  // branch becomes null. An item that is not linked into this list is not unlinked.
  void Remove(YXmlItem* item, bool keep) noexcept;
  // Sorts the list ascending by the text of the named attribute of each item (the empty
  // text when it has none) under the folded comparison; items with equal texts keep their
  // order.
  void SortByAttribute(const YString& attributeName);

  YXmlItem* first = nullptr;
  YXmlItem* last = nullptr;
  int32_t count = 0;
  YObjectHolder holder;
};

// The taking of item records (YXmlItem::operator delete gives them back).
struct YXmlItemPool {
  static void* Allocate() { return GetItemPool().Allocate(); }
};

class YXmlItem {
 public:
  // The markers of flags that the users of a tree set on its root.
  static constexpr uint8_t kMarkerBits = 3;

  // An empty root.
  YXmlItem() noexcept = default;
  YXmlItem(const YXmlItem&) = delete;
  // Destroy: a root that lives inside another object or on the stack ends this way.
  ~YXmlItem() { Destroy(); }

  // Records made with new come from the item pool.
  static void* operator new(std::size_t size);
  static void operator delete(void* record, std::size_t size) noexcept;

  // ---- records (creation and destruction) ----

  // Creates a sub-item from the item pool and appends it at the end of the sub-items.
  YXmlItem* AppendSubItem(const YString& itemName);
  // Releases the holder, the attributes, the value, the name and every sub-item; the item
  // is left empty and may be destroyed again. Frees trees of any depth.
  void Destroy() noexcept;
  // Unlinks the item from its parent's sub-items (when it has a parent), destroys it and
  // gives its record back to the item pool. Only for items made with new.
  void Delete() noexcept;
  // Deletes every sub-item and releases the sub-item list's holder.
  void ClearChildren() noexcept;
  // Deletes every item of a list and empties the list; its holder stays. When the list is
  // an item's sub-item list, that item's and its ancestors' caches that point into the
  // deleted branches become null.
  static void DeleteSubItems(YXmlItemList& list) noexcept;
  // Destroys every node of a list and empties it.
  static void ClearAttributes(YXmlAttributeList& list) noexcept;
  // Sets target's parent, then appends copies of source's sub-trees below target, after
  // target's own sub-items. A failure while an item is copied releases that item; the
  // items copied before it stay.
  static void CopySubItems(YXmlItem& target, const YXmlItem& source, YXmlItem* parent);

  // ---- attributes ----

  // Finds the first node with the key and keeps it in the attribute cache (null when none).
  bool HasAttribute(const YHashedName& key) const noexcept;
  // The value of the cached node; throws when the last HasAttribute found nothing.
  YVariant& GetAttribute();
  const YVariant& GetAttribute() const;
  // The value of the first node with the key, or "Could not find required attribute ({0}).";
  // the cache is not touched.
  YVariant& GetRequiredAttribute(const YHashedName& key);
  const YVariant& GetRequiredAttribute(const YHashedName& key) const;
  // The value as text, or a copy of fallback; the cache is not touched.
  YString GetAttributeText(const YHashedName& key, const YString& fallback) const;
  // Assigns the value of the node with the key, or appends a new node; returns the stored
  // value.
  YVariant& SetAttribute(const YHashedName& key, const YVariant& newValue);
  // Removes and destroys the first node with the key, if any.
  void RemoveAttribute(const YHashedName& key) noexcept;

  // ---- sub-items ----

  // Finds the first direct sub-item with the name and keeps it in the sub-item cache.
  bool HasSubItem(const YString& itemName) const noexcept;
  // The same through the whole sub-tree, depth first in document order; the items passed on
  // the way keep what the search below them found.
  bool HasSubItemRecursive(const YString& itemName) const;
  // The cached sub-item; throws when the last HasSubItem found nothing.
  YXmlItem& GetSubItem();
  const YXmlItem& GetSubItem() const;
  // The first direct sub-item with the name, or null; no cache.
  YXmlItem* FindSubItem(const YString& itemName) noexcept;
  const YXmlItem* FindSubItem(const YString& itemName) const noexcept;
  // The first direct sub-item with the name, or "Could not find required subitem ({0}).".
  YXmlItem& GetRequiredSubItem(const YString& itemName);
  const YXmlItem& GetRequiredSubItem(const YString& itemName) const;
  // The first direct sub-item with the name, or a new one appended.
  YXmlItem* GetOrAddSubItem(const YString& itemName);
  // The first direct sub-item with the name whose attribute attributeName compares equal
  // to value (numbers by value, texts without accents), or null. Each sub-item with the
  // name keeps its node of that attribute in its attribute cache.
  YXmlItem* FindSubItemWithAttribute(const YString& itemName, const YString& attributeName,
                                     const YVariant& attributeValue);
  // The same; when none qualifies, a new sub-item with that attribute is appended.
  YXmlItem* GetOrAddSubItemWithAttribute(const YString& itemName, const YString& attributeName,
                                         const YVariant& attributeValue);
  // The first direct sub-item with the name whose value compares equal to the text, or null.
  YXmlItem* FindSubItemWithValueText(const YString& itemName, const YString& text);
  // Removes and deletes every direct sub-item with the name; the rest keep their order.
  void RemoveSubItems(const YString& itemName) noexcept;
  // Deletes every sub-item.
  void ClearSubItems() noexcept;
  // The number of items with the name in the whole sub-tree, this item not counted.
  int32_t CountSubItemsRecursive(const YString& itemName) const;
  // The number of items with the name in the whole sub-tree, this item not counted, whose
  // text "<firstAttribute> <secondAttribute>" matches the filter.
  int32_t CountMatchingSubItems(const YString& itemName, const YString& firstAttribute,
                                const YString& secondAttribute, const YTextFilter& filter) const;
  // Sorts the direct sub-items by the text of the attribute, stably.
  void SortSubItemsByAttribute(const YString& attributeName);
  // The same for parent's sub-items.
  static void SortSubItems(YXmlItem& parent, const YString& attributeName);
  // The folded comparison of the texts of the attribute of a and b; an item without it
  // counts as the empty text.
  static int32_t CompareByAttribute(const YHashedName& attributeName, const YXmlItem& a,
                                    const YXmlItem& b);
  // Unlinks child from parent's sub-items; unless keep, deletes it.
  static void RemoveSubItem(YXmlItem& parent, YXmlItem* child, bool keep) noexcept;

  // ---- values ----

  // The value becomes a buffer with a copy of the bytes (zlib-packed with pack); a count
  // below 1 leaves the empty text.
  void SetBinaryValue(const void* bytes, int64_t count, bool pack);
  // Copies at most count bytes of the value into destination and returns how many. Fewer
  // bytes than count: mode 0 throws "Value doesn't have correct format." (also for an empty
  // value), mode 1 leaves the rest as it was, any other mode zeroes it. A value that is no
  // buffer: mode 0 lets the error travel, the others zero destination and return 0.
  int64_t GetBinaryValue(void* destination, int64_t count, bool tryUnpack, int32_t mode) const;
  // Writes the value's bytes to out and rewinds it; an empty value writes nothing.
  void WriteValueToStream(YStream& out, bool tryUnpack) const;

  // ---- whole items ----

  // Empties value, attributes and sub-items, clears the caches and the markers; the name,
  // the parent, the siblings and the holders stay.
  void Clear() noexcept;
  // Makes this item a copy of other's name, value, attributes and sub-trees, keeping its
  // own place, parent, flags and holders. other may lie inside this item's tree.
  YXmlItem& operator=(const YXmlItem& other);
  // Sets every attribute of other on this item, then appends copies of other's sub-trees.
  void MergeAttributes(const YXmlItem& other);
  // 0 when the two trees have equal names, values, attributes (in any order) and
  // sub-items (in the same order); callers only test for 0.
  int32_t Compare(const YXmlItem& other) const;
  // Mixes source into this item at random with the shared generator; source loses the
  // sub-items that were matched. The two trees must not share an item.
  void RandomMix(YXmlItem& source);

  // ---- stored forms (yxmlbinary.cpp) ----

  // The binary form, zlib-compressed with compress; XML text while DisableYBX is on.
  static void WriteBinary(const YXmlItem& item, YStream& stream, bool compress);
  // One element and its subtree; depth is 0 for the root.
  static void WriteBinaryItem(const YXmlItem& item, YBufferedWriter& writer, int32_t depth);
  // Clears item, then reads the magic and the rest of the stream as one binary form.
  static void ReadBinary(YXmlItem& item, YStream& stream);
  // Parses the command sequence from offset into item.
  static void ParseBinary(YXmlItem& item, const YDataRange& range, int64_t offset);
  // The compressed binary form, or else the plain one from the same start.
  static void ReadBinaryAnyCompression(YXmlItem& item, YStream& stream);
  static void SaveToFile(const YXmlItem& item, const YString& path, bool compress);
  static void SaveXmlToFile(const YXmlItem& item, const YString& path, bool compress);
  // "$" and the base64 text of the compressed binary form.
  static YString SaveToText(const YXmlItem& item);
  // Any stored form from the stream's position: binary (compressed or plain), XML text
  // (compressed or plain) or a "$" base64 line of one of them.
  static void Load(YXmlItem& item, YStream& stream);
  static void LoadFromFile(YXmlItem& item, const YString& path);

  // ---- XML text (yxmltext.cpp) ----

  // Empties item (its name too) and parses the XML text of the stream into it; throws on
  // any error, leaving item empty.
  static void ReadXml(YXmlItem& item, YStream& stream);
  // ReadXml through a zlib decompressor first; on an error, from the remembered position of
  // the stream as plain text (whose error reaches the caller).
  static void ReadXmlAnyCompression(YXmlItem& item, YStream& stream);
  // Writes the declaration and the tree as UTF-8 text, indented or compact; compress writes
  // the compact layout through zlib at level 9.
  static void WriteXml(const YXmlItem& item, YStream& stream, bool compress, bool compact);
  // One element and its subtree in either layout; depth 0 for the root. Trees of any depth
  // are written without recursion.
  static void WriteXmlIndented(const YXmlItem& item, YTextChannel& writer,
                               const YXmlEscaper& entities, int32_t depth);
  static void WriteXmlCompact(const YXmlItem& item, YTextChannel& writer,
                              const YXmlEscaper& entities, int32_t depth);

  // ---- fields ----

  YXmlItem* previous = nullptr;
  YXmlItem* next = nullptr;
  YXmlItem* parent = nullptr;
  YXmlItemList subItems;
  YString name;
  YVariant value;
  YXmlAttributeList attributes;
  // The lookups that test keep their result here, so that the fetch that follows does not
  // search again: the node found by the last HasAttribute, the item found by the last
  // HasSubItem or HasSubItemRecursive (somewhere in this item's sub-tree), null after a
  // failed one.
  mutable YXmlAttribute* attributeCache = nullptr;
  mutable YXmlItem* subItemCache = nullptr;
  uint8_t flags = 0;
  YObjectHolder holder;

 private:
  friend class YXmlItemList;

  // A new item below parent with copies of source's name, value and attributes.
  YXmlItem(YXmlItem* newParent, const YString& newName);
  YXmlItem(YXmlItem* newParent, const YXmlItem& source);

  // Throws when this item, depth levels below the start of a walk, has sub-items that lie
  // deeper than the walk may go.
  void CheckDepth(int32_t depth) const;
  // Links a finished item at the end of the sub-items.
  void LinkSubItem(YXmlItem* item) noexcept;
  // Appends a copy of source (with its sub-trees when deep) below this item.
  YXmlItem* AppendCopy(const YXmlItem& source, bool deep, int32_t depth);
  static void CopyBranches(YXmlItem& target, const YXmlItem& source, int32_t depth);
  // operator= for trees known not to overlap.
  void AssignFrom(const YXmlItem& other, int32_t depth);
  bool HasSubItemBelow(const YString& itemName, int32_t depth) const;
  int32_t CountBelow(const YString& itemName, int32_t depth) const;
  int32_t CountMatchingBelow(const YString& itemName, const YHashedName& first,
                             const YHashedName& second, const YTextFilter& filter,
                             int32_t depth) const;
  int32_t CompareAt(const YXmlItem& other, int32_t depth) const;
  void RandomMixAt(YXmlItem& source, int32_t depth);
};

// The iterator over the sub-items of one item whose names match.
struct YXmlSubItemIterator {
  // Points the iterator at item's sub-items: the current sub-item is the first one (null
  // for none), the first flag is set and name is copied.
  void Start(const YXmlItem& item, const YString& itemName);
  // Steps to the next sub-item whose name equals the iterator's name (folded); false at
  // the end. The first step looks at the first sub-item itself.
  bool Next();
  // The same for names that begin with the iterator's name.
  bool NextWithPrefix();

  const YXmlItemList* list = nullptr;
  YXmlItem* current = nullptr;
  bool first = false;
  YString name;
};

// The depth-first walk over an item and its whole sub-tree: each item before its sub-items,
// sub-items in document order. The tree must not change during the walk.
class YXmlItemIterator {
 public:
  YXmlItemIterator() = default;
  YXmlItemIterator(const YXmlItemIterator&) = delete;
  YXmlItemIterator& operator=(const YXmlItemIterator&) = delete;
  ~YXmlItemIterator() { Clear(); }

  // The first Next returns root itself.
  void Start(YXmlItem& root);
  // Makes the next item current; false at the end, where the current item is null.
  bool Next();
  // Frees the cursors; the walk is over.
  void Clear() noexcept;

  YXmlItem* current = nullptr;

 private:
  struct Cursor {
    const YXmlItemList* list;
    YXmlItem* reached;
    bool beforeFirst;
  };
  std::vector<Cursor> stack_;
  bool startPending_ = false;
};
