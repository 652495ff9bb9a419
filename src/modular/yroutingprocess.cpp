// The modular host's block processing: every routing node's module on the block in the order
// the rebuild made, the output mixes after them, the processor slots' analyzer taps, latency
// compensation and MIDI triggers. Per block only pointers are filled in and whole channel
// blocks copied, cleared and added; nothing here allocates, waits or touches a file.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "core/yexception.h"
#include "core/ylock.h"
#include "core/yrandom.h"
#include "core/yrealtime.h"
#include "core/ytimer.h"
#include "dsp/kernels/ykernels.h"
#include "modular/yaudiopluginmodular.h"
#include "modular/yprocessor.h"
#include "plugin/yaudioplugininterface.h"
#include "plugin/ycorenested.h"

namespace {

// Pointer lists of a chunk of a longer block live on the stack.
constexpr int32_t kMaximumChunkSlots = 64;

void Clear(float* channel, int32_t n) {
  if (channel != nullptr && n > 0) std::memset(channel, 0, static_cast<std::size_t>(n) * sizeof(float));
}

void Copy(const float* from, float* to, int32_t n) {
  if (from == nullptr) {
    Clear(to, n);
  } else if (to != nullptr && from != to && n > 0) {
    std::memmove(to, from, static_cast<std::size_t>(n) * sizeof(float));
  }
}

// The whole slots of `stride` channels that count channel pointers hold, at most `routed`:
// min(routed, count / stride) for stride >= 1, without the division where the routed slots fit,
// as they do on every block of a built routing.
inline int32_t RoutedSlots(int32_t routed, int32_t count, int32_t stride) {
  return static_cast<int64_t>(routed) * stride <= count ? routed : count / stride;
}

// Where a node's slot bound to host input or output entry `index` points in this block: a
// missing input reads silence, a missing output writes to scratch.
inline float* HostInput(const YRoutingBlock& block, int32_t index, float* silent) {
  if (block.Inputs == nullptr || index < 0 || index >= block.InputSlots) return silent;
  float* input = block.Inputs[index];
  return input != nullptr ? input : silent;
}

inline float* HostOutput(const YRoutingBlock& block, int32_t index, float* scratch) {
  if (index < 0 || index >= block.OutputSlots || block.Outputs[index] == nullptr) return scratch;
  return block.Outputs[index];
}

// Whether the slots hold the buffers of the remembered ones one offset further on: the offset
// of the first slot that held a buffer, every other buffer as far from its remembered one, and
// every missing one missing there too. Equal buffers then stay equal and different ones
// different.
bool MovedByOneOffset(float* const* inputs, float* const* rememberedInputs, int32_t inputSlots, float* const* outputs,
                      float* const* rememberedOutputs, int32_t outputSlots) {
  uintptr_t offset = 0;
  bool found = false;
  uintptr_t moved = 0;
  const auto compare = [&](const float* now, const float* before) {
    const uintptr_t is = reinterpret_cast<uintptr_t>(now);
    const uintptr_t was = reinterpret_cast<uintptr_t>(before);
    if (!found && was != 0) {
      found = true;
      offset = is - was;
    }
    moved |= was == 0 ? is : ((is - was) ^ offset) | static_cast<uintptr_t>(is == 0);
  };
  for (int32_t k = 0; k < inputSlots; ++k) compare(inputs[k], rememberedInputs[k]);
  for (int32_t o = 0; o < outputSlots; ++o) compare(outputs[o], rememberedOutputs[o]);
  return moved == 0;
}

// Whether a processor's block leaves its module's outputs as the module's clip measured them:
// the module runs, and nothing clears, holds or delays its outputs after it. Asked for every
// node of every block: inline, as the few loads it is.
__attribute__((always_inline)) inline bool LeavesClippedOutputs(const YAudioPluginModular::Processor& p, const YRoutingNode& node) {
  return p.Module != nullptr && !(p.DWB && p.Module->Bypass.IsOn()) && !p.Mute && p.ReturnHold <= 0 &&
         node.LatencyCompensation == nullptr;
}

// Whether the first ch inputs are the buffers the node run just before wrote, as its module's
// clip left them: their peak is that clip's.
bool ReadsMeasuredOutputs(const YRoutingNode* measured, float* const* inputs, int32_t ch) {
  if (measured == nullptr) return false;
  const YAudioPlugin* module = static_cast<const YAudioPluginModular::Processor*>(measured->Processor)->Module;
  if (module == nullptr || module->clippedPeakChannels != ch || measured->OutputPointers.count < ch) return false;
  for (int32_t j = 0; j < ch; ++j) {
    if (inputs[j] == nullptr || inputs[j] != measured->OutputPointers[j]) return false;
  }
  return true;
}

// Whether a later node's input takes nothing of what it reads in the coming block: its node is
// left out, muted, or gives the input a weight of 0.
bool TakesNothing(const YRoutingReader& reader) {
  if (reader.Node->Unheard) return true;
  const auto* p = static_cast<const YAudioPluginModular::Processor*>(reader.Node->Processor);
  return p->Module != nullptr && (p->Mute || p->Module->IsInputUnheard(reader.Input));
}

// Whether a module's restart may run in a block: asked under its processing and data locks,
// which are only tried (a module held elsewhere is being set up there), since a nested host's
// answer reads its routing. With restart, the restart runs under them too, as the drive runs
// it. False when the locks were held elsewhere or the restart is not clean.
bool RestartInBlock(YAudioPlugin* module, bool restart) {
  if (module == nullptr) return false;
  YTryLock processing(module->GetProcessingLock());
  if (!processing.IsHeld()) return false;
  YTryLock data(module->GetDataLock());
  if (!data.IsHeld() || !module->RestartIsRealTimeSafe()) return false;
  if (restart) GuardedRun("YAudioPluginModular::Processor::RunDueRestart", [&] { module->RestartFromSilence(); });
  return true;
}

// The rare steps of a slot's block are out of line: the block of every slot then keeps its
// registers for the module's own road instead of spilling them around the steps it skips.

// The first n samples of a slot's routed outputs silenced: a muted module's block, and what a
// restarted module gives before its latency has passed, which is not its signal.
[[gnu::noinline]] void ClearRoutedOutputs(float** outputs, int32_t n, int32_t ch, int32_t S, int32_t routedOutputs) {
  for (int32_t o = 0; o < routedOutputs; ++o) {
    for (int32_t j = 0; j < ch; ++j) Clear(outputs[o * S + j], n);
  }
}

// The slot's outputs into the analyzer's tap it feeds.
[[gnu::noinline]] void FeedAnalyzerTap(const YAudioPluginModular::Processor& p, float** outputs, int32_t n, int32_t ch) {
  YAnalyzerTaps* taps = p.ModularHost->settings != nullptr ? p.ModularHost->settings->analyzerTaps.get() : nullptr;
  if (p.FeedbackChannel < YAnalyzerTaps::kSlots && taps != nullptr) {
    YAnalyzerTap& tap = taps->slots[p.FeedbackChannel];
    const float g = static_cast<float>(p.FeedbackGain);
    const bool overwrite = tap.Prepare(n, ch);
    const int32_t count = overwrite ? tap.sampleCount : tap.Writable(n);
    const int32_t channels = std::min(ch, tap.channelCount);
    for (int32_t j = 0; j < channels; ++j) {
      const float* from = outputs[j];
      float* to = tap.channels[j];
      if (from == nullptr || to == nullptr) continue;
      if (overwrite) {
        for (int32_t i = 0; i < count; ++i) to[i] = g * from[i];
      } else {
        for (int32_t i = 0; i < count; ++i) to[i] += g * from[i];
      }
    }
  }
}

}  // namespace

bool YAudioPluginModular::ClippedInputPeak(const float* left, const float* right, int32_t n, float& peak) const {
  const YRoutingNode* measured = measuredNode_;
  if (measured == nullptr || measured->OutputPointers.count < 2 || measured->OutputPointers[0] != left ||
      measured->OutputPointers[1] != right || left == nullptr || n != measuredSampleCount_) {
    return false;
  }
  const YAudioPlugin* writer = static_cast<const Processor*>(measured->Processor)->Module;
  if (writer == nullptr || writer->clippedPeakChannels != 2) return false;
  peak = writer->clippedOutputPeak;
  return true;
}

// ---- one processor slot ----

void YAudioPluginModular::Processor::BindHostSlots(YRoutingNode& node, const YRoutingBlock& block, int32_t routedInputs,
                                                  int32_t routedOutputs) {
  const int32_t ch = block.ChannelCount;
  const int32_t S = block.Stride;
  float* silent = ModularHost->silentBuffer_.GetData();
  float* scratch = ModularHost->scratchBuffer_.GetData();
  auto hostInput = [&](int32_t index) { return HostInput(block, index, silent); };
  auto hostOutput = [&](int32_t index) { return HostOutput(block, index, scratch); };
  float** inputs = node.InputPointers.GetData();
  float** outputs = node.OutputPointers.GetData();
  for (int32_t i = 0; i < routedInputs; ++i) {
    const int32_t base = i * S;
    const int32_t source = node.InputSources[base];
    if (ch == 1) {
      if (S < 2) {
        if (source >= 0) inputs[base] = hostInput(source);
      } else if (source < 0) {
        inputs[base + 1] = inputs[base];
      } else {
        inputs[base] = inputs[base + 1] = hostInput(source);
      }
    } else if (source >= 0) {
      for (int32_t j = 0; j < ch; ++j) inputs[base + j] = hostInput(node.InputSources[base + j]);
    }
  }
  for (int32_t o = 0; o < routedOutputs; ++o) {
    const int32_t base = o * S;
    const int32_t target = node.OutputTargets[base];
    if (target < 0) {
      if (ch == 1 && S >= 2) outputs[base + 1] = outputs[base];
    } else if (ch == 1) {
      outputs[base] = hostOutput(target);
      // The module's second channel has nowhere to go: its content is discarded.
      if (Module->MinChannelCount >= 2 && S >= 2) outputs[base + 1] = scratch;
    } else {
      for (int32_t j = 0; j < ch; ++j) outputs[base + j] = hostOutput(node.OutputTargets[base + j]);
    }
  }
}

// Out of line: nearly every block finds its slots pointed where the last one left them.
[[gnu::noinline]] void YAudioPluginModular::Processor::BindSlots(YRoutingNode& node, const YRoutingBlock& block,
                                                                int32_t routedInputs, int32_t routedOutputs) {
  const int32_t ch = block.ChannelCount;
  const int32_t S = block.Stride;
  float** inputs = node.InputPointers.GetData();
  float** outputs = node.OutputPointers.GetData();
  // Beyond the host's slots only a mono block's second channels are filled in (as copies of
  // the first), so most nodes have no pointer to set.
  const bool listed = ch >= 2 && S == node.BoundStride;
  if (listed && (node.InputBuses | node.OutputBuses) != 0) {
    // The routed buses among the bound ones, every channel of each.
    auto routed = [](uint32_t buses, int32_t count) {
      return count >= 32 ? buses : count <= 0 ? 0 : buses & ((uint32_t{1} << count) - 1);
    };
    for (uint32_t left = routed(node.InputBuses, routedInputs); left != 0; left &= left - 1) {
      const int32_t base = std::countr_zero(left) * S;
      for (int32_t j = 0; j < ch; ++j) inputs[base + j] = HostInput(block, node.InputSources[base + j], ModularHost->silentBuffer_.GetData());
    }
    for (uint32_t left = routed(node.OutputBuses, routedOutputs); left != 0; left &= left - 1) {
      const int32_t base = std::countr_zero(left) * S;
      for (int32_t j = 0; j < ch; ++j) outputs[base + j] = HostOutput(block, node.OutputTargets[base + j], ModularHost->scratchBuffer_.GetData());
    }
  } else if (!listed && (node.HostInputs || node.HostOutputs || (ch == 1 && S >= 2))) {
    BindHostSlots(node, block, routedInputs, routedOutputs);
  }
  node.BoundBinding = block.Binding;
  node.BoundArrangement = block.Arrangement;
  node.BoundInputs = routedInputs;
  node.BoundOutputs = routedOutputs;
}

// The meters of a slot that someone reads, out of line: at rest, as nearly always, a slot
// measures nothing. The inputs' peak is the clip's of the node run just before when they are
// that node's outputs as it left them.
[[gnu::noinline]] void YAudioPluginModular::Processor::MeterInputs(float** inputs, int32_t n, int32_t ch) {
  const YRoutingNode* measured = ModularHost->measuredNode_;
  if (ReadsMeasuredOutputs(measured, inputs, ch)) {
    UpdateReadInputMeters(inputs, n, ch, static_cast<const Processor*>(measured->Processor)->Module->clippedOutputPeak);
  } else {
    UpdateReadInputMeters(inputs, n, ch);
  }
}

// The clip after the module measured these channels already, unless they were muted since.
[[gnu::noinline]] void YAudioPluginModular::Processor::MeterOutputs(float** outputs, int32_t n, int32_t ch) {
  if (!Mute && Module->clippedPeakChannels == ch) {
    UpdateReadOutputMeters(outputs, n, ch, Module->clippedOutputPeak);
  } else {
    UpdateReadOutputMeters(outputs, n, ch);
  }
}

void YAudioPluginModular::Processor::Process(YRoutingNode& node, const YRoutingBlock& block, uint8_t meters) {
  YAudioPlugin* m = Module;
  if (m == nullptr) return;
  const bool bypassed = m->Bypass.IsOn();
  if (bypassed && DWB) return;
  const int32_t n = block.SampleCount;
  const int32_t ch = block.ChannelCount;
  const int32_t S = block.Stride;
  float** inputs = node.InputPointers.GetData();
  float** outputs = node.OutputPointers.GetData();
  const int32_t routedInputs = RoutedSlots(RoutedInputCount, node.InputSources.count, std::max(S, 1));
  const int32_t routedOutputs = RoutedSlots(RoutedOutputCount, node.OutputTargets.count, std::max(S, 1));
  // The chunk was handed the buffers this node's slots were pointed at last, and the slots
  // are the same: nothing to point again.
  const bool bound = block.Binding != 0 && node.BoundBinding == block.Binding && node.BoundInputs == routedInputs &&
                     node.BoundOutputs == routedOutputs;
  // Pointed again for an offset on the host buffers alone, the lists keep their arrangement.
  const bool arranged = bound || (block.Arrangement != 0 && node.BoundArrangement == block.Arrangement &&
                                  node.BoundInputs == routedInputs && node.BoundOutputs == routedOutputs);
  if (!bound) BindSlots(node, block, routedInputs, routedOutputs);

  const bool hasInputs = routedInputs > 0 && node.InputPointers.count > 0;
  ++ProcessedBlocks;
  // A module on its way back reads its inputs faded in; the node's own pointers come back
  // afterwards.
  float* saved[kMaximumChunkSlots];
  const int32_t fadedSlots = routedInputs * S;
  bool fadeInputs = false;
  if (ReturnWeight < 1.0) fadeInputs = FadeReturningInputs(node, block, routedInputs, saved);
  // Lists pointed where the last block left them, or further on by one offset, not faded, are
  // the module's to trust: what it found apart in them is apart still.
  m->NoteBlockBuffers(arranged && !fadeInputs ? block.Arrangement : 0);
  GuardedRun("YAudioPluginModular::Processor::Process plugin", [&] {
    // The block's meter flags are the slot's meters found read just before; nearly always
    // they rest, and that is asked first.
    if ((meters & kInputMetersLive) != 0 && !bypassed && hasInputs) MeterInputs(inputs, n, ch);
    const YTransportInfo& transport = m->Parent != nullptr ? m->Parent->transport : ModularHost->transport;
    // Inside this host's locked block, on the marked thread that ran its entry, the module
    // takes the core's lean road.
    if ((meters & kAudioThreadMarked) != 0) {
      YAudioPluginBase::ProcessNested(m, hasInputs ? inputs : nullptr, outputs, n, transport);
    } else {
      YAudioPluginBase::ProcessCore(m, hasInputs ? inputs : nullptr, outputs, n, transport);
    }
    if (Mute) ClearRoutedOutputs(outputs, n, ch, S, routedOutputs);
    if ((meters & kOutputMetersLive) != 0 && !bypassed && routedOutputs > 0) MeterOutputs(outputs, n, ch);
  });
  if (fadeInputs) {
    for (int32_t k = 0; k < fadedSlots; ++k) inputs[k] = saved[k];
  }
  if (ReturnHold > 0) {
    const int32_t hold = std::min(ReturnHold, n);
    ClearRoutedOutputs(outputs, hold, ch, S, routedOutputs);
    ReturnHold -= hold;
  }
  if (FeedbackChannel >= 0 && routedOutputs > 0) FeedAnalyzerTap(*this, outputs, n, ch);
  if (node.LatencyCompensation != nullptr) node.LatencyCompensation->Apply(block);
}

// Out of line, as the slot's other rare steps: a module on its way back reads its inputs faded
// in, from copies; saved keeps the node's own pointers, which come back after the block. False
// when the copies do not fit, and the weight moves on alone.
[[gnu::noinline]] bool YAudioPluginModular::Processor::FadeReturningInputs(YRoutingNode& node, const YRoutingBlock& block,
                                                                          int32_t routedInputs, float** saved) {
  const int32_t n = block.SampleCount;
  const int32_t ch = block.ChannelCount;
  const int32_t S = block.Stride;
  float** inputs = node.InputPointers.GetData();
  const int32_t fadedSlots = routedInputs * S;
  const bool fadeInputs = fadedSlots <= kMaximumChunkSlots && fadedSlots <= node.InputPointers.count &&
                          static_cast<int64_t>(routedInputs) * ch * n <= node.ReturnInputs.count;
  float* silent = ModularHost->silentBuffer_.GetData();
  const double step = ModularHost->SwitchFadeStep();
  double weight = ReturnWeight;
  if (fadeInputs) {
    for (int32_t k = 0; k < fadedSlots; ++k) saved[k] = inputs[k];
    for (int32_t i = 0; i < routedInputs; ++i) {
      for (int32_t j = 0; j < ch; ++j) {
        float* copy = node.ReturnInputs.GetData() + static_cast<int64_t>(i * ch + j) * n;
        Copy(inputs[i * S + j], copy, n);
        weight = Crossfade(copy, silent, n, 0, ReturnWeight, step);
        inputs[i * S + j] = copy;
        if (ch == 1 && S >= 2) inputs[i * S + 1] = copy;
      }
    }
  }
  ReturnWeight = fadeInputs ? weight : std::min(1.0, ReturnWeight + step * n);
  return fadeInputs;
}

uint64_t YAudioPluginModular::Processor::HostBlock() const {
  const YAudioPluginInterface* adapter = ModularHost->GetRoot()->GetHostInterface();
  return adapter != nullptr ? adapter->GetBlockNumber() : static_cast<uint64_t>(ModularHost->routingBlocks_);
}

void YAudioPluginModular::Processor::RunDueRestart() {
  int32_t due = kRestartNextBlock;
  if (RestartState.load(std::memory_order_acquire) != due || HostBlock() == RestartAskedBlock ||
      !RestartState.compare_exchange_strong(due, kRestarting, std::memory_order_acq_rel)) {
    return;
  }
  if (RestartInBlock(Module, true)) {
    RestartState.store(kRestarted, std::memory_order_release);
  } else {
    RestartState.store(kRestartWanted, std::memory_order_release);
    ModularHost->restartRequest_.PostChange(0);
  }
}

void YAudioPluginModular::Processor::ProcessUnheard(YRoutingNode& node, const YRoutingBlock& block) {
  // What an offline render's drain did before this block, first.
  RunDueRestart();
  // A row of modes nobody hears (the wet path at Dry/Wet 0) still switches at its block, as an
  // offline render's drain switches it before the block: the drive leaves such a switch to the
  // blocks, and the latency it brings delays the dry path the host compensates.
  // The drive restarts an unheard module only on a request it takes (wanted to restarting),
  // and only this thread makes one: a request taken back first keeps the switch clear of a
  // restart, which is asked for again below; a module out for its restart switches later.
  // Only a nested host has switches to land: the virtual question first, and the cast, a walk
  // of the type tree on every block of every unheard slot, only for a module that answers yes.
  auto* nested = Module != nullptr && Module->HasSwitchToLand() ? dynamic_cast<YAudioPluginModular*>(Module) : nullptr;
  if (nested != nullptr) {
    int32_t wanted = kRestartWanted;
    RestartState.compare_exchange_strong(wanted, kRestartNone, std::memory_order_acq_rel);
    if (RestartState.load(std::memory_order_acquire) != kRestarting) nested->TakeSwitchesUnheard();
  }
  if (!Unheard) {
    // A restart the drive finished after a nested host's restart had started this slot over
    // is no restart of the pause that begins now.
    int32_t stale = kRestarted;
    RestartState.compare_exchange_strong(stale, kRestartNone, std::memory_order_acq_rel);
  }
  Unheard = true;
  ReturnWeight = 1.0;
  ReturnHold = 0;
  // A module whose restart takes no memory and waits for nothing is restarted by the next host
  // block that meets it, where an offline render's drain would restart it: its return finds it
  // as offline at any render speed, and the drive, which takes only wanted restarts, never runs
  // it as well. Any other module, or one whose locks a set-up holds, is left to the drive.
  if (!node.Stateless && RestartState.load(std::memory_order_acquire) == kRestartNone) {
    const bool clean = RestartInBlock(Module, false);
    int32_t running = kRestartNone;
    if (RestartState.compare_exchange_strong(running, clean ? kRestartNextBlock : kRestartWanted, std::memory_order_acq_rel)) {
      if (clean) {
        RestartAskedBlock = HostBlock();
      } else {
        ModularHost->restartRequest_.PostChange(0);
      }
    }
  }
  const int32_t S = block.Stride;
  // Buffers that only this node writes still hold the silence it left there in the block
  // before, when it was left out then too.
  const int32_t n = block.SampleCount;
  const int64_t now = ModularHost->routingBlocks_;
  const bool owned = node.OwnsOutputs && !ModularHost->rowsShared_;
  if (!owned || node.SilentBlock != now - 1 || node.SilentSamples < n) {
    const int32_t outputs = RoutedSlots(RoutedOutputCount, node.OutputPointers.count, std::max(S, 1));
    for (int32_t o = 0; o < outputs; ++o) {
      for (int32_t j = 0; j < block.ChannelCount && j < S; ++j) Clear(node.OutputPointers[o * S + j], n);
    }
    node.SilentSamples = n;
  }
  node.SilentBlock = owned ? now : -1;
  if (node.LatencyCompensation != nullptr) node.LatencyCompensation->Apply(block);
}

bool YAudioPluginModular::Processor::Return(YRoutingNode& node, const YRoutingBlock& block) {
  if (!Unheard) return true;
  RunDueRestart();
  int32_t state = RestartState.load(std::memory_order_acquire);
  // A module whose restart is clean was restarted by the first host block after the one that
  // left it out; wanted back within that block, it resumes where it paused, as offline, where
  // no drain came between. Any other one's restart may allocate and lock, so only the event
  // drive runs it, asked when the path went unheard (a tick later in real time, before the
  // next block offline). A path wanted back before the drive came resumes where it paused,
  // which is only as old as the pause.
  if ((state == kRestartWanted || state == kRestartNextBlock) &&
      RestartState.compare_exchange_strong(state, kRestartNone, std::memory_order_acq_rel)) {
    state = kRestartNone;
  }
  if (state == kRestarting) {
    // The module stays out for this block, and the mixes that read it keep their weights.
    for (const YRoutingReader& reader : node.Readers) {
      auto* p = static_cast<Processor*>(reader.Node->Processor);
      if (p->Module != nullptr) p->Module->WaitForInput(reader.Input, block.SampleCount);
    }
    return false;
  }
  RestartState.store(kRestartNone, std::memory_order_release);
  Unheard = false;
  if (node.Stateless) {
    // Only the delays after it have to pass before its signal arrives.
    for (const YRoutingReader& reader : node.Readers) {
      auto* p = static_cast<Processor*>(reader.Node->Processor);
      if (p->Module != nullptr && reader.Delay > 0) p->Module->WaitForInput(reader.Input, reader.Delay);
    }
    return true;
  }
  // Back from silence, with the readers' mixes waiting until the module's latency and the
  // delays after it have passed, then fading it in as a mode switch brings in a chain.
  ReturnHold = Latency;
  ReturnWeight = 0.0;
  for (const YRoutingReader& reader : node.Readers) {
    auto* p = static_cast<Processor*>(reader.Node->Processor);
    if (p->Module != nullptr) p->Module->WaitForInput(reader.Input, Latency + reader.Delay);
  }
  return true;
}

// ---- MIDI triggers ----

void YAudioPluginModular::Processor::PlayTriggerNote(int32_t offset, double time, int32_t channel,
                                                     bool on) {
  YMIDINoteEvent note;
  note.SampleOffset = offset;
  note.Time = time;
  note.Channel = static_cast<int8_t>(channel);
  note.Note = 60;
  note.Kind = on ? YMIDINoteEvent::kNoteOn : YMIDINoteEvent::kNoteOff;
  note.Value = 1.0;
  Module->ProcessNotePerformCore(note, true);
}

bool YAudioPluginModular::Processor::AcceptNote(YMIDINoteEvent& event) {
  if (TProbability < 0.9999999999) {
    const uint32_t draw = YRandom::Next();
    const double r = draw == YRandom::kLargestDraw ? 0.0 : draw * (4294967297.0 / 18446744073709551616.0);
    if (TProbability < r) return false;
  }
  const int32_t k = event.Note;
  // A note number from outside the MIDI range indexes nothing.
  if (k < 0 || k >= 128) return event.Kind != YMIDINoteEvent::kNoteOn || TNoteOn;
  if (event.Kind == YMIDINoteEvent::kNoteOn) {
    ModularHost->NoteOnVelocities[k] = static_cast<float>(event.Value);
    ModularHost->NoteOnTimes[k] = GetMillisecondTime();
    return TNoteOn;
  }
  if (event.Kind != YMIDINoteEvent::kNoteOff || !TNoteOff) return true;
  double v = event.Value;
  if (TVOOverride || v < 1e-5) {
    if (TVOBy == 2) {
      const double held = static_cast<double>(GetMillisecondTime() - ModularHost->NoteOnTimes[k]);
      v = TVOIncPerSec * 0.001 * held;
      if (v < 0) v += 1;
    } else if (TVOBy == 1) {
      v = 1;
    } else {
      v = ModularHost->NoteOnVelocities[k];
    }
    v = std::clamp(v, 0.0, 1.0);
  }
  YMIDINoteEvent on = event;
  on.Kind = YMIDINoteEvent::kNoteOn;
  on.Value = v;
  Module->ProcessNotePerformCore(on, true);
  const uint8_t message[4] = {static_cast<uint8_t>(0x80 + (event.Channel & 0x0F)), static_cast<uint8_t>(k),
                              static_cast<uint8_t>(std::lround(v * 127)), 1};
  Module->ScheduleMIDIEvent(static_cast<int32_t>(std::lround(Module->SampleRate)), message);
  return false;
}

bool YAudioPluginModular::Processor::AcceptController(int32_t offset, double time, int32_t channel,
                                                      int8_t controller, double value) {
  if (controller != TCC) return true;
  const bool on = value >= 0.5;
  if (on == ControllerState) return true;
  ControllerState = on;
  if (TCCOn) PlayTriggerNote(offset, time, channel, on);
  if (TCCOff) PlayTriggerNote(offset, time, channel, !on);
  return true;
}

bool YAudioPluginModular::Processor::AcceptSustain(int32_t offset, double time, int32_t channel,
                                                   bool down, double value) {
  static_cast<void>(value);
  if (down == SustainState) return true;
  SustainState = down;
  if (TSustainOn) PlayTriggerNote(offset, time, channel, down);
  if (TSustainOff) PlayTriggerNote(offset, time, channel, !down);
  return true;
}

// ---- the host's block ----

void YAudioPluginModular::ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) {
  // The mark of outputs that the last module's clip measured (see ProcessChunk) is this
  // call's own.
  clippedPeakChannels = 0;
  if (outputs == nullptr || n <= 0) return;
  // A mode switched at this block plays from it when its routing is ready; a host that is no row
  // of modes has no slots, which every one of its blocks sees without the call.
  if (prepared.load(std::memory_order_acquire) != nullptr) TakePreparedRouting(true);
  const int32_t S = std::max(ChannelStride, 1);
  const int32_t inputBuses = inputs != nullptr ? InputBusCount : 0;
  const int32_t O = OutputBusCount;
  const int32_t ch = std::clamp(InternalChannelCount, 1, S);
  if (Effects.count == 0) {
    for (int32_t b = 0; b < O; ++b) {
      for (int32_t j = 0; j < ch; ++j) {
        float* out = outputs[b * S + j];
        if (b < inputBuses) {
          Copy(inputs[b * S + j], out, n);
        } else {
          Clear(out, n);
        }
      }
    }
    Declick(outputs, n);
    return;
  }
  const int32_t inputSlots = inputBuses * S;
  const int32_t outputSlots = O * S;
  if (n <= rowLength_ || rowLength_ <= 0) {
    ProcessRoutings(inputs, outputs, n, inputBuses);
  } else if (inputSlots <= kMaximumChunkSlots && outputSlots <= kMaximumChunkSlots) {
    // A block longer than the row buffers runs in pieces that fit them.
    float* in[kMaximumChunkSlots];
    float* out[kMaximumChunkSlots];
    for (int32_t done = 0; done < n; done += rowLength_) {
      for (int32_t k = 0; k < inputSlots; ++k) in[k] = inputs[k] != nullptr ? inputs[k] + done : nullptr;
      for (int32_t k = 0; k < outputSlots; ++k) out[k] = outputs[k] != nullptr ? outputs[k] + done : nullptr;
      ProcessRoutings(inputBuses > 0 ? in : nullptr, out, std::min(rowLength_, n - done), inputBuses);
    }
    clippedPeakChannels = 0;
  } else {
    for (int32_t k = 0; k < outputSlots; ++k) Clear(outputs[k], n);
    clippedPeakChannels = 0;
  }
  const bool declickIdle = declickPosition >= kDeclickLength &&
                           RoutingVersion.load(std::memory_order_acquire) == processedVersion;
  Declick(outputs, n);
  if (!declickIdle) clippedPeakChannels = 0;
  // A nested row switched to a chain of other latency in this block: the row delays follow
  // from the next one, as the drive's re-check would have had them follow.
  TakeRetimedRouting();
}

YAudioPluginModular::RoutingView YAudioPluginModular::CurrentRouting() const {
  return RoutingView{RoutingNodes, OutputMixes, DirectInputRows.count == 0 || DirectInputRows[0] != 0,
                     ClearOutputBeforeMix, directOutputBuses_};
}

void YAudioPluginModular::TakeSwitchesUnheard() {
  if (prepared.load(std::memory_order_acquire) != nullptr) TakePreparedRouting(true);
  for (Effect* effect : Effects) {
    if (auto* nested = dynamic_cast<YAudioPluginModular*>(effect->Module)) nested->TakeSwitchesUnheard();
  }
}

void YAudioPluginModular::ProcessRoutings(float** inputs, float** outputs, int32_t n, int32_t inputBuses) {
  meterClock += n;
  const int32_t S = std::max(ChannelStride, 1);
  const int32_t slots = OutputBusCount * S;
  const bool fade = fadeWeight < 1.0 && !fading.nodes.IsEmpty() && fadeGeneration == rowBufferGeneration_ &&
                    n <= rowLength_ && slots <= kMaximumChunkSlots &&
                    static_cast<int64_t>(slots) * rowLength_ <= fadeBuffer.count;
  ++routingBlocks_;
  rowsShared_ = fade;
  if (!fade) {
    ProcessChunk(CurrentRouting(), inputs, outputs, n, inputBuses);
    return;
  }
  // The outgoing routing first, into buffers of its own: it reads the inputs before the
  // current routing may write over them.
  float* old[kMaximumChunkSlots];
  for (int32_t k = 0; k < slots; ++k) old[k] = fadeBuffer.GetData() + static_cast<int64_t>(k) * rowLength_;
  const RoutingView outgoing{fading.nodes, fading.mixes, fading.direct, fading.clearBeforeMix, fading.directOutputs};
  ProcessChunk(outgoing, inputs, old, n, inputBuses);
  ProcessChunk(CurrentRouting(), inputs, outputs, n, inputBuses);
  const int32_t ch = std::clamp(InternalChannelCount, 1, S);
  const double step = SwitchFadeStep();
  const int32_t hold = std::min(fadeHold, n);
  double weight = fadeWeight;
  for (int32_t k = 0; k < slots; ++k) {
    float* out = outputs[k];
    if (out == nullptr || k % S >= ch) continue;
    weight = Crossfade(out, old[k], n, hold, fadeWeight, step);
  }
  fadeHold -= hold;
  fadeWeight = weight;
  clippedPeakChannels = 0;
}

double YAudioPluginModular::Crossfade(float* out, const float* from, int32_t n, int32_t hold, double weight,
                                      double step) {
  if (out == nullptr || from == nullptr) return weight;
  for (int32_t i = 0; i < hold; ++i) out[i] = from[i];
  // The weight rises one sum a sample, as it must to land where the sample loop always took it;
  // each sample's float difference, double product and double sum are then formed two lanes at
  // a time: the same operations on the same values, so the same floats. Every switch fade and
  // every returning path's inputs run through here.
  int32_t i = hold;
  for (; i + 4 <= n; i += 4) {
    const double w0 = std::min(1.0, weight + step);
    const double w1 = std::min(1.0, w0 + step);
    const double w2 = std::min(1.0, w1 + step);
    weight = std::min(1.0, w2 + step);
    const __m128 a = _mm_loadu_ps(out + i);
    const __m128 b = _mm_loadu_ps(from + i);
    const __m128 d = _mm_sub_ps(a, b);
    const __m128d low = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(d), _mm_set_pd(w1, w0)), _mm_cvtps_pd(b));
    const __m128d high = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(d, d)), _mm_set_pd(weight, w2)),
                                    _mm_cvtps_pd(_mm_movehl_ps(b, b)));
    _mm_storeu_ps(out + i, _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)));
  }
  for (; i < n; ++i) {
    weight = std::min(1.0, weight + step);
    out[i] = static_cast<float>((out[i] - from[i]) * weight + from[i]);
  }
  return weight;
}

void YAudioPluginModular::MarkUnheardNodes(const YOwnedPointerArray<YRoutingNode>& nodes) const {
  // Backwards, so that a node whose readers are all left out is left out too, and so is an
  // output whose readers all are.
  for (int32_t k = nodes.count - 1; k >= 0; --k) {
    YRoutingNode* node = nodes[k];
    if (node->PerOutput) {
      MarkUnheardOutputs(*node);
      continue;
    }
    bool unheard = SkipUnheardModules && !node->Heard && !node->Readers.IsEmpty();
    for (int32_t r = 0; r < node->Readers.count && unheard; ++r) unheard = TakesNothing(node->Readers[r]);
    node->Unheard = unheard;
  }
}

void YAudioPluginModular::MarkUnheardOutputs(YRoutingNode& node) const {
  node.Unheard = false;
  node.UnheardOutputs = 0;
  if (!SkipUnheardModules || node.Readers.IsEmpty()) return;
  uint64_t read = 0;
  uint64_t heard = node.HeardOutputs;
  bool anyHeard = false;
  for (const YRoutingReader& reader : node.Readers) {
    const uint64_t bit = reader.Output >= 0 && reader.Output < 64 ? uint64_t{1} << reader.Output : 0;
    read |= bit;
    // A reader of an output already heard, or of one past the mask, changes nothing more once
    // the node is known to be heard.
    if (anyHeard && (heard & bit) == bit) continue;
    if (TakesNothing(reader)) {
      // What a delay holds back reaches the reader in a later block, whose weights are not
      // known yet.
      if (reader.Delay > 0) heard |= bit;
      continue;
    }
    anyHeard = true;
    heard |= bit;
  }
  node.Unheard = !node.Heard && !anyHeard;
  if (!node.Unheard) node.UnheardOutputs = read & ~heard;
}

void YAudioPluginModular::OnRestartRequest(YEventArgs* args) {
  static_cast<void>(args);
  for (Effect* effect : Effects) {
    auto* p = static_cast<Processor*>(effect);
    int32_t wanted = Processor::kRestartWanted;
    if (!p->RestartState.compare_exchange_strong(wanted, Processor::kRestarting, std::memory_order_acq_rel)) continue;
    // A host's set-up on another thread (a new rate, a reactivation) sets the module up, and
    // a nested host rebuilds its routing, under the module's processing lock, which the
    // audio thread leaves alone while the module is out for its restart. The drain holds the
    // settings lock, taken before any processing lock, and only tries this one: a module
    // that is being set up is not restarted now, and its next unheard block asks again.
    YLockable* processing = p->Module != nullptr ? p->Module->GetProcessingLock() : nullptr;
    if (processing != nullptr && !processing->TryLock(true)) {
      p->RestartState.store(Processor::kRestartNone, std::memory_order_release);
      continue;
    }
    // The data lock next, as a set-up takes it: a module's restart takes its own locks after
    // it (the EQ split's kernel, then its shape, which the data lock guards), and the other
    // order would meet a set-up's.
    YLockable* data = p->Module != nullptr ? p->Module->GetDataLock() : nullptr;
    if (data != nullptr && !data->TryLock(true)) {
      if (processing != nullptr) processing->Unlock(true);
      p->RestartState.store(Processor::kRestartNone, std::memory_order_release);
      continue;
    }
    if (p->Module != nullptr) GuardedRun("YAudioPluginModular::OnRestartRequest", [&] { p->Module->RestartFromSilence(); });
    if (data != nullptr) data->Unlock(true);
    if (processing != nullptr) processing->Unlock(true);
    p->RestartState.store(Processor::kRestarted, std::memory_order_release);
  }
}

void YAudioPluginModular::RestartFromSilence() {
  YAudioPluginModularBase::RestartFromSilence();
  for (const YOwnedPointerArray<YRoutingNode>* list : {&RoutingNodes, &fading.nodes}) {
    for (YRoutingNode* node : *list) {
      auto* p = static_cast<Processor*>(node->Processor);
      if (p->Module != nullptr) {
        // Under the module's own processing and data locks, as the drive restarts a module
        // (its reset takes them again, as a re-entry that never waits). They are only tried:
        // a module that another thread holds is being set up there, which leaves it as fresh
        // as a restart would, so it is left to that; the slot's own state starts over alike.
        YTryLock processing(p->Module->GetProcessingLock());
        if (processing.IsHeld()) {
          YTryLock data(p->Module->GetDataLock());
          if (data.IsHeld()) p->Module->RestartFromSilence();
        }
      }
      p->Unheard = false;
      p->ReturnHold = 0;
      p->ReturnWeight = 1.0;
      // A restart the drive is running beside this one (this host's own restart may run in
      // the audio thread's block) ends by itself; the slot's next pause forgets it.
      int32_t state = p->RestartState.load(std::memory_order_acquire);
      while (state != Processor::kRestarting &&
             !p->RestartState.compare_exchange_weak(state, Processor::kRestartNone, std::memory_order_acq_rel)) {
      }
    }
  }
  SilenceRoutingPast();
  for (YRowBufferPair& pair : RowBuffers) {
    for (YFloatArray* side : {&pair.first, &pair.second}) {
      if (side->count > 0) Clear(side->GetData(), side->count);
    }
  }
}

bool YAudioPluginModular::RestartIsRealTimeSafe() const {
  for (const YOwnedPointerArray<YRoutingNode>* list : {&RoutingNodes, &fading.nodes}) {
    for (const YRoutingNode* node : *list) {
      const auto* p = static_cast<const Processor*>(node->Processor);
      if (p->Module != nullptr && !node->Stateless && !p->Module->RestartIsRealTimeSafe()) return false;
    }
  }
  return true;
}

void YAudioPluginModular::SilenceRoutingPast() {
  for (const YOwnedPointerArray<YRoutingNode>* list : {&RoutingNodes, &fading.nodes}) {
    for (const YRoutingNode* node : *list) {
      if (node->LatencyCompensation == nullptr) continue;
      for (YCompensationLine* line : node->LatencyCompensation->DelayLines) {
        if (line != nullptr) line->Silence();
      }
    }
  }
  for (int32_t k = 0; k < lastOutputs.count; ++k) lastOutputs[k] = 0.0f;
  declickPosition = kDeclickLength;
}

void YAudioPluginModular::ForgetLastRender() {
  // The drive's preparation sets up the chains made ready ahead and replaces their routing
  // beside a host's set-up: the walk below reaches those chains too.
  const std::lock_guard<std::recursive_mutex> aside(preparation);
  YAudioPluginModularBase::ForgetLastRender();
  SilenceRoutingPast();
  // The routing the set-up built is the first one of the next render, as a fresh instance's
  // is: it starts at its own signal, not from the last render's last sample.
  if (processedVersion >= 0) processedVersion = RoutingVersion.load(std::memory_order_acquire);
}

// A block cut into sub-blocks (the modulators' grid cells) runs every routed module once a
// sub-block, and each of those blocks tries the module's processing and data locks. Held here
// for all of them, the tries of the sub-blocks are re-entries, which take no atomic step. A
// module whose locks another thread holds now is tried again by each sub-block, as without the
// hold, and gives what it gives then. Never waits: the locks are only tried.
void YAudioPluginModular::HoldForSubBlocks() {
  YAudioPlugin::HoldForSubBlocks();
  int32_t held = heldLockCount_;
  for (const YRoutingNode* node : RoutingNodes) {
    if (held + 2 > kHeldLocks) break;
    const YAudioPlugin* slotModule = static_cast<const Processor*>(node->Processor)->Module;
    if (slotModule == nullptr) continue;
    YLockable* processing = slotModule->GetProcessingLock();
    YLockable* data = slotModule->GetDataLock();
    if (processing == nullptr || data == nullptr || !processing->TryLock(false)) continue;
    if (!data->TryLock(true)) {
      processing->Release(false);
      continue;
    }
    heldLocks_[held++] = processing;
    heldLocks_[held++] = data;
  }
  heldLockCount_ = held;
}

void YAudioPluginModular::ReleaseAfterSubBlocks() {
  // The data lock of each pair first, as it was taken last.
  for (int32_t k = heldLockCount_ - 1; k >= 0; k -= 2) {
    heldLocks_[k]->Release(true);
    heldLocks_[k - 1]->Release(false);
  }
  heldLockCount_ = 0;
  YAudioPlugin::ReleaseAfterSubBlocks();
}

void YAudioPluginModular::ProcessChunk(const RoutingView& routing, float** inputs, float** outputs, int32_t n,
                                       int32_t inputBuses) {
  const YOwnedPointerArray<YRoutingNode>& nodes = routing.nodes;
  const int32_t S = std::max(ChannelStride, 1);
  const int32_t O = OutputBusCount;
  const int32_t ch = std::clamp(InternalChannelCount, 1, S);
  const bool direct = routing.direct;
  if (!direct && nodes.count == 0) {
    for (int32_t b = 0; b < O; ++b) {
      for (int32_t j = 0; j < ch; ++j) Clear(outputs[b * S + j], n);
    }
    return;
  }
  // An input that shares its buffer with an output would be overwritten by a module that
  // writes straight to that output while later modules still read it.
  float* in[kMaximumChunkSlots];
  const int32_t inputSlots = std::min(inputBuses * S, kMaximumChunkSlots);
  const int32_t outputSlots = O * S;
  HostBinding& memo = hostBinding_;
  // The set-up, which alone moves the copies, the silence and the scratch, forgets the memo.
  const bool memoFits = inputSlots <= kBindingSlots && outputSlots <= kBindingSlots;
  const uint64_t shape = memoFits ? static_cast<uint64_t>(inputSlots) | static_cast<uint64_t>(outputSlots) << 8 |
                                        static_cast<uint64_t>(static_cast<uint32_t>(ch) & 0xFFFFFF) << 16 |
                                        static_cast<uint64_t>(static_cast<uint32_t>(S)) << 40
                                  : 0;
  // Every slot compared without a branch: a host hands the same buffers nearly always, and the
  // sub-blocks of a longer block hand them one offset further on each time (the offset of the
  // first slot the memo holds a buffer for, every other buffer as far from the memo's, every
  // missing one missing there too), which keeps which slots hold the same buffer.
  uint64_t differ = memo.shape ^ shape;
  if (memoFits) {
    for (int32_t k = 0; k < inputSlots; ++k) {
      differ |= reinterpret_cast<uintptr_t>(inputs[k]) ^ reinterpret_cast<uintptr_t>(memo.inputs[k]);
    }
    for (int32_t o = 0; o < outputSlots; ++o) {
      differ |= reinterpret_cast<uintptr_t>(outputs[o]) ^ reinterpret_cast<uintptr_t>(memo.outputs[o]);
    }
  }
  const bool same = memoFits && differ == 0;
  const bool offsetOnly = memoFits && !same && memo.shape == shape && memo.count != 0 &&
                          MovedByOneOffset(inputs, memo.inputs, inputSlots, outputs, memo.outputs, outputSlots);
  uint64_t sharedSlots = same || offsetOnly ? memo.shared : 0;
  if (!same) {
    for (int32_t k = 0; k < inputSlots && !offsetOnly; ++k) {
      if (inputs[k] == nullptr) continue;
      bool shared = false;
      for (int32_t o = 0; o < outputSlots && !shared; ++o) shared = outputs[o] == inputs[k];
      if (shared) sharedSlots |= uint64_t{1} << k;
    }
    ++memo.count;
    if (!offsetOnly) ++memo.arrangement;
    memo.shape = shape;
    if (memoFits) {
      std::copy(inputs, inputs + inputSlots, memo.inputs);
      std::copy(outputs, outputs + outputSlots, memo.outputs);
      memo.shared = sharedSlots;
    }
  }
  // Without a shared input the chunk reads the host's own list.
  float** blockInputs = inputBuses > 0 ? inputs : nullptr;
  if (sharedSlots != 0 && nodes.count != 0 && blockInputs != nullptr) {
    int32_t copies = 0;
    for (int32_t k = 0; k < inputSlots; ++k) {
      in[k] = inputs[k];
      if (in[k] == nullptr || ((sharedSlots >> k) & 1) == 0) continue;
      const int64_t room = static_cast<int64_t>(copies + 1) * rowLength_;
      if (room <= inputCopies_.count) {
        float* copy = inputCopies_.GetData() + static_cast<int64_t>(copies) * rowLength_;
        std::memcpy(copy, in[k], static_cast<std::size_t>(n) * sizeof(float));
        in[k] = copy;
        ++copies;
      }
    }
    blockInputs = in;
  }
  if (direct) {
    for (int32_t j = 0; j < ch; ++j) Copy(blockInputs != nullptr ? blockInputs[j] : nullptr, outputs[j], n);
  }
  if (routing.clearBeforeMix == 0) {
    for (int32_t b = 0; b < O; ++b) {
      if (b < 64 && (routing.directOutputs & (uint64_t{1} << b)) != 0) continue;
      for (int32_t j = 0; j < ch; ++j) Clear(outputs[b * S + j], n);
    }
  }
  YRoutingBlock block;
  block.Host = this;
  block.Inputs = blockInputs;
  block.Outputs = outputs;
  block.SampleCount = n;
  block.ChannelCount = ch;
  block.Stride = S;
  block.InputSlots = blockInputs != nullptr ? inputSlots : 0;
  block.OutputSlots = outputSlots;
  block.Binding = memo.count;
  block.Arrangement = memoFits ? memo.arrangement : 0;
  MarkUnheardNodes(nodes);
  // Looked at once for every module of the chunk: the thread-local is a call away in a library.
  const bool marked = YAudioThreadScope::IsAudioThread();
  // The last node run, and whether it left its clip's channels as the clip measured them.
  const YRoutingNode* last = nullptr;
  bool lastIntact = false;
  measuredNode_ = nullptr;
  measuredSampleCount_ = n;
  // Whether a slot's meters rest in this block, asked once a slot: the next slot's input meters
  // decide the clip's measurement of this one's outputs, and then its own block.
  auto inputsLive = [](const Processor* q) { return q->MetersIn.MayBeRead() || q->MetersInDb.MayBeRead(); };
  auto outputsLive = [](const Processor* q) { return q->MetersOut.MayBeRead() || q->MetersOutDb.MayBeRead(); };
  auto enabled = [](const Processor* q) { return (q->Host->EffectOptions & MetersEnabled) != 0; };
  bool inLive = nodes.count > 0 && inputsLive(static_cast<const Processor*>(nodes[0]->Processor));
  for (int32_t i = 0; i < nodes.count; ++i) {
    YRoutingNode* node = nodes[i];
    auto* p = static_cast<Processor*>(node->Processor);
    const auto* next = i + 1 < nodes.count ? static_cast<const Processor*>(nodes[i + 1]->Processor) : nullptr;
    const bool outLive = outputsLive(p);
    const bool nextInLive = next != nullptr && inputsLive(next);
    // The clip's peak is for this slot's output meters, the next slot's input meters and, from
    // the last module, for the meters above this host.
    if (p->Module != nullptr) {
      const bool metered = outLive && enabled(p);
      p->Module->measureClipPeak = metered || (next != nullptr ? nextInLive && enabled(next) : measureClipPeak);
      // The output meters read every output.
      p->Module->unheardOutputs = metered ? 0 : node->UnheardOutputs;
    }
    if (node->Unheard || (p->Unheard && !p->Return(*node, block))) {
      p->ProcessUnheard(*node, block);
      last = nullptr;
      measuredNode_ = nullptr;
    } else {
      const bool intact = LeavesClippedOutputs(*p, *node);
      p->Process(*node, block,
                 static_cast<uint8_t>((inLive ? Processor::kInputMetersLive : 0) | (outLive ? Processor::kOutputMetersLive : 0) |
                                      (marked ? Processor::kAudioThreadMarked : 0)));
      last = node;
      // Only the bypass and the mute may have changed in the block; the hold only shrinks.
      lastIntact = intact && !(p->DWB && p->Module->Bypass.IsOn()) && !p->Mute;
      measuredNode_ = lastIntact ? node : nullptr;
    }
    inLive = nextInLive;
  }
  measuredNode_ = nullptr;
  if (routing.clearBeforeMix != 0) {
    for (int32_t b = 0; b < O; ++b) {
      for (int32_t j = 0; j < ch; ++j) Clear(outputs[b * S + j], n);
    }
  }
  // The last node wrote the outputs straight and nothing came after it: its clip's peak stands
  // for them, and this host's core leaves them as they are (see the core's clip).
  clippedPeakChannels = 0;
  if (last != nullptr && lastIntact && routing.clearBeforeMix == 0 && routing.mixes.count == 0) {
    const YAudioPlugin* lastModule = static_cast<const Processor*>(last->Processor)->Module;
    bool straight = lastModule->clippedPeakChannels == ch && last->OutputPointers.count >= ch;
    for (int32_t j = 0; j < ch && straight; ++j) {
      straight = outputs[j] != nullptr && last->OutputPointers[j] == outputs[j];
    }
    if (straight) {
      clippedOutputPeak = lastModule->clippedOutputPeak;
      clippedPeakChannels = -ch;
    }
  }
  if (!routing.mixes.IsEmpty()) AddOutputMixes(routing.mixes, RowBuffers, outputs, n);
}

void YAudioPluginModular::AddOutputMixes(const YRowBufferTable& rows, float** outputs,
                                         int32_t n) const {
  AddOutputMixes(OutputMixes, rows, outputs, n);
}

void YAudioPluginModular::AddOutputMixes(const YArray<YOutputMix, 0>& mixes, const YRowBufferTable& rows,
                                         float** outputs, int32_t n) const {
  const int32_t S = std::max(ChannelStride, 1);
  const int32_t O = OutputBusCount;
  const int32_t ch = std::clamp(InternalChannelCount, 1, S);
  if (O < 1) return;
  for (const YOutputMix& mix : mixes) {
    const int32_t bus = mix.OutputRow % O;
    for (int32_t j = 0; j < ch; ++j) {
      float* out = outputs[bus * S + j];
      const YRowBufferPair& pair = rows[mix.Row * rowSlots_ + j];
      const float* from = mix.Side == 0 ? pair.first.GetData() : pair.second.GetData();
      if (out == nullptr || from == nullptr) continue;
      // The sums a vector at a time: a row and an output are whole buffers of their own, never
      // parts of one at different offsets, so the order of the additions changes nothing.
      YVectorKernels::Add(out, from, n);
    }
  }
}

void YAudioPluginModular::Declick(float** outputs, int32_t n) {
  const int32_t S = std::max(ChannelStride, 1);
  const int32_t slots = std::min(OutputBusCount * S, lastOutputs.count);
  const int32_t ch = std::clamp(InternalChannelCount, 1, S);
  const int32_t version = RoutingVersion.load(std::memory_order_acquire);
  // A routing that has played past its glide, on one stereo bus as the chains of a product
  // nearly always are, only keeps its last samples: the walk below comes to that, without it.
  if (version == processedVersion && declickPosition >= kDeclickLength && slots == 2 && S == 2 && ch == 2) {
    if (outputs[0] != nullptr) lastOutputs[0] = outputs[0][n - 1];
    if (outputs[1] != nullptr) lastOutputs[1] = outputs[1][n - 1];
    return;
  }
  // Slot k carries channel j = k % S; the every-block loop below counts j along instead.
  auto usedAs = [&](int32_t k, int32_t j) { return j < ch && outputs[k] != nullptr; };
  auto used = [&](int32_t k) { return usedAs(k, k % S); };
  if (version != processedVersion) {
    // A new routing starts where the old one's output ended and glides to its own signal;
    // one that fades in from the old routing starts from it anyway.
    if (processedVersion >= 0 && !IsSwitchFading() && !retimedOnly_) {
      for (int32_t k = 0; k < slots; ++k) declickOffsets[k] = used(k) ? lastOutputs[k] - outputs[k][0] : 0.0f;
      declickPosition = 0;
    }
    processedVersion = version;
    retimedOnly_ = false;
  }
  if (declickPosition < kDeclickLength) {
    const int32_t count = std::min(n, kDeclickLength - declickPosition);
    for (int32_t k = 0; k < slots; ++k) {
      if (!used(k)) continue;
      const float offset = declickOffsets[k];
      float* out = outputs[k];
      // The old output's last sample has the weight 1 and the glide's first one a step less:
      // at 1 the first sample would be the old one again, a sample heard twice.
      for (int32_t i = 0; i < count; ++i) {
        const float weight = static_cast<float>(kDeclickLength - declickPosition - i) / (kDeclickLength + 1);
        out[i] += offset * weight;
      }
    }
    declickPosition += count;
  }
  for (int32_t k = 0, j = 0; k < slots; ++k, j = j + 1 < S ? j + 1 : 0) {
    if (usedAs(k, j)) lastOutputs[k] = outputs[k][n - 1];
  }
}

void YAudioPluginModular::ProcessUpdate() {
  GuardedRun("YAudioPluginModular::ProcessUpdate", [&] { YAudioPlugin::ProcessUpdate(); });
}

bool YAudioPluginModular::IsRoutingCurrent() {
  for (Effect* effect : Effects) {
    const auto* p = static_cast<const Processor*>(effect);
    if (p->RoutedEnabled != (p->Enabled.IsOn() ? 1 : 0)) return false;
  }
  // The audio thread swaps the nodes of a row of modes: the processors they play are read.
  if (prepared.load(std::memory_order_acquire) != nullptr) {
    const uint64_t routed = routedModes.load(std::memory_order_acquire);
    for (int32_t i = 0; i < Effects.count && i < kMaximumModes; ++i) {
      const auto* p = static_cast<const Processor*>(Effects[i]);
      if ((routed & (uint64_t{1} << i)) == 0 || p->Module == nullptr) continue;
      if (std::atomic_ref<int32_t>(const_cast<Processor*>(p)->Latency).load(std::memory_order_relaxed) !=
          p->Module->GetTotalLatency()) {
        return false;
      }
    }
    return true;
  }
  for (const YRoutingNode* node : RoutingNodes) {
    const auto* p = static_cast<const Processor*>(node->Processor);
    if (p->Module == nullptr) continue;
    // The audio thread retimes a processor's latency when a nested row's switch lands, at the
    // end of the block; one asked for is as good as taken (if it is not, that asks again).
    const int32_t latency = p->Module->GetSetUpTotalLatency();
    if (std::atomic_ref<int32_t>(const_cast<Processor*>(p)->Latency).load(std::memory_order_relaxed) == latency) continue;
    if (retimeProcessor.load(std::memory_order_acquire) != p || retimeLatency.load(std::memory_order_relaxed) != latency) {
      return false;
    }
  }
  return true;
}

bool YAudioPluginModular::CanRecheckLatency() {
  YLockable* lockable = GetProcessingLock();
  // A routing that matches its processors' latencies (a switch whose rows the audio thread
  // retimed) needs nothing, and is seen without waiting for the lock a rebuild needs.
  if (lockable != nullptr && lockable->TryLock(false)) {
    const bool current = IsRoutingCurrent();
    lockable->Unlock(false);
    if (current) return true;
  }
  if (lockable != nullptr && !lockable->TryLock(true)) return false;
  struct Release {
    YLockable* lock;
    ~Release() {
      if (lock != nullptr) lock->Unlock(true);
    }
  } release{lockable};
  const int32_t before = ChainLatency;
  // A rebuild that would change nothing is left out: the new routing would start with a
  // glide from the old one's last output, at whatever moment the re-check came round.
  if (!IsRoutingCurrent()) {
    YLock processing(lockable, true, true);
    YLock data(GetDataLock(), true, true);
    latencyRecheck_ = true;
    // The same processors with other row delays: the rows crossfade to their new delays by
    // themselves, and the output goes on from where it was, so it needs no glide, and sounds
    // the same at whatever block the re-check comes round.
    auto routed = [this] {
      uint64_t bits = 0;
      for (int32_t i = 0; i < Effects.count && i < kMaximumModes; ++i) {
        for (const YRoutingNode* node : RoutingNodes) {
          if (node->Processor == Effects[i]) bits |= uint64_t{1} << i;
        }
      }
      return bits;
    };
    const uint64_t routedBefore = Effects.count <= kMaximumModes ? routed() : ~uint64_t{0};
    try {
      RebuildRouting(false);
    } catch (...) {
      latencyRecheck_ = false;
      throw;
    }
    latencyRecheck_ = false;
    if (Effects.count <= kMaximumModes && routed() == routedBefore && !linesDropped_ && !IsSwitchFading()) retimedOnly_ = true;
  }
  if (ChainLatency != before) {
    YPluginEventArgs args;
    args.sender = this;
    GetEvent(kEventLatencyChanged).ExecuteImmediately(&args);
  }
  return true;
}

bool YAudioPluginModular::AcceptsMIDIEvent(int32_t index, const YMIDINoteEvent& event) {
  if (index < 0 || index >= RoutingNodes.count) return false;
  const auto* p = static_cast<const Processor*>(RoutingNodes[index]->Processor);
  if (p->MIDIChannel != 0 && p->MIDIChannel != event.Channel + 1) return false;
  if (event.Note < p->NoteMin || event.Note > p->NoteMax) return false;
  return p->Module != nullptr && !p->Module->Bypass.IsOn();
}
