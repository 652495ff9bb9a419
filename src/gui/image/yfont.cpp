/*
 * Gives a font its face and answers how wide and how tall text comes out. Set looks the request up
 * in the system font list and takes a reference on the shared face, LoadFromStream makes a private
 * one instead, and Clear gives either back. GetAdvance is the base of FitText, BreakLine and
 * GetTextWidth, while GetTextSize and RenderTextMask go through the text layout. InitLibrary and
 * DoneLibrary are counted and have to be paired.
 */
#include "gui/image/yfont.h"

#include <climits>
#include <cmath>
#include <memory>

#include "core/yexception.h"
#include "core/ymodule.h"
#include "gui/image/yfontface.h"
#include "gui/image/yfreetype.h"
#include "gui/image/yalphamask.h"
#include "gui/image/ytextlayout.h"
#include "io/ystream.h"

namespace {

int32_t g_libraryUsers = 0;

bool SameFamily(const YString& a, const YString& b) {
  return a.GetLength() == b.GetLength() && a.CompareNoCase(0, b, 0, INT32_MAX) == 0;
}

// The module object starts and stops the font library through these hooks. The plug-in links
// every object of the library, so this runs when the library is loaded.
const bool g_hooksInstalled =
    (SetFontSystemHooks(&YFont::InitLibrary, &YFont::DoneLibrary), true);

}  // namespace

YFont::~YFont() { Clear(); }

void YFont::Set(const YFontRequest& request) {
  if (face != nullptr && request.bold == bold && request.italic == italic &&
      std::fabs(request.height - height) < 1e-10 && std::fabs(request.width - width) < 1e-10 &&
      SameFamily(request.family, family) && request.acceptOtherStyles == acceptOtherStyles) {
    return;
  }
  // The search comes before the request is stored: a font whose search failed keeps its
  // face and its request together, so that asking again searches again.
  YFontFileEntry entry;
  FindSystemFont(request.family, request.bold, request.italic, request.acceptOtherStyles, entry);
  // The entry goes on with the wished styles, not those of the file found, which can differ when
  // other styles are accepted.
  entry.italic = request.italic;
  entry.bold = request.bold;
  Clear();
  family = request.family;
  bold = request.bold;
  italic = request.italic;
  acceptOtherStyles = request.acceptOtherStyles;
  height = request.height;
  width = request.width;
  // Clear left face null, so if this throws, the same request is tried again next time.
  face = YFontFace::Acquire(entry, height, width);
}

void YFont::Clear() {
  GuardedRun("YFont::Clear", [this] {
    try {
      if (face != nullptr) {
        YFontFace* held = face;
        // Nulled before Release, so a release that throws leaves no pointer behind to be released
        // twice.
        face = nullptr;
        held->Release();
      }
    } catch (const YException&) {
      // releasing never matters to the caller
    }
  });
}

void YFont::LoadFromStream(YStream& stream, bool wantBold, bool wantItalic, double sizeHeight,
                           double sizeWidth) {
  Clear();
  face = new YFontFace();
  // FreeType reads a memory face from the caller's buffer for as long as it is open, so the bytes
  // are kept in the face object.
  CopyStream(stream, face->bytes, INT64_MAX);
  try {
    face->OpenMemoryFace(face->bytes.GetData(), face->bytes.GetSize());
  } catch (const YException&) {
    face->bytes.ReleaseBlock();
    throw;
  }
  face->AddSyntheticStyles(wantItalic, wantBold);
  face->SetSize(sizeHeight, sizeWidth);
}

int32_t YFont::GetAdvance(char16_t unit) const {
  if (face == nullptr) return 0;
  if (upperCase && unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - 32);
  // The fraction is dropped for each unit, not for the sum: 640 + 32 gives 10, and two such units
  // measure 20, not 21.
  return (face->GetGlyph(unit)->advanceX + letterSpacing) / 64;
}

int32_t YFont::GetTextWidth(const YString& text) const {
  int32_t sum = 0;
  for (int32_t i = 0; i < text.GetLength(); ++i) sum += GetAdvance(text.GetAt(i));
  return sum;
}

int32_t YFont::FitText(const YString& text, int32_t maxWidth, int32_t* usedWidth) const {
  int32_t w = 0, i = 0;
  for (; i < text.GetLength(); ++i) {
    const char16_t c = text.GetAt(i);
    if (c == u'\n') break;
    if (c < 32 && c != u'\t') continue;
    const int32_t advance = GetAdvance(c);
    if (w + advance > maxWidth) break;
    w += advance;
  }
  if (usedWidth != nullptr) *usedWidth = w;
  return i;
}

int32_t YFont::BreakLine(const YString& text, int32_t maxWidth, int32_t* usedWidth) const {
  int32_t w = 0, breakAt = -1, breakWidth = 0;
  int32_t result = text.GetLength();
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text.GetAt(i);
    if (c == u'\n') {
      result = i + 1;
      break;
    }
    if (c < 32 && c != u'\t') {
      breakAt = i + 1;
      breakWidth = w;
      continue;
    }
    // Noted before the blank's own advance is added. With 10 pixels a unit, "ab cd" at 40 stops at
    // the d and returns 3 with width 20.
    if (c == u' ' || c == u'\t') {
      breakAt = i + 1;
      breakWidth = w;
    }
    const int32_t advance = GetAdvance(c);
    if (w + advance > maxWidth) {
      if (breakAt >= 0) {
        w = breakWidth;
        result = breakAt;
      } else {
        // Without a break point this can be 0, when the first unit alone is too wide.
        result = i;
      }
      break;
    }
    w += advance;
  }
  if (usedWidth != nullptr) *usedWidth = w;
  return result;
}

YSize YFont::GetTextSize(const YString& text) {
  YStringTextSource source(text, this);
  const YTextLayout layout(&source, {0, 0, 2147483645, 2147483645}, 0);
  return {layout.maxWidth, layout.totalHeight};
}

void YFont::RenderTextMask(const YString& text, YAlphaMask& mask, bool counterClockwise) {
  const YSize size = GetTextSize(text);
  YAlphaMask upright;
  upright.SetSize(size);
  upright.Fill(0);
  DrawTextIntoMask(upright, {0, 0, size.width - 1, size.height - 1}, text, this,
                   YTextLayout::kCentre | YTextLayout::kMiddle | YTextLayout::kSingleLine, 255);
  if (counterClockwise) {
    upright.RotateCounterClockwiseInto(mask);
  } else {
    upright.RotateClockwiseInto(mask);
  }
}

void YFont::InitLibrary() {
  if (g_libraryUsers++ == 0) GetFreeTypeLibrary();
}

void YFont::DoneLibrary() {
  if (g_libraryUsers <= 0 || --g_libraryUsers > 0) return;
  // Faces go before FreeType, because ending the library destroys the faces it still has and would
  // leave the shared ones with dead handles.
  DeleteSystemFonts();
  YFontFace::DeleteSharedFaces();
  EndFreeTypeLibrary();
}

void YFont::EnsureSystemFonts() {
  if (systemFontsScanned) return;
  // Raised before the scan, as in FindSystemFont, so that a lookup during the scan does not start
  // another.
  systemFontsScanned = true;
  ReScanSystemFonts();
}
