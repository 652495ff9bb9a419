#include "modular/yaudiopluginwithfx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/yexception.h"
#include "core/yfold.h"
#include "core/yformatter.h"
#include "dsp/yblockmath.h"
#include "dsp/ydynamicsdetector.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"
#include "modular/yaudiopluginmodular.h"

namespace {

constexpr double kLogToDecibel = 8.685889638065037;

void InitializeLinearMeter(YValueParameter& meter, const char* name) {
  meter.value.min = 0;
  meter.value.max = 1;
  meter.value.inc = 0.00025;
  meter.value.maxinc = 0.0025;
  meter.value.Set(1.0);
  meter.value.def = 1.0;
  meter.InitializeFormatted(nullptr, YString::ConstructFromAscii(name), YString("~"), YString());
}

void InitializeDecibelMeter(YValueParameter& meter, const char* name, double minimum,
                            double initial) {
  YDoubleValue::ConstructGain(meter.value, -24, 24);
  meter.InitializeFormatted(nullptr, YString::ConstructFromAscii(name), YString("~"), YString());
  meter.value.min = minimum;
  meter.value.max = 0;
  meter.value.UpdateIncrements();
  meter.value.def = initial;
  meter.value.Set(initial);
  meter.SetProcessing(initial);
}

// The largest magnitude over the non-null channels; 0 for an empty block.
// Every slot of a metered chain runs this on its inputs and outputs each block, so it runs in
// vector lanes; a NaN never wins, as before.
double PeakOf(float** channels, int32_t n, int32_t channelCount) {
  float peak = 0;
  for (int32_t c = 0; c < channelCount; ++c) {
    if (channels[c] != nullptr) peak = PeakMagnitude(channels[c], n, peak);
  }
  return peak;
}

}  // namespace

// ---- the effect ----

YAudioPluginWithFX::Effect::Effect(YAudioPluginWithFX* host, const YString& typeName,
                                   const YString& fullName, const YString& name,
                                   YModuleFactory factory, bool addToList) {
  Enabled.Bind(&enabledState);
  Attach(host, typeName, fullName, name, factory, addToList);
}

YAudioPluginWithFX::Effect::~Effect() {
  // The host's table rows point at the module's parameters and at the meters.
  if (Host != nullptr) Host->ClearTablesUpward();
  DestroyModule();
}

void YAudioPluginWithFX::Effect::DestroyModule() {
  if (Module == nullptr) return;
  YAudioPlugin* module = Module;
  Module = nullptr;
  GuardedRun("YAudioPluginWithFX::Effect::~Effect", [&] { module->Deinitialize(); });
  delete module;
}

void YAudioPluginWithFX::Effect::Attach(YAudioPluginWithFX* host, const YString& typeName,
                                        const YString& fullName, const YString& name,
                                        YModuleFactory factory, bool addToList) {
  Host = host;
  TypeName = typeName;
  FullName = fullName;
  Name = name;
  Renamed = false;
  DestroyModule();
  if (factory == nullptr) {
    YFormatter text{YString("Module {0} is not available in this build.")};
    text.Arg(name);
    throw YException(YString(), text.GetText(), 0);
  }
  YAudioPlugin* module = factory(host->GetCreationContext());
  if (module == nullptr) throw YException(YString(), YString("The module could not be created."), 0);
  try {
    host->AttachChild(module, (host->EffectOptions & LinkChildLatency) != 0);
  } catch (...) {
    delete module;
    throw;
  }
  Module = module;
  if (addToList) host->Effects.Add(this);
  InitializeLinearMeter(MetersIn, "Meters - In");
  InitializeDecibelMeter(MetersInDb, "Meters - In dB", -80, -80);
  InitializeLinearMeter(MetersOut, "Meters - Out");
  InitializeDecibelMeter(MetersOutDb, "Meters - Out dB", -80, -80);
  InitializeDecibelMeter(MetersGainReduction, "Meters - Gain reduction", -40, 0);
  InitializeLinearMeter(MetersLevelDetector, "Meters - Level detector");
  // A new meter reads silence: it rises with the first signal it measures. Left at its
  // initial full scale it stayed there on a silent input, whose blocks a sleeping plug-in
  // does not measure.
  for (YMeterParameter* meter : {&MetersIn, &MetersInDb, &MetersOut, &MetersOutDb, &MetersLevelDetector}) {
    meter->restValue = meter->value.min;
    meter->value.Set(meter->restValue);
    meter->SetProcessing(meter->restValue);
    meter->Restart();
  }
  // No reduction is 0 dB, the top of its range.
  MetersGainReduction.restValue = 0;
  MetersGainReduction.Restart();
}

namespace {

// Whether module holds modules of its own (a chain, a multiband module's bands), whose set-ups
// a first set-up of it settles only in a second round.
bool HostsOtherModules(YAudioPlugin& module) {
  YArray<YAudioPlugin*> plugins;
  module.CollectPlugins(plugins);
  return plugins.count > 1;
}

}  // namespace

void YAudioPluginWithFX::Effect::SetupModule() {
  if (KeepModuleState) return;
  // A module that is switched off only takes the host's configuration: its buffers are made
  // when it is switched on, by the set-up the switch runs, so an instance holds the memory of
  // the chains it plays rather than of every chain it could play.
  if (!IsActive()) {
    Host->PropagateSetupToChild(Module, false);
    if (!IsModuleStillReady()) ModuleSetupPending = true;
    return;
  }
  // A chain set up ahead runs two rounds, the second once its routing has given its modules
  // their buses: a module that the first round set up with what the second gives it, and
  // that has not run since, is ready as it is (its own first set-up already took two rounds).
  if (YAudioPluginModular::IsSettingUpAhead()) {
    Host->PropagateSetupToChild(Module, false);
    if (IsModuleStillReady()) return;
  }
  Host->PropagateSetupToChild(Module, true);
  // A first set-up may take what the same set-up settles further down only at the next one
  // (a chain's crossovers find their band count, and so their latency, from the buses its
  // routing gives them): a module first set up when its chain is selected must be as ready
  // as one that was set up with its host before.
  if (!ModuleSetUpOnce) {
    if (!YAudioPluginModular::IsSettingUpAhead() || HostsOtherModules(*Module)) Host->PropagateSetupToChild(Module, true);
    ModuleSetUpOnce = true;
  }
  ModuleSetupPending = false;
  NoteModuleSetUp();
}

YAudioPluginWithFX::Effect::SetUpWith YAudioPluginWithFX::Effect::ReadSetUpWith() const {
  SetUpWith with;
  if (Module == nullptr) return with;
  with.maxChannels = Module->MaxChannelCount;
  with.stride = Module->ChannelStride;
  with.channels = Module->BusChannelCount;
  with.rate = Module->ProcessingRate;
  with.offline = (Module->ModeFlags & YAudioPlugin::kOffline) != 0;
  with.inputBuses = Module->InputBusCount;
  with.outputBuses = Module->OutputBusCount;
  // Its settings, nested modules' included (their rows are in its table): a value moved
  // since, by the host, the editor or a load, may change what a set-up makes of them.
  uint64_t hash = 14695981039346656037ull;
  const auto mix = [&hash](double x) {
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    hash = (hash ^ bits) * 1099511628211ull;
  };
  YParameterTable& table = Module->table;
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    YParameter* parameter = table[i].parameter;
    if (parameter == nullptr) continue;
    mix(parameter->GetNormalized());
    mix(parameter->GetNormalizedTarget());
  }
  mix(static_cast<double>(table.GetCount()));
  with.values = hash;
  return with;
}

void YAudioPluginWithFX::Effect::NoteModuleSetUp() {
  setUpWith = ReadSetUpWith();
  setUpWithKnown = Module != nullptr;
}

bool YAudioPluginWithFX::Effect::IsModuleStillReady() const {
  // A block run since has moved its state on: a set-up starts it afresh.
  return setUpWithKnown && ModuleSetUpOnce && !ModuleSetupPending &&
         Module->IsBeforeFirstBlock() && ReadSetUpWith() == setUpWith;
}

void YAudioPluginWithFX::Effect::RegisterMeters(YAudioPluginWithFX* target, const YString& prefix) {
  if ((target->EffectOptions & MetersEnabled) == 0) return;
  target->AddParameter(&MetersIn, prefix);
  target->AddParameter(&MetersInDb, prefix);
  target->AddParameter(&MetersOut, prefix);
  target->AddParameter(&MetersOutDb, prefix);
  if (Module != nullptr && Module->ReportsGainReduction()) target->AddParameter(&MetersGainReduction, prefix);
  if (Module != nullptr && Module->ReportsDetectorLevel()) target->AddParameter(&MetersLevelDetector, prefix);
}

void YAudioPluginWithFX::Effect::Store(YArchive& archive) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    if (Renamed) SetBoolAttribute(item, "Renamed", true);
  } else {
    Renamed = yxml::ReadBool(item, "Renamed", false);
  }
  YXmlItem* settings = item.GetOrAddSubItem(YString("PluginSettings"));
  if (Module != nullptr) {
    YArchive child{static_cast<uint8_t>(archive.flags & (YArchive::Storing | YArchive::HashKeys)), settings};
    if (!YAudioPlugin::StoreNested(Module, child)) {
      throw YException(YString(), YString("The module settings could not be transferred."), 0);
    }
  }
  if (settings->attributes.count == 0 && settings->subItems.count == 0) settings->Delete();
}

void YAudioPluginWithFX::Effect::UpdateMeters(float** channels, int32_t n, int32_t channelCount, double peak,
                                              YMeterParameter& linear, YMeterParameter& decibels) {
  if ((Host->EffectOptions & MetersEnabled) == 0 || channels == nullptr || channels[0] == nullptr) return;
  const bool linearRead = linear.BeginMeasure(Host->meterClock);
  const bool decibelsRead = decibels.BeginMeasure(Host->meterClock);
  if (!linearRead && !decibelsRead) return;
  if (std::isnan(peak)) peak = PeakOf(channels, n, channelCount);
  if (linearRead) Module->SetMeterValueDecaying(linear, std::sqrt(std::max(peak, 0.0)), n);
  if (!decibelsRead) return;
  const double argument = std::max(peak, 1e-10);
  if (argument != Host->meterLogArgument) {
    Host->meterLogArgument = argument;
    Host->meterLogDecibels = kLogToDecibel * std::log(argument);
  }
  Module->SetMeterValueFalling(decibels, Host->meterLogDecibels, n);
}

// ---- the host ----

YAudioPluginWithFX::YAudioPluginWithFX(const YPluginCreationContext& context)
    : YAudioPlugin(context), creationContext(context) {}

YAudioPluginWithFX::~YAudioPluginWithFX() { DeleteEffects(); }

void YAudioPluginWithFX::MakeFollowPairMemo() {
  if (followPairMemoStorage != nullptr) return;
  followPairMemoStorage = std::make_unique<YFollowPairMemo>();
  followPairMemo.store(followPairMemoStorage.get(), std::memory_order_release);
}

void YAudioPluginWithFX::DeleteEffects() {
  if (Effects.count > 0) ClearTablesUpward();
  Effects.Clear();
}

void YAudioPluginWithFX::ClearTablesUpward() {
  for (YAudioPlugin* plugin = this; plugin != nullptr; plugin = plugin->Parent) {
    if (plugin->GetTable().GetCount() > 0) plugin->ClearParameters();
  }
}

YString YAudioPluginWithFX::MakeUniqueEffectId(const YString& base) const {
  for (int32_t n = 1;; ++n) {
    YString id = base;
    id.Append(YString(" "));
    id.Append(YString::FromInteger(n));
    bool taken = false;
    for (const Effect* effect : Effects) {
      if (CompareFoldedTexts(effect->FullName, id) == 0) {
        taken = true;
        break;
      }
    }
    if (!taken) return id;
  }
}

YAudioPluginWithFX::Effect* YAudioPluginWithFX::EffectOfModule(YAudioPlugin* target) const {
  if (target == nullptr) return nullptr;
  const int32_t index = target->ModuleIndex();
  if (index < 0 || index >= Effects.count || Effects[index]->Module != target) return nullptr;
  return Effects[index];
}

void YAudioPluginWithFX::Deinitialize() {
  YAudioPlugin::Deinitialize();
  DeleteEffects();
}

void YAudioPluginWithFX::AfterLoad() {
  for (Effect* effect : Effects) effect->Module->AfterLoad();
  YAudioPlugin::AfterLoad();
}

void YAudioPluginWithFX::CheckEditorResize() {
  for (Effect* effect : Effects) effect->Module->CheckEditorResize();
  YAudioPlugin::CheckEditorResize();
}

void YAudioPluginWithFX::SetupModules() {
  for (int32_t i = 0; i < Effects.count; ++i) {
    Effects[i]->Module->SetModuleIndex(i);
    Effects[i]->SetupModule();
  }
}

void YAudioPluginWithFX::Setup_Locked() {
  YAudioPlugin::Setup_Locked();
  SetupModules();
  AfterModulesSetup();
}

void YAudioPluginWithFX::ProcessUpdate() {
  GuardedRun("YAudioPluginWithFX::ProcessUpdate", [&] {
    YAudioPlugin::ProcessUpdate();
    for (Effect* effect : Effects) effect->Module->ProcessUpdate();
  });
}

void YAudioPluginWithFX::ResetArp() {
  for (Effect* effect : Effects) effect->Module->ResetArp();
  YAudioPlugin::ResetArp();
}

void YAudioPluginWithFX::ForgetLastRender() {
  YAudioPlugin::ForgetLastRender();
  for (Effect* effect : Effects) {
    if (effect->Module != nullptr) effect->Module->ForgetLastRender();
  }
}

void YAudioPluginWithFX::RegisterParameters() {
  YAudioPlugin::RegisterParameters();
  for (Effect* effect : Effects) {
    const YString prefix = effect->FullName;
    effect->RegisterMeters(this, prefix);
    AddChildParameters(effect->Module, prefix, (EffectOptions & HideChildParameters) != 0);
  }
}

bool YAudioPluginWithFX::ClearParametersAndReport() {
  bool changed = YAudioPlugin::ClearParametersAndReport();
  for (Effect* effect : Effects) changed = ClearModuleTable(effect->Module) || changed;
  return changed;
}

bool YAudioPluginWithFX::ClearModuleTable(YAudioPlugin* child) {
  // Clearing every module's table with the host's made each load of a chain build the
  // nested tables once per level above them, with the same rows each time.
  if (BuildsChildTables() && !child->ParameterObjectsOutdated()) {
    child->KeepParameterTable();
    return false;
  }
  return child->ClearParametersAndReport();
}

bool YAudioPluginWithFX::ParameterObjectsOutdated() {
  if (YAudioPlugin::ParameterObjectsOutdated()) return true;
  for (Effect* effect : Effects) {
    if (effect->Module->ParameterObjectsOutdated()) return true;
  }
  return false;
}

void YAudioPluginWithFX::KeepParameterTable() {
  if (!MayKeepParameterTable()) {
    ClearParametersAndReport();
    return;
  }
  YAudioPlugin::KeepParameterTable();
  for (Effect* effect : Effects) ClearModuleTable(effect->Module);
}

void YAudioPluginWithFX::BuildKeptChildTables() {
  for (Effect* effect : Effects) BuildChildTable(effect->Module);
}

bool YAudioPluginWithFX::IsParameterModulated(YParameter* parameter) {
  if (YAudioPlugin::IsParameterModulated(parameter)) return true;
  for (Effect* effect : Effects) {
    if (effect->Module->IsParameterModulated(parameter)) return true;
  }
  return false;
}

void YAudioPluginWithFX::CollectPlugins(YArray<YAudioPlugin*>& list) {
  list.Add(this);
  for (Effect* effect : Effects) list.Add(effect->Module);
}

void YAudioPluginWithFX::CancelChannelCheck() {
  ChannelCheckCountdown = -1;
  for (Effect* effect : Effects) effect->Module->CancelChannelCheck();
}

void YAudioPluginWithFX::ResetSilenceDetection() {
  YAudioPlugin::ResetSilenceDetection();
  if ((RuntimeFlags & kSleepActive) == 0) return;
  for (Effect* effect : Effects) {
    if (!effect->IsActive()) continue;
    YAudioPlugin* effectModule = effect->Module;
    effectModule->ResetSilenceDetection();
    if ((effectModule->RuntimeFlags & kSleepActive) == 0) {
      RuntimeFlags &= static_cast<uint8_t>(~kSleepActive);
      return;
    }
  }
}

void YAudioPluginWithFX::UpdateMaxBlockSize() {
  GuardedRun("YAudioPluginWithFX::UpdateMaxBlockSize", [&] {
    YAudioPlugin::UpdateMaxBlockSize();
    int32_t size = MaxSubBlockSize;
    for (Effect* effect : Effects) size = std::min(size, effect->Module->RequestedBlockSize);
    MaxSubBlockSize = std::max(size, 1);
  });
}

int32_t YAudioPluginWithFX::GetSleepDelay() {
  int32_t delay = 0;
  for (Effect* effect : Effects) {
    if (effect->IsActive()) delay = std::max(delay, effect->Module->GetSleepDelay());
  }
  return delay;
}

bool YAudioPluginWithFX::IsReady() {
  for (Effect* effect : Effects) {
    if (effect->IsActive() && effect->Enabled.IsOn() && !effect->Module->Bypass.IsOn() &&
        !effect->Module->IsReady()) {
      return false;
    }
  }
  return true;
}

void YAudioPluginWithFX::OnLoadComplete() {
  for (Effect* effect : Effects) ReportParameterReplacements(effect->Module, true);
  ReportParameterReplacements(this, true);
}

void YAudioPluginWithFX::ReportGainReduction(YAudioPlugin* source, float** channels, int32_t n,
                                             int32_t channelCount) {
  Effect* effect = EffectOfModule(source);
  if (effect == nullptr || !effect->MetersGainReduction.BeginMeasure(meterClock)) return;
  double g = 1.0;
  if (channels != nullptr && channels[0] != nullptr) {
    g = 1.7e308;
    for (int32_t c = 0; c < channelCount; ++c) {
      const float* channel = channels[c];
      if (channel == nullptr) continue;
      for (int32_t i = 0; i < n; ++i) g = std::min(g, static_cast<double>(channel[i]));
    }
    if (n < 1) g = 1.0;
  }
  effect->Module->SetReductionMeterValue(effect->MetersGainReduction, g, n);
}

void YAudioPluginWithFX::ReportDetectorLevel(YAudioPlugin* source, float** channels, int32_t n,
                                             int32_t channelCount) {
  Effect* effect = EffectOfModule(source);
  if (effect == nullptr || !effect->MetersLevelDetector.BeginMeasure(meterClock)) return;
  const double level = channels != nullptr && n >= 1 ? PeakOf(channels, n, channelCount) : 0.0;
  effect->Module->SetMeterValueDecaying(effect->MetersLevelDetector, level, n);
}
