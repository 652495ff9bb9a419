#pragma once
// What travels from the host into a plug-in between two blocks: queued MIDI messages, and
// parameter changes that found the plug-in's locks busy.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ylock.h"

class YValueEvent;

// One MIDI message for the next block.
struct YScheduledMIDIEvent {
  // Processing-rate samples from the start of the next block.
  int32_t time;
  // Status, two data bytes and a fourth byte that the host adapters fill; passed unchanged.
  uint8_t message[4];
};
static_assert(sizeof(YScheduledMIDIEvent) == 8, "a queued MIDI event is 8 bytes");

// Whether a message ends sounding notes (note-off, note-on with velocity 0, a sustain or
// sostenuto pedal release, a channel-mode message): such messages are never dropped in
// favour of others, or notes would hang.
bool IsNoteReleasingMessage(const uint8_t message[4]);

// A host parameter change kept for later.
struct YHostParameterChange {
  int32_t time;
  int32_t row;
  double value;
  // The audio thread gave it to processing already (it met a busy settings lock): what is
  // left is the value that hosts and controls see, and its posts.
  bool scheduled = false;
};

// A fixed ring of host parameter changes: any thread adds without waiting; whoever holds
// the plug-in's settings lock takes them out in order. When the ring is full, a row's
// change goes to that row's latest-value slot instead, and so do its later ones until the
// slot is taken: a host that outruns the audio thread loses intermediate values, never the
// last one, and each row keeps its order. Nothing is allocated but by SetRowCount.
//
// A slot can be taken, or a change applied at once, while older values of its row still
// wait in the ring (behind a cell another adder is filling, or added after the ring was
// emptied and before the slots were read). Each row therefore counts its overtakings: a
// ring cell remembers the count it was added under, and Pop drops a cell that a later
// value of its row has overtaken since.
class YHostChangeQueue {
 public:
  static constexpr uint32_t kCapacity = 256;

  YHostChangeQueue();
  ~YHostChangeQueue();
  YHostChangeQueue(const YHostChangeQueue&) = delete;
  YHostChangeQueue& operator=(const YHostChangeQueue&) = delete;

  // Makes a latest-value slot for each of rows rows (never fewer than before). Called with
  // the table's build, outside the audio thread; adders may run meanwhile.
  void SetRowCount(int32_t rows);
  // Makes the ring, outside the audio thread; adders may run meanwhile. Until then every
  // change goes to its row's slot, as with a full ring: a queue nobody adds to (that of a
  // nested module, which no host reaches) needs none.
  void Reserve();
  // False only when the ring is full and the row has no slot.
  bool Push(const YHostParameterChange& change);
  // False when the ring is empty. Changes overtaken by a later value of their row are
  // dropped on the way.
  bool Pop(YHostParameterChange& change);
  // A change whose processing value the caller has applied already: into the ring only, and
  // only where it overtakes nothing, that is while no row's slot holds a value and the ring is
  // empty or holds nothing added since the caller's own last change of this kind. False when
  // it may not go in so; the change then travels as any other. One caller at a time: the
  // holder of the plug-in's data lock, with the processing lock held.
  bool PushBehindOwn(const YHostParameterChange& change);
  // Whether row holds value once everything kept is applied, as far as PushBehindOwn's caller
  // can tell: with nothing kept, when the row holds it now (holdsNow); else when the newest
  // change kept is the caller's own last one behind its own, of this row and value, and no
  // value of the row has overtaken it since. Same caller as PushBehindOwn.
  bool LeavesRowAt(int32_t row, double value, bool holdsNow) const;
  // The caller applies a value of row now, ahead of whatever the ring still holds for it.
  void Overtake(int32_t row);
  // After the ring is empty: the next row whose slot holds a value, from row on; false when
  // none is left. The slot is emptied.
  bool TakeLatest(int32_t& row, double& value);
  // Empties the ring and every slot.
  void Clear();
  // The table was rebuilt: every change stays, for its row number, which is the host's
  // parameter ID and so names the row of that number in the new table. What the audio thread
  // gave to processing ahead went to the old table's parameter, so such changes are applied
  // whole from here on, and none goes in behind them ahead again. Needs the same holder as
  // Pop, and PushBehindOwn's caller kept out meanwhile.
  void KeepForRebuiltTable();
  // Hands out (time, row, value) of everything kept, in order: the ring, then each row's
  // latest value (time 0). Needs the same holder as Pop.
  template <typename Take>
  void TakeAll(Take&& take) {
    TakeEach([&](const YHostParameterChange& change) { take(change.time, change.row, change.value); });
  }
  // The same, each change whole. A row's latest value was never scheduled.
  template <typename Take>
  void TakeEach(Take&& take) {
    YHostParameterChange change{};
    while (Pop(change)) take(change);
    if (!HasLatest()) return;
    ClearLatestMark();
    int32_t row = 0;
    double value = 0;
    while (TakeLatest(row, value)) {
      take(YHostParameterChange{0, row, value});
      ++row;
    }
  }
  // Whether a slot may hold a value; the mark is cleared before the slots are taken, so a
  // value stored meanwhile sets it again.
  bool HasLatest() const { return latestPending.load(std::memory_order_acquire); }
  void ClearLatestMark() { latestPending.store(false, std::memory_order_release); }
  bool IsEmpty() const {
    return tail.load(std::memory_order_acquire) == head.load(std::memory_order_acquire) &&
           !latestPending.load(std::memory_order_acquire);
  }
  // For a queue that more than one thread reads (the audio thread's reports, taken by the
  // process call or by the thread that drains events): one reader at a time, by a try that
  // never waits. YQueueReader holds it for a scope.
  bool TryBeginReading() { return !reading.exchange(true, std::memory_order_acquire); }
  void EndReading() { reading.store(false, std::memory_order_release); }

 private:
  struct Cell {
    std::atomic<uint32_t> sequence;
    YHostParameterChange change;
    uint32_t overtakings;
  };
  struct Slots {
    int32_t count = 0;
    std::unique_ptr<std::atomic<uint64_t>[]> values;
    std::unique_ptr<std::atomic<uint32_t>[]> overtakings;
    // Adders writing to these slots now; SetRowCount waits for them before it moves what they
    // wrote into the larger slots.
    std::atomic<uint32_t> users{0};
  };
  // The slots in use, counted as used until ReleaseSlots (null when there are none yet).
  Slots* AcquireSlots();
  static void ReleaseSlots(Slots* s);
  bool PushToSlots(Slots* s, const YHostParameterChange& change);
  static_assert((kCapacity & (kCapacity - 1)) == 0, "the ring size is a power of two");
  // The bits of an empty slot: a NaN that no host value becomes.
  static constexpr uint64_t kEmptySlot = 0x7FF8DEADBEEF0001ull;

  bool PushRing(const YHostParameterChange& change, uint32_t overtakings);
  bool PopRing(YHostParameterChange& change, uint32_t& overtakings);

  // The ring once Reserve made it.
  std::atomic<Cell*> cells{nullptr};
  std::unique_ptr<Cell[]> cellStorage;
  std::atomic<uint32_t> tail{0};
  std::atomic<uint32_t> head{0};
  // The slots in use; earlier, smaller ones stay until the queue goes (an adder that has not
  // counted itself in yet may still read their pointer).
  std::atomic<Slots*> slots{nullptr};
  std::vector<std::unique_ptr<Slots>> allSlots;
  std::atomic<bool> latestPending{false};
  std::atomic<bool> reading{false};
  // The tail after PushBehindOwn's last change, and that change's row, value and the row's
  // overtakings then; its one caller's.
  uint32_t ownTail = 0;
  int32_t ownRow = -1;
  double ownValue = 0;
  uint32_t ownOvertakings = 0;
};

class YQueueReader {
 public:
  explicit YQueueReader(YHostChangeQueue& target) : queue(target), held(target.TryBeginReading()) {}
  ~YQueueReader() {
    if (held) queue.EndReading();
  }
  YQueueReader(const YQueueReader&) = delete;
  YQueueReader& operator=(const YQueueReader&) = delete;
  bool IsHeld() const { return held; }

 private:
  YHostChangeQueue& queue;
  bool held;
};

// The posts the audio thread asks for, kept for a thread that may take the event lock. The
// audio thread never takes that process-wide lock (another instance's set-up or a GUI thread
// holds it for long stretches) and never grows the global queue: it adds the event here, and
// the event drive or the user-interface timer posts it (Drain). An event waits here at most
// once: a second request while it waits is the same post. Single producer (the instance's
// audio thread); Drain and Forget serialise among themselves and never block the producer.
class YAudioPostQueue {
 public:
  static constexpr uint32_t kCapacity = 1024;

  YAudioPostQueue();
  ~YAudioPostQueue();
  YAudioPostQueue(const YAudioPostQueue&) = delete;
  YAudioPostQueue& operator=(const YAudioPostQueue&) = delete;

  // Keeps a post of event; false only when the queue is full (the post is then lost, and
  // counted).
  bool Push(YValueEvent* event);
  // Makes the ring, outside the audio thread and before its first post: a queue without one
  // is full. Only a root plug-in's queue takes posts.
  void Reserve();
  // Posts what is kept, in order, each as YValueEvent::PostChange does off the audio thread.
  // Returns at once when another thread drains.
  void Drain();
  // An event that goes while a post of it waits here leaves the queue.
  void Forget(YValueEvent* event);
  // For an instance on its way out: what waits is dropped, and from here on the queue takes
  // no post and hands none over. Waits for a drain of it under way on another thread.
  void Close();
  bool IsEmpty() const {
    return tail.load(std::memory_order_acquire) == head.load(std::memory_order_acquire);
  }
  int64_t GetLostCount() const { return lost.load(std::memory_order_acquire); }
  // Whether any queue of the process keeps a post.
  static bool AnyPending();

 private:
  static_assert((kCapacity & (kCapacity - 1)) == 0, "the ring size is a power of two");
  // The ring once Reserve made it.
  std::atomic<std::atomic<YValueEvent*>*> cells{nullptr};
  std::unique_ptr<std::atomic<YValueEvent*>[]> cellStorage;
  std::atomic<uint32_t> tail{0};
  std::atomic<uint32_t> head{0};
  std::atomic<int64_t> lost{0};
  std::atomic<bool> closed{false};
  YCriticalSection consumer;
  // With the consumer lock held: lets go of every post that waits.
  void DropAll();
};
