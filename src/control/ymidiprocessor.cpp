/*
 * Decodes channel MIDI messages and carries them down a tree of processors, each with its own note
 * counters and pedal state. ProcessMIDIEvent turns raw bytes into a call of a virtual operation,
 * which typically offers the event to the children by channel mask and filter and also applies it
 * locally. Notes end in ProcessNotePerformCore, which counts instances and marks note-offs that a
 * pedal keeps back. ProcessSustain and ProcessSostenuto deliver those later through DispatchNote,
 * which does not count again. Reset empties the counters, so code that has just delivered a
 * note-off must check HasNoteCounters before it touches them again.
 */
#include "control/ymidiprocessor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "core/yexception.h"

namespace {

// Data bytes become values by multiplication; the decoder never divides on the event path.
constexpr double kPer127 = 1.0 / 127.0;
// 126 and 16382 are one less than the largest 7-bit and 14-bit values, matching the decoders
// below, which subtract 1 first.
constexpr double kPer126 = 1.0 / 126.0;
constexpr double kPer16382 = 1.0 / 16382.0;
// Half the 14-bit range, since pitch bend is measured from its centre.
constexpr double kPer8192 = 1.0 / 8192.0;

// These are compared after a 14-bit pair has been joined, so controller 39 completing a pending 7
// arrives here as 7.
constexpr int8_t kVolumeController = 7;
constexpr int8_t kPanoramaController = 10;
constexpr int8_t kSustainController = 64;
constexpr int8_t kSostenutoController = 66;
constexpr int8_t kAllNotesOffController = 123;
constexpr int8_t kMonoModeController = 126;

bool IsChannel(int32_t channel) {
  return channel >= 0 && channel < YMIDIProcessorBase::kChannels;
}

// Every operation holds the lock the same way: waiting (the lock is re-entrant, and the
// audio path already holds it when MIDI arrives) and exclusively. The processor's lock is
// named by a set-up, which may run on the event drive beside a block that forwards MIDI to
// this processor (a chain made ready for the next mode): it is read whole.
class YMIDILock : public YLock {
 public:
  // Takes the pointer field by reference, not by value: a copy made by the caller would be a plain
  // read outside the atomic load. The const_cast is there because atomic_ref needs a non-const
  // object; the field is only read.
  explicit YMIDILock(YLockable* const& place)
      : YLock(std::atomic_ref<YLockable*>(const_cast<YLockable*&>(place))
                  .load(std::memory_order_acquire),
              true, true) {}
};

// The two counts and Held keep their defaults of 0 and false; callers that know the counts fill
// them in afterwards. A note of -1 (channel pressure) survives the narrowing.
YMIDINoteEvent MakeEvent(int32_t offset, double time, int32_t channel, int32_t note,
                         uint8_t kind, double value) {
  YMIDINoteEvent event;
  event.SampleOffset = offset;
  event.Time = time;
  event.Channel = static_cast<int8_t>(channel);
  event.Note = static_cast<int8_t>(note);
  event.Kind = kind;
  event.Value = value;
  return event;
}

// 0 and 1 both give 0, so that 64 is the middle and 127 the top.
double SevenBitValue(int32_t d) { return d >= 2 ? (d - 1) * kPer126 : 0.0; }
// The same shape with 14 bits: 8192 gives 8191/16382 = 0.5 and 16383 gives 1.
double FourteenBitValue(int32_t w) { return w >= 2 ? (w - 1) * kPer16382 : 0.0; }
// Pressure 1 is the smallest that counts, so 127 gives 126/127.
double PressureValue(int32_t p) { return p >= 1 ? (p - 1) * kPer127 : 0.0; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Filter and output

YMIDIFilter::~YMIDIFilter() = default;

// The event is passed by reference, so what an override changes in it is also seen by the child,
// by later children and by the parent's own counting.
bool YMIDIFilter::AcceptNote(YMIDINoteEvent&) { return true; }
bool YMIDIFilter::AcceptController(int32_t, double, int32_t, int8_t, double) { return true; }
bool YMIDIFilter::AcceptSustain(int32_t, double, int32_t, bool, double) { return true; }
bool YMIDIFilter::AcceptSostenuto(int32_t, double, int32_t, bool, double) { return true; }
bool YMIDIFilter::AcceptMonoMode(int32_t, double, int32_t) { return true; }
bool YMIDIFilter::AcceptAftertouch(YMIDINoteEvent&) { return true; }
bool YMIDIFilter::AcceptProgramChange(int32_t, double, int32_t, int8_t) { return true; }
bool YMIDIFilter::AcceptVolume(int32_t, double, int32_t, double) { return true; }
bool YMIDIFilter::AcceptPanorama(int32_t, double, int32_t, double) { return true; }
bool YMIDIFilter::AcceptPitchBend(int32_t, double, int32_t, double) { return true; }

YMIDIOutput::~YMIDIOutput() = default;

void YMIDIOutput::SendMIDIEvent(int32_t, const uint8_t[4]) {}

void YMIDIOutput::SendNote(int32_t sampleOffset, int8_t channel, int8_t note, double velocity,
                           bool on) {
  // A velocity outside 0..1 (or NaN) must still give a data byte.
  double scaled = velocity * 127.0;
  // Written as a negated comparison because every comparison with NaN is false; "scaled < 0.0"
  // would let NaN through to lround.
  if (!(scaled >= 0.0)) scaled = 0.0;
  if (scaled > 127.0) scaled = 127.0;
  // lround rounds halves away from zero, so velocity 0.5 becomes 63.5 and then 64.
  const uint8_t message[4] = {
      static_cast<uint8_t>((on ? 0x90 : 0x80) | (channel & 0x0F)),
      static_cast<uint8_t>(note & 0x7F),
      static_cast<uint8_t>(std::lround(scaled)),
      1,
  };
  SendMIDIEvent(sampleOffset, message);
}

// ---------------------------------------------------------------------------------------
// Processor base

YMIDIProcessorBase::YMIDIProcessorBase() { YMIDIProcessorBase::Reset(); }

YMIDIProcessorBase::~YMIDIProcessorBase() = default;

// All three arrays must be full, because the callers index them together. Also guards the channel
// index, so any integer may be passed.
bool YMIDIProcessorBase::HasNoteCounters(int32_t channel) const {
  return IsChannel(channel) && soundingCounts[channel].count == kNotes &&
         sustainedReleases[channel].count == kNotes && sostenutoCounts[channel].count == kNotes;
}

template <typename Accept>
bool YMIDIProcessorBase::Listens(const YMIDIProcessorBase& child, int32_t channel,
                                 Accept&& accept) {
  // The channel test comes before the shift below, which is undefined for a negative or too large
  // count.
  if (!child.IsEnabled() || !IsChannel(channel)) return false;
  if ((child.channelMask & (uint32_t{1} << channel)) == 0) return false;
  // The filter is asked last, as its predicate may act on the event: it must run only for an
  // enabled child that listens on this channel.
  return child.filter == nullptr || accept(*child.filter);
}

template <typename Accept, typename Call>
void YMIDIProcessorBase::Forward(int32_t channel, Accept&& accept, Call&& call) {
  // The call made on a child is normally the same operation, which forwards to that child's own
  // children in turn, so the tree is walked depth first in the order of adding.
  for (int32_t i = 0; i < children.count; ++i) {
    YMIDIProcessorBase* child = children[i];
    if (Listens(*child, channel, accept)) call(*child);
  }
}

void YMIDIProcessorBase::Reset() {
  YMIDILock hold(lock);
  for (int32_t i = 0; i < children.count; ++i) {
    if (children[i]->IsEnabled()) children[i]->Reset();
  }
  sustainActive = false;
  sostenutoActive = false;
  // The storage stays: Reset also comes from all-notes-off on the audio thread, and the
  // next note must not allocate there again.
  for (int32_t c = 0; c < kChannels; ++c) {
    // A count of 0 is what makes HasNoteCounters false. It stays false until EnsureNoteCounters
    // runs for the next note on the channel and zeroes the old contents.
    sustainedReleases[c].count = 0;
    sostenutoCounts[c].count = 0;
    soundingCounts[c].count = 0;
    channelCounts[c] = 0;
  }
}

void YMIDIProcessorBase::ProcessNote(YMIDINoteEvent&) { YMIDILock hold(lock); }

void YMIDIProcessorBase::DispatchNote(YMIDINoteEvent& event) {
  YMIDILock hold(lock);
  ProcessNote(event);
}

// One event object serves the whole subtree. Children write their own counts and Held into it, and
// the core then overwrites these with this processor's results, so the children must come first.
void YMIDIProcessorBase::ProcessNotePerform(YMIDINoteEvent& event, bool dispatch) {
  YMIDILock hold(lock);
  ForwardNote(event);
  ProcessNotePerformCore(event, dispatch);
}

void YMIDIProcessorBase::ForwardNote(YMIDINoteEvent& event) {
  YMIDILock hold(lock);
  for (int32_t i = 0; i < children.count; ++i) {
    YMIDIProcessorBase* child = children[i];
    // Tested before Listens, so that a filter is never asked about a note outside the child's
    // range. Both limits are inclusive.
    if (child->lowestNote > event.Note || child->highestNote < event.Note) continue;
    if (Listens(*child, event.Channel,
                [&event](YMIDIFilter& f) { return f.AcceptNote(event); })) {
      child->ProcessNotePerform(event, true);
    }
  }
}

void YMIDIProcessorBase::EnsureNoteCounters(int32_t channel) {
  if (!IsChannel(channel)) return;
  YIntArray* arrays[3] = {&sustainedReleases[channel], &sostenutoCounts[channel],
                          &soundingCounts[channel]};
  // All storage first, so that a failed allocation leaves the three arrays alike.
  for (YIntArray* array : arrays) {
    // Allocates only while the capacity is too small, normally at the channel's first note; after
    // a Reset the kept storage is used again.
    if (array->capacity < kNotes) array->SetCapacity(kNotes);
  }
  for (YIntArray* array : arrays) {
    if (array->count < kNotes) {
      // Only the part beyond the current count is cleared. This runs for every note, and clearing
      // the whole array would lose the notes already sounding.
      std::fill(array->data + array->count, array->data + kNotes, 0);
    }
    array->count = kNotes;
  }
}

void YMIDIProcessorBase::ProcessNotePerformCore(YMIDINoteEvent& event, bool dispatch) {
  GuardedRun("YMIDIProcessorBase::ProcessNotePerformCore", [&] {
    YMIDILock hold(lock);
    const int32_t c = event.Channel;
    const int32_t n = event.Note;
    // Such an event is neither counted nor dispatched, and its result fields keep what they held.
    if (!IsChannel(c) || n < 0 || n >= kNotes) return;
    EnsureNoteCounters(c);
    int32_t& sounding = soundingCounts[c][n];
    int32_t& sustained = sustainedReleases[c][n];
    // How many instances the sostenuto pedal keeps. With captured 1 and sounding 2, the note was
    // struck again after the pedal went down: the first note-off lowers sounding to 1 and is a
    // real release, the second finds 1 >= 1 and is held.
    const int32_t captured = sostenutoCounts[c][n];
    int32_t& channelCount = channelCounts[c];
    // A note-on reports the sustain pedal's state here; the note-off branches below end with Held
    // true when nothing was released.
    bool held = sustainActive;
    if (event.Kind != YMIDINoteEvent::kNoteOff) {
      ++sounding;
      ++channelCount;
    } else if (sustainActive) {
      // The sounding count stays up, since the note still sounds. It comes down in ReleaseHeldNote
      // once the pedals let go.
      ++sustained;
    } else if (captured >= sounding) {
      // Captured by the sostenuto pedal, or not sounding at all.
      held = true;
    } else {
      held = false;
      if (sounding > 0) {
        --sounding;
        --channelCount;
      }
    }
    sounding = std::max(sounding, 0);
    channelCount = std::max(channelCount, 0);
    event.NoteCount = sounding;
    event.ChannelNoteCount = channelCount;
    event.Held = held;
    // The channel total is the sum over its notes, so it can't be below one of them. If it is, the
    // counters no longer agree: everything is reset and the event is not dispatched.
    if (channelCount < sounding) {
      ResetAll();
      return;
    }
    // Held note-offs are dispatched too, so a subclass must look at Held before it ends a note.
    // The real release follows as a second note-off with Held false.
    if (dispatch) ProcessNote(event);
  });
}

void YMIDIProcessorBase::ReleaseHeldNote(int32_t offset, double time, int32_t channel,
                                         int32_t note) {
  // The references are used only up to the dispatch, and the counts are copied into the event
  // before it, because the handler may reset this processor.
  int32_t& sounding = soundingCounts[channel][note];
  int32_t& channelCount = channelCounts[channel];
  sounding = std::max(sounding - 1, 0);
  channelCount = std::max(channelCount - 1, 0);
  YMIDINoteEvent event =
      MakeEvent(offset, time, channel, note, YMIDINoteEvent::kNoteOff, 0.0);
  event.NoteCount = sounding;
  event.ChannelNoteCount = channelCount;
  DispatchNote(event);
}

// The note-offs that DispatchNote delivers may reset this processor; each loop asks again
// whether the counters still exist before it touches them.
void YMIDIProcessorBase::ProcessSustain(int32_t offset, double time, int32_t, bool down,
                                        double) {
  GuardedRun("YMIDIProcessorBase::ProcessSustain", [&] {
    // A pedal that is not honoured counts as up, so even a pedal-down message then runs the
    // release loop and frees what was held before.
    sustainActive = sustainHonoured && down;
    if (sustainActive) return;
    // One pedal for all channels: its release frees the held notes of every channel.
    for (int32_t c = 0; c < kChannels; ++c) {
      for (int32_t n = 0; n < kNotes && HasNoteCounters(c); ++n) {
        int32_t& sustained = sustainedReleases[c][n];
        if (sustained <= 0) continue;
        // What the sostenuto pedal still covers is released with that pedal.
        const int32_t k = sustained - sostenutoCounts[c][n];
        // Cleared before the note-offs go out, since the reference may not be used after a
        // dispatch. It also means that a repeated pedal-up finds nothing left to release.
        sustained = 0;
        for (int32_t i = 0; i < k && HasNoteCounters(c); ++i) ReleaseHeldNote(offset, time, c, n);
      }
    }
  });
}

void YMIDIProcessorBase::ProcessSostenuto(int32_t offset, double time, int32_t channel,
                                          bool down, double) {
  GuardedRun("YMIDIProcessorBase::ProcessSostenuto", [&] {
    sostenutoActive = sostenutoHonoured && down;
    if (sostenutoActive) {
      // A channel without counters captures nothing: its counts stay empty.
      if (HasNoteCounters(channel)) {
        // Copies the counts of this channel only; captures of other channels stay as they are.
        // Notes struck later raise sounding above the captured count, which is how the core tells
        // them apart.
        std::memcpy(sostenutoCounts[channel].data, soundingCounts[channel].data,
                    sizeof(int32_t) * kNotes);
      }
      return;
    }
    for (int32_t c = 0; c < kChannels; ++c) {
      for (int32_t n = 0; n < kNotes && HasNoteCounters(c); ++n) {
        int32_t& captured = sostenutoCounts[c][n];
        if (captured <= 0) continue;
        // The mirror of the sustain release: note-offs that the sustain pedal still holds are left
        // to it. With captured 2 and sustained 1, one is released now and one when the sustain
        // pedal lifts.
        const int32_t k = captured - sustainedReleases[c][n];
        captured = 0;
        for (int32_t i = 0; i < k && HasNoteCounters(c); ++i) ReleaseHeldNote(offset, time, c, n);
      }
    }
  });
}

void YMIDIProcessorBase::ProcessAllNotesOff(int32_t offset, double time) {
  GuardedRun("YMIDIProcessorBase::ProcessAllNotesOff", [&] {
    YMIDILock hold(lock);
    // No enabled flag, channel mask or filter is consulted here, so that a child switched off or
    // masked while notes sounded still ends them.
    for (int32_t i = 0; i < children.count; ++i) children[i]->ProcessAllNotesOff(offset, time);
    for (int32_t c = 0; c < kChannels; ++c) {
      for (int32_t n = 0; n < kNotes && HasNoteCounters(c); ++n) {
        // Both pedal counts go before the note-offs, so that no held or captured instance is left
        // to be released a second time.
        sustainedReleases[c][n] = 0;
        sostenutoCounts[c][n] = 0;
        // One note-off per instance: a note struck twice gets two.
        while (HasNoteCounters(c) && soundingCounts[c][n] > 0) {
          // The total has run out while a note still counts as sounding, so the counters disagree.
          // ResetAll drops them without further note-offs.
          if (channelCounts[c] <= 0) {
            ResetAll();
            return;
          }
          int32_t& sounding = soundingCounts[c][n];
          --sounding;
          --channelCounts[c];
          // A note struck twice is sent off with NoteCount 1, then 0. Held stays false, so
          // subclasses take these as real releases even while a pedal is down.
          YMIDINoteEvent event = MakeEvent(offset, time, c, n, YMIDINoteEvent::kNoteOff, 0.0);
          event.NoteCount = sounding;
          event.ChannelNoteCount = channelCounts[c];
          DispatchNote(event);
        }
      }
    }
    std::fill(std::begin(channelCounts), std::end(channelCounts), 0);
    // Lifts the pedals as well, and leaves the channels without counters until their next note.
    Reset();
  });
}

void YMIDIProcessorBase::ProcessSustainPedal(int32_t offset, double time, int32_t channel,
                                             bool down, double value) {
  YMIDILock hold(lock);
  // Each child that accepts works the pedal on its own counters, before this processor releases
  // its own held notes.
  Forward(
      channel,
      [&](YMIDIFilter& f) { return f.AcceptSustain(offset, time, channel, down, value); },
      [&](YMIDIProcessorBase& child) {
        child.ProcessSustainPedal(offset, time, channel, down, value);
      });
  ProcessSustain(offset, time, channel, down, value);
}

void YMIDIProcessorBase::ProcessSostenutoPedal(int32_t offset, double time, int32_t channel,
                                               bool down, double value) {
  YMIDILock hold(lock);
  Forward(
      channel,
      [&](YMIDIFilter& f) { return f.AcceptSostenuto(offset, time, channel, down, value); },
      [&](YMIDIProcessorBase& child) {
        child.ProcessSostenutoPedal(offset, time, channel, down, value);
      });
  ProcessSostenuto(offset, time, channel, down, value);
}

void YMIDIProcessorBase::ResetAll() {
  YMIDILock hold(lock);
  for (int32_t i = 0; i < children.count; ++i) {
    // Reset below reaches children only through their Reset, so an override of ResetAll in a child
    // depends on this call.
    if (children[i]->IsEnabled()) children[i]->ResetAll();
  }
  Reset();
}

void YMIDIProcessorBase::ProcessMonoMode(int32_t offset, double time, int32_t channel) {
  YMIDILock hold(lock);
  Forward(
      channel, [&](YMIDIFilter& f) { return f.AcceptMonoMode(offset, time, channel); },
      [&](YMIDIProcessorBase& child) { child.ProcessMonoMode(offset, time, channel); });
  // Goes beyond the given channel: it ends the notes of all 16 channels, and those of every child,
  // including children that Forward passed over.
  ProcessAllNotesOff(offset, time);
}

void YMIDIProcessorBase::ProcessAftertouch(YMIDINoteEvent& event) {
  YMIDILock hold(lock);
  // The note range of a child is not checked here, and no counters change. Channel pressure
  // arrives with note -1.
  Forward(
      event.Channel, [&](YMIDIFilter& f) { return f.AcceptAftertouch(event); },
      [&](YMIDIProcessorBase& child) { child.ProcessAftertouch(event); });
}

void YMIDIProcessorBase::ProcessProgramChange(int32_t offset, double time, int32_t channel,
                                              int8_t program) {
  YMIDILock hold(lock);
  Forward(
      channel,
      [&](YMIDIFilter& f) { return f.AcceptProgramChange(offset, time, channel, program); },
      [&](YMIDIProcessorBase& child) {
        child.ProcessProgramChange(offset, time, channel, program);
      });
}

void YMIDIProcessorBase::ProcessVolume(int32_t offset, double time, int32_t channel,
                                       double value) {
  YMIDILock hold(lock);
  // Kept whether or not a child accepts it. The children receive the same value, not one scaled by
  // this processor's.
  volume = value;
  Forward(
      channel, [&](YMIDIFilter& f) { return f.AcceptVolume(offset, time, channel, value); },
      [&](YMIDIProcessorBase& child) { child.ProcessVolume(offset, time, channel, value); });
}

void YMIDIProcessorBase::ProcessPanorama(int32_t offset, double time, int32_t channel,
                                         double value) {
  YMIDILock hold(lock);
  panorama = value;
  Forward(
      channel, [&](YMIDIFilter& f) { return f.AcceptPanorama(offset, time, channel, value); },
      [&](YMIDIProcessorBase& child) { child.ProcessPanorama(offset, time, channel, value); });
}

void YMIDIProcessorBase::ProcessPitchBend(int32_t offset, double time, int32_t channel,
                                          double value) {
  YMIDILock hold(lock);
  pitchBend = value;
  Forward(
      channel, [&](YMIDIFilter& f) { return f.AcceptPitchBend(offset, time, channel, value); },
      [&](YMIDIProcessorBase& child) { child.ProcessPitchBend(offset, time, channel, value); });
}

bool YMIDIProcessorBase::ProcessMIDIController(int32_t offset, double time, int32_t channel,
                                               int8_t controller, double value) {
  return GuardedCall("YMIDIProcessorBase::ProcessMIDIController", false, [&] {
    YMIDILock hold(lock);
    bool result = false;
    // For the controllers handled below, a child can be reached twice: here with the controller,
    // and again when the operation itself forwards. Each path asks a different filter predicate,
    // except all-notes-off, which asks none the second time.
    Forward(
        channel,
        [&](YMIDIFilter& f) {
          return f.AcceptController(offset, time, channel, controller, value);
        },
        [&](YMIDIProcessorBase& child) {
          if (child.ProcessMIDIController(offset, time, channel, controller, value)) {
            result = true;
          }
        });
    // Virtual calls, so that a subclass's pedal or all-notes-off also applies when it
    // arrives as a controller.
    switch (controller) {
      case kVolumeController:
        ProcessVolume(offset, time, channel, value);
        return true;
      case kPanoramaController:
        // Maps 0..1 to -1..1: data byte 64 gives 0.5 and so the centre 0, 0 gives -1 and 127 gives
        // 1.
        ProcessPanorama(offset, time, channel, std::clamp(2.0 * value - 1.0, -1.0, 1.0));
        return true;
      case kSustainController:
        // With the default threshold of 0.5, data byte 64 gives 63/126 = 0.5 and counts as down,
        // while 63 gives 62/126 and counts as up.
        ProcessSustainPedal(offset, time, channel, value >= pedalThreshold, value);
        return true;
      case kSostenutoController:
        ProcessSostenutoPedal(offset, time, channel, value >= pedalThreshold, value);
        return true;
      case kAllNotesOffController:
        ProcessAllNotesOff(offset, time);
        return true;
      case kMonoModeController:
        ProcessMonoMode(offset, time, channel);
        return true;
      default:
        // A controller with no operation of its own counts as handled only when some child reacted
        // to it.
        return result;
    }
  });
}

void YMIDIProcessorBase::AddChild(YMIDIProcessorBase* child) {
  // Adding itself would make every forwarded event recurse without end. Longer loops and
  // duplicates are not detected: callers must keep the tree free of cycles, and a child added
  // twice gets each event twice.
  if (child == nullptr || child == this) return;
  children.Add(child);
}

// ---------------------------------------------------------------------------------------
// Processor with raw MIDI

YMIDIProcessor::YMIDIProcessor() : midiOutput(&SilentOutput()) {
  // Until the owner fills in the record, events are timed from position 0 at tempo 120.
  transport.tempo = 120;
  transport.position = 0;
  transport.barStart = 0;
  transport.samplePosition = -1;
  transport.timeSigNumerator = 4;
  transport.timeSigDenominator = 4;
  transport.cycleStart = -1;
  transport.cycleEnd = -1;
  transport.flags = 0;
}

YMIDIOutput& YMIDIProcessor::SilentOutput() {
  // Built on first use, which is the first constructor call, as each processor starts out pointing
  // to it. It holds no data, so sharing it is harmless.
  static YMIDIOutput silent;
  return silent;
}

YMIDIOutput& YMIDIProcessor::GetOutput() const {
  // The hook is a public field that an owner may set to null; going through here spares callers
  // the check.
  return midiOutput != nullptr ? *midiOutput : SilentOutput();
}

bool YMIDIProcessor::ProcessMIDIEvent(int32_t sampleOffset, const uint8_t* message) {
  if (message == nullptr) return false;
  // The false passed to GuardedCall is the result when the operation fails.
  return GuardedCall("YMIDIProcessor::ProcessMIDIEvent", false, [&]() -> bool {
    YMIDILock hold(lock);
    const uint8_t status = message[0];
    const uint8_t type = status & 0xF0;
    // Data bytes (running status) and system messages.
    if (type < 0x80 || type == 0xF0) return false;
    const int32_t channel = status & 0x0F;
    // Both data bytes are read before the type is looked at, so even a two-byte message such as a
    // program change needs three readable bytes.
    const uint8_t first = message[1];
    const uint8_t second = message[2];
    // Without a usable rate the event keeps the sub-block's position.
    double time = transport.position;
    // Samples become quarter notes: at tempo 120 and rate 48000, offset 24000 adds 24000 * 120 /
    // (48000 * 60) = 1.
    if (sampleRate > 0) time += sampleOffset * transport.tempo / (sampleRate * 60.0);

    switch (type) {
      case 0x80:
      case 0x90: {
        // A note-on with velocity 0 is a note-off; a note-off keeps its release velocity.
        const uint8_t kind = type == 0x90 && second != 0 ? YMIDINoteEvent::kNoteOn
                                                          : YMIDINoteEvent::kNoteOff;
        YMIDINoteEvent event =
            MakeEvent(sampleOffset, time, channel, first & 0x7F, kind, (second & 0x7F) * kPer127);
        ProcessNotePerform(event, true);
        return true;
      }
      case 0xA0: {
        YMIDINoteEvent event = MakeEvent(sampleOffset, time, channel, first & 0x7F,
                                         YMIDINoteEvent::kPressure, PressureValue(second & 0x7F));
        ProcessAftertouch(event);
        return true;
      }
      case 0xD0: {
        // Channel pressure carries its value in the first data byte and has no note number.
        YMIDINoteEvent event = MakeEvent(sampleOffset, time, channel, -1,
                                         YMIDINoteEvent::kPressure, PressureValue(first & 0x7F));
        ProcessAftertouch(event);
        return true;
      }
      case 0xB0: {
        // A number byte with its top bit set is a status byte out of place, not a
        // controller: taking it as a negative number would even make it the pending one.
        if ((first & 0x80) != 0) return false;
        const int8_t number = static_cast<int8_t>(first);
        const int32_t d = second & 0x7F;
        int8_t controller = number;
        double value;
        // Controllers 32 to 63 carry the low seven bits for 0 to 31. After controller 7 with value
        // 100, controller 39 with 0 gives 100 * 128 + 0 = 12800, so controller 7 is sent again
        // with 12799/16382, about 0.781. Without a matching pending number, 39 passes as a
        // controller of its own.
        if (number >= 32 && number <= 63 && number - 32 == pendingController) {
          controller = pendingController;
          value = FourteenBitValue(pendingControllerValue * 128 + d);
          // A low byte is joined once; a second one for the same controller needs a new high byte
          // first.
          pendingController = -1;
        } else {
          value = SevenBitValue(d);
          // The high byte takes effect at once with its 7-bit value, as a low byte may never
          // follow. Numbers above 31 leave the pending one alone, so a pedal message between the
          // two bytes does not break the pair.
          if (number <= 31) {
            pendingController = number;
            pendingControllerValue = static_cast<int8_t>(d);
          }
        }
        return ProcessMIDIController(sampleOffset, time, channel, controller, value);
      }
      case 0xC0:
        ProcessProgramChange(sampleOffset, time, channel, static_cast<int8_t>(first & 0x7F));
        return false;
      case 0xE0: {
        // The low seven bits come first. Bytes 0 and 64 give 8192 - 8192 = 0, the centre; the
        // range runs from -8192 to 8191, so the value reaches -1 but at most 8191/8192.
        const int32_t bend = (((second & 0x7F) << 7) | (first & 0x7F)) - 8192;
        ProcessPitchBend(sampleOffset, time, channel, bend * kPer8192);
        return true;
      }
      default:
        return false;
    }
  });
}
