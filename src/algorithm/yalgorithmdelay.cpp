/*
 * Implements the ring with block reads and writes, the rules that turn a delay text into a length,
 * and the plain delay and gain stages. The parameter text comes first and decides whether a value
 * is fixed or drawn. Prepare then counts the values to be drawn, and Update takes as many from the
 * channel state. Processing uses what Update left behind: one buffer per channel for the delay, a
 * single shared factor for the gain.
 */
#include "algorithm/yalgorithmdelay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "algorithm/yalgorithmsettings.h"
#include "dsp/yvectorprimitives.h"

// ---- YDelayRing ----

bool YDelayRing::SetLength(int32_t n) {
  const int32_t wanted = n < 2 ? 1 : n;
  if (wanted == Length) return false;
  // The write position holds the oldest sample, so unrolling from there puts the signal in time
  // order from place 0; without it the seam would land inside the stretched signal.
  Linearize();
  const int32_t had = storage.count;
  if (storage.count < wanted) storage.AppendFill(wanted - storage.count, 0.0f);
  // A new ring's pages stay untouched until it runs (see YDelayBuffer::SetDelay).
  if (!(Length == 1 && had <= 1 && SilentSample(storage.data[0]))) StretchLinear(storage.data, Length, wanted);
  // Only a shrink to a large length gives memory back; otherwise storage.count can stay above
  // Length.
  if (wanted < Length && wanted >= YDelayBuffer::kShrinkStorageLength) {
    storage.count = wanted;
    storage.SetCapacity(YFloatArray::FittedCapacity(wanted));
  }
  Length = wanted;
  ReadIndex = 0;
  WriteIndex = 0;
  return true;
}

void YDelayRing::Linearize() {
  const int32_t w = WriteIndex;
  if (w <= 0 || Length < 1) return;
  const int32_t l = Length;
  if (storage.count < l + w) storage.AppendFill(l + w - storage.count, 0.0f);
  float* ring = storage.data;
  // With Length 5, write position 2 and read position 4, a b c d e becomes a b c d e a b and then
  // c d e a b; the read position moves to (5 + 4 - 2) % 5 = 2, still on e.
  CopyFloats(ring + l, ring, w);
  std::memmove(ring, ring + w, static_cast<size_t>(l) * sizeof(float));
  ReadIndex = (l + ReadIndex - w) % l;
  WriteIndex = 0;
}

void YDelayRing::ReadBlock(float* destination, int32_t k) {
  const float* ring = storage.data;
  // With Length 100, position 90 and k = 30, 10 samples come from the end and 20 from the start,
  // and 120 wraps to 20. One subtraction is enough because k must not exceed Length.
  const int32_t first = std::min(k, Length - ReadIndex);
  CopyFloats(destination, ring + ReadIndex, first);
  CopyFloats(destination + first, ring, k - first);
  ReadIndex += k;
  if (ReadIndex >= Length) ReadIndex -= Length;
}

void YDelayRing::WriteBlock(const float* source, int32_t k) {
  float* ring = storage.data;
  const int32_t first = std::min(k, Length - WriteIndex);
  CopyFloats(ring + WriteIndex, source, first);
  CopyFloats(ring, source + first, k - first);
  Written = true;
  WriteIndex += k;
  if (WriteIndex >= Length) WriteIndex -= Length;
}

void YDelayRing::Reset() {
  storage.Free();
  Length = 0;
  WriteIndex = 0;
  ReadIndex = 0;
  Written = false;
}

void YDelayRing::Clear() {
  if (Written && storage.count > 0) std::memset(storage.data, 0, static_cast<size_t>(storage.count) * sizeof(float));
  Written = false;
  WriteIndex = 0;
  ReadIndex = 0;
}

// ---- delay-time rules ----

float ReadDelayTime(const YString& item, bool& fixed) {
  // A text of 250 gives 0.25 s. Zero and negative times are returned with fixed false, so the
  // delay uses a drawn length.
  float t = static_cast<float>(ReadNumber(item)) * 0.001f;
  t = std::min(t, 60.0f);
  fixed = t - 1e-10 > 0;
  return t;
}

int32_t FixedDelayLength(float seconds, YAlgorithmChannelState& state) {
  const double rate = state.settings.Fixed48k ? 48000.0 : state.settings.SampleRate;
  const double n = std::nearbyint(static_cast<double>(seconds) * rate);
  // Written as a negation so that a NaN also ends here; a zero length claims nothing from the
  // channel.
  if (!(n > 0)) return 0;
  // Compared in double before the cast, because a value beyond the int32_t range could not be
  // converted.
  return state.ClaimDelaySamples(n < YAlgorithmChannelState::kMaxDelayLength ? static_cast<int32_t>(n)
                                                                            : YAlgorithmChannelState::kMaxDelayLength);
}

// ---- YAlgorithmDelay ----

void YAlgorithmDelay::SetDelayItem(const YString& item) { DelayTime = ReadDelayTime(item, FixedDelay); }

void YAlgorithmDelay::SetParameters(YString text) { SetDelayItem(text); }

void YAlgorithmDelay::Prepare(const YAlgorithmSettings&, YAlgorithmCounts& counts) {
  // Must agree with Update, which draws a length in just this case.
  if (!FixedDelay) counts.delays += 1;
}

void YAlgorithmDelay::Reset() {
  for (int32_t c = 0; c < rings.GetCount(); ++c) {
    if (YDelayBuffer* ring = rings.Get(c)) {
      ring->samples.Free();
      ring->length = 0;
      ring->requested = 0;
      ring->position = 0;
    }
  }
}

int32_t YAlgorithmDelay::GetLatency(int32_t channel) {
  const YDelayBuffer* ring = rings.Get(channel);
  return ring != nullptr ? ring->length : 0;
}

void YAlgorithmDelay::Update(int32_t channel, YAlgorithmChannelState& state) {
  YDelayBuffer& ring = rings.Ensure(channel);
  ring.SetDelay(FixedDelay ? FixedDelayLength(DelayTime, state) : state.TakeDelay());
}

void YAlgorithmDelay::ProcessChannel(int32_t channel, const float* in, float* out,
                                     int32_t samples) {
  YDelayBuffer* ring = rings.Get(channel);
  if (ring == nullptr) {
    CopyBlock(in, out, samples);
    return;
  }
  ring->Process(in, out, samples);
}

void YAlgorithmDelay::ProcessChannels(const float* const* ins, float* const* outs,
                                      int32_t samples, int32_t channels) {
  ProcessChannelsPerChannel(ins, outs, samples, channels);
}

// ---- YAlgorithmLevel ----

void YAlgorithmLevel::SetParameters(YString text) {
  constexpr int32_t kWhole = std::numeric_limits<int32_t>::max();
  if (text.CompareNoCase(0, YString("in"), 0, kWhole) == 0) {
    Source = kInputGain;
    return;
  }
  if (text.CompareNoCase(0, YString("out"), 0, kWhole) == 0) {
    Source = kOutputGain;
    return;
  }
  // A level of -20 dB gives exp(-2.3026) = 0.1; the clamp keeps the factor between 0.00001 and
  // 100000.
  const double d = std::clamp(ReadNumber(text), -100.0, 100.0);
  Gain = static_cast<float>(std::exp(d * 0.11512925464970228));
}

void YAlgorithmLevelC::SetParameters(YString text) {
  Gain = static_cast<float>(std::clamp(ReadNumber(text), -1.0, 1.0));
}

void YAlgorithmLevel::Prepare(const YAlgorithmSettings&, YAlgorithmCounts& counts) {
  if (Source == kInputGain) counts.inputGains += 1;
  if (Source == kOutputGain) counts.outputGains += 1;
}

void YAlgorithmLevel::Update(int32_t, YAlgorithmChannelState& state) {
  if (Source == kInputGain) Gain = state.TakeInputGain();
  if (Source == kOutputGain) Gain = state.TakeOutputGain();
}

void YAlgorithmLevel::ProcessChannel(int32_t, const float* in, float* out, int32_t samples) {
  // The floats next to 1 are about 6e-8 or more away, so a gain has to be exactly 1 to be copied.
  if (std::fabs(Gain - 1.0) >= 1e-10) {
    ScaleFloats(out, in, samples, Gain);
  } else {
    CopyBlock(in, out, samples);
  }
}

void YAlgorithmLevel::ProcessChannels(const float* const* ins, float* const* outs,
                                      int32_t samples, int32_t channels) {
  ProcessChannelsPerChannel(ins, outs, samples, channels);
}
