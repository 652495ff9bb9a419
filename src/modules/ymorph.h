#pragma once
// The morph: a spectral module that blends signal A (the main input by default) with signal
// B (the side-chain by default). Every frame's output magnitudes are A's fine structure (A
// conditioned and flattened against its local mean) times B's spectral envelope (B conditioned
// and smoothed), with A's phases, then conditioned again, brought to the input's level and
// mixed with the dry A and B spectra. The Ratio moves the widths of A's flattening window and
// B's smoothing window along the two morphing curves.
//
// YMorph is the core (parameters, curves, states and the frame routine); the catalogue builds
// YMorphSTFT, which adds the framing of YSpectralFrame.
#include <cstdint>
#include <vector>

#include "control/yenvelopepointparameters.h"
#include "core/yarray.h"
#include "control/ymodulatorvalues.h"
#include "dsp/envelope/yenvelope.h"
#include "dsp/envelope/yenvelopeevaluator.h"
#include "dsp/yzeroedrows.h"
#include "modules/ystftframe.h"
#include "plugin/yzerotextparameter.h"

// The Ratio r shown as "A {100 - c}% , B {c}%" with c = rint(100 r).
class YMorphRatioValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;
  static YString GetText(double ratio);
  YString FormatValue(double x) override { return GetText(FromNormalized(x)); }
  YString GetFormattedText() override { return GetText(Get()); }
};

class YMorphRatioParameter : public YValueParameterOf<YMorphRatioValue> {
 public:
  YString FormatValue(double x) override { return value.FormatValue(x); }
  double ParseValue(const YString& text) override;
};

// One section of a compression curve: a4 t^4 + a3 t^3 + a2 t^2 + a1 t + a0 with t = x + shift.
struct YQuarticPiece {
  double shift = 0, a4 = 0, a3 = 0, a2 = 0, a1 = 0, a0 = 0;
  double operator()(double x) const {
    const double t = x + shift;
    return (((a4 * t + a3) * t + a2) * t + a1) * t + a0;
  }
};

// The curve that a side's Compression bends the square roots of its normalised magnitudes
// through: two quartic sections meeting at (0.5, 0.5).
struct YMorphCompressionCurve {
  YQuarticPiece first;
  YQuarticPiece second;
  double split = 0.5;
  bool active = false;
  double operator()(double x) const { return x < split ? first(x) : second(x); }
};

// A level follower over the bins of every channel.
struct YMorphFollowerState {
  YZeroedRows<YFloatArray> smoothed;
  float attack = 0;
  float release = 0;
  bool active = false;
};

// Side B's whitening: per channel and bin the one-second power average.
struct YMorphWhiteningState {
  YZeroedRows<YDoubleArray> averages;
  bool active = false;
  double amount = 0;
  double floor = 0;
};

class YMorph : public YSpectralModule {
 public:
  // One side's conditioning parameters; side A has Flattening where side B has Whitening.
  struct Side {
    YOnOffParameter panel;
    YPercentParameter compression;
    YDecibelParameter tone;
    YPercentParameter shaping;  // flattening of A, whitening of B
    YDecibelParameter shapingThreshold;
    YPercentParameter harmonics;
    YDecibelParameter harmonicsThreshold;
    YTimeParameter attack;
    YTimeParameter release;
    YDecibelParameter gain;
    YDecibelParameter gate;
    YSwitchParameter solo;
  };

  explicit YMorph(const YPluginCreationContext& context);
  ~YMorph() override;

  void CreateParameters() override;
  void Store(YArchive& archive) override;
  void ResetProcessing() override;
  // The frames start over, and the curves' evaluators refill the work arrays they have.
  bool RestartIsRealTimeSafe() const override { return true; }
  void ProcessSpectrum(float* const* inputSpectra, float* const* outputSpectra, int32_t n) override;

  // The compression curve of a Compression value c under the follow factor f.
  static void PrepareSide(YMorphCompressionCurve& curve, double compression, double followFactor);
  // dst[i] = the mean of src over i - floor(w/2) .. i + ceil(w/2) - 1, terms outside the
  // array left out but the sum still divided by w; negative results become 0 on request.
  static void BoxMean(float* dst, const float* src, int32_t n, int32_t w, bool clampNegatives);
  // The straight line from (0, 0) to (1, 1).
  static void ResetCurve(YEnvelope& curve);

  YOnOffParameter Globals;
  YOnOffParameter RatioHeader;
  YMorphRatioParameter Ratio;
  YOnOffParameter SettingsHeader;
  YPercentParameter DryA;
  YPercentParameter DryB;
  YPercentParameter Wet;
  YZeroTextParameter FormantShift;
  YDecibelParameter GainOut;
  YSwitchParameter SwapAB;
  YSwitchParameter LREncoding;
  YSwitchParameter MainInputOnly;
  YSwitchParameter FollowRatio;
  Side A;
  Side B;
  YOnOffParameter OutputPanel;
  YPercentParameter CompressionOut;
  YPercentParameter FlatteningOut;
  YDecibelParameter FlatteningThresholdOut;
  YTimeParameter AttackOut;
  YTimeParameter ReleaseOut;
  YDecibelParameter AutoLevelLimit;
  YPercentParameter DryRange;

  YEnvelope CurveA;
  YEnvelope CurveB;
  // The curves' points as automatable parameters, four per point (X, Y, curvature,
  // smoothness), for as many points as a curve keeps modulated copies of.
  YEnvelopePointParameters PointsA{YEnvelope::kModulatedPointCount, 0};
  YEnvelopePointParameters PointsB{YEnvelope::kModulatedPointCount, 0};
  YMorphWhiteningState Whitening;
  YMorphFollowerState FollowerA;
  YMorphFollowerState FollowerB;
  YMorphFollowerState FollowerOut;

 private:
  void CreateSide(Side& side, bool isA);
  void SizeStates();

  YEnvelopeEvaluator evaluatorA;
  YEnvelopeEvaluator evaluatorB;
  // Five M-float blocks: A magnitudes, A phases, B magnitudes and a work area of two; made at
  // set-up so that the frame routine takes nothing from a shared pool, zeroed and untouched
  // until the first frame.
  YFloatArray scratch;
};

class YMorphSTFT : public YSpectralWrapper<YMorph> {
 public:
  explicit YMorphSTFT(const YPluginCreationContext& context) : YSpectralWrapper<YMorph>(context, false) {}
};

YAudioPlugin* CreateMorph(const YPluginCreationContext& context);
YAudioPlugin* CreateMorphExtended(const YPluginCreationContext& context);
