// The settings line, settings files written through a temporary file and read back in every
// form, and the settings on the clipboard with an empty or foreign clipboard refused.
#include "gui/description/yeditorsettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/yexception.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "temp_files.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::TempFolder;

using testutil::T;

// Fills an item that is valid as settings: the name "settings" and two attributes. Items made with
// different sizes differ only in "Size", so Compare can tell an old item from a newer one.
void FillSettings(YXmlItem& item, int32_t size) {
  item.name = YString("settings");
  YVariant text;
  text.SetText(YString("Brisvane"));
  item.SetAttribute(YHashedName(YString("Vendor")), text);
  // A value whose length moves the base64 padding about.
  YVariant count;
  count.SetText(YString::FromInteger(size));
  item.SetAttribute(YHashedName(YString("Size")), count);
}

std::string Line(const std::string& file) { return testutil::ReadFile(file); }

TEST(EditorSettings, AFileIsOneDollarLineWithCrLfThatReadsBack) {
  TempFolder folder;
  // Each size is one digit longer than the one before. Base64 packs three bytes into four
  // characters, so changing the length varies how the last group is filled.
  for (int32_t size : {1, 12, 123, 1234, 12345, 123456}) {
    SCOPED_TRACE(size);
    const std::string path = folder / "a.settings";
    YXmlItem written;
    FillSettings(written, size);
    yeditorsettings::WriteFile(T(path), written);
    const std::string bytes = Line(path);
    // The shortest possible file is the dollar sign and the two line-end characters. With fewer
    // bytes the subtractions below would wrap around, so the test stops here.
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], '$');
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    // Padding only at the end; the chunks join without it.
    const std::string body = bytes.substr(1, bytes.size() - 3);
    const std::size_t pad = body.find('=');
    EXPECT_TRUE(pad == std::string::npos || body.find_first_not_of('=', pad) == std::string::npos);
    // The slash is part of the standard base64 alphabet, yet it must not appear in the body, and
    // neither may a line break.
    EXPECT_EQ(body.find_first_of("\r\n/"), std::string::npos);
    // ToLine gives the same text as the file but without the CR LF, which only the file carries.
    EXPECT_EQ(S(yeditorsettings::ToLine(written)), bytes.substr(0, bytes.size() - 2));
    YXmlItem read;
    yeditorsettings::ReadFile(T(path), read);
    EXPECT_EQ(read.Compare(written), 0);
  }
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.settings"}));  // no temporary left
}

TEST(EditorSettings, AFailedWriteLeavesTheOldFileAsItWas) {
  TempFolder folder;
  const std::string path = folder / "b.settings";
  YXmlItem old;
  FillSettings(old, 7);
  yeditorsettings::WriteFile(T(path), old);
  const std::string before = Line(path);
  // The temporary file cannot be made: a folder stands in its place.
  std::filesystem::create_directory(path + ".saving");
  YXmlItem newer;
  FillSettings(newer, 8);
  // The write has to fail while making the temporary file, before the old file is touched. That is
  // why the old bytes must still be there afterwards.
  EXPECT_THROW(yeditorsettings::WriteFile(T(path), newer), YException);
  EXPECT_EQ(Line(path), before);
}

TEST(EditorSettings, ReadingTakesEveryFormButOnlySettings) {
  TempFolder folder;
  struct Case {
    const char* bytes;
    bool accepted;
  };
  // Plain XML is taken when its root is named settings, in either letter case shown and with or
  // without an XML declaration. It must also hold something: an attribute is enough, and so is a
  // sub-item.
  const Case cases[] = {
      {"<settings Vendor=\"Brisvane\"/>", true},
      {"<?xml version=\"1.0\"?>\r\n<Settings><Slot a=\"1\"/></Settings>\r\n", true},
      {"<preset Vendor=\"Brisvane\"/>", false},  // foreign XML
      {"<settings/>", false},                    // nothing in it
      {"", false},
      {"no settings at all", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string path = folder / "c.settings";
    testutil::WriteFile(path, c.bytes);
    YXmlItem before;
    FillSettings(before, 3);
    YXmlItem read;
    // The target starts out filled, so a refused read that cleared or half-filled it would show up
    // in the comparison.
    read = before;
    if (c.accepted) {
      EXPECT_NO_THROW(yeditorsettings::ReadFile(T(path), read));
    } else {
      EXPECT_THROW(yeditorsettings::ReadFile(T(path), read), YException);
      EXPECT_EQ(read.Compare(before), 0);  // what the caller had stays
    }
  }
}

TEST(EditorSettings, TheClipboardCarriesTheLineAndRefusesWhatIsNoSettings) {
  // The clipboard functions take no window system as an argument, so this one has to exist before
  // they are called and stay alive while they are used.
  YHeadlessWindowSystem windows;
  YXmlItem settings;
  FillSettings(settings, 42);
  yeditorsettings::CopyToClipboard(settings);
  const YString copied = windows.GetClipboardText();
  ASSERT_GT(copied.GetLength(), 1);
  EXPECT_EQ(copied.GetAt(0), u'$');
  // A negative result means not found: the clipboard gets the bare line, without the line end that
  // a file has.
  EXPECT_LT(copied.Find(YString("\n")), 0);
  EXPECT_TRUE(copied == yeditorsettings::ToLine(settings));
  YXmlItem pasted;
  yeditorsettings::PasteFromClipboard(pasted);
  EXPECT_EQ(pasted.Compare(settings), 0);

  // The last text starts with the dollar sign like a real line, but the sign alone is not enough,
  // because what follows must also read as settings.
  for (const char* foreign : {"", "hello", "<preset a=\"1\"/>", "$AAAA"}) {
    SCOPED_TRACE(foreign);
    windows.SetClipboardText(YString::ConstructFromAscii(foreign));
    YXmlItem kept;
    kept = settings;
    // A try block is used because the message is checked too. All four texts must give the same
    // one, whatever made them unusable, and the target must keep its content.
    try {
      yeditorsettings::PasteFromClipboard(kept);
      ADD_FAILURE() << "accepted";
    } catch (const YException& error) {
      EXPECT_EQ(S(error.message), "The clipboard holds no settings.");
    }
    EXPECT_EQ(kept.Compare(settings), 0);
  }
}

}  // namespace
