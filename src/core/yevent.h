#pragma once
// Events: lists of handlers (member functions of receiver objects) that an owner runs at once
// or posts to an event queue, whose drain runs them later, on the draining thread.
//
// Every object that can own handlers derives from YEventReceiver, which remembers the events
// that hold its handlers and leaves them all when it is destroyed, so an event never calls
// into a dead receiver. Events are receivers themselves; an event keeps that list in the block
// of its posts, and its receiver's word holds its lists.
//
// Locking. Every change of handler lists, connection lists, pending arguments and queues
// happens under the one process-wide event lock (EnterGlobalLock/LeaveGlobalLock, which
// lock only while the library is started; before that the operations run unlocked).
// Handlers always run with the lock released, so a handler may post, add handlers or destroy
// receivers. Executing reads an event's handler list without the lock: the list is changed on
// the thread that executes the event, or while no execution of it runs. Destroying an event
// changes its list too, so an event that may sit in a queue is destroyed on the thread that
// drains that queue, or while no drain runs; the drain hands an entry to its event after
// releasing the lock.
//
// All posts of one event go to one queue: the event remembers only the queue of its last
// post, and cancelling and destruction clean up that queue only. A queue outlives the events
// posted to it.
//
// Member functions. A handler keeps its member-function pointer as the bytes of the pointer
// (the null pointer as all zeros) and calls it through an invoker instantiated for the
// method's type, together with the receiver seen as the method's class. Two handlers name the
// same method when receiver, object, method bytes and invoker are equal.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <type_traits>

#include "core/yarray.h"
#include "core/yexception.h"
#include "core/ylock.h"
#include "core/yobject.h"

class YEventBase;
class YEventQueue;

// Holds the event lock for a scope (or nothing, while the locking switch is off). Recursive.
class YEventLock {
 public:
  YEventLock() { EnterGlobalLock(); }
  ~YEventLock() { LeaveGlobalLock(); }
  YEventLock(const YEventLock&) = delete;
  YEventLock& operator=(const YEventLock&) = delete;
};

// ---- receivers ----

class YEventReceiver {
 public:
  YEventReceiver() noexcept = default;
  // Leaves every connected event (DisconnectAll).
  virtual ~YEventReceiver();
  // A copy would hold handlers of no event, so there is none.
  YEventReceiver(const YEventReceiver&) = delete;
  YEventReceiver& operator=(const YEventReceiver&) = delete;

  // Under the event lock appends event unless it is already listed. Virtual so that a
  // receiver whose events are fixed in advance (a parameter table row: four events of one
  // parameter) can note them in bits of its own instead of a list on the heap.
  virtual void AddConnection(YEventBase* event);
  // Under the event lock removes the first occurrence of event; the last one returns the
  // list's storage.
  virtual void RemoveConnection(YEventBase* event);
  // Removes this receiver's handlers from every connected event; the list ends empty.
  void DisconnectAll();

 protected:
  // Count and room in front of the events, in one heap block.
  struct ConnectionBlock {
    int32_t count;
    int32_t capacity;
    YEventBase** Events() { return reinterpret_cast<YEventBase**>(this + 1); }
    YEventBase* const* Events() const { return reinterpret_cast<YEventBase* const*>(this + 1); }
  };
  static_assert(sizeof(ConnectionBlock) == sizeof(void*));

 public:
  // The events that hold at least one handler of this receiver, as a view that stays valid
  // until the list changes.
  class Connections {
   public:
    int32_t GetCount() const { return block == nullptr ? 0 : block->count; }
    bool IsEmpty() const { return GetCount() == 0; }
    YEventBase* operator[](int32_t i) const {
      YASSERT(i >= 0 && i < GetCount());
      return block->Events()[i];
    }
    YEventBase* const* begin() const { return block == nullptr ? nullptr : block->Events(); }
    YEventBase* const* end() const { return begin() + GetCount(); }

   private:
    friend class YEventReceiver;
    explicit Connections(const ConnectionBlock* listed) : block(listed) {}
    const ConnectionBlock* block;
  };

  // Read on the owning thread.
  Connections GetConnections() const {
    ConnectionBlock* const* place = const_cast<YEventReceiver*>(this)->ConnectionPlace(false);
    return Connections(place == nullptr ? nullptr : *place);
  }
  bool IsConnectedTo(const YEventBase* event) const;

 protected:
  // Where the pointer to the list's block lies: the receiver's own word. With make (under the
  // event lock, off the audio thread) a class that keeps it elsewhere makes that place when it
  // is missing; without, null stands for no place and so no list. An event keeps it beside its
  // posts and the word for its lists: a parameter holds six events, seldom receivers, and
  // each took a word more.
  virtual ConnectionBlock** ConnectionPlace(bool make) {
    static_cast<void>(make);
    return &connections;
  }
  // The word itself, for a class that keeps its list elsewhere and the word for its own use;
  // null when the receiver goes.
  ConnectionBlock*& OwnWord() { return connections; }

 private:
  // Null until the first connection: most receivers (every event and parameter is one) never
  // hold one, and they then keep one pointer instead of a whole list record. A receiver that
  // does gets its block on the first handler added for it, off the audio thread like every
  // AddHandler.
  ConnectionBlock* connections = nullptr;
};

// ---- handlers ----

// A member-function pointer as bytes, so handlers of any receiver class fit one record and
// can be compared.
struct YEventMethod {
  static constexpr std::size_t kBytes = 2 * sizeof(void*);

  template <typename M>
  static YEventMethod From(M method) {
    static_assert(std::is_member_function_pointer_v<M>);
    static_assert(sizeof(M) <= kBytes, "member-function pointers of this class are too large");
    YEventMethod stored;
    if (method != nullptr) std::memcpy(stored.bytes, &method, sizeof(M));
    return stored;
  }
  template <typename M>
  M As() const {
    M method;
    std::memcpy(&method, bytes, sizeof(M));
    return method;
  }

  bool operator==(const YEventMethod& other) const {
    return std::memcmp(bytes, other.bytes, kBytes) == 0;
  }

  alignas(void*) unsigned char bytes[kBytes] = {};
};

// Calls method on object (the receiver as the method's class) with the argument record.
using YEventInvoker = void (*)(void* object, const YEventMethod* method, void* arg);

namespace yevent {

template <typename M>
struct MemberClass;
template <typename F, typename C>
struct MemberClass<F C::*> {
  using Type = C;
};

// A method of R (or of a base of R) that takes a pointer to Arg; its result is ignored.
template <typename Arg, typename R, typename M>
concept HandlerMethod =
    std::is_base_of_v<YEventReceiver, R> && std::is_member_function_pointer_v<M> &&
    std::is_base_of_v<typename MemberClass<M>::Type, R> &&
    std::is_invocable_v<M, typename MemberClass<M>::Type*, Arg*>;

template <typename Arg, typename C, typename M>
void Invoke(void* object, const YEventMethod* method, void* arg) {
  static_cast<void>(std::invoke(method->As<M>(), static_cast<C*>(object), static_cast<Arg*>(arg)));
}

}  // namespace yevent

struct YEventHandler {
  // The receiver whose connection list names the event; null in an empty handler.
  YEventReceiver* receiver = nullptr;
  // The same object as the class of method (the receiver plus its adjustment).
  void* object = nullptr;
  YEventMethod method;
  // Null when the method is null: such a handler is never added.
  YEventInvoker invoker = nullptr;

  // A handler that calls receiver->*method with an Arg*.
  template <typename Arg, typename R, typename M>
    requires yevent::HandlerMethod<Arg, R, M>
  static YEventHandler Make(R* receiver, M method) {
    using C = typename yevent::MemberClass<M>::Type;
    YEventHandler handler;
    if (receiver == nullptr || method == nullptr) return handler;
    handler.receiver = static_cast<YEventReceiver*>(receiver);
    handler.object = static_cast<C*>(receiver);
    handler.method = YEventMethod::From(method);
    handler.invoker = &yevent::Invoke<Arg, C, M>;
    return handler;
  }

  bool IsSameAs(const YEventHandler& other) const {
    return receiver == other.receiver && object == other.object && method == other.method &&
           invoker == other.invoker;
  }
  void Call(void* arg) const { invoker(object, &method, arg); }
};

// How an event treats its entries. Plain events hold handlers and call each of them.
template <typename Entry>
struct YEventEntryTraits;

template <>
struct YEventEntryTraits<YEventHandler> {
  static const YEventHandler& Handler(const YEventHandler& entry) { return entry; }
  // Whether Post queues the argument (the event has at least one handler).
  template <typename Arg, typename List>
  static bool AcceptsPost(const List&, Arg*) {
    return true;
  }
  // Whether this entry's handler is called with arg; may prepare arg for it.
  template <typename Arg>
  static bool Admits(const YEventHandler&, Arg*) {
    return true;
  }
  // Frees what the entry owns; true when that ran foreign code (a destructor).
  static bool Release(YEventHandler&) { return false; }
};

// A plain handler as its event keeps it: the receiver, how far the method's object lies from
// it, and the method with its invoker as a number in the process's method table. A plug-in's
// handlers are mostly its table rows', tens of thousands of them on a handful of methods, so
// each takes 16 bytes instead of the 40 of a whole YEventHandler.
struct YEventSlot {
  YEventReceiver* receiver = nullptr;
  uint32_t method = 0;
  int32_t objectOffset = 0;
};

namespace yevent {

struct MethodRecord {
  YEventMethod method;
  YEventInvoker invoker = nullptr;
};

// The number of the pair in the process's method table, added at its first use; off the
// audio thread, like every AddHandler. Throws std::bad_alloc when the table is full.
uint32_t InternMethod(const YEventMethod& method, YEventInvoker invoker);
// The record of a number InternMethod returned, read on any thread without a lock: a record
// never moves or changes once it is numbered.
const MethodRecord& MethodAt(uint32_t id);

// The slots of a plain event in 24 bytes with its posts' word, so that its lists take
// malloc's 32-byte blocks: a parameter's events hold most of an instance's handlers, the
// rows' of every table above it, and a list with a count, a capacity and a pointer beside
// its one slot in the record took 40 bytes, the next class up. The first slot lies in the
// record while it is the only one; the tagged first word then points to a block of count,
// capacity and every slot. One word written whole moves the list into its block, so that an
// execution that reads the list while it grows (which the locking rule above excludes) still
// meets a whole list.
//
// A list made for several handlers at once (a nested module's parameter has a row's handler
// in its own table and in each table above) gets room behind it instead, in the block of its
// event's lists: one word a slot (the receiver in the low 48 bits, the method's number in the
// high 16), while every slot has its object at its receiver and fits that form. Such an
// event took the lists' block and one of whole slots, 96 to 112 bytes with the heap's
// headers; it takes one block of 64 now. A slot of another form, or one past the room, moves
// them all to a block of whole slots.
// A slot in one word: the receiver in the low 48 bits (its three lowest clear, free for a
// tag) and the method's number in the high 16. Only for a slot whose object is its receiver,
// and whose number and address fit.
struct PackedSlot {
  static constexpr int kMethodShift = 48;
  static constexpr std::uintptr_t kReceiverBits = ((std::uintptr_t{1} << kMethodShift) - 1) & ~std::uintptr_t{7};

  static bool Fits(const YEventSlot& slot) {
    const std::uintptr_t receiver = reinterpret_cast<std::uintptr_t>(slot.receiver);
    return slot.objectOffset == 0 && (receiver & ~kReceiverBits) == 0 &&
           slot.method < (std::uintptr_t{1} << (64 - kMethodShift));
  }
  static std::uintptr_t Pack(const YEventSlot& slot) {
    return reinterpret_cast<std::uintptr_t>(slot.receiver) | (static_cast<std::uintptr_t>(slot.method) << kMethodShift);
  }
  // The tag bits are left out.
  static YEventSlot Unpack(std::uintptr_t packed) {
    YEventSlot slot;
    slot.receiver = reinterpret_cast<YEventReceiver*>(packed & kReceiverBits);
    slot.method = static_cast<uint32_t>(packed >> kMethodShift);
    slot.objectOffset = 0;
    return slot;
  }
};

class SlotList {
 public:
  SlotList() noexcept = default;
  SlotList(const SlotList&) = delete;
  SlotList& operator=(const SlotList&) = delete;
  ~SlotList() { Free(); }

  // Room for n one-word slots right behind the list, which its owner has made; on an empty
  // list only.
  void UseRoomBehind(int32_t n) {
    YASSERT(Word(std::memory_order_relaxed) == 0 && n > 1);
    method = 0;
    objectOffset = n;
    StoreWord(kRoomTag);
  }

  int32_t GetCount() const {
    const std::uintptr_t w = Word(std::memory_order_acquire);
    if ((w & kTag) != 0) return BlockOf(w)->count;
    if (w == kRoomTag) return static_cast<int32_t>(RoomCount().load(std::memory_order_acquire));
    return w != 0 ? 1 : 0;
  }
  int32_t GetCapacity() const {
    const std::uintptr_t w = Word(std::memory_order_acquire);
    if ((w & kTag) != 0) return BlockOf(w)->capacity;
    return w == kRoomTag ? objectOffset : 1;
  }
  YEventSlot operator[](int32_t i) const {
    const std::uintptr_t w = Word(std::memory_order_acquire);
    if ((w & kTag) != 0) {
      YASSERT(i >= 0 && i < BlockOf(w)->count);
      return BlockOf(w)->Slots()[i];
    }
    if (w == kRoomTag) {
      YASSERT(i >= 0 && i < GetCount());
      return Unpack(Room()[i]);
    }
    YASSERT(i == 0 && w != 0);
    YEventSlot slot;
    slot.receiver = reinterpret_cast<YEventReceiver*>(w);
    slot.method = method;
    slot.objectOffset = objectOffset;
    return slot;
  }

  // Grows to the next power of two when full; throws std::bad_alloc with the list unchanged.
  void Add(const YEventSlot& slot) {
    YASSERT(slot.receiver != nullptr && (reinterpret_cast<std::uintptr_t>(slot.receiver) & 7) == 0);
    std::uintptr_t w = Word(std::memory_order_relaxed);
    if (w == 0) {
      method = slot.method;
      objectOffset = slot.objectOffset;
      StoreWord(reinterpret_cast<std::uintptr_t>(slot.receiver));
      return;
    }
    const int32_t n = GetCount();
    if (w == kRoomTag && n < objectOffset && Packs(slot)) {
      Room()[n] = Pack(slot);
      RoomCount().store(static_cast<uint32_t>(n + 1), std::memory_order_release);
      return;
    }
    if (w == kRoomTag || n >= GetCapacity()) {
      int32_t fitted = 2;
      while (fitted <= n) fitted <<= 1;
      SetCapacity(std::max(fitted, GetCapacity()), true);
      w = Word(std::memory_order_relaxed);
    }
    Block* block = BlockOf(w);
    block->Slots()[block->count] = slot;
    std::atomic_ref<int32_t>(block->count).store(block->count + 1, std::memory_order_release);
  }

  // Removes slot index, keeping the order. The block stays until the list is empty (with
  // shrink) or freed.
  void RemoveAt(int32_t index, bool keep, bool shrink) {
    static_cast<void>(keep);
    if (index < 0 || index >= GetCount()) yarray::ThrowIndexOutOfRange();
    const std::uintptr_t w = Word(std::memory_order_relaxed);
    if (w == kRoomTag) {
      const int32_t n = GetCount();
      std::uintptr_t* room = Room();
      std::memmove(room + index, room + index + 1, static_cast<std::size_t>(n - index - 1) * sizeof(std::uintptr_t));
      RoomCount().store(static_cast<uint32_t>(n - 1), std::memory_order_release);
      return;
    }
    if ((w & kTag) == 0) {
      StoreWord(0);
      return;
    }
    Block* block = BlockOf(w);
    YEventSlot* slots = block->Slots();
    std::memmove(static_cast<void*>(slots + index), static_cast<const void*>(slots + index + 1),
                 static_cast<std::size_t>(block->count - index - 1) * sizeof(YEventSlot));
    --block->count;
    if (shrink && block->count == 0) Free();
  }

  // Room for n slots; never below the count, and the record's one slot up to 1.
  void SetCapacity(int32_t n) { SetCapacity(n, false); }

  void Free() {
    const std::uintptr_t w = Word(std::memory_order_relaxed);
    if (w == kRoomTag) {
      RoomCount().store(0, std::memory_order_release);
      return;
    }
    // A list that had room behind it keeps it (the room still lies in the offset's field).
    if ((w & kRoomBehind) != 0) RoomCount().store(0, std::memory_order_release);
    StoreWord((w & kRoomBehind) != 0 ? kRoomTag : 0);
    if ((w & kTag) != 0) ::operator delete(BlockOf(w));
  }

 private:
  static constexpr std::uintptr_t kTag = 1;
  // The slots lie in the room behind the list; the count is in the method's field and the
  // room in the offset's.
  static constexpr std::uintptr_t kRoomTag = 2;
  // Beside kTag: the list has room behind it, unused while the block holds the slots.
  static constexpr std::uintptr_t kRoomBehind = 4;
  struct Block {
    int32_t count;
    int32_t capacity;
    YEventSlot* Slots() { return reinterpret_cast<YEventSlot*>(this + 1); }
  };
  static_assert(sizeof(Block) == 8 && alignof(YEventSlot) <= 8);

  static bool Packs(const YEventSlot& slot) { return PackedSlot::Fits(slot); }
  static std::uintptr_t Pack(const YEventSlot& slot) { return PackedSlot::Pack(slot); }
  static YEventSlot Unpack(std::uintptr_t packed) { return PackedSlot::Unpack(packed); }
  std::uintptr_t* Room() const {
    return reinterpret_cast<std::uintptr_t*>(const_cast<SlotList*>(this) + 1);
  }
  std::atomic_ref<uint32_t> RoomCount() const { return std::atomic_ref<uint32_t>(const_cast<SlotList*>(this)->method); }

  // Into a block of whole slots (grow: even when the room behind would do).
  void SetCapacity(int32_t n, bool leaveRoom) {
    const std::uintptr_t w = Word(std::memory_order_relaxed);
    const int32_t count = GetCount();
    if (n < count) n = count;
    if (w == kRoomTag) {
      if (!leaveRoom && n <= objectOffset) return;
    } else if (n <= GetCapacity() && ((w & kTag) != 0 || n <= 1)) {
      return;
    }
    Block* grown = static_cast<Block*>(::operator new(sizeof(Block) + static_cast<std::size_t>(n) * sizeof(YEventSlot)));
    grown->count = count;
    grown->capacity = n;
    if ((w & kTag) != 0) {
      std::memcpy(static_cast<void*>(grown->Slots()), static_cast<const void*>(BlockOf(w)->Slots()),
                  static_cast<std::size_t>(count) * sizeof(YEventSlot));
    } else {
      for (int32_t i = 0; i < count; ++i) grown->Slots()[i] = (*this)[i];
    }
    const std::uintptr_t roomBehind = (w == kRoomTag || (w & kRoomBehind) != 0) ? kRoomBehind : 0;
    StoreWord(reinterpret_cast<std::uintptr_t>(grown) | kTag | roomBehind);
    if ((w & kTag) != 0) ::operator delete(BlockOf(w));
  }

  static Block* BlockOf(std::uintptr_t w) { return reinterpret_cast<Block*>(w & ~(kTag | kRoomBehind)); }
  std::uintptr_t Word(std::memory_order order) const {
    return std::atomic_ref<std::uintptr_t>(const_cast<SlotList*>(this)->word).load(order);
  }
  void StoreWord(std::uintptr_t w) { std::atomic_ref<std::uintptr_t>(word).store(w, std::memory_order_release); }

  // The only slot's receiver, or the block with the tag, or the room's tag, or 0 for an
  // empty list.
  alignas(8) std::uintptr_t word = 0;
  // The only slot's rest (stale once the block holds the slots); with room behind, the
  // count and the room.
  uint32_t method = 0;
  int32_t objectOffset = 0;
};
static_assert(sizeof(SlotList) == 16);

}  // namespace yevent

// How an event stores its entries: as they are, except plain handlers, as slots.
template <typename Entry>
struct YEventStorage {
  using Stored = Entry;
  static Stored Pack(const Entry& entry) { return entry; }
  static Entry Unpack(const Stored& stored) { return stored; }
  static YEventReceiver* Receiver(const Stored& stored) {
    return YEventEntryTraits<Entry>::Handler(stored).receiver;
  }
  static bool Release(Stored& stored) { return YEventEntryTraits<Entry>::Release(stored); }
};

template <>
struct YEventStorage<YEventHandler> {
  using Stored = YEventSlot;
  static YEventSlot Pack(const YEventHandler& handler) {
    const std::ptrdiff_t offset =
        static_cast<const char*>(handler.object) - reinterpret_cast<const char*>(handler.receiver);
    YASSERT(offset >= INT32_MIN && offset <= INT32_MAX);
    YEventSlot slot;
    slot.receiver = handler.receiver;
    slot.method = yevent::InternMethod(handler.method, handler.invoker);
    slot.objectOffset = static_cast<int32_t>(offset);
    return slot;
  }
  static YEventHandler Unpack(const YEventSlot& slot) {
    const yevent::MethodRecord& record = yevent::MethodAt(slot.method);
    YEventHandler handler;
    handler.receiver = slot.receiver;
    handler.object = reinterpret_cast<char*>(slot.receiver) + slot.objectOffset;
    handler.method = record.method;
    handler.invoker = record.invoker;
    return handler;
  }
  static YEventReceiver* Receiver(const YEventSlot& slot) { return slot.receiver; }
  static bool Release(YEventSlot&) { return false; }
};

// ---- argument records ----

// Argument records are plain data copied bitwise. The first word is the queue they were posted
// to (written by Post), the second the sender.
template <typename Arg>
concept YEventArgRecord = std::is_trivially_copyable_v<Arg> && std::is_standard_layout_v<Arg> &&
                          requires(Arg arg) {
                            { arg.queue } -> std::same_as<YEventQueue*&>;
                            arg.sender;
                          };

// The common record.
struct YEventArgs {
  YEventQueue* queue = nullptr;
  void* sender = nullptr;
  void* data = nullptr;

  void* GetSender() const { return sender; }
};

// ---- events ----

// What queues and receivers see of every event, in slot order after the destructor.
class YEventBase : public YEventReceiver {
 public:
  ~YEventBase() override;

  // Delivers the oldest pending argument to every handler.
  virtual void ExecutePendingEvent() = 0;
  // Drops every pending argument and removes the event's entries from its queue.
  virtual void CancelPending() = 0;
  // Removes every handler of receiver and, if any was removed, disconnects receiver.
  virtual void RemoveHandlersOf(YEventReceiver* receiver) = 0;

 protected:
  YEventBase() noexcept = default;
};

// Entries of events posted to it, oldest first; an event is listed once per pending argument.
class YEventQueue {
 public:
  static constexpr int32_t kInlineEntries = 32;

  YEventQueue() noexcept = default;
  // Only returns the storage.
  virtual ~YEventQueue();
  YEventQueue(const YEventQueue&) = delete;
  YEventQueue& operator=(const YEventQueue&) = delete;

  // Under the event lock appends event.
  void Add(YEventBase* event);
  // Under the event lock removes every entry equal to event (the storage stays).
  void Remove(YEventBase* event);
  // Delivers at most as many arguments as were queued when the call began, in posting order;
  // arguments that handlers post meanwhile wait for the next call. The handlers of one queue
  // run on one thread at a time: a call waits a little for a drain on another thread to end,
  // never for good (that thread's handlers may need a lock this one holds), and returns false
  // without running anything when it did not end in time.
  bool ExecutePendingEvents();
  // Held for the whole of a drain, and taken (it is recursive) by a layer whose drain does
  // more than run the handlers: what it settles beside them is then kept from other drains.
  std::recursive_mutex& DrainLock() { return drainLock; }
  // How long a drain waits for another thread's.
  static constexpr int32_t kDrainWaitMilliseconds = 50;

  int32_t GetCount() const;
  // How many entries name event.
  int32_t CountOf(const YEventBase* event) const;

  // Run first by every ExecutePendingEvents: how a later layer hands over the posts it kept
  // where the event lock must not be taken (the audio thread's), so that whoever drains the
  // queue delivers them too.
  using Feeder = void (*)();
  void SetFeeder(Feeder newFeeder) { feeder.store(newFeeder, std::memory_order_release); }
  // Hands over what the feeder holds (the audio threads' posts) without running anything.
  void Feed() {
    if (const Feeder feed = feeder.load(std::memory_order_acquire)) feed();
  }

 private:
  YArray<YEventBase*, kInlineEntries> entries;
  std::atomic<Feeder> feeder{nullptr};
  std::recursive_mutex drainLock;
};

// The process-wide queue, drained by the GUI timer.
extern YEventQueue GlobalEventQueue;

template <typename Arg = YEventArgs, typename Entry = YEventHandler>
class YEvent : public YEventBase {
  static_assert(YEventArgRecord<Arg>, "argument records are plain data with queue and sender");
  static_assert(offsetof(Arg, queue) == 0, "the first word of an argument is its queue");
  static_assert(offsetof(Arg, sender) == sizeof(void*), "the second word is the sender");
  using Traits = YEventEntryTraits<Entry>;
  using Storage = YEventStorage<Entry>;
  using Stored = typename Storage::Stored;
  static constexpr bool kPlainHandlers = std::is_same_v<Entry, YEventHandler>;

 public:
  using ArgType = Arg;
  using EntryType = Entry;
  // Inside the lists the first handler makes: most events that get a handler get one (a
  // table row's), and the pending copies get a heap block at the first post, which stays.
  static constexpr int32_t kInlineHandlers = 1;
  static constexpr int32_t kInlinePending = 0;

  YEvent() noexcept = default;
  ~YEvent() override {
    // An event without lists (most of a parameter's, tens of thousands an instance) was
    // never posted and holds no connections of its own, which lie with its posts: nothing
    // to leave.
    const std::uintptr_t w = LoadWord(std::memory_order_acquire);
    if (w == 0) return;
    // The event's own handlers on other events go first, while its list is still reached
    // through the lists. (They only change what lies with the posts, not the word.)
    if (!IsInline(w)) DisconnectAll();
    // A handler in the word: never posted, so only its receiver to leave.
    if (IsInline(w)) {
      if (YEventReceiver* receiver = InlineSlot(w).receiver) {
        YEventLock lock;
        receiver->RemoveConnection(this);
      }
      ListsWord().store(nullptr, std::memory_order_release);
      return;
    }
    // Without lists the event never had a handler, so it was never posted either.
    Lists* l = LoadLists(std::memory_order_acquire);
    if (l == nullptr) return;
    Posts* p = l->posts.load(std::memory_order_acquire);
    if (p != nullptr || l->handlers.GetCount() > 0) {
      YEventLock lock;
      if (p != nullptr && p->queue != nullptr) p->queue->Remove(this);
      for (int32_t i = 0; i < l->handlers.GetCount(); ++i) {
        Storage::Receiver(l->handlers[i])->RemoveConnection(this);
      }
    }
    if (p != nullptr) {
      p->pending.Free();
      ::operator delete(p->connections);
      delete p;
    }
    // An owned value's destructor may come back to remove entries: start over after each.
    if constexpr (!kPlainHandlers) {
      for (int32_t i = 0; i < l->handlers.GetCount();) {
        if (Storage::Release(l->handlers[i])) {
          i = 0;
        } else {
          ++i;
        }
      }
    }
    l->~Lists();
    ::operator delete(l);
    ListsWord().store(nullptr, std::memory_order_release);
  }

  // Appends a handler that calls receiver->*method (duplicates allowed) and connects the
  // receiver. A null receiver or method adds nothing.
  template <typename R, typename M>
    requires kPlainHandlers && yevent::HandlerMethod<Arg, R, M>
  void AddHandler(R* receiver, M method) {
    AddHandler(YEventHandler::Make<Arg>(receiver, method));
  }

  // Appends a ready-made entry and connects its receiver. An entry without receiver or
  // invoker adds nothing. What the entry owns belongs to the event from here on, also when
  // adding fails.
  void AddHandler(const Entry& entry) {
    Entry staged = entry;
    const YEventHandler& handler = Traits::Handler(staged);
    if (handler.receiver == nullptr || handler.invoker == nullptr) {
      Traits::Release(staged);
      return;
    }
    try {
      const Stored stored = Storage::Pack(staged);
      YEventLock lock;
      AddStored(stored, handler.receiver);
    } catch (...) {
      Traits::Release(staged);
      throw;
    }
  }

  // A method as AddHandler numbers it in the process's method table, numbered once for a
  // caller that adds it for many receivers: a table build adds four handlers a row, tens of
  // thousands an instance, and numbering each again looked the same few methods up every
  // time.
  // A null method numbers as kNone, with which AddNumberedHandler adds nothing.
  template <typename M>
  struct NumberedMethod {
    static constexpr uint32_t kNone = UINT32_MAX;
    uint32_t number = kNone;
  };
  template <typename M>
    requires kPlainHandlers && std::is_member_function_pointer_v<M> &&
             std::is_invocable_v<M, typename yevent::MemberClass<M>::Type*, Arg*>
  static NumberedMethod<M> NumberMethod(M method) {
    using C = typename yevent::MemberClass<M>::Type;
    if (method == nullptr) return {};
    return {yevent::InternMethod(YEventMethod::From(method), &yevent::Invoke<Arg, C, M>)};
  }

  // As AddHandler(receiver, method) for a method that NumberMethod numbered, by a caller
  // that holds the event lock already (a table build holds it over all its rows). A null
  // receiver adds nothing.
  template <typename R, typename M>
    requires kPlainHandlers && yevent::HandlerMethod<Arg, R, M>
  void AddNumberedHandler(R* receiver, NumberedMethod<M> method) {
    using C = typename yevent::MemberClass<M>::Type;
    if (receiver == nullptr || method.number == NumberedMethod<M>::kNone) return;
    YEventSlot slot;
    slot.receiver = static_cast<YEventReceiver*>(receiver);
    const std::ptrdiff_t offset = reinterpret_cast<const char*>(static_cast<C*>(receiver)) -
                                  reinterpret_cast<const char*>(slot.receiver);
    YASSERT(offset >= INT32_MIN && offset <= INT32_MAX);
    slot.method = method.number;
    slot.objectOffset = static_cast<int32_t>(offset);
    AddStored(slot, slot.receiver);
  }

  // As AddNumberedHandler, for a caller that notes the connection in the receiver itself
  // (a table row notes its parameter's four events in bits, tens of thousands of handlers an
  // instance): the receiver's AddConnection is not called. The receiver must start its
  // object (no offset), as a row does.
  template <typename R, typename M>
    requires kPlainHandlers && yevent::HandlerMethod<Arg, R, M> &&
             std::is_base_of_v<typename yevent::MemberClass<M>::Type, R>
  void AddNumberedHandlerNoted(R* receiver, NumberedMethod<M> method) {
    if (receiver == nullptr || method.number == NumberedMethod<M>::kNone) return;
    YEventSlot slot;
    slot.receiver = static_cast<YEventReceiver*>(receiver);
    YASSERT(reinterpret_cast<const char*>(static_cast<typename yevent::MemberClass<M>::Type*>(receiver)) ==
            reinterpret_cast<const char*>(slot.receiver));
    slot.method = method.number;
    slot.objectOffset = 0;
    AddStored(slot, nullptr);
  }

  // Room for n handlers at once, for a caller that knows how many are coming (each table
  // above a nested module's parameter adds a row's handler of its own): the list then takes
  // what they need instead of the four of its first growth. Never shrinks the list.
  void ReserveHandlers(int32_t n) {
    YEventLock lock;
    ReserveHandlersHeld(n);
  }
  // As ReserveHandlers, by a caller that holds the event lock already (a table build holds
  // it over all its rows, ten thousand reservations an instance).
  void ReserveHandlersHeld(int32_t n) {
    Lists& l = MakeLists(n);
    if (l.handlers.GetCapacity() < n) l.handlers.SetCapacity(n);
  }

  // As AddHandler, but nothing happens when the same receiver and method are already there.
  template <typename R, typename M>
    requires kPlainHandlers && yevent::HandlerMethod<Arg, R, M>
  void AddUniqueHandler(R* receiver, M method) {
    const YEventHandler handler = YEventHandler::Make<Arg>(receiver, method);
    YEventLock lock;
    for (int32_t i = 0; i < GetHandlerCount(); ++i) {
      if (GetHandler(i).IsSameAs(handler)) return;
    }
    AddHandler(handler);
  }

  // Calls every handler now with arg itself (no copy, no lock); true when at least one
  // returned normally.
  bool ExecuteImmediately(Arg* arg) { return CallHandlers(arg, "YEvent::ExecuteImmediately"); }

  // Queues a copy of arg (its queue word set to queue) for the next drain of queue. False,
  // with nothing queued, when no handler would take it, or without a queue or argument.
  bool Post(YEventQueue* target, Arg* arg) {
    if (target == nullptr || arg == nullptr) return false;
    YEventLock lock;
    if (GetHandlerCount() == 0) return false;
    Lists* l = &MakeLists();
    Posts& p = MakePosts(*l);
    p.queue = target;
    arg->queue = target;
    if (!Traits::AcceptsPost(l->handlers, arg)) return false;
    p.pending.Add(*arg);
    try {
      target->Add(this);
    } catch (...) {
      p.pending.RemoveAt(p.pending.count - 1, true, false);
      throw;
    }
    return true;
  }

  // Post, unless a post of this event still waits in a queue: the check and the post under
  // one lock, so that a drain running on another thread never races the check.
  bool PostIfNonePending(YEventQueue* target, Arg* arg) {
    YEventLock lock;
    if (GetPendingCount() != 0) return false;
    return Post(target, arg);
  }

  void ExecutePendingEvent() override {
    Arg local;
    {
      YEventLock lock;
      Posts* p = GetPosts();
      if (p == nullptr || p->pending.count == 0) return;
      local = p->pending[0];
      p->pending.RemoveAt(0, true, false);
    }
    CallHandlers(&local, "YEvent::ExecutePendingEvent");
  }

  void CancelPending() override {
    YEventLock lock;
    Posts* p = GetPosts();
    if (p == nullptr || p->pending.count == 0) return;
    if (p->queue != nullptr) p->queue->Remove(this);
    p->pending.Clear(true, false);
  }

  void RemoveHandlersOf(YEventReceiver* receiver) override {
    YEventLock lock;
    if (RemoveEntriesOf(receiver) && receiver != nullptr) receiver->RemoveConnection(this);
  }

  // As RemoveHandlersOf, by a caller that holds the event lock and drops its own note of the
  // connection (a table row notes its parameter's events in bits): a table that goes removes
  // its rows' handlers from tens of thousands of events at once.
  void RemoveHandlersOfHeld(YEventReceiver* receiver)
    requires kPlainHandlers
  {
    RemoveEntriesOf(receiver);
  }

  // The queue of the last post; null before.
  YEventQueue* GetQueue() const {
    const Posts* p = GetPosts();
    return p == nullptr ? nullptr : p->queue;
  }
  int32_t GetHandlerCount() const {
    const std::uintptr_t w = LoadWord(std::memory_order_acquire);
    if (IsInline(w)) return InlineSlot(w).receiver != nullptr ? 1 : 0;
    const Lists* l = reinterpret_cast<const Lists*>(w);
    return l == nullptr ? 0 : l->handlers.GetCount();
  }
  // i below GetHandlerCount.
  Entry GetHandler(int32_t i) const {
    const std::uintptr_t w = LoadWord(std::memory_order_acquire);
    if constexpr (kPlainHandlers) {
      if (IsInline(w)) {
        YASSERT(i == 0 && InlineSlot(w).receiver != nullptr);
        static_cast<void>(i);
        return Storage::Unpack(InlineSlot(w));
      }
    }
    const Lists* l = reinterpret_cast<const Lists*>(w);
    YASSERT(l != nullptr);
    return Storage::Unpack(l->handlers[i]);
  }
  int32_t GetPendingCount() const {
    const Posts* p = GetPosts();
    return p == nullptr ? 0 : p->pending.count;
  }
  int32_t GetPendingCapacity() const {
    const Posts* p = GetPosts();
    return p == nullptr ? 0 : p->pending.capacity;
  }
  // Whether the first handler has made the lists (an event that never had one holds none).
  bool HasLists() const { return LoadWord(std::memory_order_acquire) != 0; }

 protected:
  // The number of entries is read once: entries added meanwhile wait for the next run, and
  // entries removed meanwhile end the run early rather than be read past the list's end.
  bool CallHandlers(Arg* arg, const char* operation) {
    const std::uintptr_t w = LoadWord(std::memory_order_acquire);
    if constexpr (kPlainHandlers) {
      if (IsInline(w)) {
        const YEventSlot slot = InlineSlot(w);
        if (slot.receiver == nullptr) return false;
        const Entry entry = Storage::Unpack(slot);
        return GuardedCall(operation, false, [&] {
          entry.Call(arg);
          return true;
        });
      }
    }
    Lists* l = reinterpret_cast<Lists*>(w);
    if (l == nullptr) return false;
    const int32_t n = l->handlers.GetCount();
    bool returned = false;
    for (int32_t i = 0; i < n && i < l->handlers.GetCount(); ++i) {
      // A copy: the handler may change the list, and with it the storage of the entry.
      Entry entry = Storage::Unpack(l->handlers[i]);
      if (!Traits::Admits(entry, arg)) continue;
      const YEventHandler& handler = Traits::Handler(entry);
      if (GuardedCall(operation, false, [&] {
            handler.Call(arg);
            return true;
          })) {
        returned = true;
      }
    }
    return returned;
  }

  // Under the event lock: removes every entry of receiver; true when one was removed.
  bool RemoveEntriesOf(YEventReceiver* receiver) {
    const std::uintptr_t w = LoadWord(std::memory_order_relaxed);
    if (IsInline(w)) {
      if (InlineSlot(w).receiver != receiver || receiver == nullptr) return false;
      // The tag alone: no handler now, but the event has had one (HasLists).
      StoreWord(kInlineTag);
      return true;
    }
    Lists* l = LoadLists(std::memory_order_acquire);
    if (l == nullptr) return false;
    bool removed = false;
    for (int32_t i = 0; i < l->handlers.GetCount();) {
      if (Storage::Receiver(l->handlers[i]) != receiver) {
        ++i;
        continue;
      }
      Stored entry = l->handlers[i];
      l->handlers.RemoveAt(i, true, true);
      removed = true;
      // A destructor that ran may have changed the list: scan it again.
      if (Storage::Release(entry)) i = 0;
    }
    return removed;
  }

  // Under the event lock: appends the packed entry of receiver and connects the receiver; a
  // null receiver leaves the connection to the caller (AddNumberedHandlerNoted).
  void AddStored(const Stored& stored, YEventReceiver* receiver) {
    if constexpr (kPlainHandlers) {
      if (AddInline(stored, receiver != nullptr)) return;
    }
    // A plain event that gets a second handler mostly gets a third and a fourth (a nested
    // module's parameter has a row in its own table and one in each table above it): its
    // lists take room for four at once instead of growing to two and then four.
    const std::uintptr_t w = LoadWord(std::memory_order_relaxed);
    Lists& l = MakeLists(IsInline(w) && InlineSlot(w).receiver != nullptr ? 4 : 1);
    if constexpr (kPlainHandlers) {
      if (l.handlers.GetCount() == kInlineHandlers && l.handlers.GetCapacity() == kInlineHandlers) {
        l.handlers.SetCapacity(4);
      }
    }
    l.handlers.Add(stored);
    if (receiver == nullptr) return;
    try {
      receiver->AddConnection(this);
    } catch (...) {
      l.handlers.RemoveAt(l.handlers.GetCount() - 1, true, true);
      throw;
    }
  }

  // The posted copies not yet delivered, oldest first, and the queue of the last post.
  struct Posts {
    YArray<Arg, kInlinePending, YArrayHeap::kAligned32> pending;
    YEventQueue* queue = nullptr;
    // The event's own connections, as a receiver: this block is made for them when the event
    // was never posted, since the lists of every event with a handler would grow by a word.
    ConnectionBlock* connections = nullptr;
  };

  // The handlers, and what the posts left. Only an event with a handler is posted, so the
  // posts' room lies behind the lists; and most events that get a handler are never posted
  // (a table row's are run at once), so the posts get a block of their own at the first
  // post.
  // A plain event's slots last: the room behind them lies behind the record (SlotList).
  struct Lists {
    std::atomic<Posts*> posts{nullptr};
    std::conditional_t<kPlainHandlers, yevent::SlotList, YArray<Stored, kInlineHandlers>> handlers;
  };
  static_assert(!kPlainHandlers || sizeof(Lists) == 24, "a plain event's lists fit malloc's 32-byte blocks");
  static_assert(!kPlainHandlers || offsetof(Lists, handlers) + sizeof(yevent::SlotList) == sizeof(Lists),
                "the room of a plain event's slots lies right behind them");

  // Under the event lock: the lists, made by the first handler. Most events of a parameter
  // never get one, and an event without handlers then holds a null pointer instead of both
  // lists. Handlers are added and posts made on set-up and user-interface threads only, under
  // the event lock, which the audio thread never takes (its posts wait in the plug-in's post
  // queue), so the audio thread never grows the lists; they stay until the event goes.
  // With handlers for, the room for that many slots in the lists' block (plain events;
  // above one, and with the room that the heap's block size gives anyway).
  Lists& MakeLists(int32_t handlersFor = 1) {
    const std::uintptr_t w = LoadWord(std::memory_order_relaxed);
    if (w == 0 || IsInline(w)) {
      int32_t room = 0;
      if constexpr (kPlainHandlers) {
        if (handlersFor > 1) {
          // malloc's blocks grow by 16 bytes past 8 for its header.
          const std::size_t bytes = (sizeof(Lists) + static_cast<std::size_t>(handlersFor) * sizeof(std::uintptr_t) + 8 + 15) / 16 * 16 - 8;
          room = static_cast<int32_t>((bytes - sizeof(Lists)) / sizeof(std::uintptr_t));
        }
      }
      Lists* l = new (::operator new(sizeof(Lists) + static_cast<std::size_t>(room) * sizeof(std::uintptr_t))) Lists;
      if constexpr (kPlainHandlers) {
        if (room > 1) l->handlers.UseRoomBehind(room);
        // Its first slot lies in the lists' record or their room: adding it takes no block.
        if (IsInline(w) && InlineSlot(w).receiver != nullptr) l->handlers.Add(InlineSlot(w));
      }
      ListsWord().store(reinterpret_cast<ConnectionBlock*>(l), std::memory_order_release);
      return *l;
    }
    return *reinterpret_cast<Lists*>(w);
  }

  // The one handler of an event that has none, kept in the lists' word itself while it is the
  // only one and the event is never posted: most events that get a handler get one, a table
  // row's, which run at once, and a block of lists for each took 32 bytes of the heap. The
  // word holds the handler as PackedSlot packs it, beside the tag; one that does not fit that
  // form goes to the lists. Under the event lock.
  static constexpr std::uintptr_t kInlineTag = 2;
  static bool IsInline(std::uintptr_t w) { return kPlainHandlers && (w & kInlineTag) != 0; }
  static YEventSlot InlineSlot(std::uintptr_t w) { return yevent::PackedSlot::Unpack(w); }
  bool AddInline(const YEventSlot& slot, bool connect = true) {
    const std::uintptr_t w = LoadWord(std::memory_order_relaxed);
    if (w != 0 && w != kInlineTag) return false;
    if (!yevent::PackedSlot::Fits(slot)) return false;
    StoreWord(yevent::PackedSlot::Pack(slot) | kInlineTag);
    if (!connect) return true;
    try {
      slot.receiver->AddConnection(this);
    } catch (...) {
      StoreWord(w);
      throw;
    }
    return true;
  }

  ConnectionBlock** ConnectionPlace(bool make) override {
    if (make) return &MakePosts(MakeLists()).connections;
    Posts* p = GetPosts();
    return p == nullptr ? nullptr : &p->connections;
  }

  // Under the event lock, like the lists, and kept as long: a reader of the pending count on
  // another thread never meets a freed block.
  Posts& MakePosts(Lists& l) {
    Posts* p = l.posts.load(std::memory_order_relaxed);
    if (p == nullptr) {
      p = new Posts;
      l.posts.store(p, std::memory_order_release);
    }
    return *p;
  }
  Posts* GetPosts() const {
    const Lists* l = LoadLists(std::memory_order_acquire);
    return l == nullptr ? nullptr : l->posts.load(std::memory_order_acquire);
  }

  // The lists lie in the receiver's word, which the event's own list does not need (it lies
  // with the posts): the word read and written whole, since a block on the audio thread may
  // run the event while a set-up thread gives it its first handler.
  std::atomic_ref<ConnectionBlock*> ListsWord() const {
    return std::atomic_ref<ConnectionBlock*>(const_cast<YEvent*>(this)->OwnWord());
  }
  std::uintptr_t LoadWord(std::memory_order order) const {
    return reinterpret_cast<std::uintptr_t>(ListsWord().load(order));
  }
  void StoreWord(std::uintptr_t w) {
    ListsWord().store(reinterpret_cast<ConnectionBlock*>(w), std::memory_order_release);
  }
  // Null while the handler lies in the word.
  Lists* LoadLists(std::memory_order order) const {
    const std::uintptr_t w = LoadWord(order);
    return IsInline(w) ? nullptr : reinterpret_cast<Lists*>(w);
  }
};

// ---- keyboard shortcuts ----

// Modifier bits of key events.
enum : uint8_t {
  kModifierMouseButtons = 0x07,
  kModifierCtrl = 0x10,
  kModifierAlt = 0x20,
  kModifierShift = 0x40,
  // Ctrl, Alt, Shift and the other bits a shortcut compares; the mouse-button bits never count.
  kModifierShortcutBits = 0xF8,
};

// Value kinds of a shortcut entry.
enum : int32_t {
  // The value is an object (YObject) that the entry owns and deletes with itself.
  kShortcutValueOwnedObject = 2,
};

union YShortcutValue {
  int64_t number;
  void* pointer;
  YObject* object;
};
static_assert(sizeof(YShortcutValue) == 8);

// The argument of a shortcut table: a key event of a control.
struct YKeyEventArgs {
  YEventQueue* queue = nullptr;
  // The control whose table it is.
  void* sender = nullptr;
  // Reserved: 0.
  void* data = nullptr;
  int32_t keyCode = 0;
  // Post drops the mouse-button bits.
  uint8_t modifiers = 0;
  int32_t x = 0;
  int32_t y = 0;
  // Compared with an entry's key kind (1: the window pre-processes the key; 0: normal routing).
  uint8_t keyKind = 0;
  // 0 when posted; the matching entry's value kind and value when delivered (two 64-bit
  // words).
  alignas(8) int32_t valueKind = 0;
  YShortcutValue value = {0};

  void* GetSender() const { return sender; }
};
static_assert(offsetof(YKeyEventArgs, keyCode) == 24);
static_assert(offsetof(YKeyEventArgs, valueKind) == 48 && sizeof(YKeyEventArgs) == 64);

// One handler of a shortcut table, with its filter and value in front.
struct YShortcutEntry {
  int32_t keyCode = 0;
  uint8_t modifierMask = 0;
  // Nonzero: other modifier bits may be down as well.
  uint8_t extraModifiersAllowed = 0;
  uint8_t keyKind = 0;
  int32_t valueKind = 0;
  YShortcutValue value = {0};
  YEventHandler handler;

  // Whether a key with these fields selects this entry: key kind and key code equal, and the
  // modifier bits without the mouse buttons equal the mask (only the mask's bits counted when
  // extra modifiers are allowed).
  bool Matches(int32_t key, uint8_t modifiers, uint8_t kind) const {
    if (kind != keyKind || key != keyCode) return false;
    uint8_t down = modifiers & kModifierShortcutBits;
    if (extraModifiersAllowed != 0) down &= modifierMask;
    return down == modifierMask;
  }
  bool Matches(const YKeyEventArgs& arg) const {
    return Matches(arg.keyCode, arg.modifiers, arg.keyKind);
  }
};

template <>
struct YEventEntryTraits<YShortcutEntry> {
  static const YEventHandler& Handler(const YShortcutEntry& entry) { return entry.handler; }
  // Queues only a key that some entry takes; the caller's record loses its mouse-button bits.
  template <typename List>
  static bool AcceptsPost(const List& entries, YKeyEventArgs* arg) {
    arg->modifiers &= kModifierShortcutBits;
    for (const YShortcutEntry& entry : entries) {
      if (entry.Matches(*arg)) return true;
    }
    return false;
  }
  // Calls an entry only for a key it takes, handing it the entry's value.
  static bool Admits(const YShortcutEntry& entry, YKeyEventArgs* arg) {
    if (arg == nullptr) return false;
    arg->modifiers &= kModifierShortcutBits;
    if (!entry.Matches(*arg)) return false;
    arg->valueKind = entry.valueKind;
    arg->value = entry.value;
    return true;
  }
  static bool Release(YShortcutEntry& entry) {
    if (entry.valueKind != kShortcutValueOwnedObject) return false;
    YObject* object = entry.value.object;
    entry.valueKind = 0;
    entry.value.object = nullptr;
    if (object == nullptr) return false;
    delete object;
    return true;
  }
};

// The keyboard-shortcut table of a control.
class YShortcutTable : public YEvent<YKeyEventArgs, YShortcutEntry> {
 public:
  static constexpr int32_t kInlineEntries = kInlineHandlers;

  YShortcutTable() noexcept = default;

  // Appends an entry that calls receiver->*method for the key it describes, with the value
  // handed over in the argument. With valueKind kShortcutValueOwnedObject the table owns
  // value.object from here on (also when adding fails).
  template <typename R, typename M>
    requires yevent::HandlerMethod<YKeyEventArgs, R, M>
  void AddShortcut(int32_t keyCode, uint8_t modifierMask, bool extraModifiersAllowed,
                   uint8_t keyKind, R* receiver, M method, int32_t valueKind = 0,
                   YShortcutValue value = {0}) {
    YShortcutEntry entry;
    entry.keyCode = keyCode;
    entry.modifierMask = modifierMask;
    entry.extraModifiersAllowed = extraModifiersAllowed ? 1 : 0;
    entry.keyKind = keyKind;
    entry.valueKind = valueKind;
    entry.value = value;
    entry.handler = YEventHandler::Make<YKeyEventArgs>(receiver, method);
    AddHandler(entry);
  }

  // Whether some entry takes the key. Read on the thread that changes the table.
  bool HasMatch(const YKeyEventArgs& arg) const {
    for (int32_t i = 0; i < GetHandlerCount(); ++i) {
      if (GetHandler(i).Matches(arg)) return true;
    }
    return false;
  }
};
