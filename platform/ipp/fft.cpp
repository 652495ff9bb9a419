#include "ipp/fft.h"

#include <emmintrin.h>
#include <fftw3.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include "ipp/fft_halves.h"
#include "ipp/fft_plans.h"
#include "ipp/fft_twiddles.h"
#include "ipp/fft_wisdom.h"
#include "ipp/memory.h"

namespace platform {
namespace {

// A real transform of N points runs as a complex one of N/2 points over the even and odd
// samples, with one pass that splits or merges the two halves' spectra: this build of FFTW has
// vector code for complex transforms that its real ones lack, and the pass that splits the
// halves writes the packed layout (and folds in the division by N) on the way, so no copy of
// the data is left.
using fftplans::Fftw;

// The plans of one precision and order: the complex transform of N/2 points each way, for
// arrays aligned as FFTW's SIMD code wants them and for any alignment, and the twiddle
// factors exp(-2 pi i k / N), k = 0 .. N/4, of the pass between the halves. Order 1 needs no
// FFTW plan.
template <typename T>
struct PlanSet : fftplans::HalfPlans<T> {
  std::unique_ptr<T[]> twiddles;  // MakeTwiddles: the pairs, then the lanes' rows of real and imaginary parts

  PlanSet() = default;
  PlanSet(const PlanSet&) = delete;
  PlanSet& operator=(const PlanSet&) = delete;
  ~PlanSet() { this->Destroy(); }
};

// exp(-2 pi i k / n) for k = 0 .. n/4 (fft_twiddles.h: from the build's tables where they reach,
// else computed, the same bits either way). Behind them the same factors as the wide
// builds' lanes take them (fft_halves.h): the real parts, each twice, then the imaginary parts,
// each twice, so that a step loads its factors instead of shuffling them out of the pairs.
template <typename T>
std::unique_ptr<T[]> MakeTwiddles(int32_t n) {
  const int32_t count = n / 4 + 1;
  std::unique_ptr<T[]> table(new (std::nothrow) T[6 * static_cast<size_t>(count)]);
  if (table == nullptr) return table;
  if (!ffttwiddles::TakeBuiltPairs(table.get(), n)) ffttwiddles::ComputePairs(table.get(), n);
  T* real = table.get() + 2 * count;
  T* imaginary = real + 2 * count;
  for (int32_t k = 0; k < count; ++k) {
    real[2 * k] = real[2 * k + 1] = table[2 * k];
    imaginary[2 * k] = imaginary[2 * k + 1] = table[2 * k + 1];
  }
  return table;
}

// Made once per order, never changed afterwards, so transforms read a set without the lock.
template <typename T>
struct PlanCache {
  PlanSet<T>* sets[kFftMaxOrder + 1] = {};

  PlanCache() = default;
  PlanCache(const PlanCache&) = delete;
  PlanCache& operator=(const PlanCache&) = delete;
  ~PlanCache() { Clear(); }

  void Clear() {
    for (PlanSet<T>*& set : sets) {
      delete set;
      set = nullptr;
    }
  }

  // Needs the planner lock. Null when FFTW cannot plan (or the heap is exhausted).
  const PlanSet<T>* Get(int32_t order) {
    if (sets[order] != nullptr) return sets[order];
    std::unique_ptr<PlanSet<T>> set(new (std::nothrow) PlanSet<T>);
    if (set == nullptr) return nullptr;
    const int32_t n = int32_t{1} << order;
    set->twiddles = MakeTwiddles<T>(n);
    if (set->twiddles == nullptr) return nullptr;
    if (order >= 2 && !set->Make(order)) return nullptr;
    sets[order] = set.release();
    return sets[order];
  }
};

void ImportBuiltWisdom() {
  const fftwisdom::BuiltWisdom built = fftwisdom::Built();
  if (built.machineKey != fftwisdom::MachineKey()) return;
  // FFTW refuses wisdom of another build of its own; the planner then searches as before.
  if (built.single != nullptr && built.single[0] != '\0') Fftw<float>::ImportWisdom(built.single);
  if (built.twice != nullptr && built.twice[0] != '\0') Fftw<double>::ImportWisdom(built.twice);
}

// One lock for both libraries: each planner is process-global state.
struct Planner {
  std::mutex lock;
  PlanCache<float> single;
  PlanCache<double> twice;

  // The build's wisdom first, so that the first set-ups take their plans without a search.
  Planner() { ImportBuiltWisdom(); }
  Planner(const Planner&) = delete;
  Planner& operator=(const Planner&) = delete;
  // The library's unload runs this. FFTW keeps its planner and every solver it registers
  // (about 118 KB) until it is told to let go, and a host that loads and unloads the library
  // would keep them once per load: the plans go first, then FFTW's own records.
  ~Planner() {
    std::lock_guard<std::mutex> hold(lock);
    single.Clear();
    twice.Clear();
    fftwf_cleanup();
    fftw_cleanup();
  }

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

}  // namespace

struct FftSetupReal32 {
  SetupRecord<float> record;
};
struct FftSetupReal64 {
  SetupRecord<double> record;
};
struct FftSetupComplex32 {
  SetupRecord<float> record;
};

namespace {

// What tells the kinds of setup apart. A complex transform of 2^order points runs the plans
// that the real one of twice as many points uses for its halves.
template <typename Value, uint32_t magic, int32_t planOrder>
struct TraitsOf {
  using T = Value;
  static constexpr uint32_t kMagic = magic;
  static constexpr int32_t kPlanOrder = planOrder;  // the plans' order above the setup's
  static constexpr int32_t kMaxOrder = kFftMaxOrder - planOrder;
  static constexpr int32_t kValuesPerPoint = planOrder + 1;
};
template <typename Setup>
struct SetupTraits;
template <>
struct SetupTraits<FftSetupReal32> : TraitsOf<float, 0x34464659u, 0> {};
template <>
struct SetupTraits<FftSetupReal64> : TraitsOf<double, 0x38464659u, 0> {};
template <>
struct SetupTraits<FftSetupComplex32> : TraitsOf<float, 0x43464659u, 1> {};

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

template <typename Setup>
int32_t WorkBytes(int32_t order) {
  using Traits = SetupTraits<Setup>;
  return static_cast<int32_t>(sizeof(typename Traits::T)) *
         (Traits::kValuesPerPoint * (int32_t{1} << order) + 2);
}

template <typename Setup>
FftStatus GetSize(int32_t order, FftScaling scaling, int32_t* setupSize,
                  int32_t* initBufferSize, int32_t* workSize) {
  if (setupSize == nullptr || initBufferSize == nullptr || workSize == nullptr) {
    return FftStatus::kNullPointer;
  }
  if (order < 0 || order > SetupTraits<Setup>::kMaxOrder) return FftStatus::kOrderError;
  if (!IsScaling(scaling)) return FftStatus::kFlagError;
  // Room to align the record inside memory of any alignment.
  *setupSize = static_cast<int32_t>(sizeof(Setup) + alignof(Setup));
  *initBufferSize = 0;
  *workSize = WorkBytes<Setup>(order);
  return FftStatus::kOk;
}

template <typename Setup>
FftStatus Init(Setup** setup, int32_t order, FftScaling scaling, FftHint hint,
               uint8_t* setupMemory) {
  using Traits = SetupTraits<Setup>;
  using T = typename Traits::T;
  if (setup == nullptr) return FftStatus::kNullPointer;
  *setup = nullptr;
  if (setupMemory == nullptr) return FftStatus::kNullPointer;
  if (order < 0 || order > Traits::kMaxOrder) return FftStatus::kOrderError;
  if (!IsScaling(scaling)) return FftStatus::kFlagError;
  const PlanSet<T>* plans = nullptr;
  const int32_t planOrder = order + Traits::kPlanOrder;
  if (planOrder > 0) {
    Planner& planner = GetPlanner();
    std::lock_guard<std::mutex> hold(planner.lock);
    plans = planner.Cache<T>().Get(planOrder);
    if (plans == nullptr) return FftStatus::kNoMemory;
  }
  void* place = setupMemory;
  size_t room = sizeof(Setup) + alignof(Setup);
  place = std::align(alignof(Setup), sizeof(Setup), place, room);
  Setup* made = ::new (place) Setup{};
  made->record = SetupRecord<T>{Traits::kMagic, order, int32_t{1} << order, scaling, hint, plans};
  *setup = made;
  return FftStatus::kOk;
}

template <typename Setup>
const SetupRecord<typename SetupTraits<Setup>::T>* Check(const Setup* setup, FftStatus* status) {
  using Traits = SetupTraits<Setup>;
  if (setup == nullptr) {
    *status = FftStatus::kNullPointer;
    return nullptr;
  }
  const auto* record = &setup->record;
  if (record->magic != Traits::kMagic || record->order < 0 || record->order > Traits::kMaxOrder ||
      (record->order + Traits::kPlanOrder > 0 && record->plans == nullptr)) {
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

// From z, the spectrum of the N/2 complex points x[2m] + i x[2m+1], to the packed spectrum of
// x in out: with Zc = conj(z[N/2 - k]), E = (z[k] + Zc) / 2 and O = (z[k] - Zc) / 2i are the
// spectra of the even and the odd samples, and bin k is E + w^k O, bin N/2 - k the conjugate
// of E - w^k O. Bins k and N/2 - k come from the same pair, so each step writes both.
// The baseline's vector part (fft_halves.h says what the builds share): two bins from the front
// and their two partners from the back at a time.
int32_t SplitSpectrumLanes(float* out, const float* z, const float* w, int32_t half) {
  int32_t k = 1;
  const __m128 halfOf = _mm_set1_ps(0.5f);
  const __m128 conjugate = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0));
  for (; 2 * k + 2 < half; k += 2) {
    const int32_t j = half - k - 1;  // partners of k + 1 and k
    const __m128 a = _mm_loadu_ps(z + 2 * k);
    const __m128 back = _mm_loadu_ps(z + 2 * j);
    const __m128 b = _mm_xor_ps(_mm_shuffle_ps(back, back, _MM_SHUFFLE(1, 0, 3, 2)), conjugate);
    // b = conj z[N/2 - k], conj z[N/2 - k - 1]
    const __m128 e = _mm_mul_ps(_mm_add_ps(a, b), halfOf);
    const __m128 d = _mm_mul_ps(_mm_sub_ps(a, b), halfOf);
    // o = d / i = (d.im, -d.re)
    const __m128 o = _mm_xor_ps(_mm_shuffle_ps(d, d, _MM_SHUFFLE(2, 3, 0, 1)), conjugate);
    const __m128 tw = _mm_loadu_ps(w + 2 * k);
    const __m128 re = _mm_shuffle_ps(tw, tw, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128 im = _mm_shuffle_ps(tw, tw, _MM_SHUFFLE(3, 3, 1, 1));
    const __m128 swapped = _mm_shuffle_ps(o, o, _MM_SHUFFLE(2, 3, 0, 1));
    const __m128 negateReal = _mm_castsi128_ps(_mm_set_epi32(0, INT32_MIN, 0, INT32_MIN));
    const __m128 t = _mm_add_ps(_mm_mul_ps(re, o), _mm_xor_ps(_mm_mul_ps(im, swapped), negateReal));
    _mm_storeu_ps(out + 2 * k, _mm_add_ps(e, t));
    const __m128 r = _mm_xor_ps(_mm_sub_ps(e, t), conjugate);
    _mm_storeu_ps(out + 2 * j, _mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 0, 3, 2)));
  }
  return k;
}

// The way back: from the packed spectrum x to the spectrum z of the N/2 complex points, every
// value times scale. E + i O with 2E = x[k] + conj x[N/2 - k] and
// 2O = (x[k] - conj x[N/2 - k]) conj(w^k); the halves' factor 2 is left in, as the complex
// inverse of N/2 points gives N/2 times its input and the real one wants N times. With gains,
// x's pairs are first multiplied by theirs, as a pass of its own would round them. A scale of 1
// changes no value that reaches it (each is a sum, so never a signalling NaN, and one the
// flush mode has flushed already), so its products are left out.
template <bool kWeighted, bool kScaled>
int32_t MergeLanes(float* z, const float* x, const float* gains, const float* w, int32_t half, float scale) {
  int32_t k = 1;
  const __m128 s = _mm_set1_ps(scale);
  const __m128 conjugate = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0));
  // The gains of bins m and m + 1, each twice: for the real and the imaginary value.
  const auto pairGains = [gains](int32_t m) {
    const __m128 g = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(gains + m)));
    return _mm_unpacklo_ps(g, g);
  };
  for (; 2 * k + 2 < half; k += 2) {
    const int32_t j = half - k - 1;
    __m128 a = _mm_loadu_ps(x + 2 * k);
    __m128 back = _mm_loadu_ps(x + 2 * j);
    if constexpr (kWeighted) {
      a = _mm_mul_ps(a, pairGains(k));
      back = _mm_mul_ps(back, pairGains(j));
    }
    const __m128 b = _mm_xor_ps(_mm_shuffle_ps(back, back, _MM_SHUFFLE(1, 0, 3, 2)), conjugate);
    const __m128 sum = _mm_add_ps(a, b);   // 2E
    const __m128 diff = _mm_sub_ps(a, b);  // times conj(w^k): 2O
    const __m128 tw = _mm_loadu_ps(w + 2 * k);
    const __m128 re = _mm_shuffle_ps(tw, tw, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128 im = _mm_shuffle_ps(tw, tw, _MM_SHUFFLE(3, 3, 1, 1));
    const __m128 swapped = _mm_shuffle_ps(diff, diff, _MM_SHUFFLE(2, 3, 0, 1));
    const __m128 negateImag = conjugate;
    // (dr + i di)(wr - i wi) = (dr wr + di wi) + i (di wr - dr wi)
    const __m128 o = _mm_add_ps(_mm_mul_ps(re, diff),
                                _mm_xor_ps(_mm_mul_ps(im, swapped), negateImag));
    // i O = (-O.im, O.re)
    const __m128 io = _mm_xor_ps(_mm_shuffle_ps(o, o, _MM_SHUFFLE(2, 3, 0, 1)),
                                 _mm_castsi128_ps(_mm_set_epi32(0, INT32_MIN, 0, INT32_MIN)));
    __m128 front = _mm_add_ps(sum, io);
    // z[N/2 - k] = conj(2E) + i conj(2O) = conj(2E - i 2O)
    __m128 r = _mm_xor_ps(_mm_sub_ps(sum, io), conjugate);
    if constexpr (kScaled) {
      front = _mm_mul_ps(front, s);
      r = _mm_mul_ps(r, s);
    }
    _mm_storeu_ps(z + 2 * k, front);
    _mm_storeu_ps(z + 2 * j, _mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 0, 3, 2)));
  }
  return k;
}

int32_t MergeSpectrumLanes(float* z, const float* x, const float* w, int32_t half, float scale) {
  return scale == 1.0f ? MergeLanes<false, false>(z, x, nullptr, w, half, scale)
                       : MergeLanes<false, true>(z, x, nullptr, w, half, scale);
}

int32_t MergeWeightedSpectrumLanes(float* z, const float* x, const float* gains, const float* w, int32_t half,
                                   float scale) {
  return scale == 1.0f ? MergeLanes<true, false>(z, x, gains, w, half, scale)
                       : MergeLanes<true, true>(z, x, gains, w, half, scale);
}

int32_t NoLanes(double*, const double*, const double*, int32_t) { return 1; }
int32_t NoLanesScaled(double*, const double*, const double*, int32_t, double) { return 1; }
int32_t NoLanesFrom(double*, const double*, const double*, const double*, int32_t, double, int32_t first) {
  return first;
}

// The build of the vector part that the real transforms run: the baseline's until FftBindLanes
// chooses. Read without a lock by every transform; all builds give the same bits, so one that
// runs while the choice changes is right either way.
struct LaneChoice {
  std::atomic<int32_t (*)(float*, const float*, const float*, int32_t)> split{&SplitSpectrumLanes};
  std::atomic<int32_t (*)(float*, const float*, const float*, int32_t, float)> merge{
      &MergeSpectrumLanes};
  std::atomic<int32_t (*)(float*, const float*, const float*, const float*, int32_t, float)> mergeWeighted{
      &MergeWeightedSpectrumLanes};
  // Double precision has no vector part in the baseline: nothing done, the scalar steps do all.
  std::atomic<int32_t (*)(double*, const double*, const double*, int32_t)> splitDouble{&NoLanes};
  std::atomic<int32_t (*)(double*, const double*, const double*, int32_t, double)> mergeDouble{&NoLanesScaled};
  std::atomic<int32_t (*)(double*, const double*, const double*, const double*, int32_t, double, int32_t)>
      mergeProductDouble{&NoLanesFrom};
  std::atomic<int32_t> level{kFftBaselineLevel};
};
constinit LaneChoice g_lanes;

// The whole passes: the ends, the chosen build's vector part, and one pair at a time for what
// it left.
template <typename T>
void SplitSpectrum(T* out, const T* z, const T* w, int32_t half) {
  const T zr0 = z[0];
  const T zi0 = z[1];
  out[0] = zr0 + zi0;
  out[1] = zr0 - zi0;
  int32_t k = 1;
  if constexpr (sizeof(T) == sizeof(float)) {
    k = g_lanes.split.load(std::memory_order_relaxed)(out, z, w, half);
  } else {
    k = g_lanes.splitDouble.load(std::memory_order_relaxed)(out, z, w, half);
  }
  for (; 2 * k <= half; ++k) {
    const int32_t j = half - k;
    const T ar = z[2 * k];
    const T ai = z[2 * k + 1];
    const T br = z[2 * j];
    const T bi = -z[2 * j + 1];
    const T er = (ar + br) * T(0.5);
    const T ei = (ai + bi) * T(0.5);
    const T orr = (ai - bi) * T(0.5);
    const T oi = (br - ar) * T(0.5);
    const T wr = w[2 * k];
    const T wi = w[2 * k + 1];
    const T tr = wr * orr - wi * oi;
    const T ti = wr * oi + wi * orr;
    out[2 * j] = er - tr;
    out[2 * j + 1] = ti - ei;
    out[2 * k] = er + tr;
    out[2 * k + 1] = ei + ti;
  }
}

// One step of the merge: bins k and N/2 - k of the spectrum to transform (a and b) into z.
template <typename T>
inline void MergeStep(T* z, const T* w, int32_t k, int32_t half, T scale, T ar, T ai, T br, T bi) {
  const int32_t j = half - k;
  bi = -bi;
  const T sr = ar + br;
  const T si = ai + bi;
  const T dr = ar - br;
  const T di = ai - bi;
  const T wr = w[2 * k];
  const T wi = w[2 * k + 1];
  const T orr = dr * wr + di * wi;
  const T oi = di * wr - dr * wi;
  z[2 * j] = (sr + oi) * scale;
  z[2 * j + 1] = (orr - si) * scale;
  z[2 * k] = (sr - oi) * scale;
  z[2 * k + 1] = (si + orr) * scale;
}

// The steps from k to end (or the middle): at(m, re, im) gives pair m of the spectrum.
template <typename T, typename At>
inline void MergeSteps(T* z, const T* w, int32_t k, int32_t end, int32_t half, T scale, const At& at) {
  for (; k < end && 2 * k <= half; ++k) {
    T ar;
    T ai;
    T br;
    T bi;
    at(k, ar, ai);
    at(half - k, br, bi);
    MergeStep(z, w, k, half, scale, ar, ai, br, bi);
  }
}

// With kWeighted, x's pair k times gains[k] (single precision only).
template <typename T, bool kWeighted = false>
void MergeSpectrum(T* z, const T* x, const T* w, int32_t half, T scale, const T* gains = nullptr) {
  // Pair k of the spectrum the inverse transforms.
  const auto at = [x, gains](int32_t k, T& re, T& im) {
    if constexpr (kWeighted) {
      re = x[2 * k] * gains[k];
      im = x[2 * k + 1] * gains[k];
    } else {
      re = x[2 * k];
      im = x[2 * k + 1];
    }
  };
  T dc;
  T nyquist;
  at(0, dc, nyquist);
  z[0] = (dc + nyquist) * scale;
  z[1] = (dc - nyquist) * scale;
  int32_t k = 1;
  if constexpr (sizeof(T) == sizeof(float)) {
    k = kWeighted ? g_lanes.mergeWeighted.load(std::memory_order_relaxed)(z, x, gains, w, half, scale)
                         : g_lanes.merge.load(std::memory_order_relaxed)(z, x, w, half, scale);
  } else {
    static_assert(!kWeighted);
    k = g_lanes.mergeDouble.load(std::memory_order_relaxed)(z, x, w, half, scale);
  }
  MergeSteps(z, w, k, half, half, scale, at);
}

// The merge of the spectrum whose DC and Nyquist values and last given bins are given's and
// whose other bins are x's times h's (given < half / 2). The bins whose partners are given
// go one at a time, then the lanes.
void MergeProducts(double* z, const double* x, const double* h, const double* given, int32_t count,
                   const double* w, int32_t half, double scale) {
  const int32_t from = half - count;
  const auto at = [x, h, given, from](int32_t k, double& re, double& im) {
    if (k >= from) {
      re = given[2 + 2 * (k - from)];
      im = given[3 + 2 * (k - from)];
    } else {
      re = x[2 * k] * h[2 * k] - x[2 * k + 1] * h[2 * k + 1];
      im = x[2 * k] * h[2 * k + 1] + x[2 * k + 1] * h[2 * k];
    }
  };
  z[0] = (given[0] + given[1]) * scale;
  z[1] = (given[0] - given[1]) * scale;
  MergeSteps(z, w, 1, count + 1, half, scale, at);
  const int32_t k = g_lanes.mergeProductDouble.load(std::memory_order_relaxed)(z, x, h, w, half, scale, count + 1);
  MergeSteps(z, w, k, half, half, scale, at);
}

template <typename T>
FftStatus Forward(T* data, const typename SetupOf<T>::Type* setup, uint8_t* work) {
  FftStatus status;
  const SetupRecord<T>* record = Check(setup, &status);
  if (record == nullptr) return status;
  if (data == nullptr) return FftStatus::kNullPointer;
  const int32_t n = record->n;
  if (n == 1) return FftStatus::kOk;
  if (n == 2) {
    const T a = data[0];
    const T b = data[1];
    data[0] = a + b;
    data[1] = a - b;
    return FftStatus::kOk;
  }
  WorkArea area(work, WorkBytes<typename SetupOf<T>::Type>(record->order));
  if (area.Get() == nullptr) return FftStatus::kNoMemory;
  T* z = reinterpret_cast<T*>(area.Get());
  using Complex = typename Fftw<T>::Complex;
  const PlanSet<T>* plans = record->plans;
  Fftw<T>::Execute(BothAligned(data, z) ? plans->forward : plans->forwardUnaligned,
                   reinterpret_cast<Complex*>(data), reinterpret_cast<Complex*>(z));
  SplitSpectrum(data, z, plans->twiddles.get(), n / 2);
  return FftStatus::kOk;
}

template <typename T>
FftStatus Inverse(T* data, const typename SetupOf<T>::Type* setup, uint8_t* work) {
  FftStatus status;
  const SetupRecord<T>* record = Check(setup, &status);
  if (record == nullptr) return status;
  if (data == nullptr) return FftStatus::kNullPointer;
  const int32_t n = record->n;
  if (n == 1) return FftStatus::kOk;
  // N is a power of two, so dividing the transform's input by N instead of its output
  // changes no rounding; the division rides on the pass that merges the halves.
  const T scale =
      record->scaling == FftScaling::kDivideInverseByN ? T(1) / static_cast<T>(n) : T(1);
  if (n == 2) {
    const T dc = data[0];
    const T nyquist = data[1];
    data[0] = (dc + nyquist) * scale;
    data[1] = (dc - nyquist) * scale;
    return FftStatus::kOk;
  }
  WorkArea area(work, WorkBytes<typename SetupOf<T>::Type>(record->order));
  if (area.Get() == nullptr) return FftStatus::kNoMemory;
  T* z = reinterpret_cast<T*>(area.Get());
  const PlanSet<T>* plans = record->plans;
  MergeSpectrum(z, data, plans->twiddles.get(), n / 2, scale);
  using Complex = typename Fftw<T>::Complex;
  Fftw<T>::Execute(BothAligned(data, z) ? plans->inverse : plans->inverseUnaligned,
                   reinterpret_cast<Complex*>(z), reinterpret_cast<Complex*>(data));
  return FftStatus::kOk;
}

FftStatus InverseWeighted(const float* pairs, const float* gains, float* out, const FftSetupReal32* setup,
                          uint8_t* work) {
  FftStatus status;
  const SetupRecord<float>* record = Check(setup, &status);
  if (record == nullptr) return status;
  if (pairs == nullptr || gains == nullptr || out == nullptr) return FftStatus::kNullPointer;
  const int32_t n = record->n;
  const float scale =
      record->scaling == FftScaling::kDivideInverseByN ? 1.0f / static_cast<float>(n) : 1.0f;
  if (n == 1) {
    // No pair, so no gain: the value itself, as the in-place inverse leaves it.
    out[0] = pairs[0];
    return FftStatus::kOk;
  }
  if (n == 2) {
    const float dc = pairs[0] * gains[0];
    const float nyquist = pairs[1] * gains[0];
    out[0] = (dc + nyquist) * scale;
    out[1] = (dc - nyquist) * scale;
    return FftStatus::kOk;
  }
  WorkArea area(work, WorkBytes<FftSetupReal32>(record->order));
  if (area.Get() == nullptr) return FftStatus::kNoMemory;
  float* z = reinterpret_cast<float*>(area.Get());
  const PlanSet<float>* plans = record->plans;
  MergeSpectrum<float, true>(z, pairs, plans->twiddles.get(), n / 2, scale, gains);
  Fftw<float>::Execute(BothAligned(out, z) ? plans->inverse : plans->inverseUnaligned,
                       reinterpret_cast<fftwf_complex*>(z), reinterpret_cast<fftwf_complex*>(out));
  return FftStatus::kOk;
}

FftStatus InverseProduct(const double* x, const double* h, const double* given, int32_t count, double* out,
                         const FftSetupReal64* setup, uint8_t* work) {
  FftStatus status;
  const SetupRecord<double>* record = Check(setup, &status);
  if (record == nullptr) return status;
  if (x == nullptr || h == nullptr || given == nullptr || out == nullptr) return FftStatus::kNullPointer;
  const int32_t n = record->n;
  if (count < 0 || 4 * count >= n) return FftStatus::kOrderError;  // too few points for count
  WorkArea area(work, WorkBytes<FftSetupReal64>(record->order));
  if (area.Get() == nullptr) return FftStatus::kNoMemory;
  double* z = reinterpret_cast<double*>(area.Get());
  const PlanSet<double>* plans = record->plans;
  const double scale = record->scaling == FftScaling::kDivideInverseByN ? 1.0 / static_cast<double>(n) : 1.0;
  MergeProducts(z, x, h, given, count, plans->twiddles.get(), n / 2, scale);
  Fftw<double>::Execute(BothAligned(out, z) ? plans->inverse : plans->inverseUnaligned,
                        reinterpret_cast<fftw_complex*>(z), reinterpret_cast<fftw_complex*>(out));
  return FftStatus::kOk;
}

// The complex transforms: FFTW's out-of-place plans straight from src to dst, or through the
// work buffer when they are the same array.
FftStatus Complex(const float* src, float* dst, const FftSetupComplex32* setup, uint8_t* work,
                  bool inverse) {
  FftStatus status;
  const SetupRecord<float>* record = Check(setup, &status);
  if (record == nullptr) return status;
  if (src == nullptr || dst == nullptr) return FftStatus::kNullPointer;
  const int32_t n = record->n;
  const size_t values = 2 * static_cast<size_t>(n);
  auto* in = const_cast<float*>(src);
  float* out = dst;
  std::optional<WorkArea> area;
  if (src == dst) {
    area.emplace(work, WorkBytes<FftSetupComplex32>(record->order));
    if (area->Get() == nullptr) return FftStatus::kNoMemory;
    out = reinterpret_cast<float*>(area->Get());
  }
  if (n == 1) {
    out[0] = in[0];
    out[1] = in[1];
  } else {
    // Out of place, FFTW leaves the input of a complex transform as it was.
    const PlanSet<float>* plans = record->plans;
    const bool aligned = BothAligned(in, out);
    fftwf_plan plan = inverse ? (aligned ? plans->inverse : plans->inverseUnaligned)
                              : (aligned ? plans->forward : plans->forwardUnaligned);
    Fftw<float>::Execute(plan, reinterpret_cast<fftwf_complex*>(in),
                         reinterpret_cast<fftwf_complex*>(out));
  }
  if (out != dst) std::memcpy(dst, out, sizeof(float) * values);
  if (inverse && record->scaling == FftScaling::kDivideInverseByN) {
    const float scale = 1.0f / static_cast<float>(n);
    for (size_t i = 0; i < values; ++i) dst[i] *= scale;
  }
  return FftStatus::kOk;
}

}  // namespace

FftStatus FftGetSizeReal32(int32_t order, FftScaling scaling, FftHint, int32_t* setupSize,
                           int32_t* initBufferSize, int32_t* workSize) {
  return GetSize<FftSetupReal32>(order, scaling, setupSize, initBufferSize, workSize);
}

FftStatus FftGetSizeReal64(int32_t order, FftScaling scaling, FftHint, int32_t* setupSize,
                           int32_t* initBufferSize, int32_t* workSize) {
  return GetSize<FftSetupReal64>(order, scaling, setupSize, initBufferSize, workSize);
}

FftStatus FftInitReal32(FftSetupReal32** setup, int32_t order, FftScaling scaling,
                        FftHint hint, uint8_t* setupMemory, uint8_t*) {
  return Init(setup, order, scaling, hint, setupMemory);
}

FftStatus FftInitReal64(FftSetupReal64** setup, int32_t order, FftScaling scaling,
                        FftHint hint, uint8_t* setupMemory, uint8_t*) {
  return Init(setup, order, scaling, hint, setupMemory);
}

FftStatus FftForwardPacked(float* data, const FftSetupReal32* setup,
                           uint8_t* work) {
  return Forward<float>(data, setup, work);
}

FftStatus FftInversePacked(float* data, const FftSetupReal32* setup,
                           uint8_t* work) {
  return Inverse<float>(data, setup, work);
}

FftStatus FftInversePackedWeighted(const float* pairs, const float* gains, float* out,
                                   const FftSetupReal32* setup, uint8_t* work) {
  return InverseWeighted(pairs, gains, out, setup, work);
}

FftStatus FftInversePackedProduct(const double* x, const double* h, const double* given, int32_t count,
                                  double* out, const FftSetupReal64* setup, uint8_t* work) {
  return InverseProduct(x, h, given, count, out, setup, work);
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

void FftBindLanes(int32_t level) {
  const bool wide = level >= 8;
  g_lanes.split.store(wide ? &avx2::SplitSpectrumLanes : &SplitSpectrumLanes,
                      std::memory_order_relaxed);
  g_lanes.merge.store(wide ? &avx2::MergeSpectrumLanes : &MergeSpectrumLanes,
                      std::memory_order_relaxed);
  g_lanes.mergeWeighted.store(wide ? &avx2::MergeWeightedSpectrumLanes : &MergeWeightedSpectrumLanes,
                              std::memory_order_relaxed);
  g_lanes.splitDouble.store(wide ? &avx2::SplitSpectrumLanesDouble : &NoLanes, std::memory_order_relaxed);
  g_lanes.mergeDouble.store(wide ? &avx2::MergeSpectrumLanesDouble : &NoLanesScaled, std::memory_order_relaxed);
  g_lanes.mergeProductDouble.store(wide ? &avx2::MergeProductLanesDouble : &NoLanesFrom, std::memory_order_relaxed);
  g_lanes.level.store(wide ? 8 : kFftBaselineLevel, std::memory_order_relaxed);
}

int32_t FftLanesLevel() { return g_lanes.level.load(std::memory_order_relaxed); }

FftStatus FftGetSizeComplex32(int32_t order, FftScaling scaling, FftHint, int32_t* setupSize,
                              int32_t* initBufferSize, int32_t* workSize) {
  return GetSize<FftSetupComplex32>(order, scaling, setupSize, initBufferSize, workSize);
}

FftStatus FftInitComplex32(FftSetupComplex32** setup, int32_t order, FftScaling scaling,
                           FftHint hint, uint8_t* setupMemory, uint8_t*) {
  return Init(setup, order, scaling, hint, setupMemory);
}

FftStatus FftForwardComplex(const float* src, float* dst, const FftSetupComplex32* setup,
                            uint8_t* work) {
  return Complex(src, dst, setup, work, false);
}

FftStatus FftInverseComplex(const float* src, float* dst, const FftSetupComplex32* setup,
                            uint8_t* work) {
  return Complex(src, dst, setup, work, true);
}

}  // namespace platform
