#include "io/yfileicons.h"

namespace {

struct KindFilters : YFileFilters {
  KindFilters(const YString& name, const YString& extensions) { Add(name, extensions); }
};

}  // namespace

const YFileFilters& GetAudioFileFilters() {
  static const KindFilters filters("Audio files", "wav;rf64;yaf;aif;aiff;mp3;flac");
  return filters;
}

const YFileFilters& GetImageFileFilters() {
  static const KindFilters filters("Image files", "png;jpg;jpeg;tga;yimg");
  return filters;
}

const YFileFilters& GetTextFileFilters() {
  static const KindFilters filters("Text files", "txt;rtf;doc;pdf");
  return filters;
}

YFileKind GetFileKind(const YString& name) {
  if (GetAudioFileFilters().Matches(name)) return YFileKind::kAudio;
  if (GetImageFileFilters().Matches(name)) return YFileKind::kImage;
  if (GetTextFileFilters().Matches(name)) return YFileKind::kText;
  return YFileKind::kOther;
}
