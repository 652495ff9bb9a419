/*
 * Opens fonts from files or embedded resources through FreeType and renders their characters into
 * coverage masks on demand. Acquire searches a process-wide list for a matching face and otherwise
 * loads the bytes, opens them, adds missing styles, sets the size and lists the result; Release
 * takes a face off the list with its last reference. GetGlyph fills a cache in the face, which
 * relies on size and transform staying as they were when its glyphs were rendered. The list has
 * its own lock, a face has another for its glyphs, and opening or closing a face holds
 * FreeTypeLock.
 */
#include "gui/image/yfontface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "core/yexception.h"
#include "core/yglobals.h"
#include "gui/image/yfreetype.h"
#include "io/yfilestream.h"
#include "io/yresourcelibrary.h"

namespace {

// The shared faces, under one lock for the life of the process.
struct SharedFaces {
  std::mutex lock;
  std::vector<YFontFace*> faces;
};

SharedFaces& Shared() {
  // In static storage and never destroyed, so it outlives every static face holder; not on
  // the heap, where each load of the library would leave one behind its unload.
  alignas(SharedFaces) static unsigned char storage[sizeof(SharedFaces)];
  static SharedFaces* shared = new (storage) SharedFaces();
  return *shared;
}

bool SameFaceName(const YString& a, const YString& b) {
  // The length test keeps a name that is only the beginning of another from matching it.
  return a.GetLength() == b.GetLength() && a.CompareNoCase(0, b, 0, INT32_MAX) == 0;
}

int32_t Truncate(double value) { return static_cast<int32_t>(std::trunc(value)); }

// The rendered coverage into a mask, one byte per pixel, top row first, whatever FreeType
// delivered: grey rows of any pitch (a negative pitch stores the bottom row first), one bit
// per pixel from bitmap strikes, or colour glyphs by their alpha. Other modes draw nothing.
std::unique_ptr<YAlphaMask> CopyCoverage(const FT_Bitmap& bitmap) {
  const int32_t width = static_cast<int32_t>(bitmap.width);
  const int32_t rows = static_cast<int32_t>(bitmap.rows);
  if (width < 1 || rows < 1 || bitmap.buffer == nullptr) return nullptr;
  const int32_t pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
  const uint8_t mode = bitmap.pixel_mode;
  if (mode != FT_PIXEL_MODE_GRAY && mode != FT_PIXEL_MODE_MONO && mode != FT_PIXEL_MODE_BGRA) {
    return nullptr;
  }
  auto mask = std::make_unique<YAlphaMask>();
  mask->SetSize({width, rows});
  for (int32_t y = 0; y < rows; ++y) {
    // With 3 rows and a pitch of -4, output row 0 is read from offset 8, the last row stored.
    const uint8_t* in = bitmap.buffer + static_cast<int64_t>(bitmap.pitch < 0 ? rows - 1 - y : y) *
                                            pitch;
    uint8_t* out = mask->GetCoverage() + static_cast<int64_t>(y) * width;
    for (int32_t x = 0; x < width; ++x) {
      if (mode == FT_PIXEL_MODE_GRAY) {
        // Grey values run from 0 to num_grays - 1 and are stretched to 0..255: with 5 greys, a 2
        // becomes 2 * 255 / 4 = 127.
        const int levels = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
        out[x] = static_cast<uint8_t>(levels == 255 ? in[x] : in[x] * 255 / levels);
      } else if (mode == FT_PIXEL_MODE_MONO) {
        // The leftmost pixel is the highest bit: x = 10 tests byte 1 with 0x80 >> 2 = 0x20.
        out[x] = (in[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      } else {
        out[x] = in[4 * x + 3];
      }
    }
  }
  return mask;
}

}  // namespace

YFontFace::~YFontFace() {
  for (YGlyph& g : glyphs) {
    g.loaded = false;
    g.mask.reset();
  }
  glyphMap.Clear(false, true);
  // The face must close before its bytes are released below, because FreeType reads from that
  // memory for as long as the face is open.
  if (ftFace != nullptr) {
    const std::lock_guard<std::mutex> hold(FreeTypeLock());
    FT_Done_Face(ftFace);
    ftFace = nullptr;
  }
  bytes.ReleaseBlock();
}

YFontFace* YFontFace::Acquire(const YFontFileEntry& entry, double height, double width) {
  SharedFaces& shared = Shared();
  // Held through loading as well as searching, so two threads asking for the same new face cannot
  // both open it. FreeTypeLock is taken inside this lock, so code holding FreeTypeLock must not
  // call Acquire.
  const std::lock_guard<std::mutex> hold(shared.lock);
  for (YFontFace* face : shared.faces) {
    if (SameFaceName(face->face, entry.face) && face->italic == entry.italic &&
        face->bold == entry.bold && std::fabs(face->height - height) < 1e-4 &&
        std::fabs(face->width - width) < 1e-4) {
      face->references.fetch_add(1);
      return face;
    }
  }
  auto made = std::make_unique<YFontFace>();
  if (entry.resource.IsEmpty()) {
    made->LoadFile(entry.path);
  } else {
    made->LoadResource(entry.resource);
  }
  made->AddSyntheticStyles(entry.italic, entry.bold);
  made->SetSize(height, width);
  made->references.store(1);
  made->shared = true;
  // Listed only once complete: if an earlier step throws, the unique_ptr deletes the face and the
  // list is unchanged.
  shared.faces.push_back(made.get());
  return made.release();
}

void YFontFace::AddSyntheticStyles(bool wantItalic, bool wantBold) {
  bool styled = false;
  if (wantItalic && !italic) {
    // Setting the flag makes the face answer to the requested style, which is what Acquire
    // compares on the next request.
    italic = true;
    // 16384 / 65536 = 0.25, so a point moves right by a quarter of its height above the baseline.
    matrix[1] = 16384;
    styled = true;
  }
  if (wantBold && !bold) {
    bold = true;
    // 81920 / 65536 = 1.25, a quarter wider with the height unchanged.
    matrix[0] = 81920;
    styled = true;
  }
  if (styled) {
    FT_Matrix m{matrix[0], matrix[1], matrix[2], matrix[3]};
    // FreeType applies the transform when a glyph is loaded, so this has to come before the first
    // GetGlyph; cached masks are not rendered again.
    FT_Set_Transform(ftFace, &m, nullptr);
  }
}

void YFontFace::Release() {
  if (!shared) {
    delete this;
    return;
  }
  SharedFaces& list = Shared();
  {
    const std::lock_guard<std::mutex> hold(list.lock);
    // fetch_sub returns the count before the drop: 2 gives 1 and the face stays, 1 gives 0 and it
    // goes. Counting under the list lock keeps Acquire from handing out a face that is about to be
    // deleted.
    if (references.fetch_sub(1) - 1 > 0) return;
    for (auto it = list.faces.begin(); it != list.faces.end(); ++it) {
      if (*it == this) {
        list.faces.erase(it);
        break;
      }
    }
  }
  // Off the list, the face can no longer be found by Acquire, so it is deleted without holding up
  // other users of the list.
  delete this;
}

int32_t YFontFace::GetSharedCount() {
  SharedFaces& list = Shared();
  const std::lock_guard<std::mutex> hold(list.lock);
  return static_cast<int32_t>(list.faces.size());
}

// Reference counts are not consulted, so no holder may use or Release its shared face after this
// call.
void YFontFace::DeleteSharedFaces() {
  std::vector<YFontFace*> faces;
  {
    SharedFaces& list = Shared();
    const std::lock_guard<std::mutex> hold(list.lock);
    faces.swap(list.faces);
  }
  for (YFontFace* face : faces) delete face;
}

void YFontFace::LoadFile(const YString& file) {
  YFileStream stream(file, YFileStream::kOpenRead);
  LoadStream(stream);
  // Set last, so a load that throws leaves the path as it was.
  path = file;
}

void YFontFace::LoadResource(const YString& id) {
  LoadStream(*GetGlobals().resources.GetResource(id)->OpenStream());
  path = id;
}

void YFontFace::LoadStream(YStream& stream) {
  bytes.ReleaseBlock();
  // FreeType does not copy a memory font, so the stream is read into a member that lives as long
  // as the face.
  CopyStream(stream, bytes, INT64_MAX);
  try {
    OpenMemoryFace(bytes.GetData(), bytes.GetSize());
  } catch (const YException&) {
    bytes.ReleaseBlock();
    throw;
  }
}

void YFontFace::OpenMemoryFace(const uint8_t* data, int64_t size) {
  FT_Face opened = nullptr;
  FT_Error error;
  FT_Library library = GetFreeTypeLibrary();
  {
    const std::lock_guard<std::mutex> hold(FreeTypeLock());
    error = FT_New_Memory_Face(library, data, static_cast<FT_Long>(size), 0, &opened);
  }
  if (error == FT_Err_Unknown_File_Format) {
    ThrowYException("Invalid file contents. Unknown font file format.", 256);
  }
  if (error != 0) ThrowYException("Invalid file contents. Invalid font file format.", 256);
  if (ftFace != nullptr) {
    const std::lock_guard<std::mutex> hold(FreeTypeLock());
    FT_Done_Face(ftFace);
  }
  ftFace = opened;
  ReadFace(ftFace);
  // Line metrics belong to a size, so they stay zero until SetSize chooses one.
  ascender = descender = lineHeight = 0;
}

void YFontFace::SetSize(double h, double w) {
  // FreeType takes 26.6 fixed point: a width of 12.5 becomes 800. Computed once, since the retries
  // below shrink only the height.
  const int32_t width64 = Truncate(64 * w);
  for (;;) {
    FT_Error error;
    if (w < 0 || h < 0) {
      error = FT_Set_Pixel_Sizes(ftFace, static_cast<FT_UInt>(Truncate(-w)),
                                 static_cast<FT_UInt>(Truncate(-h)));
    } else {
      error = FT_Set_Char_Size(ftFace, width64, Truncate(64 * h), 0, 0);
    }
    // A size that FreeType accepts but that yields no positive line height counts as refused.
    if (error == 0 && ftFace->size->metrics.height > 0) break;
    h *= static_cast<double>(0.9f);
    // A refused 12 is retried at about 10.8, then 9.72, until the height is no longer above 1. A
    // negative height fails this test at once, so pixel heights get no retry.
    if (!(h > 1)) ThrowYException("Unable to accept required font size.");
  }
  const FT_Size_Metrics& metrics = ftFace->size->metrics;
  ascender = static_cast<int32_t>(metrics.ascender / 64);
  const int32_t d = static_cast<int32_t>(metrics.descender / 64);
  descender = -d;
  // The metrics are 26.6 too. An ascender of 900, a descender of -200 and a height of 1000 give
  // 14, -3 and 15; the line height is then 14 + 3 = 17, so ascender and descender always fit.
  lineHeight = std::max(ascender - d, static_cast<int32_t>(metrics.height / 64));
  height = h;
  width = w;
}

const YGlyph* YFontFace::GetGlyph(uint16_t code) {
  // Covers the whole lookup, because loading writes both the cache and the face's single glyph
  // slot.
  YLock hold(&lock, true, true);
  if (code < 256) {
    YGlyph& glyph = glyphs[code];
    if (!glyph.loaded) LoadGlyph(code, glyph);
    return &glyph;
  }
  if (YGlyph* found = glyphMap.Find(code)) return found;
  auto glyph = std::make_unique<YGlyph>();
  LoadGlyph(code, *glyph);
  glyphMap.Insert(code, glyph.get());
  // Ownership is given up only after Insert, so a throw while loading or inserting frees the
  // glyph.
  return glyph.release();
}

void YFontFace::LoadGlyph(uint16_t code, YGlyph& glyph) {
  // Set before anything can fail: a code without a glyph, or one FreeType cannot load, stays
  // cached as an empty glyph and is not tried again.
  glyph.loaded = true;
  glyph.index = FT_Get_Char_Index(ftFace, code);
  if (glyph.index == 0) return;
  if (FT_Load_Glyph(ftFace, glyph.index, kLoadFlags) != 0) return;
  const FT_GlyphSlot slot = ftFace->glyph;
  // The slot is overwritten by the next FT_Load_Glyph on this face, so the pixels must be copied
  // out now.
  glyph.mask = CopyCoverage(slot->bitmap);
  glyph.advanceX = static_cast<int32_t>(slot->advance.x);
  glyph.advanceY = static_cast<int32_t>(slot->advance.y / 64);
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
}
