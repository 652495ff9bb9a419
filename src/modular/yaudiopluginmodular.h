#pragma once
// The modular host: a chain base whose effects are processor slots in a grid of rows and
// columns, each slot holding one module made from the host's own module catalogue.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/yarray.h"
#include "core/yhashmap.h"
#include "dsp/ydelaybuffer.h"
#include "modular/yaudiopluginwithfx.h"
#include "modular/ymodulecatalog.h"

class YAudioPluginModular;

// Two float buffers of one row and channel.
struct YRowBufferPair {
  YFloatArray first;
  YFloatArray second;
};
using YRowBufferTable = YArray<YRowBufferPair, 12>;

// The part of the host that owns the catalogue, its lookups and the processor walk.
class YAudioPluginModularBase : public YAudioPluginWithFX {
 public:
  explicit YAudioPluginModularBase(const YPluginCreationContext& context)
      : YAudioPluginWithFX(context) {}
  ~YAudioPluginModularBase() override;

  // The row whose LongName equals name, else the first whose ShortName or DisplayName does
  // (case and accents folded); null when none.
  const YModuleCatalogEntry* MatchCatalogEntry(const YString& moduleName) const;
  // MatchCatalogEntry, then the alias table, at most one step per catalogue row.
  const YModuleCatalogEntry* FindCatalogEntry(const YString& moduleName) const;

  virtual int32_t GetProcessorCount() { return Effects.count; }
  virtual Effect* GetProcessor(int32_t index) { return Effects[index]; }
  virtual bool AcceptsMIDIEvent(int32_t index, const YMIDINoteEvent& event) {
    static_cast<void>(index);
    static_cast<void>(event);
    return true;
  }

  // ---- operations on a state record kept outside the host (ychainstate.cpp) ----

  int32_t ConstructState(void* memory) override {
    static_cast<void>(memory);
    return 0;
  }
  bool PrepareState(const YMIDINoteEvent& event, void* state) override;
  void FirstStateHook(int64_t value, void* state) override;
  void SecondStateHook(int64_t value, void* state) override;
  void ThirdStateHook(int64_t value, void* state) override;
  void FourthStateHook(int64_t value, void* state) override;
  void UpdateIfParametersChanged(int32_t sampleCount) override;

  // The catalogue the lookups use: the shared one the host was built with, else its own rows.
  const YOwnedPointerArray<YModuleCatalogEntry>& GetCatalog() const {
    return SharedCatalog != nullptr ? SharedCatalog->Catalog : Catalog;
  }
  const YStringMap& GetModuleAliases() const {
    return SharedCatalog != nullptr ? SharedCatalog->ModuleAliases : ModuleAliases;
  }
  const YStringMap& GetMultibandAliases() const {
    return SharedCatalog != nullptr ? SharedCatalog->MultibandAliases : MultibandAliases;
  }

  // Rows and aliases of the host's own, for a host built without the shared catalogue.
  YOwnedPointerArray<YModuleCatalogEntry> Catalog;
  YStringMap ModuleAliases;
  YStringMap MultibandAliases;
  // Null for a host with rows of its own; else held as long as any of its modules names a row.
  std::shared_ptr<const YModuleCatalogData> SharedCatalog;
  // Raised by every routing rebuild; state records compare it without the locks.
  std::atomic<int32_t> RoutingVersion{0};

 private:
  template <typename Call>
  void ForwardStateHook(void* state, Call&& call);
};

// The smallest state record, and the one the chain builds for a module that builds none.
class YModuleState {
 public:
  explicit YModuleState(YAudioPlugin* module) : Module(module) {}
  virtual ~YModuleState() = default;
  YModuleState(const YModuleState&) = delete;
  YModuleState& operator=(const YModuleState&) = delete;
  virtual void Refresh() {}

  YAudioPlugin* Module;
  uint8_t Accepted = 0;
};

// The chain's state record: the module part, then one sub-record per processor, placed
// after the offset array in the same memory.
class YChainState : public YModuleState {
 public:
  YChainState(YAudioPlugin* host, int32_t version, int32_t* offsets)
      : YModuleState(host), RoutingVersion(version), Offsets(offsets) {}
  // Destroys the sub-records in place, in offset order; the memory stays the caller's.
  ~YChainState() override;
  void Refresh() override;
  YModuleState* SubRecord(int32_t index) {
    return reinterpret_cast<YModuleState*>(reinterpret_cast<char*>(Offsets) + Offsets[index]);
  }

  int32_t RoutingVersion;
  // The sub-records actually built, so that a record whose building stopped early destroys
  // only those.
  int32_t ProcessorCount = 0;
  int32_t* Offsets;
  YRowBufferTable* RowBuffers = nullptr;
};

// The record a modular host builds; it owns the row buffers its processing made.
class YModularChainState : public YChainState {
 public:
  using YChainState::YChainState;
  ~YModularChainState() override;
};

// The per-block record handed to every routing node.
struct YRoutingBlock {
  YAudioPluginModular* Host = nullptr;
  float** Inputs = nullptr;
  float** Outputs = nullptr;
  int32_t SampleCount = 0;
  int32_t ChannelCount = 0;
  int32_t Stride = 0;
  // Entries of Inputs and Outputs (buses times Stride), for the bounds of the indexes.
  int32_t InputSlots = 0;
  int32_t OutputSlots = 0;
  // Only when a state record brings its own row buffers.
  YRowBufferTable* RowBuffers = nullptr;
  // The host's count of the host buffers its chunks were handed (see hostBinding_): a node
  // that bound its host slots at this count finds them bound still. 0: not known, every node
  // binds.
  uint64_t Binding = 0;
  // The host's count of the arrangements of those buffers: a count that stays while only one
  // offset is added to every buffer (the sub-blocks of a longer block, each a cell further
  // on), under which equal pointers stay equal and different ones different. 0: not known.
  uint64_t Arrangement = 0;
};

// One row channel's delay. A rebuild that changes the delay while blocks run (a mode switch
// into a chain of other latency) makes a new line from the old one's history: it goes on at
// the old delay until the new one has history enough, then crossfades to it, so the row
// neither drops out nor steps. The ring is made off the audio thread and never grows.
class YCompensationLine {
 public:
  // A line that starts from silence at this length.
  explicit YCompensationLine(int32_t length);
  // A line of this length for a row that carried its signal undelayed until now: it passes
  // it on so until the ring is full, then crossfades; fadeStep is the weight's step.
  YCompensationLine(int32_t length, double fadeStep);
  // A line of this length that takes over from `from`.
  YCompensationLine(const YCompensationLine& from, int32_t length, double fadeStep);
  // A line whose ring has room to take over from `from` at this length later, made off the
  // audio thread: a switch made ready ahead retimes its rows at the block where it lands.
  static YCompensationLine* MakeRoomToTakeOver(const YCompensationLine& from, int32_t length);
  // The same take-over in place, with no allocation; false (and nothing changed) when the
  // ring has not room for what `from` holds now.
  bool CanTakeOver(const YCompensationLine& from, int32_t length) const;
  void TakeOver(const YCompensationLine& from, int32_t length, double fadeStep);
  YCompensationLine(const YCompensationLine&) = delete;
  YCompensationLine& operator=(const YCompensationLine&) = delete;

  void ProcessInPlace(float* buffer, int32_t count);
  // The same delay of `input` into `output` (distinct buffers; the input is left as it was):
  // a settled line moves each sample once into the ring and once out of it.
  void ProcessInto(const float* input, float* output, int32_t count);
  int32_t GetDelay() const { return delay; }
  // Empties the ring and ends a crossfade in progress at the current delay.
  void Silence();
  // Back to what a line of its delay made for a routing set aside is (the constructor with a
  // fade step): silence, passing its row on undelayed until the ring is full, then the
  // crossfade. No allocation: the ring keeps its storage.
  void StartAsMadeAside(double fadeStep);

 private:
  // The rest of a block once the crossfade is over, now being the delay's read position.
  void DelaySteadily(float* buffer, int32_t count, int32_t now);
  // The read position of the current delay.
  int32_t ReadPosition() const;
  // The ring a take-over of `from` at this length needs, and the delay it goes on at.
  static int32_t TakenDelay(const YCompensationLine& from);
  static int32_t RingToTakeOver(const YCompensationLine& from, int32_t length);

  // The ring holds the latest input, the newest at position - 1.
  YFloatArray ring;
  int32_t position = 0;
  int32_t delay = 0;
  int32_t previousDelay = 0;
  // Samples still at the previous delay, then the weight of the new delay rising by step.
  int32_t hold = 0;
  double weight = 1.0;
  double step = 1.0;
  // How many of the latest samples the ring holds are known to be +0 (at most its size; 0
  // when unsure): a left-out path's rows are silence block after block, and a ring of
  // silence delaying silence has nothing to move.
  int32_t silentRun = 0;
};

// The row delays after a column whose modules have latency.
class YLatencyCompensation {
 public:
  void Apply(const YRoutingBlock& block);

  int32_t ChannelCount = 0;
  YIntArray Delays;
  // Row l channel j at l * ChannelCount + j; each line already holds its delay.
  YOwnedPointerArray<YCompensationLine> DelayLines;
  YArray<float*, 0> RowPointers;
  YIntArray InputBuses;
  YIntArray RowBases;
  YIntArray Sides;
  // Only in a routing retimed ahead (a nested row's switch to a chain of other latency): what
  // each line does with the playing routing's line of the same column and index when the
  // audio thread takes the routing over.
  static constexpr uint8_t kLineAsMade = 0;
  static constexpr uint8_t kLineMoved = 1;
  static constexpr uint8_t kLineTakesOver = 2;
  YArray<uint8_t, 0> Plans;
};

struct YRoutingNode;

// A later node's input that reads what a node wrote, the writer's output it reads, and the
// samples by which the column delays after the writer hold the signal back on its way there.
struct YRoutingReader {
  YRoutingNode* Node = nullptr;
  int32_t Input = 0;
  int32_t Delay = 0;
  int32_t Output = 0;
};

// One routed processor of the processing order. The routing rebuild fills its lists.
struct YRoutingNode {
  YAudioPluginModular* Host = nullptr;
  // The processor slot (a YAudioPluginModular::Processor); not owned.
  YAudioPluginWithFX::Effect* Processor = nullptr;
  YArray<float*, 0> InputPointers;
  YArray<float*, 0> OutputPointers;
  YIntArray InputRowBases;
  YIntArray InputSides;
  YIntArray OutputRowBases;
  YIntArray OutputSides;
  YIntArray InputSources;
  YIntArray OutputTargets;
  std::unique_ptr<YLatencyCompensation> LatencyCompensation;
  // The grid column, so that a rebuild can keep the delay lines of an unchanged column.
  int32_t Column = 0;
  // The buses whose slots read a host input (bit i: InputSources[i * BoundStride] >= 0) or
  // write a host output (OutputBuses, the same of OutputTargets), made by the rebuild at the
  // stride BoundStride (0: a bus past the masks is bound, or the stride does not fit): a block
  // of two channels or more at that stride fills only those buses' pointers. These and the
  // marks beside them sit in gaps of the node: every routing made ready for a mode holds its
  // own nodes.
  uint32_t InputBuses = 0;
  // Every input of a later node that reads this node's outputs, and whether they also reach
  // the host's outputs or an analyzer directly: a node that only feeds inputs nobody hears is
  // left out of the block (Unheard, decided at the start of each block).
  YArray<YRoutingReader, 0> Readers;
  bool Heard = false;
  bool Unheard = false;
  // Whether any slot reads a host input or writes a host output: a node with neither has no
  // pointer to fill in a block of one channel or at another stride either.
  bool HostInputs = false;
  bool HostOutputs = false;
  uint32_t OutputBuses = 0;
  // The same per output (bit o for output o; an output past 63 always counts as heard): the
  // outputs that reach the host's outputs or an analyzer directly, and, for a node that runs,
  // the read outputs whose readers all take nothing of them in the coming block, which its
  // module may leave out (YAudioPluginBase::unheardOutputs).
  uint64_t HeardOutputs = 0;
  uint64_t UnheardOutputs = 0;
  // Whether the module leaves out single outputs (YAudioPluginBase::leavesOutUnheardOutputs):
  // only then are the readers of each output asked.
  bool PerOutput = false;
  int16_t BoundStride = 0;
  // Whether no other node and no column's latency lines write the buffers that a block left
  // out clears (made by the rebuild); then the host's block in which this node was last left
  // out and the samples of them silent since: a node left out again in the very next block
  // finds them silent still.
  bool OwnsOutputs = false;
  int64_t SilentBlock = -1;
  int32_t SilentSamples = 0;
  // A module without latency and tail keeps nothing of past input: left out, it needs no
  // restart, and it comes back at once.
  bool Stateless = false;
  // Where the inputs of a node that may be left out rise from silence when it comes back:
  // rowLength_ samples for each routed input channel, made by the rebuild.
  YFloatArray ReturnInputs;
  // The block's Binding and routed slots the host slots were last pointed at with.
  uint64_t BoundBinding = 0;
  // The block's Arrangement at that binding.
  uint64_t BoundArrangement = 0;
  int32_t BoundInputs = -1;
  int32_t BoundOutputs = -1;
};

// After the nodes have run, the row buffer (Row, Side) is added to output bus OutputRow mod O.
struct YOutputMix {
  int32_t Row = 0;
  int32_t Side = 0;
  int32_t OutputRow = 0;
};


// The plug-in's own latency lines (YAudioPlugin::SetupLatencyBuffers) made for another
// latency off the audio thread, so that the block in which a switch made ready ahead changes
// the chain's latency takes them over without allocating or waiting; a line that replaces a
// playing one takes its history then, as SetupLatencyBuffers would have changed it.
struct YLatencyLines {
  static constexpr int32_t kSets = 4;
  int32_t own = 0;
  int32_t total = 0;
  // Each set's new lines (bypass, unprocessed, audition, dry), and what the playing set was
  // when they were made: a set-up since leaves them unusable.
  YOwnedPointerArray<YDelayBuffer> lines[kSets];
  YDelayBuffer** playingData[kSets] = {};
  int32_t playingCount[kSets] = {};
  YIntArray playingLengths[kSets];
  YIntArray playingRequests[kSets];
};

class YAudioPluginModular : public YAudioPluginModularBase {
 public:
  class Processor;
  static constexpr int32_t kDefaultRowCount = 6;
  static constexpr int32_t kColumnCount = 16;
  // Masks have one bit per row.
  static constexpr int32_t kMaximumRowCount = 64;

  // The plain host, without a catalogue.
  explicit YAudioPluginModular(const YPluginCreationContext& context);
  // With its catalogue; nestedFactorySet chooses the factories of the nested-host rows.
  YAudioPluginModular(const YPluginCreationContext& context, bool nestedFactorySet);
  ~YAudioPluginModular() override;

  // Places a new processor of the catalogue row at the cell (the old one there is deleted),
  // under the root's locks. Throws what the module's construction throws; the cell is then
  // empty. A cell outside the grid throws.
  Processor* CreateProcessor(int32_t row, int32_t column, const YModuleCatalogEntry* entry);
  // Rebuilds the routing under the root's processing and data locks; a changed latency is
  // reported. Throws "Could not acquire lock." when a lock cannot be had.
  void UpdateRouting();
  // The routing rebuild (yrouting.cpp): the grid into routing nodes, output mixes and
  // latency compensation, under the root's processing and data locks. With notify the routed
  // modules and the host are set up afterwards. A rebuild that fails leaves the pass-through
  // state and passes the exception on.
  virtual void RebuildRouting(bool notify);
  // The first effect whose FullName equals id (case and accents folded); throws "Module
  // with id {0} has not been found." when none does.
  Effect* FindModuleById(const YString& id);
  // Deletes the routing, every effect, and empties every cell; the grid keeps its size.
  void ClearProcessors();
  // Drops every routing node: the chain runs as pass-through until the next rebuild. Runs
  // before any processor goes, so that no node outlives the processor it points at.
  void ReleaseRouting();
  // The processor at a cell, or null (also outside the grid).
  Processor* GetCell(int32_t row, int32_t column) const;
  // The masks and buses that the next routing rebuild gives every switched-on processor of
  // the grid, given now (a chain set up ahead sets its modules up with them from its first
  // round).
  void UpdateSwitchedOnMasks();
  void OnProcessorEnabledChanged(YEventArgs* args);

 private:
  // The routing's answer to a change of the processors' Enabled marks (the drain's handler,
  // and the drive's return to a switch it left to the blocks).
  void RouteEnabledChange(bool madeOnAudioThread);
  // Whether a switch the audio thread made is left to the blocks: a row of modes in real
  // time, whose blocks have not found that they cannot take it.
  bool IsSwitchLeftToBlocks();

 public:
  // Appends a load message (two line feeds between messages); the first one sets the caption.
  void AddLoadMessage(const YString& message, const YString& caption);
  // One "Output" element's switch: stored only when off, loaded as on when absent.
  static void StoreOutputEnabled(uint8_t& flag, YArchive& archive);

  // Both buffers of the used channels of every row lengthened to length samples (new
  // samples 0, longer ones kept); the entries beyond up to slotsPerRow freed.
  static void ResizeRowBuffers(YRowBufferTable& table, int32_t rows, int32_t usedChannels,
                               int32_t slotsPerRow, int32_t length);

  // ---- overrides ----

  void Deinitialize() override;
  void Setup_Locked() override;
  // Read whole: the event drive sets it after a switch the audio thread made.
  int32_t GetLatency() override { return std::atomic_ref<int32_t>(ChainLatency).load(std::memory_order_relaxed); }
  void CreateParameters() override;
  int32_t GetProcessorCount() override { return RoutingNodes.count; }
  Effect* GetProcessor(int32_t index) override;
  // The routed processor's MIDI filter: its channel, its note range, its module not bypassed.
  bool AcceptsMIDIEvent(int32_t index, const YMIDINoteEvent& event) override;
  // Runs the routing nodes (yroutingprocess.cpp).
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t sampleCount) override;
  // The outputs of measuredNode_, while the node after it runs.
  bool ClippedInputPeak(const float* left, const float* right, int32_t n, float& peak) const override;
  void ProcessUpdate() override;
  // The latency re-check's preparation: the routing measured again when the processing lock
  // can be had at once; false to try later.
  bool CanRecheckLatency() override;
  bool IsLatencySettled() override { return IsRoutingCurrent() && YAudioPlugin::IsLatencySettled(); }
  bool IsLatencySettledByBlocks() override;
  bool HasSwitchToLand() override;
  // The routed modules' locks over the sub-blocks of one block (yroutingprocess.cpp).
  void HoldForSubBlocks() override;
  void ReleaseAfterSubBlocks() override;

 private:
  // Whether the routing still matches the enabled processors and their latencies.
  bool IsRoutingCurrent();

 public:
  // The chain in the settings tree, then the core's transfer (ychainstate.cpp).
  void Store(YArchive& archive) override;
  // The modules' set-ups after a load, with no chain set up aside meanwhile.
  void AfterLoad() override;

 private:
  // Runs after a chain load, before the core's transfer: subclasses re-resolve what they
  // keep of the chain (parameters, modules by id). Nothing here.
  virtual void AfterChainLoad() {}

 public:
  int32_t ConstructState(void* memory) override;
  int32_t ProcessBlock(void* argument, void* state, float** inputs, float** outputs,
                       int32_t sampleCount, bool ownBuffers) override;
  void PassStateArgument(void* argument) override;

  // Samples over which the output glides from the old routing's last value after a change.
  static constexpr int32_t kDeclickLength = 256;
  // A switch from one set of enabled processors to another that shares none of them (a mode
  // chosen in a row of modes) crossfades the two routings as the bypass does: linearly, by
  // this many steps per second (50 ms). The incoming routing's latency passes first, with the
  // outgoing one alone, so that the fade never meets the silence of a chain still filling.
  static constexpr double kSwitchFadePerSecond = 20.0;
  // Whether a crossfade of routings is under way (tests).
  bool IsSwitchFading() const { return !fading.nodes.IsEmpty() && fadeWeight < 1.0; }
  // The switch's crossfade on one channel: `hold` samples of `from` alone, then the weight of
  // `out` against `from` rising from `weight` by `step` a sample. Returns the weight reached.
  // The two are separate buffers, or the same one.
  static double Crossfade(float* out, const float* from, int32_t n, int32_t hold, double weight, double step);

 private:
  // The crossfade's step a sample at the host's rate.
  double SwitchFadeStep() const { return SampleRate > 0 ? kSwitchFadePerSecond / SampleRate : 1.0; }

 public:
  // Off: every routed module runs in every block, heard or not (tests compare the two).
  bool SkipUnheardModules = true;
  // Every routed module, the delay lines and the row buffers back to silence.
  void RestartFromSilence() override;
  // Every module its routing and its fade reach restarts cleanly.
  bool RestartIsRealTimeSafe() const override;
  // Besides the lines of its own and of every module: the rows' compensation lines, and the
  // glide from the last output, which the set-up's new routing would start from.
  void ForgetLastRender() override;

 private:
  // The rows' compensation lines of the routing and the one fading out, and the glide from
  // the last output, back to silence: what both of the above forget of the routing.
  void SilenceRoutingPast();
  // Off the audio thread (the event drive, after the audio thread asked through the post
  // queue): the modules that nobody hears and that their block did not restart (a restart
  // that may allocate, or locks that a set-up held) restart from silence, so that their
  // return needs no such restart on the audio thread.
  void OnRestartRequest(YEventArgs* args);
  YValueEvent restartRequest_;

 public:

  int32_t ChainLatency = 0;

  // ---- modes made ready ahead (a host whose processors are a row of modes, one on) ----

  // Off the audio thread (the event drive beside the blocks, an offline render between
  // blocks): one chain of this host or of a nested one set up and routed aside, so that a
  // later block that finds that processor alone switched on takes the routing over itself.
  // True while chains are left to prepare.
  bool PrepareNextMode();
  // Whether a routing is ready for the processor (tests).
  bool IsModePrepared(const Processor* processor) const;

 private:
  // The event drive's part of a switch the audio thread made: the processors' routed marks,
  // the new latency reported, the outgoing routing deleted once it is done with. True when a
  // switch had landed.
  bool SettleLandedSwitch();

 public:
  // The same for this host and every nested one.
  bool SettleLandedSwitches();

  // Whether this thread is setting a chain up ahead: the set-up leaves what it shares with
  // the playing chains (the analyzer taps of the settings record) alone, and a module that
  // the chain's first round left ready as it is.
  static bool IsSettingUpAhead();

  // A module's latency change, passed up as every nested plug-in's is, unless its chain is
  // being set up ahead: that chain does not play, and its latency comes with its routing when
  // a switch lands. Passed up, it would send the root's drive to re-check the latency under
  // the processing lock, and a real-time block that met the lock would pass through dry.
  void RelayModuleLatency(YPluginEventArgs* args);
  // Raised whenever preparation work may have appeared (a set-up, a switch, a fade that
  // ended), so that the drive takes the settings locks only when there is work.
  static std::atomic<uint32_t> preparationRequests;

 private:
  // Set while the latency re-check rebuilds the routing between blocks: rows whose delay
  // changes keep their history and crossfade to the new delay.
  bool latencyRecheck_ = false;
  // Set by a re-check that only changed row delays, each of which crossfades: the next block
  // takes the new routing without the glide from the old output.
  bool retimedOnly_ = false;
  // Set by a rebuild that dropped the delays of a column that had some.
  bool linesDropped_ = false;

 public:
  int32_t ColumnCount = kColumnCount;
  YOwnedPointerArray<YRoutingNode> RoutingNodes;
  YArray<YOutputMix, 0> OutputMixes;
  YArray<uint8_t, 6> DirectInputRows;
  uint8_t ClearOutputBeforeMix = 0;

 private:
  // Output buses that a node or the direct input copy writes (bit b = bus b); the others are
  // cleared before the nodes run, so that no output keeps what the host left in it.
  uint64_t directOutputBuses_ = 1;

 public:
  uint64_t LiveRows[kColumnCount + 1] = {};
  uint64_t StolenRows[kColumnCount + 1] = {};
  uint64_t WrittenRows[kColumnCount + 1] = {};
  std::atomic<int32_t> RebuildBusy{0};

 private:
  uint8_t routingOptionA_ = 0;
  uint8_t routingOptionB_ = 1;

 public:
  YRowBufferTable RowBuffers;

 private:
  // Slots per row of RowBuffers and samples per buffer, as the set-up sized them.
  int32_t rowSlots_ = 0;
  int32_t rowLength_ = 0;
  // Raised whenever the set-up may have moved the row buffers.
  uint64_t rowBufferGeneration_ = 0;
  // Copies of host inputs that share their buffer with an output; rowLength_ samples each.
  YFloatArray inputCopies_;
  // The second channel of a mono host's stereo module that writes straight to the output,
  // and the silence an input without a source reads; both rowLength_ samples.
  YFloatArray scratchBuffer_;
  YFloatArray silentBuffer_;
  // The node of the chunk run last, while its outputs are still as its module's clip measured
  // them (null otherwise): a module that reads exactly those buffers meters its inputs with
  // that peak instead of measuring them again. Audio thread.
  const YRoutingNode* measuredNode_ = nullptr;
  // The samples of the chunk whose nodes are running, which measuredNode_'s clip covered.
  int32_t measuredSampleCount_ = 0;
  // The blocks (chunks of a longer block) the routings have run, and whether an outgoing
  // routing runs beside the current one in this one, writing the same row buffers: every node
  // left out clears its outputs then. Audio thread.
  int64_t routingBlocks_ = 0;
  bool rowsShared_ = false;
  // The host buffers the last chunk was handed, and which of its input slots share a buffer
  // with an output: a host hands the same buffers block after block, and then neither the
  // search for shared inputs nor any node's binding of its host slots changes anything.
  // count rises whenever they differ. Audio thread.
  static constexpr int32_t kBindingSlots = 16;
  struct HostBinding {
    uint64_t count = 0;
    // Raised with count, but not for buffers that differ from the last ones by one offset.
    uint64_t arrangement = 0;
    // The slots, channels and stride packed; 0 while nothing is remembered.
    uint64_t shape = 0;
    uint64_t shared = 0;
    float* inputs[kBindingSlots] = {};
    float* outputs[kBindingSlots] = {};
  };
  HostBinding hostBinding_;
  // The processing and data locks of routed modules that HoldForSubBlocks took, in the order
  // taken, until ReleaseAfterSubBlocks gives them back. Audio thread.
  static constexpr int32_t kHeldLocks = 32;
  YLockable* heldLocks_[kHeldLocks] = {};
  int32_t heldLockCount_ = 0;

 public:
  // Shared by the processors' note-off triggers, by note number.
  float NoteOnVelocities[128] = {};
  uint64_t NoteOnTimes[128] = {};

 private:
  // "Plugin" elements of a loaded chain whose module this build cannot make, kept so that a
  // store writes them back unchanged while their cells stay empty.
  YOwnedPointerArray<YXmlItem> unresolvedPlugins_;

 public:
  struct GridRow {
    YArray<Processor*, 16> cells;
  };
  YOwnedPointerArray<GridRow> ProcessorGrid;
  YArray<uint8_t, 6> OutputEnabled;
  YStringArray InputNames;

 private:
  // A routing made ready for one processor of a row of modes: what the playing routing
  // holds, built aside, and the row buffers' generation its nodes point into.
  struct PreparedRouting {
    Processor* processor = nullptr;
    YOwnedPointerArray<YRoutingNode> nodes;
    YArray<YOutputMix, 0> mixes;
    YArray<uint8_t, 6> directInputRows;
    uint8_t clearBeforeMix = 0;
    uint64_t directOutputs = 0;
    int32_t latency = 0;
    uint64_t generation = 0;
    uint64_t live[kColumnCount + 1] = {};
    uint64_t stolen[kColumnCount + 1] = {};
    uint64_t written[kColumnCount + 1] = {};
  };
  // Where one build puts what it makes: the playing routing's members, or a prepared one.
  struct RoutingTarget {
    YOwnedPointerArray<YRoutingNode>& nodes;
    YArray<YOutputMix, 0>& mixes;
    YArray<uint8_t, 6>& directInputRows;
    uint8_t& clearBeforeMix;
    uint64_t& directOutputs;
    int32_t& latency;
    uint64_t* live;
    uint64_t* stolen;
    uint64_t* written;
    // Null for the playing routing; else the one processor the prepared routing plays.
    Processor* only;
    // A routing retimed ahead: the playing one's processors, with this one's latency
    // replaced, its lines planned against the playing lines; the processors are left alone.
    const Processor* retimed = nullptr;
    int32_t retimedLatency = 0;
    bool* dropped = nullptr;
  };
  // The playing routing as it would be once a nested row's switch has changed one
  // processor's latency: made ahead for each latency its chains have, taken by the audio
  // thread at the end of the block in which the switch lands, so that the row delays, the
  // chain's latency and (at the root) the plug-in's own latency lines change at a fixed
  // block, as the drive's re-check would have changed them at whatever block it came round.
  struct RetimedRouting {
    const Processor* processor = nullptr;
    int32_t processorLatency = 0;
    int32_t version = 0;
    bool dropped = false;
    PreparedRouting routing;
    // The root's own latency lines for the new latency; null elsewhere or where unchanged.
    std::unique_ptr<YLatencyLines> lines;
  };
  static constexpr int32_t kRetimedSlots = 16;
  std::atomic<RetimedRouting*> retimedSlots[kRetimedSlots]{};
  // What the last take-over replaced and could not keep as a routing retimed back, for the
  // drive to delete; a take-over waits for it.
  std::atomic<RetimedRouting*> spentRetimed{nullptr};
  // Set by a nested row whose switch changed its latency (on the audio thread, or by a
  // drain that switched as a block would); the end of the next block takes it. A re-check
  // meanwhile counts the processor as routed at that latency.
  std::atomic<const Processor*> retimeProcessor{nullptr};
  std::atomic<int32_t> retimeLatency{0};
  // A nested row's switch changed its latency: the drive reports it.
  std::atomic<bool> latencyLanded{false};
  // At the root, what the last retimed routing the audio thread took left: the routing's
  // version plus one above, the plug-in's total latency below; 0 for none. A rebuild since
  // moves the version on, and the drive re-checks as before.
  std::atomic<uint64_t> settledByBlocks{0};
  // Who reads or changes the playing routing beside the other: the drive while it makes a
  // retimed routing ready from it, the audio thread while it takes one. Only ever tried.
  static constexpr uint8_t kRetimeOpen = 0;
  static constexpr uint8_t kRetimePreparing = 1;
  static constexpr uint8_t kRetimeTaking = 2;
  std::atomic<uint8_t> retimeGate{kRetimeOpen};
  // Off the audio thread, with the blocks held off: one retimed routing made, for a nested
  // row's chain whose latency differs from its playing one. True while some are left.
  bool PrepareNextRetimedRouting();
  void DiscardRetimedRoutings();
  // On the audio thread, at the end of a block: the retimed routing a nested switch asked
  // for taken over. No allocation, no lock.
  void TakeRetimedRouting();
  bool TakeRetimedRouting(const Processor* p, int32_t latency);
  // On the audio thread, after a take-over: a record made the routing retimed for this latency
  // of its processor in the routing's new version, its lines planned against the playing ones,
  // where that needs no allocation; the root's own lines too, when the take-over changed them.
  // The replaced record holds the routing that played until now (own and total are the
  // latencies it had); another one was made ready beside that routing. False (a replaced one
  // goes to the drive, another stays at the old version) when it cannot be.
  bool ReplanRetimedRouting(RetimedRouting& record, bool replaced, int32_t latency, int32_t version, bool linesTaken,
                            int32_t own, int32_t total);
  // On the audio thread: a switch of this (nested) row changed its latency.
  void AskParentToRetime(int32_t latency);
  // The latencies of this row's chains made ready, each once (at most `most`).
  int32_t PreparedLatencies(int32_t* latencies, int32_t most);
  // Off the audio thread, blocks held off: the lines SetupLatencyBuffers would make for this
  // own latency, made aside; null when the oversampler they need is not made.
  std::unique_ptr<YLatencyLines> PrepareLatencyLines(int32_t own);
  // On the audio thread: the lines taken over and the total latency taken; the replaced
  // lines go back into `lines`. False (nothing changed) when a set-up has changed the lines
  // since they were made, or a line has not the room.
  bool TakeLatencyLines(YLatencyLines& lines);
  void BuildRouting(bool notify);
  void BuildRouting(bool notify, const RoutingTarget& target);
  // Whether this host switches among its processors as a row of modes: at most one on, and
  // few enough for the masks below.
  bool SwitchesModes() const;
  // Under the processing lock: the prepared routings dropped (what they point at may have
  // changed), the slots sized to the processors and the room a switch moves nodes into made.
  // Without review the host stops switching modes until the next rebuild.
  void DiscardPreparedRoutings(bool review);
  // On the audio thread, before a block: the prepared routing taken over when the processors
  // switched on are one that has one. No allocation, no lock. A block that cannot take a
  // switch marks it as refused, for the drive to route.
  void TakePreparedRouting(bool byBlock);
  // The same for a host whose block is left out (unheard), and for the hosts nested in it.
  void TakeSwitchesUnheard();
  static constexpr int32_t kMaximumModes = 64;
  // Slot per processor (Effects index): the drive publishes, the audio thread takes. Made
  // once, at the first set-up of a host that switches modes, and kept for its life.
  std::unique_ptr<std::atomic<PreparedRouting*>[]> preparedStorage;
  std::atomic<std::atomic<PreparedRouting*>*> prepared{nullptr};
  // Beside each slot: the record a switch emptied, which describes the routing it plays (as
  // does the one made for the rebuilt routing of the playing mode): it takes that routing's
  // nodes back when its fade ends, or the drive deletes it before it prepares the mode anew.
  std::unique_ptr<std::atomic<PreparedRouting*>[]> spentStorage;
  // Whether the last rebuild found this host switching modes (read by the drive).
  std::atomic<bool> modeRow{false};
  // Bit per processor: the Enabled marks the playing routing was made for, and the
  // processors that have a node in it. The audio thread and the builds under the
  // processing lock write them.
  std::atomic<uint64_t> playingModes{0};
  std::atomic<uint64_t> routedModes{0};
  // The Enabled marks the last block read, and what they were read under: the switches' moves
  // (yswitchmoves) and the processor list, which changes only under the processing lock, with
  // a new processor's switch bound (a move) or the count changed. A block that finds all three
  // as they were takes the marks without reading the switches again. Written under the
  // processing lock (the audio thread's block, the drive's switch).
  uint64_t enabledModes = 0;
  uint32_t enabledMoves = 0;
  int32_t enabledCount = -1;
  const void* enabledList = nullptr;
  // Processors the drive must not set up ahead: in the playing or the outgoing routing.
  std::atomic<uint64_t> busyModes{0};
  // The last switch the audio thread made, for the drive to settle: its processor's index + 1
  // in the low half, the new latency in the high half.
  std::atomic<int64_t> landedSwitch{0};
  // Set when the drive left a switch the audio thread made to the blocks; the drive comes
  // back to it (SettleLandedSwitches) and routes it once a block refused it.
  std::atomic<bool> switchLeftToBlock{false};
  // The Enabled marks of the last switch a block found it cannot take (a state it cannot
  // fade from, a routing made for other buffers): the drive's rebuild takes that one.
  std::atomic<uint64_t> refusedModes{0};
  // Processors whose chain failed to set up ahead, until the next rebuild.
  uint64_t unpreparable = 0;
  // The routing faded out, which the audio thread hands the drive to delete; set while the
  // drive has not collected it.
  YOwnedPointerArray<YRoutingNode> retiredNodes;
  std::atomic<bool> retiredPending{false};
  // Held by the drive while it prepares a chain, and by the set-up and the rebuilds, which
  // move the row buffers and the processors it builds from. The audio thread never takes it.
  std::recursive_mutex preparation;
  // The processors in the outgoing routing.
  uint64_t FadingModes() const;
  // On the audio thread: a finished fade's routing handed to the drive.
  void RetireFinishedFade();
  // On the audio thread: the outgoing routing made its mode's ready routing again, as the
  // drive's preparation would make it anew, when nothing it was built against has changed
  // since (the round of preparation, the row buffers) and the record beside the slot has
  // room for it. No allocation, no lock. False (nothing changed) otherwise: the drive
  // collects it and prepares the mode again, as before.
  bool ReturnFadeToSlot();
  // On the audio thread: a switch back to the mode whose routing still fades out. That routing
  // plays again and the one that was fading in fades out, the crossfade turned round where it
  // stands, so that no sample jumps and the returning chain's modules go on as they were (they
  // never stopped playing). No allocation, no lock. False (nothing changed) when it cannot be:
  // a chain of other latency whose routing above is no longer kept retimed back, a routing
  // made for other row buffers or in an earlier round; the switch then takes the path it took
  // before.
  bool ReverseSwitchFade(int32_t index, uint64_t modes);
  // Whether the host above holds the routing it played before this row's last switch, kept
  // as the one retimed back for this latency, and nothing stands in the way of taking it.
  bool CanRetimeBack(int32_t latency) const;
  // On the audio thread, as a switch moves the playing routing into the fade: the record
  // beside the outgoing mode's slot takes the routing's description, so that the routing may
  // go back into the slot at the fade's end.
  void DescribeOutgoingRouting(uint64_t outgoing);
  // Off the audio thread, as a discard begins a round: the record beside the playing mode's
  // slot made to describe the playing routing.
  void DescribePlayingRouting();
  // Raised by every discard of the prepared routings (under the processing lock): a routing
  // made or playing before one was made from the chain as it was then. The round the playing
  // routing belongs to: the one in which it was taken from a slot, or built before the
  // discard that began the round.
  uint64_t preparationRound_ = 0;
  uint64_t playingRound_ = 0;
  // The drive's collection of what the audio thread retired.
  void CollectRetired();
  void SetPassThroughRouting();
  // The output's last samples of the block before, the version they came from and the glide
  // in progress; the set-up sizes them.
  YFloatArray lastOutputs;
  YFloatArray declickOffsets;
  int32_t processedVersion = -1;
  int32_t declickPosition = kDeclickLength;
  // What one block follows: the current routing, or the one a switch fades out.
  struct RoutingView {
    const YOwnedPointerArray<YRoutingNode>& nodes;
    const YArray<YOutputMix, 0>& mixes;
    bool direct;
    uint8_t clearBeforeMix;
    uint64_t directOutputs;
  };
  struct FadingRouting {
    YOwnedPointerArray<YRoutingNode> nodes;
    YArray<YOutputMix, 0> mixes;
    bool direct = false;
    uint8_t clearBeforeMix = 0;
    uint64_t directOutputs = 0;
    // The record beside its mode's slot that describes this routing (all but its nodes), when
    // the routing may go back into that slot once it is done with (see ReturnFadeToSlot):
    // null otherwise. The mode's index, and the round of preparation its nodes belong to.
    PreparedRouting* record = nullptr;
    int32_t index = -1;
    uint64_t round = 0;
  };
  // The routing being faded out, its output (one rowLength_ piece per output slot), how many
  // samples it still plays alone, the incoming routing's weight (1: no fade) and the row
  // buffers' generation its nodes point into.
  FadingRouting fading;
  YFloatArray fadeBuffer;
  int32_t fadeHold = 0;
  double fadeWeight = 1.0;
  uint64_t fadeGeneration = 0;
  // Set during the set-up that a switch with a fade runs.
  bool switchSetup = false;
  RoutingView CurrentRouting() const;
  // Moves the routing about to be replaced into the fade when the switch calls for one; true
  // when it did.
  // A plug-in that sleeps (or sits in one that does) runs no block: a switch fade or a row
  // crossfade would wait for the next sound and then play what was left long ago. Nothing
  // is heard meanwhile, so the new routing takes over at once.
  bool IsSleeping() const;
  bool BeginSwitchFade();
  void EndSwitchFade();
  void ProcessChunk(const RoutingView& routing, float** inputs, float** outputs, int32_t n, int32_t inputBuses);
  // Marks the nodes whose outputs only reach inputs that the coming block does not hear.
  void MarkUnheardNodes(const YOwnedPointerArray<YRoutingNode>& nodes) const;
  // The marks of a node whose module leaves out single outputs: the node's and its outputs'.
  void MarkUnheardOutputs(YRoutingNode& node) const;
  // The current routing, and during a switch the outgoing one beside it, crossfaded.
  void ProcessRoutings(float** inputs, float** outputs, int32_t n, int32_t inputBuses);
  void Declick(float** outputs, int32_t n);
  // Adds every output mix from the row buffers of table.
  void AddOutputMixes(const YRowBufferTable& rows, float** outputs, int32_t n) const;
  void AddOutputMixes(const YArray<YOutputMix, 0>& mixes, const YRowBufferTable& rows, float** outputs,
                      int32_t n) const;
  void LoadChain(YArchive& archive);
};
