/*
 * Keeps a piano keyboard and a text field on the same note. A picked key runs through OnPianoNote,
 * which formats its number into the field; ApplyText goes the other way, parsing the field and
 * selecting the key. Both do nothing while the panel has no field.
 */
#include "gui/controls/ynotepicker.h"

#include <algorithm>

#include "core/yvalueformat.h"
#include "gui/analysis/ypianokeyboard.h"
#include "gui/controls/yedit.h"

int32_t ParseNoteText(const YString& text) {
  const int32_t length = text.GetLength();
  int32_t i = 0;
  const bool negative = length > 0 && text.GetAt(0) == u'-';
  if (negative) ++i;
  int32_t value = 0;
  for (; i < length && text.GetAt(i) >= u'0' && text.GetAt(i) <= u'9'; ++i) {
    // Capping after each digit keeps the product at 10009 or less, so a long run of digits cannot
    // overflow. "200" ends as 127 and "-5" as 0 through the final clamp.
    value = std::min(value * 10 + (text.GetAt(i) - u'0'), 1000);
  }
  if (negative) value = -value;
  return std::clamp(value, 0, 127);
}

YString FormatPickedNote(int32_t note) {
  YString text = YString::FromInteger(note);
  text.Append(YString(" ("));
  text.Append(FormatNoteNumber(note));
  text.Append(YString(")"));
  return text;
}

void SelectKeptInView(YPianoKeyboard& piano, int32_t note) {
  piano.SetNote(note, true);
  piano.options |= YPianoKeyboard::kKeepSelectionInView;
  piano.flags.enableSaveState = 0;
}

void SyncKeyboardToText(YPianoKeyboard& piano, const YString& text) {
  SelectKeptInView(piano, ParseNoteText(text));
}

YNotePickerPanel::YNotePickerPanel(YControl* parentControl, const YString& panelName,
                                   YEdit* textField)
    : YControl(parentControl, panelName), field(textField) {
  piano = new YPianoKeyboard(this, YString("Piano"), YPianoKeyboard::kZoomer);
  SetClientControl(piano);
  piano->changeEvent.AddHandler(this, &YNotePickerPanel::OnPianoNote);
}

void YNotePickerPanel::OnPianoNote(YEventArgs* args) {
  static_cast<void>(args);
  if (field != nullptr) field->SetText(FormatPickedNote(piano->GetNote()));
}

void YNotePickerPanel::ApplyText() {
  if (field != nullptr) SyncKeyboardToText(*piano, field->GetText());
}

void YNotePickerPanel::LoadWindowState(const YXmlItem& state) {
  // The base class loads first; ApplyText then has the last word on the selection.
  YControl::LoadWindowState(state);
  ApplyText();
}
