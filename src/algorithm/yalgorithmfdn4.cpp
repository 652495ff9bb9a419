/*
 * Runs four delay lines per channel as a feedback loop, in sub-blocks no longer than the shortest
 * line. Update takes the lengths and gains from the channel state and normalises them. For each
 * sub-block, ReadAndMix reads the delayed values, taps the output and turns the values into the
 * next line input, and WriteBack then stores them. That order matters, because the mix overwrites
 * the blocks that the output tap needs. The dense kinds replace only the matrix step and its
 * scale.
 */
#include "algorithm/yalgorithmfdn4.h"

#include <algorithm>
#include <cmath>

#include "algorithm/yalgorithmcomb.h"
#include "algorithm/yalgorithmsettings.h"

// s must be above zero, since zero gives an infinite r0 and then a product that is not a number;
// both callers test for more than 1e-5 first. For s = 4, r0 is 0.5 and the step returns 0.5 x (3 -
// 1) x 0.5 = 0.5.
float InverseSquareRoot(float s) {
  // The exact single-precision root stands in for the processor's estimate, so that every
  // machine computes the same gains.
  const float r0 = 1.0f / std::sqrt(s);
  return r0 * (3.0f - s * r0 * r0) * 0.5f;
}

// Each count matches the four takes of that kind in Update, so the two must change together.
void YAlgorithmFDN4::Prepare(const YAlgorithmSettings&, YAlgorithmCounts& counts) {
  counts.inputGains += 4;
  counts.outputGains += 4;
  counts.delays += 4;
}

void YAlgorithmFDN4::Reset() {
  // Cleared in place: the Update that follows every reset sets the same lengths again at
  // unchanged settings, so a restart from silence takes no memory.
  for (int32_t c = 0; c < lines.GetCount(); ++c) {
    if (YFourRings* rings = lines.Get(c)) {
      for (YDelayRing& ring : rings->line) ring.Clear();
    }
  }
}

// The mean of the four lengths, rounded down: 100, 200, 300 and 401 give 250. The sum is 64-bit so
// that long lines cannot overflow it.
int32_t YAlgorithmFDN4::GetLatency(int32_t channel) {
  const YFourRings* rings = lines.Get(channel);
  if (rings == nullptr) return 0;
  int64_t sum = 0;
  for (const YDelayRing& ring : rings->line) sum += ring.Length;
  return static_cast<int32_t>(sum / 4);
}

void YAlgorithmFDN4::Update(int32_t channel, YAlgorithmChannelState& state) {
  YFourRings& rings = lines.Ensure(channel);
  BlockLimit.Ensure(channel);
  InputGains.Ensure(channel);
  OutputGains.Ensure(channel);
  LineGains.Ensure(channel);
  int32_t limit = kMaxBlock;
  float* b = InputGains[channel].v;
  float* o = OutputGains[channel].v;
  float* q = LineGains[channel].v;
  double raw[4];
  for (int32_t k = 0; k < 4; ++k) {
    // A length of 0 would make the block limit 0, and the loop in ProcessChannel would never
    // advance.
    const int32_t length = std::max(state.TakeDelay(), 1);
    limit = std::min(limit, length);
    const float g = DecayFactor(length, state);
    // The matrix scale is folded into the line gain, so the mixing rules need only additions and
    // subtractions.
    q[k] = g * scale;
    rings.line[k].SetLength(length);
    b[k] = state.TakeInputGain();
    raw[k] = state.TakeOutputGain();
    const double gd = g;
    // For g = 0.5 the peak rule multiplies by 0.5 and the power rule by about 0.866. The 0.01
    // floor has no effect while g is below 1; it keeps the root real if g exceeds 1.
    o[k] = static_cast<float>(peakNormalised
                                  ? raw[k] * (1.0 - gd)
                                  : raw[k] / std::sqrt(std::max(1.0 / (1.0 - gd * gd), 0.01)));
  }
  BlockLimit[channel] = limit;
  // Scales the input gains to a sum of squares of 1: four gains of 1 become 0.5 each. Gains that
  // are nearly all zero stay as they are, which avoids a huge factor.
  const float inputSquares = b[0] * b[0] + b[1] * b[1] + b[2] * b[2] + b[3] * b[3];
  if (inputSquares > 1e-5f) {
    const float r = InverseSquareRoot(inputSquares);
    for (int32_t k = 0; k < 4; ++k) b[k] *= r;
  }
  // Measured on the raw gains, so the decay normalisation already in o survives. The raw set is
  // brought to a sum of squares of 4, hence the factor 2.
  const float outputSquares = static_cast<float>(raw[0] * raw[0] + raw[1] * raw[1] +
                                                 raw[2] * raw[2] + raw[3] * raw[3]);
  if (outputSquares > 1e-5f) {
    const float r = 2.0f * InverseSquareRoot(outputSquares);
    for (int32_t k = 0; k < 4; ++k) o[k] *= r;
  }
}

namespace {

// Mixes the four weighted line values w_k = q_k d_k of every sample by rule(w, b x, d).
template <typename Rule>
void MixLines(const float* q, const float* b, const float* in, float* d0, float* d1, float* d2,
              float* d3, int32_t samples, Rule&& rule) {
  for (int32_t i = 0; i < samples; ++i) {
    const float x = in[i];
    // All four inputs of the rule are copied first, because the rule overwrites d0 to d3 one after
    // another.
    const float w[4] = {q[0] * d0[i], q[1] * d1[i], q[2] * d2[i], q[3] * d3[i]};
    const float bx[4] = {b[0] * x, b[1] * x, b[2] * x, b[3] * x};
    rule(w, bx, d0[i], d1[i], d2[i], d3[i]);
  }
}

}  // namespace

void YAlgorithmFDN4::ApplyMatrix(int32_t channel, const float* in, float* d0, float* d1,
                                 float* d2, float* d3, int32_t samples) {
  MixLines(LineGains[channel].v, InputGains[channel].v, in, d0, d1, d2, d3, samples,
           [](const float* w, const float* bx, float& e0, float& e1, float& e2, float& e3) {
             e0 = w[1] + w[2] + bx[0];
             e1 = -w[0] - w[3] + bx[1];
             e2 = w[0] - w[3] + bx[2];
             e3 = w[1] - w[2] + bx[3];
           });
}

void YAlgorithmFDN4::ApplyDenseMatrix(int32_t channel, const float* in, float* d0, float* d1,
                                      float* d2, float* d3, int32_t samples) const {
  MixLines(LineGains[channel].v, InputGains[channel].v, in, d0, d1, d2, d3, samples,
           [](const float* w, const float* bx, float& e0, float& e1, float& e2, float& e3) {
             // Each row has one plus and three minus signs, so its length is 2 and the scale must
             // be 1/2. The sign patterns keep the rows at right angles.
             e0 = w[1] - (w[0] + w[2] + w[3]) + bx[0];
             e1 = w[2] - (w[0] + w[1] + w[3]) + bx[1];
             e2 = w[3] - (w[0] + w[1] + w[2]) + bx[2];
             e3 = w[0] - (w[1] + w[2] + w[3]) + bx[3];
           });
}

void YAlgorithmFDN4D::ApplyMatrix(int32_t channel, const float* in, float* d0, float* d1,
                                  float* d2, float* d3, int32_t samples) {
  ApplyDenseMatrix(channel, in, d0, d1, d2, d3, samples);
}

void YAlgorithmXFDN4D::ApplyMatrix(int32_t channel, const float* in, float* d0, float* d1,
                                   float* d2, float* d3, int32_t samples) {
  ApplyDenseMatrix(channel, in, d0, d1, d2, d3, samples);
}

// The channel must have been through Update, as its rings are used without a test.
void YAlgorithmFDN4::ReadAndMix(int32_t channel, const float* in, float* out, float* d0,
                                float* d1, float* d2, float* d3, int32_t samples, bool add) {
  YFourRings& rings = *lines.Get(channel);
  rings.line[0].ReadBlock(d0, samples);
  rings.line[1].ReadBlock(d1, samples);
  rings.line[2].ReadBlock(d2, samples);
  rings.line[3].ReadBlock(d3, samples);
  const float* o = OutputGains[channel].v;
  if (add) {
    for (int32_t i = 0; i < samples; ++i) {
      out[i] += o[0] * d0[i] + o[1] * d1[i] + o[2] * d2[i] + o[3] * d3[i];
    }
  } else {
    for (int32_t i = 0; i < samples; ++i) {
      out[i] = o[0] * d0[i] + o[1] * d1[i] + o[2] * d2[i] + o[3] * d3[i];
    }
  }
  // The input is read only here, after out has been written, so in and out must be different
  // buffers.
  ApplyMatrix(channel, in, d0, d1, d2, d3, samples);
}

// Must follow ReadAndMix with the same sample count, so that reads and writes stay in step.
void YAlgorithmFDN4::WriteBack(int32_t channel, const float* d0, const float* d1,
                               const float* d2, const float* d3, int32_t samples) {
  YFourRings& rings = *lines.Get(channel);
  rings.line[0].WriteBlock(d0, samples);
  rings.line[1].WriteBlock(d1, samples);
  rings.line[2].WriteBlock(d2, samples);
  rings.line[3].WriteBlock(d3, samples);
}

void YAlgorithmFDN4::ProcessChannel(int32_t channel, const float* in, float* out,
                                    int32_t samples) {
  YFourRings* rings = lines.Get(channel);
  // A channel without lines passes its input through unchanged.
  if (rings == nullptr || rings->line[0].Length < 1 || channel >= BlockLimit.GetCount()) {
    CopyBlock(in, out, samples);
    return;
  }
  const int32_t limit = BlockLimit[channel];
  alignas(32) float input[kMaxBlock];
  alignas(32) float blocks[4][kMaxBlock];
  for (int32_t done = 0; done < samples;) {
    // With a limit of 300, a call for 1000 samples runs as 300, 300, 300 and 100. No sub-block
    // then needs a value that it has yet to write.
    const int32_t k = std::min(limit, samples - done);
    const float* x = in + done;
    // In-place calls need a copy of the input, because ReadAndMix writes the output before it
    // mixes the input in.
    if (x == out + done) {
      std::copy(x, x + k, input);
      x = input;
    }
    ReadAndMix(channel, x, out + done, blocks[0], blocks[1], blocks[2], blocks[3], k, false);
    WriteBack(channel, blocks[0], blocks[1], blocks[2], blocks[3], k);
    done += k;
  }
}

void YAlgorithmFDN4::ProcessChannels(const float* const* ins, float* const* outs,
                                     int32_t samples, int32_t channels) {
  ProcessChannelsPerChannel(ins, outs, samples, channels);
}
