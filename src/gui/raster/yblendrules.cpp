/*
 * Applies one blend rule, picked by a run-time mode, to a single pixel using m's low byte.
 */
#include "gui/raster/yblendrules.h"

namespace yblend {
namespace {

template <int Mode>
struct SinglePixel {
  static void Run(uint32_t& px, uint32_t s, uint32_t m) { Blend<Mode>(px, s, m); }
};

}  // namespace

void BlendByMode(int32_t mode, uint32_t& px, uint32_t s, uint32_t m) {
  Dispatch<SinglePixel>(mode, px, s, m & 255);
}

}  // namespace yblend
