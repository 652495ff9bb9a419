// The VST2 adapter's parameters, their texts and key names, and the plug-in's calls of its
// host: gestures, automation, latency and name changes.
#include <cmath>
#include <thread>

#include "core/yexception.h"
#include "core/yintlimits.h"
#include "core/yrealtime.h"
#include "hosts/vst2/yaudiopluginvstadapter.h"
#include "hosts/vst2/yvst2text.h"
#include "plugin/yaudioplugin.h"

using namespace platform::vst2;

namespace {

// Sample position of a host change that has no place within a block.
constexpr int32_t kNoPosition = kInt32Max;

}  // namespace

bool YAudioPluginVSTAdapter::ReadValue(int32_t index, double& value) {
  YAudioPlugin* p = GetPlugin();
  if (p == nullptr || index < 0 || index >= p->GetPublicParameterCount()) return false;
  YParameterTable& table = p->GetTable();
  if (index >= table.GetCount() || table[index].parameter == nullptr) return false;
  value = table[index].parameter->GetNormalized();
  return true;
}

void YAudioPluginVSTAdapter::setParameter(int32_t index, float value) {
  GuardedRun("YAudioPluginVSTAdapter::setParameter", [&] {
    YAudioPlugin* p = GetPlugin();
    // The echo of the plug-in's own automation changes nothing; a change on another thread
    // while the plug-in sends (a state save or load among them) is the host's own.
    if (p == nullptr || p->IsSuppressedOnThisThread()) return;
    if (std::isnan(value)) return;
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    if (index >= 0 && index < valueCacheSize) {
      valueCache[index].store(clamped, std::memory_order_relaxed);
    }
    if (std::this_thread::get_id() == processThread.load(std::memory_order_acquire)) {
      // On the thread that runs the blocks, a host hands its automation over just before the
      // block it belongs to: the change goes in as one inside a block does, and what it posts
      // is the audio thread's, so that a switch it brings stays the next block's to take even
      // when the event drive drains the posts first (routed by the drive, it held the
      // processing lock beside the block, which passed dry).
      const YAudioThreadScope audioThread;
      p->SetParameterFromHost(kNoPosition, index, clamped);
      return;
    }
    p->SetParameterFromHost(kNoPosition, index, clamped);
    // Set from the host's own thread (not while it processes), the change takes effect now:
    // a host reads initialDelay right after setting a parameter that changes it.
    if (!OnProcessThread()) SettleHostChange();
  });
}

float YAudioPluginVSTAdapter::getParameter(int32_t index) {
  return GuardedCall("YAudioPluginVSTAdapter::getParameter", 0.0f, [&] {
    YAudioPlugin* p = GetPlugin();
    if (p == nullptr || index < 0) return 0.0f;
    const bool cached = index < valueCacheSize;
    YTryLock lock(p->GetSettingsLock());
    // A busy lock answers the last value seen, never a made-up 0 the host would record; so
    // do changes the host made that wait to be applied, or a host would read back the value
    // it has just replaced.
    if (!lock.IsHeld() || !p->pendingHostChanges.IsEmpty()) {
      return cached ? valueCache[index].load(std::memory_order_relaxed) : 0.0f;
    }
    double value = 0;
    if (!ReadValue(index, value)) return 0.0f;
    const float answer = static_cast<float>(value);
    if (cached) valueCache[index].store(answer, std::memory_order_relaxed);
    return answer;
  });
}

template <typename Query>
YString YAudioPluginVSTAdapter::QueryText(int32_t index, Query&& query) {
  YAudioPlugin* p = GetPlugin();
  if (p == nullptr || index < 0) return YString();
  // Hosts ask for names and texts on their user-interface thread, and some keep what they
  // are told at a scan: a brief wait for the event drive's pass, never an empty name for it.
  YBoundedLock lock(p->GetSettingsLock(), kHostQueryWaitMilliseconds);
  if (!lock.IsHeld() || index >= p->GetPublicParameterCount()) return YString();
  YParameterTable& table = p->GetTable();
  if (index >= table.GetCount() || table[index].parameter == nullptr) return YString();
  return query(p, *table[index].parameter);
}

void YAudioPluginVSTAdapter::getParameterName(int32_t index, char* text) {
  GuardedRun("YAudioPluginVSTAdapter::getParameterName", [&] {
    const YString name = QueryText(
        index, [index](YAudioPlugin* p, YParameter&) { return p->GetParameterName(index, false); });
    WriteHostText(text, YString::Abbreviate(name, kParameterTextLength), kParameterTextLength);
  });
}

void YAudioPluginVSTAdapter::getParameterDisplay(int32_t index, char* text) {
  GuardedRun("YAudioPluginVSTAdapter::getParameterDisplay", [&] {
    const YString value = QueryText(
        index, [](YAudioPlugin*, YParameter& parameter) { return parameter.GetValueText(); });
    WriteHostText(text, value, kParameterTextLength);
  });
}

void YAudioPluginVSTAdapter::getParameterLabel(int32_t index, char* label) {
  GuardedRun("YAudioPluginVSTAdapter::getParameterLabel", [&] {
    const YString unit =
        QueryText(index, [](YAudioPlugin*, YParameter& parameter) { return parameter.GetLabel(); });
    WriteHostText(label, unit, kParameterTextLength);
  });
}

int32_t YAudioPluginVSTAdapter::getMidiKeyName(int32_t channel, MidiKeyName* key) {
  return GuardedCall("YAudioPluginVSTAdapter::getMidiKeyName", 0, [&]() -> int32_t {
    YAudioPlugin* p = GetPlugin();
    if (p == nullptr || key == nullptr) return 0;
    YString name;
    if (!p->GetMidiNoteName(channel, key->thisKeyNumber, name)) return 0;
    WriteHostText(key->keyName, YString::Abbreviate(name, kKeyNameLength), kKeyNameLength);
    return 1;
  });
}

// ---- the plug-in's calls of the host ----

void YAudioPluginVSTAdapter::BeginEdit(int32_t row) { beginEdit(row); }

void YAudioPluginVSTAdapter::EndEdit(int32_t row) { endEdit(row); }

void YAudioPluginVSTAdapter::AutomateParameter(int32_t row, double normalized) {
  YAudioPlugin* p = GetPlugin();
  if (p == nullptr) return;
  const float value = static_cast<float>(normalized);
  if (row >= 0 && row < valueCacheSize) valueCache[row].store(value, std::memory_order_relaxed);
  // The host's echo of the value, on any thread while it handles the call, is ignored.
  p->SuppressAutomation();
  GuardedRun("YAudioPluginVSTAdapter::AutomateParameter",
             [&] { setParameterAutomated(row, value); });
  p->ReleaseAutomation();
}

void YAudioPluginVSTAdapter::ReportLatency(int32_t samples) {
  GuardedRun("YAudioPluginVSTAdapter::ReportLatency", [&] {
    YAudioPluginInterface::ReportLatency(samples);
    // The field is what hosts read, some of them live and without waiting for the call
    // below; it is kept current from any thread. The call goes to the host only off its
    // processing thread.
    setInitialDelay(samples);
    if (!OnProcessThread()) ioChanged();
  });
}

void YAudioPluginVSTAdapter::UpdateParameterNames() {
  GuardedRun("YAudioPluginVSTAdapter::UpdateParameterNames", [&] { updateDisplay(); });
}

void YAudioPluginVSTAdapter::NotifyPresetChanged() {
  GuardedRun("YAudioPluginVSTAdapter::NotifyPresetChanged", [&] { updateDisplay(); });
}
