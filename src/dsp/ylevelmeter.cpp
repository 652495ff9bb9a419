#include "dsp/ylevelmeter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "core/yvalueformat.h"
#include "dsp/yvectorprimitives.h"

namespace {

// Room for at least n floats, grown to the fitted capacity; the count is left alone.
void GrowBuffer(YFloatArray& buffer, int32_t n) {
  if (buffer.capacity < n) buffer.SetCapacity(YFloatArray::FittedCapacity(n));
}

void ResetMeter(YMeterChannel& meter, float floorValue) {
  meter.maximum = floorValue;
  meter.power = 0;
  meter.held = 0;
  meter.holdCounter = 0;
}

void ClearMeterHistory(YMeterChannel& meter, float floorValue) {
  meter.history.Fill(floorValue);
  meter.historyFlag = 0;
}

}  // namespace

// ---- YFloatRing ----

void YFloatRing::Release() {
  count = 0;
  SetCapacity(0);
  position = 0;
}

void YFloatRing::Fill(float value) {
  if (count > 0) std::fill(data, data + count, value);
  position = 0;
}

void YFloatRing::Resize(int32_t n, bool keepOrder, float fillValue) {
  if (n < 0) n = 0;
  if (n == count) return;
  if (keepOrder) {
    if (position >= n) position = 0;
  } else {
    if (position > 0 && position < count) std::rotate(data, data + position, data + count);
    position = 0;
    std::reverse(data, data + count);
  }
  if (n > count) {
    AppendFill(n - count, fillValue);
  } else {
    count = n;
    SetCapacity(FittedCapacity(n));
  }
  if (!keepOrder) std::reverse(data, data + n);
}

// ---- YMeterChannel ----

YMeterChannel::YMeterChannel() noexcept {
  SetTimeConstant(kDefaultTimeConstant);
  holdLength = kDefaultHoldLength;
}

YMeterChannel::~YMeterChannel() = default;

void YMeterChannel::SetTimeConstant(double t) {
  const double c = std::fabs(0.1 * t) < 1e-10 ? 0.0 : std::exp(-10.0 / t);
  decay = c;
  smoothing = 1.0 - c;
  holdLength = SaturatedInt(2.0 * t);
}

// ---- YMultiChannelProcessor ----

YMultiChannelProcessor::YMultiChannelProcessor() noexcept = default;

YMultiChannelProcessor::~YMultiChannelProcessor() = default;

int32_t YMultiChannelProcessor::OwnerBlockLength() const {
  const int32_t b = owner != nullptr ? owner->GetMeasurementBlockLength() : 1;
  return b < 1 ? 1 : b;
}

bool YMultiChannelProcessor::IsPositionShared() const {
  return owner != nullptr && owner->IsHistoryPositionShared();
}

void YMultiChannelProcessor::Setup(int32_t channelCount, double t) {
  if (channelCount < 0) channelCount = 0;
  channels = channelCount;
  timeConstant = t;
  total.SetTimeConstant(t);
  if (total.history.position > 0) total.history.Release();
  fill = 0;
  ResizeRecords(sourcePointers, channelCount);
  ResizeRecords(stagingBuffers, channelCount);
  ResizeRecords(blockPointers, channelCount);
  ResizeRecords(blockBuffers, channelCount);
  ResizeRecords(workingPointers, channelCount);
}

void YMultiChannelProcessor::ReserveBuffers(int32_t maximumCount, int32_t maximumBlockLength) {
  const int32_t blockLength = std::max(maximumBlockLength, OwnerBlockLength());
  for (int32_t i = 0; i < channels; ++i) {
    GrowBuffer(stagingBuffers[i], maximumCount);
    GrowBuffer(blockBuffers[i], blockLength);
  }
}

float YMultiChannelProcessor::Reset() {
  ResetMeter(total, floor);
  return floor;
}

void YMultiChannelProcessor::ClearHistory() { ClearMeterHistory(total, floor); }

void YMultiChannelProcessor::RepositionHistory(YMeterChannel& meter, int32_t p) {
  meter.historyFlag = 0;
  if (p < 0) return;
  YFloatRing& ring = meter.history;
  const int32_t length = ring.count;
  if (length > 0) {
    if (p < length) {
      const int64_t shift = ((int64_t{length} + ring.position - p) % length + length) % length;
      std::rotate(ring.data, ring.data + shift, ring.data + length);
    } else {
      ring.Release();
    }
  }
  ring.position = p;
}

void YMultiChannelProcessor::SetHistoryPosition(int32_t p) {
  fill = 0;
  RepositionHistory(total, p);
}

void YMultiChannelProcessor::InputChannel(int32_t index, const float* samples, int32_t count) {
  if (index < 0 || index >= channels) return;
  if (count < 0) count = 0;
  if (index == 0) blockLengthSnapshot = OwnerBlockLength();
  YFloatArray& staging = stagingBuffers[index];
  GrowBuffer(staging, count);
  // A channel without samples stages nothing, so its last block is never measured again.
  if (samples != nullptr) CopyFloats(staging.data, samples, count);
  staging.count = samples != nullptr ? count : 0;
  sourcePointers[index] = samples != nullptr ? staging.data : nullptr;
  if (index != channels - 1) return;
  if (samples == nullptr) {
    ProcessChannels(nullptr, count, channels);
    return;
  }
  // A channel staged with fewer samples than the last one holds too little for the block.
  for (int32_t i = 0; i < index; ++i) {
    if (sourcePointers[i] != nullptr && stagingBuffers[i].count < count) {
      sourcePointers[i] = nullptr;
    }
  }
  ProcessChannels(sourcePointers.data, count, channels);
}

void YMultiChannelProcessor::ProcessChannels(const float* const* pointers, int32_t count,
                                             int32_t channelCount) {
  if (count < 0) count = 0;
  // The per-channel buffers exist for the channels of the set-up only.
  const int32_t n = std::clamp(channelCount, 0, channels);
  if (total.history.count < 1) {
    ProcessBlock(pointers, count, n);
    return;
  }
  const int32_t blockLength = OwnerBlockLength();
  // Room for a partial block too, should this call bring a channel the last one lacked.
  for (int32_t i = 0; i < n; ++i) {
    YFloatArray& buffer = blockBuffers[i];
    GrowBuffer(buffer, std::max(blockLength, fill));
    buffer.count = blockLength;
    blockPointers[i] = buffer.data;
  }
  // The owner shortened the block under a partial one: what was gathered is measured on its
  // own, so that gathering restarts inside the buffers instead of writing past them.
  if (fill >= blockLength) {
    ProcessBlock(blockPointers.data, fill, n);
    PushHistory();
    fill = 0;
  }
  for (int32_t i = 0; i < n; ++i) workingPointers[i] = pointers != nullptr ? pointers[i] : nullptr;
  for (int32_t done = 0; done < count;) {
    const int32_t k = std::max(1, std::min(count - done, blockLength - fill));
    const bool straight = k == blockLength;
    if (!straight) {
      for (int32_t i = 0; i < n; ++i) {
        float* to = blockBuffers[i].data + fill;
        if (const float* from = workingPointers[i]) {
          CopyFloats(to, from, k);
        } else {
          std::fill(to, to + k, floor);
        }
      }
    }
    fill += k;
    if (fill >= blockLength) {
      if (straight) {
        ProcessBlock(workingPointers.data, blockLength, n);
      } else {
        ProcessBlock(blockPointers.data, blockLength, n);
      }
      PushHistory();
      fill = 0;
    }
    for (int32_t i = 0; i < n; ++i) {
      if (workingPointers[i] != nullptr) workingPointers[i] += k;
    }
    done += k;
  }
}

void YMultiChannelProcessor::FormatLevel(YString& text, double value, bool withUnit) {
  text = withUnit ? FormatDecibels(value) : FormatDecibelNumber(value);
}

void YMultiChannelProcessor::SetHistoryLength(int32_t n) {
  total.history.Resize(n, IsPositionShared(), floor);
}

double YMultiChannelProcessor::GetLevel() { return std::sqrt(total.power); }

double YMultiChannelProcessor::GetHeld() { return total.held; }

double YMultiChannelProcessor::GetMaximum() { return total.maximum; }

void YMultiChannelProcessor::CopyHistory(YFloatArray& array, int32_t& position) {
  const YFloatRing& ring = total.history;
  GrowBuffer(array, ring.count);
  array.count = ring.count;
  CopyFloats(array.data, ring.data, ring.count);
  if (IsPositionShared()) {
    owner->SetSharedHistoryPosition(ring.position);
    position = 0;
  } else {
    position = ring.position;
  }
}

double YMultiChannelProcessor::GetChannelLevel(int32_t) { return -1; }

double YMultiChannelProcessor::GetChannelHeld(int32_t) { return -1; }

double YMultiChannelProcessor::GetChannelMaximum(int32_t) { return -1; }

void YMultiChannelProcessor::CopyHistorySeries(int32_t, YFloatArray&, int32_t&) {}

double YMultiChannelProcessor::SetLevel(double x) {
  total.power = x * x;
  if (x > total.maximum) total.maximum = x;
  return total.power;
}

void YMultiChannelProcessor::ProcessBlock(const float* const*, int32_t, int32_t) {}

void YMultiChannelProcessor::PushHistory() {
  YFloatRing& ring = total.history;
  if (ring.count < 1) return;
  if (ring.position < 0 || ring.position >= ring.count) ring.position = 0;
  ring.data[ring.position] = static_cast<float>(MapHistoryValue(GetLevel()));
  total.historyFlag = 0;
  if (++ring.position == ring.count) ring.position = 0;
}

// ---- YMultiChannelPeakMeter ----

YMultiChannelPeakMeter::~YMultiChannelPeakMeter() = default;

void YMultiChannelPeakMeter::Setup(int32_t channelCount, double t) {
  YMultiChannelProcessor::Setup(channelCount, t);
  ResizeRecords(channelMeters, channels);
  for (YMeterChannel& meter : channelMeters) {
    meter.smoothing = total.smoothing;
    meter.decay = total.decay;
    meter.holdLength = total.holdLength;
    if (meter.history.position > 0) meter.history.Release();
  }
}

float YMultiChannelPeakMeter::Reset() {
  YMultiChannelProcessor::Reset();
  for (YMeterChannel& meter : channelMeters) ResetMeter(meter, floor);
  return floor;
}

void YMultiChannelPeakMeter::ClearHistory() {
  YMultiChannelProcessor::ClearHistory();
  for (YMeterChannel& meter : channelMeters) ClearMeterHistory(meter, floor);
}

void YMultiChannelPeakMeter::SetHistoryPosition(int32_t p) {
  YMultiChannelProcessor::SetHistoryPosition(p);
  for (YMeterChannel& meter : channelMeters) RepositionHistory(meter, p);
}

double YMultiChannelPeakMeter::GetHeld() {
  double held = 0;
  for (int32_t i = 0; i < channelMeters.count; ++i) held = std::max(held, GetChannelHeld(i));
  return held;
}

double YMultiChannelPeakMeter::GetChannelLevel(int32_t i) {
  return IsChannel(i) ? std::sqrt(channelMeters[i].power) : -1;
}

double YMultiChannelPeakMeter::GetChannelHeld(int32_t i) {
  return IsChannel(i) ? channelMeters[i].held : -1;
}

double YMultiChannelPeakMeter::GetChannelMaximum(int32_t i) {
  return IsChannel(i) ? channelMeters[i].maximum : -1;
}

void YMultiChannelPeakMeter::ProcessBlock(const float* const* pointers, int32_t count,
                                          int32_t channelCount) {
  double block = floor;
  for (int32_t i = 0; i < channelCount; ++i) {
    const double level = MeasureChannel(i, pointers != nullptr ? pointers[i] : nullptr, count);
    SetChannelLevel(i, level);
    if (i == 0 || level > block) block = level;
  }
  SetLevel(block);
}

double YMultiChannelPeakMeter::MeasureChannel(int32_t, const float* samples, int32_t count) {
  if (samples == nullptr) return floor;
  if (count < 1) return 0;
  float peak = 0;
  // A NaN compares false and is passed over, so one bad sample does not blank the meter.
  for (int32_t i = 0; i < count; ++i) {
    const float magnitude = std::fabs(samples[i]);
    peak = peak < magnitude ? magnitude : peak;
  }
  return peak;
}

double YMultiChannelPeakMeter::SetChannelLevel(int32_t i, double x) {
  const double squared = x * x;
  if (IsChannel(i)) channelMeters[i].power = squared;
  if (x > total.maximum) total.maximum = x;
  return squared;
}
