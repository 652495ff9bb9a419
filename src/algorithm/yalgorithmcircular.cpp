#include "algorithm/yalgorithmcircular.h"

#include <algorithm>
#include <cmath>

#include "algorithm/yalgorithmcomb.h"
#include "algorithm/yalgorithmsettings.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/yvectorprimitives.h"

void YAlgorithmCircularComb::Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) {
  YAlgorithmSerial::Prepare(settings, counts);
  const int32_t n = StageCount();
  // Update draws one input gain, one output gain and one delay per stage and channel. Five
  // children make two stages, and the fifth stays outside the ring.
  counts.inputGains += n;
  counts.outputGains += n;
  counts.delays += n;
}

void YAlgorithmCircularComb::Reset() {
  ResetChildren();
  for (int32_t c = 0; c < Stages.GetCount(); ++c) {
    if (ChannelStages* st = Stages.Get(c)) {
      // The work blocks need no clearing, because each chunk overwrites A, B and X before reading
      // them.
      for (auto& line : st->lines) line->Reset();
    }
  }
}

int32_t YAlgorithmCircularComb::GetLatency(int32_t channel) {
  const int32_t n = StageCount();
  const ChannelStages* st = Stages.Get(channel);
  if (n < 1 || st == nullptr || static_cast<int32_t>(st->lines.size()) != n) return 0;
  int64_t sum = 0;
  // Transfer children are left out of the mean: lines of 100 and 200 samples with loop children of
  // 10 and 30 give (110 + 230) / 2 = 170.
  for (int32_t i = 0; i < n; ++i) sum += st->lines[i]->Length + children[i]->GetLatency(channel);
  return static_cast<int32_t>(sum / n);
}

void YAlgorithmCircularComb::Update(int32_t channel, YAlgorithmChannelState& state) {
  YAlgorithmSerial::Update(channel, state);
  const int32_t n = StageCount();
  if (n < 1) return;
  ChannelStages& st = Stages.Ensure(channel);
  BlockLimit.Ensure(channel);
  blocksA.Ensure(channel);
  blocksX.Ensure(channel);
  while (static_cast<int32_t>(st.lines.size()) < n) st.lines.push_back(std::make_unique<YDelayRing>());
  st.lines.resize(static_cast<size_t>(n));
  for (YFloatArray* gains : {&st.InputGains, &st.OutputGains, &st.FeedbackGains}) {
    gains->count = 0;
    EnsureScratch(*gains, n);
  }
  EnsureScratch(st.Work, 3 * kAlgorithmChunk);
  int32_t limit = kAlgorithmChunk;
  double sa = 0.0, sb = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t length = std::max(state.TakeDelay(), 1);
    // A chunk no longer than the shortest line lets each stage read its whole block before this
    // chunk's samples go in.
    limit = std::min(limit, length);
    const float g = DecayFactor(length, state);
    st.FeedbackGains[i] = g;
    st.lines[i]->SetLength(length);
    const float a = state.TakeInputGain();
    st.InputGains[i] = a;
    const float b = state.TakeOutputGain();
    const double gd = g;
    switch (kind) {
      case Kind::kPower:
        // With g = 0.6 the loop's power gain is 1 / (1 - 0.36) = 1.5625, so b is divided by 1.25.
        // With g = 1 the quotient is infinite and the gain becomes 0.
        st.OutputGains[i] = static_cast<float>(b / std::sqrt(std::max(1.0 / (1.0 - gd * gd), 0.01)));
        break;
      case Kind::kPeak:
        st.OutputGains[i] = static_cast<float>(b * (1.0 - gd));
        break;
      case Kind::kAllpass:
        st.OutputGains[i] = b;
        break;
    }
    // The sums take the gains as drawn, so the scaling below keeps the factor each kind put on its
    // output gain.
    sa += a * a;
    sb += b * b;
  }
  BlockLimit[channel] = limit;
  // Input gains 3 and 4 become 0.6 and 0.8, a unit sum of squares; the drawn output gains are
  // scaled to a sum of n. The floor avoids a division by zero when the gains are all 0.
  ScaleFloats(st.InputGains.data, st.InputGains.data, n,
              static_cast<float>(1.0 / std::sqrt(std::max(sa, 1e-10))));
  ScaleFloats(st.OutputGains.data, st.OutputGains.data, n,
              static_cast<float>(std::sqrt(n / std::max(sb, 1e-10))));
  for (int32_t c = 0; c <= channel; ++c) {
    if (ChannelStages* s = Stages.Get(c)) {
      blocksA[c] = s->Work.data;
      blocksX[c] = s->Work.data + 2 * kAlgorithmChunk;
    }
  }
  // Over every channel updated so far, so that a changed channel count never leaves it at 0.
  JointBlockLimit = BlockLimit[0];
  for (int32_t c = 1; c < BlockLimit.GetCount(); ++c) {
    if (Stages.Get(c) != nullptr) JointBlockLimit = std::min(JointBlockLimit, BlockLimit[c]);
  }
}

bool YAlgorithmCircularComb::Ready(int32_t channel) const {
  const ChannelStages* st = Stages.Get(channel);
  const int32_t n = StageCount();
  return n >= 1 && st != nullptr && static_cast<int32_t>(st->lines.size()) == n &&
         st->lines[0]->Length > 0;
}

void YAlgorithmCircularComb::EnterStage(ChannelStages& st, int32_t i, const float* in, int32_t m) {
  float* a = st.Work.data;
  const float* x = a + 2 * kAlgorithmChunk;
  st.lines[i]->ReadBlock(a, m);
  // The allpass mixes in the input after its loop child, in LeaveStage, so A stays the bare
  // delayed block here.
  if (kind != Kind::kAllpass) {
    const float g = st.FeedbackGains[i];
    const float gain = st.InputGains[i];
    for (int32_t j = 0; j < m; ++j) a[j] = g * a[j] + gain * in[j];
  }
  // X still holds the previous stage's transfer output. Stage 0 has to wait for the last stage, so
  // the process methods write its line.
  if (i > 0) st.lines[i]->WriteBlock(x, m);
}

void YAlgorithmCircularComb::LeaveStage(ChannelStages& st, int32_t i, const float* in, int32_t m) {
  float* a = st.Work.data;
  float* b = a + kAlgorithmChunk;
  const float bi = st.OutputGains[i];
  if (kind != Kind::kAllpass) {
    // Stage 0 overwrites B, which starts the chunk's sum afresh.
    if (i == 0) {
      ScaleFloats(b, a, m, bi);
    } else {
      YVectorKernels::MultiplyAdd(b, a, m, bi);
    }
    return;
  }
  const float ai = st.InputGains[i];
  const float g = st.FeedbackGains[i];
  // v goes on to the transfer child, y to the output. With g = 0.5 and bi = 1, a scaled input of 1
  // and w = 0 give v = 1, y = 0.5; no input and w = 1 give v = -0.5, y = 0.75.
  for (int32_t j = 0; j < m; ++j) {
    const float w = a[j];
    const float v = ai * in[j] - g * w;
    a[j] = v;
    const float y = (g * v + w) * bi;
    b[j] = i == 0 ? y : b[j] + y;
  }
}

void YAlgorithmCircularComb::ProcessChannel(int32_t channel, const float* in, float* out,
                                            int32_t samples) {
  if (!Ready(channel)) {
    CopyBlock(in, out, samples);
    return;
  }
  const int32_t n = StageCount();
  ChannelStages& st = *Stages.Get(channel);
  float* a = st.Work.data;
  float* b = a + kAlgorithmChunk;
  float* x = a + 2 * kAlgorithmChunk;
  for (int32_t done = 0; done < samples;) {
    const int32_t m = std::min(BlockLimit[channel], samples - done);
    for (int32_t i = 0; i < n; ++i) {
      EnterStage(st, i, in + done, m);
      children[i]->ProcessChannel(channel, a, a, m);
      LeaveStage(st, i, in + done, m);
      children[n + i]->ProcessChannel(channel, a, x, m);
    }
    st.lines[0]->WriteBlock(x, m);
    // Each stage reads the input, so out is written after the last one; in and out may therefore
    // be the same buffer.
    CopyFloats(out + done, b, m);
    done += m;
  }
}

void YAlgorithmCircularComb::ProcessChannels(const float* const* ins, float* const* outs,
                                             int32_t samples, int32_t channels) {
  if (!AllChannels) {
    ProcessChannelsPerChannel(ins, outs, samples, channels);
    return;
  }
  int32_t limit = kAlgorithmChunk;
  for (int32_t c = 0; c < channels; ++c) {
    // One channel that is not ready sends the whole set through unprocessed.
    if (!Ready(c) || c >= blocksA.GetCount()) {
      for (int32_t i = 0; i < channels; ++i) CopyBlock(ins[i], outs[i], samples);
      return;
    }
    // The children get one block size for all channels, so the shortest line among them sets it.
    limit = std::min(limit, BlockLimit[c]);
  }
  const int32_t n = StageCount();
  for (int32_t done = 0; done < samples;) {
    const int32_t m = std::min(limit, samples - done);
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t c = 0; c < channels; ++c) EnterStage(*Stages.Get(c), i, ins[c] + done, m);
      children[i]->ProcessChannels(&blocksA[0], &blocksA[0], m, channels);
      for (int32_t c = 0; c < channels; ++c) LeaveStage(*Stages.Get(c), i, ins[c] + done, m);
      children[n + i]->ProcessChannels(&blocksA[0], &blocksX[0], m, channels);
    }
    for (int32_t c = 0; c < channels; ++c) {
      ChannelStages& st = *Stages.Get(c);
      st.lines[0]->WriteBlock(blocksX[c], m);
      CopyFloats(outs[c] + done, st.Work.data + kAlgorithmChunk, m);
    }
    done += m;
  }
}
