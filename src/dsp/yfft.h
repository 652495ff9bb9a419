#pragma once
// The real FFT that every spectral component holds, and the analysis-only overlapped frame.
//
// Spectrum layout of the whole system (the packed layout): the forward transform of N real
// samples leaves N floats in place: element 0 the real part of bin 0 (DC), element 1 the real
// part of bin N/2 (Nyquist), then for k = 1 .. N/2-1 the real and imaginary parts of bin k at
// elements 2k and 2k+1. Code that reads the spectrum as N/2 complex values sees DC and Nyquist
// together as the first one.
#include <cstdint>

#include "core/yarray.h"
#include "dsp/ysignalwindow.h"
#include "ipp/fft.h"

// One real FFT of size N, single precision, in place. A plain value member of its owner,
// never shared. The owner applies scale to an inverse result when it differs from 1 by 1e-10
// or more.
// out = a x b, or out += a x b with accumulate, over n values of the packed layout (DC and
// Nyquist real, then complex bins); out may be a or b.
void MultiplyPackedSpectra(float* out, const float* a, const float* b, int32_t n,
                           bool accumulate);
// The same over points complex values (real and imaginary parts interleaved), none of them
// special.
void MultiplyComplexSpectra(float* out, const float* a, const float* b, int32_t points,
                            bool accumulate);

// One complex FFT of N points (N a power of two), single precision, neither direction
// scaled, from one array to another (each 2N floats, real and imaginary parts interleaved).
// For owners that transform two real signals as one complex one. SetSize plans and
// allocates: set-up code calls it.
class YComplexFFT {
 public:
  YComplexFFT() = default;
  ~YComplexFFT() { Release(); }
  YComplexFFT(const YComplexFFT&) = delete;
  YComplexFFT& operator=(const YComplexFFT&) = delete;

  // Builds the setup for 2^order points, order = floor(log2 n) (0 for n <= 1); false, and no
  // setup, when the platform has none to give. Nothing when that size is built already.
  bool SetSize(int32_t n);
  void Release();
  bool IsReady() const { return setup_ != nullptr; }

  // in and out are different arrays; without a setup nothing happens.
  void Forward(const float* in, float* out) const;
  void Inverse(const float* in, float* out) const;

  int32_t size = 0;  // N; 0 = not set up

 private:
  platform::FftSetupComplex32* setup_ = nullptr;
  uint8_t* setupMemory_ = nullptr;
};

// The work buffer of a transform, 64-byte aligned as the kit's blocks; null for bytes < 1 or
// when there is no memory. Only a transform writes it, and a chain made ready ahead may never
// run one: a block of a page or more gets zeroed pages of its own, which take no memory until
// then, where a heap block would share its pages with blocks that are written. Set-up code.
uint8_t* NewFftWorkBuffer(int32_t bytes);
// Frees a block of NewFftWorkBuffer and nulls the pointer; nothing for null.
void FreeFftWorkBuffer(uint8_t*& block);

class YFFT {
 public:
  YFFT() = default;
  // Release, so that an owner that forgets it leaks nothing.
  ~YFFT() { Release(); }
  YFFT(const YFFT&) = delete;
  YFFT& operator=(const YFFT&) = delete;

  // Nothing when N is the current size and the setup was built with the current
  // divide-inverse mode. Otherwise frees the setup and the work buffer and builds the
  // setup for 2^order points, order = floor(log2 N) (0 for N <= 1), with the inverse
  // divided by N when divideInverse is set and no scaling otherwise. The work buffer is made
  // on first use (or by AllocateWorkBuffer). Planning happens here, so set-up code calls it.
  void SetSize(int32_t n);
  // Frees the setup memory and the work buffer; size keeps its value.
  void Release();
  // Allocates the work buffer (of the size the platform asks for) when there is none; false without a
  // setup or without memory.
  bool AllocateWorkBuffer();

  // Forward transform in place into the packed layout, and inverse from it (divided by N in
  // the divide-inverse mode). Each allocates the work buffer when it is null. Without a
  // setup nothing happens.
  void Forward(float* data);
  void Inverse(float* data);
  // The inverse of the packed spectrum whose pair i is pairs' pair i times gains[i] (N/2
  // gains), into out: the products a scaling pass into out would make, then Inverse(out).
  // gains may lie in out; pairs is left as it is.
  void InverseWeighted(const float* pairs, const float* gains, float* out);

  int32_t size = 0;           // N; 0 = not set up
  int32_t order = 0;          // floor(log2 N)
  bool divideInverse = true;  // read when the setup is (re)built
  float scale = 1.0f;         // the owner's gain for inverse results
  platform::FftSetupReal32* setup = nullptr;  // inside setupMemory
  uint8_t* setupMemory = nullptr;
  // The divide-inverse mode the setup was built with.
  bool builtDivideInverse = true;

 private:
  // Tests look at the work buffer's life through YFFTTestPeer.
  friend struct YFFTTestPeer;

  uint8_t* workBuffer_ = nullptr;
  int32_t workSize_ = 0;  // bytes, as the platform reports them
};

// Collects a stream into frames of N samples that overlap by a fixed fraction; for each full
// frame it calls three hooks around the window multiplication and the forward FFT. It never
// transforms back.
//
// An owner sets frameSize and overlap, calls Setup and then Reset, and feeds blocks of any
// length through AddSamples. After Reset the first frame needs N samples; every later one
// needs the hop H = N - K more, K = max(0, min(N-1, (int)(overlap x N))).
class YOverlapFrame {
 public:
  YOverlapFrame();
  virtual ~YOverlapFrame();

  // After frameSize and overlap are set: fill = min(fill, N); the window becomes a Hann window
  // of length N (not complementary); K and the fractions are derived; both frames grow to N
  // elements (nothing is cleared). The FFT is set up for N here, so that the first frame of
  // the audio thread does not plan.
  virtual void Setup();
  // Empties the frame and zeroes both frames; nothing when N = 0.
  virtual void Reset();
  // The hooks, empty here; a hook may modify the buffer it is given.
  // The raw input frame.
  virtual void OnFrame(int32_t n, float* frame);
  // The frame multiplied by the window.
  virtual void OnWindowed(int32_t n, float* frame);
  // The windowed frame transformed in place (packed layout).
  virtual void OnSpectrum(int32_t n, float* spectrum);

  // Appends count samples, running the hooks once per full frame. Samples given before the
  // frame is set up (N = 0, or Setup not run for the current N) are ignored.
  void AddSamples(const float* samples, int32_t count);

  int32_t GetHop() const { return frameSize - keptSamples; }

  int32_t frameSize = 0;         // N
  double overlap = 0.875;        // wanted overlap fraction
  double overlapFraction = 0.0;  // K / N
  double hopFraction = 0.125;    // 1 - overlap
  int32_t keptSamples = 0;       // K
  YFloatArray inputFrame;        // the N samples being collected
  YFloatArray workFrame;         // the windowed frame, transformed in place
  int32_t fill = 0;              // samples already in the input frame
  YSignalWindow window{kWindowHann, 170.0};
  YFFT fft;
};

// K = max(0, min(N - 1, (int)(overlap x N))), the truncation toward zero done in double so
// that any overlap (NaN counts as 0) gives a count in range.
int32_t OverlapKeptSamples(int32_t frameSize, double overlap);
