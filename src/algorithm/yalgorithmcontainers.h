#pragma once
// Containers that mix their children's outputs or put them inside a feedback loop.
//
// Tap containers: "serialtap" ("st") and "serialtapw" ("stw") chain their children and sum
// every child's output along the chain; "parallel" ("p") and "parallelw" ("pw") feed every
// child the same input and sum the outputs. The plain kinds weight every tap by 1, the "w"
// kinds by given, listed or random weights; each sum is divided by the root of the taps'
// summed power.
//
// Nested kinds: combs and an all-pass whose loop runs the children on the delayed value
// ("combn", "combnb", "combni", their peak-normalised "x" forms, "allpassn"), and
// "serialtapfb" ("stfb"), a nested comb whose output is the weighted sum of its children's
// outputs inside the loop.
//
// "mul" runs its children as a chain and multiplies the input by the result.
#include <cstdint>

#include "algorithm/yalgorithmdelay.h"
#include "algorithm/yalgorithmprocessor.h"

// The weights of a tap container: the parameter text's "c" flag and weight list, and per
// channel the weights and the normalisation drawn in Update.
struct YAlgorithmTapWeights {
  // Weights above this many children are not read from the text.
  static constexpr int32_t kMaxWeights = 256;

  // Strips a leading "c" flag ("c" alone or followed by ";") and returns the rest.
  YString ReadFlag(const YString& text);
  // The rest as a list of weights, each clamped to [-100, 100].
  void ReadWeights(const YString& rest);
  void Prepare(YAlgorithmCounts& counts, int32_t children) const;
  // Norm[channel] for children of the given power gains, with unit weights or (weighted) the
  // weights taken from the input gains, the list or random draws.
  void Update(int32_t channel, YAlgorithmChannelState& state, YAlgorithmProcessor* const* children,
              int32_t count, bool weighted);
  float Weight(int32_t channel, int32_t child) const {
    return weighted ? ChannelWeights[channel * childCount + child] : 1.0f;
  }

  bool InputGainWeights = false;
  YFloatArray Weights;
  YChannelArray<float> Norm;
  // channel x children entries.
  YFloatArray ChannelWeights;
  int32_t childCount = 0;
  bool weighted = false;
};

class YAlgorithmTapContainer : public YAlgorithmSerial {
 public:
  void SetParameters(YString text) override;
  void Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) override;
  int32_t GetLatency(int32_t channel) override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  YAlgorithmTapWeights taps;

 protected:
  YAlgorithmTapContainer(bool newParallel, bool newWeighted)
      : parallel(newParallel), weighted(newWeighted) {}

 private:
  const bool parallel;
  const bool weighted;
  // Two chunks per channel (child output, sum) and the pointers of the joint path.
  YFloatArray scratch;
  YChannelArray<float*> taps0;
  YChannelArray<float*> sums;
  YChannelArray<const float*> inputs;
};

class YAlgorithmSerialTap : public YAlgorithmTapContainer {
 public:
  YAlgorithmSerialTap() : YAlgorithmTapContainer(false, false) {}
};
class YAlgorithmSerialTapW : public YAlgorithmTapContainer {
 public:
  YAlgorithmSerialTapW() : YAlgorithmTapContainer(false, true) {}
};
class YAlgorithmParallel : public YAlgorithmTapContainer {
 public:
  YAlgorithmParallel() : YAlgorithmTapContainer(true, false) {}
};
class YAlgorithmParallelW : public YAlgorithmTapContainer {
 public:
  YAlgorithmParallelW() : YAlgorithmTapContainer(true, true) {}
};

class YAlgorithmNestedComb : public YAlgorithmSerial {
 public:
  // Where the children sit in the loop.
  enum class Wiring {
    kFeedback,  // on the fed-back value only
    kSummed,    // on the delayed value, before output and feedback
    kFirst,     // the first on the delayed value, the others on the fed-back value
    kAllpass,   // on the delayed value of an all-pass
  };

  // "gain;delay ms", as the combs read it.
  void SetParameters(YString text) override;
  void Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) override;
  void Reset() override;
  int32_t GetLatency(int32_t channel) override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  int32_t RingLength(int32_t channel) const {
    const YDelayRing* ring = rings.Get(channel);
    return ring != nullptr ? ring->Length : 0;
  }

  bool FixedDelay = false;
  float DelayTime = -1.0f;
  bool ParametersGiven = false;
  bool GainNonZero = false;
  float Gain = 0.0f;
  // The all-pass keeps its coefficient in Feedback.
  YChannelArray<float> Feedback;
  YChannelArray<float> OutputGain;
  YChannelObjects<YDelayRing> rings;

 protected:
  YAlgorithmNestedComb(Wiring newWiring, bool newPeakNormalised)
      : wiring(newWiring), peakNormalised(newPeakNormalised) {}
  // The ring length from the delay rule and the scratch of the channel; set-up.
  void UpdateRing(int32_t channel, YAlgorithmChannelState& state);
  // The chunk length of the joint path: at most a chunk and every channel's ring.
  int32_t JointChunk(int32_t channels) const;
  float* ChunkA(int32_t channel) { return scratch.data + channel * 2 * kAlgorithmChunk; }
  float* ChunkB(int32_t channel) { return ChunkA(channel) + kAlgorithmChunk; }

  YFloatArray scratch;
  YChannelArray<float*> blocksA;
  YChannelArray<float*> blocksB;

 private:
  // The children on one channel's chunk A (into B where the wiring says so).
  void RunChildren(int32_t channel, float* a, float* b, int32_t k);
  void RunChildrenJoint(int32_t k, int32_t channels);
  // The loop's arithmetic after the children: ring write and output.
  void Finish(int32_t channel, const float* in, float* out, float* a, float* b, int32_t k);

  const Wiring wiring;
  const bool peakNormalised;
};

#define Y_NESTED_KIND(Name, wiring, peak)                                  \
  class Name : public YAlgorithmNestedComb {                             \
   public:                                                               \
    Name() : YAlgorithmNestedComb(YAlgorithmNestedComb::Wiring::wiring, peak) {} \
  };
Y_NESTED_KIND(YAlgorithmCombN, kFeedback, false)
Y_NESTED_KIND(YAlgorithmXCombN, kFeedback, true)
Y_NESTED_KIND(YAlgorithmCombNB, kSummed, false)
Y_NESTED_KIND(YAlgorithmXCombNB, kSummed, true)
Y_NESTED_KIND(YAlgorithmCombNI, kFirst, false)
Y_NESTED_KIND(YAlgorithmXCombNI, kFirst, true)
#undef Y_NESTED_KIND

class YAlgorithmNestedAllpass : public YAlgorithmNestedComb {
 public:
  YAlgorithmNestedAllpass() : YAlgorithmNestedComb(Wiring::kAllpass, false) {}
  // "coefficient;delay ms", as the all-pass reads it.
  void SetParameters(YString text) override;
  void Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) override;
  int32_t GetLatency(int32_t channel) override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
};

class YAlgorithmFeedbackTaps : public YAlgorithmNestedComb {
 public:
  YAlgorithmFeedbackTaps() : YAlgorithmNestedComb(Wiring::kFeedback, false) {}
  // ["c;"] "gain;delay ms;weights...": the whole list after the flag is also the weights.
  void SetParameters(YString text) override;
  void Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  YAlgorithmTapWeights taps;

 private:
  // Runs the children on A (the last of two or more untapped) and sums the taps into S.
  void Taps(int32_t channel, float* a, float* s, int32_t k);
  void CloseLoop(int32_t channel, const float* in, float* out, float* a, const float* s,
                int32_t k);
};

class YAlgorithmMul : public YAlgorithmSerial {
 public:
  // The amount, 0 to 1.
  void SetParameters(YString text) override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  float Amount = 1.0f;

 private:
  YFloatArray scratch;
  YChannelArray<float*> blocks;
  YChannelArray<const float*> inputs;
};
