#pragma once
// The source entries of a modulation record and its two own parameters, "Depth" and
// "Analog drift".
#include <cstdint>
#include <memory>

#include "control/ymodulatorparameters.h"
#include "control/yparametermodulation.h"
#include "core/ylock.h"
#include "dsp/envelope/yenvelope.h"
#include "dsp/envelope/yenvelopeevaluator.h"

// "Depth": its texts read the depth with the modulated parameter's text at the depth's reach.
class YModulationDepthValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;
  YString GetFormattedText() override { return FormatValue(GetNormalized()); }
  bool ParseText(const YString& text) override { return SetNormalized(ParseNormalized(text)); }
  YString FormatValue(double x) override;
  double ParseNormalized(const YString& text) override { return 0.5 + text.ToDouble() * 0.005; }

  // Not owned; set once by the record's creator.
  YParameter* modulated = nullptr;
  YParameterModulation* modulation = nullptr;
};

class YModulationDepthParameter : public YValueParameterOf<YModulationDepthValue> {
 public:
  YString FormatValue(double x) override { return value.FormatValue(x); }
  double ParseValue(const YString& text) override { return value.ParseNormalized(text); }
  // Names it and starts previous value and target at the default; the value is kept.
  void InitializeModulationDouble(YAudioPlugin* newOwner, const YString& newName,
                                  const YString& newShortName, const YString& newHelpText);
};

class YModulationEntry {
 public:
  static constexpr int32_t kMul = 0, kAdd = 1, kSub = 2, kMax = 3, kMin = 4;

  YModulationEntry();
  ~YModulationEntry();
  YModulationEntry(const YModulationEntry&) = delete;
  YModulationEntry& operator=(const YModulationEntry&) = delete;

  // Chain position 0 reaches -1..1 with its origin in the middle; later positions 0..1.
  void SetChainPosition(int32_t position);
  double Transform(double x);
  void TransformBlock(float* destination, const float* input, int32_t n);
  void EnsureTransformation();
  void Reset();
  // Exchanges everything but the lock and the depth's range.
  void SwapContents(YModulationEntry& other);

  int32_t source = -1;
  bool invert = false;
  int32_t operation = kMul;
  YPercentParameter depth;
  bool transformationEnabled = false;
  YCriticalSection lock;
  std::unique_ptr<YEnvelope> transformation;
  std::unique_ptr<YEnvelopeEvaluator> evaluator;
};

struct YModulationEntries {
  static constexpr int32_t kSlots = 4;
  static constexpr int32_t kChain = 4;
  YModulationEntries();

  YModulationEntry entry[kSlots][kChain];
  bool bipolar[kSlots] = {false, false, false, false};
  YModulationDepthParameter depth;
  YSquareLawPercentParameter drift;
};

