#pragma once
// One processor slot of the modular host: a module at a grid cell with its routing masks
// (bit r = grid row r), MIDI filter and trigger settings, up to 64 bank snapshots of the
// module's settings that the host-visible "Bank" parameter switches between, an "Enabled"
// switch and the effect's meters.
#include <atomic>
#include <cstdint>

#include "control/ymidiprocessor.h"
#include "core/yarray.h"
#include "io/yxmlitem.h"
#include "modular/yaudiopluginmodular.h"
#include "modular/ybankparameter.h"

// What a MIDI processor asks before it hands a message on to a nested plug-in.
using YMIDIHook = YMIDIFilter;

class YAudioPluginModular::Processor : public YAudioPluginWithFX::Effect, public YMIDIHook {
 public:
  static constexpr int32_t kMaximumBanks = 64;
  using RowList = YArray<int32_t, 6, YArrayHeap::kAligned32>;
  using FlagList = YArray<uint8_t, 6, YArrayHeap::kAligned32>;

  // Makes the module through the row's factory and joins the host's effects.
  Processor(YAudioPluginModular* host, const YModuleCatalogEntry* entry, const YString& id);
  ~Processor() override;

  void RegisterMeters(YAudioPluginWithFX* target, const YString& prefix) override;
  bool IsActive() override { return Enabled.IsOn(); }

  // Off the audio thread, while the processor is switched off and not played: its module
  // set up as the switch that turns it on would set it up, so that the switch need not.
  void SetUpAhead();
  // The masks, the input list of a variable-input module and the output rows for the slot
  // placed on row.
  void UpdateMasks(int32_t row);
  // The Bank range follows BankCount, CurrentBank is clamped and Banks gets BankCount
  // snapshots; trim also deletes the snapshots beyond.
  void UpdateBanks(bool trim);
  // Loads the module from the snapshot of CurrentBank and re-applies the listed
  // multiparameters.
  void ApplyBank();
  // The plug-in whose multiparameters a bank switch re-applies, and which of them: the
  // walk BankUpdateLevel parents up, and the 1-based numbers of BankUpdateMP in range, as
  // 0-based indexes.
  YAudioPlugin* GetBankUpdateTarget(YIntegerList& indexes) const;
  // The two-way transfer of the slot's settings.
  void Store(YArchive& archive);
  void OnBankChanged(YEventArgs* args);

  // ---- while audio and MIDI run (yroutingprocess.cpp) ----

  // Runs the module of one routing node for one block, feeds the analyzer tap and applies
  // the latency compensation the node carries. meters: kInputMetersLive and kOutputMetersLive
  // for the slot's meters that do not rest in this block, as the chunk found them just before,
  // and kAudioThreadMarked when the chunk runs on a thread marked as the audio thread.
  static constexpr uint8_t kInputMetersLive = 1;
  static constexpr uint8_t kOutputMetersLive = 2;
  static constexpr uint8_t kAudioThreadMarked = 4;
  void Process(YRoutingNode& node, const YRoutingBlock& block, uint8_t meters);
  // The slots of a node that read host inputs or write host outputs pointed at them.
  void BindHostSlots(YRoutingNode& node, const YRoutingBlock& block, int32_t routedInputs, int32_t routedOutputs);
  // The block of a node nobody hears: its rows silent, the column's delays still run.
  void ProcessUnheard(YRoutingNode& node, const YRoutingBlock& block);
  // Whether a node left out until now may run in this block: its module restarted from
  // silence (by the block that left it out, or by the event drive) and its readers told to
  // wait for its latency. False while the event drive is restarting it.
  bool Return(YRoutingNode& node, const YRoutingBlock& block);
  // The slot's rare steps, out of line: its pointers set again for a new binding, the faded
  // inputs of a returning module (saved keeps the node's own pointers; false when the copies
  // do not fit), and the meters of a slot that someone reads.
  void BindSlots(YRoutingNode& node, const YRoutingBlock& block, int32_t routedInputs, int32_t routedOutputs);
  bool FadeReturningInputs(YRoutingNode& node, const YRoutingBlock& block, int32_t routedInputs, float** saved);
  void MeterInputs(float** inputs, int32_t n, int32_t ch);
  void MeterOutputs(float** outputs, int32_t n, int32_t ch);
  // The same on a state sub-record: 0, the module's result, 1 (nothing done) or 3 (failure).
  int32_t ProcessWithState(YRoutingNode& node, void* argument, YModuleState* state,
                           const YRoutingBlock& block, bool ownBuffers);
  // The triggers: note-on and note-off, a controller crossing the middle, the pedal.
  bool AcceptNote(YMIDINoteEvent& event) override;
  bool AcceptController(int32_t offset, double time, int32_t channel, int8_t controller,
                        double value) override;
  bool AcceptSustain(int32_t offset, double time, int32_t channel, bool down,
                     double value) override;

  bool IsVariableInput() const { return CatalogEntry->InputCount < 0; }
  bool IsVariableOutput() const { return CatalogEntry->OutputCount < 0; }

  YAudioPluginModular* ModularHost;
  // The module as a modular host of its own (a chain, a row of modes), or null: fixed with the
  // module, so that the event drive's walks down the hosts need not ask its type every round.
  YAudioPluginModular* const NestedHost;
  int32_t Latency = 0;
  // Set while the routing leaves the module out because nobody hears its output. When it
  // comes back it restarts from silence and fades in as a mode switch brings in a chain: its
  // output silent for ReturnHold samples (its latency), its input rising from silence by the
  // switch's ramp (ReturnWeight), so that what it makes of the input fades in with it and a
  // reverb does not ring the cut.
  bool Unheard = false;
  int32_t ReturnHold = 0;
  double ReturnWeight = 1.0;
  // The restart of an unheard module: kRestartNone while it runs, then wanted (the audio
  // thread left it out and asked the event drive for the restart), under way (on the drive,
  // or in a block), or done. A module whose restart is clean is not left to the drive: it
  // waits for the first host block after RestartAskedBlock (kRestartNextBlock), which runs
  // the restart where an offline render's drain runs it, before that block.
  static constexpr int32_t kRestartNone = 0;
  static constexpr int32_t kRestartWanted = 1;
  static constexpr int32_t kRestarting = 2;
  static constexpr int32_t kRestarted = 3;
  static constexpr int32_t kRestartNextBlock = 4;
  std::atomic<int32_t> RestartState{kRestartNone};
  uint64_t RestartAskedBlock = 0;
  // Blocks in which the module ran.
  int64_t ProcessedBlocks = 0;
  bool SustainState = false;
  bool ControllerState = false;
  const YModuleCatalogEntry* CatalogEntry;
  int32_t InputCount;
  int32_t RoutedInputCount;
  RowList InputIndex;
  FlagList InputSteal;
  uint64_t MaskIn = 0;
  int32_t OutputCount;
  int32_t RoutedOutputCount;
  RowList OutputIndex;
  int32_t FeedbackChannel = -1;
  double FeedbackGain = 1.0;
  uint64_t MaskInSteal = 0;
  uint64_t MaskOut = 0;
  bool Active = false;
  // The Enabled value the last routing rebuild took in: 1 on, 0 off, -1 not routed yet.
  int8_t RoutedEnabled = -1;
  bool Mute = false;
  bool DWB = false;
  bool EnableMIDIInput;
  int32_t MIDIChannel = 0;
  int32_t NoteMin = 0;
  int32_t NoteMax = 127;
  bool TNoteOn = true;
  bool TNoteOff = false;
  bool TSustainOn = false;
  bool TSustainOff = false;
  bool TCCOn = false;
  bool TCCOff = false;
  bool TVOOverride = false;
  int32_t TVOBy = 0;
  int32_t TCC = 66;
  double TProbability = 1.0;
  double TVOIncPerSec = -0.1;
  YString Notes;
  int32_t BankCount = 1;
  int32_t CurrentBank = 0;
  YBankParameter Bank;
  YOwnedPointerArray<YXmlItem> Banks;
  YString BankUpdateMP;
  int32_t BankUpdateLevel = 0;

 private:
  // A restart of kRestartNextBlock that a later host block has come to, run now; left to the
  // drive when the module's locks are held elsewhere.
  void RunDueRestart();
  // The host block the audio thread is in: the root's adapter counts them; a plug-in that no
  // adapter runs counts this host's routing blocks instead.
  uint64_t HostBlock() const;
  void StoreBanks(YArchive& archive);
  void StoreRouting(YArchive& archive);
  void StoreTriggers(YArchive& archive);
  int32_t GridRows() const;
  void PlayTriggerNote(int32_t offset, double time, int32_t channel, bool on);
};

