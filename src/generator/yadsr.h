#pragma once
// The envelope generator with tremolo: delay, attack, hold, decay, sustain and release stages
// (or two custom curves) built into one curve over time in samples, and voices that are
// triggered, released and advanced block by block along it. A tremolo, a periodic dip of the
// level shaped by a signal generator's wave table, can lie over the sustain, decay and
// release stages; stage times can be quantised to the host tempo.
//
// The settings exist twice, edited (parameters and loading change them) and active (the
// curve is built from them), in the fixed order of kDelay..kTremoloRate.
//
// Everything the audio thread runs (Rebuild, UpdateTempo, Trigger, Release, Advance) works in
// storage that Reserve makes beforehand, off the audio thread: the curve's points come from
// a pool of their own and the evaluators are grown, so a block never takes memory from the
// heap. A custom curve with more points than the pool holds is the one exception. Only an
// owner whose blocks run the envelope reserves: most ADSRs (a modulator's, whatever its kind)
// are settings that never play.
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/yevent.h"
#include "dsp/envelope/yenvelope.h"
#include "dsp/envelope/yenvelopeevaluator.h"
#include "generator/ysignalgenerator.h"
#include "io/ycurrentpreset.h"

struct YArchive;
class YADSR;
class YLockable;
class YPresetable;
class YPresetManager;

// A voice's own context for voices that carry settings of their own: handed on to the
// modulation of the owner's parameters, with the voice's own 48-bit random state.
struct YVoiceContext {
  // The voice's draws (the tremolo's random start phase), advanced as YRandom advances its own.
  uint64_t RandomState = 0x5DEECE66DULL;
  // The voice's modulation context (the modulators' YModulationContext), which the parameters'
  // modulation reads; null for none.
  void* Modulation = nullptr;
};

// The owner's parameter set as the ADSR sees it (the modulators' set, which this folder cannot
// include), for the voices with settings of their own; by setting, in the order of YADSR's
// settings.
class YADSRParameterSource {
 public:
  virtual ~YADSRParameterSource() = default;
  // The value of the setting's parameter for one voice: passed through the parameter's
  // modulation with the context when that modulation is live.
  virtual double GetVoiceValue(int32_t setting, YVoiceContext* context) = 0;
  // Whether the modulation of the setting's parameter is live: enabled with a source, or
  // with analog drift.
  virtual bool IsVoiceModulated(int32_t setting) = 0;
};

// What keeps the ADSR's own presets, the "YADSR" section: the ADSR as a settings object and
// a preset manager bound to it. The preset library cannot be included here; it installs the
// maker.
class YADSRPresetSection {
 public:
  virtual ~YADSRPresetSection() = default;
  virtual YPresetable& GetTarget() = 0;
  virtual YPresetManager& GetManager() = 0;
  // The manager's record of the preset it loaded last.
  virtual YCurrentPreset& GetCurrentPreset() = 0;
  // Takes a record loaded with the settings, and shows it on the bar.
  virtual void SetCurrentPreset(const YCurrentPreset& preset) = 0;
};
using YADSRPresetSectionMaker = std::unique_ptr<YADSRPresetSection> (*)(YADSR& adsr);
YADSRPresetSectionMaker& ADSRPresetSectionMaker();

// The number of an ADSR's settings (YADSR::kDelay .. kTremoloRate).
inline constexpr int32_t kADSRSettingCount = 14;

// The computed curve. Positions are samples from the note start.
struct YADSRCurve {
  double DelayEnd = -1e50;
  double AttackEnd = -1e50;
  double HoldEnd = -1e50;
  double DecayEnd = -1e50;
  double ReleaseStart = -1e50;
  double ReleaseEnd = -1e50;
  double FadeInRate = -1e50;
  double FadeOutRate = -1e50;
  // Cycles per sample.
  double TremoloIncrement = 0;
  double TremoloDepth = 0;
  YEnvelopeEvaluator Evaluator;
  bool TremoloActive = false;
  bool HasOwnSettings = false;
  double OwnTremoloRate = 0;
  double OwnTremoloDepth = 0;
  double OwnSustain = 0;
  double OwnTremoloFadeIn = 0;
};

// The running state of one envelope voice.
struct YADSRVoice {
  YADSRVoice();
  // Room for the largest curve in the evaluator, off the audio thread, before the voice is
  // first triggered where nothing may be taken from the heap.
  void Reserve();
  // Idle: the fade-in of the next release remembers whether the fade was below a half.
  void Reset();

  YADSRCurve Curve;
  bool Released = false;
  bool ReleasePending = false;
  bool Finished = false;
  bool FadeInRunning = false;
  // Negative while waiting for the start; -1e50 when idle.
  double Position = -1e50;
  double ReleaseCountdown = 1e50;
  double ReleaseScale = 1.0;
  // In cycles, kept in [0, 1).
  double TremoloPhase = 0;
  double TremoloFade = 0;
  // The voice's own settings, valid while the curve's HasOwnSettings is set.
  double OwnSettings[kADSRSettingCount] = {};
};

class YADSR {
 public:
  enum Setting : int32_t {
    kDelay = 0,
    kAttack,
    kHold,
    kDecay,
    kRelease,
    kTremoloFadeIn,
    kSustain,
    kSmoothing,
    kHoldLevel,
    kTremolo,
    kAttackShape,
    kDecayShape,
    kReleaseShape,
    kTremoloRate,
    kSettingCount
  };
  static_assert(kSettingCount == kADSRSettingCount);
  // The tempo quantisation of the stage times (ADSRTempoSync).
  enum TempoMode : int32_t {
    kTempoOff = 0,
    kStraight,
    kTriplets4,
    kTriplets8,
    kTriplets16,
    kSixteenths,
    kEighths,
    kQuarters,
    kTempoModeCount
  };
  static constexpr int32_t kTempoSyncCount = 25;
  static const char* const kTempoSyncNames[kTempoSyncCount];
  static const char* const kTempoModeNames[kTempoModeCount];

  YADSR();
  ~YADSR();
  YADSR(const YADSR&) = delete;
  YADSR& operator=(const YADSR&) = delete;

  void SetLock(YLockable* lock);
  // The point pool and the evaluator's room for the largest curve, once; off the audio
  // thread, before blocks rebuild. The settings and the current curve stay as they are.
  void Reserve();
  bool IsReserved() const { return reserved_; }
  void SetSampleRate(double rate) { SampleRate = rate; }

  // Builds the ADSR's curve from the active settings and brings its tremolo rates up to
  // date. With a lock that is busy nothing is built and NeedsRebuild stays set, so the next
  // block builds: the audio thread never waits.
  void Rebuild();
  void BuildCurve(YADSRCurve& curve, YEnvelope& envelope, const double* settings);
  // One stage time under ADSRTempoSync at Tempo. Only a finite, positive tempo quantises;
  // a negative or non-finite time gives 0.
  double QuantizeTime(double seconds) const;
  // The ADSR's own randomisation: the tremolo stays in one draw of three.
  void Randomize();

  // Note on, offset samples into the coming block; continues from the current level. With a
  // context and bound parameters the voice takes its own settings from the parameters'
  // values for it and plays a curve of its own.
  void Trigger(YADSRVoice& voice, double offset, YVoiceContext* context);
  // Note off. With a context, a voice whose Release or ReleaseShape parameter is modulated
  // takes both again for itself and rebuilds its own curve.
  void Release(YADSRVoice& voice, double offset, bool immediate, YVoiceContext* context);
  // Records the host tempo and computes the curve's tremolo fields.
  void UpdateTempo(YADSRCurve& curve, double tempo);
  // The level at the voice's position, then the voice moves on by step samples.
  double Advance(YADSRVoice& voice, double step);

  // The forms the modulators call.
  void Trigger(YADSRVoice& voice, int32_t sampleOffset) { Trigger(voice, sampleOffset, nullptr); }
  void Release(YADSRVoice& voice, int32_t sampleOffset) {
    Release(voice, sampleOffset, true, nullptr);
  }
  double AdvanceVoice(YADSRVoice& voice, int32_t samples) { return Advance(voice, samples > 0 ? samples : 0); }
  static void ResetVoice(YADSRVoice& voice) { voice.Reset(); }
  // The ADSR's curve at a position in samples.
  double Evaluate(double position) { return Curve.Evaluator.GetValue(position); }
  // Edited settings to active ones.
  void CommitSettings();
  // An editor's change of one setting: the edited copy takes the value and, when it changed,
  // the setting's event runs at once, so the parameter bound to it reloads and applies it.
  // Off the audio thread.
  void SetSetting(int32_t setting, double value);
  // The two-way transfer of all settings; a load rebuilds.
  void Store(YArchive& archive);

  double Settings[kSettingCount];
  double EditedSettings[kSettingCount];
  YADSRCurve Curve;
  double SampleRate = 0;
  double Tempo = 120;
  // The tremolo's tempo synchronisation, an index of kTempoSyncNames.
  int32_t TempoSync = 0;
  YEnvelope CurveEnvelope;
  bool CustomShape = false;
  YEnvelope EnvelopeAttack;
  YEnvelope EnvelopeRelease;
  YLockable* Lock = nullptr;
  bool ImmediateRelease = true;
  bool TremoloInDecayStage = false;
  bool TremoloInReleaseStage = false;
  bool TremoloRandomPhase = false;
  bool TremoloBySustain = false;
  int32_t ADSRTempoSync = kTempoOff;
  // The tremolo's shape. An ADSR whose shape never left the default reads the process's
  // default generator and owns none: the first load that brings another shape makes its own
  // (never on the audio thread), which it keeps from then on.
  const YSignalGenerator& GetTremoloShape() const { return *tremoloShape_.load(std::memory_order_acquire); }
  bool OwnsTremoloShape() const { return ownTremoloShape_ != nullptr; }
  // The preset last loaded: the preset manager's record once the "YADSR" presets exist (a
  // manager that loads a preset changes it there), this one's before. Store moves it.
  const YCurrentPreset& GetCurrentPreset() const {
    return presets_ != nullptr ? presets_->GetCurrentPreset() : CurrentPreset;
  }
  void SetCurrentPreset(const YCurrentPreset& preset);
  // The owner's parameters bound to the settings, not owned; null until the owner binds them.
  YADSRParameterSource* Parameters = nullptr;
  // The "YADSR" presets, made at the first call (off the audio thread) through the installed
  // maker; null while none is installed.
  YADSRPresetSection* GetPresets();
  // Set by the parameters; the owner rebuilds at its next block and clears it.
  uint8_t NeedsRebuild = 0;
  // One event per setting, by Setting: the bound parameter listens and reloads itself.
  YEvent<YEventArgs> SettingChanged[kSettingCount];
  // What the bound parameters relay their own change notifications to.
  YEvent<YEventArgs> SettingsChanged;
  // Posted by UpdateTempo to the global queue when the tempo changed, at most one post
  // pending; nothing is posted while no handler listens.
  YEvent<YEventArgs> TempoChanged;

 private:
  void BuildStages(YADSRCurve& curve, YEnvelope& envelope, const double* s, double attack,
                   double release);
  void BuildCustom(YADSRCurve& curve, YEnvelope& envelope, double attack, double release);
  // Makes the envelope hold exactly n points, taking them from and giving them back to the
  // pool.
  void SizeEnvelope(YEnvelope& envelope, int32_t n);
  double TremoloShapeAt(double phase) const;
  void CopyCurve(YADSRVoice& voice);
  // The voice's curve built from its own settings.
  void BuildVoiceCurve(YADSRVoice& voice);
  // The own generator, made at the first call.
  YSignalGenerator& OwnTremoloShape();

  static constexpr int32_t kPoolSize = 16;
  YEnvelopePoint* pool_[kPoolSize] = {};
  int32_t poolCount_ = 0;
  bool reserved_ = false;
  std::unique_ptr<YSignalGenerator> ownTremoloShape_;
  std::unique_ptr<YADSRPresetSection> presets_;
  // The current preset while no "YADSR" presets exist; handed to their manager when they are
  // made.
  YCurrentPreset CurrentPreset;
  // The points of a voice's own curve while it is built; emptied into the pool afterwards.
  // Made without the draw from the shared random state that an envelope's change counter
  // takes: an ADSR's construction draws as many values as a signal generator's, which the
  // shared sequence after it relies on.
  struct QuietEnvelope {
    QuietEnvelope();
    uint64_t state;
    YEnvelope envelope;
  };
  QuietEnvelope voiceEnvelope_;
  // The own generator once made, the default one before.
  std::atomic<const YSignalGenerator*> tremoloShape_;
};

// The default custom attack curve (0, 0), (0.5, 1), (1, 0.5) and release curve (0, 1), (1, 0).
void SetDefaultADSRAttack(YEnvelope& envelope);
void SetDefaultADSRRelease(YEnvelope& envelope);
