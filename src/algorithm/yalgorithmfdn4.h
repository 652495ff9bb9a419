#pragma once
// Feedback delay networks of four lines per channel: "fdn4" and "xfdn4" mix the lines
// through a sparse orthogonal matrix (scale 1/sqrt 2), "fdn4d" and "xfdn4d" through a dense
// one (scale 1/2); the "x" kinds normalise the output gains by 1 - g instead of by power.
// Each line k is attenuated by g_k = 0.001^(L_k / (rate x Length)), so the network decays by
// 60 dB in the settings' Length. The reverb kinds drive arrays of these networks through
// ReadAndMix and WriteBack.
#include <cstdint>

#include "algorithm/yalgorithmdelay.h"

struct alignas(32) YFourFloats {
  float v[4];
};

struct YFourRings {
  YDelayRing line[4];
};

class YAlgorithmFDN4 : public YAlgorithmProcessor {
 public:
  // Chunks are never longer than this.
  static constexpr int32_t kMaxBlock = 1024;

  YAlgorithmFDN4() = default;

  void Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) override;
  void Reset() override;
  int32_t GetLatency(int32_t channel) override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;
  // Turns the four blocks of delayed line values, in place, into the values to write back.
  virtual void ApplyMatrix(int32_t channel, const float* in, float* line0, float* line1,
                           float* line2, float* line3, int32_t samples);

  // Reads samples delayed values of each line into the blocks, writes (or adds) the output
  // mix to out and turns the blocks into the values to write. samples <= every line length.
  void ReadAndMix(int32_t channel, const float* in, float* out, float* line0, float* line1,
                  float* line2, float* line3, int32_t samples, bool add);
  // Writes the blocks into the lines.
  void WriteBack(int32_t channel, const float* line0, const float* line1, const float* line2,
                 const float* line3, int32_t samples);

  YChannelObjects<YFourRings> lines;
  YChannelArray<int32_t> BlockLimit;
  YChannelArray<YFourFloats> InputGains;
  YChannelArray<YFourFloats> OutputGains;
  YChannelArray<YFourFloats> LineGains;

 protected:
  YAlgorithmFDN4(float newScale, bool newPeakNormalised)
      : scale(newScale), peakNormalised(newPeakNormalised) {}
  // The dense mix, shared by the two dense kinds.
  void ApplyDenseMatrix(int32_t channel, const float* in, float* line0, float* line1,
                        float* line2, float* line3, int32_t samples) const;

 private:
  const float scale = 0.70710677f;
  const bool peakNormalised = false;
};

class YAlgorithmFDN4D : public YAlgorithmFDN4 {
 public:
  YAlgorithmFDN4D() : YAlgorithmFDN4(0.5f, false) {}
  void ApplyMatrix(int32_t channel, const float* in, float* line0, float* line1, float* line2,
                   float* line3, int32_t samples) override;
};

class YAlgorithmXFDN4 : public YAlgorithmFDN4 {
 public:
  YAlgorithmXFDN4() : YAlgorithmFDN4(0.70710677f, true) {}
};

class YAlgorithmXFDN4D : public YAlgorithmFDN4 {
 public:
  YAlgorithmXFDN4D() : YAlgorithmFDN4(0.5f, true) {}
  void ApplyMatrix(int32_t channel, const float* in, float* line0, float* line1, float* line2,
                   float* line3, int32_t samples) override;
};

// 1 / sqrt(s) in single precision, refined by one Newton step.
float InverseSquareRoot(float s);
