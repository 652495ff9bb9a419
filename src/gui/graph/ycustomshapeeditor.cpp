/*
 * Gives the envelope editor a horizontal axis from 1 to 5 with two-decimal labels.
 */
#include "gui/graph/ycustomshapeeditor.h"

#include "gui/graph/ygrapheditor.h"

YString FormatCustomShapeAxisValue(YGraphEditor& editor, double value) {
  static_cast<void>(editor);
  return YString::FromDouble(value, 2);
}

YCustomShapeEditor::YCustomShapeEditor(YControl* opener, const YString& controlName, const YString& newCaption,
                                       YEnvelope& edited)
    : YEnvelopeEditor(opener, controlName, newCaption, edited) {
  // Without a graph editor from the base constructor there is no axis to set up.
  if (editor == nullptr) return;
  editor->SetXFormatter(&FormatCustomShapeAxisValue);
  editor->XRange[0] = 1;
  editor->XRange[1] = 5;
}
