#pragma once
// A font file's face at one size, shared by every font that asks for the same face name,
// style and size, with its line metrics and the glyphs it has rendered. Styles the file
// lacks are made by a FreeType transform (a shear for italic, a wider scale for bold).
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/yhashmap.h"
#include "core/ylock.h"
#include "gui/image/yalphamask.h"
#include "gui/image/yfont.h"
#include "io/ystream.h"

// One rendered glyph; never changed once loaded.
struct YGlyph {
  bool loaded = false;
  uint32_t index = 0;    // 0: the face has no glyph for the code
  int32_t advanceX = 0;  // 1/64 pixel, the face's transform included
  int32_t advanceY = 0;  // pixels
  int32_t left = 0;      // from the pen to the mask's left column
  int32_t top = 0;       // from the baseline up to the mask's top row
  std::unique_ptr<YAlphaMask> mask;  // null for a glyph without pixels
};

class YFontFace : public YFontFileEntry {
 public:
  // The loading flags: rendered, with FreeType's own hinting.
  static constexpr int32_t kLoadFlags = 36;

  YFontFace() = default;
  ~YFontFace() override;
  YFontFace(const YFontFace&) = delete;
  YFontFace& operator=(const YFontFace&) = delete;

  // The shared face for the entry's face name and the style its flags ask for, at the size:
  // one already open (heights and widths within 1e-4) gains a reference, else the file is
  // opened. The file's errors and "Unable to accept required font size." pass on.
  static YFontFace* Acquire(const YFontFileEntry& entry, double height, double width);
  // Drops a reference; the last one (or a face that is not shared) deletes the face.
  void Release();

  // Reads the whole file and opens its first face over those bytes.
  void LoadFile(const YString& file);
  // The same from a face embedded in the global resource library; throws "Cannot find
  // requested resource ({0})." when the library lacks it.
  void LoadResource(const YString& id);
  // Throws "Invalid file contents. Unknown font file format." or "... Invalid font file
  // format." (code 256).
  void OpenMemoryFace(const uint8_t* data, int64_t size);
  // A shear for italic and a wider scale for bold, each only where the file lacks the style.
  void AddSyntheticStyles(bool wantItalic, bool wantBold);
  // A negative width asks for pixels, else 26.6 points at 72 dpi (a negative height asks for
  // pixels too); a size FreeType refuses is tried again at 0.9 times the height.
  void SetSize(double height, double width);
  // The glyph of a code, rendered on first use; valid as long as the face.
  const YGlyph* GetGlyph(uint16_t code);

  // The faces in the shared list.
  static int32_t GetSharedCount();
  // Deletes every shared face and empties the list (the font library's end).
  static void DeleteSharedFaces();

  std::atomic<int32_t> references{0};
  bool shared = false;
  FT_FaceRec_* ftFace = nullptr;
  YCriticalSection lock;
  YMemoryStream bytes;
  double height = 0;
  double width = 0;
  YGlyph glyphs[256];
  YPtrHashMap<YGlyph> glyphMap;
  int32_t ascender = 0;
  int32_t descender = 0;
  int32_t lineHeight = 0;
  // The synthetic styles' transform, 16.16 (xx, xy; yx, yy); identity when none was added.
  int32_t matrix[4] = {65536, 0, 0, 65536};

 private:
  // The stream's bytes copied into the face's own and opened.
  void LoadStream(YStream& stream);
  void LoadGlyph(uint16_t code, YGlyph& glyph);
};
