#pragma once
// The note picker: a piano keyboard in step with a text field that shows and accepts the
// note. A key picked writes "60 (C4)" into the field; the field's leading number selects the
// key, also after a window state was loaded, so saved state never overrides the text.
#include <cstdint>

#include "gui/controlbase/ycontrol.h"

class YEdit;
class YPianoKeyboard;

// The note a text starts with: an optional '-' and decimal digits, anything after them
// ignored, no digits giving 0; limited to 0..127 (saturated while read, so a long number is
// simply too high).
int32_t ParseNoteText(const YString& text);
// The note number and, in parentheses, its name: "60 (C4)".
YString FormatPickedNote(int32_t note);
// Selects the note, scrolled into view and kept there when the keyboard is laid out, and
// clears the keyboard's saved-state flag so that no saved state overrides the selection.
void SelectKeptInView(YPianoKeyboard& piano, int32_t note);
// The same for the note the text names.
void SyncKeyboardToText(YPianoKeyboard& piano, const YString& text);

class YNotePickerPanel : public YControl {
 public:
  // The keyboard, named "Piano", becomes the panel's client; field is the owner's text
  // field, not owned.
  YNotePickerPanel(YControl* parent, const YString& name, YEdit* field);

  void OnPianoNote(YEventArgs* args);
  void ApplyText();
  void LoadWindowState(const YXmlItem& state) override;

  YEdit* field = nullptr;
  YPianoKeyboard* piano = nullptr;
};
