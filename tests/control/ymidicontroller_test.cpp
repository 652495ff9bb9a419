/*
 * Checks how a plug-in's MIDI controller turns incoming messages into values of a target
 * parameter, and how its settings are named, stored and loaded. Most tests build a Rig, change
 * settings on its controller, send raw three-byte messages through the plug-in and read target A
 * back at once. The others start a bare MIDIPlugin and call the controller directly. Expected
 * values rest on the 7-bit scale (v - 1) / 126, so 1 gives 0, 64 gives 0.5 and 127 gives 1.
 */
#include "control/ymidicontroller.h"

#include <gtest/gtest.h>

#include <string>

#include "io/yxmlitem.h"
#include "midi_fixture.h"
#include "audio_plugin_probe.h"

using miditest::MIDIPlugin;
using miditest::T;
using miditest::Text;

namespace {

// A controller on CC 1 driving target A directly (no ramp), with its host reports counted.
struct Rig {
  Rig() {
    p.Start();
    c = p.MIDIControllers[0];
    c->Enabled.SetOn(true);
    c->Interpolated = false;
    p.Assign(*c, "A");
  }
  void Send(uint8_t status, uint8_t a, uint8_t b) {
    const uint8_t m[3] = {status, a, b};
    p.ProcessMIDIEvent(0, m);
  }
  // A's value after CC 1 with a 7-bit value.
  double After(uint8_t value) {
    Send(0xB0, 1, value);
    return p.Value(0);
  }
  MIDIPlugin p;
  // Points at an entry of p.MIDIControllers, so the Rig does not delete it and uses it only while
  // p exists.
  YMIDIController* c = nullptr;
};

}  // namespace

TEST(YMIDIController, SettingsAreNamedByPlaceAndTheSourcesByNumber) {
  MIDIPlugin p;
  p.Start();
  // Index 1 is the second place, hence the prefix 2 in the setting names.
  YMIDIController& second = *p.MIDIControllers[1];
  EXPECT_EQ(Text(YString(second.Enabled.name)), "2 Enabled");
  EXPECT_EQ(Text(YString(second.MaxValue.name)), "2 MaxValue");
  EXPECT_EQ(second.Controller.optionsA & YValueEvent::kHostVisible, 0);
  const char* const* items = YMIDIController::GetItemTexts();
  struct Case {
    int item;
    const char* text;
  } cases[] = {{0, "Global 000 Bank select"}, {3, "Global 003"},          {32, "X 032"},
               {64, "Pedals 064 Sustain"},    {96, "Utility 096"},         {127, "Action 127 Poly on"},
               {128, "Special Aftertouch"},   {134, "Special Note index (on)"}, {135, "Main 1"},
               {150, "Main 16"}};
  for (const Case& k : cases) EXPECT_STREQ(items[k.item], k.text);
  // Main slots take the number in the plug-in's table; 135 there matches nothing.
  second.Controller.value.SetStep(136);
  // Item 135 is Main 1, so step 136 reads the second entry of the map and step 138 the fourth.
  EXPECT_EQ(second.GetSource(p.MIDIControllerMap), 2);
  second.Controller.value.SetStep(138);
  EXPECT_EQ(second.GetSource(p.MIDIControllerMap), 135);
  // An item number past the last one, 150, has no source and gives -1.
  second.Controller.value.SetUnchecked(200);
  EXPECT_EQ(second.GetSource(p.MIDIControllerMap), -1);
}

TEST(YMIDIController, RangeModesMapContinuousValues) {
  struct Case {
    int mode;
    double v, m, r;
    bool invert;
    // CC values 1 (0), 64 (0.5), 127 (1).
    double at0, atHalf, at1;
  } cases[] = {
      {4, 0.2, 0.8, 1, false, 0.2, 0.5, 0.8},
      {4, 0.2, 0.8, 1, true, 0.8, 0.5, 0.2},
      {4, 0.9, 0.1, 1, false, 0.9, 0.5, 0.1},
      {0, 0.8, 1, 1, false, 0.6, 0.8, 1.0},
      {1, 0.9, 1, 0.4, false, 0.6, 0.8, 1.0},
      {2, 0.7, 1, 0.5, false, 0.7, 0.85, 1.0},
      {3, 0.7, 1, 0.5, false, 0.7, 0.45, 0.2},
      {9, 0.3, 1, 1, false, 0.3, 0.3, 0.3},
  };
  for (const Case& k : cases) {
    Rig rig;
    // Mode 4 runs from Value to MaxValue, downwards too. Mode 0 swings round Value as far as the
    // nearer end allows: 0.8 gives 0.6 to 1. Mode 1 keeps the width in Range but shifts it to fit,
    // so 0.9 with width 0.4 gives 0.6 to 1, not 0.7 to 1.1. Mode 2 goes up from Value and stops at
    // 1, mode 3 goes down from it by Range. An unknown mode holds Value.
    rig.c->FullRange = k.mode;
    rig.c->Value.value.Set(k.v);
    rig.c->MaxValue.value.Set(k.m);
    rig.c->Range.value.Set(k.r);
    rig.c->Invert.SetOn(k.invert);
    EXPECT_NEAR(rig.After(1), k.at0, 1e-12) << "mode " << k.mode;
    EXPECT_NEAR(rig.After(64), k.atHalf, 1e-12) << "mode " << k.mode;
    EXPECT_NEAR(rig.After(127), k.at1, 1e-12) << "mode " << k.mode;
  }
}

TEST(YMIDIController, TriggerPressesNowAndQueuesItsRelease) {
  Rig rig;
  rig.c->Trigger = true;
  rig.c->Value.value.Set(0.25);
  rig.c->MaxValue.value.Set(0.75);
  YAudioPluginProbe::midiThru(rig.p) = true;
  rig.Send(0xB3, 1, 127);
  EXPECT_DOUBLE_EQ(rig.p.Value(0), 0.75);
  // The release is queued 1024 samples on, on the press's channel, and never sent out.
  ASSERT_EQ(rig.p.midiEventQueue.count, 1);
  EXPECT_EQ(rig.p.midiEventQueue[0].time, 1024);
  EXPECT_EQ(rig.p.midiEventQueue[0].message[0], 0xB3);
  EXPECT_EQ(rig.p.midiEventQueue[0].message[1], 1);
  EXPECT_EQ(rig.p.midiEventQueue[0].message[2], 0);
  EXPECT_TRUE(rig.p.host.sent.empty());
  // 1025 samples are just enough to reach the event at time 1024, whose controller value 0 sets
  // the target to Value.
  rig.p.Run(1025, 1025, false);
  EXPECT_DOUBLE_EQ(rig.p.Value(0), 0.25);
  // With Invert the press gives Value; a special source queues no release.
  rig.c->Invert.SetOn(true);
  rig.Send(0xB0, 1, 127);
  EXPECT_DOUBLE_EQ(rig.p.Value(0), 0.25);
  rig.c->Controller.value.SetStep(YMIDIController::kAftertouch);
  // Emptied first, so that a release left by the press before cannot be counted as the
  // aftertouch's.
  rig.p.midiEventQueue.count = 0;
  rig.Send(0xD0, 127, 0);
  EXPECT_EQ(rig.p.midiEventQueue.count, 0);
}

TEST(YMIDIController, ToggleFlipsOncePerPress) {
  Rig rig;
  rig.c->Toggle = true;
  const double expected[] = {1, 1, 1, 1, 0};
  const uint8_t values[] = {90, 115, 77, 13, 102};  // 0.7, 0.9, 0.6, 0.1, 0.8
  // Only a rise into the upper half is a press: 0.7 flips to 1, 0.9 and 0.6 continue that press,
  // 0.1 ends it without touching the target, and 0.8 is a new press that flips back to 0.
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(rig.After(values[i]), expected[i]) << i;
  // With Trigger as well every message flips; a target at exactly 0.5 goes to 0.
  rig.c->Trigger = true;
  EXPECT_DOUBLE_EQ(rig.After(1), 1);
  EXPECT_DOUBLE_EQ(rig.After(1), 0);
  rig.p.targets[0].SetNormalized(0.5);
  EXPECT_DOUBLE_EQ(rig.After(127), 0);
}

TEST(YMIDIController, EveryChangeIsReportedOnceAndATargetlessOneNot) {
  Rig rig;
  const int32_t row = rig.p.GetParameterIndex(T("A"));
  for (bool interpolated : {false, true}) {
    rig.c->Interpolated = interpolated;
    rig.p.changes.clear();
    const double expected = interpolated ? 0.5 : 1.0;
    // The passes send different values, 1.0 and then 0.5, so each one makes a real change. With
    // Interpolated on, the target still reads its final value right after the message.
    EXPECT_DOUBLE_EQ(rig.After(interpolated ? 64 : 127), expected);
    EXPECT_EQ(rig.p.changes, (std::vector<std::pair<int32_t, double>>{{row, expected}}));
  }
  rig.c->targetIndex = -1;
  rig.p.changes.clear();
  EXPECT_DOUBLE_EQ(rig.After(127), 0.5);
  EXPECT_TRUE(rig.p.changes.empty());
}

TEST(YMIDIController, TransferWritesOnlyChangesAndResetsWithoutATarget) {
  MIDIPlugin p;
  p.Start();
  YMIDIController& c = *p.MIDIControllers[0];
  YXmlItem item;
  YArchive store{YArchive::Storing, &item};
  c.Enabled.SetOn(true);
  c.Transfer(store);
  EXPECT_EQ(item.attributes.count, 1);
  c.ParameterName = T("B");
  // Back at its default, Enabled is not written, which leaves the name as the one attribute.
  c.Enabled.SetOn(false);
  YXmlItem onlyName;
  YArchive storeName{YArchive::Storing, &onlyName};
  c.Transfer(storeName);
  EXPECT_EQ(onlyName.attributes.count, 1);
  EXPECT_TRUE(onlyName.HasAttribute("ParameterName"));
  c.MaxValue.value.Set(0.5);
  c.Channel = 3;
  c.Controller.value.SetStep(7);
  c.Interpolated = false;
  c.Toggle = true;
  YXmlItem full;
  YArchive storeFull{YArchive::Storing, &full};
  c.Transfer(storeFull);
  // The name and the five settings changed above; Enabled is off again and adds nothing.
  EXPECT_EQ(full.attributes.count, 6);
  YMIDIController loaded(&p, 9);
  YArchive load{0, &full};
  loaded.Transfer(load);
  // The element holds the target's name, and loading turns it back into an index in this plug-in.
  EXPECT_EQ(loaded.targetIndex, p.GetParameterIndex(T("B")));
  EXPECT_DOUBLE_EQ(loaded.MaxValue.value.Get(), 0.5);
  EXPECT_EQ(loaded.Channel, 3);
  EXPECT_EQ(loaded.Controller.value.Get(), 7);
  EXPECT_FALSE(loaded.Interpolated);
  EXPECT_TRUE(loaded.Toggle);
  // An element without a name resets the controller.
  YXmlItem nameless;
  // The controller still holds the settings of the last load, so the defaults expected below can
  // only come from a reset.
  nameless.SetAttribute("Channel", YVariant());
  YArchive loadNameless{0, &nameless};
  loaded.Transfer(loadNameless);
  EXPECT_EQ(loaded.targetIndex, -1);
  EXPECT_EQ(loaded.Channel, 0);
  EXPECT_TRUE(loaded.Interpolated);
  EXPECT_FALSE(loaded.Toggle);
  EXPECT_EQ(loaded.Controller.value.Get(), 1);
}
