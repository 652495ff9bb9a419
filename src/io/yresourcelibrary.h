#pragma once
// Resource libraries: an item tree that describes the resources, followed by the block of
// their data. Only what loading a library file or the embedded library needs is declared so
// far.
#include "core/ystring.h"

class YMemoryStream;
class YStream;

class YResourceLibrary {
 public:
  // Empties the library and reads its stream form from the stream's position. Throws
  // "Could not read the required data from stream." (code 256) when the header is short,
  // and the errors of the definition and the data.
  void Read(YStream& stream);

  // The same from a memory stream, borrowing the stream's bytes instead of copying them: the
  // definition and the data block stay valid while those bytes do. Sizes that reach past the
  // stream's end throw "Could not read the required data from stream." too.
  void ReadFromMemory(YMemoryStream& stream);

  // Opens the file for reading, reads the library from it and closes the file. Errors of
  // opening and reading reach the caller.
  static void LoadFromFile(YResourceLibrary& library, const YString& path);
};
