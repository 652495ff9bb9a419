// Construction, the parameters the host sees, the preparation for the host's stem formats, and
// the calls with which the plug-in core reaches an AAX host.
#include "hosts/aax/yaudiopluginaaxadapter.h"

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "plugin/yaudioplugin.h"
#include "plugin/ycontrolevent.h"
#include "plugin/yparameter.h"

using namespace platform::aax;

namespace {

constexpr int32_t kRegisteredNameLength = 32;
constexpr int32_t kValueDecimals = 3;

// What EffectInit registers for one row.
struct RowDescription {
  std::string name;
  float defaultValue = 0.0f;
  int32_t steps = 0;
};

}  // namespace

std::string AAXText(const YString& text) {
  YMemoryBuffer bytes = text.ToAnsiBuffer(false);
  std::string result(reinterpret_cast<const char*>(bytes.data), static_cast<std::size_t>(bytes.size));
  bytes.Free();
  return result;
}

YAudioPluginAAXAdapter::YAudioPluginAAXAdapter(YAudioPlugin* newPlugin) {
  // Anything that fails here passes on: the creation fails rather than hand the host a
  // half-built instance. From AttachPlugin on the plug-in is the interface's, which deletes
  // it also when the constructor does not finish.
  AttachPlugin(newPlugin, YString("AAX"));
  int32_t count = 0;
  if (AAX_CEffectParameters::GetNumberOfChunks(&count) == AAX_SUCCESS) baseChunkCount = count;
  // The MIDI output storage is made here, once, so that the audio thread never allocates.
  midiQueue = static_cast<AAX_CMidiPacket*>(
      std::aligned_alloc(32, sizeof(AAX_CMidiPacket) * kMIDIOutputCapacity));
  if (midiQueue == nullptr) throw std::bad_alloc();
  midiCapacity = kMIDIOutputCapacity;
  try {
    // The plug-in core tells hosts apart by their product text.
    hostProduct = YString("ProTools");
    SetSampleRate(44100.0);
    UpdateChannelConfiguration(false);
  } catch (...) {
    std::free(midiQueue);
    midiQueue = nullptr;
    throw;
  }
  constructed = true;
  CheckHostName();
}

YAudioPluginAAXAdapter::~YAudioPluginAAXAdapter() {
  if (YAudioPlugin* wrapped = GetPlugin()) wrapped->StopBackgroundWork();
  // The interface's timer calls this object's overrides; it stops before they are gone.
  GetTouchTimer().Stop();
  // A bound editor must not reach this adapter once it is gone.
  if (gui != nullptr) {
    YAAXEditorBinding* editor = gui;
    gui = nullptr;
    GuardedRun("YAudioPluginAAXAdapter::~YAudioPluginAAXAdapter",
               [&] { editor->AdapterDestroyed(); });
  }
  std::free(midiQueue);
  midiQueue = nullptr;
  midiCapacity = 0;
  midiCount = 0;
  chunkStream.ReleaseBlock();
}

AAX_Result YAudioPluginAAXAdapter::EffectInit() {
  YAudioPlugin* wrapped = GetPlugin();
  if (wrapped == nullptr) return AAX_ERROR_NULL_OBJECT;
  return GuardedCall(
      "YAudioPluginAAXAdapter::EffectInit", static_cast<AAX_Result>(AAX_ERROR_NULL_OBJECT),
      [&]() -> AAX_Result {
        double rate = 0;
        if (Controller()->GetSampleRate(&rate) == AAX_SUCCESS && rate > 0) SetSampleRate(rate);
        UpdateChannelConfiguration(false);

        auto* bypass = new AAX_CParameter<bool>(
            kMasterBypassID, "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
            AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
        bypass->SetNumberOfSteps(2);
        bypass->SetType(AAX_eParameterType_Discrete);
        ParameterManager().AddParameter(bypass);

        // The host keeps this list for the instance's life, so the rows are read under the
        // settings lock, waited for: a busy lock must not register blank names for good.
        std::vector<RowDescription> rows;
        {
          YLock lock(wrapped->GetSettingsLock(), true, true);
          const int32_t count = wrapped->GetPublicParameterCount();
          const int32_t tableRows = wrapped->GetTable().GetCount();
          for (int32_t i = 0; i < count; ++i) {
            RowDescription row;
            if (i < tableRows) {
              YParameter* parameter = wrapped->GetTable()[i].parameter;
              row.name = AAXText(parameter->GetName(false).Mid(0, kRegisteredNameLength));
              row.defaultValue = static_cast<float>(parameter->GetNormalized());
              row.steps = parameter->GetStepCount();
            }
            rows.push_back(std::move(row));
          }
        }
        for (int32_t i = 0; i < static_cast<int32_t>(rows.size()); ++i) {
          const ParameterIDText id = ParameterIDFromIndex(i);
          auto* parameter = new AAX_CParameter<float>(
              id.c_str(), rows[i].name.c_str(), rows[i].defaultValue,
              AAX_CLinearTaperDelegate<float>(0.0f, 1.0f),
              AAX_CNumberDisplayDelegate<float>(kValueDecimals), true);
          if (rows[i].steps > 0) {
            parameter->SetNumberOfSteps(static_cast<uint32_t>(rows[i].steps));
            parameter->SetType(AAX_eParameterType_Discrete);
          }
          ParameterManager().AddParameter(parameter);
        }
        PacketDispatcher().RegisterPacket(kMasterBypassID, kFieldBypassPort,
                                          &AAX_SingleValuePacket);
        const AAX_Result prepared = PreparePlugin();
        // What the set-up posted (the mode's chain, its latency) is in place when the host's
        // call returns; left to the event drive's tick, it would hold the processing lock
        // beside the host's first blocks, which then pass dry.
        if (prepared == AAX_SUCCESS) SettleHostChange();
        return prepared;
      },
      [](const YException&) { return static_cast<AAX_Result>(AAX_ERROR_NULL_OBJECT); });
}

AAX_Result YAudioPluginAAXAdapter::PreparePlugin() {
  return GuardedCall(
      "YAudioPluginAAXAdapter::PreparePlugin", static_cast<AAX_Result>(AAX_ERROR_NULL_OBJECT),
      [&]() -> AAX_Result {
        AAX_EStemFormat input = AAX_eStemFormat_None;
        AAX_EStemFormat output = AAX_eStemFormat_None;
        if (Controller()->GetInputStemFormat(&input) != AAX_SUCCESS) input = AAX_eStemFormat_None;
        if (Controller()->GetOutputStemFormat(&output) != AAX_SUCCESS) {
          output = AAX_eStemFormat_None;
        }
        // None carries no channel count; a failed query leaves the counts at 0.
        hostInputChannels =
            input == AAX_eStemFormat_None ? 0 : static_cast<int32_t>(AAX_STEM_FORMAT_CHANNEL_COUNT(input));
        hostOutputChannels = output == AAX_eStemFormat_None
                                 ? 0
                                 : static_cast<int32_t>(AAX_STEM_FORMAT_CHANNEL_COUNT(output));
        SetChannelCounts(hostInputChannels, hostOutputChannels);
        UpdateChannelConfiguration(false);
        return Controller()->SetSignalLatency(GetPlugin()->GetReportedLatency());
      },
      // A set-up that failed leaves an instance the host must not run.
      [](const YException&) { return static_cast<AAX_Result>(AAX_ERROR_NULL_OBJECT); });
}

// ---- what the plug-in calls of its host ----

void YAudioPluginAAXAdapter::BeginEdit(int32_t row) {
  AAX_CEffectParameters::TouchParameter(ParameterIDFromIndex(row).c_str());
}

void YAudioPluginAAXAdapter::AutomateParameter(int32_t row, double normalized) {
  const std::lock_guard<std::recursive_mutex> hold(hostParameterLock);
  AAX_CEffectParameters::SetParameterNormalizedValue(ParameterIDFromIndex(row).c_str(),
                                                     normalized);
}

void YAudioPluginAAXAdapter::EndEdit(int32_t row) {
  AAX_CEffectParameters::ReleaseParameter(ParameterIDFromIndex(row).c_str());
}

void YAudioPluginAAXAdapter::SendBypassAutomation(bool bypassed) {
  YAudioPlugin* wrapped = GetPlugin();
  if (wrapped == nullptr) return;
  // While the count is raised, the host's echo of the value is not applied again.
  wrapped->SuppressAutomation();
  GuardedRun("YAudioPluginAAXAdapter::SendBypassAutomation", [&] {
    const std::lock_guard<std::recursive_mutex> hold(hostParameterLock);
    AAX_CEffectParameters::SetParameterNormalizedValue(kMasterBypassID, bypassed ? 1.0 : 0.0);
  });
  wrapped->ReleaseAutomation();
}

void YAudioPluginAAXAdapter::ReportLatency(int32_t samples) {
  GuardedRun("YAudioPluginAAXAdapter::ReportLatency", [&] {
    YAudioPluginInterface::ReportLatency(samples);
    // During construction the latency is only kept; PreparePlugin reports it.
    if (constructed && Controller() != nullptr) Controller()->SetSignalLatency(samples);
  });
}

void YAudioPluginAAXAdapter::TouchAutomation(int32_t row, const YControlEvent& event) {
  GuardedRun("YAudioPluginAAXAdapter::TouchAutomation", [&] {
    YAudioPlugin* wrapped = GetPlugin();
    if (gui == nullptr || wrapped == nullptr || !wrapped->HasEditor()) return;
    int32_t count = 0;
    {
      YLock lock(wrapped->GetSettingsLock(), true, true);
      count = wrapped->GetPublicParameterCount();
    }
    if (row < 0 || row >= count) return;
    // Types 0 to 2 are presses, 3 to 5 releases, of the left, right and middle button.
    if (event.type >= 0 && event.type <= 5) {
      AAX_IViewContainer* container = gui->BoundViewContainer();
      if (container != nullptr) {
        uint32_t modifiers = 0;
        container->GetModifiers(&modifiers);
        if (event.type % 3 != 0) modifiers |= kAAX_SecondaryButtonModifier;
        const ParameterIDText id = ParameterIDFromIndex(row);
        if (event.type <= 2) {
          container->HandleParameterMouseDown(id.c_str(), modifiers);
        } else {
          container->HandleParameterMouseUp(id.c_str(), modifiers);
        }
      }
    }
    YAudioPluginInterface::TouchAutomation(row, event);
  });
}

bool YAudioPluginAAXAdapter::ChangeEditorSize(int32_t width, int32_t height) {
  YAudioPlugin* wrapped = GetPlugin();
  if (gui == nullptr || wrapped == nullptr || !wrapped->HasEditor()) return false;
  if (!BeginEditorResize()) return false;
  GuardedRun("YAudioPluginAAXAdapter::ChangeEditorSize", [&] {
    AAX_IViewContainer* container = gui->BoundViewContainer();
    if (container == nullptr) return;
    AAX_Point size;
    size.vert = static_cast<float>(height);
    size.horz = static_cast<float>(width);
    container->SetViewSize(size);
  });
  EndEditorResize();
  return false;
}
