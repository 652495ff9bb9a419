// A modulator's shape parameter set: the four base parameters over its signal generator's
// settings, and the block of the generator's further settings and curve points that exists
// while they are assignable, with its rows in the plug-in's table.
#include <algorithm>
#include <string>

#include "control/yexposedshapeparameters.h"
#include "control/ylfo.h"
#include "plugin/yconfiguration.h"

namespace {

using RelayMethod = void (YModulatorShape::*)(YEventArgs*);

// A numeric parameter bound to one setting: edited and active copy, range, names, order,
// the editor's change event of the setting and the relay of its own changes. With
// keepDefault the parameter keeps the default it has instead of the setting's value.
template <class P>
void Bind(YModulatorShape& set, P& p, double& edited, double& active, double lo, double hi, const char* name,
          int32_t order, YEvent<YEventArgs>* settingEvent, RelayMethod relay, bool keepDefault = false) {
  // The parameter works directly on the generator: its value is tied to the edited copy and its
  // processing value to the active one, so both variables must outlive it. The bounds may come in
  // either order, and the increments are computed once the range is set.
  p.generator = &set.binding;
  p.value.min = std::min(lo, hi);
  p.value.max = std::max(lo, hi);
  p.value.UpdateIncrements();
  p.value.BindVariable(&edited);
  p.BindProcessing(&active);
  // Without keepDefault the setting's value at binding becomes the default. A step value standing
  // at 0.7 would then have 0.7 as its default, so the step values pass true and keep 0.
  if (!keepDefault) p.value.def = edited;
  p.SetNames(nullptr, YString::ConstructFromAscii(name), YString("~"), YString());
  p.optionsA &= static_cast<uint8_t>(~(YParameter::kImmediate | YParameter::kHostVisible));
  // The set's own order is a lower limit: with set.order 0 an order of 78 stays 78, with set.order
  // 90000 it becomes 90000.
  p.order = std::max(set.order, order);
  p.previous = edited;
  p.SetProcessing(edited);
  // Array elements pass null here. Their settings share one event that carries an index, and the
  // set's Reload methods pick the parameter from it.
  if (settingEvent != nullptr) settingEvent->AddUniqueHandler(&p, &P::ReloadParameter);
  p.Changed.AddUniqueHandler(&set, relay);
}

YString Numbered(const char* name, int32_t n) {
  YString text = YString::ConstructFromAscii(name);
  text.Append(YString::FromInteger(n));
  return text;
}

// With a queue the event is posted through it; without arguments, or without a queue in them, it
// is executed immediately, inside this call.
void Relay(YEvent<YEventArgs>& target, YEventArgs* args) {
  if (args != nullptr && args->queue != nullptr) {
    target.Post(args->queue, args);
  } else {
    target.ExecuteImmediately(args);
  }
}

template <class P>
void Reload(P* parameters, int32_t count, const YGeneratorIndexArgs* args) {
  // The index arrives with the event and is used on a fixed array, so missing arguments, a
  // negative index or one equal to count are ignored.
  if (args == nullptr || args->index < 0 || args->index >= count) return;
  parameters[args->index].SetValueAndNotify(true, false, true);
}

}  // namespace

YModulatorShape::YModulatorShape() {
  // These ranges hold until Attach() binds the parameters; Bind() then sets the same bounds again
  // and recomputes the increments.
  shapePosition.value.min = 0;
  shapePosition.value.max = 15;
  shapePosition.value.SetStepSize(0.01);
  shapePosition.value.inc = 0.01;
  shapePosition.value.maxinc = 0.1;
  for (YGeneratorPercentParameter* p : {&customMorph, &stepSequencer, &smoothness}) {
    p->value.min = 0;
    p->value.max = 1;
    p->value.inc = 0.00025;
    p->value.maxinc = 0.0025;
  }
  // The binding holds the generator as an untyped pointer and this function casts it back, so
  // binding.generator must point to a YSignalGenerator.
  binding.commitSettings = [](void* g) { static_cast<YSignalGenerator*>(g)->CommitSettings(); };
}

// The block first: its point sets hold handlers on the generator's curves.
YModulatorShape::~YModulatorShape() { exposed.reset(); }

// The generator is used without a null test, and it must outlive the bindings made here, which
// point into its settings, flags and events. The owner may be null; the set is then not added to a
// table and the four options keep the values they had.
void YModulatorShape::Attach(YAudioPlugin* owner, YSignalGenerator* generator, const YString& namePrefix,
                             bool registerSet) {
  plugin = owner;
  signal = generator;
  prefix = namePrefix;
  if (registerSet && owner != nullptr) owner->GetTable().parameterSets.Add(this);
  if (owner != nullptr && owner->settings != nullptr) {
    const YAutomationOptions& options = owner->settings->automation;
    // The options are copied once, and creating, registering and releasing the block go by the
    // copies, so they agree on which groups it has even if the configuration changes later. The
    // copies must be in place before UpdateExposedParameters() at the end, which may already build
    // the block.
    stepSequencerOption = options.OscAutomateStepSequencer;
    customShapeOption = options.OscAutomateCustomShape;
    transformOption = options.OscAutomateTransform;
    shapeHarmonicsOption = options.OscAutomateShapeHarmonics;
  }
  binding.generator = generator;
  binding.needsUpdate = &generator->UpdatePending;
  binding.regenerateHarmonics = &generator->HarmonicsPending;
  binding.generatorEvent = &generator->SettingsChanged;
  YShapeSettings& e = generator->EditedSettings;
  YShapeSettings& a = generator->ActiveSettings;
  YEvent<YEventArgs>* events = generator->SettingChanged;
  const RelayMethod main = &YModulatorShape::RelayMainChange;
  Bind(*this, shapePosition, e.Shape, a.Shape, 0, 15, "Shape", 0, &events[kSettingShape], main);
  Bind(*this, customMorph, e.EnvelopeDepth, a.EnvelopeDepth, 0, 1, "Custom morph", 0,
       &events[kSettingEnvelopeDepth], main);
  Bind(*this, stepSequencer, e.StepDepth, a.StepDepth, 0, 1, "Step sequencer", 0, &events[kSettingStepDepth], main);
  Bind(*this, smoothness, e.Smoothness, a.Smoothness, 0, 1, "Smoothness", 0, &events[kSettingSmoothness], main);
  // The shape position moves in steps of 0.01 whatever its range gave.
  shapePosition.value.SetStepSize(0.01);
  shapePosition.value.inc = 0.01;
  shapePosition.value.maxinc = 0.1;
  UpdateExposedParameters();
}

bool YModulatorShape::ExposedParametersOutdated() const {
  if (signal == nullptr) return false;
  // The kACM switch makes the settings count as assignable whatever the generator's own flag says.
  // The result is true when wish and block disagree: assignable without a block, or a block that
  // is no longer assignable. The other two combinations give false.
  const bool assignable = signal->Assignable || IsPluginSwitchOn(YPluginSwitch::kACM);
  // A block that exists stays as it is while the settings are assignable.
  return assignable == (exposed == nullptr);
}

bool YModulatorShape::UpdateExposedParameters() {
  if (!ExposedParametersOutdated()) return false;
  // Past the test above, an existing block is one that is no longer wanted, and a missing one has
  // to be built. Either way the set of parameters has changed, so the result is true.
  if (exposed != nullptr) {
    exposed.reset();
    return true;
  }
  CreateExposedParameters();
  return true;
}

// Groups whose option is off stay unbound in the new block. Code that walks the block must
// therefore test the same option, or the parameter's generator pointer, before it uses them.
void YModulatorShape::CreateExposedParameters() {
  exposed = std::make_unique<YExposedShapeParameters>(&binding);
  YExposedShapeParameters& x = *exposed;
  YSignalGenerator& g = *signal;
  YShapeSettings& e = g.EditedSettings;
  YShapeSettings& a = g.ActiveSettings;
  YEvent<YEventArgs>* events = g.SettingChanged;
  const RelayMethod operations = &YModulatorShape::RelayOperationsChange;
  const RelayMethod steps = &YModulatorShape::RelayStepChange;
  if (stepSequencerOption != 0) {
    for (int32_t n = 0; n < YExposedShapeParameters::kSteps; ++n) {
      YGeneratorPercentParameter& p = x.stepValues[n];
      // The default is set by hand because Bind() is told below to leave it alone. The steps have
      // no setting event of their own; StepValueChanged reports them by index.
      p.value.def = 0;
      const std::string name = "Value " + std::to_string(n + 1);
      Bind(*this, p, e.StepValues[n], a.StepValues[n], -1, 1, name.c_str(), 78, nullptr, steps, true);
    }
    g.StepValueChanged.AddUniqueHandler(this, &YModulatorShape::ReloadStepValue);
    for (int32_t n = 0; n < YExposedShapeParameters::kSteps; ++n) {
      YReloadable<YGeneratorChoiceParameter>& p = x.stepTypes[n];
      // A step type has no edited and active pair, so it does not go through Bind(): the parameter
      // is tied straight to the generator's StepTypes entry, and its flags, order and relay are
      // set here one by one.
      p.value.BindVariable(&g.StepTypes[n]);
      p.value.def = 0;
      p.SetNames(nullptr, Numbered("Shape ", n + 1), YString("~"), YString());
      p.optionsA |= YParameter::kImmediate;
      p.optionsA &= static_cast<uint8_t>(~YParameter::kHostVisible);
      p.order = std::max(order, 78);
      p.Changed.AddUniqueHandler(this, steps);
    }
    g.StepTypeChanged.AddUniqueHandler(this, &YModulatorShape::ReloadStepShape);
  }
  Bind(*this, x.phase, e.Phase, a.Phase, -1, 1, "Phase", 78, &events[kSettingPhase], operations);
  Bind(*this, x.skew, e.Skew, a.Skew, -1, 1, "Skew", 78, &events[kSettingSkew], operations);
  Bind(*this, x.fullSkew, e.FullSkew, a.FullSkew, -1, 1, "Full skew", 78, &events[kSettingFullSkew], operations);
  Bind(*this, x.halve, e.Halve, a.Halve, -1, 1, "Halve", 78, &events[kSettingHalve], operations);
  {
    YReloadable<YGeneratorSwitchParameter>& p = x.invert;
    // The generator keeps the state as a bool, one byte that is 0 or 1.
    p.Bind(reinterpret_cast<uint8_t*>(&g.Invert));
    p.defaultOn = 0;
    p.SetNames(nullptr, YString("Invert"), YString("~"), YString());
    p.optionsA |= YParameter::kImmediate;
    p.optionsA &= static_cast<uint8_t>(~YParameter::kHostVisible);
    p.order = std::max(order, 150000);
    events[kSettingInvert].AddUniqueHandler(&p, &YReloadable<YGeneratorSwitchParameter>::ReloadParameter);
    p.Changed.AddUniqueHandler(this, operations);
  }
  Bind(*this, x.customSample, e.CustomSampleDepth, a.CustomSampleDepth, 0, 1, "Custom sample", 130300,
       &events[kSettingCustomSampleDepth], operations);
  // The order and visibility are set before Attach() is called. The prefix stays empty here, since
  // Register() fills it in before it registers the points.
  auto attach = [&](YEnvelopePointParameters& points, YEnvelope& curve) {
    points.order = 90000;
    points.hostVisible = 0;
    points.Attach(plugin, &curve, YString(), false);
  };
  if (customShapeOption != 0) attach(x.customShapePoints, g.CustomShape);
  if (transformOption != 0) {
    attach(x.transformPoints, g.Transform);
    attach(x.amplitudeTransformPoints, g.AmplitudeTransform);
  }
  if (shapeHarmonicsOption != 0) {
    for (int32_t n = 0; n < YExposedShapeParameters::kHarmonics; ++n) {
      const std::string level = "Level " + std::to_string(n + 1);
      const std::string phase = "Phase " + std::to_string(n + 1);
      Bind(*this, x.harmonicLevels[n], e.HarmonicLevel[n], a.HarmonicLevel[n], -1, 1, level.c_str(), 78, nullptr,
           operations);
      YGeneratorPercentParameter& q = x.harmonicPhases[n];
      // The phases keep 0 as their default, whatever value they have at binding, while the levels
      // above take their present value.
      q.value.def = 0;
      Bind(*this, q, e.HarmonicPhase[n], a.HarmonicPhase[n], 0, 1, phase.c_str(), 78, nullptr, operations, true);
    }
    g.HarmonicLevelChanged.AddUniqueHandler(this, &YModulatorShape::ReloadHarmonicLevel);
    g.HarmonicPhaseChanged.AddUniqueHandler(this, &YModulatorShape::ReloadHarmonicPhase);
  }
  Bind(*this, x.scale, e.PostScale, a.PostScale, 0, 10, "Scale", 110500, &events[kSettingPostScale], operations);
  Bind(*this, x.offset, e.PostAdd, a.PostAdd, -1, 1, "Offset", 110500, &events[kSettingPostAdd], operations);
}

void YModulatorShape::ReleaseUnusedExposedParameters(YAudioPlugin* root) {
  // Nothing is destroyed here. The method only withdraws the request by clearing Assignable, and
  // the block stays until UpdateExposedParameters() finds it outdated. With the kACM switch on, it
  // stays even then. One modulated parameter among those checked keeps the whole block.
  if (signal == nullptr || !signal->Assignable || exposed == nullptr) return;
  YExposedShapeParameters& x = *exposed;
  auto driven = [&](const YParameter& p) {
    // A null root counts as no modulation, so without a root these parameters do not hold the
    // block.
    return root != nullptr && root->IsParameterModulated(const_cast<YParameter*>(&p));
  };
  if (stepSequencerOption != 0) {
    for (const YParameter& p : x.stepValues) {
      if (driven(p)) return;
    }
    for (const YParameter& p : x.stepTypes) {
      if (driven(p)) return;
    }
  }
  for (const YParameter* p : {static_cast<const YParameter*>(&x.phase), static_cast<const YParameter*>(&x.skew),
                              static_cast<const YParameter*>(&x.fullSkew), static_cast<const YParameter*>(&x.halve),
                              static_cast<const YParameter*>(&x.invert),
                              static_cast<const YParameter*>(&x.customSample)}) {
    if (driven(*p)) return;
  }
  if (x.customShapePoints.envelope != nullptr && x.customShapePoints.IsAnyAssigned(root)) return;
  if (transformOption != 0 &&
      (x.transformPoints.IsAnyAssigned(root) || x.amplitudeTransformPoints.IsAnyAssigned(root))) {
    return;
  }
  if (shapeHarmonicsOption != 0) {
    for (const YParameter& p : x.harmonicLevels) {
      if (driven(p)) return;
    }
  }
  if (driven(x.scale) || driven(x.offset)) return;
  signal->Assignable = false;
}

void YModulatorShape::Register(YAudioPluginBase* table) {
  if (table == nullptr || signal == nullptr) return;
  signal->ParameterOwner = this;
  // The order of the calls is the order in which the parameters reach the table. The base four
  // come first and are added even when there is no block.
  for (YParameter* p : {static_cast<YParameter*>(&shapePosition), static_cast<YParameter*>(&customMorph),
                        static_cast<YParameter*>(&stepSequencer), static_cast<YParameter*>(&smoothness)}) {
    table->AddParameter(p, prefix);
  }
  if (exposed == nullptr) return;
  YExposedShapeParameters& x = *exposed;
  auto group = [&](const char* text) { return JoinWithDash(prefix, YString::ConstructFromAscii(text)); };
  table->AddParameter(&x.customSample, prefix);
  if (stepSequencerOption != 0) {
    const YString steps = group("Step sequencer");
    for (YParameter& p : x.stepValues) table->AddParameter(&p, steps);
    for (YParameter& p : x.stepTypes) table->AddParameter(&p, steps);
  }
  const YString transformations = group("Transformations");
  for (YParameter* p : {static_cast<YParameter*>(&x.phase), static_cast<YParameter*>(&x.skew),
                        static_cast<YParameter*>(&x.fullSkew), static_cast<YParameter*>(&x.halve),
                        static_cast<YParameter*>(&x.invert)}) {
    table->AddParameter(p, transformations);
  }
  // The point sets need both their option and the kPointGroups flag. Their prefix has to be set
  // before their Register() call, as they were attached with an empty one.
  const bool points = (groupFlags & kPointGroups) != 0;
  auto registerPoints = [&](YEnvelopePointParameters& set, const char* text) {
    set.prefix = group(text);
    set.Register(table);
  };
  if (customShapeOption != 0 && points) registerPoints(x.customShapePoints, "Custom shape");
  if (transformOption != 0 && points) {
    registerPoints(x.transformPoints, "Shape transformation");
    registerPoints(x.amplitudeTransformPoints, "Shape amplitude transformation");
  }
  if (shapeHarmonicsOption != 0) {
    const YString harmonics = group("Shape harmonics");
    // Levels and phases alternate here, as Level 1, Phase 1, Level 2, whereas the step sequencer
    // adds its values first and its types after them.
    for (int32_t n = 0; n < YExposedShapeParameters::kHarmonics; ++n) {
      table->AddParameter(&x.harmonicLevels[n], harmonics);
      table->AddParameter(&x.harmonicPhases[n], harmonics);
    }
  }
  const YString post = group("Shape post-processing");
  table->AddParameter(&x.scale, post);
  table->AddParameter(&x.offset, post);
}

void YModulatorShape::SnapParameters() {
  // The base four are bound in Attach() and need no test. In the block, a group whose option is
  // off was never given a generator; the lambda skips those parameters, so the loops can run over
  // whole arrays without asking for the options.
  shapePosition.SnapToTarget();
  customMorph.SnapToTarget();
  stepSequencer.SnapToTarget();
  smoothness.SnapToTarget();
  if (exposed == nullptr) return;
  YExposedShapeParameters& x = *exposed;
  auto snap = [](YGeneratorPercentParameter& p) {
    if (p.generator != nullptr) p.SnapToTarget();
  };
  for (YGeneratorPercentParameter& p : x.stepValues) snap(p);
  for (YGeneratorPercentParameter* p : {&x.phase, &x.skew, &x.fullSkew, &x.halve, &x.customSample, &x.scale, &x.offset}) {
    snap(*p);
  }
  for (YGeneratorPercentParameter& p : x.harmonicLevels) snap(p);
  for (YGeneratorPercentParameter& p : x.harmonicPhases) snap(p);
}

void YModulatorShape::Apply() {
  // Without a generator there is nothing to apply. The flag raised at the end is the one
  // binding.needsUpdate points to, so Apply() asks for an update through the same place as the
  // bound parameters.
  if (signal == nullptr) return;
  // The parameters write the edited block; the next block renders it.
  signal->CommitSettings();
  signal->UpdatePending.store(1, std::memory_order_relaxed);
}

void YModulatorShape::ReloadStepValue(YGeneratorIndexArgs* args) {
  // The handler was added to the generator when the block was built and is not removed by
  // UpdateExposedParameters() when the block goes. A step can therefore change while exposed is
  // null, and the test must stay.
  if (exposed != nullptr && stepSequencerOption != 0) Reload(exposed->stepValues, YExposedShapeParameters::kSteps, args);
}

void YModulatorShape::ReloadStepShape(YGeneratorIndexArgs* args) {
  if (exposed != nullptr && stepSequencerOption != 0) Reload(exposed->stepTypes, YExposedShapeParameters::kSteps, args);
}

void YModulatorShape::ReloadHarmonicLevel(YGeneratorIndexArgs* args) {
  // As with the steps, the event may arrive after the block is gone. The option test matters too,
  // since without it the level parameters were never bound.
  if (exposed != nullptr && shapeHarmonicsOption != 0) {
    Reload(exposed->harmonicLevels, YExposedShapeParameters::kHarmonics, args);
  }
}

void YModulatorShape::ReloadHarmonicPhase(YGeneratorIndexArgs* args) {
  if (exposed != nullptr && shapeHarmonicsOption != 0) {
    Reload(exposed->harmonicPhases, YExposedShapeParameters::kHarmonics, args);
  }
}

void YModulatorShape::RelayMainChange(YEventArgs* args) {
  // The relays sort changes into three generator events: the base four arrive here, step values
  // and step types go to StepParametersChanged, and the transformations, custom sample, harmonics,
  // scale and offset go to OperationsParametersChanged.
  if (signal != nullptr) Relay(signal->MainParametersChanged, args);
}

void YModulatorShape::RelayOperationsChange(YEventArgs* args) {
  if (signal != nullptr) Relay(signal->OperationsParametersChanged, args);
}

void YModulatorShape::RelayStepChange(YEventArgs* args) {
  if (signal != nullptr) Relay(signal->StepParametersChanged, args);
}
