#pragma once
// The periodic shape source of the modulators: one period of 8192 single-precision samples
// rendered from a set of shape settings. The settings exist twice, edited (changed by
// parameters, editors and loading) and active (rendered from); CommitSettings publishes the
// edited ones and UpdateTable renders the active ones into the table.
//
// The table has one guard sample before it and two after it, so a reader may index it from
// -1 to 8193 and interpolate without wrapping. Readers read it without a lock; a render
// takes the generator's lock. A render off the audio thread (UpdateTable) goes through the
// process's shared waves: the inputs of the render, byte for byte, find the wave that a
// render of the same inputs already made (an instance's modulators nearly all hold the same
// settings, and a render and 32 KiB for each add up). Shared waves never change and stay
// until the process ends, so a table that points at one is always whole. The first render
// of new inputs fills the generator's own storage, made with the generator, and their second
// render becomes a shared wave, so that an editor's steps through one setting's values do
// not fill the process's store of waves; past its bound, renders keep to the own storage.
// The audio thread's render (TryUpdateTable) neither locks the shared waves nor allocates:
// it fills the own storage, unless it gives the wave the table already reads.
//
// The Normal mode mixes the catalogue waves crossfaded by the shape position, the custom
// shape envelope, the step sequence and the custom sample (one period of recorded audio),
// then rotates, warps, adds harmonics 2 to 8, maps, smooths, normalises and post-processes.
// The Harmonics mode sums up to 256 harmonics with one inverse FFT; its harmonics come from
// the seeded harmonics generator, from an analysed recording or from the Normal-mode wave.
//
// A render goes into a scratch table first and is copied into the table in one pass, so a
// reader that meets a render in progress sees old and new samples, never a half-made wave.
//
// The generator owns the change events of its settings but never fires them itself: editors
// fire a setting's event when they change it, the parameters bound to the settings listen to
// them and relay their own changes to the group events, which editors watch.
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/yarray.h"
#include "core/yevent.h"
#include "core/ylock.h"
#include "dsp/envelope/yenvelope.h"
#include "dsp/envelope/yenvelopeevaluator.h"
#include "dsp/yfft.h"
#include "generator/audio/ysamples.h"
#include "io/ycurrentpreset.h"

struct YArchive;
class YModulatorShape;
class YXmlItem;

// The argument of the generator's indexed change events: the step or harmonic that changed.
struct YGeneratorIndexArgs {
  YEventQueue* queue = nullptr;
  void* sender = nullptr;
  void* data = nullptr;
  int32_t index = 0;

  void* GetSender() const { return sender; }
};

// The single settings that have a change event of their own, in the order of the events.
enum YGeneratorSetting : int32_t {
  kSettingShape = 0,
  kSettingEnvelopeDepth,
  kSettingStepDepth,
  kSettingSmoothness,
  kSettingPhase,
  kSettingSkew,
  kSettingFullSkew,
  kSettingHalve,
  kSettingInvert,
  kSettingCustomSampleDepth,
  kSettingPostScale,
  kSettingPostAdd,
  // The harmonics generator's settings (Harmonics mode).
  kSettingHarmonicity,
  kSettingSlope,
  kSettingFullness,
  kSettingFundamentalMinimum,
  kSettingSampleRatio,
  kSettingSharpen,
  kSettingNoise,
  kSettingClean,
  kSettingCompress,
  kSettingHarmonize,
  kGeneratorSettingCount,
};

struct YShapeSettings {
  static constexpr int32_t kSteps = 32;
  static constexpr int32_t kHarmonics = 7;

  YShapeSettings();

  double Shape = 5.0;
  double EnvelopeDepth = 0;
  double StepDepth = 0;
  double Smoothness = 0;
  double CustomSampleDepth = 0;
  double Phase = 0;
  double Skew = 0;
  double FullSkew = 0;
  double Halve = 0;
  double HarmonicLevel[kHarmonics] = {};
  double HarmonicPhase[kHarmonics] = {};
  double StepValues[kSteps];
  bool PostEnable = false;
  bool PostWrap = false;
  double PostScale = 1.0;
  double PostAdd = 0;
};

// The Harmonics-mode settings: the harmonics (magnitudes in the square-root domain, phases
// in periods; index k - 1 is harmonic k) and the harmonics generator's controls.
struct YHarmonicsSettings {
  static constexpr int32_t kCount = 256;

  YHarmonicsSettings();

  float Magnitudes[kCount];
  float Phases[kCount] = {};
  double Harmonicity = 0.5;
  double Slope = -0.5;
  double Fullness = 0.5;
  double FundamentalMinimum = 0.75;
  double SampleRatio = 1.0;
  double Sharpen = 0;
  double Noise = 0;
  double Clean = 0;
  double Compress = 0;
  double Harmonize = 0;
};

// The evaluators of a generator's three curves (the custom shape, the phase map and the value
// map) as a render reads them. Each render brings them up to date from the curves first, so
// they hold nothing a later render needs.
struct YShapeCurveEvaluators {
  YEnvelopeEvaluator CustomShape;
  YEnvelopeEvaluator Transform;
  YEnvelopeEvaluator AmplitudeTransform;
};

// The scratch a render works in: the wave before it is copied into the table, three work
// buffers, the curves' evaluators and the planned real FFT of one period. Only the table has
// to stay with its generator; the scratch is needed just while a render runs, so the
// generators of one instance, whose renders on the audio thread come one after another, share
// one, and every other generator shares the process's common one. A render holds Lock for its
// whole run.
class YGeneratorWorkspace {
 public:
  static constexpr int32_t kSize = 8192;

  YGeneratorWorkspace();
  YGeneratorWorkspace(const YGeneratorWorkspace&) = delete;
  YGeneratorWorkspace& operator=(const YGeneratorWorkspace&) = delete;

  // The process's common scratch, made at the first call.
  static const std::shared_ptr<YGeneratorWorkspace>& Common();

  YCriticalSection Lock;
  // Four buffers of kSize floats in one block of pages of its own, which take memory only
  // once a render writes them: most instances' generators never render in their instance's
  // scratch (their loads find shared waves before the instance is set up).
  float* Render;
  float* Work;
  float* Copy;
  float* Third;
  // Three evaluators in each of an instance's twenty modulators held about 130 KB.
  YShapeCurveEvaluators Curves;
  YFFT Fft;

 private:
  YArray<float, 0, YArrayHeap::kAligned32> buffers_;
};

// Where a generator's table starts: a pointer that readers take as they find it (the old
// or the new table, both whole). The constructor points it at the process's default wave
// and the first render of another wave at the own storage, where it stays.
class YGeneratorTable {
 public:
  operator const float*() const { return start.load(std::memory_order_acquire); }

 private:
  friend class YSignalGenerator;
  explicit YGeneratorTable(const float* first) : start(first) {}

  std::atomic<const float*> start;
};

class YSignalGenerator {
 public:
  static constexpr int32_t kTableSize = YGeneratorWorkspace::kSize;
  static constexpr int32_t kHarmonics = YHarmonicsSettings::kCount;

  YSignalGenerator();
  YSignalGenerator(const YSignalGenerator&) = delete;
  YSignalGenerator& operator=(const YSignalGenerator&) = delete;

  // Every setting back to its default; with render, committed and rendered.
  void ResetSettings(bool render);
  void CommitSettings() {
    ActiveSettings = EditedSettings;
    ActiveHarmonics = EditedHarmonics;
  }
  // The scratch renders work in from now on (made off the audio thread); waits for a render
  // in progress.
  void ShareWorkspace(std::shared_ptr<YGeneratorWorkspace> workspace);
  // Renders the active settings under Lock and sets the guard samples.
  void UpdateTable();
  // The same for the audio thread: when another thread holds Lock or the scratch nothing is
  // rendered and the result is false, so the caller keeps reading the old table and tries
  // again later.
  bool TryUpdateTable();
  // Renders a settings block into out (kTableSize floats) through curves; writes back the
  // clamped Shape.
  void RenderShape(float* out, YShapeSettings& settings, YShapeCurveEvaluators& curves);
  // The step sequence of a block with every step value scaled by depth.
  void RenderSteps(const YShapeSettings& settings, float* out, double depth) const;
  // The edited settings rendered into out (kTableSize floats) for previews; the table is not
  // touched. Off the audio thread: the first call makes the preview's own curve evaluators.
  void RenderPreview(float* out);
  // The additive render of a harmonics block into out (kTableSize floats).
  void RenderHarmonics(float* out, const YHarmonicsSettings& settings);
  // Rewrites the block's magnitudes and phases from its generator settings and Seed (and the
  // analysed sample's harmonics when one is available), under Lock.
  void GenerateHarmonics(YHarmonicsSettings& settings);
  // Analyses a wave of kTableSize samples into 256 harmonics, then switches to Harmonics
  // mode with all 256 and renders.
  void ConvertTableToHarmonics(const float* wave, float* magnitudes, float* phases);
  // In Normal mode: the table becomes the edited harmonics and the mode Harmonics.
  void ConvertToHarmonics();
  // New harmonics generator settings: a full draw (amount 1) or a nudge by amount.
  void RandomizeHarmonicGenerator(double amount);
  // The preset slot's randomisation: in Harmonics mode a full draw, generated and committed.
  void Randomize();
  // The sample stretched to one period as the custom sample (the sample is resampled in
  // place); throws "The specified sample is empty.".
  void SetCustomSample(YSamples& sample);
  void ClearCustomSample();
  // The pitch analysis of SourceSample into SampleMagnitudes and SamplePhases; the outcome
  // is told by AnalysisMessage and SampleAvailable.
  void AnalyzeSample();

  // The two-way transfer of the settings ("Signal" of a modulator); a load renders.
  void Store(YArchive& archive);
  // The harmonics list ("Count", "Magnitudes", "Phases") and the harmonics generator's
  // settings of the "Harmonics" element.
  void StoreHarmonics(YArchive& archive);
  void StoreHarmonicGenerator(YArchive& archive);
  // The shape operations ("Operations": phase, skews, halving, post-processing, harmonics
  // and the two transformation curves) in the archive's direction; both directions leave
  // the active settings equal to the edited ones.
  void StoreShape(YArchive& archive);

  // The linear reading of the table at a position in [0, 1] as the modulators read it: the
  // index truncated, the fraction and the difference in single precision.
  double Read(double position) const {
    const double x = position * kTableSize;
    int32_t i = static_cast<int32_t>(x);
    const float f = static_cast<float>(x - i);
    i &= kTableSize - 1;
    const float* const table = Table;
    return table[i] + f * (table[i + 1] - table[i]);
  }

  // Sample 0 of the table; indices -1 to 8193 are readable.
  YGeneratorTable Table;
  double ShapeFraction = 0;
  bool Normalize = true;
  bool Invert = false;
  // The lock a render takes; OwnLock unless the owner points it at a shared one.
  YLockable* Lock = nullptr;
  YCriticalSection OwnLock;
  YEnvelope CustomShape;
  int32_t StepItemCount = 8;
  int32_t StepTypes[YShapeSettings::kSteps] = {};
  bool StepBaseLowest = true;
  int32_t StepQuantization = 1;
  double Fundamental = 1.0;
  YShapeSettings ActiveSettings;
  YShapeSettings EditedSettings;
  // 0 Normal, 1 Harmonics.
  int32_t Mode = 0;
  // One period of a custom sample, mixed in by CustomSampleDepth while SampleLoaded. Made,
  // zero-filled, when the first sample is set or loaded (off the audio thread) and kept until
  // the generator goes, so a render never meets it moved; null before.
  bool SampleLoaded = false;
  float* CustomSampleTable = nullptr;
  // The harmonics generator and the sample analysis.
  int32_t HarmonicCount = 32;
  int64_t Seed = 0;
  double SamplePosition = 0.2;
  double SampleAveraging = 1.0;
  // 0 "Quick", 1 "Accurate by detection", 2 "Accurate by pitch".
  int32_t DetectionMode = 2;
  YString SampleFilePath;
  bool SampleAvailable = false;
  YSamples SourceSample;
  YSamples PeriodSample;
  // The analysed sample's harmonics, kHarmonics each, read while SampleAvailable. Made,
  // zero-filled, by the first analysis or load of a sample's harmonics (off the audio thread)
  // and kept until the generator goes; null before, when they read as zeros. Few generators
  // ever analyse a sample, and each of an instance's modulators held 2 KiB of them.
  float* SampleMagnitudes = nullptr;
  float* SamplePhases = nullptr;
  // SampleMagnitudes and SamplePhases, made at the first call.
  void MakeSampleHarmonics();
  YString AnalysisMessage;
  YHarmonicsSettings ActiveHarmonics;
  YHarmonicsSettings EditedHarmonics;
  // Whether editors draw the owners' positions; one flag for every generator, which any
  // generator's load sets.
  static inline bool ShowHighlightPosition = true;
  bool InterpolateShapeChanges = true;
  // The owner's current shape position, for displays; -1 for none.
  double HighlightPosition = -1;
  bool Interpolate10 = true;
  bool Assignable = true;
  // The phase map (x and y 0..1) and the value map (x and y -1..1), each applied only while
  // its switch is on.
  bool TransformEnable = false;
  bool AmplitudeTransformEnable = false;
  YEnvelope Transform;
  YEnvelope AmplitudeTransform;
  // The object that exposes the settings as parameters (the modulator's shape set); set at
  // registration, not owned.
  YModulatorShape* ParameterOwner = nullptr;
  // The preset that the generator's preset bar loaded last, stored with the settings so
  // that a reopened editor names it again.
  YCurrentPreset CurrentPreset;
  // The change events of the single settings, by YGeneratorSetting.
  YEvent<YEventArgs> SettingChanged[kGeneratorSettingCount];
  // Changes of one element of the step values, the step types, the harmonic levels and the
  // harmonic phases.
  YEvent<YGeneratorIndexArgs> StepValueChanged;
  YEvent<YGeneratorIndexArgs> StepTypeChanged;
  YEvent<YGeneratorIndexArgs> HarmonicLevelChanged;
  YEvent<YGeneratorIndexArgs> HarmonicPhaseChanged;
  // Changes of one element of the Harmonics-mode magnitudes and phases.
  YEvent<YGeneratorIndexArgs> MagnitudeChanged;
  YEvent<YGeneratorIndexArgs> PhaseChanged;
  // The group events the parameters relay their changes to: the four main settings, the
  // operations (with harmonics 2 to 8), the steps, the harmonics generator's settings and
  // the harmonics themselves.
  YEvent<YEventArgs> MainParametersChanged;
  YEvent<YEventArgs> OperationsParametersChanged;
  YEvent<YEventArgs> StepParametersChanged;
  YEvent<YEventArgs> HarmonicGeneratorParametersChanged;
  YEvent<YEventArgs> HarmonicsParametersChanged;
  // The set's further event, which nothing fires.
  YEvent<YEventArgs> ReservedEvent;
  // Posted by whoever changed a setting without rendering the table.
  YEvent<YEventArgs> SettingsChanged;
  // Posted by UpdateTable after every render; the audio thread's TryUpdateTable posts
  // nothing, since a posting may allocate.
  YEvent<YEventArgs> TableChanged;
  // Set by whoever changes a setting; the owner renders before its next read and clears it.
  std::atomic<uint8_t> UpdatePending{0};
  std::atomic<uint8_t> HarmonicsPending{0};

 private:
  // The render itself into the own storage; the caller holds Lock and the scratch's lock.
  void RenderTable();
  // The three guards of a wave of kTableSize floats.
  void SetGuards(const float* wave, float* guards) const;
  // A rendered wave with its guards into the table: the own storage, unless the table reads
  // a shared wave that holds these very samples.
  void Show(const float* wave, const float* guards);
  // UpdateTable; with shareAtOnce a new wave is shared at its first render.
  void Update(bool shareAtOnce);
  // The render through the process's shared waves; false when these settings cannot take
  // that road (a custom sample or modulated curve points in use, or no room for another
  // wave), and nothing was rendered. A first render of new inputs fills the own storage
  // unless shareAtOnce. The caller holds Lock and the scratch's lock.
  bool RenderShared(bool shareAtOnce);
  // The "CustomSample" element: the custom sample as FLAC (or the older raw floats) and its
  // depth.
  void StoreCustomSample(YArchive& archive);
  // CustomSampleTable, made at the first call.
  float* MakeCustomSampleTable();

  // The editor's previews run beside the renders of the workspace, so they read the curves
  // through evaluators of their own, made at the first preview.
  std::unique_ptr<YShapeCurveEvaluators> previewCurves_;
  // The own table with its guards: zeroed pages made at construction, written by the first
  // render of another wave than the default one (most never are, and the object's own room
  // would be taken by whatever the heap held there before).
  YArray<float, 0, YArrayHeap::kAligned32> storage_;
  std::unique_ptr<float[]> customSample_;
  std::unique_ptr<float[]> sampleHarmonics_;
  // Made before any render, so that a render on the audio thread takes nothing from the heap.
  std::shared_ptr<YGeneratorWorkspace> workspace_;
};

// The four-point default custom shape (0, 0), (0.25, 1), (0.75, -1), (1, 0) with MinY -1.
void SetDefaultShapeEnvelope(YEnvelope& envelope);

// The two period resamplers of the sample analysis: a period of length samples onto
// kTableSize samples, linearly stretched, or read by the periodic Catmull-Rom cubic at
// i x step.
void StretchPeriod(const float* source, int32_t length, float* out);
void ResamplePeriodCubic(const float* source, int32_t length, float* out, double step);

// The older form of a float array: values[i] from the child (its required "value") or the
// attribute named prefix + (first + i), an empty text reading as 0; ',' is a decimal point.
void LoadFloatArray(const YXmlItem& item, float* values, int32_t count, const char* prefix, int32_t first);
