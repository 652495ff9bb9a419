#pragma once
// The distortion module: a noise gate, an amp simulator (drive, input filters and a drifting
// waveshaper inside a feedback loop, with amp styles), a chain of destroyer stages, a clamp to
// full scale, the style's filters, a four-band tone equaliser, output gain and dry/wet.
//
// Coefficients, the gate curve and the style filters live in the module; the signal memory
// lives in a YDistortionState, so that one module can serve several bands or voices. The
// module's own state serves ProcessBasicPlugin.
#include <emmintrin.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "dsp/envelope/yenvelope.h"
#include "dsp/envelope/yenvelopeevaluator.h"
#include "dsp/kernels/ybiquad_kernels.h"
#include "dsp/ybiquad.h"
#include "dsp/ydelaybuffer.h"
#include "dsp/yzeroedrows.h"
#include "modular/yaudiopluginmodular.h"
#include "modules/yeffectparameters.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameterclasses.h"

class YDistortion;

// The amp's transfer curve of one channel: eight cubics c3, c2, c1, c0 in the input u
// (segment 0 for u <= -1, 1 to 6 for the thirds of (-1, 1), 7 for u >= 1) and a makeup gain.
struct YDistortionCurve {
  // Harshness, bias and imperfection, with the channel's two drift sines. Keeps a curve that
  // it would build again bit for bit.
  static void Build(YDistortionCurve& curve, double harshness, double bias, double imperfection, double s1,
                    double s2);
  // Whether Build keeps the curve as it is, whatever the drift sines.
  static bool Keeps(const YDistortionCurve& curve, double harshness, double bias, double imperfection);
  // The segment of u; a NaN input takes the middle segment, so no input ever reads outside
  // the eight.
  // Selections rather than branches: an amp's input crosses the curve's ends at random, and
  // every mispredicted branch held up the chain of samples through the feedback. Written as
  // ternaries on doubles the compiler made branches of them again, so the tests are SSE2 masks
  // and the choices bit operations on them.
  // Always inline, as is Evaluate: the amp's loop evaluates a NaN lane with them, and a call
  // there, however rare, made the loop keep its values in memory around it.
  [[gnu::always_inline]] static int32_t SegmentOf(double u) {
    const __m128d x = _mm_set_sd(u);
    const __m128d one = _mm_set_sd(1.0);
    const __m128d minusOne = _mm_set_sd(-1.0);
    // u > -1 ? u : -1, then that < 1 ? it : 1 (a NaN becomes -1).
    const __m128d held = _mm_min_sd(_mm_max_sd(x, minusOne), one);
    int32_t k = _mm_cvttsd_si32(_mm_add_sd(_mm_mul_sd(_mm_set_sd(3.0), held), _mm_set_sd(4.0)));
    const int32_t capped = -static_cast<int32_t>(k > 6);
    k = (k & ~capped) | (6 & capped);
    const int32_t below = _mm_cvtsi128_si32(_mm_castpd_si128(_mm_cmple_sd(x, minusOne)));
    const int32_t above = _mm_cvtsi128_si32(_mm_castpd_si128(_mm_cmpge_sd(x, one)));
    const int32_t unordered = _mm_cvtsi128_si32(_mm_castpd_si128(_mm_cmpunord_sd(x, x)));
    k &= ~below;
    k = (k & ~above) | (7 & above);
    return (k & ~unordered) | (4 & unordered);
  }
  [[gnu::always_inline]] double Evaluate(double u) const {
    const double* c = coefficients[SegmentOf(u)];
    return gain * (((c[0] * u + c[1]) * u + c[2]) * u + c[3]);
  }

  double coefficients[8][4] = {};
  double gain = 1;
  // The harshness and bias of the last build, and whether it had no imperfections: then the
  // drift sines played no part, and a build from the same two gives this curve again.
  double builtHarshness = 0;
  double builtBias = 0;
  bool even = false;
  // Counts the builds, so that a copy of the coefficients taken at one count is known to hold
  // them while the count stays.
  uint32_t builds = 0;
};

// One curve in vector lanes for the amp's loop: each coefficient of the eight segments in four
// pairs (segments 2r and 2r + 1) and the edges that open and close each segment's lane. The
// loop works every segment's cubic out from u at once, each as YDistortionCurve::Evaluate works
// it out, and keeps the one of u's segment, so the cubic no longer waits for the choice of the
// segment and the load of its coefficients.
struct YDistortionCurveLanes {
  void Take(const YDistortionCurve& curve);
  // curve.Evaluate(u) for the curve taken, bit for bit.
  double Evaluate(const YDistortionCurve& curve, double u) const {
    // A NaN lies in no segment's lanes; the curve gives it its middle segment.
    if (!(u == u)) return curve.Evaluate(u);
    const __m128d x = _mm_set1_pd(u);
    __m128d picked = _mm_setzero_pd();
    for (int32_t r = 0; r < 4; ++r) {
      __m128d p = _mm_add_pd(_mm_mul_pd(c[0][r], x), c[1][r]);
      p = _mm_add_pd(_mm_mul_pd(p, x), c[2][r]);
      p = _mm_add_pd(_mm_mul_pd(p, x), c[3][r]);
      const __m128d in = _mm_andnot_pd(_mm_cmpge_pd(x, closes[r]), _mm_cmpge_pd(x, opens[r]));
      picked = _mm_or_pd(picked, _mm_and_pd(in, p));
    }
    return gain * _mm_cvtsd_f64(_mm_or_pd(picked, _mm_unpackhi_pd(picked, picked)));
  }

  __m128d c[4][4];  // [coefficient][pair]
  __m128d opens[4];
  __m128d closes[4];
  double gain = 1;
};

// The signal memory of one processing context.
class YDistortionState : public YModuleState {
 public:
  struct Reducer {
    float previous = 0;
    float latched = 0;
    float phase = 0;
    float step = 0;
  };

  explicit YDistortionState(YAudioPlugin* module = nullptr) : YModuleState(module) {}

  // Sizes every per-channel array for the module's channel count, clears the memory and builds
  // the curves. Allocates: never called from the audio thread.
  void Prepare(YDistortion& module);

  double meanSquare = 0;
  double level = 0;
  std::vector<YBiquadState> inputFilters[3];  // B1, B2, B3
  std::vector<double> feedback;
  std::unique_ptr<YDelayBuffer[]> delays;
  int32_t delayCount = 0;
  // Every value of every line is finite: true from the preparation's silence on, while only
  // blocks the amp's loop ran as plain (finite memory and inputs, so finite feedback) wrote
  // them.
  bool linesFinite = false;
  std::vector<YBiquadState> toneFilters[6];   // B4 to B9
  std::vector<YBiquadState> styleFilters[6];  // the style's sections
  std::vector<YDistortionCurve> curves;
  double phase1 = 0;
  double phase2 = 0;
  // Drift steps taken since the preparation, and the samples left until the next one.
  int32_t blockCounter = 0;
  int32_t driftCountdown = 0;
  int32_t holdCountdown = 0;
  std::vector<float> held;
  std::vector<Reducer> reducers;
  // The dry input of a block run in place, kept before the chain overwrites it.
  YZeroedRows<YFloatArray> dry;
  // The stereo amp loop's record (yamp_kernels.h) from its last block, and what its curves'
  // part was taken from: the pair's curves at their build counts and the feedback section's
  // b0. A block of the same takes the record as it stands rather than scaling and pairing the
  // curves' coefficients again.
  double ampRecord[80] = {};
  const YDistortionCurve* recordCurves[2] = {};
  uint32_t recordBuilds[2] = {};
  double recordB0 = 0;
};

// The level-dependent gate: a mean-square detector with attack and release on its root, and a
// gain curve over the smoothed level.
class YDistortionGate {
 public:
  void SetThreshold(double low, double high, double smoothing);
  // Every channel times curve(v) / v, v the smoothed level of the channels' mean power.
  void Process(double& meanSquare, double& level, float** in, float** out, int32_t n, int32_t channels);
  double Gain(double level);
  // Gain of each of the m levels (at most 64) in place, in their order; true when every gain
  // is exactly 1.
  bool Gains(double* levels, int32_t m);

  double weightNew = 1;  // 1 - e
  double weightOld = 0;  // e
  double attack = 0.9977349953069204;
  double release = 0.9997732683378947;
  double unused = 0;
  YEnvelopeEvaluator evaluator;
  YEnvelope envelope;

 private:
  // The shape the envelope holds, so that a threshold set again unchanged (a restart from
  // silence) keeps its points instead of making them anew.
  bool shaped = false;
  double shapedLow = 0;
  double shapedHigh = 0;
  double shapedSmoothing = 0;
};

// One row of the amp style table.
struct YDistortionStyle {
  struct Section {
    double q;
    int32_t type;
    double logFrequency;
    double gain;
  };
  const char* name;
  int32_t count;
  double gain;
  Section sections[6];
};
inline constexpr int32_t kDistortionStyleCount = 15;
extern const YDistortionStyle kDistortionStyles[kDistortionStyleCount];

class YDistortionBiasValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;
  YString GetText() const override { return FormatNumber(Get()); }

 protected:
  // "{0}% ({1})": the whole percent and "transistor", "tube" or "extreme".
  YString FormatNumber(double value) const override;
};

class YDistortionBiasParameter : public YValueParameterOf<YDistortionBiasValue> {
 public:
  YString FormatValue(double x) override { return value.FormatValue(x); }
  double ParseValue(const YString& text) override { return ParsePercentPosition(value, text); }
};

class YDistortion : public YAudioPlugin {
 public:
  static constexpr int32_t kTailLength = 6144;

  explicit YDistortion(const YPluginCreationContext& context);

  void CreateParameters() override;
  // Gate curve, filters and style sections from the parameters.
  void UpdateParameters() override;
  void ResetProcessing() override;
  // Its state starts over in what the set-up prepared, and the style is redesigned in place.
  bool RestartIsRealTimeSafe() const override { return true; }
  // The destroyer's stages and the amp's mix start at their amounts: a set-up's first block
  // faded them in from 0 over its own length, so a render's start followed the block size.
  void StartRampsAtTargets() override;
  void UpdateIfParametersChanged(int32_t sampleCount = 0) override;
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t sampleCount) override;
  int32_t ProcessBlock(void* argument, void* state, float** inputs, float** outputs, int32_t sampleCount,
                       bool ownBuffers) override;
  int32_t ConstructState(void* memory) override;
  bool PrepareState(const YMIDINoteEvent& event, void* state) override;
  int32_t GetTailLength() override { return kTailLength; }
  int32_t GetLatency() override { return 0; }

  // The whole chain on a state; context is the modular host's modulation context or null.
  void Process(void* context, YDistortionState& state, float** in, float** out, int32_t n);

  // Parameters, in memory order.
  YPercentParameter DryWet;
  YDecibelParameter OutputGain;
  YGainParameterWithMinText GateThreshold;
  YOnOffParameter AmpSimulator;
  YChoiceParameter Style;
  YDecibelParameter Drive;
  YIntPercentParameter DistortionDryWet;
  YIntPercentParameter Harshness;
  YIntPercentParameter Color;
  YIntPercentParameter Character;
  YIntPercentParameter Feedback;
  YDistortionBiasParameter Bias;
  YIntPercentParameter Imperfection;
  YOnOffParameter Destroyer;
  YIntPercentParameter Devastator;
  YIntPercentParameter Fatalizer;
  YIntPercentParameter Annihilator;
  YIntPercentParameter Demolisher;
  YLogStoredParameterWithMaxText Reducer;
  YIntPercentParameter SampleAndHold;
  YIntPercentParameter SampleAndHoldCharacter;
  YIntPercentParameter Crusher;
  YValueParameter CrusherBits;
  YOnOffParameter Equalizer;
  YDecibelParameter Bass;
  YDecibelParameter Middle;
  YDecibelParameter Presence;
  YDecibelParameter Treble;

  bool gateActive = false;
  YDistortionGate gate;
  // B1 input low-pass, B2 input high-pass, B3 feedback high-pass, B4 to B7 the tone bands,
  // B8 and B9 the equaliser's high-pass and low-pass.
  YBiquad filters[9];
  int32_t styleSectionCount = 0;
  int32_t styleIndex = -1;
  YBiquad styleSections[6];
  float styleGain = 1.0f;
  YDistortionState ownState;

 private:
  friend class YDistortionState;
  enum Stage { kDevastator, kFatalizer, kAnnihilator, kDemolisher, kCrusher, kStageCount };

  // The curves' drift clock of one block: steps of a fixed number of samples, wherever the
  // host's blocks begin.
  struct DriftClock;
  void BuildCurve(YDistortionCurve& curve, int32_t channel, const DriftClock& clock);
  // held: every channel's block came through the input cascade, whose sections hold each
  // output within their limit (a NaN becomes the upper end), so every sample is finite.
  void ProcessAmp(YDistortionState& state, float** buffers, int32_t n, bool held);
  // The amp's loop on the kPairs pairs of channels from first on (a lane past the last channel
  // carries none), their buffers all apart: each pair in the lanes of a vector.
  template <int32_t kPairs>
  void ProcessAmpLanes(YDistortionState& state, float** buffers, int32_t n, int32_t first, int32_t channels,
                       double t, double delayed, double wet, double step, bool held);
  // The destroyer stages in their order; the Fatalizer, the Demolisher, the Reducer and the
  // sample and hold are steps of the chain itself.
  void ProcessDestroyer(YDistortionState& state, float** buffers, int32_t n);
  // What a stereo block's one pass of the destroyer's stages runs (see PlanPairTail).
  struct PairTail {
    bool reduce = false;
    float rate = 0;  // the Reducer's phase step
    bool hold = false;
    float amount = 0;
    int32_t length = 0;  // the hold's run
    bool crush = false;
    double q = 1;  // the Crusher's grid and its reciprocal
    double reciprocal = 1;
  };
  // The destroyer's stages of a stereo block and the clamp after them, where every stage that
  // runs is one the pass below works out sample by sample as the stage's own pass does (the
  // Reducer, with the two channels' phases alike, the sample and hold, and the Crusher at its
  // whole amount on whole bits, none of them ramping); false when the block takes the passes.
  bool PlanPairTail(const YDistortionState& state, float** buffers, int32_t n, PairTail& tail);
  // Those stages and the clamp in one pass over the two channels, through the kernel table's
  // DestroyerTailPair.
  void ProcessPairTail(YDistortionState& state, const PairTail& tail, float** buffers, int32_t n);
  void ProcessDevastator(YDistortionState& state, float** buffers, int32_t n);
  void ProcessAnnihilator(YDistortionState& state, float** buffers, int32_t n);
  void ProcessCrusher(YDistortionState& state, float** buffers, int32_t n);
  void ProcessReducer(YDistortionState& state, float** buffers, int32_t n);
  void ProcessSampleAndHold(YDistortionState& state, float** buffers, int32_t n);
  // The blended stage of amount parameter p: x + g (S(x) - x) with g ramped from the last
  // block's amount.
  template <class Shape>
  void ProcessBlended(YIntPercentParameter& amount, double& last, float** buffers, int32_t n, Shape shape);
  void RunFilter(YBiquad& biquad, std::vector<YBiquadState>& states, float** buffers, int32_t n);
  // The filters of the given indices as one cascade on every channel; states[k - first] holds
  // the channels' states of filter k. True when every channel ran through at least one section.
  bool RunCascade(std::initializer_list<int32_t> sections, std::vector<YBiquadState>* states, int32_t first,
                  float** buffers, int32_t n);
  // The dry input for the final mix: the input itself, or a copy when run in place.
  float** DryInputs(YDistortionState& state, float** in, float** out, int32_t n, float** room);

  double lastStage[kStageCount] = {};
  double lastAmpWet = 1;
  // The block values of the modulated gains and mix, for their per-block change flags.
  double recordedDryWet = 1;
  double recordedOutputGain = 0;
  double recordedDrive = 30;
};

YAudioPlugin* CreateDistortion(const YPluginCreationContext& context);
