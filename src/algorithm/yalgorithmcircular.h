#pragma once
// Circular networks: "circularcomb" ("cc"), "xcircularcomb" ("xc") and "circularallpass"
// ("ca"). A ring of n = children / 2 feedback stages: each stage reads its delay line, runs
// its loop child on the delayed signal, adds its part to the output and passes the signal
// through its transfer child into the next stage's line; the last stage feeds the first.
#include <cstdint>
#include <memory>
#include <vector>

#include "algorithm/yalgorithmdelay.h"

class YAlgorithmCircularComb : public YAlgorithmSerial {
 public:
  enum class Kind { kPower, kPeak, kAllpass };

  struct ChannelStages {
    std::vector<std::unique_ptr<YDelayRing>> lines;
    YFloatArray InputGains;
    YFloatArray OutputGains;
    YFloatArray FeedbackGains;
    // A, B and X: a chunk each.
    YFloatArray Work;
  };

  YAlgorithmCircularComb() = default;
  void Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) override;
  void Reset() override;
  int32_t GetLatency(int32_t channel) override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  int32_t StageCount() const { return children.count / 2; }

  YChannelObjects<ChannelStages> Stages;
  YChannelArray<int32_t> BlockLimit;
  int32_t JointBlockLimit = 0;

 protected:
  explicit YAlgorithmCircularComb(Kind newKind) : kind(newKind) {}

 private:
  bool Ready(int32_t channel) const;
  // Steps 1 to 3 of stage i: the delayed block into A, the comb's feedback, the previous
  // stage's transfer output into this stage's line.
  void EnterStage(ChannelStages& st, int32_t i, const float* in, int32_t m);
  // Step 5: the stage's part of the output.
  void LeaveStage(ChannelStages& st, int32_t i, const float* in, int32_t m);

  const Kind kind = Kind::kPower;
  YChannelArray<float*> blocksA;
  YChannelArray<float*> blocksX;
};

class YAlgorithmCircularCombX : public YAlgorithmCircularComb {
 public:
  YAlgorithmCircularCombX() : YAlgorithmCircularComb(Kind::kPeak) {}
};

class YAlgorithmCircularAllpass : public YAlgorithmCircularComb {
 public:
  YAlgorithmCircularAllpass() : YAlgorithmCircularComb(Kind::kAllpass) {}
};
