#pragma once
// The linear convolution behind a linear-phase crossover's inner bands, in the builds the
// processor can run. Every build gives the same bits: h[i + j] += x[i] c[j], each element
// taking its products in the order of i, every product and sum rounded apiece (no fused
// multiply-add), and a zero x[i] adding nothing.
#include <cstdint>

namespace ytapconvolution {

// SSE2, which every x86-64 processor has.
void AddBaseline(double* h, const double* x, const double* c, int32_t n);

// AVX (processor level 7 and up): four elements a step, eight rows at once.
void AddAvx(double* h, const double* x, const double* c, int32_t n);

}  // namespace ytapconvolution
