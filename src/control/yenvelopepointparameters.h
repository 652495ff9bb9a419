#pragma once
// The points of a drawn envelope as automatable parameters: four per point (its X position,
// its Y value, its curvature and its corner smoothness), so that multiparameters, modulators
// and hosts can move single points of a curve.
//
// A value set on a parameter (by a host, a control or a link) moves the point itself; a value
// applied by the processing (smoothed or modulated) goes only into the envelope's cached copy
// of the point, which the envelope's evaluators read while the envelope has point parameters,
// so the stored curve keeps its drawn shape.
//
// The parameter objects hold no value: each forwards its operations, with its index, to the
// set. The set exists in two variants: the plain one of the modules and the one of a signal
// generator's curves, whose applied values also tell the generator to render again.
#include <cstdint>
#include <memory>

#include "core/yarray.h"
#include "core/yevent.h"
#include "core/ystring.h"
#include "dsp/envelope/yenvelope.h"
#include "plugin/yparameter.h"
#include "plugin/yparametertable.h"

class YAudioPlugin;
class YAudioPluginBase;
class YEnvelopePointParameters;
class YGeneratorSettings;

// One field of one point: index 4 p + k for point slot p and field k (0 X, 1 Y, 2 curvature,
// 3 smoothness).
class YEnvelopePointParameter : public YParameter {
 public:
  YEnvelopePointParameter(YEnvelopePointParameters* newSet, int32_t parameterIndex) : set(newSet), index(parameterIndex) {}

  int32_t GetType() const override;
  // The applied value into the cached copy, then the changed event.
  void SetTargetNormalized(double x) override;
  // The value into the point, then the posted change.
  bool SetNormalized(double x) override;
  double GetNormalizedTarget() override;
  double GetNormalized() override;
  void SnapToTarget() override;
  void ResetPrevious() override;
  YString GetName(bool alternate) const override;
  YString GetDisplayName(bool withPrefix) const override;
  YString GetHelpText() const override { return YString(); }
  YString GetValueText() override;
  YString FormatValue(double x) override;
  double ParseValue(const YString& text) override;
  // The envelope is stored with its owner.
  void Store(YArchive& archive, bool force) override;

  // Not owned.
  YEnvelopePointParameters* set;
  int32_t index;
};

class YEnvelopePointParameters : public YEventReceiver, public YParameterSet {
 public:
  static constexpr int32_t kFields = 4;

  // pointSlots points get parameters, the first hostVisiblePoints of them may be host-visible.
  // With a generator the set is the generator variant.
  YEnvelopePointParameters(int32_t pointSlots, int32_t hostVisiblePoints, YGeneratorSettings* owningGenerator = nullptr);
  ~YEnvelopePointParameters() override;
  YEnvelopePointParameters(const YEnvelopePointParameters&) = delete;
  YEnvelopePointParameters& operator=(const YEnvelopePointParameters&) = delete;

  // Binds the set to an envelope and makes or drops its parameters; with registerSet the set
  // joins the plug-in's parameter sets, which the plug-in registers when it builds its table.
  void Attach(YAudioPlugin* owner, YEnvelope* curve, const YString& namePrefix, bool registerSet);
  // Makes the parameters while the envelope is assignable (or "ACM" is on) and drops them
  // otherwise; true when it made or dropped them.
  bool UpdateExposedParameters();
  // Whether a controller of root drives one of the parameters; false while the envelope is
  // not assignable.
  bool IsAnyAssigned(YAudioPlugin* root);
  // Marks the envelope as having point parameters and adds every parameter under the prefix.
  void Register(YAudioPluginBase* table) override;
  // The envelope's point-change event: the parameters follow the point (all points for a
  // negative index).
  void OnEnvelopeChanged(YEnvelopeChangeArgs* args);

  // ---- the operations of the parameters, by parameter index ----

  int32_t GetType(int32_t i) const;
  void Changed(int32_t i, double v);
  bool SetNormalized(int32_t i, double v);
  double GetNormalizedTarget(int32_t i) const;
  double GetNormalized(int32_t i) const;
  void SnapToTarget(int32_t i);
  void ResetPrevious(int32_t i) { static_cast<void>(i); }
  YString GetName(int32_t i) const;
  YString GetValueText(int32_t i) const;
  YString FormatValue(int32_t i, double v) const;
  double ParseValue(int32_t i, const YString& text) const;

  int32_t GetParameterCount() const { return parameters.count; }
  YEnvelopePointParameter* GetParameter(int32_t i) const {
    return i >= 0 && i < parameters.count ? parameters[i] : nullptr;
  }

  int32_t order = 0;
  uint8_t hostVisible = 0;
  YAudioPlugin* plugin = nullptr;
  YEnvelope* envelope = nullptr;
  YOwnedPointerArray<YEnvelopePointParameter> parameters;
  YString prefix;
  const int32_t pointSlots;
  const int32_t hostVisiblePoints;
  // Generator variant only; not owned.
  YGeneratorSettings* const generator;

 private:
  // Copies the first points into the cached copies and steps the change counter; the caller
  // holds the envelope's lock.
  void RefreshCachedPoints();
  // Writes v into point p (a point or one of the cached copies), bounded in X by the
  // envelope's own neighbours of point slot.
  void WriteField(YEnvelopePoint& p, int32_t slot, int32_t field, double v) const;
  void Reapply(int32_t i);

  // Whether Attach put the set on the plug-in's list.
  bool listed = false;
};
