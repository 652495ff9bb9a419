#pragma once
// The FFTW plans behind the real FFTs, made one way wherever they are made: by the FFT set-ups
// at run time and by the build's wisdom maker, whose wisdom only serves plans asked for exactly
// as these are (the same sizes, directions, flags and out-of-place arrays from FFTW's heap).
#include <fftw3.h>

#include <cstddef>
#include <cstdint>

namespace platform::fftplans {

// The two FFTW libraries behind one interface.
template <typename T>
struct Fftw;

template <>
struct Fftw<float> {
  using Plan = fftwf_plan;
  using Complex = fftwf_complex;
  static Plan PlanComplex(int n, Complex* in, Complex* out, int sign, unsigned flags) {
    return fftwf_plan_dft_1d(n, in, out, sign, flags);
  }
  static void Execute(Plan plan, Complex* in, Complex* out) { fftwf_execute_dft(plan, in, out); }
  static void Destroy(Plan plan) { fftwf_destroy_plan(plan); }
  static void* Malloc(size_t bytes) { return fftwf_malloc(bytes); }
  static void Free(void* block) { fftwf_free(block); }
  static int AlignmentOf(float* p) { return fftwf_alignment_of(p); }
  static int ImportWisdom(const char* text) { return fftwf_import_wisdom_from_string(text); }
  static char* ExportWisdom() { return fftwf_export_wisdom_to_string(); }
  static void ForgetWisdom() { fftwf_forget_wisdom(); }
};

template <>
struct Fftw<double> {
  using Plan = fftw_plan;
  using Complex = fftw_complex;
  static Plan PlanComplex(int n, Complex* in, Complex* out, int sign, unsigned flags) {
    return fftw_plan_dft_1d(n, in, out, sign, flags);
  }
  static void Execute(Plan plan, Complex* in, Complex* out) { fftw_execute_dft(plan, in, out); }
  static void Destroy(Plan plan) { fftw_destroy_plan(plan); }
  static void* Malloc(size_t bytes) { return fftw_malloc(bytes); }
  static void Free(void* block) { fftw_free(block); }
  static int AlignmentOf(double* p) { return fftw_alignment_of(p); }
  static int ImportWisdom(const char* text) { return fftw_import_wisdom_from_string(text); }
  static char* ExportWisdom() { return fftw_export_wisdom_to_string(); }
  static void ForgetWisdom() { fftw_forget_wisdom(); }
};

// The complex transforms of N/2 points that a real transform of N = 2^order points runs,
// forward and inverse, for arrays aligned as FFTW's SIMD code wants them and for any
// alignment. All four or none: false (and nothing kept) when FFTW cannot plan.
template <typename T>
struct HalfPlans {
  typename Fftw<T>::Plan forward = nullptr;
  typename Fftw<T>::Plan forwardUnaligned = nullptr;
  typename Fftw<T>::Plan inverse = nullptr;
  typename Fftw<T>::Plan inverseUnaligned = nullptr;

  void Destroy() {
    for (auto* plan : {&forward, &forwardUnaligned, &inverse, &inverseUnaligned}) {
      if (*plan != nullptr) Fftw<T>::Destroy(*plan);
      *plan = nullptr;
    }
  }

  bool Make(int32_t order) {
    const int half = (1 << order) / 2;
    using Complex = typename Fftw<T>::Complex;
    auto* in = static_cast<Complex*>(Fftw<T>::Malloc(sizeof(Complex) * size_t(half)));
    auto* out = static_cast<Complex*>(Fftw<T>::Malloc(sizeof(Complex) * size_t(half)));
    if (in != nullptr && out != nullptr) {
      // FFTW_ESTIMATE never touches the arrays, so they need no content.
      forward = Fftw<T>::PlanComplex(half, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
      forwardUnaligned = Fftw<T>::PlanComplex(half, in, out, FFTW_FORWARD, FFTW_ESTIMATE | FFTW_UNALIGNED);
      inverse = Fftw<T>::PlanComplex(half, in, out, FFTW_BACKWARD, FFTW_ESTIMATE);
      inverseUnaligned = Fftw<T>::PlanComplex(half, in, out, FFTW_BACKWARD, FFTW_ESTIMATE | FFTW_UNALIGNED);
    }
    Fftw<T>::Free(in);
    Fftw<T>::Free(out);
    if (forward == nullptr || forwardUnaligned == nullptr || inverse == nullptr || inverseUnaligned == nullptr) {
      Destroy();
      return false;
    }
    return true;
  }
};

}  // namespace platform::fftplans
