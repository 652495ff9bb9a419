#pragma once
// The vector part of the two passes between the halves of a real FFT (fft.cpp), one build per
// instruction set. Each build takes the pairs of bins k and N/2 - k from k = 1 on, as many as
// its whole vectors cover without the two ends meeting, and returns the first k it left;
// fft.cpp's scalar steps finish from there. Every build gives each bin the scalar steps'
// operations in their order, without fused multiply-adds, so all builds agree bit for bit.
//
// w is the table of fft.cpp's MakeTwiddles: the N/4 + 1 factors as pairs, then their real
// parts each twice and their imaginary parts each twice, which the wide builds read.
//
// The wide builds are compiled for their own instruction set (platform/CMakeLists.txt) and
// run only when FftBindLanes was given a level that has it.
#include <cstdint>

namespace platform::avx2 {

int32_t SplitSpectrumLanes(float* out, const float* z, const float* w, int32_t half);
int32_t MergeSpectrumLanes(float* z, const float* x, const float* w, int32_t half, float scale);
// The merge of the packed spectrum whose pair i is x's pair i times gains[i].
int32_t MergeWeightedSpectrumLanes(float* z, const float* x, const float* gains, const float* w, int32_t half,
                                   float scale);
// The double-precision passes, four bins a step (the baseline runs the scalar steps alone).
int32_t SplitSpectrumLanesDouble(double* out, const double* z, const double* w, int32_t half);
int32_t MergeSpectrumLanesDouble(double* z, const double* x, const double* w, int32_t half, double scale);
// The merge of the bins whose pairs are x's times h's, from bin first on (fft.cpp's MergeProducts).
int32_t MergeProductLanesDouble(double* z, const double* x, const double* h, const double* w, int32_t half,
                                double scale, int32_t first);

}  // namespace platform::avx2
