#include "io/yfileicons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_util.h"

namespace {

using testutil::S;
using testutil::U;

struct ListCase {
  const YFileFilters& (*list)();
  const char* name;
  std::vector<std::string> extensions;  // sorted
};

TEST(FileKindTest, ListsHoldOneFilterEachWithSortedExtensions) {
  const ListCase cases[] = {
      {&GetAudioFileFilters, "Audio files", {"aif", "aiff", "flac", "mp3", "rf64", "wav", "yaf"}},
      {&GetImageFileFilters, "Image files", {"jpeg", "jpg", "png", "tga", "yimg"}},
      {&GetTextFileFilters, "Text files", {"doc", "pdf", "rtf", "txt"}},
  };
  for (const ListCase& c : cases) {
    const YFileFilters& filters = c.list();
    ASSERT_EQ(filters.filters.GetCount(), 1) << c.name;
    const YFileFilter& filter = *filters.filters[0];
    EXPECT_EQ(S(filter.name), c.name);
    std::vector<std::string> extensions;
    for (const YString& extension : filter.extensions) extensions.push_back(S(extension));
    EXPECT_EQ(extensions, c.extensions) << c.name;
    // Built once: the same object each time.
    EXPECT_EQ(&c.list(), &filters);
  }
}

TEST(FileKindTest, FilesAreToldApartByExtensionWhateverItsCase) {
  const struct {
    const char* name;
    YFileKind kind;
  } cases[] = {
      {"song.WAV", YFileKind::kAudio},   {"x.yaf", YFileKind::kAudio},
      {"take.flac", YFileKind::kAudio},  {"/music/live.Aiff", YFileKind::kAudio},
      {"cover.JPG", YFileKind::kImage},  {"skin.yimg", YFileKind::kImage},
      {"notes.pdf", YFileKind::kText},   {"read.me.TXT", YFileKind::kText},
      {"patch.fxp", YFileKind::kOther},  {"README", YFileKind::kOther},
      {"archive.wav.zip", YFileKind::kOther}, {"", YFileKind::kOther},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetFileKind(YString::ConstructFromAscii(c.name)), c.kind) << c.name;
  }
  // Accents fold too, as in every comparison of names.
  EXPECT_EQ(GetFileKind(U("clip.wÁv")), YFileKind::kAudio);
}

}  // namespace
