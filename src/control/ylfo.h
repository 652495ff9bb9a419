#pragma once
// A modulator: one of the plug-in's control sources. Every block it computes one value in
// -1..1 from its kind (a shape oscillator over its signal generator's table, a follower of
// the input level, an envelope started by MIDI notes, the input level or a switch, a
// random generator, or the detected pitch of the input) and writes that value through its
// link list into the normalized values of its target parameters.
//
// Its MIDI processor is its retrigger settings, which the plug-in's processor reaches as a
// child; its links are the controller base's. The plug-in creates, sets up, runs, registers
// and stores its modulators through the hooks of yaudioplugin_modulators.cpp.
#include <atomic>
#include <cstdint>
#include <memory>

#include "control/ymidireset.h"
#include "control/ymodulatordisplays.h"
#include "control/ymodulatorparameters.h"
#include "control/yparametercontroller.h"
#include "control/ytemposync.h"
#include "dsp/ypitchquantizer.h"
#include "generator/yadsr.h"
#include "generator/ysignalgenerator.h"
#include "io/yxmlitem.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yparameterclasses.h"

class YModulatorAnalyzer;

// Sets the plug-in's modulators-active flag: on while at least one modulator is switched on
// and has a link.
void UpdateModulatorsActive(YAudioPlugin* plugin);
class YPitchTracker;

// The kinds, by their stored names.
enum YModulatorKind : int32_t {
  kModulatorNormal = 0,
  kModulatorFollower = 1,
  kModulatorEnvelope = 2,
  kModulatorRandom = 3,
  kModulatorPitch = 4,
};

// The follower's level curves.
enum YFollowerCurve : int32_t {
  kFollowerLinear = 0,
  kFollowerSquared = 1,
  kFollowerLogarithmic = 2,
  kFollowerDirect = 3,
};

// The envelope's actions on a gate, a note or the trigger switch.
enum YEnvelopeAction : int32_t {
  kActionStartSingle = 0,
  kActionStart = 1,
  kActionStartForced = 2,
  kActionStartLegato = 3,
  kActionStopSingle = 4,
  kActionStop = 5,
  kActionIgnore = 6,
};

// The random kinds.
enum YRandomKind : int32_t {
  kRandomSmooth = 0,
  kRandomSteps = 1,
  kRandomOnNote = 2,
};

class YExposedShapeParameters;

// The shape parameter set: the shape position, custom morph, step sequencer and smoothness,
// each bound to the signal generator's edited setting, rendered at the next block; and, while
// the generator's settings are assignable (or "ACM" is on), the block of its further settings
// and curve points as parameters.
class YModulatorShape : public YEventReceiver, public YParameterSet {
 public:
  // Bit of groupFlags: the curve points may be registered.
  static constexpr uint8_t kPointGroups = 1 << 1;

  YModulatorShape();
  ~YModulatorShape() override;
  YModulatorShape(const YModulatorShape&) = delete;
  YModulatorShape& operator=(const YModulatorShape&) = delete;

  // Binds the four parameters to the generator and names them, takes the plug-in's
  // automation options, then makes the block when the settings are assignable.
  void Attach(YAudioPlugin* owner, YSignalGenerator* generator, const YString& namePrefix, bool registerSet);
  // Makes or drops the block; true when it made or dropped it (the plug-in then rebuilds its
  // parameter table).
  bool UpdateExposedParameters();
  // Whether UpdateExposedParameters would make or drop the block now.
  bool ExposedParametersOutdated() const;
  // Switches the generator's settings off as assignable when no controller of root drives a
  // parameter of the block; the next update drops it.
  void ReleaseUnusedExposedParameters(YAudioPlugin* root);
  // The rows of the four and of the block under prefix, in their groups.
  void Register(YAudioPluginBase* table) override;
  // After a load of the generator: every bound parameter starts its block from the setting.
  void SnapParameters();
  // After a change from the host or a link: the active copy follows and the table is
  // rendered at the next block.
  void Apply();

  // The generator's indexed change events: the parameter of that step or harmonic reads its
  // setting again.
  void ReloadStepValue(YGeneratorIndexArgs* args);
  void ReloadStepShape(YGeneratorIndexArgs* args);
  void ReloadHarmonicLevel(YGeneratorIndexArgs* args);
  void ReloadHarmonicPhase(YGeneratorIndexArgs* args);
  // The parameters' change events, relayed to the generator's group events: posted to the
  // queue the argument names, otherwise run at once.
  void RelayMainChange(YEventArgs* args);
  void RelayOperationsChange(YEventArgs* args);
  void RelayStepChange(YEventArgs* args);

  YExposedShapeParameters* GetExposed() const { return exposed.get(); }

  int32_t order = 5;
  YAudioPlugin* plugin = nullptr;
  YSignalGenerator* signal = nullptr;
  uint8_t stepSequencerOption = 0;
  uint8_t customShapeOption = 0;
  uint8_t transformOption = 0;
  uint8_t shapeHarmonicsOption = 0;
  YString prefix;
  uint8_t groupFlags = 0x0F;
  // Before the parameters, which point at it.
  YGeneratorBinding binding;
  YGeneratorStepParameter shapePosition;
  YGeneratorPercentParameter customMorph;
  YGeneratorPercentParameter stepSequencer;
  YGeneratorPercentParameter smoothness;

 private:
  void CreateExposedParameters();

  std::unique_ptr<YExposedShapeParameters> exposed;
};

class YAudioPlugin::YLFO : public YParameterController, public YMIDIReset {
 public:
  // The random kind's stream count with "EachTargetDifferent".
  static constexpr int32_t kRandomStreams = 64;

  struct YLFOFollower {
    YPercentParameter lfoModulation;
    YTimeParameter attack, release, hold, rmsLength, delay;
    int32_t releaseTimeMode = 0;
    bool projectOnInterval = false;
    YPhaseParameter phaseShift;
    YPhaseParameter intervalSize;
    bool maximize = false;
    int32_t followerMode = kFollowerLogarithmic;
    YValueParameter levelMin, levelMax;
    YRampedLevelParameter threshold;
    YLogStoredParameterWithMinText bandPassMin;
    YLogStoredParameterWithMaxText bandPassMax;
    YQParameter bandPassQ;
  };

  struct YLFOEnvelope {
    YPercentParameter lfoModulation;
    YADSR adsr;
    YADSRParameters adsrParameters;
    // The running voice, made with the envelope's room (ReserveEnvelope) by the set-up or the
    // load into the envelope kind, off the audio thread, and kept from then on; null before.
    // The other kinds never play it, and each of an instance's modulators held one.
    std::unique_ptr<YADSRVoice> voice;
    int32_t gateState = 0;
    bool projectOnInterval = false;
    YPhaseParameter phaseShift, intervalSize;
    // 0 MIDI, 1 audio.
    int32_t triggerSource = 0;
    int32_t actionOn = kActionStartSingle;
    int32_t actionOff = kActionStopSingle;
    YSwitchParameter trigger;
    bool previousTrigger = false;
    int32_t midiChannel = 0, midiNoteMin = 0, midiNoteMax = 127;
    YValueParameter thresholdOn, thresholdOff;
    YTimeParameter detectorAttack, detectorRelease, detectorHold, rmsLength;
    int32_t releaseTimeMode = 0;
    YLogStoredParameterWithMinText bandPassMin;
    YLogStoredParameterWithMaxText bandPassMax;
    YQParameter bandPassQ;
  };

  struct YLFORandom {
    YPercentParameter lfoModulation, speed, smoothness;
    int32_t randomMode = kRandomSmooth;
    bool eachTargetDifferent = false;
    bool syncToLFO = false;
    bool projectOnInterval = false;
    YPhaseParameter phaseShift, intervalSize;
    double randomClock = 0;
    bool trueRandom = false;
    uint64_t randomStep = 0;
    uint64_t randomSeeds[4] = {};
    double randomValue = 0;
  };

  struct YLFOPitch {
    YPercentParameter lfoModulation;
    YLogParameter minFrequency, maxFrequency, minRecognizedFrequency, maxRecognizedFrequency;
    YChoiceParameter pitchDetectionMode;
    YTimeParameter stabilization;
    YPercentParameter speed;
    YRampedLevelParameter threshold;
    YPercentParameter accuracy;
    YIntTextParameter fftSize;
    bool autoTuneEnable = false;
    YPercentParameter autoTuneSpeed, autoTuneDepth;
    YPitchShiftParameters shift;
    // Made for the kinds that need it (NeedsPitchTracker), at set-up or by the load into one.
    std::unique_ptr<YPitchTracker> pitchTracker;
    // The overlap and frame size of the last set-up.
    double setupOverlap = 0.995;
    int32_t setupFrameSize = 0;
    YPitchQuantizer pitchQuantizer;
    // The last pitch value of each use, held while no pitch is found.
    double previousValue = 0;
    double previousFollowerValue = 0;
  };

  explicit YLFO(YAudioPlugin* owner);
  ~YLFO() override;

  // ---- parameters (ylfo.cpp) ----

  // Names, ranges and defaults of every parameter, and the reset of the own settings; also
  // drops the links and switches the modulator off.
  void CreateParameters();
  // The rows of every parameter in the plug-in's table, under "Modulators - Mod n".
  void RegisterParameters();
  // Binds the shape and envelope parameter sets; run once after the plug-in attached it.
  void SetupShapeParameters();
  // Whether the plug-in has an audio input bus.
  bool HasAudioInputs() const;
  // "Modulators - Mod n".
  YString GetGroupName() const;

  // ---- processing (ylfo_process.cpp) ----

  void Setup();
  // One block: inputs are the main channels followed by the side-chain ones.
  void Process(float** inputs, int32_t sampleCount, int32_t channelCount);
  // Switched off: nothing; otherwise the retrigger test, then the kind's own note handling.
  void ProcessNote(YMIDINoteEvent& event) override {
    if (!enabled.IsOn()) return;
    YMIDIReset::ProcessNote(event);
    HandleNote(event);
  }
  // The retrigger: the cycle starts over at the retrigger phase while switched on.
  void Retrigger() override {
    if (enabled.IsOn()) phase = Phase;
  }
  // The kind's reaction to a note that reached it: a new random value, the envelope.
  virtual void HandleNote(YMIDINoteEvent& event);
  void OnGateChanged(bool open);
  void OnEnabledChanged(YEventArgs* args);
  void OnDetectorTimingChanged(YEventArgs*);
  void OnEnvelopeTimingChanged(YEventArgs*);
  // Off the audio thread: pending detector settings are applied now, waiting for the block
  // that may be analysing and growing the detector's storage as they need.
  void ApplyPendingDetectorSettings();
  // The shape table read at a position in [0, 1].
  double ReadShape(double position) const { return signal.Read(position); }

  // Editor thread: the displays' update.
  void ProcessUpdate();

  // ---- settings and links (ylfo_settings.cpp) ----

  // The modulator's own settings on its element, in the archive's direction.
  void StoreSettings(YArchive& archive);
  // "Enabled" and the link list on the same element.
  void StoreParameters(YArchive& archive);
  bool UpdateExposedParameters();
  // Whether UpdateExposedParameters would change a parameter object now.
  bool ExposedParametersOutdated() const;
  void ReleaseUnusedExposedParameters();

  // ---- members ----

  YSwitchParameter enabled;
  bool previousEnabled = false;
  YSignalGenerator signal;
  YModulatorShape shape;
  YFrequencyParameter frequency;
  YSwitchParameter sideChain;
  int32_t feedbackChannel = 0;
  int32_t mode = kModulatorNormal;
  YLFOFollower follower;
  YLFOEnvelope envelope;
  YLFORandom random;
  YLFOPitch pitch;
  YPercentParameter pitchModulation;
  YPercentParameter transientModulation;
  int32_t transientMode = 0;
  // Made for the kinds that need it (NeedsAnalyzer), at set-up or by the load into one.
  std::unique_ptr<YModulatorAnalyzer> analyzer;
  bool restoreWhenDisabled = false;
  // In cycles; grows without bound and is wrapped only when read. phaseCarry keeps what
  // each advance lost to rounding, so that hours of small steps stay exact.
  double phase = 1.0;
  double phaseCarry = 0;
  double followerValue = 0;
  double envelopeValue = 0;
  int32_t phaseSyncGroup = 0;
  YTempoSync sync;
  double phaseIncrement = 0;
  YSwitchParameter midiResetParameter;
  bool previousResetParameter = false;
  bool arpReset = false;
  int32_t index = 0;
  int32_t orderBase = 0;
  // Set by the timing parameters on any thread. detectorDirty: the detector settings are to
  // be applied; envelopeDirty: the envelope generator is to be rebuilt as well.
  std::atomic<bool> detectorDirty{false};
  std::atomic<bool> envelopeDirty{false};
  // Held by a block while it analyses and by whoever re-applies the detector settings off the
  // audio thread; the block only tries it and skips its analysis when it is taken.
  YCriticalSection analyzerLock;
  // The value of the last block, in -1..1.
  double value = 0;
  // Each link's target value when the modulator was switched on; -1 for none. Stored as
  // "ValueBackup" with the link.
  YArray<double> savedTargetValues;
  // The meter and time-graph displays of the follower and of the audio-triggered envelope,
  // with their "Meters2" settings elements.
  YModulatorDisplays followerDisplays;
  YModulatorDisplays envelopeDisplays;

 private:
  void AdvancePhase(int32_t n);
  // The kinds' values of a block; n is the analysed sample count.
  double ProcessFollower(float** channels, int32_t n, int32_t channelCount, double L);
  // n samples of channelCount channels are analysed; the voice advances by blockLength.
  double ProcessEnvelope(float** channels, int32_t n, int32_t channelCount, int32_t blockLength, double L);
  double ProcessRandom(int32_t n, double L, double* streams, int32_t& streamCount);
  void ApplyAction(int32_t action, int32_t offset);
  void ApplyToTargets(double v, const double* streams, int32_t streamCount);
  void EnsureAnalyzer();
  // The envelope's room (YADSR::Reserve) for the kind that runs it, made by the set-up or by
  // the load into that kind, off the audio thread; the other kinds keep only its settings.
  void ReserveEnvelope();
  bool NeedsAnalyzer() const;
  bool NeedsPitchTracker() const;
  // Off the audio thread, with the analyzer's lock held: the analyzer and the pitch tracker
  // the kind needs and does not have yet, set up as the last set-up did.
  void PrepareAnalysis();
  // Made if missing and dimensioned for the last set-up's rate, channels and pitch frame.
  void SetUpAnalyzer();
  void SetUpPitchTracker();
  // The rate and channel count of the last set-up; 0 before it.
  double analysisRate = 0;
  int32_t analysisChannels = 1;
  // The detector settings of the kind (the envelope's in "MIDI Envelope", else the
  // follower's) into the analyzer.
  // With mayAllocate false (the audio thread) settings that need new storage are not applied
  // and the result is false.
  bool ApplyDetectorSettings(bool mayAllocate);
  // The level of n samples of C channels; the block's last level stays in followerValue.
  // Null when nothing was analysed (and for "Direct", which only sets followerValue). With
  // lastOnly (the follower, which reads nothing but followerValue) the levels before the last
  // are not worked out where no delay moves them on.
  const float* AnalyzeLevel(float** channels, int32_t n, int32_t C, bool direct, double bandMin, double bandMax,
                            double bandQ, bool maximize, bool lastOnly = false);
  // Blends the pitch and transient measurements into the levels; true when the transient
  // blend ran (the caller squares the result).
  bool BlendPitchAndTransients(float** channels, int32_t n, float* levels);
  double MapFollowerLevel(double x) const;
  // The follower's range in dB and its two ends as levels, e^(dB ln 10 / 20), as
  // MapFollowerLevel last worked them out: a follower maps one level a block, nearly always
  // with the same range, and the two exponentials cost more than the rest of the mapping.
  mutable double mappedLowDb_ = __builtin_nan("");
  mutable double mappedHighDb_ = __builtin_nan("");
  mutable double mappedLow_ = 0;
  mutable double mappedHigh_ = 0;
  // The pitch value of the block (ylfo_process.cpp).
  double ProcessPitch(float** channels, int32_t n, bool forFollower);
  void ConfigurePitchTracker(int32_t frameSize);
};
