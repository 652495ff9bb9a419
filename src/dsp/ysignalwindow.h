#pragma once
// Analysis and synthesis windows with the two sums that overlap-add gains need, and two
// small numeric helpers: the modified Bessel function I0 of the Kaiser window and the sample
// count of 10 milliseconds.
#include <cstdint>
#include <memory>

#include "core/yarray.h"

// Window types; n = 0 .. N-1, every value computed in double and stored as float.
enum YSignalWindowType : int32_t {
  kWindowRectangular = 0,  // 1
  kWindowHamming = 1,      // 0.53836 - 0.46164 cos(2 pi n / (N-1))
  kWindowHann = 2,         // 0.5 - 0.5 cos(2 pi n / (N-1)); N < 3 stays 1
  kWindowBlackman = 3,     // 0.42 - 0.5 cos(2 pi n/(N-1)) + 0.08 cos(4 pi n/(N-1)); N < 3: 1
  kWindowSine = 4,         // sin(pi n / (N-1))
  kWindowSinc = 5,         // sin(x) / x, x = 2n / (N-1) - 1; 1 where |x| < 1e-10
  kWindowBartlett = 6,     // 2n / (N-1) up to the middle, 2 - 2n / (N-1) after; N < 3 stays 1
  kWindowGaussian = 7,     // exp(-t^2 / 2), t = (n - (N-1)/2) * 5 / (N-1), from -2.5 to 2.5
  kWindowKaiser = 8,       // I0(beta sqrt(1 - 4 (n - N/2)^2 / N^2)) / I0(beta), N/2 an integer
};

// The values of a window, read-only: a short window keeps its own array, a long one shares
// the process-wide copy that every window of the same settings uses (each spectral module of
// every mode's chain and of every instance makes the same few long windows, and none writes
// them). The shared copy lives while any window holds it.
class YWindowCoefficients {
 public:
  YWindowCoefficients() = default;
  YWindowCoefficients(const YWindowCoefficients&) = delete;
  YWindowCoefficients& operator=(const YWindowCoefficients&) = delete;

  float operator[](int32_t i) const { return data[i]; }
  const float* begin() const { return data; }
  const float* end() const { return data + count; }
  // Lets go of the values: count and capacity 0.
  void Free();

  const float* data = nullptr;
  int32_t count = 0;
  // The own array's capacity (the next power of two of the count); a shared copy's count.
  int32_t capacity = 0;

 private:
  friend class YSignalWindow;
  // Count n in the own array, its capacity refitted to n in both directions (new values not
  // set), the shared copy let go; returns the array to fill.
  float* UseOwn(int32_t n);
  void UseShared(std::shared_ptr<const void> holder, const float* values, int32_t n);

  YFloatArray own;
  std::shared_ptr<const void> shared;
};

class YSignalWindow {
 public:
  YSignalWindow() = default;
  YSignalWindow(int32_t newType, double newParameter) : type(newType), parameter(newParameter) {}
  YSignalWindow(const YSignalWindow&) = delete;
  YSignalWindow& operator=(const YSignalWindow&) = delete;

  // Builds the N values of a type. The coefficient count becomes N (capacity the next power of
  // two, refitted when it shrinks). An unknown type throws "Unknown signal window type." (code
  // 0) once the array has been resized; the coefficients are then undefined. complementary
  // replaces w[n] by 1 - w[n + N/2] for n < N/2, so that the two halves add to exactly 1.
  // Every window of length 1 is {1}.
  void Create(int32_t n, int32_t type, bool complementary);
  // Create, but only when the type or the length differ from the stored ones; the
  // complementary flag alone never rebuilds.
  void Ensure(int32_t n, int32_t type, bool complementary);

  const float* GetData() const { return coefficients.data; }

  YWindowCoefficients coefficients;
  int32_t type = kWindowRectangular;
  int32_t length = 0;
  // Sum of the coefficients and of their squares, accumulated in double.
  float sum = 0.0f;
  float sumOfSquares = 0.0f;
  // Kaiser stop-band attenuation A in dB: beta = 0 for A < 20, else 0.1102 A - 0.95874.
  double parameter = 170.0;
};

// Modified Bessel function of the first kind, order 0, by its power series: the sum of
// ((x/2)^k / k!)^2, stopped after the first term k >= 1 that is below 1e-8 of the running sum,
// or after the term k = 25.
double BesselI0(double x);

// (int)ceil(sampleRate x 0.01), converted as the x86 conversion does (the largest negative
// int32 for a value out of range or NaN).
int32_t SamplesIn10ms(double sampleRate);
