#include "plugin/yparametertable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/yexception.h"
#include "core/yformatter.h"
#include "core/ymodule.h"
#include "core/yprocessshared.h"
#include "core/yrealtime.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yaudioplugininterface.h"
#include "plugin/ycontrolevent.h"
#include "plugin/yparameter.h"
#include "plugin/yparameterclasses.h"

namespace {

// Bucket count for n rows: n below 3, else the next power of two not below n.
uint32_t BucketsFor(int32_t rows) {
  if (rows < 3) return static_cast<uint32_t>(rows < 1 ? 1 : rows);
  uint32_t n = 1;
  while (n < static_cast<uint32_t>(rows)) n <<= 1;
  return n;
}

}  // namespace

uint32_t HashParameterName(const char* name) {
  uint32_t h = 0;
  if (name == nullptr || *name == 0) return 0;
  for (const char* p = name; *p != 0; ++p) {
    int32_t c = static_cast<int8_t>(*p);
    if (c >= 'A' && c <= 'Z') c += 32;
    const uint32_t unit = static_cast<uint16_t>(static_cast<int16_t>(c));
    h += unit;
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  return h;
}

// ---- the name index ----

namespace {

// The slots' hash: any hash finds the same rows, since keys compare byte by byte; this one
// takes the bytes eight at a time, where HashParameterName takes them one by one (building
// the index of a table of thousands of rows hashed little else).
uint32_t SlotHash(const char* key) {
  return static_cast<uint32_t>(std::hash<std::string_view>{}(std::string_view(key)));
}

}  // namespace

std::vector<YParameterNameIndex::Entry>& YParameterNameIndex::OwnSlots() {
  if (slots == nullptr) {
    slots = std::make_shared<std::vector<Entry>>();
  } else if (slots.use_count() > 1) {
    slots = std::make_shared<std::vector<Entry>>(*slots);
  }
  return *slots;
}

void YParameterNameIndex::Size(int32_t rows) {
  // Two thirds full at most, so a probe ends after a slot or two (half full at most took
  // 256 KiB for the product's 4300 rows, where 128 KiB keep them 53 % full).
  const uint32_t n = BucketsFor(rows < 8 ? 16 : rows + (rows + 1) / 2);
  if (n <= static_cast<uint32_t>(GetBucketCount())) return;
  auto grown = std::make_shared<std::vector<Entry>>(n, Entry{0, -1});
  std::vector<Entry>& to = *grown;
  mask = n - 1;
  used = 0;
  if (slots != nullptr) {
    for (const Entry& e : *slots) {
      if (e.row < 0) continue;
      uint32_t at = e.hash & mask;
      while (to[at].row >= 0) at = (at + 1) & mask;
      to[at] = e;
      ++used;
    }
  }
  slots = std::move(grown);
}

void YParameterNameIndex::Grow() { Size(used + 1 > 8 ? used + 1 : 8); }

void YParameterNameIndex::Insert(const char* key, int32_t row) {
  if (key == nullptr || row < 0) return;
  if (3 * (used + 1) > 2 * GetBucketCount()) Grow();
  std::vector<Entry>& own = OwnSlots();
  const uint32_t hash = SlotHash(key);
  uint32_t at = hash & mask;
  while (own[at].row >= 0) {
    Entry& e = own[at];
    if (e.hash == hash && std::strcmp(keyOf(context, e.row), key) == 0) {
      e.row = row;
      ++count;
      return;
    }
    at = (at + 1) & mask;
  }
  own[at] = Entry{hash, row};
  ++used;
  ++count;
}

int32_t YParameterNameIndex::Find(const char* key) const {
  if (slots == nullptr || slots->empty() || key == nullptr) return -1;
  const std::vector<Entry>& in = *slots;
  const uint32_t hash = SlotHash(key);
  for (uint32_t at = hash & mask;; at = (at + 1) & mask) {
    const Entry& e = in[at];
    if (e.row < 0) return -1;
    if (e.hash == hash && std::strcmp(keyOf(context, e.row), key) == 0) return e.row;
  }
}

void YParameterNameIndex::CopySlotsFrom(const YParameterNameIndex& other) {
  slots = other.slots;
  mask = other.mask;
  count = other.count;
  used = other.used;
}

void YParameterNameIndex::Clear() {
  slots.reset();
  mask = 0;
  count = 0;
  used = 0;
}

// ---- the object index ----

uint32_t YParameterObjectIndex::BucketOf(const YParameter* key, uint32_t mask) {
  const uint32_t k = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
  return (k ^ (k >> 7)) & mask;
}

void YParameterObjectIndex::Size(int32_t rows) {
  const uint32_t n = BucketsFor(rows);
  if (n != buckets.size()) buckets.resize(n);
  mask = n - 1;
}

void YParameterObjectIndex::Insert(const YParameter* key, int32_t row) {
  if (buckets.empty()) Size(32);
  std::vector<Entry>& bucket = buckets[BucketOf(key, mask) % buckets.size()];
  auto at = std::lower_bound(bucket.begin(), bucket.end(), key,
                             [](const Entry& e, const YParameter* k) { return e.key < k; });
  bucket.insert(at, Entry{key, row});
  ++count;
}

int32_t YParameterObjectIndex::Find(const YParameter* key) const {
  if (buckets.empty()) return -1;
  const std::vector<Entry>& bucket = buckets[BucketOf(key, mask) % buckets.size()];
  auto at = std::lower_bound(bucket.begin(), bucket.end(), key,
                             [](const Entry& e, const YParameter* k) { return e.key < k; });
  if (at == bucket.end() || at->key != key) return -1;
  return at->row;
}

void YParameterObjectIndex::Clear() {
  buckets.clear();
  buckets.shrink_to_fit();
  mask = 0;
  count = 0;
}

// ---- the table ----

YParameterTable::YParameterTable() = default;

YParameterTable::~YParameterTable() { Clear(); }

// Every instance names its rows alike, so the names live once in the process's shared set.
const char* YParameterTable::Pool(const YString& text) { return YSharedStringSet::AddText(text); }

namespace {

// prefix, the dash and the name (written by writeName), pooled.
template <typename WriteName>
const char* PoolPrefixed(const YString& prefix, int32_t nameLength, WriteName&& writeName) {
  const int32_t prefixLength = prefix.GetLength();
  const int32_t dash = JoinWithDashAddsDash(prefix) ? 3 : 0;
  const int32_t length = prefixLength + dash + nameLength;
  if (length >= YStringSet::kBlockSize) ThrowYException("YStringSet failure", 0);
  char joined[YStringSet::kBlockSize];
  FoldToBytes(prefix, joined);
  if (dash != 0) std::memcpy(joined + prefixLength, " - ", 3);
  writeName(joined + prefixLength + dash);
  return YSharedStringSet::AddBytes(joined, length);
}

}  // namespace

const char* YParameterTable::PoolJoined(const YString& prefix, const YString& name) {
  if (prefix.IsEmpty()) return Pool(name);
  if (name.IsEmpty()) return Pool(prefix);
  // A borrowed name (a literal, or a name the pool lends) keeps its bytes as long as the
  // library: it is joined as a row's name is, by the places of the two texts, without folding
  // and pooling the joined bytes again in every instance. Only where its length is its bytes'
  // (no NUL inside), as the join by places reads it.
  if (name.IsNarrow() && std::strlen(name.GetNarrow()) == static_cast<std::size_t>(name.GetLength())) {
    return PoolJoined(prefix, name.GetNarrow());
  }
  if (name.GetLength() >= YStringSet::kBlockSize) ThrowYException("YStringSet failure", 0);
  return PoolPrefixed(prefix, name.GetLength(), [&](char* to) { FoldToBytes(name, to); });
}

namespace {

// The pooled bytes of a prefix with the dash JoinWithDash puts after it, for the prefix joined
// last: the rows of a child, and a group's parameters, are joined to one prefix in turn, so
// the prefix's units are compared with the last one's instead of folded and pooled again.
struct JoinHead {
  static constexpr int32_t kLongest = 256;
  // The last prefix's units as it held them: bytes of a borrowed text, else 16-bit units.
  char16_t units[kLongest];
  int32_t length = -1;
  bool narrow = false;
  const char* head = nullptr;
  int32_t headLength = 0;
  // Where the last join lies in the memo, plus one.
  uint32_t next = 0;

  bool Holds(const YString& prefix) const {
    const int32_t n = prefix.GetLength();
    if (n != length || prefix.IsNarrow() != narrow) return false;
    if (narrow) return std::memcmp(units, prefix.GetNarrow(), static_cast<std::size_t>(n)) == 0;
    return std::memcmp(units, prefix.GetWide(), static_cast<std::size_t>(n) * sizeof(char16_t)) == 0;
  }
  void Keep(const YString& prefix) {
    length = prefix.GetLength();
    narrow = prefix.IsNarrow();
    if (narrow) {
      std::memcpy(units, prefix.GetNarrow(), static_cast<std::size_t>(length));
    } else {
      std::memcpy(units, prefix.GetWide(), static_cast<std::size_t>(length) * sizeof(char16_t));
    }
  }
};

// The joins of a prefix with other rows' names, found by the places of the two texts: a
// pooled text and a literal keep their bytes as long as the library, so the places name the
// bytes, and every instance joins the same prefixes to the same names (a nested module's rows
// again in each table above it, about ten thousand of them an instance). A found join costs
// neither the joined bytes nor their hash and compare in the shared set. The joins are kept
// in the order of their first joining, which a later instance's build repeats: the next join
// is looked for right after the last one first, in memory read in turn, and only then by the
// hash of the two places. The last prefix's head is kept here too, under the same lock: a
// head of each thread's own took a look-up of the thread's storage, several a join.
class JoinMemo {
 public:
  std::mutex& Mutex() { return mutex; }

  // The head of prefix (not empty), by a caller that holds Mutex(); null when it is too long
  // to be kept.
  JoinHead* HeadOfHeld(const YString& prefix) {
    const int32_t prefixLength = prefix.GetLength();
    if (prefixLength >= JoinHead::kLongest) return nullptr;
    if (last.Holds(prefix)) return &last;
    char folded[JoinHead::kLongest + 3];
    FoldToBytes(prefix, folded);
    const int32_t headLength = prefixLength + (JoinWithDashAddsDash(prefix) ? 3 : 0);
    if (headLength > prefixLength) std::memcpy(folded + prefixLength, " - ", 3);
    folded[headLength] = 0;
    // Kept only once pooled: a failed pooling leaves no head for the prefix behind.
    last.head = YSharedStringSet::AddBytes(folded, headLength);
    last.headLength = headLength;
    last.Keep(prefix);
    return &last;
  }

  // The pooled join of head (a pooled prefix with its dash) and name, joined and pooled at
  // the first call for the pair, by a caller that holds Mutex(); next is the place after the
  // last join.
  const char* JoinHeld(const char* head, int32_t headLength, const char* name, uint32_t& next) {
    if (next < joins.size() && joins[next].head == head && joins[next].name == name) {
      return joins[next++].joined;
    }
    // At most three quarters of the slots used; grown before the search, so that the empty
    // slot found is the one to fill.
    if (4 * (joins.size() + 1) > 3 * slots.size()) Grow();
    const std::size_t mask = slots.size() - 1;
    std::size_t at = Hash(head, name) & mask;
    for (; slots[at] != 0; at = (at + 1) & mask) {
      const Entry& entry = joins[slots[at] - 1];
      if (entry.head == head && entry.name == name) {
        next = slots[at];
        return entry.joined;
      }
    }
    const std::size_t nameLength = std::strlen(name);
    if (static_cast<std::size_t>(headLength) + nameLength >= static_cast<std::size_t>(YStringSet::kBlockSize)) {
      ThrowYException("YStringSet failure", 0);
    }
    char joined[YStringSet::kBlockSize];
    std::memcpy(joined, head, static_cast<std::size_t>(headLength));
    std::memcpy(joined + headLength, name, nameLength);
    const int32_t length = headLength + static_cast<int32_t>(nameLength);
    joined[length] = 0;
    const char* pooled = YSharedStringSet::AddBytes(joined, length);
    joins.push_back(Entry{head, name, pooled});
    slots[at] = static_cast<uint32_t>(joins.size());
    next = slots[at];
    return pooled;
  }

 private:
  struct Entry {
    const char* head = nullptr;
    const char* name = nullptr;
    const char* joined = nullptr;
  };

  static std::size_t Hash(const char* head, const char* name) {
    const uint64_t mixed = (reinterpret_cast<uintptr_t>(head) * 0x9E3779B97F4A7C15ull) ^
                           (reinterpret_cast<uintptr_t>(name) * 0xC2B2AE3D27D4EB4Full);
    return static_cast<std::size_t>(mixed ^ (mixed >> 31));
  }

  void Grow() {
    // An instance of the product joins about fifteen thousand pairs (its child rows' names
    // and its parameters' names to their prefixes): its first load fits.
    if (slots.empty()) joins.reserve(18432);
    std::vector<uint32_t> larger(slots.empty() ? 32768 : 2 * slots.size());
    const std::size_t mask = larger.size() - 1;
    for (std::size_t i = 0; i < joins.size(); ++i) {
      std::size_t at = Hash(joins[i].head, joins[i].name) & mask;
      while (larger[at] != 0) at = (at + 1) & mask;
      larger[at] = static_cast<uint32_t>(i + 1);
    }
    slots.swap(larger);
  }

  std::mutex mutex;
  JoinHead last;
  // In the order of their first joining.
  std::vector<Entry> joins;
  // The joins' places plus one by the hash of their parts' places; 0 for an empty slot.
  std::vector<uint32_t> slots;
};

JoinMemo& Joins() {
  // Goes with the library, like the shared set whose texts it points to.
  static JoinMemo memo;
  return memo;
}

}  // namespace

const char* YParameterTable::PoolJoined(const YString& prefix, const char* name) {
  const std::size_t nameLength = std::strlen(name);
  if (nameLength >= static_cast<std::size_t>(YStringSet::kBlockSize)) ThrowYException("YStringSet failure", 0);
  // A name's bytes are its units: JoinWithDash with an empty part keeps the other one.
  if (prefix.IsEmpty()) return YSharedStringSet::AddBytes(name, static_cast<int32_t>(nameLength));
  if (nameLength == 0) return Pool(prefix);
  if (prefix.GetLength() < JoinHead::kLongest) {
    JoinMemo& memo = Joins();
    const std::lock_guard<std::mutex> hold(memo.Mutex());
    JoinHead* head = memo.HeadOfHeld(prefix);
    return memo.JoinHeld(head->head, head->headLength, name, head->next);
  }
  return PoolPrefixed(prefix, static_cast<int32_t>(nameLength),
                      [&](char* to) { std::memcpy(to, name, nameLength); });
}

void YParameterTable::AddChildRows(const YParameterTable& source, YAudioPluginBase* owner, const YString& prefix) {
  const int32_t n = source.GetCount();
  auto add = [&](int32_t i, const char* joined) {
    YParameterRecord* row = AddRow(source.rows[i]->parameter, owner, joined);
    row->isChildRow = true;
  };
  if (prefix.IsEmpty() || prefix.GetLength() >= JoinHead::kLongest) {
    for (int32_t i = 0; i < n; ++i) add(i, PoolJoined(prefix, source.rows[i]->name));
    return;
  }
  JoinMemo& memo = Joins();
  const std::lock_guard<std::mutex> hold(memo.Mutex());
  JoinHead* head = memo.HeadOfHeld(prefix);
  const char* pooledHead = head->head;
  for (int32_t i = 0; i < n; ++i) {
    const char* name = source.rows[i]->name;
    // As PoolJoined: an empty name keeps the prefix alone, a long one fails in the join.
    add(i, *name == 0 ? Pool(prefix) : memo.JoinHeld(pooledHead, head->headLength, name, head->next));
  }
}

namespace {

// Where a block's rows begin: after its header, aligned for a row.
constexpr std::size_t RowsOffset(std::size_t header) {
  constexpr std::size_t align = alignof(YParameterRecord);
  return (header + align - 1) / align * align;
}

}  // namespace

YParameterRecord* YParameterTable::AddRow(YParameter* parameter, YAudioPluginBase* owner,
                                          const char* name) {
  constexpr std::size_t offset = RowsOffset(sizeof(RowBlock));
  if (lastBlock == nullptr || lastBlock->used == lastBlock->capacity) {
    int32_t capacity = kFirstBlockRows;
    if (lastBlock != nullptr) {
      capacity = std::min(2 * lastBlock->capacity, kLargestBlockRows);
    } else if (rowsBeforeClear > capacity) {
      capacity = rowsBeforeClear;
    }
    const std::size_t bytes = offset + static_cast<std::size_t>(capacity) * sizeof(YParameterRecord);
    auto* block = static_cast<RowBlock*>(::operator new(bytes));
    block->next = nullptr;
    block->capacity = capacity;
    block->used = 0;
    if (lastBlock == nullptr) {
      firstBlock = block;
    } else {
      lastBlock->next = block;
    }
    lastBlock = block;
  }
  // The slot is listed first: a row that could not be listed would be left built in its block.
  // A table rebuilt after a Clear mostly gets the rows it had: the list takes that many at
  // once, where growing by powers of two left up to half of it unused (4300 rows took 8192).
  if (rows.count >= rows.capacity) {
    const bool rebuilt = rows.capacity == 0 && rowsBeforeClear > 0;
    rows.SetCapacity(rebuilt ? rowsBeforeClear : YArray<YParameterRecord*>::FittedCapacity(int64_t{rows.count} + 1));
  }
  void* slot = reinterpret_cast<unsigned char*>(lastBlock) + offset +
               static_cast<std::size_t>(lastBlock->used) * sizeof(YParameterRecord);
  auto* row = ::new (slot) YParameterRecord(parameter, owner, name);
  ++lastBlock->used;
  rows.Add(row);
  return row;
}

void YParameterTable::FitLastBlock() {
  // The list grew by powers of two while the rows came (a table of 4300 rows held 8192
  // slots): it keeps just their number, and the tail given back takes the blocks that the
  // set-up makes after it.
  if (rows.capacity > rows.count) rows.SetCapacity(rows.count);
  if (lastBlock == nullptr || lastBlock->used == lastBlock->capacity) return;
  const int32_t used = lastBlock->used;
  // The last block's rows are the last of the list.
  const int32_t first = rows.count - used;
  if (first < 0) return;
  for (int32_t i = first; i < rows.count; ++i) {
    if (rows[i]->HasHandlers()) return;
  }
  RowBlock* previous = nullptr;
  if (firstBlock != lastBlock) {
    previous = firstBlock;
    while (previous->next != lastBlock) previous = previous->next;
  }
  RowBlock* block = nullptr;
  if (used > 0) {
    constexpr std::size_t offset = RowsOffset(sizeof(RowBlock));
    const std::size_t bytes = offset + static_cast<std::size_t>(used) * sizeof(YParameterRecord);
    block = static_cast<RowBlock*>(::operator new(bytes));
    block->next = nullptr;
    block->capacity = used;
    block->used = used;
    auto* moved = reinterpret_cast<YParameterRecord*>(reinterpret_cast<unsigned char*>(block) + offset);
    for (int32_t k = 0; k < used; ++k) {
      YParameterRecord* from = rows[first + k];
      auto* to = ::new (static_cast<void*>(moved + k)) YParameterRecord(from->parameter, from->GetOwner(), from->name);
      to->index = from->index;
      to->isChildRow = from->isChildRow;
      to->snappedBelow = from->snappedBelow;
      std::destroy_at(from);
      rows[first + k] = to;
    }
  }
  ::operator delete(lastBlock);
  if (previous == nullptr) {
    firstBlock = block;
  } else {
    previous->next = block;
  }
  lastBlock = block == nullptr ? previous : block;
}

void YParameterTable::FreeRowBlocks() {
  for (RowBlock* block = firstBlock; block != nullptr;) {
    RowBlock* next = block->next;
    ::operator delete(block);
    block = next;
  }
  firstBlock = nullptr;
  lastBlock = nullptr;
}

void YParameterTable::Clear() {
  nameIndex.Clear();
  objectIndex.Clear();
  {
    // One hold of the event lock for all the rows instead of one per row and event: only
    // the events' own operations run inside it (an entry a row took the lock's word and the
    // thread's token twice, twenty thousand times as an instance goes).
    YEventLock lock;
    for (YParameterRecord* row : rows) row->DisconnectHeld();
  }
  if (rows.count > 0) rowsBeforeClear = rows.count;
  for (YParameterRecord* row : rows) std::destroy_at(row);
  rows.Clear(true, true);
  FreeRowBlocks();
  KeepCachedValues(false);
}

void YParameterTable::KeepCachedValues(bool keep) {
  if (!keep) {
    cachedValues.reset();
    cachedCount = 0;
    return;
  }
  if (cachedValues != nullptr && cachedCount == rows.count) return;
  auto values = std::make_unique<double[]>(static_cast<std::size_t>(rows.count));
  const int32_t common = std::min(cachedCount, rows.count);
  for (int32_t i = 0; i < common; ++i) values[static_cast<std::size_t>(i)] = cachedValues[static_cast<std::size_t>(i)];
  cachedValues = std::move(values);
  cachedCount = rows.count;
}

// ---- row handlers ----

// Tens of thousands of rows an instance: the receiver's two words, the parameter, the name and
// the index with the flags.
static_assert(sizeof(YParameterRecord) == 40);

uint8_t YParameterRecord::BitOf(const YEventBase* event) const {
  if (parameter == nullptr || event == nullptr) return 0;
  if (event == &parameter->ValueChanged) return 1;
  if (event == &parameter->Gesture) return 2;
  if (event == &parameter->HostUpdate) return 4;
  if (event == &parameter->ApplyRequest) return 8;
  return 0;
}

void YParameterRecord::AddConnection(YEventBase* event) {
  // Called by the event's AddHandler under the event lock.
  const uint8_t bit = BitOf(event);
  if (bit == 0) {
    YEventReceiver::AddConnection(event);
    return;
  }
  connected |= bit;
}

void YParameterRecord::RemoveConnection(YEventBase* event) {
  // Called under the event lock, also by the event's destructor while the parameter that
  // holds it is destroyed (its address still tells which event it is).
  const uint8_t bit = BitOf(event);
  if (bit == 0) {
    YEventReceiver::RemoveConnection(event);
    return;
  }
  connected &= static_cast<uint8_t>(~bit);
}

namespace {

// The rows' lists of other events, which hardly any row has. Never destroyed, so that a row
// that goes after the process's statics still finds them.
std::mutex& AsideLock() {
  static std::mutex lock;
  return lock;
}
template <typename Block>
std::unordered_map<const YParameterRecord*, Block*>& AsideLists() {
  static auto* lists = new std::unordered_map<const YParameterRecord*, Block*>;
  return *lists;
}

}  // namespace

YParameterRecord::~YParameterRecord() {
  Disconnect();
  if ((connected & kListedAside) != 0) {
    const std::lock_guard<std::mutex> guard(AsideLock());
    auto& lists = AsideLists<ConnectionBlock>();
    const auto found = lists.find(this);
    if (found != lists.end()) {
      ::operator delete(found->second);
      lists.erase(found);
    }
  }
  OwnWord() = nullptr;
}

YEventReceiver::ConnectionBlock** YParameterRecord::ConnectionPlace(bool make) {
  if (!make && (connected & kListedAside) == 0) return nullptr;
  const std::lock_guard<std::mutex> guard(AsideLock());
  auto& lists = AsideLists<ConnectionBlock>();
  if (make) {
    ConnectionBlock** place = &lists.try_emplace(this, nullptr).first->second;
    connected |= kListedAside;
    return place;
  }
  const auto found = lists.find(this);
  return found == lists.end() ? nullptr : &found->second;
}

void YParameterRecord::Disconnect() {
  if ((connected & kEventBits) != 0) {
    // One hold of the lock for the four events.
    YEventLock lock;
    RemoveParameterHandlersHeld();
  }
  // Only a row that has had a list of other events aside can hold one.
  if ((connected & kListedAside) != 0) DisconnectAll();
}

void YParameterRecord::DisconnectHeld() {
  if ((connected & kEventBits) != 0) RemoveParameterHandlersHeld();
  if ((connected & kListedAside) != 0) DisconnectAll();
}

void YParameterRecord::RemoveParameterHandlersHeld() {
  // The bits are cleared here at once instead of by each event's call back.
  if ((connected & 1) != 0) parameter->ValueChanged.RemoveHandlersOfHeld(this);
  if ((connected & 2) != 0) parameter->Gesture.RemoveHandlersOfHeld(this);
  if ((connected & 4) != 0) parameter->HostUpdate.RemoveHandlersOfHeld(this);
  if ((connected & 8) != 0) parameter->ApplyRequest.RemoveHandlersOfHeld(this);
  connected &= kListedAside;
}

void YParameterRecord::OnEdited(YEventArgs* args) {
  static_cast<void>(args);
  GetOwner()->ParameterChanged(index, parameter->GetNormalized());
}

void YParameterRecord::OnGesture(YGestureArgs* args) {
  if (args == nullptr || args->event == nullptr) return;
  GetOwner()->TouchAutomation(index, *args->event);
}

void YParameterRecord::OnHostUpdate(YEventArgs* args) {
  static_cast<void>(args);
  GetOwner()->ReportParameterChange(index, parameter->GetNormalized());
}

void YParameterRecord::OnApplyRequest(YEventArgs* args) {
  static_cast<void>(args);
  // While blocks run, the audio thread ramps the value in; otherwise it applies now.
  static_cast<YAudioPlugin*>(GetOwner())->SetParameterFromController(index, parameter->GetNormalized());
}

// ---- registration ----

YParameterRecord* YAudioPluginBase::AddParameter(YParameter* parameter, const YString& prefix) {
  if (parameter == nullptr) return nullptr;
  const char* pooledName = table.PoolJoined(prefix, parameter->GetName(true));
  YParameterRecord* row = table.AddRow(parameter, this, pooledName);
  if (parameter->owner == nullptr) parameter->owner = static_cast<YAudioPlugin*>(this);
  return row;
}

YParameterRecord* YAudioPluginBase::AddParameterWithOrder(YParameter* parameter,
                                                          const YString& prefix, int32_t order,
                                                          int32_t visible, bool keepLarger) {
  if (parameter == nullptr) return nullptr;
  parameter->order = keepLarger ? std::max(order, parameter->order) : order;
  if (visible >= 0) {
    if (visible != 0) {
      parameter->optionsA |= YValueEvent::kHostVisible;
    } else {
      parameter->optionsA &= static_cast<uint8_t>(~YValueEvent::kHostVisible);
    }
  }
  return AddParameter(parameter, prefix);
}

YParameterRecord* YAudioPluginBase::AddChildRow(const YParameterRecord& source,
                                                const YString& prefix) {
  const char* pooledName = table.PoolJoined(prefix, source.name);
  YParameterRecord* row = table.AddRow(source.parameter, this, pooledName);
  row->isChildRow = true;
  return row;
}

void YAudioPluginBase::RegisterParameterList(const YArray<YParameter*>& list,
                                             const YString& prefix) {
  YString group;
  YString path;
  YString rowPrefix = prefix;
  for (YParameter* parameter : list) {
    if (parameter == nullptr) continue;
    if (parameter->GetType() == YValueEvent::kTypeOnOff) {
      const bool groupEnd = static_cast<YOnOffParameter*>(parameter)->IsGroupEnd();
      const bool head = (parameter->optionsE & YParameter::kGroupHead) != 0;
      const YString parameterName(parameter->name);
      if (!groupEnd && head) {
        group = parameterName;
        path = parameterName;
      } else if (!groupEnd) {
        path = JoinWithDash(group, parameterName);
      } else if (head) {
        group = YString();
        path = YString();
      }
      rowPrefix = JoinWithDash(prefix, path);
    }
    const bool registrable = (parameter->optionsA & YValueEvent::kRegistrable) != 0;
    const bool momentary = (parameter->optionsA & YValueEvent::kMomentary) != 0;
    if (registrable && !momentary) AddParameter(parameter, rowPrefix);
  }
}

void YAudioPluginBase::RegisterParameterSets(const YArray<YParameterSet*>& sets,
                                             const YString& prefix) {
  for (YParameterSet* set : sets) {
    if (set == nullptr) continue;
    const int32_t before = table.GetCount();
    set->Register(this);
    if (prefix.IsEmpty()) continue;
    for (int32_t i = before; i < table.GetCount(); ++i) {
      YParameterRecord& row = table[i];
      row.name = table.PoolJoined(prefix, row.name);
    }
  }
}

void YAudioPluginBase::RegisterParameters() {
  RegisterParameterList(ownParameters, YString());
  RegisterParameterSets(table.parameterSets, YString());
}

// ---- build and clear ----

namespace {

// The builds of the process in turn (only their order within one instance counts).
uint32_t NextTableBuildSerial() {
  static std::atomic<uint32_t> serial{0};
  return serial.fetch_add(1, std::memory_order_relaxed) + 1;
}

// A table's rows and their parameters lie all over the heap, and each pass over thousands of
// them waits on memory at every row unless it asks for the rows a few steps ahead early.
void PrefetchRowsAhead(const YArray<YParameterRecord*>& rows, int32_t i) {
  if (i + 8 < rows.count) __builtin_prefetch(rows[i + 8]);
  if (i + 4 < rows.count) __builtin_prefetch(rows[i + 4]->parameter);
}

}  // namespace

bool YAudioPlugin::BuildParameterTable(bool resolveReferences) {
  if ((tableFlags & kTableEnabled) == 0) return false;
  // A kept table has the rows its registration would make again (KeepParameterTable).
  const bool kept = (tableFlags & kTableKept) != 0 && table.GetCount() != 0;
  tableFlags &= static_cast<uint8_t>(~kTableKept);
  if (!kept && table.GetCount() != 0) return false;
  settings->parameterReplacementLog = YString();
  YLock guard(&settingsLock_, true, true);
  if (kept) {
    BuildKeptChildTables();
    ClearParameterWordCache();
  } else {
    struct Registering {
      uint8_t& flags;
      explicit Registering(uint8_t& f) : flags(f) { flags |= kTableRegistering; }
      ~Registering() { flags &= static_cast<uint8_t>(~kTableRegistering); }
    } registering(tableFlags);
    RegisterParameters();
    table.FitLastBlock();
  }
  ApplyHostVisibility();
  YArray<YParameterRecord*>& rows = table.rows;
  auto visible = [](const YParameterRecord* row) {
    return (row->parameter->optionsA & YValueEvent::kHostVisible) != 0;
  };
  int32_t visibleRows = 0;
  if (!kept && (flagsA & kNestedChild) == 0) {
    // One forward pass of whole-row swaps: the visible rows keep their order.
    for (int32_t i = 0; i < rows.count; ++i) {
      if (!visible(rows[i])) continue;
      if (i > visibleRows) std::swap(rows[i], rows[visibleRows]);
      ++visibleRows;
    }
  } else if ((flagsA & kNestedChild) == 0) {
    for (const YParameterRecord* row : rows) visibleRows += visible(row) ? 1 : 0;
  }
  ClearScheduledEvents(visibleRows);
  int32_t publicCount = 0;
  // The tables above this one that take its rows as child rows, each with a handler of its
  // own on the row's parameter.
  int32_t tablesAbove = 0;
  if (!kept) {
    for (YAudioPlugin* p = Parent; p != nullptr && p->BuildsChildTables(); p = p->Parent) ++tablesAbove;
    tableBuildSerial = NextTableBuildSerial();
  }
  // The rows of a nested table without a host, and every table's child rows, leave their
  // Gesture handlers to the parameter's first gesture (ConnectGestureRows): about a third of
  // an instance's handlers, and the heap lists of most nested parameters' Gesture events.
  // Only where the parameter's owner is this plug-in or one below it, so that the first
  // gesture finds the row by walking up from the owner. A host's table keeps its own rows'.
  const bool ownRowsWait = (flagsA & kNestedChild) != 0 && hostInterface_ == nullptr;
  auto ownedAtOrBelow = [this](const YParameter* parameter) {
    for (const YAudioPlugin* p = parameter->owner; p != nullptr; p = p->Parent) {
      if (p == this) return true;
    }
    return false;
  };
  {
    // One hold of the event lock for all the rows' handlers (see YParameterTable::Clear),
    // and the four methods numbered once for all of them.
    YEventLock eventHold;
    const auto onEdited = YEvent<YEventArgs>::NumberMethod(&YParameterRecord::OnEdited);
    const auto onGesture = YEvent<YGestureArgs>::NumberMethod(&YParameterRecord::OnGesture);
    const auto onHostUpdate = YEvent<YEventArgs>::NumberMethod(&YParameterRecord::OnHostUpdate);
    const auto onApplyRequest = YEvent<YEventArgs>::NumberMethod(&YParameterRecord::OnApplyRequest);
    for (int32_t i = 0; i < rows.count; ++i) {
      PrefetchRowsAhead(rows, i);
      YParameterRecord* row = rows[i];
      YParameter* parameter = row->parameter;
      row->index = i;
      if (parameter->owner == this) parameter->tableIndex = i;
      parameter->optionsA |= YValueEvent::kInTable;
      if (!kept) {
        // Only where this handler is the second, at which the list leaves its inline room
        // anyway: a reservation at every row took the event lock once more for each.
        if (tablesAbove > 0 && parameter->ValueChanged.GetHandlerCount() == 1) {
          parameter->ValueChanged.ReserveHandlersHeld(2 + tablesAbove);
        }
        const bool gestureWaits = (ownRowsWait || row->isChildRow) && ownedAtOrBelow(parameter);
        // Rows below that still wait had their handlers first.
        if (!gestureWaits && (parameter->optionsD & YValueEvent::kGestureRowsDue) != 0) {
          ConnectGestureRows(parameter, false);
        }
        if (!gestureWaits && tablesAbove > 0 && parameter->Gesture.GetHandlerCount() == 1) {
          parameter->Gesture.ReserveHandlersHeld(2 + tablesAbove);
        }
        // The row notes each handler in its bits as soon as it is added (a failed add
        // leaves the ones before it noted, so that clearing the table removes them).
        parameter->ValueChanged.AddNumberedHandlerNoted(row, onEdited);
        row->NoteParameterEvent(&parameter->ValueChanged);
        if (gestureWaits) {
          row->SetGestureDue(true);
          parameter->optionsD |= YValueEvent::kGestureRowsDue;
        } else {
          parameter->Gesture.AddNumberedHandlerNoted(row, onGesture);
          row->NoteParameterEvent(&parameter->Gesture);
        }
        if (hostInterface_ != nullptr) {
          parameter->HostUpdate.AddNumberedHandlerNoted(row, onHostUpdate);
          row->NoteParameterEvent(&parameter->HostUpdate);
        }
        if (!row->isChildRow) {
          parameter->ApplyRequest.AddNumberedHandlerNoted(row, onApplyRequest);
          row->NoteParameterEvent(&parameter->ApplyRequest);
        }
      }
      if (visible(row)) ++publicCount;
    }
  }
  publicParameterCount_ = publicCount;
  // Only a table that a host reads tells a change from its echo: a nested module's reports go
  // nowhere (ReportChange), and a host reaches only the root.
  table.KeepCachedValues(hostInterface_ != nullptr || (flagsA & kNestedChild) == 0);
  if (table.KeepsCachedValues()) {
    for (int32_t i = 0; i < rows.count; ++i) {
      PrefetchRowsAhead(rows, i);
      table.SetCachedValue(i, rows[i]->parameter->GetNormalized());
    }
  }
  if (resolveReferences) ResolveParameterReferences();
  // A nested parameter has a row in every table from its owner's up to the root's: one snap
  // holds for the rows that a child's build inside this one snapped (a kept table's rows
  // are all snapped again, as its children's tables may have been built before it).
  for (int32_t i = 0; i < rows.count; ++i) {
    PrefetchRowsAhead(rows, i);
    if (!kept && rows[i]->snappedBelow) continue;
    rows[i]->parameter->SnapToTarget();
  }
  return true;
}

void YAudioPlugin::ConnectGestureRows(YParameter* parameter, bool takeLocks) {
  if (parameter == nullptr || (parameter->optionsD & YValueEvent::kGestureRowsDue) == 0) return;
  std::vector<YAudioPlugin*> chain;
  for (YAudioPlugin* p = parameter->owner; p != nullptr; p = p->Parent) chain.push_back(p);
  if (chain.empty()) return;
  // The root's settings lock, which a load or rebuild of the instance's tables holds.
  YLock settingsHold(takeLocks ? chain.back()->GetSettingsLock() : nullptr, true, true);
  struct Waiting {
    uint32_t serial;
    int32_t row;
    YParameterRecord* record;
  };
  std::vector<Waiting> waiting;
  for (YAudioPlugin* p : chain) {
    YParameterTable& rows = p->table;
    for (int32_t i = 0; i < rows.GetCount(); ++i) {
      YParameterRecord& row = rows[i];
      if (row.parameter == parameter && row.IsGestureDue()) waiting.push_back({p->tableBuildSerial, i, &row});
    }
  }
  std::sort(waiting.begin(), waiting.end(), [](const Waiting& a, const Waiting& b) {
    return a.serial != b.serial ? a.serial < b.serial : a.row < b.row;
  });
  YEventLock eventHold;
  const auto onGesture = YEvent<YGestureArgs>::NumberMethod(&YParameterRecord::OnGesture);
  for (const Waiting& w : waiting) {
    parameter->Gesture.AddNumberedHandlerNoted(w.record, onGesture);
    w.record->NoteParameterEvent(&parameter->Gesture);
    w.record->SetGestureDue(false);
  }
  parameter->optionsD &= static_cast<uint8_t>(~YValueEvent::kGestureRowsDue);
}

void YAudioPluginBase::ClearParameters() {
  GuardedRun("YAudioPluginBase::ClearParameters", [&] {
    YLock guard(&settingsLock_, true, true);
    publicParameterCount_ = 0;
    ClearScheduledEvents(0);
    ClearParameterWordCache();
    for (YParameterRecord* row : table.rows) {
      row->parameter->optionsA &= static_cast<uint8_t>(~YValueEvent::kInTable);
    }
    table.Clear();
    tableFlags &= static_cast<uint8_t>(~kTableKept);
  });
}

// ---- lookup ----

namespace {

// The name indexes of the larger tables, made once for the process: every instance of a
// product builds its tables of the same names in the same order, and a row's name is a
// pointer into the process's name set, so the same pointers in the same order make the
// same index. An entry never changes once listed; the list is bounded and is YProcessShared
// (without it every table indexes itself).

class SharedNameIndexes {
 public:
  // Tables of fewer rows index themselves: their index is quickly made.
  static constexpr int32_t kFromRows = 256;

  // Gives the table's index the slots of a listed index of its names (one array for every
  // instance's table until the table changes); false when none is listed.
  bool CopyInto(YParameterTable& table, uint64_t fingerprint) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const std::unique_ptr<Entry>& entry : entries) {
      if (entry->fingerprint != fingerprint || !entry->Holds(table)) continue;
      table.nameIndex.CopySlotsFrom(entry->index);
      return true;
    }
    return false;
  }

  // Lists the table's index, just made (its slots, shared with the table's).
  void Add(YParameterTable& table, uint64_t fingerprint) {
    auto entry = std::make_unique<Entry>();
    entry->fingerprint = fingerprint;
    entry->names.resize(static_cast<std::size_t>(table.GetCount()));
    for (int32_t i = 0; i < table.GetCount(); ++i) entry->names[static_cast<std::size_t>(i)] = table[i].name;
    entry->index.CopySlotsFrom(table.nameIndex);
    std::lock_guard<std::mutex> lock(mutex);
    if (entries.size() >= kMostEntries) return;
    entries.push_back(std::move(entry));
  }

 private:
  // A process that made as many different large tables as this keeps indexing the others
  // itself.
  static constexpr std::size_t kMostEntries = 64;

  struct Entry {
    static const char* NameOf(const void* entry, int32_t row) {
      return static_cast<const Entry*>(entry)->names[static_cast<std::size_t>(row)];
    }
    bool Holds(YParameterTable& table) const {
      if (static_cast<std::size_t>(table.GetCount()) != names.size()) return false;
      for (int32_t i = 0; i < table.GetCount(); ++i) {
        if (table[i].name != names[static_cast<std::size_t>(i)]) return false;
      }
      return true;
    }

    uint64_t fingerprint = 0;
    std::vector<const char*> names;
    YParameterNameIndex index{&NameOf, this};
  };

  std::mutex mutex;
  std::vector<std::unique_ptr<Entry>> entries;
};

// Made at the first lookup after a build, in row order.
void IndexRowNames(YParameterTable& table) {
  if (table.nameIndex.GetCount() != 0) return;
  const int32_t n = table.GetCount();
  uint64_t fingerprint = 0;
  SharedNameIndexes* shared = n >= SharedNameIndexes::kFromRows ? YProcessShared<SharedNameIndexes>::Get() : nullptr;
  if (shared != nullptr) {
    fingerprint = static_cast<uint64_t>(n);
    for (int32_t i = 0; i < n; ++i) {
      fingerprint = (fingerprint ^ reinterpret_cast<uintptr_t>(table[i].name)) * 0x100000001B3ull;
    }
    if (shared->CopyInto(table, fingerprint)) return;
  }
  table.nameIndex.Size(n);
  for (int32_t i = 0; i < n; ++i) table.nameIndex.Insert(table[i].name, i);
  if (shared != nullptr) shared->Add(table, fingerprint);
}

}  // namespace

int32_t YAudioPluginBase::GetParameterIndex(const YString& parameterName) {
  // An empty or unknown name is "not found": taking row 0 for it would let a stale
  // reference drive the first parameter of the table.
  if (parameterName.IsEmpty()) return -1;
  IndexRowNames(table);
  const int32_t found = FindRowByName(parameterName);
  if (found >= 0) return found;
  YString translated = parameterName;
  if (TranslateParameterName(translated)) {
    const int32_t again = FindRowByName(translated);
    if (again >= 0) return again;
  }
  YFormatter message{YString("Parameter doesn't exist! Module '{0}', parameter '{1}'")};
  message.Arg(GetModulePath()).Arg(parameterName);
  ShowWarningBox(message.GetText());
  YString banded("Band 1 ");
  banded.Append(parameterName);
  return FindRowByName(banded);
}

int32_t YAudioPluginBase::FindRowByName(const YString& rowName) {
  // Row names are pooled texts, which are shorter than this: a longer stored name names
  // no row (and cannot be pooled for the search).
  if (rowName.IsEmpty() || rowName.GetLength() >= YStringSet::kBlockSize) return -1;
  IndexRowNames(table);
  if (rowName.IsNarrow()) return table.nameIndex.Find(rowName.GetNarrow());
  char folded[YStringSet::kBlockSize];
  FoldToBytes(rowName, folded);
  return table.nameIndex.Find(folded);
}

int32_t YAudioPluginBase::GetParameterRowIndex(const YParameter* parameter) {
  if (table.objectIndex.GetCount() == 0) {
    table.objectIndex.Size(table.GetCount());
    for (int32_t i = 0; i < table.GetCount(); ++i) table.objectIndex.Insert(table[i].parameter, i);
  }
  return table.objectIndex.Find(parameter);
}

YString YAudioPluginBase::GetModulePath() const {
  const auto* self = static_cast<const YAudioPlugin*>(this);
  if (self->Parent == nullptr) return nameTexts[1];
  return JoinWithDash(self->Parent->GetModulePath(), nameTexts[1]);
}

// ---- changes ----

void YAudioPluginBase::ParameterChanged(int32_t index, double value) {
  ReportParameterChange(index, value);
}

void YAudioPluginBase::ReportParameterChange(int32_t index, double value) {
  ReportChange(index, value, true);
}

void YAudioPluginBase::ReportChange(int32_t index, double value, bool recordUndo) {
  if (hostInterface_ == nullptr || GetAutomationSuppression() > 0) return;
  if (index < 0 || index >= table.GetCount()) return;
  if (YAudioThreadScope::IsAudioThread()) {
    // The host is never called from the audio thread (nor is its gesture list grown there):
    // the value goes out with the process call's output changes (VST3) or from the thread
    // that drains the events (DeliverAudioThreadReports). A full queue keeps the row's
    // latest value.
    audioReports.Push({0, index, value});
    return;
  }
  // What the audio thread changed before goes first, so the host and the undo history see
  // the values in the order they were set.
  if (!audioReports.IsEmpty()) DeliverAudioThreadReports();
  const double cached = table.GetCachedValue(index);
  if (std::fabs(value - cached) < 1e-8) return;
  if (index < GetPublicParameterCount()) hostInterface_->SendAutomation(index, value);
  if (recordUndo) UndoStore(index, cached);
  table.SetCachedValue(index, value);
}

void YAudioPluginBase::DeliverAudioThreadReports() {
  if (audioReports.IsEmpty() || hostInterface_ == nullptr || YAudioThreadScope::IsAudioThread()) return;
  if (!hostInterface_->MayCallHostNow()) return;
  YTryLock settingsHold(&settingsLock_);
  if (!settingsHold.IsHeld()) return;
  // Taking them again from inside (ReportChange delivers what is kept first) finds the reader
  // held and leaves the rest to this loop.
  YQueueReader reader(audioReports);
  if (!reader.IsHeld()) return;
  GuardedRun("YAudioPluginBase::DeliverAudioThreadReports", [&] {
    // The audio thread records no undo step, and neither does its report.
    audioReports.TakeAll([&](int32_t, int32_t row, double value) { ReportChange(row, value, false); });
  });
}

void YAudioPluginBase::SetParameterEdited(int32_t time, int32_t index, double value) {
  EditParameter(time > 0 ? 0 : -1, time, index, value);
}

void YAudioPluginBase::SetParameterEditedAtSample(int32_t time, int32_t index, double value) {
  EditParameter(time <= 0 ? -1 : (time == YParameterSchedule::kEndOfBlock ? 0 : time), -1, index, value);
}

void YAudioPluginBase::EditParameter(int32_t start, int32_t time, int32_t index, double value) {
  GuardedRun("YAudioPluginBase::SetParameterEdited", [&] {
    YLock guard(dataLock, true, true);
    if (index < 0 || index >= table.GetCount() || !std::isfinite(value)) return;
    YParameter* parameter = table[index].parameter;
    const double current = parameter->GetNormalizedTarget();
    if (start >= 0 && sampleAccurateEvents_ && !asleep.load(std::memory_order_acquire)) {
      const bool shortSteps = (parameter->optionsA & YValueEvent::kShortSteps) != 0;
      bool scheduled = false;
      if (time < 0) {
        const int32_t ramp = controllerRampLength_ > 0 ? controllerRampLength_ : 1;
        const int32_t at = std::min(ToScheduleStart(start), YParameterSchedule::kEndOfBlock - 1 - ramp);
        scheduled = schedule_.ScheduleRamp(index, at, at + ramp, value, current, shortSteps);
      } else {
        int32_t at = YParameterSchedule::kEndOfBlock;
        if (time == YParameterSchedule::kEndOfBlock) {
          schedule_.SetEndOfBlockMark();
        } else {
          at = ToScheduleTime(time);
        }
        scheduled = schedule_.ScheduleAutomationEvent(index, at, value, current, shortSteps);
      }
      // Without a free node (rows added since the last table build) the value applies now.
      if (scheduled) return;
    }
    // A ramp still scheduled for the row would carry it back towards an older value.
    schedule_.Cancel(index);
    if (std::fabs(current - value) >= 1e-8) parameter->SetTargetNormalized(value);
  });
  // A host thread that took the nodes makes the next ones itself; the audio thread leaves
  // that to the adapter's timer.
  TopUpSchedule();
}

void YAudioPluginBase::CancelScheduledAutomation(int32_t index) {
  GuardedRun("YAudioPluginBase::CancelScheduledAutomation", [&] {
    YLock guard(dataLock, true, true);
    schedule_.Cancel(index);
  });
}

void YAudioPluginBase::TouchAutomation(int32_t index, YControlEvent& event) {
  GuardedRun("YAudioPluginBase::Parameter::TouchAutomation", [&] {
    if (hostInterface_ != nullptr) hostInterface_->TouchAutomation(index, event);
    const bool inside = index >= 0 && index < table.GetCount();
    const double v = inside ? table[index].parameter->GetNormalized() : 0;
    if (event.type == YControlEvent::kEditStart) {
      FireParameterChanged(index, v);
    } else if (event.type == YControlEvent::kEditEnd) {
      EndParameterGesture(index, v);
    } else if (event.type == YControlEvent::kContextRelease && !event.HasModifiers()) {
      if (ShowParameterMenu(index, event.sender)) event.type = -1;
    }
  });
}

void YAudioPluginBase::SendAllAutomation() {
  SuppressAutomation();
  GuardedRun("YAudioPluginInterface::SendAllAutomation", [&] {
    const int32_t n = std::min(GetPublicParameterCount(), table.GetCount());
    if (hostInterface_ != nullptr) {
      for (int32_t i = 0; i < n; ++i) {
        YParameterRecord& row = table[i];
        if ((row.parameter->optionsC & YValueEvent::kResendAfterLoad) == 0) continue;
        const double v = row.parameter->GetNormalized();
        if (std::fabs(v - table.GetCachedValue(i)) < 1e-8) continue;
        hostInterface_->UpdateParameter(i, v);
        table.SetCachedValue(i, v);
      }
      hostInterface_->ReleaseAllParameters();
    } else {
      for (int32_t i = 0; i < n; ++i) {
        YEventArgs args;
        args.sender = table[i].parameter;
        table[i].parameter->HostUpdate.ExecuteImmediately(&args);
      }
    }
  });
  ReleaseAutomation();
}
