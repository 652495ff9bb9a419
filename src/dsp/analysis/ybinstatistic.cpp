/*
 * Condenses a run of spectra into one value per bin, in four ways: a moving average, a long-term
 * average, a decaying peak and a held maximum. Setup sizes the arrays to n / 2 bins and must come
 * before Process, which folds in one spectrum; GetResult can then be read at any time without
 * changing the state. A Setup that keeps the sizes also keeps what has been gathered, while Reset
 * empties it without resizing.
 */
#include "dsp/analysis/ybinstatistic.h"

#include <algorithm>
#include <memory>

#include "dsp/analysis/yanalysisarrays.h"

namespace {

// Reads values[0] unconditionally, so n must be at least 1.
float MaximumOf(const float* values, int32_t n) {
  float m = values[0];
  for (int32_t i = 1; i < n; ++i) m = std::max(m, values[i]);
  return m;
}

// Results are never longer than the statistic's own arrays, whatever the record says.
int32_t ResultCount(const YSpectrumRecord& out, int32_t bins) {
  return std::min(out.count, bins);
}

}  // namespace

// The caller owns the new object; an unknown kind gives null.
SpectrumStatistic* SpectrumStatistic::Create(int32_t kind) {
  switch (kind) {
    case kStatisticMovingAverage:
      return new MovingAverageStatistic();
    case kStatisticLongTermAverage:
      return new LongTermAverageStatistic();
    case kStatisticDecayingPeak:
      return new DecayingPeakStatistic();
    case kStatisticMaxHold:
      return new MaxHoldStatistic();
    default:
      return nullptr;
  }
}

// ---- moving average ----

void MovingAverageStatistic::Setup(int32_t frames, int32_t n, double) {
  const int32_t b = n / 2;
  // At least one frame, because Process takes position modulo the history's length.
  frames = std::max(frames, 1);
  if (b == bins && frames == history.count) return;
  bins = b;
  yanalysis::GrowAndFill(sum, b, 0.0f);
  framesFilled = 0;
  position = 0;
  history.Clear();
  for (int32_t f = 0; f < frames; ++f) {
    // The unique_ptr owns the frame until the list holds it, so an Add that throws does not leak
    // it.
    auto frame = std::make_unique<YFloatArray>();
    yanalysis::GrowAndFill(*frame, b, 0.0f);
    history.Add(frame.get());
    frame.release();
  }
}

// position may stay where it is: with every frame zeroed, the ring can start at any slot.
void MovingAverageStatistic::Reset() {
  framesFilled = 0;
  std::fill(sum.data, sum.data + sum.count, 0.0f);
  for (YFloatArray* frame : history) std::fill(frame->data, frame->data + frame->count, 0.0f);
}

void MovingAverageStatistic::Process(const YSpectrumRecord& s) {
  if (history.count == 0 || bins == 0) return;
  const int32_t n = std::min(s.count, bins);
  float* oldest = history[position]->data;
  // The sum is updated by exchanging one frame, not by adding up the history. With three frames
  // holding 2, 4 and 6 in a bin, a new 8 turns 12 into 12 - 2 + 8 = 18. The old values must be
  // subtracted before the copy below overwrites them; slots not yet filled hold zeros and subtract
  // nothing.
  for (int32_t i = 0; i < n; ++i) sum.data[i] = (sum.data[i] - oldest[i]) + s.data[i];
  position = (position + 1) % history.count;
  std::copy(s.data, s.data + n, oldest);
  framesFilled = std::min(framesFilled + 1, history.count);
}

void MovingAverageStatistic::GetResult(YSpectrumRecord& out) {
  const int32_t n = ResultCount(out, bins);
  if (framesFilled == 0) {
    std::fill(out.data, out.data + n, kStatisticEmptyAverage);
    return;
  }
  // Divides by the frames received so far, so the average is right before the ring is full: 3 and
  // 5 give 8 / 2 = 4.
  const float factor = static_cast<float>(1.0 / framesFilled);
  for (int32_t i = 0; i < n; ++i) out.data[i] = sum.data[i] * factor;
}

// ---- long-term average ----

void LongTermAverageStatistic::Setup(int32_t, int32_t n, double) {
  const int32_t b = n / 2;
  if (b == bins) return;
  bins = b;
  yanalysis::GrowAndFill(sum, b, 0.0f);
  framesCounted = 0;
}

void LongTermAverageStatistic::Reset() {
  std::fill(sum.data, sum.data + sum.count, 0.0f);
  framesCounted = 0;
}

void LongTermAverageStatistic::Process(const YSpectrumRecord& s) {
  const int32_t n = std::min(s.count, bins);
  // A frame whose loudest bin is below the gate is neither added nor counted, so pauses do not
  // pull the average down. The test for n comes first to keep MaximumOf from an empty array.
  if (n < 1 || MaximumOf(s.data, n) < kStatisticSilenceGate) return;
  for (int32_t i = 0; i < n; ++i) sum.data[i] += s.data[i];
  ++framesCounted;
}

void LongTermAverageStatistic::GetResult(YSpectrumRecord& out) {
  const int32_t n = ResultCount(out, bins);
  if (framesCounted == 0) {
    std::fill(out.data, out.data + n, kStatisticEmptyAverage);
    return;
  }
  const float factor = static_cast<float>(1.0 / framesCounted);
  for (int32_t i = 0; i < n; ++i) out.data[i] = sum.data[i] * factor;
}

// ---- the two peak kinds ----

bool PeakStatisticBase::Resize(int32_t n) {
  const int32_t b = n / 2;
  if (b == bins) return false;
  bins = b;
  yanalysis::GrowAndFill(held, b, kStatisticEmptyPeak);
  return true;
}

void PeakStatisticBase::Reset() { std::fill(held.data, held.data + held.count, kStatisticEmptyPeak); }

void PeakStatisticBase::GetResult(YSpectrumRecord& out) {
  const int32_t n = ResultCount(out, bins);
  // out may wrap the held array itself, which std::copy does not allow as its own destination.
  if (out.data != held.data) std::copy(held.data, held.data + n, out.data);
}

void DecayingPeakStatistic::Setup(int32_t, int32_t n, double framesPerSecond) {
  Resize(n);
  // Set on every call, even when the size is unchanged, since the frame rate can change alone. The
  // peak falls by 1 per second: at 50 frames per second the step is -0.02.
  decayStep = static_cast<float>(-1.0 / framesPerSecond);
}

void DecayingPeakStatistic::Process(const YSpectrumRecord& s) {
  const int32_t n = std::min(s.count, bins);
  for (int32_t i = 0; i < n; ++i) held.data[i] = std::max(held.data[i] + decayStep, s.data[i]);
}

void MaxHoldStatistic::Setup(int32_t, int32_t n, double) { Resize(n); }

// Values only rise here; Reset or a new size lowers them.
void MaxHoldStatistic::Process(const YSpectrumRecord& s) {
  const int32_t n = std::min(s.count, bins);
  for (int32_t i = 0; i < n; ++i) held.data[i] = std::max(held.data[i], s.data[i]);
}
