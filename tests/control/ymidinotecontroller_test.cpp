/*
 * Checks how a note controller maps a note and a bend to a value between Value and MaxValue, and
 * how its settings are stored and loaded. Both tests reuse the first note controller of a started
 * plug-in for all their rows, so each row sets or loads what it depends on.
 */
#include "control/ymidinotecontroller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "io/yxmlitem.h"
#include "midi_fixture.h"

using miditest::MIDIPlugin;
using miditest::T;

TEST(YMIDINoteController, MapNoteByMode) {
  struct Case {
    int mode, noteMin, noteMax, shift;
    bool fonr;
    int note;
    double bend;
    bool mapped;
    double out;  // with Value 0 and MaxValue 1
  } cases[] = {
      {0, 36, 84, 0, false, 60, 0, true, 0.5},
      {0, 36, 84, 0, false, 30, 0, false, 0},
      {0, 36, 84, 0, true, 30, 0, true, 0},
      {1, 0, 127, 0, false, 48, 0, true, 0},
      {1, 0, 127, 0, false, 59, 0, true, 1},
      // Full keyboard: 20 Hz to 20 kHz; note 69 is 440 Hz.
      {2, 0, 127, 0, false, 69, 0, true, (440.0 - 20) / 19980},
      {3, 0, 127, 0, false, 69, 0, true, std::log10(22.0) / 3},
      {3, 48, 72, 0, false, 60, 0, true, 0.5},
      {3, 48, 72, 12, false, 60, 0, true, 1},
      // A full bend is one semitone.
      {3, 48, 72, 0, false, 60, 1, true, 13.0 / 24},
      // One-note range: that note and above give MaxValue, below it Value.
      {0, 60, 60, 0, false, 60, 0, true, 1},
      {0, 60, 60, 0, true, 59, 0, true, 0},
      {3, 60, 60, 0, true, 61, 0, true, 1},
  };
  MIDIPlugin p;
  p.Start();
  YMIDINoteController& c = *p.NoteControllers[0];
  for (const Case& k : cases) {
    // Mode 0 is linear in the note number: in 36 to 84, note 60 gives 24/48. Mode 1 takes the
    // place in the octave, so 48 gives 0 and 59 gives 1. Mode 2 is linear in frequency, mode 3 in
    // its logarithm. FONR maps a note outside the range to the nearer end instead of refusing it.
    c.Mode = k.mode;
    c.NoteMin = k.noteMin;
    c.NoteMax = k.noteMax;
    c.Shift.value.Set(k.shift);
    c.FONR = k.fonr;
    double out = -1;
    EXPECT_EQ(c.MapNote(static_cast<int8_t>(k.note), k.bend, out), k.mapped) << k.mode << " " << k.note;
    if (k.mapped) {
      EXPECT_NEAR(out, k.out, 1e-12) << k.mode << " " << k.note;
    }
  }
}

TEST(YMIDINoteController, TransferKeepsTheModeByNameAndReadsTheOldSwitch) {
  MIDIPlugin p;
  p.Start();
  YMIDINoteController& c = *p.NoteControllers[0];
  c.ParameterName = T("C");
  YXmlItem item;
  YArchive store{YArchive::Storing, &item};
  c.Transfer(store);
  // The mode is written also at its default.
  ASSERT_TRUE(item.HasAttribute("Mode"));
  // GetAttribute() names no attribute: it reads the one HasAttribute has just found, so the two
  // calls belong together.
  EXPECT_EQ(item.GetAttribute().ToString().GetLength(), 11);
  EXPECT_EQ(item.attributes.count, 2);
  struct Case {
    const char* mode;
    const char* logarithmic;
    int expected;
  } cases[] = {{nullptr, nullptr, 3}, {"switch", nullptr, 6}, {"", nullptr, 0},
               {"nonsense", nullptr, 0}, {nullptr, "0", 2}, {"Key", "1", 3}};
  for (const Case& k : cases) {
    // A missing Mode gives 3, an unknown one 0. Logarithmic, when present, has the last word, as
    // in the row where it overrides Key.
    YXmlItem load;
    load.SetAttribute("ParameterName", YVariant());
    YVariant name;
    name.SetText(T("C"));
    load.SetAttribute("ParameterName", name);
    if (k.mode != nullptr) {
      YVariant v;
      v.SetText(T(k.mode));
      load.SetAttribute("Mode", v);
    }
    if (k.logarithmic != nullptr) {
      YVariant v;
      v.SetText(T(k.logarithmic));
      load.SetAttribute("Logarithmic", v);
    }
    YArchive archive{0, &load};
    c.Transfer(archive);
    EXPECT_EQ(c.Mode, k.expected) << (k.mode != nullptr ? k.mode : "-");
    EXPECT_EQ(c.targetIndex, p.GetParameterIndex(T("C")));
  }
}
