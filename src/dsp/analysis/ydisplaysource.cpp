/*
 * Reduces blocks of samples to levels or magnitude ranges, and controls when a modulator's stream
 * reaches the collector that does so. A source builds its collector in Create, gives up ownership
 * in Attach, and from then on passes samples through only while IsFeeding holds. Meters keep
 * squared levels in power, so readers take the square root before mapping to display values.
 */
#include "dsp/analysis/ydisplaysource.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kSilentLevel = 1e-20;
constexpr int32_t kConstantPiece = 64;
}  // namespace

// ---- level collectors ----

void YLinearLevelProcessor::UpdateChannel(int32_t i, double x, int32_t n) {
  if (!IsChannel(i)) return;
  YMeterChannel& m = channelMeters[i];
  m.maximum = std::max(m.maximum, x);
  // The decay is per sample, so block size does not change the fall rate. If decay^n is 0.5 and
  // power is 0.64, a block peak of 0.5 gives max(0.25, 0.32) = 0.32.
  m.power = std::max(x * x, std::pow(m.decay, n) * m.power);
  m.holdCounter += n;
  // The hold is counted in samples. When it runs out, held drops straight to the current level,
  // even a lower one, and a new hold begins.
  if (x > m.held || m.holdCounter >= m.holdLength) {
    m.held = x;
    m.holdCounter = 0;
  }
}

void YLinearLevelProcessor::ProcessBlock(const float* const* pointers, int32_t count,
                                         int32_t channelCount) {
  double block = floor;
  for (int32_t i = 0; i < channelCount; ++i) {
    const double level = MeasureChannel(i, pointers != nullptr ? pointers[i] : nullptr, count);
    UpdateChannel(i, level, count);
    // The first channel replaces the floor unconditionally, so the floor becomes the level only
    // when there are no channels.
    if (i == 0 || level > block) block = level;
  }
  SetLevel(block);
}

double YDecibelLevelProcessor::MapLevel(double v) {
  // Level 1 maps to 1, 0.1 to 0.75 and 0.0001 to 0. Nothing is clamped to 0..1: silence, limited
  // to -400 dB, gives -4.
  return 20 * std::log10(std::max(v, kSilentLevel)) / 80 + 1;
}

double YDecibelLevelProcessor::MapHistoryValue(double v) {
  const double r = historyRange;
  // With the range at -40, level 0.1 is -20 dB and gives (-40 + 20) / -40 = 0.5. The range must
  // not be zero.
  return (r - 20 * std::log10(std::max(v, kSilentLevel))) / r;
}

// ---- range collector ----

void YRangeProcessor::Setup(int32_t channelCount, double t) {
  // The base class cannot know of upper, so each override that touches the history has to repeat
  // the step for its ring, or the two series drift apart.
  YMultiChannelProcessor::Setup(channelCount, t);
  upper.SetTimeConstant(t);
  upper.history.Fill(floor);
}

float YRangeProcessor::Reset() {
  for (YMeterChannel* m : {&total, &upper}) {
    m->power = 0;
    m->held = 0;
    m->holdCounter = 0;
    m->maximum = floor;
  }
  return floor;
}

void YRangeProcessor::ClearHistory() {
  YMultiChannelProcessor::ClearHistory();
  upper.history.Fill(floor);
}

void YRangeProcessor::SetHistoryLength(int32_t n) {
  YMultiChannelProcessor::SetHistoryLength(n);
  upper.history.Resize(n, IsPositionShared(), floor);
}

void YRangeProcessor::CopyHistorySeries(int32_t series, YFloatArray& array, int32_t& position) {
  if (series == 0) {
    CopyHistory(array, position);
    return;
  }
  if (series != 1) return;
  const YFloatRing& ring = upper.history;
  if (array.capacity < ring.count) array.SetCapacity(YFloatArray::FittedCapacity(ring.count));
  array.count = ring.count;
  std::copy(ring.data, ring.data + ring.count, array.data);
  position = IsPositionShared() ? 0 : ring.position;
}

double YRangeProcessor::SetLevel(double x) {
  // Stores the lower bound as it is, with no decay, and returns its square rather than x.
  total.power = x * x;
  return total.power;
}

void YRangeProcessor::SetRange(double minimum, double maximum) {
  double lower, high;
  // These are bounds of the absolute value. Samples from -0.8 to 0.3 cross zero and give 0 to 0.8;
  // samples from -0.8 to -0.2 take the other branch and give 0.2 to 0.8.
  if (maximum >= 0) {
    lower = std::max(0.0, minimum);
    high = std::max(maximum, -minimum);
  } else {
    lower = -maximum;
    high = -minimum;
  }
  SetLevel(lower);
  upper.power = high * high;
}

void YRangeProcessor::ProcessBlock(const float* const* pointers, int32_t count, int32_t channelCount) {
  float lo = 0.0f, hi = 0.0f;
  bool any = false;
  if (pointers != nullptr && count > 0) {
    for (int32_t c = 0; c < channelCount; ++c) {
      const float* p = pointers[c];
      if (p == nullptr) continue;
      for (int32_t i = 0; i < count; ++i) {
        // The first sample seeds both bounds; starting from 0 would pull the minimum of an
        // all-positive block down to 0.
        if (!any) {
          lo = hi = p[i];
          any = true;
        }
        lo = std::min(lo, p[i]);
        hi = std::max(hi, p[i]);
      }
    }
  }
  SetRange(lo, hi);
}

void YRangeProcessor::PushHistory() {
  YMultiChannelProcessor::PushHistory();
  YFloatRing& ring = upper.history;
  if (ring.count < 1) return;
  if (ring.position < 0 || ring.position >= ring.count) ring.position = 0;
  ring.data[ring.position] = static_cast<float>(MapHistoryValue(std::sqrt(upper.power)));
  if (++ring.position == ring.count) ring.position = 0;
}

// ---- display sources ----

void YDisplaySource::Create() {
  // After Detach both conditions are false again, so a further Create builds a fresh collector.
  if (owned_ != nullptr || attached_.load()) return;
  switch (kind_) {
    case YDisplaySourceKind::Level:
      owned_ = std::make_unique<YDecibelLevelProcessor>();
      break;
    case YDisplaySourceKind::Value:
      owned_ = std::make_unique<YLinearLevelProcessor>();
      break;
    case YDisplaySourceKind::Range:
      owned_ = std::make_unique<YRangeProcessor>();
      break;
  }
  collector_ = owned_.get();
}

YMultiChannelProcessor* YDisplaySource::Attach() {
  YMultiChannelProcessor* handed = owned_.release();
  if (handed == nullptr) return nullptr;
  // The pointer must be written before the release store: a thread that sees the flag through the
  // acquire load in IsFeeding then also sees the collector.
  collector_ = handed;
  attached_.store(true, std::memory_order_release);
  return handed;
}

void YDisplaySource::Detach() {
  attached_.store(false, std::memory_order_release);
  collector_ = nullptr;
}

void YDisplaySource::SetShown(bool meter, bool graph) {
  meterShown_.store(meter, std::memory_order_relaxed);
  graphShown_.store(graph, std::memory_order_relaxed);
}

bool YDisplaySource::IsFeeding() const {
  if (!attached_.load(std::memory_order_acquire) || collector_ == nullptr) return false;
  const bool graph = graphShown_.load(std::memory_order_relaxed);
  // The range kind has no meter channels, so a shown meter alone does not make it feed.
  return kind_ == YDisplaySourceKind::Range ? graph : graph || meterShown_.load(std::memory_order_relaxed);
}

void YDisplaySource::FeedBlock(int32_t channel, const float* samples, int32_t count) {
  if (IsFeeding()) collector_->InputChannel(channel, samples, count);
}

void YDisplaySource::FeedConstant(int32_t channel, float value, int32_t count) {
  if (!IsFeeding()) return;
  float buffer[kConstantPiece];
  std::fill(buffer, buffer + kConstantPiece, value);
  while (count > 0) {
    // A count of 150 goes out as pieces of 64, 64 and 22.
    const int32_t piece = std::min(count, kConstantPiece);
    collector_->InputChannel(channel, buffer, piece);
    count -= piece;
  }
}

void YDisplaySource::FeedChannels(const float* const* channels, int32_t count, int32_t channelCount) {
  if (IsFeeding()) collector_->ProcessChannels(channels, count, std::min(channelCount, maximumChannels));
}
