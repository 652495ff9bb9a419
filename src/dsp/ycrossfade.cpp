#include "dsp/ycrossfade.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void GetCrossfadeGains(const uint32_t& curveType, double x, float& gainIn, float& gainOut) {
  constexpr double pi = std::numbers::pi;
  double in = 0;
  double out = 0;
  switch (curveType) {
    case 0:  // squared
      in = x * x;
      out = (1 - x) * (1 - x);
      break;
    case 1:  // linear
      in = x;
      out = 1 - x;
      break;
    case 2:  // constant power
      // Exactly 0 at the end, where the cosine of a rounded half pi is not: a path whose
      // gain is 0 is left out of the block.
      in = std::sin(x * pi / 2);
      out = x == 1 ? 0.0 : std::cos(x * pi / 2);
      break;
    // The next three move each gain over one half of the range.
    case 3:  // transition
      in = std::min(2 * x, 1.0);
      out = std::min(2 - 2 * x, 1.0);
      break;
    case 4:  // fade: quarter sines
      in = std::sin(std::min(pi * x, pi / 2));
      out = std::sin(std::min(pi - pi * x, pi / 2));
      break;
    case 5:  // fade smooth: raised-cosine half waves
      in = 0.5 + 0.5 * std::sin(std::min(2 * pi * x - pi / 2, pi / 2));
      out = 0.5 + 0.5 * std::sin(std::min(3 * pi / 2 - 2 * pi * x, pi / 2));
      break;
    // The cuts do the same over the outer quarters.
    case 6:  // cut
      in = std::sin(std::min(2 * pi * x, pi / 2));
      out = std::sin(std::min(2 * pi - 2 * pi * x, pi / 2));
      break;
    case 7:  // cut smooth
      in = 0.5 + 0.5 * std::sin(std::min(4 * pi * x - pi / 2, pi / 2));
      out = 0.5 + 0.5 * std::sin(std::min(7 * pi / 2 - 4 * pi * x, pi / 2));
      break;
    default:
      return;
  }
  gainIn = static_cast<float>(in);
  gainOut = static_cast<float>(out);
}
