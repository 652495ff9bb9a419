/*
 * Checks the MIDI processor from raw bytes to its reactions: decoding, note counters, sustain and
 * sostenuto, paired 14-bit controllers, the tree of children, the lock, exceptions and the output
 * side. Many tests send three-byte messages to a Recorder, which logs an operation on entry and
 * then runs the base, so the log shows nested calls in the order they began. Counters, pedal
 * states and the pending controller number stay in the processor between messages, so the order of
 * messages within a test matters. The log is often cleared just before the message under test.
 */
#include "control/ymidiprocessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "thread_util.h"

namespace {

// One call that reached a recording processor.
struct Call {
  std::string op;
  int channel = 0;
  // Note, controller, program or pedal state, by op.
  int number = 0;
  double value = 0;
  // The -1 in this and the two counts marks an operation that carries no note event.
  int kind = -1;
  int noteCount = -1;
  int channelNoteCount = -1;
  bool held = false;
};

// The failure tests need both kinds: a foreign exception is expected to be reported, while a
// YException ends the operation without a report.
enum class Throw { kNothing, kForeign, kYException };

// Records what reaches each operation and then behaves as the base does. An operation can be
// made to throw at its start.
class Recorder : public YMIDIProcessor {
 public:
  // In order of entry: an operation is logged before the base runs, so whatever the base calls in
  // turn comes after it. The first entry after a clear is therefore the decoded operation itself.
  std::vector<Call> calls;
  std::string throwAt;
  Throw throwKind = Throw::kNothing;
  // What ProcessMIDIController answers when the base does not react itself.
  bool claimControllers = false;

  // Returns copies, so a result stays valid after calls is cleared or grows.
  std::vector<Call> Only(const std::string& op) const {
    std::vector<Call> found;
    for (const Call& c : calls) {
      if (c.op == op) found.push_back(c);
    }
    return found;
  }
  std::vector<std::string> Ops() const {
    std::vector<std::string> ops;
    for (const Call& c : calls) ops.push_back(c.op);
    return ops;
  }

  void ProcessNote(YMIDINoteEvent& e) override {
    RecordNote("note", e);
    YMIDIProcessor::ProcessNote(e);
  }
  // Sees the note-offs that the processor makes itself when a pedal lifts or all notes end. A
  // plain note-on or note-off from outside is logged as a note only. The base passes a dispatched
  // note on to ProcessNote, so such a release appears under both names.
  void DispatchNote(YMIDINoteEvent& e) override {
    RecordNote("dispatch", e);
    YMIDIProcessor::DispatchNote(e);
  }
  void ProcessAftertouch(YMIDINoteEvent& e) override {
    RecordNote("aftertouch", e);
    YMIDIProcessor::ProcessAftertouch(e);
  }
  bool ProcessMIDIController(int32_t offset, double time, int32_t channel, int8_t controller,
                             double value) override {
    Record("controller", channel, controller, value);
    // The base runs before claimControllers is looked at, so a claimed controller still gets its
    // usual reactions and still reaches the children.
    const bool reacted =
        YMIDIProcessor::ProcessMIDIController(offset, time, channel, controller, value);
    return reacted || claimControllers;
  }
  void ProcessProgramChange(int32_t offset, double time, int32_t channel,
                            int8_t program) override {
    Record("program", channel, program, 0);
    YMIDIProcessor::ProcessProgramChange(offset, time, channel, program);
  }
  void ProcessPitchBend(int32_t offset, double time, int32_t channel, double value) override {
    Record("bend", channel, 0, value);
    YMIDIProcessor::ProcessPitchBend(offset, time, channel, value);
  }
  void ProcessVolume(int32_t offset, double time, int32_t channel, double value) override {
    Record("volume", channel, 0, value);
    YMIDIProcessor::ProcessVolume(offset, time, channel, value);
  }
  void ProcessPanorama(int32_t offset, double time, int32_t channel, double value) override {
    Record("panorama", channel, 0, value);
    YMIDIProcessor::ProcessPanorama(offset, time, channel, value);
  }
  void ProcessSustainPedal(int32_t offset, double time, int32_t channel, bool down,
                           double value) override {
    // The pedal state is stored as the number, 1 for down and 0 for up.
    Record("sustain", channel, down, value);
    YMIDIProcessor::ProcessSustainPedal(offset, time, channel, down, value);
  }
  void ProcessSostenutoPedal(int32_t offset, double time, int32_t channel, bool down,
                             double value) override {
    Record("sostenuto", channel, down, value);
    YMIDIProcessor::ProcessSostenutoPedal(offset, time, channel, down, value);
  }
  void ProcessAllNotesOff(int32_t offset, double time) override {
    Record("allnotesoff", 0, 0, 0);
    YMIDIProcessor::ProcessAllNotesOff(offset, time);
  }
  void ProcessMonoMode(int32_t offset, double time, int32_t channel) override {
    Record("mono", channel, 0, 0);
    YMIDIProcessor::ProcessMonoMode(offset, time, channel);
  }
  void ResetAll() override {
    Record("resetall", 0, 0, 0);
    YMIDIProcessor::ResetAll();
  }
  void Reset() override {
    Record("reset", 0, 0, 0);
    YMIDIProcessor::Reset();
  }

 private:
  // Called after the entry is in the log, so an operation that throws is still recorded, but its
  // base part never runs. Only the operation named in throwAt is affected.
  void MaybeThrow(const std::string& op) {
    if (op != throwAt) return;
    if (throwKind == Throw::kForeign) throw std::runtime_error("boom");
    if (throwKind == Throw::kYException) ThrowYException("refused");
  }
  void Record(const std::string& op, int channel, int number, double value) {
    Call c;
    c.op = op;
    c.channel = channel;
    c.number = number;
    c.value = value;
    calls.push_back(c);
    MaybeThrow(op);
  }
  // Copies the event's fields on entry, so later changes to the same event, which is passed by
  // reference, do not alter the log.
  void RecordNote(const std::string& op, const YMIDINoteEvent& e) {
    Call c;
    c.op = op;
    c.channel = e.Channel;
    c.number = e.Note;
    c.value = e.Value;
    c.kind = e.Kind;
    c.noteCount = e.NoteCount;
    c.channelNoteCount = e.ChannelNoteCount;
    c.held = e.Held;
    calls.push_back(c);
    MaybeThrow(op);
  }
};

// Goes through the public decoder, so the tests cover the masking and scaling of the bytes as
// well. Messages with fewer data bytes leave the rest at 0.
bool Send(YMIDIProcessor& p, uint8_t status, uint8_t first = 0, uint8_t second = 0,
          int32_t offset = 0) {
  const uint8_t message[3] = {status, first, second};
  return p.ProcessMIDIEvent(offset, message);
}

// Counts and checks what the processor does with its lock.
class RecordingLock final : public YLockable {
 public:
  bool Lock(bool wait, bool exclusive, bool) override {
    // A refused attempt is counted but does not raise the depth. An Unlock after a refusal would
    // thus show as a depth of -1.
    ++attempts;
    // The processor is expected to ask for a waiting, exclusive lock; any other request is counted
    // here and checked at the end of the lock test.
    if (!wait || !exclusive) ++otherModes;
    if (refuse) return false;
    ++depth;
    return true;
  }
  void Unlock(bool exclusive) override {
    if (!exclusive) ++otherModes;
    --depth;
  }
  int attempts = 0;
  int depth = 0;
  int otherModes = 0;
  bool refuse = false;
};

// A recorder whose notes note the lock depth at the moment they arrive.
class LockWatcher : public Recorder {
 public:
  // Must be set before the first note arrives, because ProcessNote reads through it without a
  // check.
  RecordingLock* watched = nullptr;
  std::vector<int> depthAtNote;
  void ProcessNote(YMIDINoteEvent& e) override {
    // Read before the base runs, so it is the depth held by the caller and not by something the
    // base locks itself.
    depthAtNote.push_back(watched->depth);
    Recorder::ProcessNote(e);
  }
};

// ---------------------------------------------------------------------------------------
// Decoding

struct DecodeCase {
  const char* what;
  uint8_t bytes[3];
  bool result;
  // The operation expected as the first entry of the log.
  const char* op;  // nullptr: nothing is called
  int channel;
  int number;
  double value;
  // 0 is a note-off, 1 a note-on, 2 aftertouch; -1 skips the check, for operations without a note
  // event.
  int kind;
};

class Decode : public ::testing::TestWithParam<DecodeCase> {};

// The scales differ by message. A velocity is v / 127. A pressure is (v - 1) / 127, so 127 gives
// 126/127. A controller is (v - 1) / 126, so 64 gives exactly 0.5 and 127 gives 1. Pressures and
// controllers give 0 for both 0 and 1. A bend joins two 7-bit halves and subtracts the centre:
// 0x7F, 0x7F is 16383, and (16383 - 8192) / 8192 is 8191/8192.
TEST_P(Decode, GivesTheCallAndValue) {
  const DecodeCase& c = GetParam();
  Recorder p;
  p.calls.clear();
  EXPECT_EQ(Send(p, c.bytes[0], c.bytes[1], c.bytes[2]), c.result);
  // Controllers reach their own reactions too; the first call is the decoded one.
  if (c.op == nullptr) {
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty log.
    EXPECT_TRUE(p.calls.empty()) << p.calls.front().op;
    return;
  }
  ASSERT_FALSE(p.calls.empty());
  const Call& got = p.calls.front();
  EXPECT_EQ(got.op, c.op);
  EXPECT_EQ(got.channel, c.channel);
  EXPECT_EQ(got.number, c.number);
  EXPECT_DOUBLE_EQ(got.value, c.value);
  if (c.kind >= 0) {
    EXPECT_EQ(got.kind, c.kind);
  }
}

// Stray top bits are treated by kind. A note of 0xBC is masked to 60 and a program of 0x89 to 9,
// but a controller number of 0x80 is refused outright and calls nothing. Channel pressure has no
// note and carries -1 in its place. Controller 20 and program changes return false although they
// are delivered: the result says whether something reacted.
INSTANTIATE_TEST_SUITE_P(
    Messages, Decode,
    ::testing::Values(
        DecodeCase{"NoteOn", {0x90, 60, 100}, true, "note", 0, 60, 100.0 / 127, 1},
        DecodeCase{"NoteOnVelocityZeroIsNoteOff", {0x91, 60, 0}, true, "note", 1, 60, 0.0, 0},
        DecodeCase{"NoteOffKeepsReleaseVelocity", {0x80, 60, 64}, true, "note", 0, 60,
                   64.0 / 127, 0},
        DecodeCase{"NoteDataBytesMasked", {0x90, 0xBC, 0xFF}, true, "note", 0, 60, 1.0, 1},
        DecodeCase{"PolyPressureTop", {0xA2, 61, 127}, true, "aftertouch", 2, 61, 126.0 / 127, 2},
        DecodeCase{"PolyPressureOneIsZero", {0xA2, 61, 1}, true, "aftertouch", 2, 61, 0.0, 2},
        DecodeCase{"PolyPressureZero", {0xA2, 61, 0}, true, "aftertouch", 2, 61, 0.0, 2},
        DecodeCase{"ChannelPressure", {0xD3, 127, 0}, true, "aftertouch", 3, -1, 126.0 / 127, 2},
        DecodeCase{"ControllerMiddle", {0xB4, 20, 64}, false, "controller", 4, 20, 0.5, -1},
        DecodeCase{"ControllerOneIsZero", {0xB4, 20, 1}, false, "controller", 4, 20, 0.0, -1},
        DecodeCase{"ControllerTop", {0xB4, 20, 127}, false, "controller", 4, 20, 1.0, -1},
        DecodeCase{"ControllerNumberNotADataByte", {0xB0, 0x80, 1}, false, nullptr, 0, 0, 0, -1},
        DecodeCase{"ProgramChange", {0xC5, 9, 0}, false, "program", 5, 9, 0.0, -1},
        DecodeCase{"ProgramMasked", {0xC5, 0x89, 0}, false, "program", 5, 9, 0.0, -1},
        DecodeCase{"BendCentre", {0xE6, 0x00, 0x40}, true, "bend", 6, 0, 0.0, -1},
        DecodeCase{"BendTop", {0xE6, 0x7F, 0x7F}, true, "bend", 6, 0, 8191.0 / 8192, -1},
        DecodeCase{"BendBottom", {0xE6, 0x00, 0x00}, true, "bend", 6, 0, -1.0, -1},
        DecodeCase{"BendStrayTopBits", {0xEF, 0xFF, 0xFF}, true, "bend", 15, 0, 8191.0 / 8192,
                   -1},
        DecodeCase{"TimingClock", {0xF8, 0, 0}, false, nullptr, 0, 0, 0, -1},
        DecodeCase{"SystemExclusive", {0xF0, 0x7E, 0x7F}, false, nullptr, 0, 0, 0, -1},
        DecodeCase{"DataByteAsStatus", {0x3C, 100, 0}, false, nullptr, 0, 0, 0, -1}),
    [](const ::testing::TestParamInfo<DecodeCase>& testInfo) { return std::string(testInfo.param.what); });

TEST(YMIDIProcessor, MusicalTimeFollowsTheTransport) {
  struct Case {
    double position, tempo, rate;
    int32_t offset;
    double time;
  };
  // t = position + offset * tempo / (60 * rate); the first row is the constructor's transport.
  const Case cases[] = {
      {0, 120, 48000, 24000, 1.0},
      {2, 120, 48000, 0, 2.0},
      {4, 90, 44100, 44100, 5.5},
      {8, 60, 96000, 48000, 8.5},
      // A rate that cannot be divided by leaves the event at the sub-block's position.
      {3, 120, 0, 1000, 3.0},
  };
  for (const Case& c : cases) {
    Recorder p;
    // Values equal to the expected defaults are not assigned, so the first row really tests the
    // transport and rate that the constructor set up.
    if (c.position != 0) p.transport.position = c.position;
    if (c.tempo != 120) p.transport.tempo = c.tempo;
    if (c.rate != 48000) p.sampleRate = c.rate;
    double seen = -1;
    // The Recorder does not log times, so a child catches the one passed down with a centred bend.
    // For 4 beats at tempo 90 and an offset of one second, that is 4 + 90 / 60 = 5.5.
    struct TimeChild : YMIDIProcessorBase {
      double* seen;
      void ProcessPitchBend(int32_t, double time, int32_t, double) override { *seen = time; }
    } child;
    child.seen = &seen;
    p.AddChild(&child);
    Send(p, 0xE0, 0, 0x40, c.offset);
    EXPECT_DOUBLE_EQ(seen, c.time) << c.position << " " << c.tempo << " " << c.rate;
  }
}

// ---------------------------------------------------------------------------------------
// Note counters and pedals

// A note's counts as the note core wrote them.
struct Counts {
  int note;
  int channel;
  // For a note-off, true means that the release does not end the note now. For a note-on it tells
  // that the sustain pedal is down.
  bool held;
};

Counts Last(const Recorder& p, const std::string& op = "note") {
  const std::vector<Call> found = p.Only(op);
  // No count can be -1, so an operation that was never called cannot pass for one with zero
  // counts.
  if (found.empty()) return {-1, -1, false};
  return {found.back().noteCount, found.back().channelNoteCount, found.back().held};
}

void ExpectCounts(const Recorder& p, Counts want, const std::string& op = "note") {
  const Counts got = Last(p, op);
  EXPECT_EQ(got.note, want.note);
  EXPECT_EQ(got.channel, want.channel);
  EXPECT_EQ(got.held, want.held);
}

// The first count is for the struck note, the second for its channel. Two strikes of 60 and one of
// 64 give 2 and 1 for the notes and 3 for the channel; one release of 60 then leaves 1 and 2. A
// note-on with velocity 0 counts down like a note-off.
TEST(YMIDIProcessor, CountsEveryInstanceOfANote) {
  struct Step {
    uint8_t status, note, velocity;
    Counts want;
  };
  const Step steps[] = {
      {0x90, 60, 100, {1, 1, false}},
      {0x90, 60, 100, {2, 2, false}},
      {0x90, 64, 100, {1, 3, false}},
      {0x80, 60, 0, {1, 2, false}},
      {0x90, 64, 0, {0, 1, false}},
      // A note that is not sounding: nothing changes, and the release counts as held.
      {0x80, 67, 0, {0, 1, true}},
      {0x80, 60, 0, {0, 0, false}},
      {0x80, 60, 0, {0, 0, true}},
  };
  Recorder p;
  // All rows run on one processor, so each expected pair depends on the rows before it.
  for (const Step& s : steps) {
    Send(p, s.status, s.note, s.velocity);
    ExpectCounts(p, s.want);
  }
  EXPECT_EQ(p.channelCounts[0], 0);
}

TEST(YMIDIProcessor, SustainHoldsReleasesUntilThePedalLifts) {
  Recorder p;
  Send(p, 0xB0, 64, 127);
  Send(p, 0x90, 60, 100);
  ExpectCounts(p, {1, 1, true});  // a note-on reports the pedal down
  Send(p, 0x80, 60, 30);
  // The release is only noted: the note still counts as sounding, and nothing is dispatched until
  // the pedal lifts.
  ExpectCounts(p, {1, 1, true});
  EXPECT_TRUE(p.Only("dispatch").empty());
  p.calls.clear();
  Send(p, 0xB0, 64, 0);
  const std::vector<Call> offs = p.Only("dispatch");
  ASSERT_EQ(offs.size(), 1u);
  EXPECT_EQ(offs[0].number, 60);
  EXPECT_EQ(offs[0].kind, 0);
  // The delayed release carries velocity 0; the 30 of the key's own release is not kept.
  EXPECT_EQ(offs[0].value, 0.0);
  EXPECT_EQ(offs[0].noteCount, 0);
  EXPECT_EQ(offs[0].channelNoteCount, 0);
  EXPECT_FALSE(offs[0].held);
  // The dispatched note-off reaches ProcessNote too, with the same counts.
  ExpectCounts(p, {0, 0, false});
}

using Message = std::array<uint8_t, 3>;

struct PedalScript {
  const char* what;
  std::vector<Message> play;
  // Sent one by one after play; each release below names the one that sent it.
  std::vector<Message> lift;
  // {index in lift, channel, note} of every note-off sent through DispatchNote, in order.
  std::vector<std::array<int, 3>> released;
  // Notes still sounding on all channels at the end.
  int sounding;
};

class Pedals : public ::testing::TestWithParam<PedalScript> {};

// Plays the script and then sends the lifts one at a time, collecting only releases made by the
// processor itself. Both who is released and by which lift must match, because two pedals can hold
// the same note and only the last one to let go may end it.
TEST_P(Pedals, ReleaseWhatTheyHeld) {
  const PedalScript& s = GetParam();
  Recorder p;
  for (const Message& m : s.play) Send(p, m[0], m[1], m[2]);
  std::vector<std::array<int, 3>> released;
  for (size_t i = 0; i < s.lift.size(); ++i) {
    // Cleared per lift, so that a release is credited to the message that caused it.
    p.calls.clear();
    Send(p, s.lift[i][0], s.lift[i][1], s.lift[i][2]);
    for (const Call& c : p.Only("dispatch")) {
      released.push_back({static_cast<int>(i), c.channel, c.number});
    }
  }
  EXPECT_EQ(released, s.released);
  // Catches what the list of releases cannot show: a note ended twice or not at all leaves a wrong
  // total.
  int sounding = 0;
  for (int32_t count : p.channelCounts) sounding += count;
  EXPECT_EQ(sounding, s.sounding);
}

// With 60 caught by sostenuto and also held by sustain, the first pedal to lift releases nothing
// and the second releases it, so the expected index is 1 in both orders. When sostenuto lifts
// while the key is still down, the note ends there, and the later key release dispatches nothing
// and leaves the total at 0. In the last script note 62 ends at its own release, so only 60 on
// channel 0 still sounds.
INSTANTIATE_TEST_SUITE_P(
    Scripts, Pedals,
    ::testing::Values(
        // One sustain state for all channels: pressed and lifted on channel 5, it holds and
        // frees the notes of every channel.
        PedalScript{"SustainForAllChannels",
                    {{0xB5, 64, 127}, {0x90, 60, 100}, {0x99, 62, 100}, {0x99, 62, 100},
                     {0x80, 60, 0}, {0x89, 62, 0}, {0x89, 62, 0}},
                    {{0xB5, 64, 0}},
                    {{0, 0, 60}, {0, 9, 62}, {0, 9, 62}},
                    0},
        // 60 is caught and stays; 62, struck later, ends at once.
        PedalScript{"SostenutoKeepsWhatItCaught",
                    {{0x90, 60, 100}, {0xB0, 66, 127}, {0x90, 62, 100}, {0x80, 60, 0},
                     {0x80, 62, 0}},
                    {{0xB0, 66, 0}},
                    {{0, 0, 60}},
                    0},
        PedalScript{"SostenutoReleasesANoteWhoseKeyIsStillDown",
                    {{0x90, 60, 100}, {0xB0, 66, 127}},
                    {{0xB0, 66, 0}, {0x80, 60, 0}},
                    {{0, 0, 60}},
                    0},
        PedalScript{"SustainLeavesWhatSostenutoCovers",
                    {{0x90, 60, 100}, {0xB0, 66, 127}, {0xB0, 64, 127}, {0x80, 60, 0}},
                    {{0xB0, 64, 0}, {0xB0, 66, 0}},
                    {{1, 0, 60}},
                    0},
        PedalScript{"SostenutoLeavesWhatSustainHolds",
                    {{0x90, 60, 100}, {0xB0, 66, 127}, {0xB0, 64, 127}, {0x80, 60, 0}},
                    {{0xB0, 66, 0}, {0xB0, 64, 0}},
                    {{1, 0, 60}},
                    0},
        // Channel 5 has had no note when the pedal goes down.
        PedalScript{"SostenutoOnASilentChannelCatchesNothing",
                    {{0x90, 60, 100}, {0xB5, 66, 127}, {0x95, 62, 100}, {0x85, 62, 0}},
                    {{0xB5, 66, 0}},
                    {},
                    1}),
    [](const ::testing::TestParamInfo<PedalScript>& testInfo) { return std::string(testInfo.param.what); });

TEST(YMIDIProcessor, PedalsThatAreNotHonouredDoNothing) {
  Recorder p;
  p.sustainHonoured = false;
  p.sostenutoHonoured = false;
  Send(p, 0x90, 60, 100);
  Send(p, 0xB0, 64, 127);
  Send(p, 0xB0, 66, 127);
  EXPECT_FALSE(p.sustainActive);
  EXPECT_FALSE(p.sostenutoActive);
  // With neither pedal taken into account the release takes effect at once and is not marked as
  // held.
  Send(p, 0x80, 60, 0);
  ExpectCounts(p, {0, 0, false});
}

TEST(YMIDIProcessor, PedalThresholdSplitsAtHalf) {
  struct Case {
    uint8_t controller, value;
    bool down;
  };
  // 7-bit values are (v - 1) / 126: 63 gives 62/126, 64 gives exactly 0.5.
  const Case cases[] = {{64, 0, false},  {64, 63, false}, {64, 64, true},  {64, 127, true},
                        {66, 63, false}, {66, 64, true},  {66, 1, false}};
  for (const Case& c : cases) {
    Recorder p;
    // Gives the sostenuto pedal a sounding note to catch.
    Send(p, 0x90, 60, 100);
    Send(p, 0xB0, c.controller, c.value);
    const bool active = c.controller == 64 ? p.sustainActive : p.sostenutoActive;
    EXPECT_EQ(active, c.down) << int(c.controller) << " " << int(c.value);
  }
}

TEST(YMIDIProcessor, ALowerThresholdPressesEarlier) {
  Recorder p;
  p.pedalThreshold = 0.25;
  Send(p, 0xB0, 64, 33);  // 32/126, just above 0.25
  EXPECT_TRUE(p.sustainActive);
  // The same threshold decides the lift, so a value just below it frees the pedal although it is
  // far from 0.
  Send(p, 0xB0, 64, 32);  // 31/126
  EXPECT_FALSE(p.sustainActive);
}

// The message arrives on channel 0 but ends the notes of every channel. Each strike gets its own
// note-off with the counts after it: 60 was struck twice and goes to 1 and then 0, followed by 40
// on channel 2. The pressed sustain pedal does not hold them back.
TEST(YMIDIProcessor, AllNotesOffReleasesEveryInstanceThenResets) {
  Recorder p;
  Send(p, 0x90, 60, 100);
  Send(p, 0x90, 60, 100);
  Send(p, 0x92, 40, 100);
  Send(p, 0xB0, 64, 127);
  p.calls.clear();
  Send(p, 0xB0, 123, 0);
  std::vector<std::vector<int>> offs;
  for (const Call& c : p.Only("dispatch")) {
    offs.push_back({c.channel, c.number, c.noteCount, c.channelNoteCount, c.kind});
  }
  const std::vector<std::vector<int>> want = {{0, 60, 1, 1, 0}, {0, 60, 0, 0, 0}, {2, 40, 0, 0, 0}};
  EXPECT_EQ(offs, want);
  EXPECT_FALSE(p.sustainActive);
  for (int c = 0; c < YMIDIProcessorBase::kChannels; ++c) EXPECT_FALSE(p.HasNoteCounters(c));
  // After the reset the key release finds no sounding note, so it is delivered with zero counts
  // and marked as held.
  Send(p, 0x80, 60, 0);
  ExpectCounts(p, {0, 0, true});
}

TEST(YMIDIProcessor, MonoModeIsAllNotesOff) {
  Recorder p;
  Send(p, 0x90, 60, 100);
  p.calls.clear();
  // Sent on channel 3 while the note sounds on channel 0: the effect is not limited to the
  // message's channel.
  EXPECT_TRUE(Send(p, 0xB3, 126, 0));
  EXPECT_EQ(p.Only("mono").size(), 1u);
  EXPECT_EQ(p.Only("dispatch").size(), 1u);
  EXPECT_FALSE(p.HasNoteCounters(0));
}

TEST(YMIDIProcessor, CountersThatDisagreeResetEverything) {
  Recorder p;
  Send(p, 0x90, 60, 100);
  Send(p, 0x90, 62, 100);
  p.channelCounts[0] = 0;  // below the count of note 62 once it is struck again
  p.calls.clear();
  // Note 62 would go to 2 while its channel goes from 0 to 1. A note cannot sound more often than
  // its whole channel, so the processor resets everything and does not deliver the note.
  Send(p, 0x90, 62, 100);
  EXPECT_EQ(p.Only("resetall").size(), 1u);
  EXPECT_TRUE(p.Only("note").empty());
  EXPECT_FALSE(p.HasNoteCounters(0));
}

TEST(YMIDIProcessor, AllNotesOffWithAnEmptyChannelCountResetsEverything) {
  Recorder p;
  Send(p, 0x90, 60, 100);
  // Note 60 still has a count of 1, but its channel claims nothing. No release can be counted down
  // correctly, so none is sent and the reset clears both.
  p.channelCounts[0] = 0;
  p.calls.clear();
  p.ProcessAllNotesOff(0, 0);
  EXPECT_TRUE(p.Only("dispatch").empty());
  EXPECT_EQ(p.Only("resetall").size(), 1u);
  EXPECT_FALSE(p.HasNoteCounters(0));
}

TEST(YMIDIProcessor, NoteCoreIgnoresChannelsAndNotesOutsideTheCounters) {
  Recorder p;
  const std::pair<int, int> outside[] = {{16, 60}, {-1, 60}, {0, -1}, {0, -128}};
  for (const auto& [channel, note] : outside) {
    // Calls the core directly, since the decoder masks channels to 0-15 and notes to 0-127 and
    // such values could not arrive through Send.
    YMIDINoteEvent e;
    e.Channel = static_cast<int8_t>(channel);
    e.Note = static_cast<int8_t>(note);
    e.Kind = YMIDINoteEvent::kNoteOn;
    p.ProcessNotePerformCore(e, true);
  }
  EXPECT_TRUE(p.Only("note").empty());
  for (int c = 0; c < YMIDIProcessorBase::kChannels; ++c) EXPECT_FALSE(p.HasNoteCounters(c));
}

// A reset from inside a release clears the counters that the releasing loop is walking through.
// The loop has to notice that after each dispatch and stop, or it would go on with releases that
// no longer exist.
TEST(YMIDIProcessor, AReleaseThatResetsTheProcessorEndsTheReleases) {
  struct Resetting : Recorder {
    void DispatchNote(YMIDINoteEvent& e) override {
      Recorder::DispatchNote(e);
      ResetAll();
    }
  };
  for (uint8_t pedal : {uint8_t{64}, uint8_t{66}, uint8_t{123}}) {
    Resetting p;
    // Struck twice, so more than one release is due and a loop that went on would show a second
    // dispatch.
    Send(p, 0x90, 60, 100);
    Send(p, 0x90, 60, 100);
    Send(p, 0x91, 62, 100);
    // The pedals go down after the notes, as sostenuto catches only what already sounds. Then the
    // keys are let go, so that the pedal alone holds them. Controller 123 needs no such
    // preparation.
    if (pedal != 123) {
      Send(p, 0xB0, pedal, 127);
      Send(p, 0x80, 60, 0);
      Send(p, 0x80, 60, 0);
      Send(p, 0x81, 62, 0);
    }
    p.calls.clear();
    // Value 0 lifts pedals 64 and 66 and is an ordinary value for 123, so one message serves all
    // three.
    Send(p, 0xB0, pedal, 0);
    EXPECT_EQ(p.Only("dispatch").size(), 1u) << int(pedal);
    EXPECT_FALSE(p.HasNoteCounters(0));
    EXPECT_FALSE(p.HasNoteCounters(1));
  }
}

TEST(YMIDIProcessor, CountersKeepTheirStorageAcrossReset) {
  Recorder p;
  // A channel's counters take no memory until its first note.
  EXPECT_EQ(p.soundingCounts[3].capacity, 0);
  Send(p, 0x93, 60, 100);
  ASSERT_TRUE(p.HasNoteCounters(3));
  // Kept to show that a reset empties the counters but does not free them: the next note on the
  // channel must find the same block, without a new allocation.
  const int32_t* storage = p.soundingCounts[3].data;
  Send(p, 0xB3, 123, 0);
  EXPECT_FALSE(p.HasNoteCounters(3));
  Send(p, 0x93, 61, 100);
  EXPECT_EQ(p.soundingCounts[3].data, storage);
  // The reused counters start from zero.
  EXPECT_EQ(p.soundingCounts[3][60], 0);
  EXPECT_EQ(p.soundingCounts[3][61], 1);
  EXPECT_EQ(p.channelCounts[3], 1);
}

// Whatever their size before, all three lists of the channel end up with 128 entries. A list with
// one entry keeps it and is filled up with zeros, one with 140 loses those from 128 on, and an
// empty one is filled entirely.
TEST(YMIDIProcessor, EnsureNoteCountersCutsAndFills) {
  YMIDIProcessor p;
  p.soundingCounts[2].Add(7);
  // Each entry holds its own index, so entry 127 shows that the cut took the tail and moved
  // nothing.
  for (int i = 0; i < 140; ++i) p.sostenutoCounts[2].Add(i);
  p.EnsureNoteCounters(2);
  EXPECT_EQ(p.soundingCounts[2].count, 128);
  EXPECT_EQ(p.soundingCounts[2][0], 7);
  EXPECT_EQ(p.soundingCounts[2][127], 0);
  EXPECT_EQ(p.sostenutoCounts[2].count, 128);
  EXPECT_EQ(p.sostenutoCounts[2][127], 127);
  EXPECT_EQ(p.sustainedReleases[2].count, 128);
  EXPECT_TRUE(p.HasNoteCounters(2));
}

// ---------------------------------------------------------------------------------------
// Controllers

TEST(YMIDIProcessor, FourteenBitControllersPairWithTheirMostSignificantByte) {
  struct Step {
    uint8_t status, number, value;
    int reported;
    double want;
  };
  // Numbers 0-31 are reported at once with their 7-bit value and remembered. If the number 32
  // higher follows, both bytes are joined and reported again under the lower number as (high * 128
  // + low - 1) / 16382. For 100 and 5 that is 12804 / 16382, and for 127 and 127 it is 16382 /
  // 16382.
  const Step steps[] = {
      {0xB0, 7, 100, 7, 99.0 / 126},
      {0xB0, 39, 5, 7, (100.0 * 128 + 5 - 1) / 16382},
      // The pair is used up: a second least significant byte stands for itself.
      {0xB0, 39, 5, 39, 4.0 / 126},
      // One pending number for all channels.
      {0xB2, 1, 127, 1, 1.0},
      {0xB9, 33, 127, 1, 1.0},
      // A controller 32-63 that does not match, or one above 63, leaves the pending one.
      {0xB0, 2, 0, 2, 0.0},
      {0xB0, 40, 64, 40, 0.5},
      {0xB0, 80, 64, 80, 0.5},
      {0xB0, 34, 1, 2, 0.0},
      // 14-bit values: 0 and 1 give 0.
      {0xB0, 3, 0, 3, 0.0},
      {0xB0, 35, 1, 3, 0.0},
      {0xB0, 3, 0, 3, 0.0},
      {0xB0, 35, 2, 3, 1.0 / 16382},
  };
  // One processor for all steps: the pending number carries over from row to row, so the rows
  // cannot be reordered.
  Recorder p;
  for (const Step& s : steps) {
    p.calls.clear();
    Send(p, s.status, s.number, s.value);
    const std::vector<Call> got = p.Only("controller");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front().number, s.reported) << int(s.number);
    // The joined value is reported on the channel of the second message, here 9 although the first
    // half came on 2.
    EXPECT_EQ(got.front().channel, s.status & 0x0F);
    EXPECT_DOUBLE_EQ(got.front().value, s.want) << int(s.number);
  }
}

// The controller value runs from 0 to 1 and is passed on unchanged, except for panorama, which
// becomes 2 * value - 1, so 64 gives 0.5 and then 0. A false result with no reaction is expected
// for the other numbers in the table, among them 120 and 121.
TEST(YMIDIProcessor, OwnReactionsToControllers) {
  struct Case {
    uint8_t number, value;
    bool result;
    const char* reaction;  // nullptr: none
    double reactionValue;
  };
  const Case cases[] = {
      {7, 127, true, "volume", 1.0},
      {10, 1, true, "panorama", -1.0},
      {10, 64, true, "panorama", 0.0},
      {10, 127, true, "panorama", 1.0},
      {64, 127, true, "sustain", 1.0},
      {66, 0, true, "sostenuto", 0.0},
      {123, 0, true, "allnotesoff", 0.0},
      {126, 0, true, "mono", 0.0},
      {120, 0, false, nullptr, 0},
      {121, 0, false, nullptr, 0},
      {124, 0, false, nullptr, 0},
      {125, 0, false, nullptr, 0},
      {127, 0, false, nullptr, 0},
  };
  for (const Case& c : cases) {
    Recorder p;
    p.calls.clear();
    EXPECT_EQ(Send(p, 0xB1, c.number, c.value), c.result) << int(c.number);
    const std::vector<std::string> ops = p.Ops();
    ASSERT_FALSE(ops.empty());
    if (c.reaction == nullptr) {
      // The controller entry itself is the only one, so nothing else was set off.
      EXPECT_EQ(ops.size(), 1u) << int(c.number);
      continue;
    }
    // At least two, not exactly two: ending all notes sets off further operations. The reaction is
    // the second entry, right after the controller that caused it.
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(ops[1], c.reaction) << int(c.number);
    EXPECT_DOUBLE_EQ(p.calls[1].value, c.reactionValue) << int(c.number);
  }
}

TEST(YMIDIProcessor, VolumePanoramaAndBendOutliveReset) {
  Recorder p;
  Send(p, 0xB0, 7, 127);
  Send(p, 0xB0, 10, 127);
  Send(p, 0xE0, 0, 0);
  // A reset clears notes and pedals, but these three describe the channel's settings and must keep
  // the values last received.
  p.ResetAll();
  EXPECT_DOUBLE_EQ(p.volume, 1.0);
  EXPECT_DOUBLE_EQ(p.panorama, 1.0);
  EXPECT_DOUBLE_EQ(p.pitchBend, -1.0);
}

TEST(YMIDIProcessor, PanoramaIsKeptInRange) {
  YMIDIProcessor p;
  // Called directly, because data bytes cannot give a value outside 0 to 1. Here 2 * 1.5 - 1 is 2
  // and 2 * -0.5 - 1 is -2, and both are cut to the ends of the range.
  p.ProcessMIDIController(0, 0, 0, 10, 1.5);
  EXPECT_EQ(p.panorama, 1.0);
  p.ProcessMIDIController(0, 0, 0, 10, -0.5);
  EXPECT_EQ(p.panorama, -1.0);
}

// ---------------------------------------------------------------------------------------
// The tree

class Gate : public YMIDIFilter {
 public:
  bool open = true;
  int asked = 0;
  bool AcceptNote(YMIDINoteEvent&) override { return Ask(); }
  bool AcceptController(int32_t, double, int32_t, int8_t, double) override { return Ask(); }
  bool AcceptProgramChange(int32_t, double, int32_t, int8_t) override { return Ask(); }
  bool AcceptAftertouch(YMIDINoteEvent&) override { return Ask(); }
  bool AcceptPitchBend(int32_t, double, int32_t, double) override { return Ask(); }

 private:
  // Gives every kind of event the same answer and counts the questions, so a test can see whether
  // the filter was asked at all and how often.
  bool Ask() {
    ++asked;
    return open;
  }
};

TEST(YMIDIProcessor, ChildrenGetOnlyWhatTheyListenTo) {
  enum Block { kNone, kDisabled, kNullFlag, kMask, kLowNote, kHighNote, kFilter };
  struct Case {
    const char* what;
    Block block;
    bool reached;
  };
  const Case cases[] = {
      {"listening", kNone, true},
      {"disabled through its flag", kDisabled, false},
      {"no flag", kNullFlag, false},
      {"channel masked", kMask, false},
      {"note below its range", kLowNote, false},
      {"note above its range", kHighNote, false},
      {"filter refuses", kFilter, false},
  };
  for (const Case& c : cases) {
    Recorder parent;
    Recorder child;
    // The child holds a pointer to its switch and not a copy, so an owner can turn it off from
    // outside. A null pointer counts as off.
    bool ownerSwitch = false;
    Gate gate;
    parent.AddChild(&child);
    switch (c.block) {
      case kNone: break;
      case kDisabled: child.enabledFlag = &ownerSwitch; break;
      case kNullFlag: child.enabledFlag = nullptr; break;
      // Clears the bit for channel 4, the one that the message 0x94 uses. The note limits below
      // are likewise one step away from note 60, on either side.
      case kMask: child.channelMask = ~(1u << 4); break;
      case kLowNote: child.lowestNote = 61; break;
      case kHighNote: child.highestNote = 59; break;
      case kFilter: gate.open = false; child.filter = &gate; break;
    }
    child.calls.clear();
    Send(parent, 0x94, 60, 100);
    EXPECT_EQ(!child.Only("note").empty(), c.reached) << c.what;
    // The parent counts the note whatever its child does.
    EXPECT_EQ(parent.channelCounts[4], 1) << c.what;
  }
}

TEST(YMIDIProcessor, ChildrenHearEventsFirstAndInOrder) {
  std::vector<std::string> order;
  struct Named : YMIDIProcessorBase {
    std::vector<std::string>* order;
    std::string label;
    void ProcessNote(YMIDINoteEvent&) override { order->push_back(label); }
  };
  struct Top : YMIDIProcessor {
    std::vector<std::string>* order;
    void ProcessNote(YMIDINoteEvent&) override { order->push_back("parent"); }
  } parent;
  Named first, second;
  parent.order = first.order = second.order = &order;
  first.label = "first";
  second.label = "second";
  parent.AddChild(&first);
  parent.AddChild(&second);
  // Neither a null child nor the processor itself is taken. Being its own child would make each
  // event run in circles.
  parent.AddChild(nullptr);
  parent.AddChild(&parent);
  EXPECT_EQ(parent.children.count, 2);
  Send(parent, 0x90, 60, 100);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "parent"}));
}

TEST(YMIDIProcessor, FiltersGateEveryKindOfEvent) {
  struct Case {
    uint8_t bytes[3];
    const char* op;
  };
  // Controller 20 sets off no reaction of its own, so every row is a single event and the filter
  // must be asked exactly once.
  const Case cases[] = {
      {{0x90, 60, 100}, "note"},     {{0xB0, 20, 100}, "controller"},
      {{0xC0, 3, 0}, "program"},     {{0xA0, 60, 50}, "aftertouch"},
      {{0xD0, 50, 0}, "aftertouch"}, {{0xE0, 0, 0x40}, "bend"},
  };
  for (const Case& c : cases) {
    for (bool open : {true, false}) {
      Recorder parent;
      Recorder child;
      Gate gate;
      gate.open = open;
      child.filter = &gate;
      parent.AddChild(&child);
      child.calls.clear();
      Send(parent, c.bytes[0], c.bytes[1], c.bytes[2]);
      EXPECT_EQ(gate.asked, 1) << c.op;
      EXPECT_EQ(!child.Only(c.op).empty(), open) << c.op << " " << open;
    }
  }
}

TEST(YMIDIProcessor, ProgramChangeReachesChildrenAndReportsFalse) {
  Recorder parent;
  Recorder child;
  parent.AddChild(&child);
  child.calls.clear();
  // False even though the child receives the change below: for program changes the result does not
  // tell about delivery.
  EXPECT_FALSE(Send(parent, 0xC7, 42, 0));
  const std::vector<Call> got = child.Only("program");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].channel, 7);
  EXPECT_EQ(got[0].number, 42);
}

TEST(YMIDIProcessor, ControllerResultIncludesTheChildren) {
  Recorder parent;
  Recorder child;
  parent.AddChild(&child);
  EXPECT_FALSE(Send(parent, 0xB0, 20, 100));
  child.claimControllers = true;
  EXPECT_TRUE(Send(parent, 0xB0, 20, 100));
  // With no channel left in its mask the child is not reached, so its claim no longer counts.
  child.channelMask = 0;
  EXPECT_FALSE(Send(parent, 0xB0, 20, 100));
}

TEST(YMIDIProcessor, PedalsReachChildrenAsControllerAndAsPedal) {
  Recorder parent;
  Recorder child;
  parent.AddChild(&child);
  child.calls.clear();
  Send(parent, 0xB0, 64, 127);
  EXPECT_EQ(child.Only("controller").size(), 1u);
  // Twice: once from the child's own reaction to the controller it was handed, and once from the
  // parent's pedal operation, which passes on to the children too. Handling a repeated pedal state
  // must therefore do no harm.
  EXPECT_EQ(child.Only("sustain").size(), 2u);
  EXPECT_TRUE(child.sustainActive);
}

TEST(YMIDIProcessor, AllNotesOffReachesEveryChildResetOnlyTheEnabled) {
  Recorder parent;
  Recorder enabled;
  Recorder disabled;
  bool off = false;
  disabled.enabledFlag = &off;
  // Switched off and masked as well, yet it must still get all-notes-off, or notes it started
  // earlier would keep sounding.
  disabled.channelMask = 0;
  parent.AddChild(&enabled);
  parent.AddChild(&disabled);
  enabled.calls.clear();
  disabled.calls.clear();
  parent.ProcessAllNotesOff(0, 0);
  EXPECT_EQ(enabled.Only("allnotesoff").size(), 1u);
  EXPECT_EQ(disabled.Only("allnotesoff").size(), 1u);
  // The disabled child resets itself inside its own all-notes-off, never at the parent's.
  EXPECT_EQ(enabled.Only("reset").size(), 2u);
  EXPECT_EQ(disabled.Only("reset").size(), 1u);
  disabled.calls.clear();
  parent.ResetAll();
  EXPECT_TRUE(disabled.calls.empty());
  EXPECT_FALSE(enabled.Only("resetall").empty());
}

// ---------------------------------------------------------------------------------------
// Lock and failures

TEST(YMIDIProcessor, EveryOperationHoldsTheLock) {
  // Declared before the processor that points to it, so it is destroyed after it.
  RecordingLock lock;
  LockWatcher p;
  p.lock = &lock;
  p.watched = &lock;
  const uint8_t messages[][3] = {{0x90, 60, 100}, {0xB0, 64, 127}, {0x80, 60, 0},
                                 {0xB0, 64, 0},   {0xB0, 7, 5},    {0xE0, 0, 0},
                                 {0xA0, 60, 9},   {0xC0, 1, 0},    {0xB0, 123, 0}};
  for (const auto& m : messages) {
    // Compared as greater and not as one more, since an operation may take the lock again in the
    // operations it calls. What has to hold is that the depth is back at 0 after each message.
    const int before = lock.attempts;
    Send(p, m[0], m[1], m[2]);
    EXPECT_GT(lock.attempts, before);
    EXPECT_EQ(lock.depth, 0);
  }
  EXPECT_EQ(lock.otherModes, 0);
  // Without this check the loop below would pass even if no note had arrived.
  ASSERT_FALSE(p.depthAtNote.empty());
  for (int depth : p.depthAtNote) EXPECT_GE(depth, 1);
}

TEST(YMIDIProcessor, ALockThatRefusesEndsTheEventQuietly) {
  testutil::ReportCapture reports;
  RecordingLock lock;
  lock.refuse = true;
  Recorder p;
  p.lock = &lock;
  p.calls.clear();
  EXPECT_FALSE(Send(p, 0x90, 60, 100));
  EXPECT_FALSE(p.ProcessMIDIController(0, 0, 0, 7, 1.0));
  EXPECT_LE(p.calls.size(), 1u);  // at most the recorder's own entry of the controller
  // A refused lock must not be released either; an Unlock would leave -1 here.
  EXPECT_EQ(lock.depth, 0);
  // Refusal is an ordinary outcome, not an error, so nothing is reported.
  EXPECT_TRUE(testutil::ReportCapture::Take().empty());
}

struct FailureCase {
  const char* what;
  // Played first, so that the failing message has something to release.
  std::vector<Message> setup;
  const char* throwAt;
  uint8_t bytes[3];
  // What the message returns once the exception has been stopped; it depends on how deep the
  // boundary lies.
  bool result;
  const char* report;  // for a foreign exception
};

class Failure : public ::testing::TestWithParam<FailureCase> {};

// Each boundary stops its exception; a YException ends the operation silently, anything else
// is reported under the boundary's name. The lock is released either way.
TEST_P(Failure, StopsAtTheBoundary) {
  const FailureCase& c = GetParam();
  for (Throw kind : {Throw::kForeign, Throw::kYException}) {
    testutil::ReportCapture reports;
    RecordingLock lock;
    Recorder p;
    p.lock = &lock;
    for (const auto& m : c.setup) Send(p, m[0], m[1], m[2]);
    // Drops anything reported during the setup. The throw is armed only after this point, so that
    // the setup plays normally and the one report below belongs to the failing message.
    testutil::ReportCapture::Take();
    p.throwAt = c.throwAt;
    p.throwKind = kind;
    EXPECT_EQ(Send(p, c.bytes[0], c.bytes[1], c.bytes[2]), c.result) << c.what;
    EXPECT_EQ(lock.depth, 0) << c.what;
    const std::vector<std::string> got = testutil::ReportCapture::Take();
    if (kind == Throw::kForeign) {
      // Exactly one entry: once a boundary has stopped and reported the exception, the outer ones
      // must not report it again.
      EXPECT_EQ(got, std::vector<std::string>{std::string("SYSTEM EXCEPTION! ") + c.report})
          << c.what;
    } else {
      EXPECT_TRUE(got.empty()) << c.what;
    }
  }
}

// Every row throws in an operation below the boundary it names. A failure inside a pedal or
// all-notes-off is stopped there, so the controller around it still returns true. Volume has no
// boundary of its own: its exception reaches the controller, which returns false. A bend travels
// up to the decoder in the same way, and a note stops in the note core, so the decoder returns
// true.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Failure,
    ::testing::Values(
        FailureCase{"NoteCore", {}, "note", {0x90, 62, 100}, true,
                    "YMIDIProcessorBase::ProcessNotePerformCore"},
        FailureCase{"Controller", {}, "volume", {0xB0, 7, 100}, false,
                    "YMIDIProcessorBase::ProcessMIDIController"},
        FailureCase{"Sustain", {{0xB0, 64, 127}, {0x90, 60, 100}, {0x80, 60, 0}}, "dispatch", {0xB0, 64, 0}, true,
                    "YMIDIProcessorBase::ProcessSustain"},
        FailureCase{"Sostenuto", {{0x90, 60, 100}, {0xB0, 66, 127}}, "dispatch", {0xB0, 66, 0}, true,
                    "YMIDIProcessorBase::ProcessSostenuto"},
        FailureCase{"AllNotesOff", {{0x90, 60, 100}}, "dispatch", {0xB0, 123, 0}, true,
                    "YMIDIProcessorBase::ProcessAllNotesOff"},
        FailureCase{"Decoder", {}, "bend", {0xE0, 0, 0}, false, "YMIDIProcessor::ProcessMIDIEvent"}),
    [](const ::testing::TestParamInfo<FailureCase>& testInfo) {
      return std::string(testInfo.param.what);
    });

// ---------------------------------------------------------------------------------------
// Output

class RecordingOutput : public YMIDIOutput {
 public:
  struct Sent {
    int32_t offset;
    std::vector<int> bytes;
  };
  std::vector<Sent> sent;
  void SendMIDIEvent(int32_t offset, const uint8_t message[4]) override {
    // All four bytes are copied into the list, so a test can compare them after SendNote has
    // returned.
    sent.push_back({offset, {message[0], message[1], message[2], message[3]}});
  }
};

// The status is 0x90 or 0x80 with the low four bits of the channel, so 21 becomes 5. The note
// keeps its low seven bits, so -3 becomes 125. The velocity is multiplied by 127, rounded and kept
// within 0 to 127, with NaN giving 0. The fourth byte is 1 in every row.
TEST(YMIDIOutput, SendNoteBuildsTheMessage) {
  struct Case {
    int8_t channel, note;
    double velocity;
    bool on;
    std::vector<int> bytes;
  };
  const Case cases[] = {
      {0, 60, 1.0, true, {0x90, 60, 127, 1}},
      {2, 64, 0.5, true, {0x92, 64, 64, 1}},  // 63.5 rounds up
      {15, 127, 0.0, false, {0x8F, 127, 0, 1}},
      {3, 60, 100.0 / 127, false, {0x83, 60, 100, 1}},
      // Out-of-range input still yields data bytes.
      {5, 60, 2.0, true, {0x95, 60, 127, 1}},
      {5, 60, -1.0, true, {0x95, 60, 0, 1}},
      {5, 60, std::numeric_limits<double>::quiet_NaN(), true, {0x95, 60, 0, 1}},
      {21, -3, 0.0, true, {0x95, 125, 0, 1}},
  };
  for (const Case& c : cases) {
    RecordingOutput out;
    out.SendNote(17, c.channel, c.note, c.velocity, c.on);
    ASSERT_EQ(out.sent.size(), 1u);
    EXPECT_EQ(out.sent[0].offset, 17);
    EXPECT_EQ(out.sent[0].bytes, c.bytes) << int(c.channel) << " " << c.velocity;
  }
}

TEST(YMIDIOutput, AProcessorWithoutAHookDropsItsOutput) {
  YMIDIProcessor p;
  RecordingOutput out;
  // Without a hook GetOutput returns a shared output that discards what it gets, so callers need
  // no null check. Comparing addresses shows that it is this very object, also after the hook is
  // taken away again.
  EXPECT_EQ(&p.GetOutput(), &YMIDIProcessor::SilentOutput());
  p.GetOutput().SendNote(0, 0, 60, 1.0, true);
  p.midiOutput = &out;
  p.GetOutput().SendNote(0, 0, 60, 1.0, true);
  EXPECT_EQ(out.sent.size(), 1u);
  p.midiOutput = nullptr;
  EXPECT_EQ(&p.GetOutput(), &YMIDIProcessor::SilentOutput());
}

}  // namespace
