/*
 * Runs the reverb as a block-buffered ring. Update sizes the units and the segment blocks,
 * ProcessChannel has each unit read and mix its lines into its own segments, and a flush passes
 * those segments through the line hooks and into the lines of the neighbouring unit. Fill counts
 * the samples waiting in the segments, and BlockLen is the fill at which they must go back.
 * Prepare and Update flush before they change units, block lengths or filters, because waiting
 * samples only make sense in the old layout. YAlgorithmReverb fills the hooks with its damping
 * shelves.
 */
#include "algorithm/yalgorithmreverb.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "algorithm/yalgorithmsettings.h"
#include "dsp/kernels/ykernels.h"

namespace {

int32_t UnitsFor(const YAlgorithmSettings& settings) {
  return std::clamp(settings.Complexity, 1, YAlgorithmReverbBase::kMaxUnits);
}

template <typename Array>
void ResizeZeroed(Array& states, int32_t n) {
  if constexpr (std::is_same_v<typename Array::ValueType, float>) {
    // A first set-up takes storage that reads zero as it comes: a reverb in a chain made
    // ready ahead keeps its segment pages untouched until it plays.
    if (states.count == 0 && states.capacity < n) {
      states.SetCountZeroed(n);
      return;
    }
  }
  if (states.capacity < n) states.SetCapacity(Array::FittedCapacity(n));
  // Entries below the old count keep their values. Those between the old count and n are cleared,
  // even if an earlier, larger size once used them.
  for (int32_t i = states.count; i < n; ++i) states.data[i] = {};
  states.count = n;
}

// Designs a damping shelf; false (the filter stays off) when the values cannot give a
// stable filter: a rate or Q that is not positive, or a value that is not finite.
bool SetupShelf(YBiquad& filter, YBiquadType type, double gain, double frequency, double rate,
                double q) {
  if (!std::isfinite(gain) || !std::isfinite(frequency) || !std::isfinite(rate) ||
      !std::isfinite(q) || !(rate > 0) || !(q > 0)) {
    return false;
  }
  // At a rate of 48000 the frequency is held between 48 and 23520, so it stays above zero and
  // below half the rate.
  frequency = std::clamp(frequency, 1e-3 * rate, 0.49 * rate);
  filter.Setup(type, std::clamp(gain, -120.0, 120.0), frequency, rate, q);
  return true;
}

}  // namespace

// ---- YAlgorithmReverbBase ----

YAlgorithmReverbBase::~YAlgorithmReverbBase() = default;

void YAlgorithmReverbBase::ResizeUnits(int32_t n) {
  while (Units.GetCount() < n) {
    Units.Add(denseUnits ? static_cast<YAlgorithmFDN4*>(new YAlgorithmFDN4D())
                         : new YAlgorithmFDN4());
  }
  if (Units.GetCount() > n) Units.SetCount(n, false);
}

void YAlgorithmReverbBase::Prepare(const YAlgorithmSettings& settings,
                                   YAlgorithmCounts& counts) {
  // The flush must come before the resize: it derives the segment length from the present unit
  // count and writes into the present units.
  FlushAll();
  ResizeUnits(UnitsFor(settings));
  for (YAlgorithmFDN4* unit : Units) unit->Prepare(settings, counts);
}

void YAlgorithmReverbBase::Flush(int32_t channel) {
  if (channel >= Fill.GetCount()) return;
  const int32_t pending = Fill[channel];
  Channel* state = channels.Get(channel);
  const int32_t n = Units.GetCount();
  if (pending < 1 || state == nullptr || n < 1) return;
  // The stride is the block length the buffer was sized with: 2 units and 800 floats give 8
  // segments of 100.
  const int32_t stride = state->buffer.count / (4 * n);
  float* buffer = state->buffer.data;
  for (int32_t i = 0; i < n; ++i) {
    // Unit i takes what unit i + 1 mixed, and the last unit takes unit 0's segments. A single unit
    // feeds itself. The hook gets the number of the source line, 4 * j + k, and since j visits
    // each unit once, each line's filter history advances once per flush.
    const int32_t j = (i + 1) % n;
    float* segment[4];
    for (int32_t k = 0; k < 4; ++k) {
      segment[k] = buffer + static_cast<int64_t>(4 * j + k) * stride;
      ProcessLine(channel, 4 * j + k, segment[k], pending);
    }
    Units[i]->WriteBack(channel, segment[0], segment[1], segment[2], segment[3], pending);
  }
  Fill[channel] = 0;
}

void YAlgorithmReverbBase::FlushAll() {
  if (Mode == 0) {
    FlushJoint();
    return;
  }
  // Every channel that has a pending block, whatever the channel count is now, so that no
  // line is left read ahead of what was written into it.
  for (int32_t c = 0; c < Fill.GetCount(); ++c) Flush(c);
}

void YAlgorithmReverbBase::FlushJoint() {
  const int32_t n = Units.GetCount();
  // In joint mode Fill[0] counts for all channels, so the entries of the other channels are not
  // consulted.
  if (Fill.GetCount() < 1 || Fill[0] < 1 || n < 1) return;
  const int32_t pending = Fill[0];
  // The channels whose lines ran jointly: every one that has its segment blocks.
  int32_t count = 0;
  while (count < channels.GetCount() && count < segments.GetCount() &&
         channels.Get(count) != nullptr && count < BlockLen.GetCount() &&
         channels.Get(count)->buffer.count == 4 * n * BlockLen[count]) {
    ++count;
  }
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = (i + 1) % n;
    for (int32_t k = 0; k < 4; ++k) {
      for (int32_t c = 0; c < count; ++c) {
        // Block lengths may differ between channels, so each channel's segment offset is worked
        // out from its own length.
        segments[c] = channels.Get(c)->buffer.data + static_cast<int64_t>(4 * j + k) * BlockLen[c];
      }
      ProcessLineChannels(4 * j + k, &segments[0], pending, count);
    }
    for (int32_t c = 0; c < count; ++c) {
      float* base = channels.Get(c)->buffer.data + static_cast<int64_t>(4 * j) * BlockLen[c];
      const int32_t stride = BlockLen[c];
      Units[i]->WriteBack(c, base, base + stride, base + 2 * stride, base + 3 * stride, pending);
    }
  }
  Fill[0] = 0;
}

void YAlgorithmReverbBase::Update(int32_t channel, YAlgorithmChannelState& state) {
  // Channel 0 is updated first and flushes all channels. In joint mode this is the only point
  // where the shared block can go back before a channel's buffer changes size; a later channel
  // then finds its own fill at 0.
  if (channel == 0) {
    FlushAll();
  } else {
    Flush(channel);
  }
  Channel& data = channels.Ensure(channel);
  Fill.Ensure(channel);
  segments.Ensure(channel);
  BlockLen.Ensure(channel);
  ChannelCount = state.settings.ChannelCount;
  const int32_t n = UnitsFor(state.settings);
  UnitCount = n;
  const int32_t next = state.GetNextDelayIndex();
  int32_t shortest = state.PeekDelay(next);
  // The shortest of the 4n delays the units are about to take limits how far the lines may be read
  // ahead of what is written into them.
  for (int32_t i = 1; i < 4 * n; ++i) shortest = std::min(shortest, state.PeekDelay(next + i));
  const int32_t blockLength = std::max(shortest, 1);
  BlockLen[channel] = blockLength;
  ResizeUnits(n);
  // With 4 units each input gain is multiplied by 0.5, so the sum of the squared gains over the
  // ring does not grow with the number of units.
  const float share = static_cast<float>(1.0 / std::sqrt(static_cast<double>(n)));
  for (YAlgorithmFDN4* unit : Units) {
    unit->Update(channel, state);
    float* gains = unit->InputGains[channel].v;
    for (int32_t k = 0; k < 4; ++k) gains[k] *= share;
  }
  // The segment blocks are sized here, so that processing never allocates.
  const int64_t size = int64_t{4} * n * blockLength;
  // Old samples left below the previous count do no harm: a flush reads only the first Fill
  // samples of each segment, which were mixed since the last flush.
  ResizeZeroed(data.buffer, static_cast<int32_t>(size));
}

void YAlgorithmReverbBase::ProcessChannel(int32_t channel, const float* in, float* out,
                                          int32_t samples) {
  Mode = 1;
  const int32_t n = Units.GetCount();
  Channel* state = channels.Get(channel);
  // A channel without a matching Update passes its input through unchanged instead of indexing a
  // buffer of another size.
  if (n < 1 || state == nullptr || channel >= BlockLen.GetCount() ||
      state->buffer.count != 4 * n * BlockLen[channel]) {
    CopyBlock(in, out, samples);
    return;
  }
  const int32_t block = BlockLen[channel];
  alignas(32) float copy[kChunk];
  for (int32_t done = 0; done < samples;) {
    const int32_t p = Fill[channel];
    // Each piece ends at the host block, the segment block or the copy room, whichever comes
    // first. With a block length of 1500 and 2500 samples the pieces are 1024, 476 (then a flush)
    // and 1000, which leaves a fill of 1000.
    const int32_t h = std::min({samples - done, block - p, kChunk});
    const float* input = in + done;
    float* output = out + done;
    // All units read the same input while the output is already being written, so an in-place
    // block needs a copy of its input.
    if (input == output) {
      std::copy(input, input + h, copy);
      input = copy;
    }
    Fill[channel] = p + h;
    float* buffer = state->buffer.data;
    for (int32_t i = 0; i < n; ++i) {
      float* base = buffer + static_cast<int64_t>(4 * i) * block + p;
      Units[i]->ReadAndMix(channel, input, output, base, base + block, base + 2 * block,
                           base + 3 * block, h, i > 0);
    }
    // Flushing as soon as the block is full keeps the fill below the block length at the top of
    // the loop, so each pass handles at least one sample.
    if (Fill[channel] >= block) Flush(channel);
    done += h;
  }
}

void YAlgorithmReverbBase::ProcessChannels(const float* const* ins, float* const* outs,
                                           int32_t samples, int32_t count) {
  ProcessChannelsPerChannel(ins, outs, samples, count);
}

void YAlgorithmReverbBase::Reset() {
  // Waiting samples are dropped, not flushed, since the lines they would go into are cleared as
  // well.
  for (int32_t c = 0; c < Fill.GetCount(); ++c) Fill[c] = 0;
  for (YAlgorithmFDN4* unit : Units) unit->Reset();
  for (int32_t c = 0; c < channels.GetCount(); ++c) {
    Channel* state = channels.Get(c);
    if (state == nullptr) continue;
    // Segment blocks of a reverb that never ran still read zero as they came, untouched.
    if (Mode >= 0) std::fill(state->buffer.begin(), state->buffer.end(), 0.0f);
    std::fill(state->lowStates.begin(), state->lowStates.end(), YBiquadState{});
    std::fill(state->highStates.begin(), state->highStates.end(), YBiquadState{});
  }
}

int32_t YAlgorithmReverbBase::GetLatency(int32_t channel) {
  const int32_t n = Units.GetCount();
  if (n < 1) return 0;
  int64_t sum = 0;
  for (YAlgorithmFDN4* unit : Units) sum += unit->GetLatency(channel);
  // The mean over the units, with the fraction cut off.
  return static_cast<int32_t>(sum / n);
}

void YAlgorithmReverbBase::ProcessLine(int32_t, int32_t, float*, int32_t) {}
void YAlgorithmReverbBase::ProcessLineChannels(int32_t, float* const*, int32_t, int32_t) {}

// ---- YAlgorithmReverb ----

void YAlgorithmReverb::Update(int32_t channel, YAlgorithmChannelState& state) {
  // The base goes first: it flushes waiting blocks while the old filters are still in place, sets
  // the unit count and creates the channel entry used below.
  YAlgorithmReverbBase::Update(channel, state);
  const YAlgorithmSettings& s = state.settings;
  // One pair of filters serves all channels and is designed at channel 0 only; the channels differ
  // just in their filter histories.
  if (channel == 0) {
    DampLowOn = s.DampLow && SetupShelf(LowFilter, YBiquadType::LowShelf, s.DampLowGain,
                                        s.DampLowFrequency, s.SampleRate, s.DampLowQ);
    if (DampLowOn) DampLowInterval = std::max(s.DampLowInterval, 1);
    DampHighOn = s.DampHigh && SetupShelf(HighFilter, YBiquadType::HighShelf, s.DampHighGain,
                                          s.DampHighFrequency, s.SampleRate, s.DampHighQ);
    if (DampHighOn) DampHighInterval = std::max(s.DampHighInterval, 1);
  }
  Channel& data = *channels.Get(channel);
  const int32_t lines = 4 * Units.GetCount();
  ResizeZeroed(data.lowStates, lines);
  ResizeZeroed(data.highStates, lines);
}

void YAlgorithmReverb::ProcessLine(int32_t channel, int32_t line, float* block,
                                   int32_t samples) {
  Channel& data = *channels.Get(channel);
  if (DampLowOn && line % DampLowInterval == 0) {
    YVectorKernels::ProcessBiquad(&LowFilter, &data.lowStates[line], block, block, samples);
  }
  if (DampHighOn && line % DampHighInterval == 0) {
    YVectorKernels::ProcessBiquad(&HighFilter, &data.highStates[line], block, block, samples);
  }
}

void YAlgorithmReverb::ProcessLineChannels(int32_t line, float* const* blocks, int32_t samples,
                                           int32_t count) {
  if (DampLowOn && line % DampLowInterval == 0) {
    for (int32_t c = 0; c < count; ++c) {
      YVectorKernels::ProcessBiquad(&LowFilter, &channels.Get(c)->lowStates[line], blocks[c],
                                    blocks[c], samples);
    }
  }
  if (DampHighOn && line % DampHighInterval == 0) {
    for (int32_t c = 0; c < count; ++c) {
      YVectorKernels::ProcessBiquad(&HighFilter, &channels.Get(c)->highStates[line], blocks[c],
                                    blocks[c], samples);
    }
  }
}
