/*
 * Packs a bitmap's 32-bit pixels into RGBA bytes and hands them to libpng as a list of row
 * pointers. WritePngFile owns the file, the libpng structs and the buffers, while WriteImage makes
 * the calls that may jump, so the cleanup stays in the caller and runs after a failure too.
 */
#include "png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "gui/image/ybitmap.h"

namespace {

// libpng reports errors by a long jump back here, so this frame holds no object that a
// destructor would have to release.
bool WriteImage(png_structp png, png_infop info, FILE* file, png_bytep* rows, int32_t w,
                int32_t h) {
  // Has to come before the calls below: a libpng error in one of them lands here again with a
  // nonzero value.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool WritePngFile(const YBitmap& bitmap, const std::string& path, std::string& error) {
  if (bitmap.IsEmpty() || bitmap.IsPalette()) {
    error = "the scene drew no 32-bit image";
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // The rows are converted before libpng may jump out, so nothing needs unwinding there.
  const int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
  std::vector<png_byte> rows(static_cast<size_t>(w) * h * 4);
  for (int32_t i = 0; i < w * h; ++i) {
    // Alpha sits in the top byte, then red, green and blue: 0x80FF4020 becomes the bytes FF 40 20
    // 80.
    const uint32_t p = bitmap.GetPixels()[i];
    rows[4 * i] = static_cast<png_byte>(p >> 16);
    rows[4 * i + 1] = static_cast<png_byte>(p >> 8);
    rows[4 * i + 2] = static_cast<png_byte>(p);
    rows[4 * i + 3] = static_cast<png_byte>(p >> 24);
  }
  std::vector<png_bytep> pointers(h);
  for (int32_t y = 0; y < h; ++y) pointers[y] = rows.data() + static_cast<size_t>(y) * w * 4;
  // When png is null, info is null too, so the short circuit covers both failed creations.
  bool ok = info != nullptr && WriteImage(png, info, file, pointers.data(), w, h);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only at the close, so its failure counts as a failed write.
  if (std::fclose(file) != 0) ok = false;
  if (!ok) error = "libpng could not write " + path;
  return ok;
}
