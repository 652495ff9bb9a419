#pragma once
// Parameters of a settings object that is also edited directly (a graph the user drags, a
// stored form of its own): every change is reported to the object, and snapping brings the
// object's own previous values in step.
#include <cstdint>

#include "core/yevent.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameterclasses.h"

// What a bound parameter uses of its owner object. The object fills it in (it may lie in a
// lower layer that knows nothing of parameters).
struct YBoundOwner {
  // Set to 1 on every report.
  uint8_t* parametersChanged = nullptr;
  // Posted (once while a delivery is pending) on every report.
  YEvent<YEventArgs>* changeEvent = nullptr;
  // Copies the current values of every item into their previous copies.
  void (*snapPrevious)(void* object) = nullptr;
  void* object = nullptr;

  // Sets the flag and posts the event for the parameter that changed.
  void Report(void* sender) const;
};

template <class Base>
class YBound : public Base {
 public:
  using Base::Base;

  void SetTargetNormalized(double x) override {
    Base::SetTargetNormalized(x);
    if (owner != nullptr) owner->Report(this);
  }
  // Reports also when the value did not change.
  bool SetNormalized(double x) override {
    const bool result = Base::SetNormalized(x);
    if (owner != nullptr) owner->Report(this);
    return result;
  }
  void SnapToTarget() override {
    Base::SnapToTarget();
    if (owner != nullptr && owner->snapPrevious != nullptr) owner->snapPrevious(owner->object);
  }

  // Not owned; set by the owner object after construction.
  const YBoundOwner* owner = nullptr;
};

using YBoundSwitchParameter = YBound<YSwitchParameter>;
using YBoundChoiceParameter = YBound<YChoiceParameter>;
using YBoundValueParameter = YBound<YValueParameter>;
using YBoundDecibelParameter = YBound<YDecibelParameter>;
using YBoundPercentParameter = YBound<YPercentParameter>;
using YBoundTimeParameter = YBound<YTimeParameter>;
using YBoundTimeParameterWithMinText = YBound<YTimeParameterWithMinText>;
using YBoundLogParameter = YBound<YLogParameter>;
using YBoundGainParameter = YBound<YRampedGainParameter>;
using YBoundQParameter = YBound<YQParameter>;
