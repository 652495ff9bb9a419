// The value-entry dialog's panels write what the user picks into the dialog's edit text.
#include "gui/window/yentrypanels.h"

#include <gtest/gtest.h>

#include <vector>

#include "dialog_test_util.h"
#include "gui/analysis/ypianokeyboard.h"
#include "gui/controls/yedit.h"
#include "gui/controls/yselector.h"
#include "gui/controls/ytracker.h"
#include "gui/draw/yrecordingdrawer.h"
#include "gui/window/yeditdialog.h"
#include "io/yxmlitem.h"
#include "plugin/ytransportinfo.h"

namespace {

using dialogtest::Screen;

// Keys get their rectangles from a paint: a wide keyboard, all of its keys unscrolled.
void PaintKeys(YPianoKeyboard& piano) {
  // Rectangles here include their right and bottom edges, so a client area of 1400 by 70 ends at
  // 1399 and 69. The size, the client rectangle and the drawer have to agree.
  piano.size = {1400, 70};
  piano.clientRect = {0, 0, 1399, 69};
  YRecordingDrawer drawer{1400, 70};
  piano.Paint(drawer);
}

// A single-line dialog holding the given text, on a screen of its own. The screen is declared
// before the dialog because the dialog is built with the address of the screen's owner; swapping
// the two members would use the owner before it exists and destroy it too early.
struct Dialog {
  explicit Dialog(const char* text)
      : dialog(&screen.owner, YString("D"), YString("T"), YString::ConstructFromAscii(text),
               true, nullptr, false, YEditDialogWindow::kSingleLine, false) {
    InstallEntryPanels();
  }
  // Looks only at direct children of the extra panel. The tests for tempo and note values find
  // their panels through this same name, so it marks an entry panel of either kind and not just
  // the frequency one.
  std::vector<YControl*> Panels() {
    std::vector<YControl*> found;
    YControl* extra = dialog.GetExtraPanel();
    for (int32_t i = 0; i < extra->GetChildCount(); ++i) {
      if (extra->GetChild(i)->name == YString("NoteToFrequency")) found.push_back(extra->GetChild(i));
    }
    return found;
  }
  template <typename T>
  T* Panel() {
    // Null when there is no panel, when there are several, or when the single one is of another
    // type. A non-null result therefore also proves that exactly one panel was added.
    const std::vector<YControl*> panels = Panels();
    return panels.size() == 1 ? dynamic_cast<T*>(panels[0]) : nullptr;
  }
  YString Text() const { return dialog.GetEditText(); }

  Screen screen;
  YEditDialogWindow dialog;
};

TEST(YEntryPanels, FrequencyValuesReachingTheAudibleRangeGetTheNoteToFrequencyPanel) {
  struct Case {
    double minimum, maximum;
    bool panel;
  };
  // The range has to overlap 20 to 20000 Hz, not merely touch it: 10 to 21 gets a panel, while 1
  // to 20 and 20000 to 40000 share just an end point and get none.
  for (const Case c : {Case{20, 20000, true}, Case{10, 21, true}, Case{1, 20, false},
                       Case{20000, 40000, false}}) {
    Dialog d("");
    YLogValue value(nullptr, c.minimum, c.minimum, c.maximum);
    value.AddEntryPanels(&d.dialog);
    EXPECT_EQ(d.Panels().size(), c.panel ? 1u : 0u) << c.minimum << ".." << c.maximum;
  }
  // Bounds in decades of hertz.
  for (const Case c : {Case{1.30103, 4.30103, true}, Case{1, 1.4, true}, Case{0, 1.2, false},
                       Case{4.4, 5, false}}) {
    // The bounds are base-10 logarithms: 1.30103 is 20 Hz and 4.30103 is 20000 Hz. So 1 to 1.4
    // covers 10 to about 25 Hz and overlaps, 0 to 1.2 ends near 16 Hz, and 4.4 starts near 25100
    // Hz.
    Dialog d("");
    AddEntryPanelsForDecades(c.minimum, c.maximum, &d.dialog);
    EXPECT_EQ(d.Panels().size(), c.panel ? 1u : 0u) << c.minimum << ".." << c.maximum;
  }
}

TEST(YEntryPanels, PickingA4WritesItsFrequency) {
  Dialog d("");
  YLogValue value(nullptr, 1000, 20, 20000);
  value.AddEntryPanels(&d.dialog);
  auto* panel = d.Panel<YNoteToFrequencyPanel>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->piano->name, YString("Piano"));
  EXPECT_EQ(panel->clientControl, panel->piano);
  EXPECT_EQ(panel->flags.tabStop, 0);
  YPianoKeyboard& piano = *panel->piano;
  PaintKeys(piano);
  // The arrays of key rectangles are indexed by note number and are read after the paint. The
  // click lands near the bottom edge, where a white key is not covered by the black keys beside
  // it.
  const YRect a4 = piano.lowerKeys[69];
  piano.ClickAt({a4.left + 1, a4.bottom - 1});
  EXPECT_EQ(d.Text(), YString::ConstructFromAscii("440.0000"));
}

TEST(YEntryPanels, TheKeyFollowsTheDialogFrequency) {
  struct Case {
    const char* text;
    int32_t note;
  };
  // A frequency maps to 69 + 12 * log2(f / 440). 1000 Hz gives 83.2, hence key 83; 25000 Hz gives
  // about 139 and is held at 127. Empty, non-numeric and negative text all end at key 0.
  for (const Case c : {Case{"1 kHz", 83}, Case{"1000 Hz", 83}, Case{"440", 69},
                       Case{"25000", 127}, Case{"", 0}, Case{"abc", 0}, Case{"-5", 0}}) {
    Dialog d(c.text);
    auto* panel = new YNoteToFrequencyPanel(&d.dialog);
    EXPECT_EQ(panel->piano->GetNote(), c.note) << c.text;
    EXPECT_EQ(panel->piano->flags.enableSaveState, 0);
    EXPECT_NE(panel->piano->options & YPianoKeyboard::kKeepSelectionInView, 0);
  }
  // A comma is accepted as the decimal separator.
  Dialog d("440,5");
  auto* panel = new YNoteToFrequencyPanel(&d.dialog);
  EXPECT_DOUBLE_EQ(panel->GetDialogFrequency(), 440.5);
  // Loaded window state never moves the key away from the text.
  d.dialog.SetEditText(YString("880"));
  // The state is empty, so the key can only come from the text: 880 Hz is one octave above 440,
  // and 69 + 12 is 81.
  YXmlItem state;
  panel->LoadWindowState(state);
  EXPECT_EQ(panel->piano->GetNote(), 81);
}

TEST(YEntryPanels, KeysAndOctaveButtonsWriteFrequencies) {
  Dialog d("");
  auto* panel = new YNoteToFrequencyPanel(&d.dialog);
  struct Case {
    int32_t note;
    double tuning;
    const char* text;
  };
  // The text is tuning * 2^((note - 69) / 12) with four decimals. Note 81 doubles the tuning,
  // giving 880 or 864; note 0 lies 5.75 octaves below 69, and 440 / 2^5.75 is 8.1758.
  for (const Case c : {Case{81, 440, "880.0000"}, Case{81, 432, "864.0000"},
                       Case{69, 440, "440.0000"}, Case{0, 440, "8.1758"}}) {
    panel->tuning.Set(c.tuning);
    panel->piano->SetNote(c.note, false);
    // Called without event arguments, so the handler has to take the note from the piano and the
    // pitch from the tuning value as they stand now.
    panel->OnPianoNote(nullptr);
    EXPECT_EQ(d.Text(), YString::ConstructFromAscii(c.text)) << c.note << " at " << c.tuning;
  }
  panel->tuning.Set(440);
  // Key 50 is about 147 Hz and matches none of the texts below, so a button that moved the key or
  // started from it would show up.
  panel->piano->SetNote(50, false);
  struct Octave {
    const char* text;
    YButton* button;
    const char* result;
  };
  for (const Octave c : {Octave{"1 kHz", panel->octaveDown, "500.0000"},
                         Octave{"100", panel->octaveUp, "200.0000"}}) {
    d.dialog.SetEditText(YString::ConstructFromAscii(c.text));
    YControlPositionArgs args;
    // Both buttons share one handler, which tells down from up by the sender. It works on the
    // dialog text: 1 kHz is read as 1000 and halved to 500, and 100 is doubled to 200.
    args.sender = c.button;
    panel->OnOctave(&args);
    EXPECT_EQ(d.Text(), YString::ConstructFromAscii(c.result)) << c.text;
    EXPECT_EQ(panel->piano->GetNote(), 50) << "the octave buttons leave the key alone";
  }
}

TEST(YEntryPanels, TheTuningButtonEditsThePanelsReferencePitch) {
  Dialog d("");
  auto* panel = new YNoteToFrequencyPanel(&d.dialog);
  YValueButton* button = panel->tuningButton;
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->name, YString("Tuning"));
  EXPECT_EQ(button->parent, d.dialog.GetExtraPanel());
  // The button edits the panel's own value object, not a copy, which is why a change made through
  // it reaches the next conversion.
  EXPECT_EQ(button->GetValueObject(0), &panel->tuning);
  ASSERT_NE(button->linkedControl, nullptr);
  EXPECT_EQ(button->linkedControl->name, YString("TuningLabel"));
  // What the button sets is the pitch the next key converts at.
  button->GetValueObject(0)->SetNormalized(0.0);
  // Normalized 0 is the lowest tuning, 400 Hz. Key 69 sounds at the tuning itself, so the text
  // shows the reference pitch directly.
  panel->piano->SetNote(69, false);
  panel->OnPianoNote(nullptr);
  EXPECT_EQ(d.Text(), YString::ConstructFromAscii("400.0000"));
}

// The last host tempo is shared by the whole process. The destructor puts it back to 120, not to
// whatever it was before, so that a case with another tempo does not leak into later tests.
struct TempoGuard {
  explicit TempoGuard(double bpm) { SetLastHostTempo(bpm); }
  ~TempoGuard() { SetLastHostTempo(120); }
};

TEST(YEntryPanels, TimeValuesGetTheTempoSyncPanelStartingAtAQuarterNote) {
  Dialog d("");
  YTimeValue value(nullptr, 0.5, 0, 10);
  value.AddEntryPanels(&d.dialog);
  auto* panel = d.Panel<YSyncPanel>();
  ASSERT_NE(panel, nullptr);
  // Items run in threes per length, as triplet, plain and dotted, from 1/128 upwards. 1/4 is the
  // sixth length, so its plain form is 5 * 3 + 1 = 16, and the three columns of the selector give
  // each length a row.
  EXPECT_EQ(panel->noteValue.Get(), 16);
  EXPECT_EQ(panel->noteValue.GetText(), YString("1/4"));
  EXPECT_EQ(panel->noteValue.GetItemText(0), YString("1/128 T"));
  EXPECT_EQ(panel->noteValue.GetItemText(38), YString("32 D"));
  EXPECT_EQ(panel->tapCount, 0);
  YSelector* selector = panel->selector;
  EXPECT_EQ(selector->name, YString("Sync"));
  EXPECT_EQ(selector->GetValueObject(0), &panel->noteValue);
  EXPECT_EQ(selector->GetItemCount(), YSyncPanel::kNoteValueCount);
  EXPECT_EQ(selector->GetSelection(), 16);
  EXPECT_TRUE(selector->gridMode);
  EXPECT_EQ(selector->columns, 3);
  ASSERT_NE(selector->linkedControl, nullptr);
  EXPECT_EQ(selector->linkedControl->name, YString("SyncLabel"));
  EXPECT_EQ(panel->tapButton->name, YString("Tap"));
}

TEST(YEntryPanels, NoteValuesWriteTheirLengthAtTheHostTempo) {
  struct Case {
    double tempo;
    int32_t item;
    const char* text;
  };
  // A quarter lasts 60000 / tempo milliseconds: 500 at 120, 666.6667 at 90. Item 12 is the 1/8
  // triplet, 250 * 2/3; item 14 the dotted 1/8, 250 * 1.5; item 38 the dotted 32, 32 * 2000 * 1.5.
  // With a tempo of zero or less the text stays as typed, yet the selection still moves.
  for (const Case c : {Case{120, 16, "500.0000"}, Case{120, 12, "166.6667"},
                       Case{120, 14, "375.0000"}, Case{120, 22, "2000.0000"},
                       Case{120, 38, "96000.0000"}, Case{90, 16, "666.6667"},
                       Case{0, 16, "typed"}, Case{-1, 16, "typed"}}) {
    TempoGuard tempo(c.tempo);
    Dialog d("typed");
    auto* panel = new YSyncPanel(&d.dialog);
    panel->PickNoteValue(c.item);
    EXPECT_EQ(d.Text(), YString::ConstructFromAscii(c.text)) << c.item << " at " << c.tempo;
    EXPECT_EQ(panel->selector->GetSelection(), c.item);
    EXPECT_EQ(panel->noteValue.Get(), c.item);
  }
}

uint64_t fakeNow = 0;
uint64_t FakeClock() { return fakeNow; }

TEST(YEntryPanels, TapsWriteTheirMeanInterval) {
  struct Case {
    std::vector<uint64_t> taps;
    std::vector<const char*> texts;
  };
  // Each text is what the dialog shows after the tap of the same index. In the second case the tap
  // at 505 comes too soon to count and replaces the one at 500: 505 / 1 is 505, then 1000 / 2 is
  // 500. A restart after a long pause leaves the earlier text in place.
  const Case cases[] = {
      {{0, 500, 1000}, {"", "500 ms", "500 ms"}},
      {{0, 500, 505, 1000}, {"", "500 ms", "505 ms", "500 ms"}},
      {{0, 500, 3000}, {"", "500 ms", "500 ms"}},  // a long pause starts over
      {{0, 2500}, {"", ""}},
  };
  for (const Case& c : cases) {
    Dialog d("");
    auto* panel = new YSyncPanel(&d.dialog);
    panel->clock = &FakeClock;
    for (size_t i = 0; i < c.taps.size(); ++i) {
      // Only differences between taps matter, so the offset cancels out.
      fakeNow = 100000 + c.taps[i];
      panel->OnTap(nullptr);
      EXPECT_EQ(d.Text(), YString::ConstructFromAscii(c.texts[i])) << "tap " << i << " at " << c.taps[i];
    }
  }
}

TEST(YEntryPanels, TheNotePanelWritesAndFollowsNoteNumbers) {
  struct Case {
    const char* text;
    int32_t note;
  };
  // A number followed by its note name is read as the number; values outside 0 to 127 are held at
  // the nearer end.
  for (const Case c : {Case{"60 (C4)", 60}, Case{"-5", 0}, Case{"200", 127}}) {
    Dialog d(c.text);
    AddEntryPanelsForNotes(&d.dialog);
    auto* panel = d.Panel<YPianoNotePanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->piano->GetNote(), c.note) << c.text;
  }
  Dialog d("60");
  auto* panel = new YPianoNotePanel(&d.dialog);
  YPianoKeyboard& piano = *panel->piano;
  PaintKeys(piano);
  // Black keys have their own array, also indexed by note number; 61 is the C# above middle C.
  const YRect key = piano.upperKeys[61];
  piano.ClickAt({key.left + 1, key.top + 1});
  EXPECT_EQ(d.Text(), YString::ConstructFromAscii("61 (C#4)"));
  d.dialog.SetEditText(YString("72"));
  YXmlItem state;
  // The click left key 61 selected. Loading state reads the text again, so the key goes to 72.
  panel->LoadWindowState(state);
  EXPECT_EQ(piano.GetNote(), 72);
}

}  // namespace
