// The file selector's icons: built-in pictures by kind, and folder icon files found upwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gui/image/ybitmap.h"
#include "gui/image/ybuiltinicons.h"
#include "io/yfile.h"
#include "temp_files.h"
#include "text_util.h"

namespace {

using testutil::U;

YBitmap* Icon(const std::string& path) { return YFile::GetFileIcon(U(path)); }

TEST(FileIcons, FilesGetTheBuiltinPictureOfTheirKindOnce) {
  int count = 0;
  // The table has no count; an entry with a null id ends it.
  for (const YBuiltinIcon* icon = GetBuiltinFileIcons(); icon->id != nullptr; ++icon) ++count;
  EXPECT_EQ(count, 9);

  // The path need not exist: the kind comes from the extension, in any case. Files of one kind get
  // the same bitmap object, not equal copies, so the pointers are compared.
  YBitmap* audio = Icon("/nowhere/song.WAV");
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->GetSize(), (YSize{32, 32}));
  EXPECT_EQ(audio->density, 2);
  EXPECT_EQ(Icon("x.yaf"), audio);
  EXPECT_EQ(Icon("take.flac"), audio);
  YBitmap* image = Icon("cover.JPG");
  YBitmap* text = Icon("notes.pdf");
  YBitmap* other = Icon("patch.fxp");
  EXPECT_EQ(Icon("README"), other);
  for (YBitmap* b : {image, text, other}) {
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, audio);
  }
  EXPECT_NE(image, text);
  EXPECT_NE(text, other);
}

TEST(FileIcons, AFolderIconFileServesItsFolderAndTheFoldersBelow) {
  testutil::TempFolder root;
  std::filesystem::create_directories(root / "Music/Live");
  std::filesystem::create_directories(root / "Other");
  YBitmap picture({24, 24});
  picture.SavePng(U(root / "Music/.directoryicon"));
  YBitmap* music = Icon(root / "Music");
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->GetWidth(), 24);
  EXPECT_EQ(music->density, 2);
  // "Live" has no icon file of its own, so the search goes up and returns the very bitmap its
  // parent got.
  EXPECT_EQ(Icon(root / "Music/Live"), music);

  testutil::WriteFile(root / "Other/.directoryicon", "not a picture");
  // A damaged icon file gives no icon instead of the plain folder picture. The second call checks
  // that asking again does not change the answer.
  EXPECT_EQ(Icon(root / "Other"), nullptr);
  EXPECT_EQ(Icon(root / "Other"), nullptr);

  // A folder without any icon file gets the plain folder picture, which no file gets.
  testutil::TempFolder plain;
  // The search goes upwards, so this relies on there being no icon file in the folders above the
  // temporary one.
  YBitmap* folder = Icon(plain.Path());
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->density, 2);
  EXPECT_NE(folder, Icon("patch.fxp"));
}

}  // namespace
