#include "ipp/fft.h"

#include <emmintrin.h>
#include <fftw3.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>

#include "ipp/memory.h"

namespace platform {
namespace {

// The two FFTW libraries behind one interface.
template <typename T>
struct Fftw;

template <>
struct Fftw<float> {
  using Plan = fftwf_plan;
  using Complex = fftwf_complex;
  static Plan PlanForward(int n, float* in, Complex* out, unsigned flags) {
    return fftwf_plan_dft_r2c_1d(n, in, out, flags);
  }
  static Plan PlanInverse(int n, Complex* in, float* out, unsigned flags) {
    return fftwf_plan_dft_c2r_1d(n, in, out, flags);
  }
  static void Forward(Plan plan, float* in, Complex* out) { fftwf_execute_dft_r2c(plan, in, out); }
  static void Inverse(Plan plan, Complex* in, float* out) { fftwf_execute_dft_c2r(plan, in, out); }
  static void Destroy(Plan plan) { fftwf_destroy_plan(plan); }
  static void* Malloc(size_t bytes) { return fftwf_malloc(bytes); }
  static void Free(void* block) { fftwf_free(block); }
  static int AlignmentOf(float* p) { return fftwf_alignment_of(p); }
};

template <>
struct Fftw<double> {
  using Plan = fftw_plan;
  using Complex = fftw_complex;
  static Plan PlanForward(int n, double* in, Complex* out, unsigned flags) {
    return fftw_plan_dft_r2c_1d(n, in, out, flags);
  }
  static Plan PlanInverse(int n, Complex* in, double* out, unsigned flags) {
    return fftw_plan_dft_c2r_1d(n, in, out, flags);
  }
  static void Forward(Plan plan, double* in, Complex* out) { fftw_execute_dft_r2c(plan, in, out); }
  static void Inverse(Plan plan, Complex* in, double* out) { fftw_execute_dft_c2r(plan, in, out); }
  static void Destroy(Plan plan) { fftw_destroy_plan(plan); }
  static void* Malloc(size_t bytes) { return fftw_malloc(bytes); }
  static void Free(void* block) { fftw_free(block); }
  static int AlignmentOf(double* p) { return fftw_alignment_of(p); }
};

// The plans of one precision and order: each direction for arrays aligned as FFTW's SIMD code
// wants them, and for any alignment.
template <typename T>
struct PlanSet {
  typename Fftw<T>::Plan forward = nullptr;
  typename Fftw<T>::Plan forwardUnaligned = nullptr;
  typename Fftw<T>::Plan inverse = nullptr;
  typename Fftw<T>::Plan inverseUnaligned = nullptr;

  ~PlanSet() {
    for (auto plan : {forward, forwardUnaligned, inverse, inverseUnaligned}) {
      if (plan != nullptr) Fftw<T>::Destroy(plan);
    }
  }
};

// Made once per order, never changed afterwards, so transforms read a set without the lock.
template <typename T>
struct PlanCache {
  PlanSet<T>* sets[kFftMaxOrder + 1] = {};

  PlanCache() = default;
  PlanCache(const PlanCache&) = delete;
  PlanCache& operator=(const PlanCache&) = delete;
  ~PlanCache() {
    for (PlanSet<T>* set : sets) delete set;
  }

  // Needs the planner lock. Null when FFTW cannot plan (or the heap is exhausted).
  const PlanSet<T>* Get(int32_t order) {
    if (sets[order] != nullptr) return sets[order];
    const int n = 1 << order;
    T* real = static_cast<T*>(Fftw<T>::Malloc(sizeof(T) * static_cast<size_t>(n)));
    auto* complex = static_cast<typename Fftw<T>::Complex*>(
        Fftw<T>::Malloc(sizeof(typename Fftw<T>::Complex) * static_cast<size_t>(n / 2 + 1)));
    PlanSet<T>* set = nullptr;
    if (real != nullptr && complex != nullptr) {
      set = new (std::nothrow) PlanSet<T>;
      if (set != nullptr) {
        // FFTW_ESTIMATE never touches the arrays, so they need no content.
        set->forward = Fftw<T>::PlanForward(n, real, complex, FFTW_ESTIMATE);
        set->forwardUnaligned =
            Fftw<T>::PlanForward(n, real, complex, FFTW_ESTIMATE | FFTW_UNALIGNED);
        set->inverse = Fftw<T>::PlanInverse(n, complex, real, FFTW_ESTIMATE);
        set->inverseUnaligned =
            Fftw<T>::PlanInverse(n, complex, real, FFTW_ESTIMATE | FFTW_UNALIGNED);
        if (set->forward == nullptr || set->forwardUnaligned == nullptr ||
            set->inverse == nullptr || set->inverseUnaligned == nullptr) {
          delete set;
          set = nullptr;
        }
      }
    }
    Fftw<T>::Free(real);
    Fftw<T>::Free(complex);
    sets[order] = set;
    return set;
  }
};

// One lock for both libraries: each planner is process-global state.
struct Planner {
  std::mutex lock;
  PlanCache<float> single;
  PlanCache<double> twice;

  template <typename T>
  PlanCache<T>& Cache() {
    if constexpr (sizeof(T) == sizeof(float)) {
      return single;
    } else {
      return twice;
    }
  }
};

Planner& GetPlanner() {
  static Planner planner;
  return planner;
}

template <typename T>
inline constexpr uint32_t kSetupMagic = sizeof(T) == sizeof(float) ? 0x34464659u
                                                                           : 0x38464659u;

template <typename T>
struct SetupRecord {
  uint32_t magic;
  int32_t order;
  int32_t n;
  FftScaling scaling;
  FftHint hint;
  const PlanSet<T>* plans;  // null for order 0, which needs none
};

bool IsScaling(FftScaling scaling) {
  return scaling == FftScaling::kDivideInverseByN || scaling == FftScaling::kNoScaling;
}

template <typename T>
int32_t WorkBytes(int32_t order) {
  return static_cast<int32_t>(sizeof(T)) * ((int32_t{1} << order) + 2);
}

}  // namespace

struct FftSetupReal32 {
  SetupRecord<float> record;
};
struct FftSetupReal64 {
  SetupRecord<double> record;
};

namespace {

template <typename T>
struct SetupOf;
template <>
struct SetupOf<float> {
  using Type = FftSetupReal32;
};
template <>
struct SetupOf<double> {
  using Type = FftSetupReal64;
};

template <typename T>
FftStatus GetSize(int32_t order, FftScaling scaling, int32_t* setupSize,
                  int32_t* initBufferSize, int32_t* workSize) {
  if (setupSize == nullptr || initBufferSize == nullptr || workSize == nullptr) {
    return FftStatus::kNullPointer;
  }
  if (order < 0 || order > kFftMaxOrder) return FftStatus::kOrderError;
  if (!IsScaling(scaling)) return FftStatus::kFlagError;
  using Setup = typename SetupOf<T>::Type;
  // Room to align the record inside memory of any alignment.
  *setupSize = static_cast<int32_t>(sizeof(Setup) + alignof(Setup));
  *initBufferSize = 0;
  *workSize = WorkBytes<T>(order);
  return FftStatus::kOk;
}

template <typename T>
FftStatus Init(typename SetupOf<T>::Type** setup, int32_t order, FftScaling scaling,
               FftHint hint, uint8_t* setupMemory) {
  using Setup = typename SetupOf<T>::Type;
  if (setup == nullptr) return FftStatus::kNullPointer;
  *setup = nullptr;
  if (setupMemory == nullptr) return FftStatus::kNullPointer;
  if (order < 0 || order > kFftMaxOrder) return FftStatus::kOrderError;
  if (!IsScaling(scaling)) return FftStatus::kFlagError;
  const PlanSet<T>* plans = nullptr;
  if (order > 0) {
    Planner& planner = GetPlanner();
    std::lock_guard<std::mutex> hold(planner.lock);
    plans = planner.Cache<T>().Get(order);
    if (plans == nullptr) return FftStatus::kNoMemory;
  }
  void* place = setupMemory;
  size_t room = sizeof(Setup) + alignof(Setup);
  place = std::align(alignof(Setup), sizeof(Setup), place, room);
  Setup* made = ::new (place) Setup{};
  made->record = SetupRecord<T>{
      kSetupMagic<T>, order, int32_t{1} << order, scaling, hint, plans};
  *setup = made;
  return FftStatus::kOk;
}

template <typename T>
const SetupRecord<T>* Check(const typename SetupOf<T>::Type* setup,
                                    FftStatus* status) {
  if (setup == nullptr) {
    *status = FftStatus::kNullPointer;
    return nullptr;
  }
  const SetupRecord<T>* record = &setup->record;
  if (record->magic != kSetupMagic<T> || record->order < 0 ||
      record->order > kFftMaxOrder || (record->order > 0 && record->plans == nullptr)) {
    *status = FftStatus::kBadSetup;
    return nullptr;
  }
  *status = FftStatus::kOk;
  return record;
}

// A work buffer for the call: the caller's, or a temporary one.
class WorkArea {
 public:
  WorkArea(uint8_t* given, int32_t bytes)
      : owned(given == nullptr ? static_cast<uint8_t*>(IppMalloc(bytes)) : nullptr),
        area(given != nullptr ? given : owned) {}
  ~WorkArea() { IppFree(owned); }
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;
  uint8_t* Get() const { return area; }

 private:
  uint8_t* owned;
  uint8_t* area;
};

template <typename T>
bool BothAligned(T* data, T* work) {
  return Fftw<T>::AlignmentOf(data) == 0 && Fftw<T>::AlignmentOf(work) == 0;
}

// FFTW's half spectrum of N + 2 values (bins 0 .. N/2, each real and imaginary) differs from the
// packed layout only in where the Nyquist value sits and in the two zero imaginary parts of
// DC and Nyquist, so packing moves two values and copies the rest as one block.
template <typename T>
FftStatus Forward(T* data, const typename SetupOf<T>::Type* setup, uint8_t* work) {
  FftStatus status;
  const SetupRecord<T>* record = Check<T>(setup, &status);
  if (record == nullptr) return status;
  if (data == nullptr) return FftStatus::kNullPointer;
  const int32_t n = record->n;
  if (n == 1) return FftStatus::kOk;
  WorkArea area(work, WorkBytes<T>(record->order));
  if (area.Get() == nullptr) return FftStatus::kNoMemory;
  T* half = reinterpret_cast<T*>(area.Get());
  auto* complex = reinterpret_cast<typename Fftw<T>::Complex*>(half);
  const PlanSet<T>* plans = record->plans;
  Fftw<T>::Forward(BothAligned(data, half) ? plans->forward : plans->forwardUnaligned, data,
                   complex);
  data[0] = half[0];
  data[1] = half[n];
  std::memcpy(data + 2, half + 2, sizeof(T) * static_cast<size_t>(n - 2));
  return FftStatus::kOk;
}

// The packed spectrum into FFTW's half spectrum (Nyquist moved to the end, the zero
// imaginary part of DC written), every value times factor. n >= 2.
template <typename T>
void CopyScaled(T* half, const T* data, int32_t n, T factor) {
  half[0] = data[0] * factor;
  half[1] = 0;
  half[n] = data[1] * factor;
  int32_t i = 2;
  if constexpr (sizeof(T) == sizeof(float)) {
    const __m128 f = _mm_set1_ps(factor);
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(half + i, _mm_mul_ps(_mm_loadu_ps(data + i), f));
  } else {
    const __m128d f = _mm_set1_pd(factor);
    for (; i + 2 <= n; i += 2) _mm_storeu_pd(half + i, _mm_mul_pd(_mm_loadu_pd(data + i), f));
  }
  for (; i < n; ++i) half[i] = data[i] * factor;
}

template <typename T>
FftStatus Inverse(T* data, const typename SetupOf<T>::Type* setup, uint8_t* work) {
  FftStatus status;
  const SetupRecord<T>* record = Check<T>(setup, &status);
  if (record == nullptr) return status;
  if (data == nullptr) return FftStatus::kNullPointer;
  const int32_t n = record->n;
  if (n == 1) return FftStatus::kOk;
  WorkArea area(work, WorkBytes<T>(record->order));
  if (area.Get() == nullptr) return FftStatus::kNoMemory;
  T* half = reinterpret_cast<T*>(area.Get());
  auto* complex = reinterpret_cast<typename Fftw<T>::Complex*>(half);
  // The division by N is folded into the copy of the spectrum: N is a power of two, so
  // scaling the transform's input instead of its output changes no rounding, and the
  // result is not passed over a second time.
  if (record->scaling == FftScaling::kDivideInverseByN) {
    CopyScaled(half, data, n, T(1) / static_cast<T>(n));
  } else {
    half[0] = data[0];
    half[1] = 0;
    std::memcpy(half + 2, data + 2, sizeof(T) * static_cast<size_t>(n - 2));
    half[n] = data[1];
  }
  half[n + 1] = 0;
  const PlanSet<T>* plans = record->plans;
  // c2r overwrites its input, which is only the work buffer here.
  Fftw<T>::Inverse(BothAligned(data, half) ? plans->inverse : plans->inverseUnaligned, complex,
                   data);
  return FftStatus::kOk;
}

}  // namespace

FftStatus FftGetSizeReal32(int32_t order, FftScaling scaling, FftHint, int32_t* setupSize,
                           int32_t* initBufferSize, int32_t* workSize) {
  return GetSize<float>(order, scaling, setupSize, initBufferSize, workSize);
}

FftStatus FftGetSizeReal64(int32_t order, FftScaling scaling, FftHint, int32_t* setupSize,
                           int32_t* initBufferSize, int32_t* workSize) {
  return GetSize<double>(order, scaling, setupSize, initBufferSize, workSize);
}

FftStatus FftInitReal32(FftSetupReal32** setup, int32_t order, FftScaling scaling,
                        FftHint hint, uint8_t* setupMemory, uint8_t*) {
  return Init<float>(setup, order, scaling, hint, setupMemory);
}

FftStatus FftInitReal64(FftSetupReal64** setup, int32_t order, FftScaling scaling,
                        FftHint hint, uint8_t* setupMemory, uint8_t*) {
  return Init<double>(setup, order, scaling, hint, setupMemory);
}

FftStatus FftForwardPacked(float* data, const FftSetupReal32* setup,
                           uint8_t* work) {
  return Forward<float>(data, setup, work);
}

FftStatus FftInversePacked(float* data, const FftSetupReal32* setup,
                           uint8_t* work) {
  return Inverse<float>(data, setup, work);
}

FftStatus FftForwardPacked(double* data, const FftSetupReal64* setup,
                           uint8_t* work) {
  return Forward<double>(data, setup, work);
}

FftStatus FftInversePacked(double* data, const FftSetupReal64* setup,
                           uint8_t* work) {
  return Inverse<double>(data, setup, work);
}

int32_t FftGetOrder(const FftSetupReal32* setup) {
  return setup != nullptr ? setup->record.order : -1;
}
int32_t FftGetOrder(const FftSetupReal64* setup) {
  return setup != nullptr ? setup->record.order : -1;
}

FftScaling FftGetScaling(const FftSetupReal32* setup) {
  return setup != nullptr ? setup->record.scaling : FftScaling::kNoScaling;
}
FftScaling FftGetScaling(const FftSetupReal64* setup) {
  return setup != nullptr ? setup->record.scaling : FftScaling::kNoScaling;
}

}  // namespace platform
