// Loading a resource library from a file. Kept apart from the library's reading so that a
// program that loads no library file does not need the reader.
#include "io/yfilestream.h"
#include "io/yresourcelibrary.h"

void YResourceLibrary::LoadFromFile(YResourceLibrary& library, const YString& path) {
  YFileStream stream(path, YFileStream::kOpenRead);
  library.Read(stream);
  stream.Close();
}
