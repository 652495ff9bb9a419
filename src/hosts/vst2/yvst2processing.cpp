// The VST2 adapter's block: offline state, transport, MIDI in, channel mapping, the plug-in's
// processing, MIDI out; and the two MIDI queues behind it.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/yexception.h"
#include "core/yintlimits.h"
#include "core/yrealtime.h"
#include "hosts/vst2/yaudiopluginvstadapter.h"
#include "plugin/yaudioplugin.h"

using namespace platform::vst2;

// ---- the MIDI event list ----

bool YVSTMidiEventList::Reserve(int32_t n) {
  // Capacity grows to the next power of two, so Reserve(5) on an empty list makes room for 8. On
  // failure the list keeps its events and its old block.
  if (n <= capacity) return true;
  // Counted in 64 bits: for n above 2^30 the doubling reaches 2^31, which an int32_t could not
  // hold and the test below refuses.
  int64_t grown = 1;
  while (grown < n) grown <<= 1;
  if (grown > INT32_MAX) return false;
  void* block = std::aligned_alloc(32, static_cast<std::size_t>(grown) * sizeof(VstMidiEvent));
  if (block == nullptr) return false;
  // The old block is freed only after this copy. An empty list may have no block at all, hence the
  // test.
  if (count > 0) std::memcpy(block, data, static_cast<std::size_t>(count) * sizeof(VstMidiEvent));
  std::free(data);
  data = static_cast<VstMidiEvent*>(block);
  capacity = static_cast<int32_t>(grown);
  return true;
}

// Returns false, with the list unchanged, when no room can be made for the event.
bool YVSTMidiEventList::Append(const VstMidiEvent& event) {
  if (count >= capacity && !Reserve(count + 1)) return false;
  data[count++] = event;
  return true;
}

// On every path source ends empty and without a block; if the room cannot be made, its events are
// dropped.
void YVSTMidiEventList::MoveAppend(YVSTMidiEventList& source) {
  if (source.count == 0) {
    source.Free();
    return;
  }
  if (count == 0) {
    // This list may be empty and still own a block, which would leak when the pointer is replaced.
    Free();
    data = source.data;
    capacity = source.capacity;
    count = source.count;
    source.data = nullptr;
    source.capacity = 0;
    source.count = 0;
    return;
  }
  if (Reserve(count + source.count)) {
    std::memcpy(data + count, source.data,
                static_cast<std::size_t>(source.count) * sizeof(VstMidiEvent));
    count += source.count;
  }
  source.Free();
}

// Exchanges the blocks without copying events or allocating, which keeps the time under a queue's
// lock short.
void YVSTMidiEventList::Swap(YVSTMidiEventList& other) {
  VstMidiEvent* d = data;
  const int32_t c = capacity;
  const int32_t n = count;
  data = other.data;
  capacity = other.capacity;
  count = other.count;
  other.data = d;
  other.capacity = c;
  other.count = n;
}

void YVSTMidiEventList::Free() {
  std::free(data);
  data = nullptr;
  capacity = 0;
  count = 0;
}

// ---- MIDI ----

int32_t YAudioPluginVSTAdapter::processEvents(VstEvents* events) {
  GuardedRun("YAudioPluginVSTAdapter::processEvents", [&] {
    if (events == nullptr || events->numEvents <= 0) return;
    // Hosts call this on the audio thread, just before the block; the block only takes the
    // lock for a swap.
    YShortLock lock(&midiInLock);
    for (int32_t i = 0; i < events->numEvents; ++i) {
      const VstEvent* event = events->events[i];
      // Other kinds of event, system exclusive among them, are skipped. The type also tells that
      // the record can be read as a whole VstMidiEvent below.
      if (event == nullptr || event->type != kVstMidiType) continue;
      VstMidiEvent copy;
      // Copied because the host's records need not outlive this call.
      std::memcpy(&copy, event, sizeof copy);
      midiInput.Append(copy);
    }
  });
  return 1;
}

void YAudioPluginVSTAdapter::DeliverMIDIInput() {
  YAudioPlugin* p = GetPlugin();
  // The audio thread never waits: events that arrive while the queue is being filled wait
  // for the next block.
  if (!midiInLock.TryLock(true)) return;
  // midiInputBlock was cleared after the last delivery, so the swap hands an empty list back to
  // midiInput, and the events are then scheduled without the lock.
  if (midiInput.count > 0) midiInput.Swap(midiInputBlock);
  midiInLock.Unlock(true);
  for (int32_t i = 0; i < midiInputBlock.count; ++i) {
    const VstMidiEvent& event = midiInputBlock.data[i];
    uint8_t message[4];
    std::memcpy(message, event.midiData, 4);
    // Data bytes are seven bits wide; a host's stray high bit must not turn into a status.
    message[1] &= 0x7F;
    message[2] &= 0x7F;
    // A negative offset, such as -5, is scheduled at 0, the block's start.
    p->ScheduleMIDIEvent(event.deltaFrames > 0 ? event.deltaFrames : 0, message);
  }
  midiInputBlock.Clear();
}

void YAudioPluginVSTAdapter::GenerateMIDIEvent(int32_t sampleOffset, const uint8_t message[4]) {
  if (message == nullptr) return;
  VstMidiEvent event;
  // Zeroes the fields not set below, so the host reads no stray values in them.
  std::memset(&event, 0, sizeof event);
  event.type = kVstMidiType;
  event.byteSize = sizeof(VstMidiEvent);
  event.deltaFrames = sampleOffset;
  std::memcpy(event.midiData, message, 4);
  YShortLock lock(&midiOutLock);
  // The audio thread keeps to the room made at set-up; a block that produces more drops the
  // rest rather than allocate.
  if (YAudioThreadScope::IsAudioThread() && midiOutput.count >= midiOutput.capacity) return;
  midiOutput.Append(event);
}

void YAudioPluginVSTAdapter::SendMIDIOutput() {
  if (getHostCallback() == nullptr) return;
  if (!midiOutLock.TryLock(true)) return;
  // Capacities change places too, so both lists need room: GenerateMIDIEvent drops, on the audio
  // thread, what goes beyond the capacity of the list it finds here.
  if (midiOutput.count > 0) midiOutput.Swap(midiOutputBlock);
  midiOutLock.Unlock(true);
  const int32_t n = midiOutputBlock.count;
  if (n == 0) return;
  if (n > outputEventsCapacity) {
    // Only a block with more events than any before grows the block.
    void* grown = std::malloc(VstEventsSize(n));
    if (grown == nullptr) {
      midiOutputBlock.Clear();
      return;
    }
    // The old block goes only once the new one is there. Its content need not be kept, as it is
    // filled afresh below.
    std::free(outputEvents);
    outputEvents = grown;
    outputEventsCapacity = n;
  }
  VstEvents* events = static_cast<VstEvents*>(outputEvents);
  events->numEvents = n;
  events->reserved = 0;
  for (int32_t i = 0; i < n; ++i) {
    // The host gets pointers into midiOutputBlock, which must therefore not be changed until the
    // send has returned.
    events->events[i] = reinterpret_cast<VstEvent*>(&midiOutputBlock.data[i]);
  }
  sendVstEventsToHost(events);
  midiOutputBlock.Clear();
}

// ---- transport ----

void YAudioPluginVSTAdapter::UpdateTransport(bool offline) {
  YTransportInfo& t = GetTransport();
  // Whatever the host does not supply, or supplies unusably, keeps its reset value.
  t.Reset();
  const VstTimeInfo* info = getTimeInfo(kTimeInfoRequest);
  if (info == nullptr) return;
  constexpr double kTiny = 1e-10;
  // Offline, a position of zero or less counts as not given; in real time zero is taken as it is.
  if (!(offline && info->samplePos <= kTiny) && std::isfinite(info->samplePos)) {
    t.samplePosition = static_cast<int64_t>(std::llround(info->samplePos));
  }
  if ((info->flags & kVstTempoValid) != 0 && info->tempo > 1.0 && std::isfinite(info->tempo)) {
    t.tempo = info->tempo;
  }
  if ((info->flags & kVstPpqPosValid) != 0 && !(offline && info->ppqPos <= kTiny) &&
      std::isfinite(info->ppqPos)) {
    t.position = info->ppqPos;
  }
  if ((info->flags & kVstTimeSigValid) != 0 && info->timeSigNumerator != 0) {
    t.timeSigNumerator = info->timeSigNumerator;
    t.timeSigDenominator = info->timeSigDenominator;
  }
  if ((info->flags & kVstBarsValid) != 0 && std::isfinite(info->barStartPos)) {
    // The bar start is rounded to a grid set by the denominator taken just above. With 8, u is 2
    // and 3.4999 becomes 7 / 2 = 3.5; with 4 or less, u is 1 and it rounds to whole quarter notes.
    const int32_t d = t.timeSigDenominator / 4;
    const int32_t u = d >= 2 ? d : 1;
    const double scaled = std::nearbyint(u * info->barStartPos);
    // Beyond this range the cast to int32_t would be undefined, so the reset bar start stays.
    if (std::fabs(scaled) < double{kInt32Max})
      t.barStart = static_cast<int32_t>(scaled) / static_cast<double>(u);
  }
  // An empty or reversed range, or one with a NaN, fails this test and leaves the reset cycle.
  if (info->cycleStartPos < info->cycleEndPos - kTiny) {
    t.cycleStart = info->cycleStartPos;
    t.cycleEnd = info->cycleEndPos;
  }
  // An offline render counts as playing even when the host does not set the flag.
  if (offline || (info->flags & kVstTransportPlaying) != 0) t.flags |= YTransportInfo::kPlaying;
}

// ---- the block ----

void YAudioPluginVSTAdapter::MapChannels(float** host, int32_t hostCount, int32_t buses,
                                         float** mapped) {
  const YAudioPlugin* p = GetPlugin();
  const int32_t stride = p->ChannelStride;
  // A bus never takes more host channels than it has slots.
  const int32_t taken = p->BusChannelCount < stride ? p->BusChannelCount : stride;
  // The cursor runs through the host's channels across all buses. With one channel per bus and a
  // stride of 2, host channels 0 and 1 fill the slots as 0, 0 and 1, 1.
  int32_t cursor = 0;
  for (int32_t bus = 0; bus < buses; ++bus) {
    float** slots = mapped + static_cast<std::ptrdiff_t>(bus) * stride;
    if (host == nullptr || cursor >= hostCount || host[cursor] == nullptr) {
      for (int32_t k = 0; k < stride; ++k) slots[k] = nullptr;
      // A bus without host channels still uses up its places, so the buses after it keep theirs.
      cursor += taken;
      continue;
    }
    float* last = nullptr;
    for (int32_t k = 0; k < taken; ++k) {
      // A host that is short of channels has its last one repeated: with 3 channels and 2 per bus,
      // the second bus gets channel 2 twice.
      last = host[cursor < hostCount ? cursor : hostCount - 1];
      slots[k] = last;
      ++cursor;
    }
    for (int32_t k = taken; k < stride; ++k) slots[k] = last;
  }
}

void YAudioPluginVSTAdapter::setBlockSize(int32_t size) {
  AudioEffectX::setBlockSize(size);
  GuardedRun("YAudioPluginVSTAdapter::setBlockSize", [&] { SetMaxBlockSize(size); });
}

void YAudioPluginVSTAdapter::processReplacing(float** inputs, float** outputs, int32_t frames) {
  const YAudioThreadScope audioThread;
  if (outputs == nullptr || frames <= 0) return;
  GuardedRun("YAudioPluginVSTAdapter::processReplacing", [&] {
    YAudioPlugin* p = GetPlugin();
    if (p == nullptr) return;
    // Stored with each block, since a host may change its audio thread; setParameter compares
    // against it.
    processThread.store(std::this_thread::get_id(), std::memory_order_release);
    const bool offline = IsOfflineNow();
    // A set-up waits for locks and allocates, so the switch hands it over: to the drain before
    // the next offline block, or to the thread that drains events in real time.
    if (SetOfflineFlag(offline)) RequestSetUp();
    UpdateTransport(offline);
    const YHostBlock block(*this);
    if (!block.IsHeld()) {
      // Without the block the input is passed on, and queued MIDI in both directions stays for a
      // later block.
      PassThroughAligned(inputs, inputs != nullptr ? hostInputChannels : 0, outputs,
                         hostOutputChannels, frames);
      return;
    }
    // Kept before the processing, because a host may pass the same buffers as input and output.
    KeepDryInput(inputs, inputs != nullptr ? hostInputChannels : 0, frames);
    // Delivered before ProcessAudio so that the events sound in the block they belong to.
    DeliverMIDIInput();

    const int32_t inputBuses = p->InputBusCount;
    const int32_t outputBuses = p->GetOutputBusCount();
    const int32_t h = p->BusChannelCount;
    const int32_t stride = p->ChannelStride;
    if ((h == stride && arrangementMatches) ||
        (inputBuses == 1 && outputBuses == 1 && arrangementMatches)) {
      ProcessAudio(inputs, outputs, frames);
    } else if (stride > 0 && stride * inputBuses <= kMaxMappedChannels &&
               stride * outputBuses <= kMaxMappedChannels) {
      // On the stack, as the audio thread should not allocate; the tests above keep both mappings
      // within these arrays.
      float* mappedInputs[kMaxMappedChannels];
      float* mappedOutputs[kMaxMappedChannels];
      MapChannels(inputs, hostInputChannels, inputBuses, mappedInputs);
      MapChannels(outputs, hostOutputChannels, outputBuses, mappedOutputs);
      ProcessAudio(inputBuses > 0 ? mappedInputs : nullptr, mappedOutputs, frames);
    }
    // Comes after the processing so that the MIDI this block produced goes out with it.
    SendMIDIOutput();
  });
}
