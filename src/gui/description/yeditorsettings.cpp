// The settings line, the settings files and the settings on the clipboard.
#include "gui/description/yeditorsettings.h"

#include "core/yexception.h"
#include "core/ymemorybuffer.h"
#include "gui/controlbase/yxmlclipboard.h"
#include "io/yfile.h"
#include "io/yfilestream.h"

namespace yeditorsettings {

YString ToLine(const YXmlItem& settings) { return YXmlItem::SaveToText(settings); }

void CheckSettingsItem(const YXmlItem& item, const YString& message) {
  const YString expected(kItemName);
  const bool named = item.name.GetLength() == expected.GetLength() &&
                     item.name.CompareNoCase(0, expected, 0, expected.GetLength()) == 0;
  const bool filled = item.attributes.first != nullptr || item.subItems.first != nullptr;
  if (!named || !filled) ThrowYException(message);
}

void WriteFile(const YString& path, const YXmlItem& settings) {
  // Everything that can fail before the file is touched happens first.
  const YString line = ToLine(settings);
  YString temporary = path;
  temporary.Append(YString(".saving"));
  try {
    YFileStream file(temporary, YFileStream::kOpenReadWrite | YFileStream::kOpenCreate);
    file.Truncate();
    file.WriteLine(line);
    file.Close();
    YFile::ReplaceFile(temporary, path);
  } catch (...) {
    // The half-written temporary goes; the settings file it was for is as it was.
    if (YFile::Exists(temporary)) {
      try {
        YFile::Delete(temporary);
      } catch (const YException&) {
      }
    }
    throw;
  }
}

void ReadFile(const YString& path, YXmlItem& item) {
  YXmlItem read;
  {
    YFileStream file(path, YFileStream::kOpenRead);
    YXmlItem::Load(read, file);
  }
  CheckSettingsItem(read, YString("The file holds no settings."));
  item = read;
}

void CopyToClipboard(const YXmlItem& settings) { CopyXmlToClipboard(settings, true); }

void PasteFromClipboard(YXmlItem& item) {
  const YString refusal("The clipboard holds no settings.");
  YXmlItem pasted;
  try {
    PasteXmlFromClipboard(pasted);
  } catch (const YException& error) {
    // Text in no form the loader reads is no settings either; the clipboard's own failures
    // keep their message.
    if (error.message.Find(YString("clipboard")) >= 0) throw;
    ThrowYException(refusal);
  }
  CheckSettingsItem(pasted, refusal);
  item = pasted;
}

}  // namespace yeditorsettings
