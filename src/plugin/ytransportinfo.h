#pragma once
// The host's time information for one block. Adapters reset the record and fill in what their
// host supplies; a negative value means the host gave none.
#include <atomic>
#include <cstdint>

struct YTransportInfo {
  enum : uint8_t {
    kPlaying = 1 << 0,
    kPositionJumped = 1 << 1,
    kTransportChanged = 1 << 2,
    kAllFlags = kPlaying | kPositionJumped | kTransportChanged,
  };

  // Beats (quarter notes) per minute.
  double tempo = -1;
  // Musical position of the block's first sample, in quarter notes.
  double position = -1;
  // Musical position of the start of the current bar, in quarter notes.
  double barStart = -1;
  // Position of the block's first sample, in samples.
  int64_t samplePosition = -1;
  int32_t timeSigNumerator = 4;
  int32_t timeSigDenominator = 4;
  // The host's loop, in quarter notes.
  double cycleStart = -1;
  double cycleEnd = -1;
  uint8_t flags = 0;

  // A bar lasts numerator x 4 / denominator quarter notes (4/4 for a signature below 1).
  double GetBarLength() const;
  // The start of the bar that holds a musical position (floor, also below 0).
  double ComputeBarStart(double at) const;

  // Back to "nothing supplied"; bits of flags above the three transport bits stay.
  void Reset();
};

namespace ytransport {
// A cache line of its own: every instance's audio thread reads it on every block, and a
// neighbour written as often would make the instances' threads fight over the line.
alignas(64) inline std::atomic<double> lastHostTempo{120.0};
}  // namespace ytransport

// The tempo the host last reported to any plug-in of the process, in beats per minute: 120
// until one reports. The audio thread stores it while processing; the GUI only reads it.
// Inline: every nested module's block stores it. Stored only when it changes: a store of the
// same value still takes the line from every other core, and instances rendering on their
// own threads (a host's export) then wait on each other's blocks.
inline double GetLastHostTempo() { return ytransport::lastHostTempo.load(std::memory_order_relaxed); }
inline void SetLastHostTempo(double bpm) {
  if (ytransport::lastHostTempo.load(std::memory_order_relaxed) != bpm) {
    ytransport::lastHostTempo.store(bpm, std::memory_order_relaxed);
  }
}
