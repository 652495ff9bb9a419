#pragma once
// The object an AAX host receives for one instance: its effect parameters object (parameters,
// chunks, notifications, packets to the algorithm) and, through the second base, the
// instance's host interface, through which the plug-in core reaches the host.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "aax/effect.h"
#include "core/ylock.h"
#include "core/ystring.h"
#include "io/ystream.h"
#include "plugin/yaudioplugininterface.h"

class YAudioPlugin;

// A text as AAX hosts take it: 8-bit, units of 256 and above as their accent-free letter.
std::string AAXText(const YString& text);

// The editor object of an instance as the adapter sees it while the two are bound: the host's
// view container, and the call that tells it the adapter is going away.
class YAAXEditorBinding {
 public:
  virtual ~YAAXEditorBinding() = default;
  // Null while the host has not set a container.
  virtual platform::aax::AAX_IViewContainer* BoundViewContainer() = 0;
  // The adapter is being destroyed: forget it, touch nothing of it afterwards.
  virtual void AdapterDestroyed() = 0;
};

class YAudioPluginAAXAdapter : public platform::aax::AAX_CEffectParameters,
                               public YAudioPluginInterface {
 public:
  // The identifier of the master bypass, the adapter's own parameter beside the table's rows.
  static constexpr const char* kMasterBypassID = "MasterBypassID";
  // The chunk that holds the plug-in's state, beside the parameter chunk of the base.
  static constexpr platform::aax::AAX_CTypeID kStateChunkID = platform::aax::AAX_FourCC("Yorv");
  // Fields of the algorithm context that every component declares.
  enum ContextField : int32_t {
    kFieldAudioIn = 0,
    kFieldSideChainIn = 1,
    kFieldAudioOut = 2,
    kFieldBufferLength = 3,
    kFieldBypassPort = 4,
    kFieldMIDIIn = 5,
    kFieldMIDIOut = 6,
    kFieldPrivateData = 7,
    kContextFieldCount = 8,
  };
  // Room for the MIDI events the plug-in produces in one block, made once: the audio thread
  // never allocates.
  static constexpr int32_t kMIDIOutputCapacity = 2048;

  // Takes over the plug-in, initialises it and sets it up for 44.1 kHz. A plug-in that fails
  // to initialise is deleted and the exception passed on, so no half-built instance reaches
  // a host.
  explicit YAudioPluginAAXAdapter(YAudioPlugin* newPlugin);
  ~YAudioPluginAAXAdapter() override;

  // ---- the effect parameters object ----

  platform::aax::AAX_Result NotificationReceived(platform::aax::AAX_CTypeID type,
                                                 const void* data, uint32_t size) override;
  platform::aax::AAX_Result GetParameterName(platform::aax::AAX_CParamID id,
                                             platform::aax::AAX_IString* name) override;
  platform::aax::AAX_Result GetParameterNameOfLength(platform::aax::AAX_CParamID id,
                                                     platform::aax::AAX_IString* name,
                                                     int32_t length) override;
  platform::aax::AAX_Result GetParameterDefaultNormalizedValue(platform::aax::AAX_CParamID id,
                                                               double* value) override;
  platform::aax::AAX_Result GetParameterStringFromValue(platform::aax::AAX_CParamID id,
                                                        double value,
                                                        platform::aax::AAX_IString* text,
                                                        int32_t maxLength) override;
  platform::aax::AAX_Result GetParameterNormalizedValue(platform::aax::AAX_CParamID id,
                                                        double* value) override;
  platform::aax::AAX_Result SetParameterNormalizedValue(platform::aax::AAX_CParamID id,
                                                        double value) override;
  platform::aax::AAX_Result SetParameterNormalizedRelative(platform::aax::AAX_CParamID id,
                                                           double change) override;
  platform::aax::AAX_Result UpdateParameterNormalizedValue(
      platform::aax::AAX_CParamID id, double value,
      platform::aax::AAX_EUpdateSource source) override;
  // Field 7 gets the adapter's address, the way the process procedure finds its instance.
  platform::aax::AAX_Result ResetFieldData(platform::aax::AAX_CFieldIndex field, void* data,
                                           uint32_t size) override;
  platform::aax::AAX_Result GetNumberOfChunks(int32_t* count) override;
  platform::aax::AAX_Result GetChunkIDFromIndex(int32_t index,
                                                platform::aax::AAX_CTypeID* id) override;
  platform::aax::AAX_Result GetChunkSize(platform::aax::AAX_CTypeID id, uint32_t* size) override;
  platform::aax::AAX_Result GetChunk(platform::aax::AAX_CTypeID id,
                                     platform::aax::AAX_SPlugInChunk* chunk) override;
  platform::aax::AAX_Result SetChunk(platform::aax::AAX_CTypeID id,
                                     const platform::aax::AAX_SPlugInChunk* chunk) override;
  platform::aax::AAX_Result EffectInit() override;
  // The host's stem formats become the channel counts; the latency goes to the host.
  virtual platform::aax::AAX_Result PreparePlugin();

  // ---- what the plug-in calls of its host ----

  void TouchAutomation(int32_t row, const YControlEvent& event) override;
  void BeginEdit(int32_t row) override;
  void AutomateParameter(int32_t row, double normalized) override;
  void EndEdit(int32_t row) override;
  void SendBypassAutomation(bool bypassed) override;
  void GenerateMIDIEvent(int32_t sampleOffset, const uint8_t message[4]) override;
  void ReportLatency(int32_t samples) override;
  bool ChangeEditorSize(int32_t width, int32_t height) override;

  // ---- processing ----

  // The process procedure of every component: one block of each instance whose algorithm
  // context lies in [begin, end), each found through its private data field.
  static void ProcessContexts(void* const* begin, void* const* end);
  // One block of this instance; `context` is its algorithm context.
  void Process(void* const* context);
  // Refreshes the transport record from the host's transport.
  void GetPlaybackInfo();

  // ---- the editor object ----

  // The editor object binds itself once it made the editor, and unbinds in its destructor.
  void BindEditor(YAAXEditorBinding* editor) { gui = editor; }
  void UnbindEditor(YAAXEditorBinding* editor) {
    if (gui == editor) gui = nullptr;
  }
  YAAXEditorBinding* GetBoundEditor() const { return gui; }

  const YString& GetTrackName() const { return trackName; }
  const YString& GetSessionPath() const { return sessionPath; }
  bool IsConstructed() const { return constructed; }
  int32_t GetBaseChunkCount() const { return baseChunkCount; }

 private:
  // The row an identifier names, or -1 for the master bypass; false for an identifier that is
  // neither (no digits, a sign, leading zeros, anything after the digits).
  static bool ReadRow(platform::aax::AAX_CParamID id, int32_t& row);
  static bool IsMasterBypass(platform::aax::AAX_CParamID id);
  // Public count and table size, both, bound a row the host may address.
  bool IsHostRow(int32_t row);
  // The plug-in's current normalized value of a row under the settings lock, waited for a
  // bounded time; false when the lock stayed busy or the row is not the host's.
  bool ReadRowValue(int32_t row, double& value);
  // The text of a value, or the name, of a host row under the settings lock, waited for a
  // bounded time; empty when it stayed busy or the row is outside.
  YString ReadRowName(int32_t row);
  YString ReadRowValueText(int32_t row, double value);
  // Posts the queued MIDI output to the node; the queue is taken only when free.
  void PostMIDIOutput(platform::aax::AAX_IMIDINode* node);
  // Applies a stored text notification; true when it changed the stored text.
  bool StoreNotifiedText(const void* data, YString& stored);

  int32_t baseChunkCount = 0;
  YMemoryStream chunkStream;
  // The size GetChunkSize reported for the state in chunkStream, -1 when none is waiting.
  int64_t reportedStateSize = -1;
  int32_t hostInputChannels = 0;
  int32_t hostOutputChannels = 0;
  bool constructed = false;
  // The host-side parameter objects are written by the host's threads (its automation, its
  // state calls) and by what the plug-in reports from a state load on another: their values
  // are read and written under this lock, held for nothing but that. Recursive: the host may
  // echo a reported value back on the same thread.
  std::recursive_mutex hostParameterLock;
  YCriticalSection midiLock;
  platform::aax::AAX_CMidiPacket* midiQueue = nullptr;
  int32_t midiCapacity = 0;
  int32_t midiCount = 0;
  YAAXEditorBinding* gui = nullptr;
  YString trackName;
  YString sessionPath;
};
