#pragma once
// Parameter variants of the signal generator, the envelope points and the parameter
// modulation: parameters that tell the generator they edit about a change, a parameter that
// forwards every value operation to a provider, the modulation's depth parameters and source
// entries, and the application of a modulation to a block of normalized values.
#include <cstdint>
#include <memory>

#include "core/yarray.h"
#include "core/yevent.h"
#include "core/ylock.h"
#include "core/yobject.h"
#include "plugin/ycentreweightedvalue.h"
#include "plugin/yformattedparameter.h"
#include "plugin/ygeneratorparameters.h"
#include "plugin/yparameterclasses.h"

class YGeneratorPercentParameter : public YPercentParameter {
 public:
  void SetTargetNormalized(double x) override;
  // A set value rebuilds the generator's table at once.
  bool SetNormalized(double x) override;
  YGeneratorSettings* generator = nullptr;
};

// Answers the value operations of the proxy parameters it owns, told apart by their index
// (the envelope points have four each).
class YProxyProvider {
 public:
  virtual ~YProxyProvider() = default;
  virtual int32_t GetProxyType(int32_t index) = 0;
  virtual void SetProxyTarget(int32_t index, double x) = 0;
  virtual bool SetProxyValue(int32_t index, double x) = 0;
  virtual double GetProxyTarget(int32_t index) = 0;
  virtual double GetProxyValue(int32_t index) = 0;
  virtual void SnapProxy(int32_t index) = 0;
  virtual void ResetProxyPrevious(int32_t index) = 0;
  virtual void GetProxyName(int32_t index, YString& text) = 0;
  virtual void GetProxyValueText(int32_t index, YString& text) = 0;
  virtual YString FormatProxyValue(int32_t index, double x) = 0;
  virtual double ParseProxyValue(int32_t index, const YString& text) = 0;
};

class YProxyParameter : public YValueEvent {
 public:
  YProxyParameter(YProxyProvider* newProvider, int32_t proxyIndex)
      : provider(newProvider), index(proxyIndex) {}

  int32_t GetType() const override { return provider->GetProxyType(index); }
  void SetTargetNormalized(double x) override;
  bool SetNormalized(double x) override;
  double GetNormalizedTarget() override { return provider->GetProxyTarget(index); }
  double GetNormalized() override { return provider->GetProxyValue(index); }
  void SnapToTarget() override { provider->SnapProxy(index); }
  void ResetPrevious() override { provider->ResetProxyPrevious(index); }
  YString GetName(bool alternate) const override;
  YString GetValueText() override;
  YString FormatValue(double x) override { return provider->FormatProxyValue(index, x); }
  double ParseValue(const YString& text) override { return provider->ParseProxyValue(index, text); }
  YString GetDisplayName(bool withPrefix) const override;
  YString GetHelpText() const override { return YString(); }
  // The provider stores the values itself.
  void Store(YArchive& archive, bool force) override;

  // Not owned.
  YProxyProvider* provider;
  int32_t index;
};

// The depth of a modulation source: a percent on the centre-weighted curve.
class YCentreWeightedParameter : public YValueParameterOf<YCentreWeightedValue> {
 public:
  YString FormatValue(double x) override;
  double ParseValue(const YString& text) override { return value.ParseNormalized(text); }
};

// The modulation's depth: -100 % to +100 %, centred.
class YBipolarPercentParameter : public YValueParameterOf<YBipolarPercentValue> {
 public:
  YBipolarPercentParameter();
  YString FormatValue(double x) override;
  double ParseValue(const YString& text) override { return value.ParseNormalized(text); }
  // The depth as one attribute under key (see TransferDouble).
  void TransferDoubleByKey(YArchive& archive, const YString& key, double def) {
    TransferDouble(archive, key, def);
  }
};

// The transfer curve of a source entry.
struct YModulationCurve {
  YArray<double> positions;
  YArray<double> values;
  YArray<double> shapes;
};

struct YModulationSourceEntry {
  YModulationSourceEntry();
  ~YModulationSourceEntry();
  YModulationSourceEntry(const YModulationSourceEntry&) = delete;
  YModulationSourceEntry& operator=(const YModulationSourceEntry&) = delete;

  // Modulator index; -1 without a source.
  int32_t source = -1;
  // Bipolar and invert bits.
  uint8_t flags = 0;
  int32_t kind = 0;
  YCentreWeightedParameter depth;
  // Guards the curve and the sub-sources.
  YCriticalSection lock;
  std::unique_ptr<YObject> subSources;
  std::unique_ptr<YModulationCurve> curve;
};

// The members and the block application of a parameter's modulation. The modulators supply
// the signal and the drift test.
class YSourcedModulation : public YParameterModulation {
 public:
  static constexpr int32_t kSourceCount = 16;
  // Samples of modulation signal made at a time, on the stack.
  static constexpr int32_t kSignalChunk = 256;

  YSourcedModulation();
  ~YSourcedModulation() override;

  // The modulation signal of the next count samples of the block, one value per sample;
  // called for consecutive stretches of one block in order.
  virtual void FillSignal(float* signal, int32_t count) = 0;
  // Analog drift is on, not suppressed, and its amount above 1e-8.
  virtual bool IsDriftActive() const { return false; }
  bool HasActiveSource() const;

  // Adds the signal to count normalized values in place: on the frequency scale (20 Hz to
  // 20 kHz, the signal in units of 10 kHz) in frequency mode, else directly; the results
  // wrap into [0, 1) when the modulation is cyclic and are held within [0, 1] otherwise.
  void ApplyToBlock(float* values, int32_t sampleCount);

  bool enabled = true;
  bool frequencyMode = false;
  bool cyclic = false;
  // Four groups of four.
  YModulationSourceEntry sources[kSourceCount];
  YBipolarPercentParameter Depth;
  YValueParameter AnalogDrift;
};
