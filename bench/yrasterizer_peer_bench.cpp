// The software drawer's flat primitives beside pixman doing the same work in the same process:
// solid and half-transparent fills of a rectangle, and opaque and alpha blits of a bitmap, at
// the size of a large editor (1200 x 1200) and of a control (64 x 64). The ratio counter is
// our CPU time over pixman's.
#include <benchmark/benchmark.h>

#include <vector>

#include "gui/raster/ydrawertoybitmap.h"
#include "peer_compare.h"

#ifdef OMBRIVOX_BENCH_PIXMAN
#include <pixman.h>

namespace {

// Runs each drawing operation on our bitmap and on a pixman image of the same size, passing both
// as lambdas to CompareWithPeer. All benchmarks draw into one set of surfaces that is built on
// first use and not reset afterwards, so each starts on the pixels the previous one left. Our side
// takes straight alpha and pixman premultiplied alpha, so colours and source pixels are converted
// before anything is timed.
constexpr int32_t kCanvas = 1200;

// The drawer holds the address of target, so target must stay declared before it and the object
// must not be copied or moved.
struct Surfaces {
  Surfaces() : target({kCanvas, kCanvas}), source({kCanvas, kCanvas}), drawer(&target) {
    peerTarget.assign(static_cast<size_t>(kCanvas) * kCanvas, 0xFF808080u);
    peerSource.resize(peerTarget.size());
    for (int32_t i = 0; i < kCanvas * kCanvas; ++i) {
      // Straight alpha for us, premultiplied for pixman: the same picture.
      const uint32_t a = (i * 7) & 255, r = (i * 3) & 255, g = (i >> 4) & 255, b = (i >> 9) & 255;
      // For i = 20 the pixel is a 140, r 60, g 1, b 0: 0x8C3C0100 here and 0x8C210100 for pixman,
      // since (60 * 140 + 127) / 255 is 33.
      source.GetPixels()[i] = a << 24 | r << 16 | g << 8 | b;
      const auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
      peerSource[i] = a << 24 | pre(r) << 16 | pre(g) << 8 | pre(b);
    }
    opaque.SetSize({kCanvas, kCanvas});
    // With alpha forced to 255 the straight and premultiplied forms are equal, so pixman can take
    // these pixels unconverted below.
    for (int32_t i = 0; i < kCanvas * kCanvas; ++i) opaque.GetPixels()[i] = source.GetPixels()[i] | 0xFF000000u;
    target.Fill(0xFF808080u);
    // pixman draws straight into the vector's memory and does not copy it, so the vector must not
    // be resized while the image exists. The stride is in bytes, 4800 a row.
    peerTargetImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, kCanvas, kCanvas, peerTarget.data(), kCanvas * 4);
    peerSourceImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, kCanvas, kCanvas, peerSource.data(), kCanvas * 4);
    peerOpaque.resize(peerTarget.size());
    for (int32_t i = 0; i < kCanvas * kCanvas; ++i) peerOpaque[i] = opaque.GetPixels()[i];
    peerOpaqueImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, kCanvas, kCanvas, peerOpaque.data(), kCanvas * 4);
  }
  // The images are released here, before the vectors they point into are destroyed as members.
  ~Surfaces() {
    pixman_image_unref(peerTargetImage);
    pixman_image_unref(peerSourceImage);
    pixman_image_unref(peerOpaqueImage);
  }
  YBitmap target, source, opaque;
  YDrawerToYBitmap drawer;
  std::vector<uint32_t> peerTarget, peerSource, peerOpaque;
  pixman_image_t* peerTargetImage;
  pixman_image_t* peerSourceImage;
  pixman_image_t* peerOpaqueImage;
};

Surfaces& Shared() {
  static Surfaces surfaces;
  return surfaces;
}

pixman_color_t PeerColor(uint32_t argb) {
  // pixman's colours are premultiplied 16-bit channels.
  const uint32_t a = argb >> 24;
  // Premultiplies in 8 bits, then widens: 257 maps 255 to 65535. For 0x80336699 red is (51 * 128 +
  // 127) / 255 = 26, stored as 6682, and alpha is 32896.
  const auto channel = [a](uint32_t c) { return static_cast<uint16_t>(((c * a + 127) / 255) * 257); };
  return {channel((argb >> 16) & 255), channel((argb >> 8) & 255), channel(argb & 255), static_cast<uint16_t>(a * 257)};
}

// The operator applies to pixman alone; our side blends in both cases, which for an opaque colour
// gives the same result as replacing.
void Fill(benchmark::State& state, uint32_t colour, pixman_op_t op) {
  Surfaces& s = Shared();
  const int32_t n = static_cast<int32_t>(state.range(0));
  const pixman_color_t peerColour = PeerColor(colour);
  // pixman takes a width and height, while our rectangles name their last pixel, hence n - 1 on
  // the other side.
  const pixman_rectangle16_t rect{0, 0, static_cast<uint16_t>(n), static_cast<uint16_t>(n)};
  benchutil::CompareWithPeer(
      state, 1.0,
      [&] { s.drawer.FillRectangle({0, 0, n - 1, n - 1}, colour, static_cast<int32_t>(YBlendMode::AlphaBlend)); },
      [&] { pixman_image_fill_rectangles(op, s.peerTargetImage, &peerColour, 1, &rect); });
  state.SetItemsProcessed(state.iterations() * n * n);
}

void SolidFill(benchmark::State& state) { Fill(state, 0xFF336699u, PIXMAN_OP_SRC); }
void AlphaBlendFill(benchmark::State& state) { Fill(state, 0x80336699u, PIXMAN_OP_OVER); }

void OpaqueBlit(benchmark::State& state) {
  Surfaces& s = Shared();
  const int32_t n = static_cast<int32_t>(state.range(0));
  benchutil::CompareWithPeer(
      state, 1.0,
      [&] { s.drawer.BitBlt({0, 0, n - 1, n - 1}, &s.opaque, {0, 0}, 255, static_cast<int32_t>(YBlendMode::Copy)); },
      [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, s.peerOpaqueImage, nullptr, s.peerTargetImage, 0, 0, 0, 0, 0, 0, n, n);
      });
  state.SetItemsProcessed(state.iterations() * n * n);
}

void AlphaBlit(benchmark::State& state) {
  Surfaces& s = Shared();
  const int32_t n = static_cast<int32_t>(state.range(0));
  benchutil::CompareWithPeer(
      state, 1.0,
      [&] { s.drawer.BitBlt({0, 0, n - 1, n - 1}, &s.source, {0, 0}, 255, static_cast<int32_t>(YBlendMode::AlphaBlend)); },
      [&] {
        // OVER expects a premultiplied source, so this reads peerSource while our side reads the
        // straight pixels.
        pixman_image_composite32(PIXMAN_OP_OVER, s.peerSourceImage, nullptr, s.peerTargetImage, 0, 0, 0, 0, 0, 0, n, n);
      });
  state.SetItemsProcessed(state.iterations() * n * n);
}

}  // namespace

BENCHMARK(SolidFill)->Name("YDrawerToYBitmap/SolidFill_vs_pixman")->Arg(64)->Arg(1200);
BENCHMARK(AlphaBlendFill)->Name("YDrawerToYBitmap/AlphaBlendFill_vs_pixman")->Arg(64)->Arg(1200);
BENCHMARK(OpaqueBlit)->Name("YDrawerToYBitmap/OpaqueBlit_vs_pixman")->Arg(64)->Arg(1200);
BENCHMARK(AlphaBlit)->Name("YDrawerToYBitmap/AlphaBlit_vs_pixman")->Arg(64)->Arg(1200);
#endif
