#pragma once
// What a level meter asks of the display that owns it: the meter or time-graph display of a
// modulator implements this. The meter reads the block length on the audio thread, once per
// processing call, so an owner that changes it from another thread keeps it in an atomic.
#include <cstdint>

class YMeterOwner {
 public:
  virtual ~YMeterOwner() = default;

  // Samples per history value: the length of one measurement block.
  virtual int32_t GetMeasurementBlockLength() const = 0;
  // Whether the history position is the owner's (shared with other displays) rather than
  // the caller's: CopyHistory then reports it here, and resizing the history keeps the
  // ring's order.
  virtual bool IsHistoryPositionShared() const = 0;
  // Receives the ring's write position from CopyHistory while the position is shared.
  virtual void SetSharedHistoryPosition(int32_t position) = 0;

 protected:
  YMeterOwner() = default;
  YMeterOwner(const YMeterOwner&) = default;
  YMeterOwner& operator=(const YMeterOwner&) = default;
};
