#pragma once
// Resource libraries: an item tree that describes the resources, followed by the block of
// their data. Only what loading a library file needs is declared so far.
#include "core/ystring.h"

class YStream;

class YResourceLibrary {
 public:
  // Empties the library and reads its stream form from the stream's position. Throws
  // "Could not read the required data from stream." (code 256) when the header is short,
  // and the errors of the definition and the data.
  void Read(YStream& stream);

  // Opens the file for reading, reads the library from it and closes the file. Errors of
  // opening and reading reach the caller.
  static void LoadFromFile(YResourceLibrary& library, const YString& path);
};
