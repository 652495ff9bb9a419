#pragma once
// The dynamics module: a multi-effect (amp -> convolution -> compressor) whose last stage
// gives the processed signal the dynamics of a reference: the module's driven input or its
// side-chain. Two level followers measure the reference and the processed signal; a
// per-sample gain (matching, matching without boost, or ducking), limited by a range and
// blended by a dynamics amount, is applied to the result.
//
// The convolution stage exists only when the module is not one processor slot of a modular
// parent; its responses are loaded on the worker pool and faded in over 50 ms.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/kernels/ybiquad_kernels.h"
#include "dsp/ybiquad.h"
#include "dsp/yconvolution.h"
#include "dsp/ydrive.h"
#include "dsp/ydynamicsdetector.h"
#include "dsp/ydynamicsprocessor.h"
#include "dsp/ysidechain.h"
#include "dsp/yzeroedrows.h"
#include "generator/audio/ysamples.h"
#include "modular/yaudiopluginmodular.h"
#include "modules/yeffectparameters.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameterclasses.h"

class YBrumolt;

class YCompressorRatioParameter : public YValueParameterOf<YRatioValue> {
 public:
  YString FormatValue(double x) override { return value.FormatValue(x); }
  double ParseValue(const YString& text) override { return value.ParseNormalized(text); }
};

// The convolution engine of the module, which loads its responses from the "File" parameter.
class YBrumoltConvolution : public YConvolutionEngine<6> {
 public:
  explicit YBrumoltConvolution(YBrumolt& newOwner) : owner(newOwner) {}
  ~YBrumoltConvolution() override { StopRebuild(); }

  // Loads the response when its source changed (file, resampling, or the engine rate while
  // resampling) and gives channel c of the set channel c modulo the file's channels. A file
  // that cannot be used leaves the set without responses: the stage then passes its input.
  void BuildImpulse(StateSet& set) override;

  // The longest response taken, in seconds at its own rate and at the engine's, so that a
  // state that names any file can never make the stage reserve more than a bounded amount.
  static constexpr double kMaxSeconds = 30.0;

  // The loaded response, normalised to the loudness of the dry signal; the worker's alone
  // while a rebuild runs.
  YSamples response;
  YString loadedPath;
  bool loadedResampling = false;
  double loadedRate = 0;
  // The message of the last load that failed, empty after a good one.
  YString lastError;
  // Whether the last load failed (lastError names why); the worker's while a rebuild runs.
  bool lastLoadFailed = false;

 private:
  YBrumolt& owner;
};

// The signal memory of one processing context.
class YBrumoltState : public YModuleState {
 public:
  explicit YBrumoltState(YAudioPlugin* module = nullptr) : YModuleState(module) {}

  // Sizes every per-channel array for the module's channel count and clears it. Allocates.
  void Prepare(YBrumolt& module);

  std::vector<YDriveChannelState> amp;
  std::vector<std::unique_ptr<YDynamicsProcessorChannel>> compressor;
  std::vector<YDynamicsProcessorChannel*> compressorPointers;
  YDynamicsDetectorState processedFollower;
  YDynamicsDetectorState referenceFollower;
  std::vector<YSideChainChannel> processedSideChain;
  std::vector<YSideChainChannel> referenceSideChain;
  // Block room: the two levels, one filtered channel, the per-channel dry copies.
  // Zeroed room of its own, untouched until the first block.
  YFloatArray referenceLevel;
  YFloatArray processedLevel;
  YFloatArray filtered;
  YZeroedRows<YFloatArray> dry;
  YZeroedRows<YFloatArray> moduleInput;
};

class YBrumolt : public YAudioPlugin {
 public:
  explicit YBrumolt(const YPluginCreationContext& context);
  ~YBrumolt() override;

  void CreateParameters() override;
  // The followers' and the compressor's settings from the parameters; a new convolution
  // source is requested here too.
  void UpdateParameters() override;
  void ResetProcessing() override;
  // A restart from silence keeps the convolution's impulse and clears its states in place.
  void RestartFromSilence() override;
  // True unless the convolution would have to be set up again: its impulse's source, the
  // rate or the channel count changed, a new response is loading or fading in, or the last
  // load failed while the stage plays (a restart tries the file again, which only the event
  // drive's restart may do).
  bool RestartIsRealTimeSafe() const override;
  void UpdateIfParametersChanged(int32_t sampleCount = 0) override;
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t sampleCount) override;
  int32_t ProcessBlock(void* argument, void* state, float** inputs, float** outputs, int32_t sampleCount,
                       bool ownBuffers) override;
  int32_t ConstructState(void* memory) override;
  bool PrepareState(const YMIDINoteEvent& event, void* state) override;
  void Store(YArchive& archive) override;
  bool IsReady() override;
  int32_t GetLatency() override { return 0; }

  bool HasConvolution() const { return (PluginFlags & kPerSlotFlagBit) == 0; }
  // The chain on a state: in holds the module's inputs before Drive (main, then side-chain
  // channels), out the driven input on entry and the result on return.
  void Process(YBrumoltState& state, float** in, float** out, int32_t n);

  static constexpr uint8_t kPerSlotFlagBit = 0x80;

  YOnOffParameter Globals;
  YSwitchParameter SideChain;
  YPercentParameter DryWet;
  YPercentParameter Dynamics;
  YChoiceParameter Mode;
  YDecibelParameter Drive;
  YDecibelParameter Range;
  YDecibelParameter GainOut;
  YTimeParameter Speed;
  YSignedPercentParameter Attack;
  YSignedPercentParameter Sustain;
  YSwitchParameter PsychoAcoustic;
  YOnOffParameter Amp;
  YChoiceParameter AmpType;
  YPercentParameter AmpDrive;
  YPercentParameter AmpCharacter;
  YOnOffParameter Compressor;
  YPercentParameter CompDryWet;
  YDecibelParameter CompGainOut;
  YRampedGainParameter CompThreshold;
  YCompressorRatioParameter CompRatio;
  YTimeParameter CompAttack;
  YTimeParameter CompRelease;
  YSwitchParameter MeasureInput;
  YOnOffParameter Convolution;
  YPercentParameter ConvolutionDryWet;
  YWidthParameter ConvolutionWidth;
  YLogParameterWithMinText HighPass;
  YLogParameterWithMaxText LowPass;
  YFileParameter File;
  YSwitchParameter Resampling;

  YDriveStage amp;
  std::vector<YBiquadState> lowPassStates;
  std::vector<YBiquadState> highPassStates;
  YBrumoltConvolution convolution;
  YDynamicsProcessor compressor;
  YDynamicsDetector processedFollower;
  YDynamicsDetector referenceFollower;
  YDynamicsDetectorSettings processedSettings;
  YDynamicsDetectorSettings referenceSettings;
  YSideChain sideChain;
  YBrumoltState ownState;

 private:
  void Level(YBrumoltState& state, float** source, int32_t n, std::vector<YSideChainChannel>& filters,
             YDynamicsDetector& follower, YDynamicsDetectorState& followerState, float* level);
  // The step of Level before its follower: the filtered channels' mean power.
  void Powers(YBrumoltState& state, float** source, int32_t n,
              std::vector<YSideChainChannel>& filters, float* level);
  void RunConvolution(YBrumoltState& state, float** out, int32_t n);
  // The inputs of a block as they were before Drive overwrote a buffer shared with them.
  float** KeepInputs(YBrumoltState& state, float** in, float** out, int32_t n, float** room);

  // Whether the convolution restarts in place (a restart from silence where nothing it was
  // built from changed) instead of being set up again.
  bool ConvolutionRestartsInPlace(int32_t channels, double rate) const;

  // Set while RestartFromSilence runs the reset.
  bool restarting = false;
  // The compressor's settings, kept with the transfer curve built from the threshold (as a
  // power) and the ratio recorded beside them; null until the first update.
  std::unique_ptr<YDynamicsProcessorSettings> compressorSettings;
  double curveThreshold = 0;
  double curveRatioBuilt = 0;
  // The source of the loaded response, as last asked for.
  YString requestedPath;
  bool requestedResampling = false;
  double recordedDrive = 0;
  double recordedGainOut = 0;
  double recordedDryWet = 1;
};

YAudioPlugin* CreateBrumolt(const YPluginCreationContext& context);
