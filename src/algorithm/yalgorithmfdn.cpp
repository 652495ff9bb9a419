/*
 * Runs a feedback delay network: several delay lines whose outputs are summed for the listener and
 * also mixed through a matrix, joined by the input and written back. Update draws the lengths,
 * gains and matrix and must run before processing, since a channel that is not ready passes its
 * input through. Each block then reads all lines first, forms the new content line by line, sends
 * it through the child of that line if there is one, and writes it. Rings and gains belong to a
 * channel, while the matrix is shared.
 */
#include "algorithm/yalgorithmfdn.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "algorithm/yalgorithmcomb.h"
#include "algorithm/yalgorithmsettings.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/yvectorprimitives.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The smallest table prime not below n (2 for n <= 2).
int32_t PrimeAtOrAbove(int32_t n) {
  const int32_t* table = PrimeTable();
  return *std::lower_bound(table, table + kPrimeCount, std::max(n, 2));
}

// One step of a walk over 0 .. n-1 by step modulo the prime p.
int32_t NextIndex(int32_t index, int32_t step, int32_t p, int32_t n) {
  // The start index must lie below n. As p is prime and step no multiple of it, the walk meets
  // each residue once in p steps, and skipping those from n on leaves n different indices: n = 4,
  // p = 5, step 2 goes 0, 2, 1, 3 and back to 0.
  do {
    index = (index + step) % p;
  } while (index >= n);
  return index;
}

}  // namespace

// Fills the matrix row by row with an orthogonal one, so that mixing keeps the energy and the
// decay is left to the line gains. An even draw gives a reflection built from a random unit
// vector, an odd one rotations on shuffled pairs of rows and columns. n must not exceed kMaxLines,
// the size of v.
void YAlgorithmFDN::GenerateMixingMatrix(float* matrix, int32_t n, YAlgorithmChannelState& state) {
  uint64_t& random = state.Random;
  if ((YAlgorithmRandom::Step(random) & 1u) == 0) {
    alignas(32) float v[kMaxLines];
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
      v[i] = static_cast<float>(YAlgorithmRandom::Signed(random));
      sum += static_cast<double>(v[i]) * v[i];
    }
    const float r = static_cast<float>(1.0 / std::sqrt(std::max(sum, 1e-10)));
    for (int32_t i = 0; i < n; ++i) v[i] *= r;
    for (int32_t i = 0; i < n; ++i) {
      // Identity minus twice the outer product of v with itself: v = (0.6, 0.8) gives the rows
      // 0.28, -0.96 and -0.96, -0.28, each of length 1.
      for (int32_t j = 0; j < n; ++j) matrix[i * n + j] = (-2.0f * v[i]) * v[j];
      matrix[i * n + i] += 1.0f;
    }
    return;
  }
  std::fill(matrix, matrix + n * n, 0.0f);
  if (n == 1) {
    matrix[0] = 1.0f;
    return;
  }
  const int32_t p = PrimeAtOrAbove(n);
  const int32_t* table = PrimeTable();
  int32_t row = static_cast<int32_t>(YAlgorithmRandom::Step(random) % static_cast<uint32_t>(n));
  int32_t rowStep = table[YAlgorithmRandom::Step(random) % kPrimeCount];
  int32_t column = static_cast<int32_t>(YAlgorithmRandom::Step(random) % static_cast<uint32_t>(n));
  int32_t columnStep = table[YAlgorithmRandom::Step(random) % kPrimeCount];
  // A step that is a multiple of the prime would keep a walk on its start index and build a
  // rank-one matrix instead of a permutation: such a step walks by one instead.
  if (rowStep % p == 0) rowStep = 1;
  if (columnStep % p == 0) columnStep = 1;
  for (int32_t pair = 0; pair < n / 2; ++pair) {
    const int32_t r1 = row = NextIndex(row, rowStep, p, n);
    const int32_t r2 = row = NextIndex(row, rowStep, p, n);
    const int32_t c1 = column = NextIndex(column, columnStep, p, n);
    const int32_t c2 = column = NextIndex(column, columnStep, p, n);
    const uint32_t u = YAlgorithmRandom::Step(random);
    const float a = static_cast<float>(u == 0xFFFFFFFFu ? 0.0 : u * kTwoPi / 4294967295.0);
    const float s = std::sin(a);
    const float c = std::cos(a);
    // No other pair uses these two rows and columns, so this 2 x 2 rotation is all they hold.
    matrix[r1 * n + c1] = c;
    matrix[r1 * n + c2] = -s;
    matrix[r2 * n + c1] = s;
    matrix[r2 * n + c2] = c;
  }
  if (n % 2 == 1) {
    const int32_t r = NextIndex(row, rowStep, p, n);
    const int32_t k = NextIndex(column, columnStep, p, n);
    matrix[r * n + k] = 1.0f;
  }
}

void YAlgorithmFDN::SetParameters(YString text) {
  const int32_t value = ReadInteger(text, kMaxLines);
  LineCount = value < 2 ? 1 : std::min(value, kMaxLines);
  LineCountGiven = true;
}

void YAlgorithmFDN::Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) {
  YAlgorithmSerial::Prepare(settings, counts);
  if (!LineCountGiven) LineCount = std::clamp(settings.Complexity, 1, kMaxLines);
  // Update takes this many values of each kind per channel, so LineCount must not change between
  // the two calls.
  counts.inputGains += LineCount;
  counts.outputGains += LineCount;
  counts.delays += LineCount;
}

void YAlgorithmFDN::Reset() {
  ResetChildren();
  for (int32_t c = 0; c < Lines.GetCount(); ++c) {
    if (ChannelLines* lines = Lines.Get(c)) {
      // A length of 0 makes Ready fail, so the input passes through until the next Update.
      for (auto& ring : lines->rings) ring->Reset();
    }
  }
}

int32_t YAlgorithmFDN::GetLatency(int32_t channel) {
  const ChannelLines* lines = Lines.Get(channel);
  if (lines == nullptr || lines->rings.empty()) return 0;
  int64_t sum = 0;
  for (const auto& ring : lines->rings) sum += ring->Length;
  return static_cast<int32_t>(sum / static_cast<int64_t>(lines->rings.size()));
}

void YAlgorithmFDN::Update(int32_t channel, YAlgorithmChannelState& state) {
  YAlgorithmSerial::Update(channel, state);
  const int32_t n = LineCount;
  ChannelLines& lines = Lines.Ensure(channel);
  BlockLimit.Ensure(channel);
  lineBlocks.Ensure(channel);
  while (static_cast<int32_t>(lines.rings.size()) < n) {
    lines.rings.push_back(std::make_unique<YDelayRing>());
  }
  lines.rings.resize(static_cast<size_t>(n));
  for (YFloatArray* gains : {&lines.InputGains, &lines.OutputGains, &lines.LineGains}) {
    gains->count = 0;
    EnsureScratch(*gains, n);
  }
  EnsureScratch(lines.LineScratch, n * kAlgorithmChunk);
  // The first half keeps a copy of the input block, the second the line being formed.
  EnsureScratch(lines.Work, 2 * kAlgorithmChunk);
  int32_t limit = kAlgorithmChunk;
  double inputSquares = 0.0;
  double outputSquares = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    // At least 1, because a block limit of 0 would keep the processing loops from advancing.
    const int32_t length = std::max(state.TakeDelay(), 1);
    limit = std::min(limit, length);
    const float g = DecayFactor(length, state);
    lines.LineGains[i] = g;
    lines.rings[i]->SetLength(length);
    const float b = state.TakeInputGain();
    lines.InputGains[i] = b;
    const float o = state.TakeOutputGain();
    const double gd = g;
    // With g = 0.6 the output gain is scaled by 1 - 0.6 = 0.4 when normalised by peak, the inverse
    // of the sum of the decaying repeats, and otherwise by sqrt(1 - 0.36) = 0.8, the inverse root
    // of their energy.
    lines.OutputGains[i] = static_cast<float>(
        peakNormalised ? (1.0 - gd) * o : o / std::sqrt(std::max(0.01, 1.0 / (1.0 - gd * gd))));
    inputSquares += b * b;
    outputSquares += o * o;
  }
  BlockLimit[channel] = limit;
  // Four drawn gains of 1 become 0.5 each at the input, where the squares then sum to 1, and stay
  // 1 at the output, where they sum to n. outputSquares leaves out the decay factor, which
  // therefore survives the scaling.
  ScaleFloats(lines.InputGains.data, lines.InputGains.data, n,
              static_cast<float>(1.0 / std::sqrt(std::max(inputSquares, 1e-10))));
  ScaleFloats(lines.OutputGains.data, lines.OutputGains.data, n,
              static_cast<float>(std::sqrt(n / std::max(outputSquares, 1e-10))));
  if (channel == 0) {
    MixingMatrix.count = 0;
    EnsureScratch(MixingMatrix, n * n);
    // A k of 0 uses one generated matrix, 1 a product of two and 2 a product of three; products of
    // orthogonal matrices stay orthogonal.
    const uint32_t k = YAlgorithmRandom::Step(state.Random) % 3u;
    if (k == 0) {
      GenerateMixingMatrix(MixingMatrix.data, n, state);
    } else {
      EnsureScratch(matrixA, n * n);
      EnsureScratch(matrixB, n * n);
      GenerateMixingMatrix(matrixA.data, n, state);
      GenerateMixingMatrix(matrixB.data, n, state);
      YVectorKernels::MatrixMultiply(MixingMatrix.data, matrixA.data, matrixB.data, n);
      for (uint32_t more = 1; more < k; ++more) {
        CopyFloats(matrixA.data, MixingMatrix.data, n * n);
        GenerateMixingMatrix(matrixB.data, n, state);
        YVectorKernels::MatrixMultiply(MixingMatrix.data, matrixA.data, matrixB.data, n);
      }
    }
  }
  // The joint limit covers every channel updated so far instead of waiting for the channel
  // count's last one, so that a changed channel count never leaves it at 0.
  JointBlockLimit = BlockLimit[0];
  for (int32_t c = 1; c < BlockLimit.GetCount(); ++c) {
    if (Lines.Get(c) != nullptr) JointBlockLimit = std::min(JointBlockLimit, BlockLimit[c]);
  }
}

bool YAlgorithmFDN::Ready(int32_t channel) const {
  const ChannelLines* lines = Lines.Get(channel);
  // The order matters, since the later tests read through lines and rings[0]. A channel updated
  // with another line count or reset since fails here.
  return lines != nullptr && static_cast<int32_t>(lines->rings.size()) == LineCount &&
         MixingMatrix.count >= LineCount * LineCount && lines->rings[0]->Length > 0;
}

void YAlgorithmFDN::ReadLines(ChannelLines& lines, const float* in, float* out, int32_t m) {
  const int32_t n = LineCount;
  float* rows = lines.LineScratch.data;
  for (int32_t i = 0; i < n; ++i) lines.rings[i]->ReadBlock(rows + i * kAlgorithmChunk, m);
  // Saved before out is written, because in and out may be the same buffer.
  CopyFloats(lines.Work.data, in, m);
  ScaleFloats(out, rows, m, lines.OutputGains[0]);
  for (int32_t i = 1; i < n; ++i) {
    YVectorKernels::MultiplyAdd(out, rows + i * kAlgorithmChunk, m, lines.OutputGains[i]);
  }
  // Attenuated only after the output was summed: the output gets the lines as read, the feedback
  // gets them with the decay.
  for (int32_t i = 0; i < n; ++i) {
    float* row = rows + i * kAlgorithmChunk;
    ScaleFloats(row, row, m, lines.LineGains[i]);
  }
}

// Sets t to the saved input times the input gain of line k, plus row k of the matrix applied to
// the attenuated rows. t must overlap neither of these sources.
void YAlgorithmFDN::FormLine(const ChannelLines& lines, int32_t k, float* t, int32_t m) const {
  const int32_t n = LineCount;
  const float* rows = lines.LineScratch.data;
  const float* mix = MixingMatrix.data + k * n;
  ScaleFloats(t, lines.Work.data, m, lines.InputGains[k]);
  for (int32_t j = 0; j < n; ++j) YVectorKernels::MultiplyAdd(t, rows + j * kAlgorithmChunk, m, mix[j]);
}

void YAlgorithmFDN::ProcessChannel(int32_t channel, const float* in, float* out,
                                   int32_t samples) {
  if (!Ready(channel)) {
    CopyBlock(in, out, samples);
    return;
  }
  ChannelLines& lines = *Lines.Get(channel);
  float* t = lines.Work.data + kAlgorithmChunk;
  const int32_t n = LineCount;
  for (int32_t done = 0; done < samples;) {
    // A block is read before it is written, so m may not exceed the shortest line: with lines of
    // 300 and 40 samples, a block above 40 would read places it has yet to write.
    const int32_t m = std::min(BlockLimit[channel], samples - done);
    ReadLines(lines, in + done, out + done, m);
    for (int32_t k = 0; k < n; ++k) {
      FormLine(lines, k, t, m);
      // The child sits inside the loop and works in place, so its effect builds up with every pass
      // through the line.
      if (k < children.count) children[k]->ProcessChannel(channel, t, t, m);
      lines.rings[k]->WriteBlock(t, m);
    }
    done += m;
  }
}

void YAlgorithmFDN::ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                                    int32_t channels) {
  if (!AllChannels) {
    ProcessChannelsPerChannel(ins, outs, samples, channels);
    return;
  }
  int32_t limit = kAlgorithmChunk;
  for (int32_t c = 0; c < channels; ++c) {
    // One channel that is not ready makes the whole group pass through; this is settled before any
    // output is written.
    if (!Ready(c) || c >= lineBlocks.GetCount()) {
      for (int32_t i = 0; i < channels; ++i) CopyBlock(ins[i], outs[i], samples);
      return;
    }
    limit = std::min(limit, BlockLimit[c]);
    lineBlocks[c] = Lines.Get(c)->Work.data + kAlgorithmChunk;
  }
  const int32_t n = LineCount;
  for (int32_t done = 0; done < samples;) {
    const int32_t m = std::min(limit, samples - done);
    for (int32_t c = 0; c < channels; ++c) ReadLines(*Lines.Get(c), ins[c] + done, outs[c] + done, m);
    for (int32_t k = 0; k < n; ++k) {
      // Line k is formed for all channels before its child runs, so that the child gets them
      // together in one call.
      for (int32_t c = 0; c < channels; ++c) FormLine(*Lines.Get(c), k, lineBlocks[c], m);
      if (k < children.count) children[k]->ProcessChannels(&lineBlocks[0], &lineBlocks[0], m, channels);
      for (int32_t c = 0; c < channels; ++c) Lines.Get(c)->rings[k]->WriteBlock(lineBlocks[c], m);
    }
    done += m;
  }
}
