#pragma once
// A meter row: a level that the audio side measures for whoever reads it.
//
// Every slot of every chain has meters, and measuring all of them on every block cost as much
// as a light mode's own processing, while nearly all of them are read by nobody. So a meter is
// measured only while something reads it: each read through the parameter interface (a meter
// multiparameter's link on every block, a link formula's variable, a host or a text) marks it,
// and a display that follows its Changed event keeps it measured from then on (the event keeps
// its lists once it has had a handler, and those are what the audio thread may look at).
// A meter that nobody has read for a while (kIdleSamples, or twice the samples between its
// last two reads when that is longer) rests at its rest value, the reading of
// silence, so that a reader that comes later never sees a level from long ago: what it reads
// before the next measured block is silence, and from that block on the meter starts afresh,
// as a meter does from silence (a hold or a decay has nothing older to carry).
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "plugin/yformattedparameter.h"

class YMeterParameter : public YValueParameter {
 public:
  // How long a meter stays measured after its last read, at least: about a third of a second,
  // so that a display or a host that reads it a few times a second keeps it measured.
  static constexpr int32_t kIdleSamples = 1 << 14;

  double GetNormalized() override {
    NoteRead();
    return YValueParameter::GetNormalized();
  }
  double GetNormalizedTarget() override {
    NoteRead();
    return YValueParameter::GetNormalizedTarget();
  }
  YString GetValueText() override {
    NoteRead();
    return YValueParameter::GetValueText();
  }

  // Any thread: the meter is read, so it is measured from the next block on.
  void NoteRead() { readMark.store(true, std::memory_order_relaxed); }
  // Whether the coming block measures the meter (nothing changes).
  bool MayBeRead() const {
    return readMark.load(std::memory_order_relaxed) || samplesSinceRead < IdleLimit() || Changed.HasLists();
  }
  // Audio thread, once for each measurement of n samples: whether to measure it now. A meter
  // that is not measured rests (once) at its rest value.
  bool BeginMeasure(int32_t n) {
    if (readMark.load(std::memory_order_relaxed)) {
      // A mark set between the load and this store waits for the reader's next read.
      readMark.store(false, std::memory_order_relaxed);
      // A reader that reads once a block sees blocks (oversampled, perhaps) of this length: the
      // meter waits twice that for its next read, however long the host's blocks are.
      readPeriod = samplesSinceRead <= kLongestPeriod ? samplesSinceRead : 0;
      samplesSinceRead = 0;
    } else if (samplesSinceRead >= IdleLimit() && !Changed.HasLists()) {
      if (!resting) Rest();
      Advance(n);
      return false;
    }
    resting = false;
    Advance(n);
    return true;
  }
  // The measurement state of a new meter: measured only once it is read, but keeping its value
  // for a reader that is there from the first block. Not while the audio thread measures it.
  void Restart() {
    readPeriod = 0;
    samplesSinceRead = kNeverRead;
    resting = false;
  }

  // The reading of silence (no level, or no gain reduction).
  double restValue = 0;

 private:
  // Reads further apart than this (about 90 s at 48 kHz) are each a new reader's first.
  static constexpr int32_t kLongestPeriod = 1 << 22;
  static constexpr int32_t kNeverRead = 1 << 30;

  int32_t IdleLimit() const { return std::max(kIdleSamples, 2 * readPeriod); }
  void Advance(int32_t n) {
    samplesSinceRead = n < kNeverRead - samplesSinceRead ? samplesSinceRead + std::max(n, 1) : kNeverRead;
  }
  void Rest() {
    SetProcessing(restValue);
    value.changed = 1;
    if (value.Get() != restValue) value.Set(restValue);
    resting = true;
  }

  std::atomic<bool> readMark{false};
  int32_t samplesSinceRead = kNeverRead;
  // The samples between the last two reads.
  int32_t readPeriod = 0;
  bool resting = false;
};
