// The plug-in's MIDI entry points, from raw bytes at the MIDI queue to parameter values and
// to the notes that the plug-in's children see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/yxmlitem.h"
#include "midi_fixture.h"
#include "audio_plugin_probe.h"

using miditest::MIDIPlugin;
using miditest::NoteRecord;
using miditest::RecordingChild;
using miditest::T;

namespace {

// One raw MIDI message. The low four bits of the status are a zero-based channel, so 0x92 is a
// note-on at channel index 2.
struct Bytes {
  uint8_t status, a, b;
};

// Controller 0 on CC 1 drives A (FullRange 4, 0.2 to 0.8, direct); controller 1 on "Special
// Note index (on)" drives B; note controller 0 in "On/Off" on note 60 drives C (0.1 off, 0.9
// on). A recording child listens to the notes.
struct Rig {
  Rig() {
    p.Start();
    p.AddChild(&child);
    YMIDIController& cc = *p.MIDIControllers[0];
    cc.Enabled.SetOn(true);
    // Without interpolation the value jumps at once, so a check after a block of one sample can
    // expect the final value.
    cc.Interpolated = false;
    // The start and end of the controller's range. The values expected below fit 0.2 + 0.6 * (v -
    // 1) / 126: CC value 1 gives 0.2, 64 gives 0.5 and 127 gives 0.8.
    cc.Value.value.Set(0.2);
    cc.MaxValue.value.Set(0.8);
    p.Assign(cc, "A");
    YMIDIController& index = *p.MIDIControllers[1];
    index.Enabled.SetOn(true);
    index.Controller.value.SetStep(YMIDIController::kNoteIndexOn);
    p.Assign(index, "B");
    YMIDINoteController& onOff = *p.NoteControllers[0];
    onOff.Enabled.SetOn(true);
    onOff.Mode = YMIDINoteController::kOnOff;
    // Notes other than 60 leave C alone in this mode, so tests can play them to move B without
    // touching C.
    onOff.Note = 60;
    onOff.Value.value.Set(0.1);
    onOff.MaxValue.value.Set(0.9);
    p.Assign(onOff, "C");
  }
  // The bytes through the queue at offset 0 of one block.
  void Send(const Bytes& m) {
    p.Queue(0, m.status, m.a, m.b);
    // A block of a single sample is enough, because the message sits at offset 0 and takes effect
    // before the block ends.
    p.Run(1, 1, false);
  }
  MIDIPlugin p;
  RecordingChild child;
};

}  // namespace

// The rows form one continuous session on a single rig. Held keys, pedals and parameter values
// carry over from row to row, so moving or removing a row changes what the later ones must expect.
TEST(YAudioPluginMIDI, RawBytesMoveParametersAndReachTheChildren) {
  struct Row {
    std::string what;
    Bytes bytes;
    double a, b, c;
    std::vector<NoteRecord> notes;
  };
  // Children receive velocity scaled to 0..1, here for the velocity 100 that the sounding note-ons
  // use.
  const double v = 100.0 / 127;
  // C follows the key and not the pedal: releasing 60 under sustain drops it to 0.1 at once, while
  // the child gets one record flagged true at the key release and a second, flagged false with
  // velocity 0, when the pedal rises. Sostenuto holds only notes already down when it is pressed,
  // which is why 62 is held and 64, played later, is not.
  const std::vector<Row> rows = {
      {"CC 1 at 64 is the middle of 0.2..0.8", {0xB0, 1, 64}, 0.5, 0, 0, {}},
      {"CC 1 at 1 is its start", {0xB0, 1, 1}, 0.2, 0, 0, {}},
      {"note-on 60: note index and on value", {0x90, 60, 100}, 0.2, 60.0 / 127, 0.9, {{60, 1, false, v}}},
      {"sustain down", {0xB0, 64, 127}, 0.2, 60.0 / 127, 0.9, {}},
      {"note-off 60 held by the pedal", {0x80, 60, 64}, 0.2, 60.0 / 127, 0.1, {{60, 0, true, 64.0 / 127}}},
      {"sustain up releases it", {0xB0, 64, 0}, 0.2, 60.0 / 127, 0.1, {{60, 0, false, 0}}},
      {"note-on 62", {0x90, 62, 100}, 0.2, 62.0 / 127, 0.1, {{62, 1, false, v}}},
      {"sostenuto down takes 62", {0xB0, 66, 127}, 0.2, 62.0 / 127, 0.1, {}},
      {"note-on 64 after it", {0x90, 64, 100}, 0.2, 64.0 / 127, 0.1, {{64, 1, false, v}}},
      {"note-off 62 is held", {0x80, 62, 0}, 0.2, 64.0 / 127, 0.1, {{62, 0, true, 0}}},
      {"note-off 64 is not", {0x80, 64, 0}, 0.2, 64.0 / 127, 0.1, {{64, 0, false, 0}}},
      {"sostenuto up releases 62", {0xB0, 66, 0}, 0.2, 64.0 / 127, 0.1, {{62, 0, false, 0}}},
      {"note-on 60 twice", {0x90, 60, 100}, 0.2, 60.0 / 127, 0.9, {{60, 1, false, v}}},
      {"", {0x90, 60, 100}, 0.2, 60.0 / 127, 0.9, {{60, 1, false, v}}},
      {"all notes off: one note-off per instance", {0xB0, 123, 0}, 0.2, 60.0 / 127, 0.1,
       {{60, 0, false, 0}, {60, 0, false, 0}}},
      {"a note-on with velocity 0 is a note-off", {0x90, 60, 0}, 0.2, 60.0 / 127, 0.1, {{60, 0, true, 0}}},
      {"system messages do nothing", {0xF8, 0, 0}, 0.2, 60.0 / 127, 0.1, {}},
  };
  Rig rig;
  for (const Row& row : rows) {
    // Each row lists only the notes caused by its own message, so the earlier records have to go
    // first.
    rig.child.notes.clear();
    rig.Send(row.bytes);
    // Values 0, 1 and 2 are the parameters A, B and C. B and C stay at 0 until a first note
    // arrives, since assigning a controller does not move its target.
    EXPECT_NEAR(rig.p.Value(0), row.a, 1e-12) << row.what;
    EXPECT_NEAR(rig.p.Value(1), row.b, 1e-12) << row.what;
    EXPECT_NEAR(rig.p.Value(2), row.c, 1e-12) << row.what;
    EXPECT_EQ(rig.child.notes, row.notes) << row.what;
  }
}

TEST(YAudioPluginMIDI, MessagesTakeEffectAtTheirOwnSample) {
  Rig rig;
  // Queued in reverse order on purpose: the message at 300 goes in before the one at 100, and the
  // block must still apply them by sample position.
  rig.p.Queue(300, 0xB0, 1, 127);
  rig.p.Queue(100, 0xB0, 1, 64);
  // A sub-block starts at every message, so the value changes exactly there.
  rig.p.subBlocks.clear();
  rig.p.Run(512, 512, false);
  // Each pair is the start sample of a sub-block and the value of A in it. A is still 0 up to
  // sample 100, then 0.5 from CC value 64 and 0.8 from 127.
  const std::vector<std::pair<int32_t, double>> expected = {{0, 0}, {100, 0.5}, {300, 0.8}};
  EXPECT_EQ(rig.p.subBlocks, expected);
}

TEST(YAudioPluginMIDI, ChannelsOfControllers) {
  Rig rig;
  // Before any note-on every channel moves it; after one on channel 2 only channel 2 does.
  rig.Send({0xB5, 1, 64});
  EXPECT_DOUBLE_EQ(rig.p.Value(0), 0.5);
  rig.Send({0x92, 40, 100});
  // If this message on channel index 5 got through, A would go to 0.8. It stays at 0.5 because the
  // last note-on came on index 2.
  rig.Send({0xB5, 1, 127});
  EXPECT_DOUBLE_EQ(rig.p.Value(0), 0.5);
  rig.Send({0xB2, 1, 127});
  EXPECT_DOUBLE_EQ(rig.p.Value(0), 0.8);
  // With this off the note-on channel no longer filters, so index 5 moves A again although the
  // last note-on was on index 2.
  rig.p.SingleChannel = false;
  rig.Send({0xB5, 1, 1});
  EXPECT_DOUBLE_EQ(rig.p.Value(0), 0.2);
  // Set up again, the last note-on channel is forgotten.
  rig.p.SingleChannel = true;
  rig.p.Setup();
  EXPECT_EQ(YAudioPluginProbe::LastNoteOnChannel(rig.p), -1);
  rig.Send({0xB7, 1, 64});
  EXPECT_DOUBLE_EQ(rig.p.Value(0), 0.5);
  // A controller on its own channel 4 hears channel index 3 only.
  rig.p.MIDIControllers[0]->Channel = 4;
  // No note-on channel is remembered at this point, so it is the controller's own Channel, counted
  // from 1, that keeps index 0 out.
  rig.Send({0xB0, 1, 127});
  EXPECT_DOUBLE_EQ(rig.p.Value(0), 0.5);
  rig.Send({0xB3, 1, 127});
  EXPECT_DOUBLE_EQ(rig.p.Value(0), 0.8);
}

TEST(YAudioPluginMIDI, SpecialSourcesMainSlotsAndPitchBend) {
  Rig rig;
  YMIDIController& bend = *rig.p.MIDIControllers[2];
  bend.Enabled.SetOn(true);
  bend.Interpolated = false;
  bend.Controller.value.SetStep(YMIDIController::kPitchBend);
  rig.p.Assign(bend, "C");
  struct Case {
    Bytes bytes;
    // The bend is 14 bits with the low byte first, and its centre 0x2000 maps to 0.5. Full up is
    // 16383, or 8191 steps above the centre, so it ends just short of 1.
    double c;
  } cases[] = {{{0xE0, 0, 0}, 0}, {{0xE0, 0, 0x40}, 0.5}, {{0xE0, 0x7F, 0x7F}, 8191.0 / 8192 * 0.5 + 0.5}};
  // This controller is also assigned to C. Switching it off leaves the bend as the only source
  // that can move C.
  rig.p.NoteControllers[0]->Enabled.SetOn(false);
  for (const Case& k : cases) {
    rig.Send(k.bytes);
    EXPECT_DOUBLE_EQ(rig.p.Value(2), k.c);
  }
  // "Main 2" follows CC 2; "Main 4" follows nothing.
  YMIDIController& cc = *rig.p.MIDIControllers[0];
  cc.Controller.value.SetStep(136);
  rig.Send({0xB0, 2, 127});
  EXPECT_DOUBLE_EQ(rig.p.Value(0), 0.8);
  cc.Controller.value.SetStep(138);
  // CC value 1 would pull A down to 0.2 if this source followed CC 2, so an unchanged 0.8 shows
  // that it does not.
  rig.Send({0xB0, 2, 1});
  EXPECT_DOUBLE_EQ(rig.p.Value(0), 0.8);
  // Controllers off: nothing moves, and a controller message still reports true.
  rig.p.ControllersEnabled = false;
  const uint8_t m[3] = {0xB0, 2, 64};
  // Back to the source that follows CC 2, so that the disabled controllers, and not an unmatched
  // source, are what keeps A from going to 0.5.
  cc.Controller.value.SetStep(136);
  // Called directly instead of through the queue, because the return value is part of what is
  // checked.
  EXPECT_TRUE(rig.p.ProcessMIDIEvent(0, m));
  EXPECT_DOUBLE_EQ(rig.p.Value(0), 0.8);
}

TEST(YAudioPluginMIDI, PitchBendRemapsOnlyKeyNoteControllersWhileANoteIsHeld) {
  Rig rig;
  YMIDINoteController& key = *rig.p.NoteControllers[1];
  key.Enabled.SetOn(true);
  key.Mode = YMIDINoteController::kLogarithmic;
  // The key range spans 24 semitones, so note 60 lands at (60 - 48) / 24 = 0.5.
  key.NoteMin = 48;
  key.NoteMax = 72;
  rig.p.Assign(key, "A");
  // It also drives A, so it is switched off to leave the key controller alone on that parameter.
  rig.p.MIDIControllers[0]->Enabled.SetOn(false);
  rig.Send({0xE0, 0, 0x40});
  EXPECT_DOUBLE_EQ(rig.p.Value(0), 0);
  rig.Send({0x90, 60, 100});
  EXPECT_NEAR(rig.p.Value(0), 0.5, 1e-12);
  rig.Send({0xE0, 0x7F, 0x7F});
  // A full upward bend adds 8191/8192 of a semitone to the held note: 12.99988 / 24 is about
  // 0.5417.
  EXPECT_NEAR(rig.p.Value(0), (12 + 8191.0 / 8192) / 24, 1e-12);
  // The On/Off controller on C is not touched by the bend.
  rig.p.targets[2].SetNormalized(0.33);
  rig.Send({0xE0, 0, 0x40});
  EXPECT_DOUBLE_EQ(rig.p.Value(2), 0.33);
  rig.Send({0x80, 60, 0});
  // With the key released a full downward bend has no note to shift. Applied to note 60 it would
  // have given 11 / 24, about 0.458, instead of the 0.5 that stays.
  rig.Send({0xE0, 0, 0});
  EXPECT_NEAR(rig.p.Value(0), 0.5, 1e-12);
}

TEST(YAudioPluginMIDI, NoteControllerModesOnEvents) {
  struct Case {
    int mode;
    std::vector<Bytes> messages;
    double c;
  } cases[] = {
      {YMIDINoteController::kOnOffAllOctaves, {{0x90, 72, 100}}, 0.9},
      {YMIDINoteController::kOnOff, {{0x90, 72, 100}}, 0},
      {YMIDINoteController::kSwitch, {{0x90, 60, 100}}, 0.9},
      {YMIDINoteController::kSwitch, {{0x90, 60, 100}, {0x90, 60, 100}}, 0.1},
      {YMIDINoteController::kVelocity, {{0x90, 61, 127}}, 0.9},
      {YMIDINoteController::kVelocityOn, {{0x90, 61, 127}, {0x80, 61, 0}}, 0.9},
      {YMIDINoteController::kVelocityOff, {{0x90, 61, 127}}, 0},
      // A note-on with velocity 0 is a note-off with velocity 0: Value.
      {YMIDINoteController::kVelocityOff, {{0x90, 61, 0}}, 0.1},
  };
  for (const Case& k : cases) {
    // A fresh rig for every case, because Switch mode depends on the earlier note-ons and C keeps
    // its last value.
    Rig rig;
    rig.p.MIDIControllers[1]->Enabled.SetOn(false);
    rig.p.NoteControllers[0]->Mode = k.mode;
    for (const Bytes& m : k.messages) rig.Send(m);
    EXPECT_NEAR(rig.p.Value(2), k.c, 1e-12) << "mode " << k.mode;
  }
}

TEST(YAudioPluginMIDI, ControllerStorageRoundTripsWithPresetsRule) {
  MIDIPlugin p;
  p.Start();
  // All unassigned and at the defaults: nothing is written.
  p.NoteControllersEnabled = false;
  YXmlItem empty;
  YArchive storeEmpty{YArchive::Storing, &empty};
  p.StoreControllers(storeEmpty);
  EXPECT_EQ(empty.attributes.count, 0);
  EXPECT_EQ(empty.subItems.count, 0);
  // Controller 1 is left unassigned between two assigned ones, to show that items are named by
  // index and that a gap is skipped, not closed up.
  p.Assign(*p.MIDIControllers[0], "A");
  p.Assign(*p.MIDIControllers[2], "B");
  p.Assign(*p.NoteControllers[1], "C");
  p.ControllersEnabled = false;
  p.NoteControllersEnabled = true;
  p.DoNotLoadFromPresets = true;
  YXmlItem item;
  YArchive store{YArchive::Storing, &item};
  p.StoreControllers(store);
  ASSERT_TRUE(item.HasAttribute("ControllersEnabled"));
  // GetAttribute takes no name: it reads the attribute that the preceding HasAttribute found, so
  // the two calls must stay paired in this order.
  EXPECT_EQ(item.GetAttribute().ToBool(), 0);
  ASSERT_TRUE(item.HasAttribute("NoteControllersEnabled"));
  EXPECT_NE(item.GetAttribute().ToBool(), 0);
  YXmlItem* controllers = item.FindSubItem(T("Controllers"));
  ASSERT_NE(controllers, nullptr);
  EXPECT_NE(controllers->FindSubItem(T("Controller0")), nullptr);
  EXPECT_EQ(controllers->FindSubItem(T("Controller1")), nullptr);
  EXPECT_NE(controllers->FindSubItem(T("Controller2")), nullptr);
  EXPECT_NE(item.FindSubItem(T("NoteControllers"))->FindSubItem(T("NoteController1")), nullptr);

  // A preset with DoNotLoadFromPresets keeps the MIDI controllers, loads the note ones.
  MIDIPlugin q;
  q.Start();
  q.DoNotLoadFromPresets = true;
  q.ControllersEnabled = true;
  // An assignment at an index that the stored tree lacks, so it survives only if the MIDI
  // controllers are neither reset nor loaded.
  q.Assign(*q.MIDIControllers[1], "C");
  item.flags |= YArchive::PresetMark;
  YArchive preset{0, &item};
  // The reset runs before the load because the tree holds only some of the controllers. Those
  // without an item, such as controller 1 in the state load below, lose their old target here and
  // not in StoreControllers.
  YAudioPluginProbe::ResetMIDIControllersForLoad(q, preset);
  q.StoreControllers(preset);
  EXPECT_TRUE(q.ControllersEnabled);
  EXPECT_EQ(q.MIDIControllers[1]->targetIndex, q.GetParameterIndex(T("C")));
  EXPECT_EQ(q.MIDIControllers[0]->targetIndex, -1);
  EXPECT_EQ(q.NoteControllers[1]->targetIndex, q.GetParameterIndex(T("C")));
  // The host's state loads everything.
  item.flags &= static_cast<uint8_t>(~YArchive::PresetMark);
  YArchive state{0, &item};
  YAudioPluginProbe::ResetMIDIControllersForLoad(q, state);
  q.StoreControllers(state);
  EXPECT_FALSE(q.ControllersEnabled);
  EXPECT_EQ(q.MIDIControllers[0]->targetIndex, q.GetParameterIndex(T("A")));
  EXPECT_EQ(q.MIDIControllers[1]->targetIndex, -1);
  EXPECT_EQ(q.MIDIControllers[2]->targetIndex, q.GetParameterIndex(T("B")));
  // A tree without the keys turns the MIDI controllers on and resets everything.
  YXmlItem bare;
  YArchive loadBare{0, &bare};
  YAudioPluginProbe::ResetMIDIControllersForLoad(q, loadBare);
  q.StoreControllers(loadBare);
  EXPECT_TRUE(q.ControllersEnabled);
  EXPECT_FALSE(q.NoteControllersEnabled);
  EXPECT_FALSE(q.DoNotLoadFromPresets);
  EXPECT_EQ(q.MIDIControllers[0]->targetIndex, -1);
  // Loading must only read: looking for absent items may not add them to the tree.
  EXPECT_EQ(bare.subItems.count, 0);
}

TEST(YAudioPluginMIDI, RegistrationGivesTheFirst32OfEachKindTheirRows) {
  MIDIPlugin p(false, 40);
  p.Start();
  EXPECT_GE(p.GetParameterIndex(T("MIDI controllers - 32 Controller")), 0);
  // A negative index means that no row has this name. Names count from 1, so "32" is the
  // controller at array index 31.
  EXPECT_LT(p.GetParameterIndex(T("MIDI controllers - 33 Enabled")), 0);
  EXPECT_GE(p.GetParameterIndex(T("MIDI note controllers - 32 Shift")), 0);
  EXPECT_EQ(p.MIDIControllers[0]->Controller.order, 121100);
  EXPECT_EQ(p.MIDIControllers[0]->Range.order, 73);
  EXPECT_EQ(p.NoteControllers[0]->Shift.order, 110000);
  EXPECT_EQ(p.NoteControllers[0]->Value.optionsA & YValueEvent::kHostVisible, 0);
  // Older row names still find their rows.
  EXPECT_EQ(p.FindParameterIndexByName(T("MIDI controllers - Controller 3 Value")),
            p.GetParameterIndex(T("MIDI controllers - 3 Value")));
  EXPECT_EQ(p.FindParameterIndexByName(T("MIDI note controllers - Note controller 2 Shift")),
            p.GetParameterIndex(T("MIDI note controllers - 2 Shift")));
}
