/*
 * Runs child processors as taps of a weighted sum, inside a feedback or allpass loop around a
 * delay ring, or as a modulator of the input. In each case Prepare reserves the gains and delays
 * that Update draws per channel, and Update also sizes the scratch blocks that processing relies
 * on. Processing goes chunk by chunk; a loop's chunk never exceeds its ring, so a block can be
 * read whole before its successor is written. The joint methods do the same work as the
 * single-channel ones, but hand each child all channels in one call.
 */
#include "algorithm/yalgorithmcontainers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "algorithm/yalgorithmallpass.h"
#include "algorithm/yalgorithmcomb.h"
#include "algorithm/yalgorithmsettings.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/yvectorprimitives.h"

namespace {

void Zero(float* block, int32_t k) {
  // A negative k would turn into a huge size in the cast.
  if (k > 0) std::memset(block, 0, static_cast<size_t>(k) * sizeof(float));
}

// The random weight of a tap: s^0.3 with the sign of s, most weights near +-1.
float RandomWeight(YAlgorithmChannelState& state) {
  const double s = state.RandomSigned();
  // s = 0.5 gives about 0.81 and s = 0.1 about 0.50. The sign is taken out first because pow of a
  // negative base with a fractional exponent is not a number.
  return static_cast<float>(s > 0 ? std::pow(s, 0.3) : -std::pow(-s, 0.3));
}

// Room for two chunks per channel below channel + 1, and the pointers into it.
void EnsureChunks(YFloatArray& room, int32_t channel, YChannelArray<float*>& a,
                  YChannelArray<float*>& b) {
  EnsureScratch(room, (channel + 1) * 2 * kAlgorithmChunk);
  a.Ensure(channel);
  b.Ensure(channel);
  // The pointers of the lower channels are set again too, since the room may have moved while
  // growing. Channel 2 gets chunks 4 and 5.
  for (int32_t c = 0; c <= channel; ++c) {
    a[c] = room.data + c * 2 * kAlgorithmChunk;
    b[c] = a[c] + kAlgorithmChunk;
  }
}

}  // namespace

// ---- YAlgorithmTapWeights ----

YString YAlgorithmTapWeights::ReadFlag(const YString& text) {
  const int32_t n = text.GetLength();
  // The letter counts as a flag just when it stands alone or before a separator: "c;1;2" leaves
  // "1;2" and "c" leaves nothing, while "cx" comes back whole.
  if (n >= 1 && (text.GetAt(0) == u'c' || text.GetAt(0) == u'C') &&
      (n == 1 || text.GetAt(1) == u';')) {
    InputGainWeights = true;
    return n <= 2 ? YString() : text.Mid(2, n - 2);
  }
  return text;
}

void YAlgorithmTapWeights::ReadWeights(const YString& rest) {
  double values[kMaxWeights];
  const int32_t n = ReadNumberList(rest, values, kMaxWeights);
  Weights.SetCapacity(n);
  Weights.count = 0;
  for (int32_t i = 0; i < n; ++i) {
    // A new list replaces the old one. An entry of 250 is stored as 100.
    Weights.Add(std::clamp(static_cast<float>(values[i]), -100.0f, 100.0f));
  }
}

void YAlgorithmTapWeights::Prepare(YAlgorithmCounts& counts, int32_t children) const {
  // Matches the one input gain per child that the weighted branch of Update takes for a channel.
  if (InputGainWeights) counts.inputGains += children;
}

// Picks the tap weights of one channel and the factor that brings their summed power to 1. It asks
// the children for their power gain, so the callers update the children first.
void YAlgorithmTapWeights::Update(int32_t channel, YAlgorithmChannelState& state,
                                  YAlgorithmProcessor* const* children, int32_t count,
                                  bool weightedKind) {
  weighted = weightedKind;
  Norm.Ensure(channel);
  double power = 0.0;
  if (!weighted) {
    for (int32_t i = 0; i < count; ++i) power += children[i]->GetPowerGain();
  } else {
    // Rows are count entries wide, so another child count shifts every row and the old weights are
    // dropped. Each channel then needs its own Update again.
    if (childCount != count) {
      childCount = count;
      ChannelWeights.count = 0;
    }
    EnsureScratch(ChannelWeights, (channel + 1) * count);
    float* w = ChannelWeights.data + channel * count;
    for (int32_t i = 0; i < count; ++i) {
      // Input gains come before the given list, and random weights fill what the list leaves open:
      // two given weights and three children make the third weight random.
      if (InputGainWeights) {
        w[i] = state.TakeInputGain();
      } else if (i < Weights.count) {
        w[i] = Weights[i];
      } else {
        w[i] = RandomWeight(state);
      }
      power += static_cast<double>(w[i]) * w[i] * children[i]->GetPowerGain();
    }
  }
  // Four unweighted children with a power gain of 1 each give 1 / sqrt(4) = 0.5. The floor limits
  // the factor to 10000 when the taps have next to no power.
  Norm[channel] = static_cast<float>(1.0 / std::max(std::sqrt(power), 1e-4));
}

// ---- YAlgorithmTapContainer ----

void YAlgorithmTapContainer::SetParameters(YString text) {
  const YString rest = taps.ReadFlag(text);
  // Unweighted containers drop whatever follows the flag.
  if (weighted) taps.ReadWeights(rest);
}

void YAlgorithmTapContainer::Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) {
  YAlgorithmSerial::Prepare(settings, counts);
  taps.Prepare(counts, children.count);
}

int32_t YAlgorithmTapContainer::GetLatency(int32_t channel) {
  const int32_t sum = YAlgorithmSerial::GetLatency(channel);
  if (!parallel) return sum;
  // Parallel children do not add up, so their mean is reported: 100 and 300 samples give 200, but
  // 400 in series.
  return children.count > 0 ? sum / children.count : 0;
}

void YAlgorithmTapContainer::Update(int32_t channel, YAlgorithmChannelState& state) {
  YAlgorithmSerial::Update(channel, state);
  // Follows the serial Update, because the norm depends on the children's power gains.
  taps.Update(channel, state, children.data, children.count, weighted);
  EnsureChunks(scratch, channel, taps0, sums);
  inputs.Ensure(channel);
}

// Sums the children's outputs, each with its weight, and scales the sum by the channel's norm.
// Update must have run for the channel, as Norm is read without a check.
void YAlgorithmTapContainer::ProcessChannel(int32_t channel, const float* in, float* out,
                                            int32_t samples) {
  if (children.count == 0) {
    CopyBlock(in, out, samples);
    return;
  }
  alignas(32) float t[kAlgorithmChunk];
  alignas(32) float s[kAlgorithmChunk];
  const float norm = taps.Norm[channel];
  for (int32_t done = 0; done < samples;) {
    const int32_t k = std::min(kAlgorithmChunk, samples - done);
    Zero(s, k);
    for (int32_t i = 0; i < children.count; ++i) {
      // In series, each child after the first reads the block its predecessor left in t and
      // overwrites it; in parallel, they all read the input.
      const float* source = parallel || i == 0 ? in + done : t;
      children[i]->ProcessChannel(channel, source, t, k);
      YVectorKernels::MultiplyAdd(s, t, k, taps.Weight(channel, i));
    }
    // Writing out after the last child keeps the input intact for parallel children when both are
    // one buffer.
    ScaleFloats(out + done, s, k, norm);
    done += k;
  }
}

void YAlgorithmTapContainer::ProcessChannels(const float* const* ins, float* const* outs,
                                             int32_t samples, int32_t channels) {
  if (!AllChannels) {
    ProcessChannelsPerChannel(ins, outs, samples, channels);
    return;
  }
  if (children.count == 0) {
    for (int32_t c = 0; c < channels; ++c) CopyBlock(ins[c], outs[c], samples);
    return;
  }
  for (int32_t done = 0; done < samples;) {
    const int32_t k = std::min(kAlgorithmChunk, samples - done);
    for (int32_t c = 0; c < channels; ++c) {
      // The children take no offset, so the pointers themselves are moved on to the current chunk.
      inputs[c] = ins[c] + done;
      Zero(sums[c], k);
    }
    for (int32_t i = 0; i < children.count; ++i) {
      // taps0 is source and destination at once for the later children of a series.
      const float* const* sources = parallel || i == 0 ? &inputs[0] : &taps0[0];
      children[i]->ProcessChannels(sources, &taps0[0], k, channels);
      for (int32_t c = 0; c < channels; ++c) {
        YVectorKernels::MultiplyAdd(sums[c], taps0[c], k, taps.Weight(c, i));
      }
    }
    for (int32_t c = 0; c < channels; ++c) ScaleFloats(outs[c] + done, sums[c], k, taps.Norm[c]);
    done += k;
  }
}

// ---- YAlgorithmNestedComb ----

void YAlgorithmNestedComb::SetParameters(YString text) {
  ParametersGiven = true;
  Gain = ReadGainParameter(text, GainNonZero);
  const YString rest = TextAfterSeparator(text);
  // A text without a delay part leaves DelayTime and FixedDelay as they were.
  if (!rest.IsEmpty()) DelayTime = ReadDelayTime(rest, FixedDelay);
}

void YAlgorithmNestedComb::Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) {
  // A fixed delay is worked out in UpdateRing, so no drawn delay is reserved for it.
  if (!FixedDelay) counts.delays += 1;
  if (ParametersGiven && !GainNonZero) counts.inputGains += 1;
  YAlgorithmSerial::Prepare(settings, counts);
}

void YAlgorithmNestedComb::Reset() {
  for (int32_t c = 0; c < rings.GetCount(); ++c) {
    if (YDelayRing* ring = rings.Get(c)) ring->Reset();
  }
  ResetChildren();
}

int32_t YAlgorithmNestedComb::GetLatency(int32_t channel) {
  // This is the full loop length, which Update also uses for the decay: a ring of 900 samples and
  // children of 100 decay as 1000.
  return RingLength(channel) + YAlgorithmSerial::GetLatency(channel);
}

// Sizes the ring, the coefficient arrays and the two chunks of a channel. The nested allpass
// shares it, and the callers fill in the coefficients afterwards.
void YAlgorithmNestedComb::UpdateRing(int32_t channel, YAlgorithmChannelState& state) {
  const int32_t length = FixedDelay ? FixedDelayLength(DelayTime, state) : state.TakeDelay();
  rings.Ensure(channel).SetLength(length);
  Feedback.Ensure(channel);
  OutputGain.Ensure(channel);
  EnsureChunks(scratch, channel, blocksA, blocksB);
}

void YAlgorithmNestedComb::Update(int32_t channel, YAlgorithmChannelState& state) {
  YAlgorithmSerial::Update(channel, state);
  UpdateRing(channel, state);
  // Comes last because GetLatency needs both the updated children and the new ring length.
  CombCoefficients(GetLatency(channel), state, ParametersGiven, GainNonZero, Gain,
                   peakNormalised, Feedback[channel], OutputGain[channel]);
}

// Sends the delayed block in A through the children as the wiring asks. Finish expects the signal
// for the feedback in A with kSummed and kAllpass, and in B with kFeedback and kFirst, where A is
// what will be heard. RunChildrenJoint must follow the same rules.
void YAlgorithmNestedComb::RunChildren(int32_t channel, float* a, float* b, int32_t k) {
  const int32_t n = children.count;
  switch (wiring) {
    case Wiring::kSummed:
    case Wiring::kAllpass:
      for (int32_t i = 0; i < n; ++i) children[i]->ProcessChannel(channel, a, a, k);
      return;
    case Wiring::kFeedback:
      // Without children B would hold stale samples, so the delayed block goes back unchanged.
      if (n == 0) CopyFloats(b, a, k);
      for (int32_t i = 0; i < n; ++i) children[i]->ProcessChannel(channel, i == 0 ? a : b, b, k);
      return;
    case Wiring::kFirst:
      // The first child works in place and is therefore heard; the others shape only the feedback
      // in B.
      if (n > 0) children[0]->ProcessChannel(channel, a, a, k);
      // With one child, its output is both heard and fed back.
      if (n < 2) CopyFloats(b, a, k);
      for (int32_t i = 1; i < n; ++i) children[i]->ProcessChannel(channel, i == 1 ? a : b, b, k);
      return;
  }
}

void YAlgorithmNestedComb::RunChildrenJoint(int32_t k, int32_t channels) {
  const int32_t n = children.count;
  float* const* a = &blocksA[0];
  float* const* b = &blocksB[0];
  const auto copy = [&] {
    for (int32_t c = 0; c < channels; ++c) CopyFloats(b[c], a[c], k);
  };
  switch (wiring) {
    case Wiring::kSummed:
    case Wiring::kAllpass:
      for (int32_t i = 0; i < n; ++i) children[i]->ProcessChannels(a, a, k, channels);
      return;
    case Wiring::kFeedback:
      if (n == 0) copy();
      for (int32_t i = 0; i < n; ++i) children[i]->ProcessChannels(i == 0 ? a : b, b, k, channels);
      return;
    case Wiring::kFirst:
      if (n > 0) children[0]->ProcessChannels(a, a, k, channels);
      if (n < 2) copy();
      for (int32_t i = 1; i < n; ++i) children[i]->ProcessChannels(i == 1 ? a : b, b, k, channels);
      return;
  }
}

// Closes the loop for one chunk: mixes in the input, writes the ring and produces the output.
void YAlgorithmNestedComb::Finish(int32_t channel, const float* in, float* out, float* a,
                                  float* b, int32_t k) {
  const float g = Feedback[channel];
  const float o = OutputGain[channel];
  YDelayRing& ring = *rings.Get(channel);
  switch (wiring) {
    case Wiring::kFeedback:
    case Wiring::kFirst:
      // The output comes from A, so the input is first heard after a pass through the ring.
      for (int32_t i = 0; i < k; ++i) b[i] = b[i] * g + in[i];
      ring.WriteBlock(b, k);
      ScaleFloats(out, a, k, o);
      return;
    case Wiring::kSummed:
      // The output is taken after the input is added, so the input is heard at once.
      for (int32_t i = 0; i < k; ++i) a[i] = a[i] * g + in[i];
      ring.WriteBlock(a, k);
      ScaleFloats(out, a, k, o);
      return;
    case Wiring::kAllpass:
      // With g = 0.5, an input of 1 and a = 0 give b = 1 and out = 0.5; no input and a = 1 give b
      // = -0.5 and out = 0.75. OutputGain plays no part here.
      for (int32_t i = 0; i < k; ++i) b[i] = in[i] - g * a[i];
      for (int32_t i = 0; i < k; ++i) out[i] = g * b[i] + a[i];
      ring.WriteBlock(b, k);
      return;
  }
}

void YAlgorithmNestedComb::ProcessChannel(int32_t channel, const float* in, float* out,
                                          int32_t samples) {
  const int32_t length = RingLength(channel);
  if (length < 1 || channel >= Feedback.GetCount()) {
    CopyBlock(in, out, samples);
    return;
  }
  float* a = ChunkA(channel);
  float* b = ChunkB(channel);
  YDelayRing& ring = *rings.Get(channel);
  for (int32_t done = 0; done < samples;) {
    // The ring length bounds the chunk, as the ring is read before this chunk is written. A ring
    // of 10 samples splits 25 into 10, 10 and 5 if kAlgorithmChunk is at least 10.
    const int32_t k = std::min({length, kAlgorithmChunk, samples - done});
    ring.ReadBlock(a, k);
    RunChildren(channel, a, b, k);
    Finish(channel, in + done, out + done, a, b, k);
    done += k;
  }
}

// The shortest ring sets the chunk for all channels. A result of 0 makes the callers skip the loop
// for the whole set.
int32_t YAlgorithmNestedComb::JointChunk(int32_t channels) const {
  int32_t k = kAlgorithmChunk;
  for (int32_t c = 0; c < channels; ++c) k = std::min(k, RingLength(c));
  return std::max(k, 0);
}

void YAlgorithmNestedComb::ProcessChannels(const float* const* ins, float* const* outs,
                                           int32_t samples, int32_t channels) {
  if (!AllChannels) {
    ProcessChannelsPerChannel(ins, outs, samples, channels);
    return;
  }
  const int32_t chunk = JointChunk(channels);
  if (chunk < 1 || channels > blocksA.GetCount()) {
    for (int32_t c = 0; c < channels; ++c) CopyBlock(ins[c], outs[c], samples);
    return;
  }
  for (int32_t done = 0; done < samples;) {
    const int32_t k = std::min(chunk, samples - done);
    for (int32_t c = 0; c < channels; ++c) rings.Get(c)->ReadBlock(blocksA[c], k);
    RunChildrenJoint(k, channels);
    for (int32_t c = 0; c < channels; ++c) {
      Finish(c, ins[c] + done, outs[c] + done, blocksA[c], blocksB[c], k);
    }
    done += k;
  }
}

// ---- YAlgorithmNestedAllpass ----

void YAlgorithmNestedAllpass::SetParameters(YString text) {
  Gain = ReadGainParameter(text, GainNonZero);
  const YString rest = TextAfterSeparator(text);
  if (!rest.IsEmpty()) DelayTime = ReadDelayTime(rest, FixedDelay);
}

void YAlgorithmNestedAllpass::Prepare(const YAlgorithmSettings& settings,
                                      YAlgorithmCounts& counts) {
  if (!FixedDelay) counts.delays += 1;
  // GainNonZero alone decides here, while the comb also asks whether parameters were given.
  if (!GainNonZero) counts.inputGains += 1;
  YAlgorithmSerial::Prepare(settings, counts);
}

// The output contains g times the input of the same sample, so no delay is reported to the
// enclosing container.
int32_t YAlgorithmNestedAllpass::GetLatency(int32_t) { return 0; }

void YAlgorithmNestedAllpass::Update(int32_t channel, YAlgorithmChannelState& state) {
  YAlgorithmSerial::Update(channel, state);
  UpdateRing(channel, state);
  // Takes the ring's length because GetLatency is 0 here. OutputGain is left alone, since the
  // kAllpass case does not read it.
  Feedback[channel] = AllpassCoefficient(RingLength(channel), state, GainNonZero, Gain);
}

// ---- YAlgorithmFeedbackTaps ----

void YAlgorithmFeedbackTaps::SetParameters(YString text) {
  const YString rest = taps.ReadFlag(text);
  // A bare "c" leaves no text, so the comb's parameters do not count as given.
  if (!rest.IsEmpty()) YAlgorithmNestedComb::SetParameters(rest);
  taps.ReadWeights(rest);
}

void YAlgorithmFeedbackTaps::Prepare(const YAlgorithmSettings& settings,
                                     YAlgorithmCounts& counts) {
  YAlgorithmNestedComb::Prepare(settings, counts);
  taps.Prepare(counts, children.count);
}

void YAlgorithmFeedbackTaps::Update(int32_t channel, YAlgorithmChannelState& state) {
  YAlgorithmNestedComb::Update(channel, state);
  // The weights are drawn after the comb's delay, signs and gain; a different order would hand out
  // other values from state.
  taps.Update(channel, state, children.data, children.count, true);
}

// Runs the children in a chain over A and sums their weighted outputs into s. A ends up with the
// last child's output, which CloseLoop feeds back.
void YAlgorithmFeedbackTaps::Taps(int32_t channel, float* a, float* s, int32_t k) {
  const int32_t m = children.count;
  for (int32_t i = 0; i < m; ++i) {
    children[i]->ProcessChannel(channel, a, a, k);
    // The first tap overwrites s, so nothing from the previous chunk remains.
    if (i == 0) {
      ScaleFloats(s, a, k, taps.Weight(channel, 0));
    } else if (i < m - 1) {
      YVectorKernels::MultiplyAdd(s, a, k, taps.Weight(channel, i));
    }
  }
}

void YAlgorithmFeedbackTaps::CloseLoop(int32_t channel, const float* in, float* out, float* a,
                                       const float* s, int32_t k) {
  const float g = Feedback[channel];
  // The ring takes the end of the chain plus the input, while the output comes from the taps
  // alone.
  for (int32_t i = 0; i < k; ++i) a[i] = a[i] * g + in[i];
  rings.Get(channel)->WriteBlock(a, k);
  ScaleFloats(out, s, k, taps.Norm[channel] * OutputGain[channel]);
}

void YAlgorithmFeedbackTaps::ProcessChannel(int32_t channel, const float* in, float* out,
                                            int32_t samples) {
  const int32_t length = RingLength(channel);
  if (children.count == 0 || length < 1 || channel >= Feedback.GetCount()) {
    // The fallback is silence here, where the other containers copy the input.
    if (samples > 0) Zero(out, samples);
    return;
  }
  float* a = ChunkA(channel);
  float* s = ChunkB(channel);
  YDelayRing& ring = *rings.Get(channel);
  for (int32_t done = 0; done < samples;) {
    const int32_t k = std::min({length, kAlgorithmChunk, samples - done});
    ring.ReadBlock(a, k);
    Taps(channel, a, s, k);
    CloseLoop(channel, in + done, out + done, a, s, k);
    done += k;
  }
}

void YAlgorithmFeedbackTaps::ProcessChannels(const float* const* ins, float* const* outs,
                                             int32_t samples, int32_t channels) {
  if (!AllChannels) {
    ProcessChannelsPerChannel(ins, outs, samples, channels);
    return;
  }
  const int32_t chunk = JointChunk(channels);
  if (children.count == 0 || chunk < 1 || channels > blocksA.GetCount()) {
    for (int32_t c = 0; c < channels; ++c) Zero(outs[c], samples);
    return;
  }
  const int32_t m = children.count;
  for (int32_t done = 0; done < samples;) {
    const int32_t k = std::min(chunk, samples - done);
    for (int32_t c = 0; c < channels; ++c) rings.Get(c)->ReadBlock(blocksA[c], k);
    // Same steps as Taps, with the channel loop inside the child loop; a change to one belongs in
    // the other.
    for (int32_t i = 0; i < m; ++i) {
      children[i]->ProcessChannels(&blocksA[0], &blocksA[0], k, channels);
      for (int32_t c = 0; c < channels; ++c) {
        if (i == 0) {
          ScaleFloats(blocksB[c], blocksA[c], k, taps.Weight(c, 0));
        } else if (i < m - 1) {
          YVectorKernels::MultiplyAdd(blocksB[c], blocksA[c], k, taps.Weight(c, i));
        }
      }
    }
    for (int32_t c = 0; c < channels; ++c) {
      CloseLoop(c, ins[c] + done, outs[c] + done, blocksA[c], blocksB[c], k);
    }
    done += k;
  }
}

// ---- YAlgorithmMul ----

void YAlgorithmMul::SetParameters(YString text) {
  Amount = std::clamp(static_cast<float>(ReadNumber(text)), 0.0f, 1.0f);
}

void YAlgorithmMul::Update(int32_t channel, YAlgorithmChannelState& state) {
  YAlgorithmSerial::Update(channel, state);
  EnsureScratch(scratch, (channel + 1) * kAlgorithmChunk);
  blocks.Ensure(channel);
  inputs.Ensure(channel);
  // All pointers are set again, as the scratch may have moved while growing for a higher channel.
  for (int32_t c = 0; c <= channel; ++c) blocks[c] = scratch.data + c * kAlgorithmChunk;
}

namespace {

// out = (t a + (1 - a)) x in.
void Modulate(const float* t, const float* in, float* out, int32_t k, float a) {
  // With a = 0.25 and t = 0.5 the factor is 0.125 + 0.75 = 0.875. At a = 0 the input passes
  // unchanged, at a = 1 it is multiplied by t alone.
  const float dry = 1.0f - a;
  for (int32_t i = 0; i < k; ++i) out[i] = (t[i] * a + dry) * in[i];
}

}  // namespace

void YAlgorithmMul::ProcessChannel(int32_t channel, const float* in, float* out,
                                   int32_t samples) {
  alignas(32) float t[kAlgorithmChunk];
  for (int32_t done = 0; done < samples;) {
    const int32_t k = std::min(kAlgorithmChunk, samples - done);
    // The chain writes to t, because Modulate still needs the untouched input.
    RunChain(channel, in + done, t, k);
    Modulate(t, in + done, out + done, k, Amount);
    done += k;
  }
}

void YAlgorithmMul::ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                                    int32_t channels) {
  // Too few blocks also lead to the single-channel path, which keeps its chunk on the stack and
  // does not use the shared ones.
  if (!AllChannels || channels > blocks.GetCount()) {
    ProcessChannelsPerChannel(ins, outs, samples, channels);
    return;
  }
  for (int32_t done = 0; done < samples;) {
    const int32_t k = std::min(kAlgorithmChunk, samples - done);
    for (int32_t c = 0; c < channels; ++c) inputs[c] = ins[c] + done;
    RunChainChannels(&inputs[0], &blocks[0], k, channels);
    for (int32_t c = 0; c < channels; ++c) Modulate(blocks[c], inputs[c], outs[c] + done, k, Amount);
    done += k;
  }
}
