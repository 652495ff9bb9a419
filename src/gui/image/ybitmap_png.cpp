// PNG reading and writing through libpng, JPEG reading through libjpeg-turbo. Both libraries
// report errors by a long jump, so every frame between the jump target and the library holds
// only plain values: whatever needs a destructor is made before or after those frames, and a
// stream error inside a callback is turned into the library's own error there.
// jpeglib.h uses size_t and FILE without including their headers.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/yexception.h"
#include "core/yformatter.h"
#include "core/ystring.h"
#include "gui/image/ybitmap.h"
#include "io/ystream.h"

namespace {

// ---- PNG ----

[[noreturn]] void ThrowPng(const char* message) {
  ThrowYException(YString::ConstructFromAscii(message));
}

// libpng expects exactly the length it asked for, so a short read counts as a failure. png_error
// does not return: it jumps to the setjmp of PngReadHeader or PngReadImage. It is called after the
// catch block has ended, because jumping out of a handler would skip the release of the caught
// exception.
void PngReadData(png_structp png, png_bytep data, size_t length) {
  auto* stream = static_cast<YStream*>(png_get_io_ptr(png));
  bool ok = false;
  try {
    ok = stream->Read(data, static_cast<int64_t>(length)) == static_cast<int64_t>(length);
  } catch (...) {
    ok = false;  // the stream's own error is dropped: libpng cannot carry it
  }
  if (!ok) png_error(png, "read error");
}

// Follows the same pattern as PngReadData, with the jump landing in PngWriteImage.
void PngWriteData(png_structp png, png_bytep data, size_t length) {
  auto* stream = static_cast<YStream*>(png_get_io_ptr(png));
  bool ok = true;
  try {
    stream->Write(data, static_cast<int64_t>(length));
  } catch (...) {
    ok = false;
  }
  if (!ok) png_error(png, "write error");
}

void PngFlushData(png_structp png) {
  auto* stream = static_cast<YStream*>(png_get_io_ptr(png));
  bool ok = true;
  try {
    stream->Flush();
  } catch (...) {
    ok = false;
  }
  if (!ok) png_error(png, "flush error");
}

// Depth and colour type are those stored in the file, before the conversions, and ReadPng picks
// the bitmap's form by them. The palette and alpha pointers refer to libpng's own memory and last
// only as long as the PngReader.
struct PngInfo {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int depth = 0;
  int colorType = 0;
  png_colorp palette = nullptr;
  int paletteCount = 0;
  png_bytep alphas = nullptr;
  int alphaCount = 0;
};

// Reads the header and asks for the conversions: 8-bit samples, one byte per grey or index
// pixel, and four bytes blue, green, red, alpha for everything else.
bool PngReadHeader(png_structp png, png_infop info, YStream* stream, PngInfo& out) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_read_fn(png, stream, &PngReadData);
  png_read_info(png, info);
  png_get_IHDR(png, info, &out.width, &out.height, &out.depth, &out.colorType, nullptr, nullptr,
               nullptr);
  if (out.depth == 16) png_set_scale_16(png);
  if (out.colorType == PNG_COLOR_TYPE_GRAY && out.depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (out.colorType == PNG_COLOR_TYPE_PALETTE && out.depth < 8) png_set_packing(png);
  // Grey with alpha comes as two bytes a pixel; widened to colour it takes the true-colour
  // path like any other image with alpha.
  if (out.colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // Only plain RGB lacks a fourth byte; grey with alpha and RGBA bring their own. The filler makes
  // such pixels opaque and gives the four bytes that a bitmap pixel takes.
  if (out.colorType == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  if (out.colorType != PNG_COLOR_TYPE_GRAY && out.colorType != PNG_COLOR_TYPE_PALETTE) {
    png_set_bgr(png);
  }
  // Must be requested before png_read_update_info settles the row layout. png_read_image then runs
  // all passes of an interlaced file.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (out.colorType == PNG_COLOR_TYPE_PALETTE) {
    if (png_get_PLTE(png, info, &out.palette, &out.paletteCount) == 0) out.paletteCount = 0;
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
      png_get_tRNS(png, info, &out.alphas, &out.alphaCount, nullptr);
    }
  }
  return true;
}

bool PngReadImage(png_structp png, png_infop info, png_bytepp rows) {
  // The jump target is set again because the one from PngReadHeader belongs to a frame that has
  // already returned.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_read_image(png, rows);
  // Reads the rest of the file after the pixels, so damage there can still make the whole read
  // fail.
  png_read_end(png, info);
  return true;
}

// The read structures, destroyed however reading ends.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Lives in ReadPng's frame, which no jump crosses, so it runs on normal return and when ThrowPng
  // unwinds. The info pointer is passed only once it has been created.
  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

bool PngWriteImage(png_structp png, png_infop info, YStream* stream, const YBitmap& bitmap,
                   png_colorp palette, png_bytep alphas, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, stream, &PngWriteData, &PngFlushData);
  png_set_compression_level(png, 9);
  const bool indexed = bitmap.IsPalette();
  png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.GetWidth()),
               static_cast<png_uint_32>(bitmap.GetHeight()), 8,
               indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (indexed) {
    png_set_PLTE(png, info, palette, 256);
    // A null alphas means that each palette entry is opaque and the transparency chunk is left
    // out.
    if (alphas != nullptr) png_set_tRNS(png, info, alphas, 256, nullptr);
  }
  png_write_info(png, info);
  // Bitmap rows are stored blue first and PNG wants red first, so libpng swaps them while writing.
  // Palette colours were already put in order by WritePng.
  if (!indexed) png_set_bgr(png);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

// ---- JPEG ----

struct JpegErrorManager {
  // Must stay the first member: JpegErrorExit casts the library's pointer to it back to the whole
  // structure. The same holds for mgr in JpegSource.
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// The source manager: the library's fields, then the stream, the buffer and the flag that
// tells an empty input from one that ends early.
struct JpegSource {
  jpeg_source_mgr mgr;
  YStream* stream;
  JOCTET* buffer;
  boolean startOfFile;
};

constexpr int kJpegBufferSize = 4096;

// libjpeg requires that this does not return. The error code and its parameters stay in the
// manager, from which ReadJpeg formats the message after the jump.
void JpegErrorExit(j_common_ptr info) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
  std::longjmp(manager->jump, 1);
}

void JpegInitSource(j_decompress_ptr info) {
  reinterpret_cast<JpegSource*>(info->src)->startOfFile = TRUE;
}

boolean JpegFillInputBuffer(j_decompress_ptr info) {
  auto* source = reinterpret_cast<JpegSource*>(info->src);
  int64_t got = 0;
  bool failed = false;
  try {
    got = source->stream->Read(source->buffer, kJpegBufferSize);
  } catch (...) {
    failed = true;
  }
  if (failed) ERREXIT(info, JERR_FILE_READ);
  if (got < 1) {
    // No bytes at the very start is an error, but an end later on is only a warning. The two bytes
    // FF D9, an end-of-image marker, are then supplied so that a truncated file still decodes to a
    // finish.
    if (source->startOfFile) ERREXIT(info, JERR_INPUT_EMPTY);
    WARNMS(info, JWRN_JPEG_EOF);
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    got = 2;
  }
  source->mgr.next_input_byte = source->buffer;
  source->mgr.bytes_in_buffer = static_cast<size_t>(got);
  source->startOfFile = FALSE;
  return TRUE;
}

void JpegSkipInputData(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  auto* source = reinterpret_cast<JpegSource*>(info->src);
  // Skipping 5000 bytes with 4096 buffered uses up the buffer, refills it and advances 904 more.
  // The loop ends even past the end of the stream, since each refill delivers at least the two
  // marker bytes.
  while (count > static_cast<long>(source->mgr.bytes_in_buffer)) {
    count -= static_cast<long>(source->mgr.bytes_in_buffer);
    JpegFillInputBuffer(info);
  }
  source->mgr.next_input_byte += count;
  source->mgr.bytes_in_buffer -= static_cast<size_t>(count);
}

boolean JpegResyncToRestart(j_decompress_ptr info, int desired) {
  return jpeg_resync_to_restart(info, desired);
}

// Nothing to release: the source and its buffer belong to the decompressor's memory pool. Bytes
// buffered beyond the image are not given back to the stream.
void JpegTermSource(j_decompress_ptr) {}

// Multiplies two 8-bit values as fractions of 255, rounded.
inline int MulDiv255(int a, int b) {
  // Replaces a division by 255: 100 and 201 give t = 20228, and (79 + 20228) >> 8 is 79, where
  // 20100 / 255 is 78.8.
  const int t = a * b + 128;
  return ((t >> 8) + t) >> 8;
}

// Everything between the jump target and the library: plain values only. Sizing the bitmap
// may throw; the caller destroys the decompressor then.
bool DecodeJpeg(jpeg_decompress_struct& info, JpegErrorManager& errors, YStream* stream,
                YBitmap& bitmap) {
  // Takes over the jump target from ReadJpeg, so errors from here on come back as false. Only the
  // return runs after a jump, so no local changed since setjmp is read. Once this function has
  // returned the target is stale, and only destroying the decompressor may follow.
  if (setjmp(errors.jump) != 0) return false;
  auto* source = static_cast<JpegSource*>((*info.mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, sizeof(JpegSource)));
  source->buffer = static_cast<JOCTET*>((*info.mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, kJpegBufferSize));
  source->stream = stream;
  source->startOfFile = TRUE;
  source->mgr.init_source = &JpegInitSource;
  source->mgr.fill_input_buffer = &JpegFillInputBuffer;
  source->mgr.skip_input_data = &JpegSkipInputData;
  source->mgr.resync_to_restart = &JpegResyncToRestart;
  source->mgr.term_source = &JpegTermSource;
  source->mgr.next_input_byte = nullptr;
  // An empty buffer makes the library call JpegFillInputBuffer for its first byte.
  source->mgr.bytes_in_buffer = 0;
  info.src = &source->mgr;

  jpeg_read_header(&info, TRUE);
  // Every row holds three samples a pixel: colour and grey files are converted by the
  // library, CMYK files come as four samples and are converted below.
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&info);
  const int32_t width = static_cast<int32_t>(info.output_width);
  const int32_t height = static_cast<int32_t>(info.output_height);
  // A size beyond the pixel limit throws std::bad_alloc here. No library frame lies between this
  // call and ReadJpeg, so the exception can pass through.
  bitmap.SetSize({width, height});
  // SetSize leaves the bitmap empty for a non-positive size, and without this test the rows below
  // would be written through a null pointer.
  if (bitmap.GetWidth() != width || bitmap.GetHeight() != height) ERREXIT(&info, JERR_EMPTY_IMAGE);
  const int components = info.output_components;
  JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                             info.output_width * components, 1);
  // Adobe's CMYK files store the inks inverted.
  const bool inverted = cmyk && info.saw_Adobe_marker;
  while (info.output_scanline < info.output_height) {
    const int32_t y = static_cast<int32_t>(info.output_scanline);
    // The break keeps the loop from spinning should a call deliver no row.
    if (jpeg_read_scanlines(&info, row, 1) != 1) break;
    uint32_t* out = bitmap.GetRow(y);
    const JSAMPLE* in = row[0];
    for (int32_t x = 0; x < width; ++x) {
      uint32_t r, g, b;
      if (cmyk) {
        int c = in[4 * x], m = in[4 * x + 1], ye = in[4 * x + 2], k = in[4 * x + 3];
        // A stored 255 means no ink in such files, so four bytes of 255 become 0 and give white.
        if (inverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
        const int nk = 255 - k;
        // Black sets the ceiling and each ink takes its share from it: c = 51 and k = 55 give nk =
        // 200, the share 40 and red 160.
        r = static_cast<uint32_t>(nk - MulDiv255(c, nk));
        g = static_cast<uint32_t>(nk - MulDiv255(m, nk));
        b = static_cast<uint32_t>(nk - MulDiv255(ye, nk));
      } else {
        r = in[3 * x];
        g = in[3 * x + 1];
        b = in[3 * x + 2];
      }
      out[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

void YBitmap::ReadPng(YStream& stream) {
  Free();
  PngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (reader.png == nullptr) ThrowPng("Could not initialize libpng.");
  reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) ThrowPng("Could not initialize libpng info structure.");

  PngInfo header;
  if (!PngReadHeader(reader.png, reader.info, &stream, header)) {
    ThrowPng("Error loading a PNG file.");
  }
  const int64_t count = static_cast<int64_t>(header.width) * header.height;
  // The same limit as CheckedCount, tested first so that an oversized file raises YException
  // instead of std::bad_alloc. With both sides at least 1 and the product in range, the casts to
  // int32 below cannot overflow.
  if (header.width == 0 || header.height == 0 || count > INT32_MAX / 4) {
    ThrowPng("Error loading a PNG file.");
  }
  const YSize size{static_cast<int32_t>(header.width), static_cast<int32_t>(header.height)};
  // Kept in this frame because a jump out of PngReadImage would skip the vector's destructor
  // there.
  std::vector<png_bytep> rows(header.height);
  if (header.colorType != PNG_COLOR_TYPE_GRAY && header.colorType != PNG_COLOR_TYPE_PALETTE) {
    SetSize(size);
    // libpng decodes straight into the bitmap, so SetSize must come first and the rows need
    // exactly four bytes a pixel.
    for (int32_t y = 0; y < size.height; ++y) rows[y] = reinterpret_cast<png_bytep>(GetRow(y));
  } else {
    uint32_t entries[256];
    // Indexes beyond the file's palette show as opaque white.
    std::fill_n(entries, 256, 0xFFFFFFFFu);
    if (header.colorType == PNG_COLOR_TYPE_GRAY) {
      // The grey sample itself serves as the index: 128 selects 0xFF808080.
      for (uint32_t i = 0; i < 256; ++i) entries[i] = 0xFF000000u | i << 16 | i << 8 | i;
    } else {
      if (header.paletteCount > 256) ThrowPng("Error loading PNG palette.");
      for (int k = 0; k < header.paletteCount; ++k) {
        const png_color& c = header.palette[k];
        entries[k] = 0xFF000000u | uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
      }
      // The file may list fewer alphas than colours; the remaining entries keep alpha 255.
      for (int k = 0; k < header.alphaCount && k < 256; ++k) {
        entries[k] = (entries[k] & 0x00FFFFFFu) | uint32_t{header.alphas[k]} << 24;
      }
    }
    SetSizePalette(size);
    std::memcpy(GetPalette(), entries, sizeof entries);
    for (int32_t y = 0; y < size.height; ++y) {
      rows[y] = GetIndexes() + static_cast<int64_t>(y) * size.width;
    }
  }
  if (!PngReadImage(reader.png, reader.info, rows.data())) ThrowPng("Error loading a PNG file.");
}

void YBitmap::WritePng(YStream& stream) const {
  if (width_ < 1 || height_ < 1) ThrowPng("Empty image cannot be saved to PNG.");
  PngWriter writer;
  writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (writer.png == nullptr) ThrowPng("Could not initialize libpng.");
  writer.info = png_create_info_struct(writer.png);
  if (writer.info == nullptr) ThrowPng("Could not initialize libpng info structure.");

  png_color palette[256];
  png_byte alphas[256];
  bool translucent = false;
  std::vector<png_bytep> rows(height_);
  if (palette_) {
    const uint32_t* entries = GetPalette();
    for (int i = 0; i < 256; ++i) {
      palette[i] = {static_cast<png_byte>(entries[i] >> 16), static_cast<png_byte>(entries[i] >> 8),
                    static_cast<png_byte>(entries[i])};
      alphas[i] = static_cast<png_byte>(entries[i] >> 24);
      // One entry below 255 is enough for the whole alpha table to be written.
      if (alphas[i] != 255) translucent = true;
    }
    // libpng writes from the row pointers only; the indexes are not changed.
    auto* indexes = const_cast<uint8_t*>(GetIndexes());
    for (int32_t y = 0; y < height_; ++y) rows[y] = indexes + static_cast<int64_t>(y) * width_;
  } else {
    for (int32_t y = 0; y < height_; ++y) {
      rows[y] = reinterpret_cast<png_bytep>(const_cast<uint32_t*>(GetRow(y)));
    }
  }
  if (!PngWriteImage(writer.png, writer.info, &stream, *this, palette,
                     translucent ? alphas : nullptr, rows.data())) {
    ThrowPng("Error loading a PNG file.");
  }
}

void YBitmap::ReadJpeg(YStream& stream) {
  jpeg_decompress_struct info;
  JpegErrorManager errors;
  info.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = &JpegErrorExit;
  // Covers jpeg_create_decompress alone, since DecodeJpeg sets its own target in the same buffer.
  if (setjmp(errors.jump) != 0) {
    // Only creating the decompressor can fail here.
    ThrowYException("Error loading JPEG file - could not create the decoder");
  }
  jpeg_create_decompress(&info);
  bool ok = false;
  try {
    ok = DecodeJpeg(info, errors, &stream, *this);
  } catch (...) {
    // Frees the decompressor with its pools, including the source and row buffers, before the
    // exception, such as one from SetSize, goes on to the caller.
    jpeg_destroy_decompress(&info);
    throw;
  }
  char message[JMSG_LENGTH_MAX] = {0};
  // Formatted into a local array, so the text outlives the decompressor destroyed next.
  if (!ok) (*errors.mgr.format_message)(reinterpret_cast<j_common_ptr>(&info), message);
  jpeg_destroy_decompress(&info);
  if (!ok) {
    throw YException(YString(), YFormatter("Error loading JPEG file - {0}").Arg(YString::ConstructFromAscii(message)),
                     0);
  }
}
