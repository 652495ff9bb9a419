/*
 * Declares the records and abstract interfaces through which a VST 3 host and plug-in exchange
 * audio, notes, automation and transport; the only function with a body is the channel counter.
 * The host settles buses and set-up through IComponent and IAudioProcessor, then hands
 * IAudioProcessor::process one ProcessData per block, whose pointers lead to the buffers,
 * parameter queues, event lists and transport. Field offsets and the order of virtual functions
 * are both part of the binary contract. The assertions pin the size of every struct, but nothing
 * here checks the order of the virtuals, so reordering or inserting one compiles and breaks calls.
 */
#pragma once
// The processing side of the VST 3 binary interface: the component with its buses, the audio
// processor, the records of one process call (set-up, bus buffers, transport context), the
// event list with its event records, and the parameter-change queues.
#include "vst3/base.h"

namespace platform::vst3 {

using ParamID = uint32;
using ParamValue = double;
using SpeakerArrangement = uint64;
using Speaker = uint64;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using TSamples = int64;
using TQuarterNotes = double;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;

// The largest 32-bit value is reserved to mean no parameter, so a real parameter must not use it
// as its id.
inline constexpr ParamID kNoParamId = 0xFFFFFFFF;

// These enums are unscoped, so their names share the namespace and a new enumerator must not clash
// with those of the other enums. The interfaces take the plain int32 aliases, to which the values
// convert implicitly.
enum MediaTypes : int32 { kAudio = 0, kEvent = 1, kNumMediaTypes = 2 };
enum BusDirections : int32 { kInput = 0, kOutput = 1 };
enum BusTypes : int32 { kMain = 0, kAux = 1 };
enum IoModes : int32 { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };
enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };
inline constexpr uint32 kNoTail = 0;
// A marker, not a length: adding one sample in uint32 arithmetic wraps it to 0, which is kNoTail.
// Compare with it before calculating with a tail.
inline constexpr uint32 kInfiniteTail = 0xFFFFFFFF;

// Speaker bits and the usual arrangements; a channel count is the number of set bits.
namespace speaker {
// The VST 2 speaker numbers 1 to 19 in vst2.h map to bit n - 1 here: kSpeakerLfe is 4 there and
// bit 3 here. Mono breaks the pattern, being 0 there and bit 19 here.
inline constexpr Speaker kL = 1ull << 0, kR = 1ull << 1, kC = 1ull << 2, kLfe = 1ull << 3;
inline constexpr Speaker kLs = 1ull << 4, kRs = 1ull << 5, kLc = 1ull << 6, kRc = 1ull << 7;
inline constexpr Speaker kS = 1ull << 8, kSl = 1ull << 9, kSr = 1ull << 10, kTc = 1ull << 11;
inline constexpr Speaker kTfl = 1ull << 12, kTfc = 1ull << 13, kTfr = 1ull << 14;
inline constexpr Speaker kTrl = 1ull << 15, kTrc = 1ull << 16, kTrr = 1ull << 17;
inline constexpr Speaker kLfe2 = 1ull << 18, kM = 1ull << 19;
}  // namespace speaker

namespace arrangement {
// These are bit sets, while the kSpeakerArr values of VST 2 are running numbers: 5.1 is 15 there
// and 0x3F here. Converting between them needs a table, not a cast.
inline constexpr SpeakerArrangement kEmpty = 0;
inline constexpr SpeakerArrangement kMono = speaker::kM;
inline constexpr SpeakerArrangement kStereo = speaker::kL | speaker::kR;
inline constexpr SpeakerArrangement kStereoSurround = speaker::kLs | speaker::kRs;
inline constexpr SpeakerArrangement kStereoCenter = speaker::kLc | speaker::kRc;
inline constexpr SpeakerArrangement kStereoSide = speaker::kSl | speaker::kSr;
inline constexpr SpeakerArrangement kStereoCLfe = speaker::kC | speaker::kLfe;
// Cine and Music variants have equal channel counts but different speakers: 3.0 Cine adds the
// centre (0x7), 3.0 Music the single surround (0x103). A channel count alone therefore can't
// identify an arrangement.
inline constexpr SpeakerArrangement k30Cine = kStereo | speaker::kC;
inline constexpr SpeakerArrangement k30Music = kStereo | speaker::kS;
inline constexpr SpeakerArrangement k31Cine = k30Cine | speaker::kLfe;
inline constexpr SpeakerArrangement k31Music = k30Music | speaker::kLfe;
inline constexpr SpeakerArrangement k40Cine = k30Cine | speaker::kS;
inline constexpr SpeakerArrangement k40Music = kStereo | kStereoSurround;
inline constexpr SpeakerArrangement k41Cine = k40Cine | speaker::kLfe;
inline constexpr SpeakerArrangement k41Music = k40Music | speaker::kLfe;
inline constexpr SpeakerArrangement k50 = k40Music | speaker::kC;
inline constexpr SpeakerArrangement k51 = k50 | speaker::kLfe;
inline constexpr SpeakerArrangement k70Music = k50 | kStereoSide;
inline constexpr SpeakerArrangement k71Music = k70Music | speaker::kLfe;
inline constexpr SpeakerArrangement k80Cine =
    k30Cine | kStereoSurround | kStereoCenter | speaker::kS;
inline constexpr SpeakerArrangement k80Music = k70Music | speaker::kS;
}  // namespace arrangement
static_assert(arrangement::kMono == 0x80000 && arrangement::k30Music == 0x103);
static_assert(arrangement::k41Music == 0x3B && arrangement::k51 == 0x3F);
static_assert(arrangement::k71Music == 0x63F && arrangement::k80Cine == 0x1F7);
static_assert(arrangement::k80Music == 0x737);

// Counts an LFE like any other speaker: k51 is 0x3F, six set bits, so 6 channels. kEmpty gives 0,
// and kMono gives 1 although its bit is number 19.
constexpr int32 ChannelCount(SpeakerArrangement arr) { return __builtin_popcountll(arr); }

// --- Buses ---

struct BusInfo {
  // kDefaultActive is a recommendation to the host; the bus still becomes active only through
  // activateBus.
  enum BusFlags : uint32 { kDefaultActive = 1 << 0, kIsControlVoltage = 1 << 1 };
  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  // Stored inline, not as a pointer: it fills the 256 bytes between offsets 12 and 268.
  String128 name;
  BusType busType;
  uint32 flags;
};
static_assert(sizeof(BusInfo) == 276 && alignof(BusInfo) == 4);
static_assert(offsetof(BusInfo, channelCount) == 8 && offsetof(BusInfo, name) == 12);
static_assert(offsetof(BusInfo, busType) == 268 && offsetof(BusInfo, flags) == 272);

struct RoutingInfo {
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};
static_assert(sizeof(RoutingInfo) == 12 && offsetof(RoutingInfo, channel) == 8);

class IComponent : public IPluginBase {
 public:
  virtual tresult getControllerClassId(TUID classId) = 0;
  // Belongs before initialize, unlike the bus and state calls that follow it.
  virtual tresult setIoMode(IoMode mode) = 0;
  virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
  virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
  virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
  virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
  // Activation brackets processing: arrangements and setupProcessing come while the component is
  // inactive, then setActive(true), setProcessing(true) and the process calls. Shutting down runs
  // setProcessing(false) before setActive(false).
  virtual tresult setActive(TBool state) = 0;
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;
  // The id with which the other side asks for this interface. It is fixed by the standard;
  // changing one word makes the query fail even though the vtable still matches.
  static constexpr Uid iid = MakeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

 protected:
  // Protected, so outside code can't delete through an interface pointer; the reference count ends
  // the object's life. It isn't declared virtual because a virtual destructor would take vtable
  // entries that the interface doesn't have.
  ~IComponent() = default;
};

// --- One process call ---

struct ProcessSetup {
  int32 processMode;
  int32 symbolicSampleSize;
  // An upper bound for ProcessData::numSamples, not a fixed block length; a plug-in can size its
  // work buffers by it.
  int32 maxSamplesPerBlock;
  SampleRate sampleRate;
};
static_assert(sizeof(ProcessSetup) == 24 && alignof(ProcessSetup) == 8);
static_assert(offsetof(ProcessSetup, maxSamplesPerBlock) == 8 &&
              offsetof(ProcessSetup, sampleRate) == 16);

struct AudioBusBuffers {
  int32 numChannels;
  // With two channels, 0x3 marks both silent and 0x2 only the second. Build the mask with a 64-bit
  // one, since shifting a plain int fails for high channel numbers.
  uint64 silenceFlags;  // bit n set: channel n is silent
  // Both members are the same pointer to an array of channel pointers.
  // ProcessData::symbolicSampleSize says which one to read; the wrong one reinterprets the
  // samples.
  union {
    Sample32** channelBuffers32;
    Sample64** channelBuffers64;
  };
};
static_assert(sizeof(AudioBusBuffers) == 24 && alignof(AudioBusBuffers) == 8);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8);
static_assert(offsetof(AudioBusBuffers, channelBuffers32) == 16);

struct Chord {
  uint8 keyNote;
  uint8 rootNote;
  int16 chordMask;
};
static_assert(sizeof(Chord) == 4 && offsetof(Chord, chordMask) == 2);

// The rate is a whole number, so fractional rates need the flags: 29.97 is 30 with kPullDownRate,
// and 29.97 drop-frame adds kDropRate.
struct FrameRate {
  enum FrameRateFlags : uint32 { kPullDownRate = 1 << 0, kDropRate = 1 << 1 };
  uint32 framesPerSecond;
  uint32 flags;
};
static_assert(sizeof(FrameRate) == 8);

struct ProcessContext {
  // Bits 1 to 3 and 8 to 15 have the positions of their VstTimeInfo counterparts in VST 2; bits 17
  // and 18 have none there. kCycleActive says that looping is on, kCycleValid that the two cycle
  // positions are filled in, so test them separately.
  enum StatesAndFlags : uint32 {
    kPlaying = 1 << 1,
    kCycleActive = 1 << 2,
    kRecording = 1 << 3,
    kSystemTimeValid = 1 << 8,
    kProjectTimeMusicValid = 1 << 9,
    kTempoValid = 1 << 10,
    kBarPositionValid = 1 << 11,
    kCycleValid = 1 << 12,
    kTimeSigValid = 1 << 13,
    kSmpteValid = 1 << 14,
    kClockValid = 1 << 15,
    kContTimeValid = 1 << 17,
    kChordValid = 1 << 18,
  };
  uint32 state;
  // This and projectTimeSamples have no validity bit in state and can be read without a test.
  double sampleRate;
  TSamples projectTimeSamples;
  int64 systemTime;  // nanoseconds
  // Runs on when the transport loops, whereas projectTimeSamples jumps back to the cycle start.
  // Readable only with kContTimeValid.
  TSamples continousTimeSamples;
  TQuarterNotes projectTimeMusic;
  // Start of the current bar in quarter notes, not a bar number: in constant 4/4 from zero, a
  // project position of 9.5 gives 8.
  TQuarterNotes barPositionMusic;
  TQuarterNotes cycleStartMusic;
  TQuarterNotes cycleEndMusic;
  double tempo;
  int32 timeSigNumerator;
  int32 timeSigDenominator;
  Chord chord;
  // Counted in 1/80 frame, so one second at 25 frames per second is 2000. kSmpteValid covers both
  // this and frameRate.
  int32 smpteOffsetSubframes;
  FrameRate frameRate;
  // Distance to a MIDI clock, of which there are 24 per quarter note: at 120 bpm and 48000 Hz,
  // clocks lie 1000 samples apart.
  int32 samplesToNextClock;
};
static_assert(sizeof(ProcessContext) == 112 && alignof(ProcessContext) == 8);
static_assert(offsetof(ProcessContext, sampleRate) == 8);
static_assert(offsetof(ProcessContext, projectTimeSamples) == 16);
static_assert(offsetof(ProcessContext, systemTime) == 24);
static_assert(offsetof(ProcessContext, continousTimeSamples) == 32);
static_assert(offsetof(ProcessContext, projectTimeMusic) == 40);
static_assert(offsetof(ProcessContext, barPositionMusic) == 48);
static_assert(offsetof(ProcessContext, cycleStartMusic) == 56);
static_assert(offsetof(ProcessContext, cycleEndMusic) == 64 &&
              offsetof(ProcessContext, tempo) == 72);
static_assert(offsetof(ProcessContext, timeSigNumerator) == 80);
static_assert(offsetof(ProcessContext, timeSigDenominator) == 84);
static_assert(offsetof(ProcessContext, chord) == 88);
static_assert(offsetof(ProcessContext, smpteOffsetSubframes) == 92);
static_assert(offsetof(ProcessContext, frameRate) == 96);
static_assert(offsetof(ProcessContext, samplesToNextClock) == 104);

// --- Events ---

struct NoteOnEvent {
  int16 channel;
  int16 pitch;
  float tuning;    // cents
  float velocity;  // 0..1
  int32 length;
  // With -1, a later note-off can be matched only by channel and pitch.
  int32 noteId;  // -1 when unused
};
static_assert(sizeof(NoteOnEvent) == 20 && offsetof(NoteOnEvent, tuning) == 4);
static_assert(offsetof(NoteOnEvent, velocity) == 8 && offsetof(NoteOnEvent, length) == 12);
static_assert(offsetof(NoteOnEvent, noteId) == 16);

// Not a prefix of NoteOnEvent: velocity is at offset 4 here and 8 there, tuning at 12 here and 4
// there. Choose the union member by Event::type before reading either.
struct NoteOffEvent {
  int16 channel;
  int16 pitch;
  float velocity;
  int32 noteId;
  float tuning;
};
static_assert(sizeof(NoteOffEvent) == 16 && offsetof(NoteOffEvent, velocity) == 4);
static_assert(offsetof(NoteOffEvent, noteId) == 8 && offsetof(NoteOffEvent, tuning) == 12);

struct DataEvent {
  enum DataTypes : uint32 { kMidiSysEx = 0 };
  uint32 size;
  uint32 type;
  // Copying the event copies only this pointer, not the bytes. Whoever keeps the event beyond the
  // call must copy the data too; the text pointers of the later records behave alike.
  const uint8* bytes;
};
static_assert(sizeof(DataEvent) == 16 && offsetof(DataEvent, bytes) == 8);

struct PolyPressureEvent {
  int16 channel;
  int16 pitch;
  float pressure;
  int32 noteId;
};
static_assert(sizeof(PolyPressureEvent) == 12 && offsetof(PolyPressureEvent, noteId) == 8);

// Addresses its note by noteId alone, without channel or pitch, so a note started with -1 can't be
// targeted.
struct NoteExpressionValueEvent {
  uint32 typeId;
  int32 noteId;
  double value;
};
static_assert(sizeof(NoteExpressionValueEvent) == 16 &&
              offsetof(NoteExpressionValueEvent, value) == 8);

struct NoteExpressionTextEvent {
  uint32 typeId;
  int32 noteId;
  uint32 textLen;
  const TChar* text;
};
static_assert(sizeof(NoteExpressionTextEvent) == 24 &&
              offsetof(NoteExpressionTextEvent, text) == 16);

struct ChordEvent {
  int16 root;
  int16 bassNote;
  int16 mask;
  uint16 textLen;
  const TChar* text;
};
static_assert(sizeof(ChordEvent) == 16 && offsetof(ChordEvent, textLen) == 6);
static_assert(offsetof(ChordEvent, text) == 8);

struct ScaleEvent {
  int16 root;
  int16 mask;
  uint16 textLen;
  const TChar* text;
};
static_assert(sizeof(ScaleEvent) == 16 && offsetof(ScaleEvent, textLen) == 4);
static_assert(offsetof(ScaleEvent, text) == 8);

struct LegacyMIDICCOutEvent {
  // Unsigned so that the numbers from 128 up fit; the data bytes stay within 0 to 127. value2
  // serves messages with two data values, such as pitch bend, whose 14 bits travel as two 7-bit
  // halves.
  uint8 controlNumber;  // 0..127 or one of the ControllerNumbers beyond
  int8 channel;
  int8 value;
  int8 value2;
};
static_assert(sizeof(LegacyMIDICCOutEvent) == 4);

struct Event {
  enum EventFlags : uint16 { kIsLive = 1 << 0, kUserReserved1 = 1 << 14, kUserReserved2 = 1 << 15 };
  enum EventTypes : uint16 {
    // Zero is a real type: a zero-filled Event reads as a note-on of pitch 0, not as an empty
    // event.
    kNoteOnEvent = 0,
    kNoteOffEvent = 1,
    kDataEvent = 2,
    kPolyPressureEvent = 3,
    kNoteExpressionValueEvent = 4,
    kNoteExpressionTextEvent = 5,
    kChordEvent = 6,
    kScaleEvent = 7,
    kLegacyMIDICCOutEvent = 65535,
  };
  int32 busIndex;
  // Relative to the first sample of the current block, not to the project.
  int32 sampleOffset;
  TQuarterNotes ppqPosition;
  uint16 flags;
  uint16 type;
  // The header ends at 20, and pointer alignment moves the union to 24. Its largest member, the
  // expression text, also takes 24 bytes, which gives the asserted 48.
  union {
    NoteOnEvent noteOn;
    NoteOffEvent noteOff;
    DataEvent data;
    PolyPressureEvent polyPressure;
    NoteExpressionValueEvent noteExpressionValue;
    NoteExpressionTextEvent noteExpressionText;
    ChordEvent chord;
    ScaleEvent scale;
    LegacyMIDICCOutEvent midiCCOut;
  };
};
static_assert(sizeof(Event) == 48 && alignof(Event) == 8);
static_assert(offsetof(Event, sampleOffset) == 4 && offsetof(Event, ppqPosition) == 8);
static_assert(offsetof(Event, flags) == 16 && offsetof(Event, type) == 18);
static_assert(offsetof(Event, noteOn) == 24);

// MIDI controller numbers beyond the 128 plain controllers.
enum ControllerNumbers : int16 {
  kAfterTouch = 128,
  kPitchBend = 129,
  // A count, not a controller: a table of this size has entries 0 to 129. It equals
  // kCtrlProgramChange, so one switch can't have a case for both, and program change has no entry
  // in such a table.
  kCountCtrlNumber = 130,
  kCtrlProgramChange = 130,  // output events only
  kCtrlPolyPressure = 131,
  kCtrlQuarterFrame = 132,
};

class IEventList : public FUnknown {
 public:
  virtual int32 getEventCount() = 0;
  virtual tresult getEvent(int32 index, Event& e) = 0;
  virtual tresult addEvent(Event& e) = 0;
  static constexpr Uid iid = MakeUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);

 protected:
  ~IEventList() = default;
};

// --- Parameter changes ---

class IParamValueQueue : public FUnknown {
 public:
  virtual ParamID getParameterId() = 0;
  virtual int32 getPointCount() = 0;
  // Points are ordered by sampleOffset and joined by straight lines: with 0.0 at offset 0 and 1.0
  // at offset 100, the value at offset 50 is 0.5. Values are normalized to 0..1.
  virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
  // index is an output, the position the new point received.
  virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;
  static constexpr Uid iid = MakeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

 protected:
  ~IParamValueQueue() = default;
};

class IParameterChanges : public FUnknown {
 public:
  virtual int32 getParameterCount() = 0;
  // Answers a pointer instead of a tresult, as addParameterData does, so null is the only way to
  // report failure. Test it before use.
  virtual IParamValueQueue* getParameterData(int32 index) = 0;
  virtual IParamValueQueue* addParameterData(const ParamID& id, int32& index) = 0;
  static constexpr Uid iid = MakeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

 protected:
  ~IParameterChanges() = default;
};

struct ProcessData {
  int32 processMode;
  int32 symbolicSampleSize;
  // May be 0 when the host only flushes parameter changes; there is then no audio to touch, but
  // the queues still need reading.
  int32 numSamples;
  // Counts buses, not channels: a stereo main input with a mono side-chain gives 2, with 2
  // channels in inputs[0] and 1 in inputs[1].
  int32 numInputs;
  int32 numOutputs;
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  // Event lists, outputParameterChanges and processContext are optional, so test them for null
  // before use.
  IEventList* inputEvents;
  IEventList* outputEvents;
  ProcessContext* processContext;
};
static_assert(sizeof(ProcessData) == 80 && alignof(ProcessData) == 8);
static_assert(offsetof(ProcessData, numSamples) == 8 && offsetof(ProcessData, numOutputs) == 16);
static_assert(offsetof(ProcessData, inputs) == 24 && offsetof(ProcessData, outputs) == 32);
static_assert(offsetof(ProcessData, inputParameterChanges) == 40);
static_assert(offsetof(ProcessData, outputParameterChanges) == 48);
static_assert(offsetof(ProcessData, inputEvents) == 56 &&
              offsetof(ProcessData, outputEvents) == 64);
static_assert(offsetof(ProcessData, processContext) == 72);

class IAudioProcessor : public FUnknown {
 public:
  virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                     SpeakerArrangement* outputs, int32 numOuts) = 0;
  virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
  // Answers a tresult, whose success value is 0; using it directly as a condition inverts the
  // meaning.
  virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
  virtual uint32 getLatencySamples() = 0;
  virtual tresult setupProcessing(ProcessSetup& setup) = 0;
  virtual tresult setProcessing(TBool state) = 0;
  virtual tresult process(ProcessData& data) = 0;
  virtual uint32 getTailSamples() = 0;
  static constexpr Uid iid = MakeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

 protected:
  ~IAudioProcessor() = default;
};

class IAudioPresentationLatency : public FUnknown {
 public:
  // Flows from host to plug-in, opposite to getLatencySamples: for an output bus it is the time
  // until the audio is heard, for an input bus the time since it was captured.
  virtual tresult setAudioPresentationLatencySamples(BusDirection dir, int32 busIndex,
                                                     uint32 latencyInSamples) = 0;
  static constexpr Uid iid = MakeUid(0x309ECE78, 0xEB7D4FAE, 0x8B2225D9, 0x09FD08B6);

 protected:
  ~IAudioPresentationLatency() = default;
};

class IProcessContextRequirements : public FUnknown {
 public:
  // Numbered independently of ProcessContext::state: tempo is bit 6 here and bit 10 there, so the
  // masks can't be exchanged. Requesting a field doesn't replace testing its validity bit in the
  // process call.
  enum Flags : uint32 {
    kNeedSystemTime = 1 << 0,
    kNeedContinousTimeSamples = 1 << 1,
    kNeedProjectTimeMusic = 1 << 2,
    kNeedBarPositionMusic = 1 << 3,
    kNeedCycleMusic = 1 << 4,
    kNeedSamplesToNextClock = 1 << 5,
    kNeedTempo = 1 << 6,
    kNeedTimeSignature = 1 << 7,
    kNeedChord = 1 << 8,
    kNeedFrameRate = 1 << 9,
    kNeedTransportState = 1 << 10,
  };
  virtual uint32 getProcessContextRequirements() = 0;
  static constexpr Uid iid = MakeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

 protected:
  ~IProcessContextRequirements() = default;
};

}  // namespace platform::vst3
