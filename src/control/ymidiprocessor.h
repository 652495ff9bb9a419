#pragma once
// The MIDI processor tree: everything that reacts to MIDI (the plug-in, its modulators, the
// arpeggiator, nested plug-ins) is or owns a processor. A processor passes every event on to
// its children before it acts on it itself, counts the notes sounding per channel, and
// carries out the sustain pedal, the sostenuto pedal and all-notes-off by holding note-offs
// back and releasing them later.
//
// Channels are 0 to 15 and notes 0 to 127 throughout; the raw-message entry guarantees both,
// and the note core ignores an event outside them.
//
// Locking. Every operation holds the processor's lock, when one is set, for its whole length.
// The lock must be re-entrant for its holder: the calls nested inside one event lock again.
// The plug-in's processor uses the plug-in's data lock, which its audio path has already
// taken (by trying it) before it delivers MIDI, so the audio thread never waits here; the
// processors below it have no lock of their own. Children are added
// outside MIDI operations, so the child list is read without the lock.
#include <atomic>
#include <cstdint>

#include "core/yarray.h"
#include "core/ylock.h"
#include "core/ystring.h"
#include "plugin/ytransportinfo.h"

// One note or pressure event. The note operations write their results into the last three
// fields.
struct YMIDINoteEvent {
  enum : uint8_t { kNoteOff = 0, kNoteOn = 1, kPressure = 2 };

  // Sample offset within the current sub-block.
  int32_t SampleOffset = 0;
  // Quarter notes from the start of the song.
  double Time = 0;
  int8_t Channel = 0;
  // -1 for channel pressure.
  int8_t Note = 0;
  uint8_t Kind = kNoteOff;
  // Velocity or pressure, 0 to 1.
  double Value = 0;
  // Instances of this note sounding on this channel after the event.
  int32_t NoteCount = 0;
  // Notes sounding on this channel after the event.
  int32_t ChannelNoteCount = 0;
  // Note-off: the release is held back by a pedal. Note-on: the sustain pedal is down.
  bool Held = false;
};

// The gate an owner may put in front of a child: the parent asks the matching predicate
// before it hands an event to the child. An owner may also act inside a predicate (turn a
// controller into a note, say). Every predicate lets the event through unless overridden.
class YMIDIFilter {
 public:
  virtual ~YMIDIFilter();

  virtual bool AcceptNote(YMIDINoteEvent& event);
  virtual bool AcceptController(int32_t offset, double time, int32_t channel, int8_t controller,
                                double value);
  virtual bool AcceptSustain(int32_t offset, double time, int32_t channel, bool down,
                             double value);
  virtual bool AcceptSostenuto(int32_t offset, double time, int32_t channel, bool down,
                               double value);
  virtual bool AcceptMonoMode(int32_t offset, double time, int32_t channel);
  virtual bool AcceptAftertouch(YMIDINoteEvent& event);
  virtual bool AcceptProgramChange(int32_t offset, double time, int32_t channel, int8_t program);
  virtual bool AcceptVolume(int32_t offset, double time, int32_t channel, double value);
  virtual bool AcceptPanorama(int32_t offset, double time, int32_t channel, double value);
  virtual bool AcceptPitchBend(int32_t offset, double time, int32_t channel, double value);
};

// Where the MIDI that a processor's owner produces goes. This one drops everything; the
// plug-in installs one that hands the messages to its host.
class YMIDIOutput {
 public:
  virtual ~YMIDIOutput();

  virtual void SendMIDIEvent(int32_t offset, const uint8_t message[4]);

  // A note-on (0x90) or note-off (0x80) with the velocity scaled to 0..127 and rounded; the
  // fourth byte is 1. Channel and note are kept to their four and seven bits.
  void SendNote(int32_t sampleOffset, int8_t channel, int8_t note, double velocity, bool on);
};

class YMIDIProcessorBase {
 public:
  static constexpr int32_t kChannels = 16;
  static constexpr int32_t kNotes = 128;

  // The defaults, then Reset.
  YMIDIProcessorBase();
  virtual ~YMIDIProcessorBase();
  // The enabled-flag pointer may point into the record itself.
  YMIDIProcessorBase(const YMIDIProcessorBase&) = delete;
  YMIDIProcessorBase& operator=(const YMIDIProcessorBase&) = delete;

  // ---- the operations, in this order ----

  // Resets the enabled children, lifts both pedals and forgets every counted note.
  virtual void Reset();
  // Where subclasses act on notes; the base does nothing.
  virtual void ProcessNote(YMIDINoteEvent& event);
  // ProcessNote without touching the counters: how held-back note-offs are delivered.
  virtual void DispatchNote(YMIDINoteEvent& event);
  // The children that listen to the note, then the own counters (ProcessNotePerformCore).
  virtual void ProcessNotePerform(YMIDINoteEvent& event, bool dispatch);
  // Every child, then a note-off for every instance of every sounding note, then Reset.
  virtual void ProcessAllNotesOff(int32_t offset, double time);
  virtual void ProcessSustainPedal(int32_t offset, double time, int32_t channel, bool down,
                                   double value);
  virtual void ProcessSostenutoPedal(int32_t offset, double time, int32_t channel, bool down,
                                     double value);
  // ResetAll of the enabled children, then the own Reset.
  virtual void ResetAll();
  // The children that listen, then the own all-notes-off.
  virtual void ProcessMonoMode(int32_t offset, double time, int32_t channel);
  virtual void ProcessAftertouch(YMIDINoteEvent& event);
  virtual void ProcessProgramChange(int32_t offset, double time, int32_t channel, int8_t program);
  // The three below keep the value, then pass it on.
  virtual void ProcessVolume(int32_t offset, double time, int32_t channel, double value);
  virtual void ProcessPanorama(int32_t offset, double time, int32_t channel, double value);
  virtual void ProcessPitchBend(int32_t offset, double time, int32_t channel, double value);
  // True when a child or the processor itself reacted to the controller.
  virtual bool ProcessMIDIController(int32_t offset, double time, int32_t channel,
                                     int8_t controller, double value);

  // ---- the steps of those that others call on their own ----

  // The forwarding step of ProcessNotePerform alone.
  void ForwardNote(YMIDINoteEvent& event);
  // The note counters of this processor alone, without its children; ProcessNote follows
  // when dispatch is true and the counters agree.
  void ProcessNotePerformCore(YMIDINoteEvent& event, bool dispatch);
  // The pedal logic; the caller holds the lock.
  void ProcessSustain(int32_t offset, double time, int32_t channel, bool down, double value);
  void ProcessSostenuto(int32_t offset, double time, int32_t channel, bool down, double value);
  // Gives the channel's three counter arrays their 128 counters; new ones are 0.
  void EnsureNoteCounters(int32_t channel);
  // Appends a child (not owned). A null child or the processor itself is not added.
  void AddChild(YMIDIProcessorBase* child);

  // Whether the flag the enabled-flag pointer designates is set (a null pointer: no).
  // The flag is set by a routing rebuild, which may run beside a block: it is read whole.
  bool IsEnabled() const {
    return enabledFlag != nullptr &&
           std::atomic_ref<bool>(*enabledFlag).load(std::memory_order_relaxed);
  }
  // Whether the counters of the channel exist (the channel has had a note since Reset).
  bool HasNoteCounters(int32_t channel) const;

  // ---- the record ----

  bool ownEnabled = true;
  // The parent forwards to this processor only while the designated flag is set.
  bool* enabledFlag = &ownEnabled;
  YString name;
  // The last controller 7.
  double volume = 0.5;
  // The last controller 10, -1 to 1.
  double panorama = 0;
  // -1 to 1.
  double pitchBend = 0;
  // In the order they were added; not owned.
  YPointerArray<YMIDIProcessorBase> children;
  // Bit c: the processor listens on channel c.
  uint32_t channelMask = 0xFFFFFFFFu;
  int8_t lowestNote = 0;
  int8_t highestNote = 127;
  bool sustainHonoured = true;
  bool sostenutoHonoured = true;
  // Controller 0 to 31 whose value waits for its least significant byte (number + 32); -1:
  // none. Shared by all channels.
  int8_t pendingController = -1;
  int8_t pendingControllerValue = 0;
  // A pedal value at or above it means down.
  double pedalThreshold = 0.5;
  // One state for all channels.
  bool sustainActive = false;
  bool sostenutoActive = false;
  // Per channel and note: note-offs held back by the sustain pedal.
  YIntArray sustainedReleases[kChannels];
  // Per channel and note: the sounding count captured when the sostenuto pedal went down.
  YIntArray sostenutoCounts[kChannels];
  // Per channel and note: instances sounding (every note-on counts).
  YIntArray soundingCounts[kChannels];
  // Per channel: notes sounding, the sum of its sounding counts.
  int32_t channelCounts[kChannels] = {};
  // Not owned.
  YMIDIFilter* filter = nullptr;
  // Not owned; none means the operations run unlocked.
  YLockable* lock = nullptr;

 private:
  // Whether child takes events on channel, asked of its filter with accept(filter).
  template <typename Accept>
  static bool Listens(const YMIDIProcessorBase& child, int32_t channel, Accept&& accept);
  // Calls call(child) for every child that listens on channel and whose filter agrees.
  template <typename Accept, typename Call>
  void Forward(int32_t channel, Accept&& accept, Call&& call);
  // Takes one instance of note off the counters (none below 0) and sends its note-off
  // through DispatchNote.
  void ReleaseHeldNote(int32_t offset, double time, int32_t channel, int32_t note);
};

// The processor that takes raw MIDI: it decodes one channel message into a call of the
// matching operation, giving it musical time from the transport record.
class YMIDIProcessor : public YMIDIProcessorBase {
 public:
  YMIDIProcessor();

  // Decodes the three bytes at message (status first). False for a message that is not a
  // channel message (a data byte or a system status in the status place), for a program
  // change, for a control change whose number byte is not a data byte, and when the
  // operation failed; otherwise true, or the controller's result.
  bool ProcessMIDIEvent(int32_t sampleOffset, const uint8_t* message);

  // The output hook; never null after GetOutput (a null hook means the silent one).
  YMIDIOutput& GetOutput() const;

  // Where the owner's MIDI goes; by default an output that drops it.
  YMIDIOutput* midiOutput;
  YTransportInfo transport;
  double sampleRate = 48000;

  // The output that drops everything, shared by every processor.
  static YMIDIOutput& SilentOutput();
};
