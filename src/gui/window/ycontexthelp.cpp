/*
 * Gathers help texts from a control, its parents, its parts and its children into one markup
 * string and shows it in an information box. The control's own or lent text comes first, then the
 * list of its parts and sub-controls, then the F1 hint if that list has entries. An empty string
 * means there is nothing to show, and no box opens. Installing the help registers one static
 * object that forwards to the free functions here.
 */
#include "gui/window/ycontexthelp.h"

#include "core/yvariant.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/window/ymessagebox.h"
#include "io/yxmlitem.h"

const char* const kHelpTagSets =
    "<tagset name=\"name\"><l1><cred></tagset><tagset name=\"shortcut\"><p><cgreen></tagset>"
    "<tagset name=\"shortcutnop\"><cgreen></tagset><tagset name=\"control\"><cgreen></tagset>"
    "<tagset name=\"value\"><cgreen></tagset><tagset name=\"reference\"><cred><i></tagset>"
    "<tagset name=\"symbol\"><cgreen></tagset><tagset name=\"example\"><i></tagset>"
    "<tagset name=\"range\"><cgreen></tagset><tagset name=\"module\"><b><cred></tagset>";

namespace {

const char* const kOwnOpener = "<p><s/>";
const char* const kListedOpener = "<p><s/><left>";
const char* const kHint =
    "<p/><p><i><cgreen>Move mouse cursor on a control and press F1 to get detailed info about "
    "it. If the F1 key is captured by another application, try using Ctrl+F1 or "
    "Ctrl+H.</cgreen></i>";

const YHashedName& InfoKey() {
  static const YHashedName key(YString("info"));
  return key;
}

void AppendListed(YString& out, const YString& text) {
  out.Append(YString::ConstructFromAscii(kListedOpener));
  out.Append(text);
}

YGuiControlHelp& TheHelp() {
  // A static local is built on first use and lives until the program ends, so the registered
  // pointer stays valid between installing and removing it.
  static YGuiControlHelp help;
  return help;
}

}  // namespace

void StoreHelpInfo(const YControl& control, YXmlItem& item) {
  // The item stays untouched for an empty text, so a parent without help does not wipe out a text
  // found further down.
  if (control.help.IsEmpty()) return;
  YVariant text;
  text.SetText(control.help);
  item.SetAttribute(InfoKey(), text);
}

YString BuildSubControlHelp(const YControl& control) {
  YString out;
  if (!control.flags.showSubControlHelp) return out;
  for (const YCaptionButton* part : control.parts) {
    if ((part->flags & YCaptionButton::kVisible) != 0 && !part->helpText.IsEmpty()) {
      AppendListed(out, part->helpText);
    }
  }
  for (int32_t i = 0; i < control.GetChildCount(); ++i) {
    const YControl& child = *control.GetChild(i);
    if (!child.flags.visible) continue;
    // A help root adds the list of its own parts and children, not its own text, and that list is
    // empty unless it shows its sub-controls' help.
    if (child.flags.helpRoot) {
      out.Append(BuildSubControlHelp(child));
    } else if (child.flags.inParentHelp) {
      YXmlItem item;
      StoreHelpInfo(child, item);
      if (item.HasAttribute(InfoKey())) AppendListed(out, item.GetAttributeText(InfoKey(), {}));
    }
  }
  return out;
}

YString BuildControlHelpMarkup(YControl& control) {
  YXmlItem item;
  YControl* current = &control;
  StoreHelpInfo(*current, item);
  // Up the parents while they lend their help; the farthest one with a text wins.
  while (current != current->window && current->flags.useParentHelp && current->parent != nullptr) {
    // With the texts "a", "b" and none going upwards, the walk ends with "b"; with "a", none and
    // "c" it ends with "c".
    current = current->parent;
    StoreHelpInfo(*current, item);
  }
  const YString sub = BuildSubControlHelp(control);
  YString body;
  if (item.HasAttribute(InfoKey())) {
    body.Append(YString::ConstructFromAscii(kOwnOpener));
    body.Append(item.GetAttributeText(InfoKey(), {}));
  }
  body.Append(sub);
  if (!sub.IsEmpty()) body.Append(YString::ConstructFromAscii(kHint));
  // Tested before the tag sets go in front, since the markup could not be empty afterwards and
  // ShowControlHelp relies on that.
  if (body.IsEmpty()) return body;
  YString markup = YString::ConstructFromAscii(kHelpTagSets);
  markup.Append(body);
  return markup;
}

void ShowControlHelp(YControl* control) {
  if (control == nullptr) return;
  const YString markup = BuildControlHelpMarkup(*control);
  if (markup.IsEmpty()) return;
  YCaptionHandle caption;
  caption.Edit().SetRichTextMarkup(markup);
  InformationBox(control, caption, YString("Help"));
}

void ShowHelpWindow(YControl* from, YControl* control) {
  static_cast<void>(from);
  ShowControlHelp(control);
}

bool ConfirmClose(YControl* window) {
  if (window == nullptr || !window->flags.confirmClose) return true;
  return QuestionBox(window, MessageText(YString("Are you sure you want to close the application?")),
                     true);
}

// The leading :: picks the free function; without it the method would call itself without end.
void YGuiControlHelp::ShowControlHelp(YControl* control) { ::ShowControlHelp(control); }

void InstallContextHelp() { SetControlHelp(&TheHelp()); }

void RemoveContextHelp() {
  // The slot is cleared only while it holds this object, so a help registered by someone else in
  // the meantime stays.
  if (GetControlHelp() == &TheHelp()) SetControlHelp(nullptr);
}
