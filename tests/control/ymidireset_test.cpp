/*
 * Sends raw three-byte MIDI messages through a parent processor to the reset settings and counts
 * the retriggers that come out. Each table case applies its settings to a new rig, then compares
 * the running count after every message. The later tests cover the single-shot limit, a store and
 * load round trip, and an LFO whose phase restarts on a note.
 */
#include "control/ymidireset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "io/yxmlitem.h"
#include "midi_fixture.h"

namespace {

struct Counting : YMIDIReset {
  void Retrigger() override { ++retriggers; }
  int retriggers = 0;
};

// A raw message through a parent processor, which hands it to the settings as a child.
struct Rig {
  // The body runs once both members are built, so the parent receives the address of a finished
  // child.
  Rig() { parent.AddChild(&reset); }
  void Send(uint8_t status, uint8_t a, uint8_t b) {
    // The low four bits of the status byte carry the channel counted from 0, so 0x95 is a note-on
    // with channel index 5.
    const uint8_t m[3] = {status, a, b};
    parent.ProcessMIDIEvent(0, m);
  }
  YMIDIProcessor parent;
  Counting reset;
};

struct Message {
  uint8_t status, a, b;
  // Retriggers so far after this message.
  int expected;
};

}  // namespace

// Expected counts are running totals, so a message that must not fire repeats the number before
// it. Velocities compare as fractions of 127: 63 gives 0.496 and fails a minimum of 0.5, while 64
// gives 0.504 and passes. A 0x90 message with velocity 0 is a note-off in MIDI, so it adds nothing
// there. Controller 64 is the sustain pedal; while it is down, the last note-off waits for its
// release.
TEST(YMIDIReset, NoteTestTable) {
  struct Case {
    std::string what;
    std::function<void(YMIDIReset&)> set;
    std::vector<Message> messages;
  } cases[] = {
      {"defaults: off", [](YMIDIReset&) {}, {{0x90, 60, 100, 0}, {0x80, 60, 0, 0}}},
      {"enabled: note-ons on any channel",
       [](YMIDIReset& r) { r.Enabled = true; },
       {{0x90, 60, 100, 1}, {0x95, 61, 100, 2}, {0x80, 60, 0, 2}}},
      {"only the first note of its channel",
       [](YMIDIReset& r) { r.Enabled = r.NoteOnOnlyFirst = true; },
       {{0x90, 60, 100, 1}, {0x90, 62, 100, 1}, {0x91, 64, 100, 2}}},
      {"only the last note-off",
       [](YMIDIReset& r) { r.Enabled = r.NoteOff = r.NoteOffOnlyLast = true; r.NoteOn = false; },
       {{0x90, 60, 100, 0}, {0x90, 62, 100, 0}, {0x80, 60, 0, 0}, {0x80, 62, 0, 1}}},
      {"last note-off under the sustain pedal: the pedal's release",
       [](YMIDIReset& r) { r.Enabled = r.NoteOff = r.NoteOffOnlyLast = true; r.NoteOn = false; },
       {{0xB0, 64, 127, 0}, {0x90, 60, 100, 0}, {0x80, 60, 0, 0}, {0xB0, 64, 0, 1}}},
      {"note-offs without only-last: the key and the pedal's release",
       [](YMIDIReset& r) { r.Enabled = r.NoteOff = true; r.NoteOn = false; },
       {{0xB0, 64, 127, 0}, {0x90, 60, 100, 0}, {0x80, 60, 0, 1}, {0xB0, 64, 0, 2}}},
      {"minimum velocity 0.5",
       [](YMIDIReset& r) { r.Enabled = true; r.MinVelocity = 0.5; },
       {{0x90, 60, 63, 0}, {0x90, 61, 64, 1}, {0x90, 62, 0, 1}}},
      {"maximum velocity and note range",
       [](YMIDIReset& r) { r.Enabled = true; r.MaxVelocity = 0.5; r.MinNote = 40; r.MaxNote = 50; },
       {{0x90, 45, 64, 0}, {0x90, 45, 63, 1}, {0x90, 39, 10, 1}, {0x90, 51, 10, 1}, {0x90, 50, 10, 2}}},
      {"channel 3 is event channel 2",
       [](YMIDIReset& r) { r.Enabled = true; r.Channel = 3; },
       {{0x90, 60, 100, 0}, {0x93, 60, 100, 0}, {0x92, 60, 100, 1}}},
  };
  for (Case& c : cases) {
    // A new rig for each case keeps held notes, pedal state and the count from leaking into the
    // next one.
    Rig rig;
    c.set(rig.reset);
    for (size_t i = 0; i < c.messages.size(); ++i) {
      const Message& m = c.messages[i];
      rig.Send(m.status, m.a, m.b);
      EXPECT_EQ(rig.reset.retriggers, m.expected) << c.what << ", message " << i;
    }
  }
}

TEST(YMIDIReset, NameAndSingleShotLimit) {
  Counting r;
  EXPECT_TRUE(r.name == YString("MIDI reset - (Re)Trigger"));
  EXPECT_EQ(r.GetSingleShotLimit(), 1.0);
  r.SingleShotReset = false;
  // The lower limit is 1 - 1/8192, which a double holds exactly, so plain equality works.
  EXPECT_EQ(r.GetSingleShotLimit(), 0.9998779296875);
}

TEST(YMIDIReset, TransferWritesOnlyWhatDiffersFromTheDefaults) {
  Counting r;
  YXmlItem stored;
  YArchive store{YArchive::Storing, &stored};
  r.Transfer(store);
  // With every setting at its default, storing leaves the item without attributes; the seven
  // changes below then give seven.
  EXPECT_EQ(stored.attributes.count, 0);
  r.Enabled = true;
  r.NoteOn = false;
  r.MaxVelocity = 0.75;
  r.Channel = 4;
  r.MaxNote = 100;
  r.Phase = 0.25;
  r.SingleShotReset = false;
  r.Transfer(store);
  EXPECT_EQ(stored.attributes.count, 7);
  // HasAttribute also selects the attribute that the argument-free GetAttribute reads, so the two
  // calls must stay paired in this order.
  ASSERT_TRUE(stored.HasAttribute("SingleShotReset"));
  EXPECT_EQ(stored.GetAttribute().ToBool(), 0);
  ASSERT_TRUE(stored.HasAttribute("NoteOn"));
  EXPECT_EQ(stored.GetAttribute().ToBool(), 0);
  Counting loaded;
  YArchive load{0, &stored};
  loaded.Transfer(load);
  EXPECT_TRUE(loaded.Enabled);
  EXPECT_FALSE(loaded.NoteOn);
  EXPECT_DOUBLE_EQ(loaded.MaxVelocity, 0.75);
  EXPECT_EQ(loaded.Channel, 4);
  EXPECT_EQ(loaded.MaxNote, 100);
  EXPECT_DOUBLE_EQ(loaded.Phase, 0.25);
  EXPECT_FALSE(loaded.SingleShotReset);
  // An empty item gives every default back.
  YXmlItem empty;
  YArchive loadEmpty{0, &empty};
  // The object still holds the values loaded above, so these checks prove that a missing attribute
  // resets its setting instead of leaving it alone.
  loaded.Transfer(loadEmpty);
  EXPECT_FALSE(loaded.Enabled);
  EXPECT_TRUE(loaded.NoteOn);
  EXPECT_DOUBLE_EQ(loaded.MaxVelocity, 1);
  EXPECT_EQ(loaded.MaxNote, 127);
  EXPECT_TRUE(loaded.SingleShotReset);
}

TEST(YLFO, ASwitchedOnModulatorRestartsAtItsPhaseAndHandlesTheNote) {
  YMIDIProcessor parent;
  miditest::TestLFO lfo;
  parent.AddChild(&lfo);
  lfo.YMIDIReset::Enabled = true;
  lfo.Phase = 0.25;
  // The running phase starts away from the configured 0.25, so a restart shows as a jump from 0.7.
  lfo.phase = 0.7;
  const uint8_t on[3] = {0x90, 60, 100};
  parent.ProcessMIDIEvent(0, on);
  EXPECT_DOUBLE_EQ(lfo.phase, 0.7);
  EXPECT_TRUE(lfo.handled.empty());
  // This is the modulator's own switch, separate from the reset's Enabled. While it was off, the
  // same note neither moved the phase nor reached the handler.
  lfo.enabled.SetOn(true);
  parent.ProcessMIDIEvent(0, on);
  EXPECT_DOUBLE_EQ(lfo.phase, 0.25);
  EXPECT_EQ(lfo.handled, std::vector<int>{60});
}
