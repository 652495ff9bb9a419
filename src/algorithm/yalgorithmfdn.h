#pragma once
// "fdn" and "xfdn": feedback delay networks of 1 to 256 lines per channel. Every line takes
// the input by an input gain plus a random orthogonal mix of all lines' delayed outputs, each
// attenuated by its line gain, so the network decays by 60 dB in the settings' Length; the
// output sums the delayed outputs by output gains, normalised by power ("fdn") or by 1 - g
// ("xfdn"). Child k of the item filters what is written back into line k.
#include <cstdint>
#include <memory>
#include <vector>

#include "algorithm/yalgorithmdelay.h"

class YAlgorithmFDN : public YAlgorithmSerial {
 public:
  static constexpr int32_t kMaxLines = 256;

  // The lines of one channel and their gains.
  struct ChannelLines {
    std::vector<std::unique_ptr<YDelayRing>> rings;
    YFloatArray InputGains;
    YFloatArray OutputGains;
    YFloatArray LineGains;
    // N rows of a chunk: the delayed blocks of the lines.
    YFloatArray LineScratch;
    // The input copy and the line being formed, a chunk each.
    YFloatArray Work;
  };

  YAlgorithmFDN() = default;
  // The line count: an integer, at most 256, 1 below 2.
  void SetParameters(YString text) override;
  void Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) override;
  void Reset() override;
  int32_t GetLatency(int32_t channel) override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  // Fills the n x n row-major matrix with a random orthogonal matrix drawn from the state's
  // generator: a Householder reflection or permuted plane rotations.
  static void GenerateMixingMatrix(float* matrix, int32_t n, YAlgorithmChannelState& state);

  YChannelObjects<ChannelLines> Lines;
  YChannelArray<int32_t> BlockLimit;
  int32_t JointBlockLimit = 0;
  YFloatArray MixingMatrix;
  int32_t LineCount = 4;
  bool LineCountGiven = false;

 protected:
  explicit YAlgorithmFDN(bool newPeakNormalised) : peakNormalised(newPeakNormalised) {}

 private:
  // Steps 1 to 4 of a sub-block: the delayed rows, the input copy and the output taps.
  void ReadLines(ChannelLines& lines, const float* in, float* out, int32_t m);
  // The block that goes into line k: input gain times X plus row k of the mix.
  void FormLine(const ChannelLines& lines, int32_t k, float* t, int32_t m) const;
  bool Ready(int32_t channel) const;

  const bool peakNormalised = false;
  YFloatArray matrixA;
  YFloatArray matrixB;
  YChannelArray<float*> lineBlocks;
};

class YAlgorithmXFDN : public YAlgorithmFDN {
 public:
  YAlgorithmXFDN() : YAlgorithmFDN(true) {}
};
