#pragma once
// The audio side of a follower or an audio-triggered envelope: band limits of a side chain
// on every analysed channel, one level detector over the channels' combined power, the
// follower's delay line and a transient detector. Buffers are sized by Setup and by the
// first blocks of a new length; a block never takes a lock.
#include <cstdint>
#include <vector>

#include "core/yarray.h"
#include "dsp/ydelaybuffer.h"
#include "dsp/ydynamicsdetector.h"
#include "dsp/ysidechain.h"

// The algorithm library's transient shaper has a detector of the same name; this one lives in
// its own namespace so that the two never share a constructor or destructor in the linked
// library.
namespace ymodulator {

// Rises and falls of a level against its recent RMS.
class YTransientDetector {
 public:
  // T = 0.05 s at a sample rate: both averages emptied.
  void Setup(double rate);
  // d per sample: the ratio of the new to the old RMS above 1 (falls inverted), scaled to
  // 0..1; "enhanced" multiplies it by the input. input may be output.
  void Process(const float* input, float* output, int32_t n, bool enhanced, bool attackOnly);

  struct Average {
    std::vector<float> ring;
    int32_t position = 0;
    double sum = 0;
    double scale = 1;
    void SetLength(int32_t length);
    // Adds x and returns the new mean.
    double Push(double x);
  };
  double T = 0.05;
  double gain = 1;
  double limit = 1;
  double lastRms = 0;
  Average power;
  Average rms;
};

// limit(T), the transient detector's normalisation for an averaging time T.
double TransientLimit(double T);

}  // namespace ymodulator

class YModulatorAnalyzer : public YSideChain {
 public:
  // The side chain is bound to the plug-in whose modulator owns the analyzer.
  explicit YModulatorAnalyzer(YAudioPlugin* plugin);

  // The rate and channel count of the plug-in; every state cleared.
  void Setup(double newRate, int32_t channels);
  // Detector, curves and side chain back to their defaults.
  void ResetSettings();
  // The channel states for a count (new ones zeroed); with clear, every state's filters too.
  void ResizeChannels(int32_t channels, bool clear);
  // Grows the block buffers to n (set-up and blocks of a new length only).
  void Reserve(int32_t n, int32_t channels);

  YDynamicsDetectorSettings detectorSettings;
  // The settings the detector's state was last prepared for: what a change that cannot be
  // prepared inside a block goes back to.
  YDynamicsDetectorSettings preparedSettings;
  YDynamicsDetector detector;
  YDynamicsDetectorState detectorState;
  YDelayBuffer delayLine;
  ymodulator::YTransientDetector transientDetector;
  std::vector<YSideChainChannel*> channelStates;
  // Grown by zeros in fresh zeroed storage: a modulator that never analyses (switched off, or
  // in a chain that does not play) leaves their pages untouched.
  YFloatArray levelBuffer;
  YFloatArray filtered;
  YFloatArray scratch;
  double rate = 0;

  ~YModulatorAnalyzer() override;
  YModulatorAnalyzer(const YModulatorAnalyzer&) = delete;
  YModulatorAnalyzer& operator=(const YModulatorAnalyzer&) = delete;
};
