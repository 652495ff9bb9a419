#pragma once
// "reverbp" ("rp", four-line units) and "reverbpd" ("rpd", dense units): the reverb ring with
// line processors. Child l runs on line l = 4 x unit + line of the ring each time that line's
// block is handed on, after the damping shelves. A child that needs all channels at once
// puts the whole ring into joint mode, in which every channel shares one segment fill.
#include <cstdint>

#include "algorithm/yalgorithmreverb.h"

class YAlgorithmReverbP : public YAlgorithmReverb {
 public:
  YAlgorithmReverbP() : YAlgorithmReverb(false) {}
  ~YAlgorithmReverbP() override;

  bool AddSubprocessor(YAlgorithmProcessor* child) override;
  void Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) override;
  void Reset() override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;
  void ProcessLine(int32_t channel, int32_t line, float* block, int32_t samples) override;
  void ProcessLineChannels(int32_t line, float* const* blocks, int32_t samples,
                           int32_t channels) override;

  int32_t GetLineProcessorCount() const { return lineProcessors.GetCount(); }
  YAlgorithmProcessor* GetLineProcessor(int32_t line) const { return lineProcessors[line]; }

 protected:
  explicit YAlgorithmReverbP(bool newDenseUnits) : YAlgorithmReverb(newDenseUnits) {}

 private:
  YArray<YAlgorithmProcessor*> lineProcessors;
  // Input copies of in-place joint blocks, a chunk per channel, and the pass's pointers.
  YFloatArray copies;
  YChannelArray<const float*> inputs;
  YChannelArray<float*> outputs;
};

class YAlgorithmReverbPD : public YAlgorithmReverbP {
 public:
  YAlgorithmReverbPD() : YAlgorithmReverbP(true) {}
};
