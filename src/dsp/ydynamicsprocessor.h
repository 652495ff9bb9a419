#pragma once
// A complete feed-forward dynamics stage for a group of channels: the key is conditioned by
// a side chain, the channels are linked, the level is measured by the detector this
// processor extends, mapped through a transfer curve (output level over input level) into a
// per-sample gain, and the gain is applied to the optionally delayed main signal.
//
// No lock of its own: the owner serialises Recalculate, PrepareChannel, ResetChannel and
// Process (the audio thread runs Process).
#include <cstdint>

#include "core/yarray.h"
#include "dsp/envelope/yenvelope.h"
#include "dsp/envelope/yenvelopeevaluator.h"
#include "dsp/ydelaybuffer.h"
#include "dsp/ydynamicsdetector.h"
#include "dsp/ysidechain.h"

// A working record of the owner, filled from its parameters before each Recalculate; not
// stored.
struct YDynamicsProcessorSettings : YDynamicsDetectorSettings {
  double Amount = 1.0;
  double InputGain = 1.0;
  double OutputGain = 1.0;
  double GainScale = 1.0;
  double AutoMakeup = 0.0;
  bool Invert = false;
  // 0 linear, 1 square root, 2 logarithmic: the domain the curve is interpolated in.
  int32_t CurveDomain = 0;
  bool UseSecondCurve = false;
  YEnvelope Curve;
  YEnvelope SecondCurve;
};

struct YDynamicsProcessorChannel {
  YDynamicsProcessorChannel() = default;
  YDynamicsProcessorChannel(const YDynamicsProcessorChannel&) = delete;
  YDynamicsProcessorChannel& operator=(const YDynamicsProcessorChannel&) = delete;

  YDynamicsDetectorState state;
  YFloatArray levels;
  YFloatArray gains;
  YSideChainChannel sideChainChannel;
  YFloatArray key;
  YDelayBuffer delay;
};

class YDynamicsProcessor;
// gain(x) = curve(x) / x through one of the processor's curve evaluators, in its domain.
using YCurveGainFunction = double (*)(YDynamicsProcessor& processor, double x);

class YDynamicsProcessor : public YDynamicsDetector {
 public:
  YDynamicsProcessor();
  ~YDynamicsProcessor();

  void InitSideChain(YAudioPlugin* owner);
  void SetSampleRate(double rate);
  // Derives the gain stage; converts the settings' curves into their domain in place, so the
  // owner rebuilds the curves before every call.
  void SetSettings(YDynamicsProcessorSettings& settings);
  // SetSettings for the settings object of the last call, whose curves have not changed since
  // (they are in their domain already) and whose automatic make-up was on then if it is now:
  // the curves are kept as they are, and the evaluators, whose envelopes did not change,
  // rebuild nothing. Takes no memory.
  void SetSettingsKeepingCurves(YDynamicsProcessorSettings& settings);
  // The owner's entry after any parameter change; PrepareChannel follows on every channel.
  void Recalculate(YDynamicsProcessorSettings& settings);
  void PrepareChannel(YDynamicsProcessorChannel& channel);
  void ResetChannel(YDynamicsProcessorChannel& channel);
  void PrepareBuffers(YDynamicsProcessorChannel& channel, int32_t count);
  // One key block (power values, or amplitudes without the detector) into gain factors, in
  // place.
  void ComputeGain(YDynamicsProcessorChannel& channel, float* block, int32_t count);
  void ProcessChannels(float** keys, float** outputs, int32_t count, int32_t channels,
                       YDynamicsProcessorChannel** states, double link, bool replace);
  // With replace the outputs receive the gain factors; otherwise the processed signal.
  void Process(float** inputs, float** outputs, float** externalKeys, int32_t count,
               int32_t channels, YDynamicsProcessorChannel** states, bool replace);
  // False while some channel's level is still falling above the silence threshold (or is
  // seen above it for the first time since a reset); every call records each channel's level.
  bool IsSettled(int32_t channels, YDynamicsProcessorChannel** states);

  double amount = 1.0;
  double dryShare = 0.0;
  double inputGain = 1.0;
  double makeUp = 1.0;
  double gainScale = 1.0;
  double inverseGain = 1.0;
  bool keepLevel = false;
  bool keepGain = false;
  int32_t linkedChannels = 1;
  int32_t curveDomain = 0;
  YEnvelopeEvaluator curveEvaluator;
  YEnvelopeEvaluator secondCurveEvaluator;
  YCurveGainFunction curveGain = nullptr;
  YCurveGainFunction secondCurveGain = nullptr;
  bool detectorEnabled = true;
  bool staticGain = false;
  double channelLink = 1.0;
  int32_t delaySamples = 0;
  bool trueRmsChoice = true;
  bool floorAtThreshold = false;
  YSideChain sideChain;
  bool listen = false;
  bool externalKeyChoice = false;
  bool externalKey = false;
  bool delayActive = false;

 private:
  // The curve's output for a full-scale input as the last conversion with automatic make-up
  // found it (before the curve went into its domain); -1 for an empty curve.
  double curveAtFullScale = -1.0;
  // SetSettings's steps; with convert the curves are converted into their domain and the
  // evaluators rebuilt from them.
  void ApplySettings(YDynamicsProcessorSettings& settings, bool convert);
  // ProcessChannels with the gains applied to sources into the outputs (sources may be the
  // outputs), so that an undelayed signal is read once instead of copied first.
  void ApplyGains(float** keys, float* const* sources, float** outputs, int32_t count,
                  int32_t channels, YDynamicsProcessorChannel** states, double link, bool replace);
};
