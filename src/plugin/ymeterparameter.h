#pragma once
// A meter row: a level that the audio side measures for whoever reads it.
//
// Every slot of every chain has meters, and measuring all of them on every block cost as much
// as a light mode's own processing, while nearly all of them are read by nobody. So a meter is
// measured only while something reads it: each read through the parameter interface (a meter
// multiparameter's link on every block, a link formula's variable, a host or a text) marks it,
// and a display that follows its Changed event keeps it measured from then on (the event keeps
// its lists once it has had a handler, and those are what the audio thread may look at).
// A meter that nobody has read for a while (kIdleSamples of its host's clock, or twice the
// samples between its last two reads when that is longer) rests at its rest value, the reading of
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
  // Audio thread: whether the meter rests and stays so for the coming block, which then needs
  // nothing of it (the quick test a slot makes before it measures anything).
  bool IsResting() const {
    return resting && !readMark.load(std::memory_order_relaxed) && !Changed.HasLists();
  }
  // Whether the coming block measures the meter (nothing changes).
  bool MayBeRead() const { return !IsResting(); }
  // Audio thread, once for each measurement: whether to measure it now. now is the host's
  // sample clock (every sample of its blocks so far, this measurement's included), so that a
  // resting meter needs no count of its own. A meter that is not measured rests (once) at its
  // rest value.
  bool BeginMeasure(int64_t now) {
    if (readMark.load(std::memory_order_relaxed)) {
      // A mark set between the load and this store waits for the reader's next read.
      readMark.store(false, std::memory_order_relaxed);
      // A reader that reads once a block sees blocks (oversampled, perhaps) of this length: the
      // meter waits twice that for its next read, however long the host's blocks are.
      // The first read has no interval: the difference from kNeverRead would overflow.
      const int64_t interval = lastRead != kNeverRead ? now - lastRead : -1;
      readPeriod = interval >= 0 && interval <= kLongestPeriod ? static_cast<int32_t>(interval) : 0;
      lastRead = now;
      resting = false;
      return true;
    }
    if (Changed.HasLists()) {
      resting = false;
      return true;
    }
    if (resting) return false;
    if (lastRead != kNeverRead && now - lastRead <= IdleLimit()) return true;
    Rest();
    return false;
  }
  // The measurement state of a new meter: measured only once it is read, but keeping its value
  // for a reader that is there from the first block. Not while the audio thread measures it.
  void Restart() {
    readPeriod = 0;
    lastRead = kNeverRead;
    resting = false;
  }

  // The reading of silence (no level, or no gain reduction).
  double restValue = 0;

 private:
  // Reads further apart than this (about 90 s at 48 kHz) are each a new reader's first.
  static constexpr int32_t kLongestPeriod = 1 << 22;
  static constexpr int64_t kNeverRead = INT64_MIN;

  int32_t IdleLimit() const { return std::max(kIdleSamples, 2 * readPeriod); }
  void Rest() {
    SetProcessing(restValue);
    value.changed = 1;
    if (value.Get() != restValue) value.Set(restValue);
    resting = true;
  }

  std::atomic<bool> readMark{false};
  bool resting = false;
  // The samples between the last two reads.
  int32_t readPeriod = 0;
  // The host's clock at the last read taken.
  int64_t lastRead = kNeverRead;
};
