#pragma once
// A plug-in with value parameters for the automation and schedule tests, and the part of the
// block driver that steps the schedule through a block.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "audio_plugin_probe.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameterclasses.h"
#include "test_host.h"
#include "text_util.h"

namespace automationtest {

using testutil::T;

struct Counter : YEventReceiver {
  void On(YEventArgs*) { ++calls; }
  int calls = 0;
};

struct SchedulePlugin : testhost::GainPlugin {
  // A continuous parameter in [0, 1] whose processing target starts at start.
  YValueParameter* AddValue(const std::string& parameterName, double start = 0,
                            bool shortSteps = false) {
    auto p = std::make_unique<YValueParameter>();
    p->InitializeFormatted(this, T(parameterName), YString(), YString());
    if (shortSteps) p->optionsA |= YValueEvent::kShortSteps;
    p->SetNormalized(start);
    p->SetTargetNormalized(start);
    YValueParameter* raw = p.get();
    parameters.push_back(std::move(p));
    return raw;
  }
  // An integer parameter 0..4 (immediate).
  YIntParameter* AddInt(const std::string& parameterName, int32_t initial) {
    auto p = std::make_unique<YIntParameter>();
    p->value.min = 0;
    p->value.max = 4;
    p->value.UpdateIncrements();
    p->InitializeInt(this, T(parameterName), YString(), YString(), initial);
    YIntParameter* raw = p.get();
    parameters.push_back(std::move(p));
    return raw;
  }
  // Builds the table and lets blocks count as processed, so host values may be scheduled.
  void Start() {
    Initialize();
    YAudioPluginProbe::processingFlags(*this) &= static_cast<uint8_t>(~kNoBlockProcessed);
  }
  double Target(int32_t row) { return GetTable()[row].parameter->GetNormalizedTarget(); }

  std::vector<std::unique_ptr<YParameter>> parameters;
};

// One sub-block: its length and the target of one row applied before it was rendered.
struct SubBlock {
  int32_t length;
  double target;
};

// Steps the schedule through one block the way the block driver does.
inline std::vector<SubBlock> RunBlock(SchedulePlugin& p, int32_t n, int32_t row,
                                      int32_t* limitAfter = nullptr) {
  std::vector<SubBlock> blocks;
  int32_t limit = p.SubBlockSize;
  const int32_t step = std::max(1, p.InterpolationPrepare(n, limit, p.ModulationSubBlockSize));
  if (step >= n) {
    p.InterpolationProcess(n, n);
    blocks.push_back({n, p.Target(row)});
  } else {
    int32_t remaining = n;
    int32_t next = step;
    while (remaining > 0) {
      const int32_t length = std::max(1, std::min(next, remaining));
      next = p.InterpolationProcess(length, limit);
      blocks.push_back({length, p.Target(row)});
      remaining -= length;
    }
  }
  p.InterpolationFinish();
  if (limitAfter != nullptr) *limitAfter = limit;
  return blocks;
}

}  // namespace automationtest
