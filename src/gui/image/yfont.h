#pragma once
// Fonts by face name. A YFont holds a request (face name, bold and italic wishes, size), four
// typographic adjustments and one reference on a shared face (yfontface.h) at that size; it
// measures text by the glyphs' whole-pixel advances. The face's file comes from the system
// font list: the TrueType and OpenType files of the framework's own "Fonts" folder (or, when
// it has none, of the folders fontconfig names), each with the face name FreeType gives it,
// remembered in the cache file "SystemFonts11all.cache" so that later scans open only files
// the cache does not know.
#include <cstdint>

#include "core/yarray.h"
#include "core/ystring.h"

struct FT_FaceRec_;
struct YArchive;
class YFontFace;
class YAlphaMask;
struct YSize;
class YStream;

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
  // The id of a face embedded in the global resource library ("Fonts/OpenSans-Regular.ttf"),
  // empty for a file; such entries come before files of the same face and style.
  YString resource;
};

// Ascending by face name (case and accents ignored), then not italic before italic, then not
// bold before bold; stable.
void SortFontEntries(YOwnedPointerArray<YFontFileEntry>& list);

// What YFont::Set asks for.
struct YFontRequest {
  YString family;
  bool bold = false;
  bool italic = false;
  bool acceptOtherStyles = true;
  double height = 0;  // points at 72 dpi (one point one pixel); negative: pixels
  double width = 0;   // 0: as the height
};

class YFont {
 public:
  YFont() = default;
  YFont(const YFont&) = delete;
  YFont& operator=(const YFont&) = delete;
  virtual ~YFont();

  // Finds the face's file and takes the shared face at the size; an unchanged request does
  // nothing. A failed search leaves the font as it was; a failed face leaves it with none.
  void Set(const YFontRequest& request);
  // Lets go of the face; never throws.
  void Clear();
  // A private face read from the whole stream, with synthetic styles where the file lacks
  // them; the request fields stay as they are.
  void LoadFromStream(YStream& stream, bool bold, bool italic, double height, double width);

  // One unit's advance in whole pixels: (glyph advance + letterSpacing) / 64, truncated; the
  // letters a to z as A to Z with upperCase. 0 without a face.
  int32_t GetAdvance(char16_t unit) const;
  // The sum of every unit's advance, control characters included.
  int32_t GetTextWidth(const YString& text) const;
  // How many units fit into maxWidth: a line feed ends the walk (not consumed), other
  // control units but the tab take no width.
  int32_t FitText(const YString& text, int32_t maxWidth, int32_t* usedWidth) const;
  // The length of the first line when the text wraps at maxWidth: after a line feed, after
  // the last blank, tab or control unit before the unit that does not fit (its width not
  // counted), else before that unit.
  int32_t BreakLine(const YString& text, int32_t maxWidth, int32_t* usedWidth) const;

  // The widest line and the total height, lines ending only at line feeds.
  YSize GetTextSize(const YString& text);
  // The text centred on one line in a mask of that size, turned a quarter turn into mask
  // (for vertical text).
  void RenderTextMask(const YString& text, YAlphaMask& mask, bool counterClockwise);

  // The library's users: the first start begins FreeType, the last stop deletes the system
  // font list and every shared face and ends FreeType.
  static void InitLibrary();
  static void DoneLibrary();
  // Scans the system fonts when that has not been done.
  static void EnsureSystemFonts();

  // Builds the system font list (once per library lifetime through FindSystemFont).
  static void ReScanSystemFonts();
  // Looks a face name up (case and accents ignored, and also without its blanks, so that
  // "OpenSans" finds "Open Sans") and copies the entry of the wanted style into out; with
  // acceptOtherStyles the first entry of the face when that style is missing. Throws
  // "Font {0} was not found in the system." or "... with correct styles.".
  static void FindSystemFont(const YString& name, bool bold, bool italic, bool acceptOtherStyles,
                             YFontFileEntry& out);
  // Deletes the list and clears the flag, so that the next lookup scans again.
  static void DeleteSystemFonts();
  // The list as the last scan left it.
  static const YOwnedPointerArray<YFontFileEntry>& GetSystemFonts();

  static bool systemFontsScanned;

  YFontFace* face = nullptr;
  int32_t letterSpacing = 0;  // 1/64 pixel, added to every advance
  int32_t verticalShift = 0;  // pixels, raises the glyphs
  int32_t verticalSpace = 0;  // pixels, added to the line height
  bool upperCase = false;
  YString family;
  bool bold = false;
  bool italic = false;
  bool acceptOtherStyles = true;
  double height = 0;
  double width = 0;
};
