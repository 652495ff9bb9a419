#pragma once
// Stand-in for the signal kit's real FFTs of single and double precision, served by FFTW3.
//
// The calls follow the kit's shape: ask for the sizes of the setup, of its
// initialisation buffer and of the work buffer for an order (N = 2^order points) and a scaling
// mode; initialise a setup inside memory the caller allocated; transform in place
// with a work buffer of the reported size. Setups need no destruction: the caller
// frees their memory with IppFree.
//
// Spectra are in the packed layout: for N real samples, N values in place, element 0 the real
// DC value, element 1 the real Nyquist value (bin N/2), then the real and imaginary parts of
// bins 1 to N/2 - 1 at elements 2k and 2k + 1. For N = 1 the one value is the DC value, for
// N = 2 the two values are DC and Nyquist. The forward transform is never scaled; the inverse
// is divided by N in the divide-inverse mode and left unscaled otherwise.
//
// Planning. FFTW's planner is not thread-safe, and it allocates, so plans are made only inside
// FftInitReal32/64 (a set-up call, never for the audio thread), under one process-wide lock,
// with FFTW_ESTIMATE. Plans are kept per precision and order for the life of the process
// (released when the library unloads), so a setup never owns one and freeing its
// memory is all the release it needs. Transforms run the kept plans through FFTW's new-array
// execute functions, which are safe to call from any number of threads at once: an FFTW plan
// made for aligned arrays is used when the data and the work buffer are aligned as FFTW wants,
// its unaligned twin otherwise, so any float or double array serves.
#include <cstdint>

namespace platform {

enum class FftStatus : int32_t {
  kOk = 0,
  kNullPointer = 1,       // a pointer argument is null
  kOrderError = 2,        // order outside 0 .. kFftMaxOrder
  kFlagError = 3,         // not one of the two scaling modes
  kNoMemory = 4,          // FFTW could not make a plan
  kBadSetup = 5,  // not an initialised setup of this precision
};

enum class FftScaling : int32_t {
  kDivideInverseByN = 0,  // inverse divided by N, forward unscaled
  kNoScaling = 1,         // neither direction scaled
};

// The kit's algorithm hint. FFTW plans do not depend on it; it is checked and kept only.
enum class FftHint : int32_t { kNone = 0, kFast = 1, kAccurate = 2 };

// 2^27 points: the work buffer of a double transform still has an int32 byte count.
inline constexpr int32_t kFftMaxOrder = 27;

struct FftSetupReal32;
struct FftSetupReal64;

// Sizes in bytes of the setup memory, of the initialisation buffer (0: none is needed)
// and of the work buffer. Any null pointer gives kNullPointer and writes nothing.
FftStatus FftGetSizeReal32(int32_t order, FftScaling scaling, FftHint hint,
                           int32_t* setupSize, int32_t* initBufferSize, int32_t* workSize);
FftStatus FftGetSizeReal64(int32_t order, FftScaling scaling, FftHint hint,
                           int32_t* setupSize, int32_t* initBufferSize, int32_t* workSize);

// Builds a setup inside setupMemory (at least the reported setupSize bytes,
// any alignment) and stores its address in *setup; null on failure. initBuffer may be null.
FftStatus FftInitReal32(FftSetupReal32** setup, int32_t order, FftScaling scaling,
                        FftHint hint, uint8_t* setupMemory, uint8_t* initBuffer);
FftStatus FftInitReal64(FftSetupReal64** setup, int32_t order, FftScaling scaling,
                        FftHint hint, uint8_t* setupMemory, uint8_t* initBuffer);

// In-place transforms of N = 2^order values between real samples and the packed layout. work
// holds at least the reported workSize bytes; with a null work buffer a temporary one is
// allocated for the call (as the kit does), which no real-time caller wants.
FftStatus FftForwardPacked(float* data, const FftSetupReal32* setup, uint8_t* work);
FftStatus FftInversePacked(float* data, const FftSetupReal32* setup, uint8_t* work);
// The inverse of the packed spectrum whose pair i (DC and Nyquist the first) is pairs' pair i
// times gains[i], N/2 gains, into out (N values, neither pairs nor gains): the products are
// those of a separate scaling pass, formed on the way into the transform. pairs and gains are
// read before out is written, so gains may lie in out.
FftStatus FftInversePackedWeighted(const float* pairs, const float* gains, float* out,
                                   const FftSetupReal32* setup, uint8_t* work);
FftStatus FftForwardPacked(double* data, const FftSetupReal64* setup,
                           uint8_t* work);
FftStatus FftInversePacked(double* data, const FftSetupReal64* setup,
                           uint8_t* work);
// The inverse into out (N values, apart from h and given) of the packed spectrum whose DC and
// Nyquist values and last count bins are given (those two, then the bins' pairs) and whose
// other bins are x's times h's as MultiplyPackedSpectraDouble's scalar steps form them
// (re = a c - b d, im = a d + b c, no fused steps): the products ride on the way into the
// transform, so out gets the bits of those values' in-place inverse at out's alignment. x is
// read before out is written, so x may be out. count below N/4.
FftStatus FftInversePackedProduct(const double* x, const double* h, const double* given, int32_t count,
                                  double* out, const FftSetupReal64* setup, uint8_t* work);

// Complex transforms of N = 2^order points (order up to kFftMaxOrder - 1), each point its
// real and imaginary part one after the other, from src to dst, which may be the same array.
// The forward transform is never scaled; the inverse is divided by N in the divide-inverse
// mode. The work buffer (of the reported size) is used only when src is dst; a null one is
// then allocated for the call. They share the real transforms' plans and their lock.
struct FftSetupComplex32;
FftStatus FftGetSizeComplex32(int32_t order, FftScaling scaling, FftHint hint,
                              int32_t* setupSize, int32_t* initBufferSize, int32_t* workSize);
FftStatus FftInitComplex32(FftSetupComplex32** setup, int32_t order, FftScaling scaling,
                           FftHint hint, uint8_t* setupMemory, uint8_t* initBuffer);
FftStatus FftForwardComplex(const float* src, float* dst, const FftSetupComplex32* setup,
                            uint8_t* work);
FftStatus FftInverseComplex(const float* src, float* dst, const FftSetupComplex32* setup,
                            uint8_t* work);

// Which build of the real transforms' passes between the halves runs, by processor level (as
// GetProcessorLevel counts it): 8 and above the AVX2 build, below 8 the baseline (SSE2) build,
// which also runs until the first call. All builds give the same bits; the choice is speed
// only. The level must be one the processor has: the kernel table passes on the level its
// slots bind at (ykernels::BindPlatformFft), so a level forced for a test reaches here too.
// Safe at any time, also while transforms run on other threads.
inline constexpr int32_t kFftBaselineLevel = 2;
void FftBindLanes(int32_t level);
// The level of the build chosen now: 8 or kFftBaselineLevel.
int32_t FftLanesLevel();

// The order and the scaling mode of a setup (-1 / kNoScaling for null).
int32_t FftGetOrder(const FftSetupReal32* setup);
int32_t FftGetOrder(const FftSetupReal64* setup);
FftScaling FftGetScaling(const FftSetupReal32* setup);
FftScaling FftGetScaling(const FftSetupReal64* setup);

}  // namespace platform
