// The note picker keeps its keyboard and its text field in step both ways.
#include "gui/controls/ynotepicker.h"

#include <gtest/gtest.h>

#include "../controlbase/control_test_util.h"
#include "gui/analysis/ypianokeyboard.h"
#include "gui/controls/yedit.h"
#include "gui/draw/yrecordingdrawer.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace {

using testutil::T;
using controltest::Tree;

TEST(YNotePicker, TheLeadingNumberOfATextNamesTheNote) {
  struct Case {
    const char* text;
    int32_t note;
  };
  // The leading decimal number counts and is limited to 0 to 127, even when it has too many digits
  // for an integer. Text without a leading number gives 0, and "0x40" stops at the x instead of
  // being read as hexadecimal.
  for (const Case c : {Case{"64 (E4)", 64}, Case{"-5", 0}, Case{"300", 127}, Case{"E4", 0},
                       Case{"", 0}, Case{"-", 0}, Case{"99999999999999999999", 127},
                       Case{"-99999999999999999999", 0}, Case{"127", 127}, Case{"0x40", 0}}) {
    EXPECT_EQ(ParseNoteText(YString::ConstructFromAscii(c.text)), c.note) << c.text;
  }
  // The octave is note / 12 - 1: 60 / 12 - 1 = 4, and note 0 falls in octave -1.
  EXPECT_EQ(FormatPickedNote(60), YString("60 (C4)"));
  EXPECT_EQ(FormatPickedNote(0), YString("0 (C-1)"));
}

TEST(YNotePicker, KeysWriteTheFieldAndTheFieldMovesTheKeys) {
  Tree t;
  YEdit* field = new YEdit(t.window, T("Note"), YString("64 (E4)"), false);
  YNotePickerPanel* panel = new YNotePickerPanel(t.window, T("Picker"), field);
  EXPECT_EQ(panel->clientControl, panel->piano);
  EXPECT_EQ(panel->piano->name, YString("Piano"));

  panel->ApplyText();
  EXPECT_EQ(panel->piano->GetNote(), 64);
  EXPECT_NE(panel->piano->options & YPianoKeyboard::kKeepSelectionInView, 0);
  EXPECT_EQ(panel->piano->flags.enableSaveState, 0);

  panel->piano->size = {1400, 70};
  panel->piano->clientRect = {0, 0, 1399, 69};
  YRecordingDrawer drawer{1400, 70};
  panel->piano->Paint(drawer);
  // The key rectangles are read after a paint at a known size. The click lands one pixel inside
  // the key's left and bottom edges, where no upper key covers it.
  const YRect a4 = panel->piano->lowerKeys[69];
  panel->piano->ClickAt({a4.left + 1, a4.bottom - 1});
  EXPECT_EQ(field->GetText(), YString("69 (A4)"));

  // A restored window state brings the text back to the keyboard.
  field->SetText(YString("300"));
  YXmlItem state;
  // The state item is empty, so the note comes from the field alone, with 300 limited to 127.
  panel->LoadWindowState(state);
  EXPECT_EQ(panel->piano->GetNote(), 127);
}

}  // namespace
