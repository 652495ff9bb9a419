#include "core/yevent.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>
#include <utility>

// ---- the method table ----

namespace {

constexpr uint32_t kMethodChunkBits = 8;
constexpr uint32_t kMethodChunkSize = 1u << kMethodChunkBits;
constexpr uint32_t kMethodChunks = 4096;

struct MethodKey {
  YEventMethod method;
  YEventInvoker invoker = nullptr;

  bool operator==(const MethodKey& other) const {
    return method == other.method && invoker == other.invoker;
  }
};

struct MethodKeyHash {
  std::size_t operator()(const MethodKey& key) const {
    uint64_t words[2];
    std::memcpy(words, key.method.bytes, sizeof(words));
    const uint64_t invoker = reinterpret_cast<uintptr_t>(key.invoker);
    uint64_t h = words[0] * 0x9E3779B97F4A7C15ull;
    h ^= (words[1] + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= invoker * 0x165667B19E3779F9ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// Records lie in chunks that never move, so a reader needs only the chunk's pointer; numbers
// are handed out under the table's own lock. The chunks go with the library.
struct MethodTable {
  ~MethodTable() {
    for (std::atomic<yevent::MethodRecord*>& chunk : chunks) delete[] chunk.load(std::memory_order_relaxed);
  }

  std::mutex lock;
  std::unordered_map<MethodKey, uint32_t, MethodKeyHash> numbers;
  uint32_t count = 0;
  std::atomic<yevent::MethodRecord*> chunks[kMethodChunks] = {};
};

MethodTable& Methods() {
  static MethodTable table;
  return table;
}

}  // namespace

uint32_t yevent::InternMethod(const YEventMethod& method, YEventInvoker invoker) {
  // A table build adds the same few methods in turn, row after row: the last ones a thread
  // numbered answer most calls without the lock. Methods of one signature share their
  // invoker (a row's edit, host-update and apply handlers), so the place is picked by the
  // whole key, and each place keeps its last two keys: a pick by the invoker alone had those
  // handlers push each other out at every row.
  struct Recent {
    MethodKey key;
    uint32_t number = 0;
  };
  constexpr int kRecentBits = 4;
  thread_local Recent recent[1 << kRecentBits][2];
  const MethodKey key{method, invoker};
  const uint64_t mixed = static_cast<uint64_t>(MethodKeyHash{}(key)) * 0x9E3779B97F4A7C15ull;
  Recent* pair = recent[mixed >> (64 - kRecentBits)];
  if (pair[0].key.invoker != nullptr && pair[0].key == key) return pair[0].number;
  if (pair[1].key.invoker != nullptr && pair[1].key == key) {
    std::swap(pair[0], pair[1]);
    return pair[0].number;
  }

  MethodTable& table = Methods();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.numbers.find(key);
  if (found == table.numbers.end()) {
    const uint32_t number = table.count;
    const uint32_t chunk = number >> kMethodChunkBits;
    if (chunk >= kMethodChunks) throw std::bad_alloc();
    yevent::MethodRecord* records = table.chunks[chunk].load(std::memory_order_relaxed);
    if (records == nullptr) {
      records = new yevent::MethodRecord[kMethodChunkSize];
      table.chunks[chunk].store(records, std::memory_order_release);
    }
    records[number & (kMethodChunkSize - 1)] = {method, invoker};
    found = table.numbers.emplace(key, number).first;
    ++table.count;
  }
  pair[1] = pair[0];
  pair[0] = Recent{key, found->second};
  return found->second;
}

const yevent::MethodRecord& yevent::MethodAt(uint32_t id) {
  const yevent::MethodRecord* records =
      Methods().chunks[id >> kMethodChunkBits].load(std::memory_order_acquire);
  return records[id & (kMethodChunkSize - 1)];
}

// ---- YEventReceiver ----

YEventReceiver::~YEventReceiver() {
  DisconnectAll();
  // An event has emptied its list and given its word back by now, so the own word is read.
  ::operator delete(connections);
}

void YEventReceiver::AddConnection(YEventBase* event) {
  YEventLock lock;
  ConnectionBlock*& connected = *ConnectionPlace(true);
  const int32_t count = connected == nullptr ? 0 : connected->count;
  if (count > 0) {
    YEventBase* const* listed = connected->Events();
    for (int32_t i = 0; i < count; ++i) {
      if (listed[i] == event) return;
    }
  }
  if (connected == nullptr || count == connected->capacity) {
    // The first block holds three (with the count in front, a block of four words): a
    // receiver that joins one event mostly joins two or three; each further block doubles.
    const int32_t capacity = count == 0 ? 3 : 2 * count + 1;
    auto* grown = static_cast<ConnectionBlock*>(
        ::operator new(sizeof(ConnectionBlock) + static_cast<std::size_t>(capacity) * sizeof(YEventBase*)));
    grown->count = count;
    grown->capacity = capacity;
    if (count > 0) std::memcpy(grown->Events(), connected->Events(), static_cast<std::size_t>(count) * sizeof(YEventBase*));
    ::operator delete(connected);
    connected = grown;
  }
  connected->Events()[connected->count++] = event;
}

void YEventReceiver::RemoveConnection(YEventBase* event) {
  YEventLock lock;
  ConnectionBlock** place = ConnectionPlace(false);
  if (place == nullptr || *place == nullptr) return;
  ConnectionBlock*& connected = *place;
  YEventBase** listed = connected->Events();
  for (int32_t i = 0; i < connected->count; ++i) {
    if (listed[i] != event) continue;
    --connected->count;
    std::memmove(listed + i, listed + i + 1,
                 static_cast<std::size_t>(connected->count - i) * sizeof(YEventBase*));
    if (connected->count == 0) {
      ::operator delete(connected);
      connected = nullptr;
    }
    return;
  }
}

void YEventReceiver::DisconnectAll() {
  if (GetConnections().IsEmpty()) return;
  YEventLock lock;
  for (Connections listed = GetConnections(); !listed.IsEmpty(); listed = GetConnections()) {
    YEventBase* event = listed[0];
    event->RemoveHandlersOf(this);
    // RemoveHandlersOf has normally dropped the connection already; dropping it here as well
    // means every round shortens the list, whatever state the event was in.
    RemoveConnection(event);
  }
}

bool YEventReceiver::IsConnectedTo(const YEventBase* event) const {
  for (const YEventBase* listed : GetConnections()) {
    if (listed == event) return true;
  }
  return false;
}

// ---- YEventBase ----

YEventBase::~YEventBase() = default;

// ---- YEventQueue ----

YEventQueue::~YEventQueue() {
  // Leaves an empty list behind, so an event destroyed later still finds nothing to remove.
  entries.Clear(true, true);
}

void YEventQueue::Add(YEventBase* event) {
  YEventLock lock;
  entries.Add(event);
}

void YEventQueue::Remove(YEventBase* event) {
  YEventLock lock;
  for (int32_t i = entries.count - 1; i >= 0; --i) {
    if (entries[i] == event) entries.RemoveAt(i, true, false);
  }
}

bool YEventQueue::ExecutePendingEvents() {
  // Tried in steps rather than with a timed lock, which the thread checkers do not follow.
  std::unique_lock<std::recursive_mutex> draining(drainLock, std::try_to_lock);
  for (int32_t waited = 0; !draining.owns_lock(); ++waited) {
    if (waited >= kDrainWaitMilliseconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    draining.try_lock();
  }
  Feed();
  int32_t n;
  {
    YEventLock lock;
    n = entries.count;
  }
  for (; n > 0; --n) {
    YEventBase* event;
    {
      YEventLock lock;
      if (entries.count == 0) return true;
      event = entries[0];
      entries.RemoveAt(0, true, false);
    }
    event->ExecutePendingEvent();
  }
  return true;
}

int32_t YEventQueue::GetCount() const {
  YEventLock lock;
  return entries.count;
}

int32_t YEventQueue::CountOf(const YEventBase* event) const {
  YEventLock lock;
  int32_t found = 0;
  for (const YEventBase* listed : entries) {
    if (listed == event) ++found;
  }
  return found;
}

YEventQueue GlobalEventQueue;
