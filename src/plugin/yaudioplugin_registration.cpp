// Which parameters enter the table and which of them hosts see, the rebuild that reports the
// names replaced while loading, the changes forwarded to the host, the reference resolution
// after a build, the test whether a controller drives a parameter, and nested children's rows.
#include "control/yparametercontroller.h"
#include "core/yexception.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yparameter.h"

namespace {

void ClearHostVisible(YParameter* parameter) {
  parameter->optionsA &= static_cast<uint8_t>(~YValueEvent::kHostVisible);
}

// A link names its target by the stored name; one without a name targets nothing, whatever
// row its index was left at.
bool LinksDrive(YParameterController& controller, const YParameter* parameter) {
  YLock lock(&controller.ListLock, true, true);
  for (YParameterLink* link : controller.Links) {
    if (!link->ParameterName.IsEmpty() && link->GetTarget() == parameter) return true;
  }
  return false;
}

}  // namespace

// ---- registration ----

void YAudioPlugin::RegisterParameters() {
  RegisterOwnParameters();
  RegisterBuiltInParameters();
}

void YAudioPlugin::RegisterOwnParameters() {
  RegisterParameterList(ownParameters, YString());
  // The multiparameters join the list of parameter sets when they are made; they register
  // after the built-in parameters.
  YArray<YParameterSet*> sets;
  for (YParameterSet* set : table.parameterSets) {
    bool isMulti = false;
    for (YMultiParameter* multi : MultiParameters) isMulti = isMulti || static_cast<YParameterSet*>(multi) == set;
    if (!isMulti) sets.Add(set);
  }
  RegisterParameterSets(sets, YString());
}

void YAudioPlugin::RegisterBuiltInParameters() {
  const int32_t first = table.GetCount();
  if ((OutputOptions & kBypassOption) != 0) AddParameter(&Bypass, YString());
  if ((ParameterFeatures & kOversamplingParameters) != 0 && (PluginFlags & kPerSlot) == 0) {
    AddParameter(&OversamplingNormal, YString());
    AddParameter(&OversamplingOffline, YString());
    AddParameter(&HQOversampling, YString());
  }
  RegisterModulatorParameters();
  // Hosts never see the built-in parameters or the modulators'.
  for (int32_t i = first; i < table.GetCount(); ++i) ClearHostVisible(table[i].parameter);
  for (YMultiParameter* multi : MultiParameters) multi->RegisterParameters();
  RegisterControllerParameters();
}

void YAudioPlugin::ApplyHostVisibility() {
  if ((HostFeatures & kHostSeesMultiParametersOnly) == 0) return;
  for (int32_t i = 0; i < table.GetCount(); ++i) ClearHostVisible(table[i].parameter);
  for (YMultiParameter* multi : MultiParameters) {
    multi->GetValueParameter().optionsA |= YValueEvent::kHostVisible;
  }
}

bool YAudioPlugin::ClearParametersAndReport() {
  ClearParameters();
  bool changed = false;
  for (YMultiParameter* multi : MultiParameters) changed = multi->UpdateRangeParameters() || changed;
  changed = RefreshModulatorLinks() || changed;
  return changed;
}

bool YAudioPlugin::ParameterObjectsOutdated() {
  for (YMultiParameter* multi : MultiParameters) {
    if (multi->RangeParametersOutdated()) return true;
  }
  return ModulatorLinksOutdated();
}

bool YAudioPlugin::MayKeepParameterTable() const {
  // Only a nested table without a host is kept: no host sees its rows, and its parent's
  // build is what builds it again.
  return (flagsA & kNestedChild) != 0 && hostInterface_ == nullptr;
}

void YAudioPlugin::KeepParameterTable() {
  if (!MayKeepParameterTable()) {
    ClearParametersAndReport();
    return;
  }
  if (table.GetCount() > 0) tableFlags |= kTableKept;
}

bool YAudioPlugin::BuildChildTable(YAudioPlugin* child) {
  return child != nullptr && BuildsChildTables() && child->BuildParameterTable(true);
}

// ---- the rebuild with its report ----

int32_t YAudioPlugin::ReportParameterReplacements(bool show) {
  YAudioPlugin* root = GetRoot();
  if (show) root->settings->parameterReplacementLog = YString();
  root->SuppressAutomation();
  GuardedRun("YAudioPlugin::ReportParameterReplacements", [&] {
    YLock settingsHeld(root->GetSettingsLock(), true, true);
    YLock processing(root->GetProcessingLock(), true, true);
    YLock data(root->GetDataLock(), true, true);
    YPluginEventArgs args;
    args.sender = this;
    GetEvent(kEventParametersCleared).ExecuteImmediately(&args);
    ClearParametersAndReport();
    GetEvent(kEventParametersRebuilt).ExecuteImmediately(&args);
  });
  root->ReleaseAutomation();
  const int32_t count = root->GetAutomationSuppression();
  if (show) root->LogParameterReplacement(true);
  return count;
}

// ---- changes ----

void YAudioPlugin::ParameterChanged(int32_t index, double value) {
  ReportParameterChange(index, value);
  FireParameterChanged(index, value);
}

void YAudioPlugin::FireParameterChanged(int32_t index, double value) {
  YParameterChangedArgs args;
  args.sender = this;
  args.index = index;
  args.value = value;
  ParameterChangedEvent.ExecuteImmediately(&args);
}

bool YAudioPlugin::SetBypass(bool on) { return Bypass.SetNormalized(on ? 1.0 : 0.0); }

// ---- references and controllers ----

void YAudioPlugin::ResolveParameterReferences() {
  for (YMultiParameter* multi : MultiParameters) multi->ResolveTargets();
  ResolveModulatorTargets();
  if (ParamLock != nullptr) ParamLock->ResolveTargets();
  ResolveMIDIControllerTargets();
}

bool YAudioPlugin::IsParameterModulated(YParameter* parameter) {
  if (parameter == nullptr) return false;
  for (YMultiParameter* multi : MultiParameters) {
    if (LinksDrive(*multi, parameter)) return true;
  }
  if (ModulatorsDriveParameter(parameter)) return true;
  if (ParamLock != nullptr && LinksDrive(*ParamLock, parameter)) return true;
  auto targets = [&](int32_t row) {
    return row >= 0 && row < table.GetCount() && table[row].parameter == parameter;
  };
  for (YMIDIController* controller : MIDIControllers) {
    if (targets(controller->targetIndex)) return true;
  }
  for (YMIDINoteController* controller : NoteControllers) {
    if (targets(controller->targetIndex)) return true;
  }
  return false;
}

// ---- nested children ----

void YAudioPlugin::AddChildParameters(YAudioPlugin* child, const YString& prefix, bool hide) {
  if (child == nullptr || !BuildsChildTables()) return;
  // A child table built inside this table's build snapped its rows' parameters last thing,
  // and what this build does after that (registering, numbering, handlers, references by
  // name) moves no value: these rows need no second snap at its end.
  const bool snapped = BuildChildTable(child) && (tableFlags & kTableRegistering) != 0;
  const int32_t first = table.GetCount();
  if ((child->FeatureBytes[3] & kChildControllersOnly) != 0) {
    for (YMultiParameter* multi : child->MultiParameters) {
      YParameterRecord* row = AddParameter(&multi->GetValueParameter(), prefix);
      row->isChildRow = true;
      if (hide) ClearHostVisible(row->parameter);
    }
    AddParameter(&child->Bypass, prefix)->isChildRow = true;
    return;
  }
  const bool childRows = child->table.GetCount() > 0;
  if (childRows) {
    table.AddChildRows(child->table, this, prefix);
  } else {
    // A child whose own table is switched off is registered here directly.
    RegisterParameterList(child->ownParameters, prefix);
  }
  for (int32_t i = first; i < table.GetCount(); ++i) {
    YParameterRecord& row = table[i];
    row.isChildRow = true;
    row.snappedBelow = snapped && childRows;
    if (hide) ClearHostVisible(row.parameter);
  }
}
