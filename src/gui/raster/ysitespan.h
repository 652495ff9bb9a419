#pragma once
// Runs of full coverage inside the walks of filled shapes.
#include <cstdint>

namespace ysites {

// Hands the sites x0 to x1 of row y, all at full coverage, to the sink in order from the left:
// as one span when the sink paints spans, else site by site.
template <typename Sink>
inline void FullSpan(Sink& sink, int64_t x0, int64_t x1, int64_t y) {
  if (x0 > x1) return;
  if constexpr (requires { sink.Span(int32_t{}, int32_t{}, int32_t{}); }) {
    sink.Span(static_cast<int32_t>(x0), static_cast<int32_t>(x1), static_cast<int32_t>(y));
  } else {
    for (int64_t x = x0; x <= x1; ++x) sink(static_cast<int32_t>(x), static_cast<int32_t>(y), 255u);
  }
}

}  // namespace ysites
