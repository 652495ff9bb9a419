// The scalar steps of the finite look (ZeroNonFiniteSamples and CopyFiniteSamples) past their
// last whole vector, and the pass over a block that is not finite, shared by every build so
// that they agree bit for bit. Included inside each build's namespace (the wide builds are
// compiled with other instruction sets, so each gets its own copy).
#pragma once

// Samples i to n - 1 after the vectors' look: copied to out with kCopy, and looked at while
// the block stays finite. A block that is not goes to out once more from x, each NaN and
// infinity as +0 and every other sample with its bits (out is x or lies apart from it).
template <bool kCopy>
inline void FinishFiniteSamples(float* out, const float* x, int32_t i, int32_t n, bool finite) {
  for (; i < n; ++i) {
    if constexpr (kCopy) {
      out[i] = x[i];
    } else if (!finite) {
      break;
    }
    finite = finite && std::fabs(x[i]) <= 3.40282347e+38f;
  }
  if (finite) return;
  for (int32_t k = 0; k < n; ++k) out[k] = std::fabs(x[k]) <= 3.40282347e+38f ? x[k] : 0.0f;
}
