// The software drawer's anti-aliased shapes and its rotated blit beside cairo drawing the same
// shapes in the same process: filled circles, rounded rectangles and a 64-point polygon 20 to
// 400 pixels across, and a 512 x 512 bitmap turned by 30 degrees. Both draw half-transparent
// colours (or the bitmap) over an opaque grey surface with source-over blending; the ratio
// counter is our CPU time over cairo's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "gui/raster/ydrawertoybitmap.h"
#include "peer_compare.h"

#ifdef OMBRIVOX_BENCH_CAIRO
#include <cairo.h>

namespace {

// Draws each shape with our drawer and with cairo at matching pixel positions, through a Compare
// wrapper that adds cairo's flush to the timed work. The surfaces and the cairo context are shared
// by all benchmarks and not cleared between runs, so every shape lands on what was drawn before.
// Each cairo lambda must therefore leave the context as the next one expects it: with an empty
// path, no clip and no transform.
constexpr int32_t kCanvas = 512;
constexpr uint32_t kColour = 0xC0336699u;
constexpr int32_t kAlphaBlend = static_cast<int32_t>(YBlendMode::AlphaBlend);

struct Surfaces {
  Surfaces() : target({kCanvas, kCanvas}), image({kCanvas, kCanvas}), drawer(&target) {
    target.Fill(0xFF808080u);
    peerTarget = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kCanvas, kCanvas);
    peerImage = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kCanvas, kCanvas);
    uint32_t* peerPixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(peerImage));
    // cairo chooses the row length itself, so rows are stepped by its stride, converted from bytes
    // to pixels.
    const int32_t stride = cairo_image_surface_get_stride(peerImage) / 4;
    for (int32_t y = 0; y < kCanvas; ++y)
      for (int32_t x = 0; x < kCanvas; ++x) {
        // Opaque checks, so that the straight and the premultiplied form are one picture.
        const uint32_t c = ((x / 16 + y / 16) & 1) ? 0xFFE0E0E0u : 0xFF3050A0u;
        // Squares of 16 pixels: (16, 0) gives an odd sum and the light colour, (16, 16) an even
        // one and the dark.
        image.PixelAt(x, y) = c;
        peerPixels[y * stride + x] = c;
      }
    // cairo must be told that its pixels were written directly, or it may go on using what it knew
    // of the surface before.
    cairo_surface_mark_dirty(peerImage);
    cr = cairo_create(peerTarget);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_paint(cr);
  }
  ~Surfaces() {
    cairo_destroy(cr);
    cairo_surface_destroy(peerTarget);
    cairo_surface_destroy(peerImage);
  }
  // The channels of kColour as fractions. cairo takes them straight and premultiplies them itself.
  void PeerColour() {
    cairo_set_source_rgba(cr, 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 0xC0 / 255.0);
  }
  YBitmap target, image;
  YDrawerToYBitmap drawer;
  cairo_surface_t* peerTarget;
  cairo_surface_t* peerImage;
  cairo_t* cr;
};

Surfaces& Shared() {
  static Surfaces surfaces;
  return surfaces;
}

constexpr double kCentre = 255.0;

// The flush sits inside the timed lambda so that any drawing cairo has put off is counted. Items
// are the n by n square around the shape, not the pixels it covers.
template <typename Ours, typename Peer>
void Compare(benchmark::State& state, Ours ours, Peer peer) {
  Surfaces& s = Shared();
  benchutil::CompareWithPeer(state, 1.0, ours, [&] {
    peer();
    cairo_surface_flush(s.peerTarget);
  });
  const double n = static_cast<double>(state.range(0));
  state.SetItemsProcessed(static_cast<int64_t>(static_cast<double>(state.iterations()) * n * n));
}

void FilledCircle(benchmark::State& state) {
  Surfaces& s = Shared();
  // The argument is a diameter: 20 gives r = 10.
  const int32_t r = static_cast<int32_t>(state.range(0)) / 2;
  Compare(
      state,
      [&] {
        s.drawer.FillCircle({255, 255}, r, kColour, kAlphaBlend);
      },
      [&] {
        s.PeerColour();
        // Pixel 255 has its centre at 255.5 in cairo's coordinates. With r = 10 the circle reaches
        // from 245 to 266, which is pixels 245 to 265. The fill then clears the path for the next
        // run.
        cairo_arc(s.cr, kCentre + 0.5, kCentre + 0.5, r + 0.5, 0, 2 * M_PI);
        cairo_fill(s.cr);
      });
}

void FilledRoundRectangle(benchmark::State& state) {
  Surfaces& s = Shared();
  const int32_t n = static_cast<int32_t>(state.range(0));
  const int32_t r = n / 5;
  const int32_t left = 255 - n / 2, top = 255 - n / 2;
  Compare(
      state,
      [&] {
        s.drawer.FillRoundRectangle({left, top, left + n - 1, top + n - 1}, r, kColour,
                                    kAlphaBlend);
      },
      [&] {
        s.PeerColour();
        // Here x1 and y1 are the outer edges, one past our last pixel: for n = 20 ours ends at 264
        // and cairo's at 265.
        const double x0 = left, y0 = top, x1 = left + n, y1 = top + n, q = r + 0.5;
        cairo_new_sub_path(s.cr);
        // cairo joins each arc to the end of the one before with a straight line, which makes
        // three of the sides; closing the path adds the top one.
        cairo_arc(s.cr, x1 - q, y0 + q, q, -M_PI / 2, 0);
        cairo_arc(s.cr, x1 - q, y1 - q, q, 0, M_PI / 2);
        cairo_arc(s.cr, x0 + q, y1 - q, q, M_PI / 2, M_PI);
        cairo_arc(s.cr, x0 + q, y0 + q, q, M_PI, 1.5 * M_PI);
        cairo_close_path(s.cr);
        cairo_fill(s.cr);
      });
}

void Polygon64(benchmark::State& state) {
  Surfaces& s = Shared();
  const double radius = static_cast<double>(state.range(0)) / 2;
  YPointArray points;
  for (int32_t k = 0; k < 64; ++k) {
    // A wavy outline, so that no two sides are alike.
    const double a = 2 * M_PI * k / 64, w = radius * (k % 2 ? 0.8 : 1.0);
    // Rounded once, outside the timed code, so that both sides get identical corners. At radius 10
    // the even points lie 10 from the centre and the odd ones 8, giving a concave outline.
    points.Add(YPoint{static_cast<int32_t>(std::lround(kCentre + w * std::cos(a))),
                      static_cast<int32_t>(std::lround(kCentre + w * std::sin(a)))});
  }
  Compare(
      state,
      [&] {
        s.drawer.FillPolygon(points, kColour, kAlphaBlend, YPoint{0, 0});
      },
      [&] {
        s.PeerColour();
        cairo_move_to(s.cr, points[0].x + 0.5, points[0].y + 0.5);
        for (int32_t k = 1; k < 64; ++k) cairo_line_to(s.cr, points[k].x + 0.5, points[k].y + 0.5);
        cairo_close_path(s.cr);
        cairo_fill(s.cr);
      });
}

void RotatedBlit(benchmark::State& state) {
  Surfaces& s = Shared();
  const float angle = static_cast<float>(M_PI / 6);
  Compare(
      state,
      [&] {
        s.drawer.RotatedBlt({0, 0, kCanvas - 1, kCanvas - 1}, &s.image,
                            {0, 0, kCanvas - 1, kCanvas - 1}, angle, 255, kAlphaBlend);
      },
      [&] {
        // The picture turned about its centre, sampled bilinearly, over the same square.
        cairo_save(s.cr);
        // The clip is set before the rotation and so stays an upright square; it cuts off the
        // corners of the turned picture that reach beyond the canvas.
        cairo_rectangle(s.cr, 0, 0, kCanvas, kCanvas);
        cairo_clip(s.cr);
        // The transforms act on the picture in reverse order: its centre moves to the origin, it
        // turns, and it moves back.
        cairo_translate(s.cr, kCanvas / 2.0, kCanvas / 2.0);
        cairo_rotate(s.cr, -angle);
        cairo_translate(s.cr, -kCanvas / 2.0, -kCanvas / 2.0);
        cairo_set_source_surface(s.cr, s.peerImage, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(s.cr), CAIRO_FILTER_BILINEAR);
        cairo_rectangle(s.cr, 0, 0, kCanvas, kCanvas);
        cairo_fill(s.cr);
        // Drops the clip, the rotation and the image source, which would otherwise carry over into
        // later drawing.
        cairo_restore(s.cr);
      });
}

}  // namespace

BENCHMARK(FilledCircle)
    ->Name("YDrawerToYBitmap/FilledCircle_vs_cairo")
    ->Arg(20)
    ->Arg(100)
    ->Arg(400);
BENCHMARK(FilledRoundRectangle)
    ->Name("YDrawerToYBitmap/FilledRoundRectangle_vs_cairo")
    ->Arg(20)
    ->Arg(100)
    ->Arg(400);
BENCHMARK(Polygon64)->Name("YDrawerToYBitmap/Polygon64_vs_cairo")->Arg(20)->Arg(100)->Arg(400);
// The argument only sets the item count; the blit itself covers the whole of kCanvas, so the two
// must agree.
BENCHMARK(RotatedBlit)->Name("YDrawerToYBitmap/RotatedBlit30_vs_cairo")->Arg(512);
#endif
