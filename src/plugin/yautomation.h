#pragma once
// What travels from the host into a plug-in between two blocks: queued MIDI messages, and
// parameter changes that found the plug-in's locks busy.
#include <atomic>
#include <cstdint>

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
};

// A fixed ring of host parameter changes: any thread adds without waiting; whoever holds
// the plug-in's settings lock takes them out in order. Nothing is allocated after
// construction.
class YHostChangeQueue {
 public:
  static constexpr uint32_t kCapacity = 256;

  YHostChangeQueue();
  YHostChangeQueue(const YHostChangeQueue&) = delete;
  YHostChangeQueue& operator=(const YHostChangeQueue&) = delete;

  // False when the ring is full.
  bool Push(const YHostParameterChange& change);
  // False when the ring is empty.
  bool Pop(YHostParameterChange& change);
  bool IsEmpty() const {
    return tail.load(std::memory_order_acquire) == head.load(std::memory_order_acquire);
  }

 private:
  struct Cell {
    std::atomic<uint32_t> sequence;
    YHostParameterChange change;
  };
  static_assert((kCapacity & (kCapacity - 1)) == 0, "the ring size is a power of two");

  Cell cells[kCapacity];
  std::atomic<uint32_t> tail{0};
  std::atomic<uint32_t> head{0};
};
