// Image files by their extension, with the TGA reader as the fallback for everything else.
#include "core/yexception.h"
#include "core/yformatter.h"
#include "core/yintlimits.h"
#include "core/ystring.h"
#include "gui/image/ybitmap.h"
#include "io/yfilestream.h"

namespace {

enum class Reader { kPng, kYImg, kJpeg, kTga };

// The lengths have to agree as well as the letters, so "pngx" or an empty extension can't pass for
// "png".
bool IsExtension(const YString& extension, const char* name) {
  const YString wanted = YString::ConstructFromAscii(name);
  return extension.GetLength() == wanted.GetLength() &&
         extension.CompareNoCase(0, wanted, 0, kWholeLength) == 0;
}

// A backslash decides where the file name starts, and a slash is looked for only when there is
// none. Dots before that start are ignored: "/pics.png/photo" has no extension and goes to the TGA
// reader.
Reader ChooseReader(const YString& path) {
  int32_t start = 0;
  for (int32_t i = path.GetLength() - 1; i >= 0; --i) {
    if (path.GetAt(i) == u'\\') {
      start = i + 1;
      break;
    }
  }
  if (start == 0) {
    for (int32_t i = path.GetLength() - 1; i >= 0; --i) {
      if (path.GetAt(i) == u'/') {
        start = i + 1;
        break;
      }
    }
  }
  YString extension;
  for (int32_t i = path.GetLength() - 1; i >= start; --i) {
    if (path.GetAt(i) == u'.') {
      extension = path.Mid(i + 1, path.GetLength() - i - 1);
      break;
    }
  }
  if (IsExtension(extension, "png")) return Reader::kPng;
  if (IsExtension(extension, "yimg")) return Reader::kYImg;
  if (IsExtension(extension, "jpg") || IsExtension(extension, "jpeg")) return Reader::kJpeg;
  return Reader::kTga;
}

}  // namespace

void YBitmap::LoadImageFile(const YString& path) {
  MarkChanged();
  const Reader reader = ChooseReader(path);
  try {
    if (reader != Reader::kTga) {
      // A YException from opening or decoding is swallowed here, so a TGA file named "photo.png"
      // still gets its chance. The second attempt opens its own stream, because the first reader
      // may already have consumed bytes.
      try {
        YFileStream stream(path, YFileStream::kOpenRead);
        if (reader == Reader::kPng) ReadPng(stream);
        if (reader == Reader::kYImg) ReadYImg(stream);
        if (reader == Reader::kJpeg) ReadJpeg(stream);
        return;
      } catch (const YException&) {
        // tried once more as TGA below
      }
    }
    YFileStream stream(path, YFileStream::kOpenRead);
    ReadTga(stream);
  } catch (const YException&) {
    // Replaces the TGA attempt's error with one that names the path.
    throw YException(YString(), YFormatter("Could not load image \"{0}\".").Arg(path), 0);
  }
}

// Ignores the extension and has no TGA fallback; a YException reaches the caller as thrown.
void YBitmap::LoadPng(const YString& path) {
  YFileStream stream(path, YFileStream::kOpenRead);
  ReadPng(stream);
}

void YBitmap::SavePng(const YString& path) const {
  YFileStream stream(path, YFileStream::kOpenReadWrite | YFileStream::kOpenCreate);
  WritePng(stream);
}
