#pragma once
// The host-facing half of a plug-in instance. Every host adapter derives from it and turns
// its host's calls into the operations below; the plug-in talks back to the host only
// through the virtual operations. The interface owns the plug-in it is attached to.
#include <atomic>
#include <cstdint>

#include "core/yarray.h"
#include "core/yevent.h"
#include "core/ylock.h"
#include "core/ystring.h"
#include "core/ytimer.h"
#include "plugin/yaligneddry.h"
#include "plugin/ytransportinfo.h"

class YAudioPlugin;
class YStream;
struct YControlEvent;

// A 32-byte-aligned float block that only grows. MapHostChannels puts these in place of
// the channels a host does not supply.
struct YSpareChannelBuffer {
  YSpareChannelBuffer() = default;
  ~YSpareChannelBuffer();
  YSpareChannelBuffer(const YSpareChannelBuffer&) = delete;
  YSpareChannelBuffer& operator=(const YSpareChannelBuffer&) = delete;

  // Room for n floats: the capacity becomes n when n < 3, else the next power of two not
  // below n. With zeroFill, samples the block did not cover before read as 0. False when
  // no block could be had (the old one stays).
  bool Grow(int32_t n, bool zeroFill);
  void Free();

  float* data = nullptr;
  int32_t capacity = 0;
  int32_t length = 0;
};

// One parameter being edited, and when it was last touched.
struct YTouchedParameter {
  int32_t row;
  uint64_t time;
};

// Whether a host whose product text names one particular workstation was seen; its
// keyboard handling differs. Never cleared.
bool IsBitwigHost();

// Runs on the rendering thread at the start of every offline block of an attached plug-in,
// before any of its locks is tried. The product installs its event drive here, so that what
// was posted before an offline block has taken effect when the block runs; a real-time block
// never calls it. Returns the hook installed before; null removes it.
using YOfflineBlockHook = void (*)(YAudioPlugin* plugin);
YOfflineBlockHook SetOfflineBlockHook(YOfflineBlockHook hook);

// Runs on a host thread that is not the audio thread, after a host change or a state load
// was applied there (YAudioPluginInterface::SettleHostChange). The product installs its event
// drive here: what the change posted (a mode chain switched on) takes effect, and the latency
// it brings is reported, before the host's call returns, so that a host reading the latency
// right after setting a parameter reads the new one. Returns the hook installed before.
using YHostChangeHook = void (*)(YAudioPlugin* plugin);
YHostChangeHook SetHostChangeHook(YHostChangeHook hook);

class YAudioPluginInterface : public YEventReceiver {
 public:
  enum LatencyRequest : uint8_t { kNoRequest = 0, kReportIfChanged = 1, kReportAlways = 2 };

  YAudioPluginInterface();
  // Deinitializes and deletes the plug-in and releases the module reference in one guarded
  // step; the rest of the destruction always runs.
  ~YAudioPluginInterface() override;

  // ---- what the plug-in calls of its host ----

  // Control event type 0 starts an edit (TouchParameter), type 3 ends it (ReleaseParameter).
  virtual void TouchAutomation(int32_t row, const YControlEvent& event);
  // A gesture on the row starts.
  virtual void BeginEdit(int32_t row) = 0;
  // The host receives the value as a user edit. Implementations raise the plug-in's
  // automation-suppression count while they are inside the host.
  virtual void AutomateParameter(int32_t row, double normalized) = 0;
  // A value that changed without a gesture; calls AutomateParameter.
  virtual void UpdateParameter(int32_t row, double normalized);
  virtual void EndEdit(int32_t row) = 0;
  // The host's own bypass control follows the plug-in's.
  virtual void SendBypassAutomation(bool bypassed);
  // Queues an event for the host's MIDI output at a sample offset of the current block.
  virtual void GenerateMIDIEvent(int32_t sampleOffset, const uint8_t message[4]) = 0;
  // Stores the value (and marks that a latency was reported when it is not 0);
  // implementations call this first and then tell their host.
  virtual void ReportLatency(int32_t samples);
  virtual void UpdateParameterNames();
  // Whether the host may be called from the calling thread now (a VST3 host takes calls of
  // the component handler only on its user-interface thread). Never on the audio thread.
  virtual bool MayCallHostNow() const { return true; }
  virtual void NotifyPresetChanged();
  // True when the host resized the editor window. The base refuses.
  virtual bool ChangeEditorSize(int32_t width, int32_t height);

  // ---- what the adapter calls ----

  // Takes over the plug-in: a module reference, the links both ways, the host name, the
  // plug-in's Initialize, then the channel counts from its MaxChannelCount. When Initialize
  // throws, the half-built plug-in is deinitialized and deleted, the reference given back
  // and the exception passed on, so that the entry point reports the failed creation and
  // returns no instance.
  void AttachPlugin(YAudioPlugin* plugin, const YString& hostName);
  // Sets the workaround flag of IsBitwigHost from the host product text.
  void CheckHostName();
  bool SetSampleRate(double rate);
  bool SetChannelCounts(int32_t inputs, int32_t outputs);
  bool SetOfflineFlag(bool offline);
  void SetOffline(bool offline);
  void UpdateChannelConfiguration(bool onlyIfChanged);

  void TouchParameter(int32_t row);
  void ReleaseParameter(int32_t row);
  // A value edited in the plug-in, with the begin gesture the host needs; rows at or above
  // the public count are not the host's.
  void SendAutomation(int32_t row, double value);
  // Ends every open gesture.
  void ReleaseAllParameters();
  // The 100 ms tick: releases parameters untouched for more than a second, answers a
  // latency-report request and runs a latency re-check that the audio road deferred.
  void OnTimer();

  // The audio callback: denormal controls, channel mapping, garbage inputs cleared,
  // latency-corrected position, then the plug-in's core of a block. A block that no
  // BeginBlock began is begun here; when the processing lock is busy it passes the host's
  // channels through dry.
  void ProcessAudio(float** inputs, float** outputs, int32_t sampleCount);
  // An adapter's process entry calls this before it reads anything a set-up writes (the
  // channel layout, the event timing, the MIDI queue): an offline block's drain first, which
  // waits for the event drive and so must not hold the processing lock, then one try of that
  // lock, held until EndBlock. False when a set-up or a load holds it: the adapter then passes
  // the block through dry (PassThroughDry) and still calls EndBlock.
  bool BeginBlock();
  void EndBlock();
  // The host blocks begun so far. An offline render's drain runs between two of them, and
  // what the blocks leave to it (a modular host's restart of a path nobody hears) they run
  // themselves at the first block after, so that a real-time render does it at the same place.
  uint64_t GetBlockNumber() const { return blockNumber.load(std::memory_order_relaxed); }
  // Copies each host input channel to the output of the same index and clears outputs
  // without one, reading nothing of the plug-in.
  static void PassThroughDry(float* const* inputs, int32_t inputCount, float* const* outputs,
                             int32_t outputCount, int32_t sampleCount);
  // The same for a block that BeginBlock did not begin, delayed by the latency the host was
  // told, so that it stays in time with the processed blocks around it; an adapter hands the
  // input of every block it processes to KeepDryInput first (before the processing, which
  // may write over it), with the same channel order. Audio thread only.
  void PassThroughAligned(float* const* inputs, int32_t inputCount, float* const* outputs,
                          int32_t outputCount, int32_t sampleCount) {
    alignedDry.Pass(inputs, inputCount, outputs, outputCount, sampleCount);
  }
  void KeepDryInput(float* const* inputs, int32_t inputCount, int32_t sampleCount) {
    alignedDry.Keep(inputs, inputCount, sampleCount);
  }
  // Completes a channel array in place (see the source for the rules).
  void MapHostChannels(float** channels, int32_t hostCount, int32_t busCount, bool isInput,
                       int32_t sampleCount);

  // The state chunk: the settings tree as compressed binary XML. Nothing reaches the stream
  // unless the whole tree was stored, so a failed save never hands a truncated state to the
  // host; false (after the error box) when it failed.
  bool SaveState(YStream& out);
  // Any stored form of a tree; false (after the error box) when the block is no state or
  // the transfer failed.
  bool LoadState(const void* data, int64_t size);
  // The plug-in's name with everything but ASCII letters and digits removed, + "settings".
  YString GetSettingsRootName() const;

  // Asks the next timer tick for a latency report (from any thread).
  void RequestLatencyReport(LatencyRequest request) {
    latencyRequest.store(request, std::memory_order_release);
  }
  // Asks the next timer tick to re-check the latency with a fresh set-up: the audio road
  // never sets up on its own thread.
  void RequestLatencyRecheck() { recheckRequested.store(true, std::memory_order_release); }
  // Asks for a whole set-up of the channel configuration from the audio thread (an offline
  // switch that a host announces only there): the latency work runs it, before it tries the
  // processing lock, and blocks pass through dry until it is done.
  void RequestSetUp() {
    setUpRequested.store(true, std::memory_order_release);
    RequestLatencyRecheck();
  }
  bool IsLatencyRecheckRequested() const { return recheckRequested.load(std::memory_order_acquire); }
  // Audio thread, with the processing lock held: whether a re-check and the report after it
  // would do nothing, so that a deferred check that finds the latency as it was never asks
  // the event drive, whose re-check holds the processing lock that real-time blocks meet.
  bool IsLatencySettled() const;
  // The timer tick's latency part: a requested re-check, then a requested report. An offline
  // render runs it before its next block, where waiting for the user-interface loop would
  // leave the chain uncompensated for as long as the render is faster than the loop.
  void RunLatencyWork();
  // An adapter calls this after applying a host change or a state on one of the host's
  // threads other than the audio thread: the host-change hook, if one is installed.
  void SettleHostChange();

  YAudioPlugin* GetPlugin() const { return plugin; }
  YTransportInfo& GetTransport() { return transport; }
  int32_t GetHostInputCount() const { return hostInputCount; }
  int32_t GetHostOutputCount() const { return hostOutputCount; }
  int32_t GetReportedLatency() const { return reportedLatency.load(std::memory_order_acquire); }
  bool WasLatencyReported() const { return latencyReported; }
  uint8_t GetLatencyRequest() const { return latencyRequest.load(std::memory_order_acquire); }
  const YString& GetHostName() const { return hostName; }
  int32_t GetTouchedCount();
  YTimer& GetTouchTimer() { return touchTimer; }

  // Filled by an adapter whose host reports a product text; tested by CheckHostName.
  YString hostProduct;

  // The blocks assumed until a host announces its largest.
  static constexpr int32_t kDefaultMaxBlockSize = 4096;
  // The largest block the host announces (VST3 setup, the VST2 block size), called while no
  // block runs: the spare channels are made for it here, and the set-up keeps the scratch pool
  // ready for it, so the audio thread never allocates for a block up to this length.
  void SetMaxBlockSize(int32_t samples);
  int32_t GetMaxBlockSize() const { return maxBlockSize.load(std::memory_order_acquire); }
  // Audio thread only: where the piece being processed starts in the host block (0 unless the
  // block is longer than the maximum), so that MIDI the plug-in sends is timed in the block.
  int32_t GetPieceOffset() const { return pieceOffset.load(std::memory_order_relaxed); }
  // The channel slots a block split into pieces may have on each side.
  static constexpr int32_t kMaximumPieceSlots = 512;
  // Part of every set-up: the scratch blocks that one block of the largest length takes.
  void ReserveBlockMemory();

  // Switched from 0 to 1 by an adapter's ChangeEditorSize for the duration of a host resize
  // request, and by its editor while it embeds the editor, and back; a request that finds it
  // at 1 is refused.
  bool BeginEditorResize() {
    int32_t expected = 0;
    return editorResizeGuard.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
  }
  void EndEditorResize() { editorResizeGuard.store(0, std::memory_order_release); }

 protected:

 private:
  static void TimerTick(void* self);
  // An offline block's drain of posted events (the offline-block hook), before the block.
  void RunOfflineDrain();
  // Total latency for the host (0 while latency reporting is off).
  int32_t ReportableLatency() const;
  // The parts of ProcessAudio for a block, or a piece of a longer one, after the mapping.
  void ShiftTransportByLatency();
  void ProcessPiece(float** inputs, float** outputs, int32_t sampleCount, const YTransportInfo& info);
  // The channels of a piece that starts offset samples into the host block.
  void OffsetChannels(float* const* channels, float** shifted, int32_t slots, int32_t offset) const;
  // Index in the touched list, or -1. Needs touchLock.
  int32_t FindTouched(int32_t row) const;

  YTimer touchTimer;
  YArray<YTouchedParameter> touched;
  YCriticalSection touchLock;
  YSpareChannelBuffer spareInput;
  YSpareChannelBuffer spareOutput;
  std::atomic<int32_t> maxBlockSize{kDefaultMaxBlockSize};
  int32_t hostInputCount = 1;
  int32_t hostOutputCount = 1;
  // Written by whichever thread reports a latency, read by the audio thread.
  std::atomic<int32_t> reportedLatency{0};
  int32_t lastLatencySeen = 0;
  // As long as reportedLatency; resized where it is reported.
  YAlignedDry alignedDry;
  // Audio thread only: BeginBlock ran the offline drain, so ProcessAudio does not again.
  bool offlineDrained = false;
  bool blockHeld = false;
  std::atomic<uint64_t> blockNumber{0};
  std::atomic<int32_t> pieceOffset{0};
  std::atomic<uint8_t> latencyRequest{kNoRequest};
  bool latencyReported = false;
  std::atomic<bool> recheckRequested{false};
  std::atomic<bool> setUpRequested{false};
  YString hostName;
  YAudioPlugin* plugin = nullptr;
  YTransportInfo transport;
  std::atomic<int32_t> editorResizeGuard{0};
};

// An adapter's process entry for its whole block: BeginBlock, and EndBlock however it ends.
class YHostBlock {
 public:
  explicit YHostBlock(YAudioPluginInterface& adapter) : host(adapter), held(adapter.BeginBlock()) {}
  ~YHostBlock() { host.EndBlock(); }
  YHostBlock(const YHostBlock&) = delete;
  YHostBlock& operator=(const YHostBlock&) = delete;
  bool IsHeld() const { return held; }

 private:
  YAudioPluginInterface& host;
  bool held;
};
