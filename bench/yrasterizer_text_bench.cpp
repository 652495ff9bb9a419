// The software drawer's text beside cairo showing the same strings in the same Open Sans face
// and pixel size, in the same process: 24 lines of a mixed sentence at 14 and 28 pixels, an
// opaque dark colour over an opaque light surface with source-over blending. Both sides lay
// the text out and blend the glyph coverage each time; both keep their glyphs cached after the
// first run. The ratio counter is our CPU time over cairo's.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "gui/image/yfont.h"
#include "gui/raster/ydrawertoybitmap.h"
#include "gui/image/font_test_util.h"
#include "peer_compare.h"

#ifdef OMBRIVOX_BENCH_CAIRO
#include <cairo.h>

namespace {

constexpr int32_t kLines = 24;
constexpr const char* kFontFile = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";
constexpr char kLine[] = "Filter cutoff 1.25 kHz, Q 0.707 - Morph: Vocoder (16 bands) Wet 42%";

void DrawText(benchmark::State& state) {
  const int32_t px = static_cast<int32_t>(state.range(0));
  // Wide enough for the whole line at either size, so that no glyph is clipped away.
  const int32_t width = px * 40;
  const int32_t height = kLines * px * 3 / 2;
  testutil::TestFonts fonts{kFontFile};
  YFontRequest request;
  request.family = "Open Sans";
  request.height = request.width = -px;
  YFont font;
  font.Set(request);
  YBitmap target({width, height});
  target.Fill(0xFFF0F0F0u);
  YDrawerToYBitmap drawer(&target);
  const YString text(kLine);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
  cairo_paint(cr);
  cairo_select_font_face(cr, "Open Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, px);
  cairo_set_source_rgb(cr, 0x20 / 255.0, 0x30 / 255.0, 0x40 / 255.0);
  const int32_t step = px * 3 / 2;

  benchutil::CompareWithPeer(
      state, 1.0,
      [&] {
        for (int32_t i = 0; i < kLines; ++i) {
          drawer.AlignedTextOut(&font, {4, i * step, width - 1, i * step + step - 1}, text, 0x10,
                                0xFF203040u, static_cast<int32_t>(YBlendMode::AlphaBlend));
        }
      },
      [&] {
        for (int32_t i = 0; i < kLines; ++i) {
          cairo_move_to(cr, 4, i * step + px);
          cairo_show_text(cr, kLine);
        }
        cairo_surface_flush(surface);
      });
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  font.Clear();
}

}  // namespace

BENCHMARK(DrawText)->Name("YDrawerToYBitmap/Text_vs_cairo")->Arg(14)->Arg(28);

#endif
