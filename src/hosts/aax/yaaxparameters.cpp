// The parameter methods with which an AAX host reads and changes an instance's parameters: the
// master bypass, answered by the adapter and mapped onto the plug-in's bypass, and the table's
// host rows under their decimal identifiers.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include "core/yexception.h"
#include "hosts/aax/yaudiopluginaaxadapter.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yparameter.h"

using namespace platform::aax;

namespace {

// No position inside a block: the change applies now.
constexpr int32_t kNoBlockPosition = 0x7FFFFFFF;
constexpr int32_t kNameLength = 32;

AAX_Result SetText(AAX_IString* out, const YString& text) {
  if (out == nullptr) return AAX_ERROR_NULL_OBJECT;
  out->Set(AAXText(text).c_str());
  return AAX_SUCCESS;
}

YString TextOf(const char* text) {
  YString result;
  result.AssignCString(text);
  return result;
}

double Clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

// How long a host read waits for the settings lock. An AAX host asks for values, names and
// texts on its own threads, never on the audio thread, and the lock is held only briefly (the
// event drive's pass, a state load).
constexpr int32_t kHostReadWaitMilliseconds = 500;

// The master bypass's names for short fields.
const char* BypassNameOfLength(int32_t length) {
  if (length >= 13) return "Master Bypass";
  if (length >= 8) return "Mast Byp";
  if (length >= 6) return "MstByp";
  return "MByp";
}

// Every method but the update answers -20004 for an exception, and reports one that is not
// ours under its name.
template <typename Body>
AAX_Result Guarded(const char* name, Body&& body) {
  return GuardedCall(name, static_cast<AAX_Result>(AAX_ERROR_NULL_OBJECT), std::forward<Body>(body),
                     [](const YException&) { return static_cast<AAX_Result>(AAX_ERROR_NULL_OBJECT); });
}

}  // namespace

bool YAudioPluginAAXAdapter::IsMasterBypass(AAX_CParamID id) {
  return SameParameterID(id, kMasterBypassID);
}

bool YAudioPluginAAXAdapter::ReadRow(AAX_CParamID id, int32_t& row) {
  if (IsMasterBypass(id)) {
    row = -1;
    return true;
  }
  // Only the exact decimal text of a row names it: a malformed identifier must not reach
  // row 0.
  const auto index = ParameterIndexFromID(id);
  if (!index) return false;
  row = *index;
  return true;
}

bool YAudioPluginAAXAdapter::IsHostRow(int32_t row) {
  YAudioPlugin* wrapped = GetPlugin();
  return wrapped != nullptr && row >= 0 && row < wrapped->GetPublicParameterCount() &&
         row < wrapped->GetTable().GetCount();
}

bool YAudioPluginAAXAdapter::ReadRowValue(int32_t row, double& value) {
  YAudioPlugin* wrapped = GetPlugin();
  if (wrapped == nullptr) return false;
  YBoundedLock lock(wrapped->GetSettingsLock(), kHostReadWaitMilliseconds);
  if (!lock.IsHeld() || !IsHostRow(row)) return false;
  value = wrapped->GetTable()[row].parameter->GetNormalized();
  return true;
}

YString YAudioPluginAAXAdapter::ReadRowName(int32_t row) {
  YAudioPlugin* wrapped = GetPlugin();
  if (wrapped == nullptr) return YString();
  YBoundedLock lock(wrapped->GetSettingsLock(), kHostReadWaitMilliseconds);
  if (!lock.IsHeld() || !IsHostRow(row)) return YString();
  return wrapped->GetParameterName(row, true);
}

YString YAudioPluginAAXAdapter::ReadRowValueText(int32_t row, double value) {
  YAudioPlugin* wrapped = GetPlugin();
  if (wrapped == nullptr) return YString();
  YBoundedLock lock(wrapped->GetSettingsLock(), kHostReadWaitMilliseconds);
  if (!lock.IsHeld() || !IsHostRow(row)) return YString();
  return wrapped->GetTable()[row].parameter->FormatValue(value);
}

AAX_Result YAudioPluginAAXAdapter::GetParameterName(AAX_CParamID id, AAX_IString* name) {
  return Guarded("YAudioPluginAAXAdapter::GetParameterName", [&]() -> AAX_Result {
    int32_t row = 0;
    if (!ReadRow(id, row)) return AAX_ERROR_INVALID_PARAMETER_ID;
    if (row < 0) return SetText(name, YString("Master Bypass"));
    return SetText(name, YString::Abbreviate(ReadRowName(row), kNameLength));
  });
}

AAX_Result YAudioPluginAAXAdapter::GetParameterNameOfLength(AAX_CParamID id, AAX_IString* name,
                                                            int32_t length) {
  return Guarded("YAudioPluginAAXAdapter::GetParameterNameOfLength", [&]() -> AAX_Result {
    int32_t row = 0;
    if (!ReadRow(id, row)) return AAX_ERROR_INVALID_PARAMETER_ID;
    if (row < 0) return SetText(name, TextOf(BypassNameOfLength(length)));
    return SetText(name, YString::Abbreviate(ReadRowName(row), length));
  });
}

AAX_Result YAudioPluginAAXAdapter::GetParameterStringFromValue(AAX_CParamID id, double value,
                                                               AAX_IString* text,
                                                               int32_t maxLength) {
  return Guarded("YAudioPluginAAXAdapter::GetParameterStringFromValue", [&]() -> AAX_Result {
    int32_t row = 0;
    if (!ReadRow(id, row)) return AAX_ERROR_INVALID_PARAMETER_ID;
    if (row < 0) {
      // A value that is not a number reads as off.
      if (value == 0 || std::isnan(value)) return SetText(text, YString("Off"));
      return SetText(text, TextOf(maxLength >= 8 ? "Bypassed" : "Byp"));
    }
    const YString full = ReadRowValueText(row, std::isnan(value) ? 0.0 : Clamp01(value));
    return SetText(text, full.Mid(0, std::max(maxLength, 0)));
  });
}

AAX_Result YAudioPluginAAXAdapter::GetParameterNormalizedValue(AAX_CParamID id, double* value) {
  return Guarded("YAudioPluginAAXAdapter::GetParameterNormalizedValue", [&]() -> AAX_Result {
    int32_t row = 0;
    if (!ReadRow(id, row)) return AAX_ERROR_INVALID_PARAMETER_ID;
    if (row < 0) {
      const std::lock_guard<std::recursive_mutex> hold(hostParameterLock);
      return AAX_CEffectParameters::GetParameterNormalizedValue(id, value);
    }
    if (value == nullptr) return AAX_ERROR_NULL_OBJECT;
    double current = 0;
    if (!ReadRowValue(row, current)) {
      // The lock stayed busy: the value the host last set or was told of.
      const std::lock_guard<std::recursive_mutex> hold(hostParameterLock);
      const AAX_IParameter* parameter = ParameterManager().GetParameterByID(id);
      current = parameter != nullptr ? parameter->GetNormalizedValue() : 0.0;
    }
    *value = current;
    return AAX_SUCCESS;
  });
}

AAX_Result YAudioPluginAAXAdapter::GetParameterDefaultNormalizedValue(AAX_CParamID id,
                                                                      double* value) {
  return Guarded("YAudioPluginAAXAdapter::GetParameterDefaultNormalizedValue",
                 [&]() -> AAX_Result {
                   int32_t row = 0;
                   if (!ReadRow(id, row)) return AAX_ERROR_INVALID_PARAMETER_ID;
                   if (value == nullptr) return AAX_ERROR_NULL_OBJECT;
                   *value = 0.0;
                   if (row < 0) return AAX_SUCCESS;
                   // The parameter's own default, so that a host's reset to default resets.
                   YAudioPlugin* wrapped = GetPlugin();
                   if (wrapped == nullptr) return AAX_SUCCESS;
                   YBoundedLock lock(wrapped->GetSettingsLock(), kHostReadWaitMilliseconds);
                   if (lock.IsHeld() && IsHostRow(row)) {
                     *value = wrapped->GetTable()[row].parameter->GetDefaultNormalized();
                   }
                   return AAX_SUCCESS;
                 });
}

AAX_Result YAudioPluginAAXAdapter::SetParameterNormalizedValue(AAX_CParamID id, double value) {
  return Guarded("YAudioPluginAAXAdapter::SetParameterNormalizedValue", [&]() -> AAX_Result {
    int32_t row = 0;
    if (!ReadRow(id, row)) return AAX_ERROR_INVALID_PARAMETER_ID;
    if (std::isnan(value)) return AAX_ERROR_INVALID_ARGUMENT;
    YAudioPlugin* wrapped = GetPlugin();
    if (wrapped == nullptr) return AAX_ERROR_NULL_OBJECT;
    if (row < 0) {
      wrapped->SetBypassFromHost(value >= 0.5);
      return AAX_SUCCESS;
    }
    {
      const std::lock_guard<std::recursive_mutex> hold(hostParameterLock);
      if (AAX_IParameter* parameter = ParameterManager().GetParameterByID(id)) {
        parameter->SetValueWithFloat(static_cast<float>(value));
      }
    }
    if (row < wrapped->GetPublicParameterCount()) {
      wrapped->SetParameterFromHost(kNoBlockPosition, row, Clamp01(value));
    }
    return AAX_SUCCESS;
  });
}

AAX_Result YAudioPluginAAXAdapter::SetParameterNormalizedRelative(AAX_CParamID id,
                                                                  double change) {
  return Guarded("YAudioPluginAAXAdapter::SetParameterNormalizedRelative", [&]() -> AAX_Result {
    int32_t row = 0;
    if (!ReadRow(id, row)) return AAX_ERROR_INVALID_PARAMETER_ID;
    if (row < 0) return AAX_SUCCESS;
    if (std::isnan(change)) return AAX_ERROR_INVALID_ARGUMENT;
    YAudioPlugin* wrapped = GetPlugin();
    if (wrapped == nullptr) return AAX_ERROR_NULL_OBJECT;
    double current = 0;
    if (!ReadRowValue(row, current)) current = 0;
    const double value = Clamp01(current + change);
    if (row < wrapped->GetPublicParameterCount()) {
      wrapped->SetParameterFromHost(kNoBlockPosition, row, value);
    }
    {
      const std::lock_guard<std::recursive_mutex> hold(hostParameterLock);
      if (AAX_IParameter* parameter = ParameterManager().GetParameterByID(id)) {
        parameter->SetValueWithFloat(static_cast<float>(value));
      }
    }
    return AAX_SUCCESS;
  });
}

AAX_Result YAudioPluginAAXAdapter::UpdateParameterNormalizedValue(AAX_CParamID id, double value,
                                                                  AAX_EUpdateSource source) {
  AAX_Result result;
  {
    const std::lock_guard<std::recursive_mutex> hold(hostParameterLock);
    result = AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
  }
  YAudioPlugin* wrapped = GetPlugin();
  // While the plug-in itself sends a value, the host's echo of it is not applied again.
  if (wrapped == nullptr || wrapped->IsSuppressedOnThisThread()) return result;
  int32_t row = 0;
  if (!ReadRow(id, row) || std::isnan(value)) return result;
  const double clamped = Clamp01(value);
  GuardedRun("YAudioPluginAAXAdapter::UpdateParameterNormalizedValue", [&] {
    if (row < 0) {
      wrapped->SetBypassFromHost(clamped >= 0.5);
    } else if (row < wrapped->GetPublicParameterCount()) {
      // Through the host change, which takes the locks: a state load may be rebuilding the
      // table on another thread.
      wrapped->SetParameterFromHost(kNoBlockPosition, row, clamped);
    }
  });
  return result;
}
