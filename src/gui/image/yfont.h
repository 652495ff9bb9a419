#pragma once
// Fonts by face name. So far this holds the system font list: the TrueType and OpenType
// files of the framework's own "Fonts" folder (or, when it has none, of the folders
// fontconfig names), each with the face name FreeType gives it, remembered in the cache
// file "SystemFonts11all.cache" so that later scans open only files the cache does not know.
#include <cstdint>

#include "core/yarray.h"
#include "core/ystring.h"

struct FT_FaceRec_;
struct YArchive;

class YFontFileEntry {
 public:
  YFontFileEntry() = default;
  YFontFileEntry(const YFontFileEntry&) = default;
  YFontFileEntry& operator=(const YFontFileEntry&) = default;
  virtual ~YFontFileEntry();

  // Face name and style from an open FreeType face: the family name, followed by a blank and
  // the style name unless that is "regular", "italic" or "bold" (case and accents ignored).
  // Throws "Invalid font family name." for a face without a family name.
  void ReadFace(FT_FaceRec_* ftFace);
  // "Path" and "Face" as texts, "I" and "B" as the 8-bit integer 1 when set.
  void Store(YArchive& archive);

  YString path;
  YString face;
  bool italic = false;
  bool bold = false;
};

// Ascending by face name (case and accents ignored), then not italic before italic, then not
// bold before bold; stable.
void SortFontEntries(YOwnedPointerArray<YFontFileEntry>& list);

class YFont {
 public:
  // Builds the system font list (once per library lifetime through FindSystemFont).
  static void ReScanSystemFonts();
  // Looks a face name up (case and accents ignored) and copies the entry of the wanted style
  // into out; with acceptOtherStyles the first entry of the face when that style is missing.
  // Throws "Font {0} was not found in the system." or "... with correct styles.".
  static void FindSystemFont(const YString& name, bool bold, bool italic, bool acceptOtherStyles,
                             YFontFileEntry& out);
  // Deletes the list and clears the flag, so that the next lookup scans again.
  static void DeleteSystemFonts();
  // The list as the last scan left it.
  static const YOwnedPointerArray<YFontFileEntry>& GetSystemFonts();

  static bool systemFontsScanned;
};
