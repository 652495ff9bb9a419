#pragma once
// The complete settings of a plug-in as one line of text: what a settings file holds and what
// "Copy settings" puts on the clipboard. The line is "$" and the base64 text of the settings
// item's zlib-compressed binary form; a settings file holds it followed by CR LF.
//
// Loading and pasting accept every form the XML loader reads, but only an item named
// "settings" with something in it: an empty clipboard, or any other XML, would otherwise reset
// every setting to its default without a word.
#include "core/ystring.h"
#include "io/yxmlitem.h"

namespace yeditorsettings {

// The name of the item that holds the settings.
inline constexpr char kItemName[] = "settings";

// The one-line text form of settings (no line end).
YString ToLine(const YXmlItem& settings);

// Writes settings as a settings file at path. The whole line is made first and written to a
// temporary file in the same folder, which then replaces path in one step: a failure at any
// point leaves an existing file as it was. YException on failure.
void WriteFile(const YString& path, const YXmlItem& settings);

// Reads the settings file at path into item. YException when the file cannot be read or holds
// no settings ("The file holds no settings.").
void ReadFile(const YString& path, YXmlItem& item);

// The text form on the window system's clipboard; the clipboard's own failures as YException.
void CopyToClipboard(const YXmlItem& settings);
// The clipboard's settings into item. YException "The clipboard holds no settings." for an
// empty clipboard or text in no settings form.
void PasteFromClipboard(YXmlItem& item);

// Throws YException message unless item is named "settings" and holds attributes or items.
void CheckSettingsItem(const YXmlItem& item, const YString& message);

}  // namespace yeditorsettings
