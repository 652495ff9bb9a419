#pragma once
// The per-pixel rules of the 26 blend modes, written once. Every primitive of the software
// rasterizer (fills, outlines, blits, patterns, masks) instantiates its pixel loop over one
// of these rules, so the mode is chosen once per call and never inside a loop.
//
// A rule combines a destination pixel with a source whose blue, green and red are the low
// 24 bits of s, under the effective alpha m: ((source alpha + 1) * global alpha or coverage)
// >> 8. Channels are straight (not premultiplied) bytes; weights divide by 256 with a shift,
// and the zero and full weights are exact because they are tested first.
#include <cstdint>
#include <utility>

#include "gui/image/ycolorhelpers.h"

namespace yblend {

enum : int {
  kNone = 0,
  kAlphaBlend = 1,
  kCombine = 2,
  kModulate = 3,
  kScreen = 4,
  kModulateScreen = 5,
  kScreenModulate = 6,
  kColor = 7,
  kColorWithSaturation = 8,
  kColorMulSaturation = 9,
  kCopyS = 10,
  kCopyV = 11,
  kCopy = 12,
  kOverlay = 13,
  kInvert = 14,
  kAdd = 15,
  kSubtract = 16,
  kAverage = 17,
  kMin = 18,
  kMax = 19,
  kLighten = 20,
  kDarken = 21,
  kDifference = 22,
  kIncContrast = 23,
  kDecContrast = 24,
  kLightenByContrast = 25,
  kDarkenByContrast = 26,
  kModeCount = 26
};

inline constexpr uint32_t EffectiveAlpha(uint32_t alpha, uint32_t weight) {
  return ((alpha + 1) * (weight & 255)) >> 8;
}

// The blue, green and red of r mixed into d by m (1 to 255); d's alpha stays. Two channels
// share each product: every lane stays below 65536, so the packed form is exact.
inline uint32_t MixPixel(uint32_t d, uint32_t r, uint32_t m) {
  if (m >= 255) return (d & 0xFF000000u) | (r & 0xFFFFFFu);
  const uint32_t w = 255 - m;
  const uint32_t rb = (((d & 0xFF00FFu) * w + (r & 0xFF00FFu) * m) >> 8) & 0xFF00FFu;
  const uint32_t g = (((d & 0xFF00u) * w + (r & 0xFF00u) * m) >> 8) & 0xFF00u;
  return (d & 0xFF000000u) | rb | g;
}

// The three channels of f(d, s) as a pixel word with alpha 0.
template <typename F>
inline uint32_t PerChannel(uint32_t d, uint32_t s, F f) {
  return f(d & 255, s & 255) | (f((d >> 8) & 255, (s >> 8) & 255) << 8) |
         (f((d >> 16) & 255, (s >> 16) & 255) << 16);
}

inline uint32_t Multiply(uint32_t d, uint32_t s) { return ((d + 1) * s) >> 8; }
inline uint32_t ScreenOf(uint32_t d, uint32_t s) { return 255 - (((256 - d) * (255 - s)) >> 8); }

inline uint32_t MaxChannel(uint32_t c) {
  const uint32_t b = c & 255, g = (c >> 8) & 255, r = (c >> 16) & 255;
  return b > g ? (b > r ? b : r) : (g > r ? g : r);
}

// Each channel scaled by newValue / value (the largest channel becomes newValue); a black
// pixel becomes the grey newValue.
inline uint32_t RescaleValue(uint32_t d, uint32_t value, uint32_t newValue) {
  if (value == 0) return (d & 0xFF000000u) | (newValue * 0x010101u);
  const auto scale = [&](uint32_t c) { return (c * newValue) / value; };
  return (d & 0xFF000000u) | scale(d & 255) | (scale((d >> 8) & 255) << 8) |
         (scale((d >> 16) & 255) << 16);
}

inline uint32_t HsvColor(uint8_t h, uint8_t s, uint8_t v) {
  uint32_t c = 0;
  HSVToRGB(&c, h, s, v);
  return c;
}

// The rule of one mode applied to the pixel px.
template <int Mode>
inline void Blend(uint32_t& px, uint32_t s, uint32_t m) {
  static_assert(Mode >= 1 && Mode <= kModeCount);
  const uint32_t d = px;
  if constexpr (Mode == kCopy) {
    px = (s & 0xFFFFFFu) | (m << 24);
  } else if constexpr (Mode == kOverlay || Mode == kAverage) {
    // A fully transparent pixel takes the colour outright, even at m = 0.
    if ((d >> 24) == 0) {
      px = (s & 0xFFFFFFu) | (m << 24);
      return;
    }
    if (m == 0) return;
    if constexpr (Mode == kOverlay) {
      const uint32_t a = (d >> 24) + m;
      px = (MixPixel(d, s, m) & 0xFFFFFFu) | ((a > 255 ? 255 : a) << 24);
    } else {
      px =
          MixPixel(d, PerChannel(d, s, [](uint32_t dc, uint32_t sc) { return (dc + sc) >> 1; }), m);
    }
  } else {
    if (m == 0) return;
    if constexpr (Mode == kAlphaBlend) {
      px = MixPixel(d, s, m);
    } else if constexpr (Mode == kCombine) {
      px = MixPixel(d,
                    PerChannel(d, s,
                               [](uint32_t dc, uint32_t sc) {
                                 return dc < 128 ? 2 * Multiply(dc, sc)
                                                 : 255 - (((255 - sc) * (512 - 2 * dc)) >> 8);
                               }),
                    m);
    } else if constexpr (Mode == kModulate) {
      px = MixPixel(d, PerChannel(d, s, Multiply), m);
    } else if constexpr (Mode == kScreen) {
      px = MixPixel(d, PerChannel(d, s, ScreenOf), m);
    } else if constexpr (Mode == kModulateScreen) {
      px =
          MixPixel(d,
                   PerChannel(d, s,
                              [](uint32_t dc, uint32_t sc) {
                                if (dc == 0) return Multiply(dc, sc);
                                if (dc == 255) return ScreenOf(dc, sc);
                                return (Multiply(dc, sc) * (255 - dc) + ScreenOf(dc, sc) * dc) >> 8;
                              }),
                   m);
    } else if constexpr (Mode == kScreenModulate) {
      px =
          MixPixel(d,
                   PerChannel(d, s,
                              [](uint32_t dc, uint32_t sc) {
                                if (dc == 0) return ScreenOf(dc, sc);
                                if (dc == 255) return Multiply(dc, sc);
                                return (Multiply(dc, sc) * dc + ScreenOf(dc, sc) * (255 - dc)) >> 8;
                              }),
                   m);
    } else if constexpr (Mode >= kColor && Mode <= kCopyV) {
      // The whole pixel is read before any of it is written: each result channel depends on
      // all three channels of both sides.
      uint8_t hs, ss, vs, hd, sd, vd;
      RGBToHSV(s, hs, ss, vs);
      RGBToHSV(d, hd, sd, vd);
      uint32_t r;
      if constexpr (Mode == kColor) {
        r = HsvColor(hs, sd, vd);
      } else if constexpr (Mode == kColorWithSaturation) {
        r = HsvColor(hs, ss, vd);
      } else if constexpr (Mode == kColorMulSaturation) {
        r = HsvColor(hs, static_cast<uint8_t>(((ss + 1u) * sd) >> 8), vd);
      } else if constexpr (Mode == kCopyS) {
        r = HsvColor(hd, ss, vd);
      } else {
        r = HsvColor(hd, sd, vs);
      }
      px = MixPixel(d, r, m);
    } else if constexpr (Mode == kInvert) {
      px = MixPixel(d, ~d, m);
    } else if constexpr (Mode == kAdd || Mode == kSubtract) {
      px = (d & 0xFF000000u) | PerChannel(d, s, [m](uint32_t dc, uint32_t sc) {
             const uint32_t t = ((sc + 1) * m) >> 8;
             if constexpr (Mode == kAdd) return dc + t < 255 ? dc + t : 255u;
             return dc >= t ? dc - t : 0u;
           });
    } else if constexpr (Mode == kMin) {
      px = MixPixel(d, PerChannel(d, s, [](uint32_t dc, uint32_t sc) { return dc < sc ? dc : sc; }),
                    m);
    } else if constexpr (Mode == kMax) {
      px = MixPixel(d, PerChannel(d, s, [](uint32_t dc, uint32_t sc) { return dc > sc ? dc : sc; }),
                    m);
    } else if constexpr (Mode == kLighten) {
      const uint32_t vd = MaxChannel(d);
      const uint32_t lifted = vd + (((MaxChannel(s) + 1) * m) >> 8);
      px = RescaleValue(d, vd, lifted > 255 ? 255 : lifted);
    } else if constexpr (Mode == kDarken) {
      const uint32_t vd = MaxChannel(d);
      const uint32_t drop = ((256 - MaxChannel(s)) * m) >> 8;
      px = RescaleValue(d, vd, vd >= drop ? vd - drop : 0);
    } else if constexpr (Mode == kDifference) {
      px = MixPixel(
          d, PerChannel(d, s, [](uint32_t dc, uint32_t sc) { return sc > dc ? sc - dc : 0u; }), m);
    } else if constexpr (Mode == kIncContrast) {
      px = MixPixel(d,
                    PerChannel(d, s,
                               [](uint32_t dc, uint32_t sc) {
                                 int32_t q = ((4335 - 16 * static_cast<int32_t>(sc)) *
                                              (static_cast<int32_t>(dc) - 127)) /
                                             255;
                                 q = q < -127 ? -127 : (q > 128 ? 128 : q);
                                 return static_cast<uint32_t>(q + 127);
                               }),
                    m);
    } else if constexpr (Mode == kDecContrast) {
      px = MixPixel(
          d,
          PerChannel(d, s,
                     [](uint32_t dc, uint32_t sc) {
                       return static_cast<uint32_t>(
                           ((static_cast<int32_t>(dc) - 127) * static_cast<int32_t>(sc)) / 255 +
                           127);
                     }),
          m);
    } else if constexpr (Mode == kLightenByContrast) {
      px = (d & 0xFF000000u) | PerChannel(d, s, [m](uint32_t dc, uint32_t sc) {
             const uint32_t a = (m * (sc + 1)) >> 8;
             if (a == 255) return 255u;
             const uint32_t q = (255 * dc) / (255 - a);
             return q < 255 ? q : 255u;
           });
    } else if constexpr (Mode == kDarkenByContrast) {
      px = (d & 0xFF000000u) | PerChannel(d, s, [m](uint32_t dc, uint32_t sc) {
             const int32_t b = static_cast<int32_t>((m * (256 - sc)) >> 8);
             if (b == 255) return 0u;
             const int32_t q = (255 * (static_cast<int32_t>(dc) - b)) / (255 - b);
             return static_cast<uint32_t>(q <= 0 ? 0 : (q >= 255 ? 255 : q));
           });
    }
  }
}

// Calls Routine<mode>::Run(args...) for a mode from 1 to 26; any other mode runs nothing.
template <template <int> class Routine, typename... Args>
inline void Dispatch(int32_t mode, Args&&... args) {
  [&]<int... I>(std::integer_sequence<int, I...>) {
    (void)((mode == I + 1 ? (Routine<I + 1>::Run(std::forward<Args>(args)...), true) : false) ||
           ...);
  }
  (std::make_integer_sequence<int, kModeCount>{});
}

// The rule of a mode chosen at run time, for tools and tests that blend single pixels.
void BlendByMode(int32_t mode, uint32_t& px, uint32_t s, uint32_t m);

}  // namespace yblend
