/*
 * Splits a position into a shape index and the rounded hundredths of the next shape, then names
 * one shape or the blend of both.
 */
#include "gui/layout/ysignalshapevalue.h"

#include <cmath>

#include "core/yformatter.h"
#include "generator/yshapecatalogue.h"

YString YSignalShapeValue::FormatNumber(double value) const {
  constexpr int32_t kLast = shapecatalogue::kWaveCount - 1;
  // Outside the list (or not a number) the nearest end names it.
  const double p = value >= 0 ? (value <= kLast ? value : kLast) : 0;
  int32_t i = static_cast<int32_t>(p);
  int32_t c = static_cast<int32_t>(std::nearbyint((p - i) * 100));
  if (i == kLast) {
    i = kLast - 1;
    c = 100;
  }
  auto name = [](int32_t e) { return YString::ConstructFromAscii(shapecatalogue::GetShapeName(e)); };
  if (c <= 0) return name(i);
  // Rounding can reach 100: 2.996 gives i = 2 and c = 100, which names shape 3 alone.
  if (c >= 100) return name(i + 1);
  return YFormatter(YString("{0}% {1}, {2}% {3}"))
      .ArgInt(100 - c)
      .Arg(name(i))
      .ArgInt(c)
      .Arg(name(i + 1))
      .GetText();
}
