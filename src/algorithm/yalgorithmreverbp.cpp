/*
 * Extends the reverb ring with child processors that work on the line segments during a flush.
 * When no child needs all channels together, each channel runs through the inherited
 * ProcessChannel. Otherwise ProcessChannels runs the ring jointly: all channels advance by the
 * same pieces, Fill[0] counts for all of them, and FlushJoint hands each line's segments to its
 * child for all channels at once.
 */
#include "algorithm/yalgorithmreverbp.h"

#include <algorithm>
#include <cstring>

#include "algorithm/yalgorithmsettings.h"

YAlgorithmReverbP::~YAlgorithmReverbP() {
  for (YAlgorithmProcessor* child : lineProcessors) delete child;
}

bool YAlgorithmReverbP::AddSubprocessor(YAlgorithmProcessor* child) {
  // Capacity grows by exactly one per child. The order of adding decides which line a child
  // serves.
  if (lineProcessors.count == lineProcessors.capacity) {
    lineProcessors.SetCapacity(lineProcessors.count + 1);
  }
  lineProcessors.Add(child);
  return true;
}

void YAlgorithmReverbP::Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) {
  YAlgorithmReverb::Prepare(settings, counts);
  for (YAlgorithmProcessor* child : lineProcessors) {
    child->Prepare(settings, counts);
    // Read after the child's Prepare, so that a flag the child raises there is seen too.
    if (child->AllChannels) AllChannels = true;
  }
}

void YAlgorithmReverbP::Reset() {
  for (YAlgorithmProcessor* child : lineProcessors) child->Reset();
  YAlgorithmReverb::Reset();
}

void YAlgorithmReverbP::Update(int32_t channel, YAlgorithmChannelState& state) {
  // Children draw on the state's lists before the ring does, so the base class looks for its
  // shortest delay from the position they leave behind. Swapping the calls would hand out the
  // values differently.
  for (YAlgorithmProcessor* child : lineProcessors) child->Update(channel, state);
  YAlgorithmReverb::Update(channel, state);
  // Channel c copies into the chunk that starts at c * kChunk, so channel 2 uses floats 2048 to
  // 3071.
  EnsureScratch(copies, (channel + 1) * kChunk);
  inputs.Ensure(channel);
  outputs.Ensure(channel);
}

void YAlgorithmReverbP::ProcessLine(int32_t channel, int32_t line, float* block,
                                    int32_t samples) {
  YAlgorithmReverb::ProcessLine(channel, line, block, samples);
  if (line < lineProcessors.count) {
    lineProcessors[line]->ProcessChannel(channel, block, block, samples);
  }
}

void YAlgorithmReverbP::ProcessLineChannels(int32_t line, float* const* blocks, int32_t samples,
                                            int32_t count) {
  YAlgorithmReverb::ProcessLineChannels(line, blocks, samples, count);
  if (line < lineProcessors.count) {
    lineProcessors[line]->ProcessChannels(blocks, blocks, samples, count);
  }
}

void YAlgorithmReverbP::ProcessChannels(const float* const* ins, float* const* outs,
                                        int32_t samples, int32_t count) {
  if (!AllChannels) {
    ProcessChannelsPerChannel(ins, outs, samples, count);
    return;
  }
  const int32_t n = Units.GetCount();
  // One channel that is not set up makes the whole call a plain copy, since the channels can only
  // advance together.
  bool ready = n >= 1 && count <= inputs.GetCount();
  for (int32_t c = 0; ready && c < count; ++c) {
    const Channel* state = channels.Get(c);
    ready = state != nullptr && c < BlockLen.GetCount() &&
            state->buffer.count == 4 * n * BlockLen[c];
  }
  if (!ready) {
    for (int32_t c = 0; c < count; ++c) CopyBlock(ins[c], outs[c], samples);
    return;
  }
  if (Mode != 0) {
    // Pending per-channel blocks go back first; from here on channel 0's fill serves all.
    FlushAll();
    Mode = 0;
  }
  const bool inPlace = ins[0] == outs[0];
  for (int32_t done = 0; done < samples;) {
    const int32_t p = Fill[0];
    int32_t h = std::min(samples - done, kChunk);
    // The shortest block length sets the pace. With lengths 900 and 700, a call of 1000 samples
    // from an empty fill runs 700, flushes, then runs 300.
    for (int32_t c = 0; c < count; ++c) h = std::min(h, BlockLen[c] - p);
    for (int32_t c = 0; c < count; ++c) {
      inputs[c] = ins[c] + done;
      outputs[c] = outs[c] + done;
      if (inPlace) {
        float* copy = copies.data + c * kChunk;
        std::memcpy(copy, inputs[c], static_cast<size_t>(h) * sizeof(float));
        inputs[c] = copy;
      }
    }
    Fill[0] = p + h;
    for (int32_t c = 0; c < count; ++c) {
      float* buffer = channels.Get(c)->buffer.data;
      const int32_t stride = BlockLen[c];
      for (int32_t i = 0; i < n; ++i) {
        float* base = buffer + static_cast<int64_t>(4 * i) * stride + p;
        Units[i]->ReadAndMix(c, inputs[c], outputs[c], base, base + stride, base + 2 * stride,
                             base + 3 * stride, h, i > 0);
      }
    }
    bool full = false;
    for (int32_t c = 0; c < count; ++c) full = full || Fill[0] >= BlockLen[c];
    if (full) FlushJoint();
    done += h;
  }
}
