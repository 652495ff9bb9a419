/*
 * Splits a signal into frequency bands, runs one child on each band and adds the results. The
 * split is either recursive, by biquad cascades with state per channel, or linear phase, by FFT
 * convolution with kernels made from the same cascades' magnitudes. Update must run first: it
 * settles the split frequencies and the order, sets up the filters and sizes the channel's state.
 * ProcessChannel and ProcessChannels then work chunk by chunk and take the bands in ascending
 * order, which the recursive split depends on. In linear phase mode the channels share one FFT
 * scratch, so they cannot run on several threads at once.
 */
#include "algorithm/yalgorithmcrossover.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <type_traits>
#include <utility>

#include "algorithm/yalgorithmsettings.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/yblockmath.h"

namespace {

constexpr double kLog20 = 1.3010299956639813;
constexpr double kLog20000 = 4.301029995663981;

// Butterworth Q of section i of s sections.
constexpr double kQ[5][5] = {{0.707107},
                             {1.306563, 0.541196},
                             {1.931852, 0.707107, 0.517638},
                             {2.562915, 0.899976, 0.601345, 0.509796},
                             {3.196227, 1.101345, 0.707107, 0.561163, 0.506233}};

void ToDouble(const float* in, double* out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = in[i];
}

void ToFloat(const double* in, float* out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = static_cast<float>(in[i]);
}

void AddTo(float* y, const float* x, int32_t n) {
  for (int32_t i = 0; i < n; ++i) y[i] += x[i];
}

}  // namespace

// ---- YCrossoverBand ----

void YCrossoverBand::SetBandCount(int32_t n) {
  // An unchanged count leaves the running filter state alone, a changed one clears it. The table
  // has four rows per band v, of n entries each: 4v for the high passes, 4v+1 for the all-passes,
  // 4v+2 and 4v+3 for the first and second run of the low passes. With n = 3 that is 36 entries,
  // and band 1's first run of low pass 1 uses entry (4+2)*3+1 = 19.
  if (n == bandCount) return;
  static_assert(std::is_trivially_copyable_v<CascadeState>);
  states.SetCountZeroed(4 * n * n);
  bandCount = n;
}

void YCrossoverBand::Clear() {
  states.Free();
  bandCount = 0;
}

// ---- YCrossoverFilterBank ----

void YCrossoverFilterBank::Setup(int32_t n, const double* f, double rate, int32_t code) {
  n = std::clamp(n, 2, kMaxBands);
  // n bands have n-1 splits, so f must hold n-1 frequencies. The cascades hold coefficients only;
  // the running state lives in the YCrossoverBand records, so a repeated Setup does not interrupt
  // a stream.
  if (n != bandCount || HP == nullptr) {
    HP = std::make_unique<YBiquadCascade[]>(n - 1);
    LP = std::make_unique<YBiquadCascade[]>(n - 1);
    AP = std::make_unique<YBiquadCascade[]>(n - 1);
  }
  bandCount = n;
  orderCode = std::clamp(code, 0, 7);
  for (int32_t j = 0; j < n - 1; ++j) {
    // A split at or above the Nyquist frequency would give unstable sections.
    const double fj = std::min(f[j], 0.49 * rate);
    YBiquadCascade& hp = HP[j];
    YBiquadCascade& lp = LP[j];
    YBiquadCascade& ap = AP[j];
    if (orderCode <= 1) {
      const bool fitted = orderCode == 1;
      hp.stages[0].Setup(fitted ? YBiquadType::HighPass6Fitted : YBiquadType::HighPass6Bilinear,
                         0.0, fj, rate, 0.7071067811865476);
      lp.stages[0].Setup(fitted ? YBiquadType::LowPass6Fitted : YBiquadType::LowPass6Bilinear, 0.0,
                         fj, rate, 0.7071067811865476);
      hp.count = lp.count = 1;
      // ProcessBand chains the first-order bands without phase compensation, so these codes have
      // no all-pass sections.
      ap.count = 0;
    } else if (orderCode == 2) {
      // One section of Q 0.5 has two equal real poles, so the low and the high pass are both at
      // half amplitude at the split. Their difference has the phase of a first-order all-pass,
      // hence AllPass6 here.
      hp.stages[0].Setup(YBiquadType::HighPass, 0.0, fj, rate, 0.5);
      lp.stages[0].Setup(YBiquadType::LowPass, 0.0, fj, rate, 0.5);
      ap.stages[0].Setup(YBiquadType::AllPass6, 0.0, fj, rate, 0.5);
      hp.count = lp.count = ap.count = 1;
    } else {
      // Each cascade is a Butterworth filter of order 2s, and RunList runs it twice, which gives
      // 24*s dB per octave. Code 4 means s = 2: two sections with Q 1.306563 and 0.541196, run
      // twice for 48 dB. The all-pass needs only one run, because the squared low and high pass
      // add up to an all-pass of order 2s.
      const int32_t s = orderCode - 2;
      for (int32_t i = 0; i < s; ++i) {
        hp.stages[i].Setup(YBiquadType::HighPass, 0.0, fj, rate, kQ[s - 1][i]);
        lp.stages[i].Setup(YBiquadType::LowPass, 0.0, fj, rate, kQ[s - 1][i]);
        ap.stages[i].Setup(YBiquadType::AllPass, 0.0, fj, rate, kQ[s - 1][i]);
      }
      hp.count = lp.count = ap.count = s;
    }
  }
}

void YCrossoverFilterBank::RunList(YCrossoverBand& record, int32_t v, const double* source,
                                   double* out, int32_t n) {
  const int32_t bands = bandCount;
  const int32_t passes = orderCode >= 3 ? 2 : 1;
  bool first = true;
  // The first cascade reads the source and the later ones work in place on out, so the source
  // stays as it was unless it is out itself.
  const auto run = [&](YBiquadCascade& cascade, int32_t stateIndex) {
    YVectorKernels::ProcessBiquadCascadeDouble(cascade.stages, record.State(stateIndex)->stage,
                                               cascade.count, first ? source : out, out, n, false);
    first = false;
  };
  // Band v lies above split v-1, so it gets that split's high pass. Both passes share coefficients
  // but need separate state, at offsets 0 and 1 of the row; there are at least two bands, so both
  // fit.
  if (v >= 1) {
    for (int32_t p = 0; p < passes; ++p) run(HP[v - 1], (4 * v + 0) * bands + p);
  }
  // The band also goes through the low pass of every split above it, not just the next one. Bands
  // 0 to v then add up to one signal that is already low-passed at the higher splits, just as if
  // the splits had been made one after another from the top.
  for (int32_t k = v; k <= bands - 2; ++k) {
    for (int32_t p = 0; p < passes; ++p) run(LP[k], (4 * v + 2 + p) * bands + k);
  }
  if (first) std::memcpy(out, source, static_cast<size_t>(n) * sizeof(double));
  // At the split frequency a second-order low pass lags by 90 degrees and the high pass leads by
  // 90, so adding them as they are would cancel there. Turning over bands 1, 3, 5 and so on leaves
  // one band of each neighbouring pair inverted.
  if (orderCode == 2 && v % 2 == 1) YVectorKernels::NegateDouble(out, n);
}

void YCrossoverFilterBank::ProcessBand(YCrossoverBand& record, int32_t v, const double* in,
                                       double* out, int32_t n) {
  record.SetBandCount(bandCount);
  if (record.carry.count < n) {
    record.carry.SetCapacity(n);
    record.carry.count = n;
  }
  // The carry passes a partly filtered signal from one band to the next. The bands of a chunk
  // therefore have to be processed in ascending order with the same n and the same input, and none
  // may be left out.
  double* carry = record.carry.data;
  const int32_t bands = bandCount;
  if (orderCode <= 1) {
    if (v == 0) {
      YVectorKernels::ProcessBiquadCascadeDouble(LP[0].stages, record.State(2 * bands)->stage,
                                                 LP[0].count, in, out, n, false);
      return;
    }
    // First-order bands peel the signal from the bottom: the carry holds the input after the high
    // passes of splits 0 to v-1, and the band is that carry through low pass v. Band 1 starts the
    // chain from the input, and the top band is the carry itself.
    YVectorKernels::ProcessBiquadCascadeDouble(HP[v - 1].stages,
                                               record.State(4 * (v - 1) * bands)->stage,
                                               HP[v - 1].count, v == 1 ? in : carry, carry, n, false);
    if (v < bands - 1) {
      YVectorKernels::ProcessBiquadCascadeDouble(LP[v].stages, record.State((4 * v + 2) * bands)->stage,
                                                 LP[v].count, carry, out, n, false);
    } else {
      std::memcpy(out, carry, static_cast<size_t>(n) * sizeof(double));
    }
    return;
  }
  // From band 2 on, the input first passes the all-passes of splits 0 to v-2, so the band gets the
  // phase shift that the lower bands picked up at those splits. One more all-pass per band is
  // enough, because the carry already holds the earlier ones: band 3 adds only split 1's to what
  // band 2 left.
  const double* source = in;
  if (v >= 2) {
    YVectorKernels::ProcessBiquadCascadeDouble(AP[v - 2].stages,
                                               record.State((4 * v + 1) * bands + v - 2)->stage,
                                               AP[v - 2].count, v == 2 ? in : carry, carry, n, false);
    source = carry;
  }
  RunList(record, v, source, out, n);
}

void YCrossoverFilterBank::ProcessAllPass(YCrossoverBand& record, int32_t row, const double* in, double* out,
                                          int32_t n) {
  record.SetBandCount(bandCount);
  // Runs the all-passes of all splits in place on out. The state is row 4*row+1 of the table,
  // where ProcessBand keeps its own all-pass state for bands 2 and up. A record used for both
  // needs row 0 or 1 here, or the two would overwrite each other's state.
  if (out != in) std::copy(in, in + n, out);
  for (int32_t j = 0; j + 1 < bandCount; ++j) {
    YVectorKernels::ProcessBiquadCascadeDouble(AP[j].stages, record.State((4 * row + 1) * bandCount + j)->stage,
                                               AP[j].count, out, out, n, false);
  }
}

void YCrossoverFilterBank::ProcessBandMagnitude(YCrossoverBand& record, int32_t v,
                                                const double* in, double* out, int32_t n) {
  // Leaves out the all-passes, which change only phase, and does not touch the carry, so bands can
  // be asked for in any order. For codes 0 and 1 the chain differs from ProcessBand's: one high
  // pass, then all the low passes above.
  record.SetBandCount(bandCount);
  RunList(record, v, in, out, n);
}

// ---- YDoubleFFTFilter ----

void YDoubleFFTFilterState::Clear() {
  // The ring is not cleared here, since the reset flag makes the next Process or Hold do it in
  // StartOver. The tail is cleared at once because StartOver clears it only after two or more
  // deferred hops, and that count is set to zero here.
  reset = true;
  position = 0;
  deferred = 0;
  loud = 0;
  std::fill(tail.data, tail.data + tail.count, 0.0);
}

void YDoubleFFTScratch::Prepare(int32_t n) {
  // Zeroed room of its own stays out of the resident memory until a transform runs in it.
  if (block.capacity < n) block.SetCapacityZeroed(n);
  // The block only grows, but the transform has exactly one size. Filters that share a scratch
  // must agree on it: after a Prepare for another size, Run gives silence for the others.
  block.count = std::max(block.count, n);
  fft.SetSize(n);
  fft.AllocateWorkBuffer();
  SizeKnown();
}

void YDoubleFFTScratch::Remember(int32_t count) {
  // Sets how many input hops are remembered with their spectra; zero or less frees them. Filters
  // that share the scratch and get the same input, like the bands of one channel, then need one
  // forward transform per hop between them.
  count = std::max(count, 0);
  if (count == 0) {
    known.clear();
    known.shrink_to_fit();
  } else {
    known.resize(static_cast<size_t>(count));
    for (auto& entry : known) {
      if (entry == nullptr) entry = std::make_unique<Known>();
    }
  }
  nextKnown = 0;
  SizeKnown();
}

// Every entry forgotten and sized for the transform; the blocks stay untouched until a hop
// is kept, so room that no hop uses costs no resident memory.
void YDoubleFFTScratch::SizeKnown() {
  const int32_t n = fft.size;
  for (auto& entry : known) {
    entry->valid = false;
    for (auto [a, count] : {std::pair{&entry->input, n / 2}, std::pair{&entry->spectrum, n}}) {
      if (a->capacity < count) a->SetCapacityZeroed(count);
      a->count = count;
    }
  }
}

const double* YDoubleFFTScratch::Recall(const double* input, int32_t hop) const {
  const size_t bytes = static_cast<size_t>(hop) * sizeof(double);
  for (const auto& entry : known) {
    // The comparison is bit by bit, so a hop that differs only in the sign of a zero counts as new
    // and costs one more transform. The size test comes first, so memcmp never reads past an entry
    // made for another size.
    if (entry->valid && 2 * hop == entry->spectrum.count && std::memcmp(entry->input.data, input, bytes) == 0) {
      return entry->spectrum.data;
    }
  }
  return nullptr;
}

double* YDoubleFFTScratch::Keep(const double* input, int32_t hop) {
  if (known.empty()) return nullptr;
  Known& entry = *known[static_cast<size_t>(nextKnown)];
  // The entries are reused in turn, so the oldest goes first.
  nextKnown = nextKnown + 1 < static_cast<int32_t>(known.size()) ? nextKnown + 1 : 0;
  // The entry counts as valid before its spectrum exists. The caller has to fill the returned room
  // with the transform of this very input before the next Recall.
  entry.valid = 2 * hop == entry.spectrum.count;
  if (!entry.valid) return nullptr;
  std::memcpy(entry.input.data, input, static_cast<size_t>(hop) * sizeof(double));
  return entry.spectrum.data;
}

namespace {

// The kernel spectra that filters hold, found by their taps.
struct SpectrumRegistry {
  std::mutex lock;
  std::vector<std::weak_ptr<const YDoubleKernelSpectrum>> entries;
};

SpectrumRegistry& Spectra() {
  // Goes with the library, which a host may load and unload many times: only a filter's
  // preparation reads it, and a spectrum let go of after it holds only weak references.
  static SpectrumRegistry registry;
  return registry;
}

}  // namespace

void YDoubleFFTFilter::SetKernelLength(int32_t k) {
  k = std::max(k, 1);
  kernel.SetCapacity(k);
  // Taps gained by growing read zero and the existing ones stay. The spectrum and the FFT size
  // still belong to the old length until PrepareKernel runs.
  for (int32_t i = kernel.count; i < k; ++i) kernel.data[i] = 0.0;
  kernel.count = k;
  kernelLength = k;
}

void YDoubleFFTFilter::PrepareKernel() {
  const int32_t k = kernelLength;
  // The size is the power of two at or above 2k-2. A hop is half of it, at least k-1 samples, so
  // hop + k - 1 output samples fit into one transform and nothing wraps round. For k = 5 the size
  // is 8 and the hop 4, and 4+5-1 = 8 just fits; k = 8192 gives 16384.
  int32_t f = 2 * k - 2;
  if (f >= 3) {
    int32_t p = 1;
    while (p < f) p <<= 1;
    f = p;
  }
  fftSize = std::max(f, 2);
  if (scratch == nullptr) scratch = std::make_shared<YDoubleFFTScratch>();
  scratch->Prepare(fftSize);
  const size_t taps = static_cast<size_t>(std::min(k, fftSize));
  const auto same = [&](const YDoubleKernelSpectrum& known) {
    return known.values.count == fftSize && known.taps.size() == taps &&
           (taps == 0 || std::memcmp(known.taps.data(), kernel.data, taps * sizeof(double)) == 0);
  };
  // A kernel with unchanged taps stops here, without the lock and without a transform. The scratch
  // above is prepared in either case, as it may be a new one.
  if (spectrum != nullptr && same(*spectrum)) return;
  SpectrumRegistry& registry = Spectra();
  // The lock is held through the transform below, so two filters that prepare the same kernel at
  // the same time build it once and share it.
  std::lock_guard<std::mutex> hold(registry.lock);
  auto& entries = registry.entries;
  std::erase_if(entries, [](const std::weak_ptr<const YDoubleKernelSpectrum>& entry) { return entry.expired(); });
  for (const auto& entry : entries) {
    if (auto known = entry.lock(); known != nullptr && same(*known)) {
      spectrum = std::move(known);
      return;
    }
  }
  auto made = std::make_shared<YDoubleKernelSpectrum>();
  made->taps.assign(kernel.data, kernel.data + taps);
  YDoubleArray& values = made->values;
  values.SetCapacity(fftSize);
  values.count = fftSize;
  std::fill(values.data, values.data + fftSize, 0.0);
  std::memcpy(values.data, kernel.data, taps * sizeof(double));
  scratch->fft.Forward(values.data);
  // The registry gets only a weak reference. The spectrum lives as long as some filter holds it,
  // and a later search drops the expired entry.
  entries.push_back(made);
  spectrum = std::move(made);
}

void YDoubleFFTFilter::PrepareState(YDoubleFFTFilterState& state) const {
  const int32_t hop = fftSize / 2;
  for (YDoubleArray* a : {&state.ring, &state.tail}) {
    // State is never shrunk, so one that was sized for a longer kernel still serves a shorter one.
    if (a->count >= hop) continue;
    // Grown storage reads zero as it comes, its pages untouched until the state runs.
    if (a->capacity < hop) {
      a->SetCapacityZeroed(std::max(hop, 2 * a->capacity));
    } else {
      std::fill(a->data + a->count, a->data + hop, 0.0);
    }
    a->count = hop;
  }
}

void YDoubleFFTFilter::PrepareHold(YDoubleFFTFilterState& state) const {
  // Hold refuses to work until this has been called, because it needs held to have room for a
  // whole hop.
  const int32_t hop = fftSize / 2;
  // Only a held filter writes it, so its pages stay untouched until one is held.
  YDoubleArray& a = state.held;
  if (a.capacity < hop) {
    a.count = 0;
    a.SetCapacityZeroed(hop);
  }
  a.count = hop;
}

namespace {

// The ring's slot of m samples read out to out while the input takes its place; in may be out.
void TradeSlot(double* slot, const double* in, double* out, int32_t m) {
  // In and out must be either the same or fully apart. Equal pointers need the swap, since copying
  // the slot out first would overwrite input that is not stored yet.
  if (in == out) {
    std::swap_ranges(slot, slot + m, out);
  } else {
    std::memcpy(out, slot, static_cast<size_t>(m) * sizeof(double));
    std::memcpy(slot, in, static_cast<size_t>(m) * sizeof(double));
  }
}

// The same with float samples, four at a time; each value is read before its place is written.
void TradeSlot(double* slot, const float* in, float* out, int32_t m) {
  int32_t i = 0;
  for (; i + 4 <= m; i += 4) {
    const __m128 x = _mm_loadu_ps(in + i);
    const __m128d low = _mm_loadu_pd(slot + i);
    const __m128d high = _mm_loadu_pd(slot + i + 2);
    _mm_storeu_pd(slot + i, _mm_cvtps_pd(x));
    _mm_storeu_pd(slot + i + 2, _mm_cvtps_pd(_mm_movehl_ps(x, x)));
    _mm_storeu_ps(out + i, _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)));
  }
  for (; i < m; ++i) {
    const double held = slot[i];
    slot[i] = in[i];
    out[i] = static_cast<float>(held);
  }
}

}  // namespace

void YDoubleFFTFilter::Process(YDoubleFFTFilterState& state, const double* in, double* out, int32_t n) {
  Run(state, in, out, n);
}

void YDoubleFFTFilter::Process(YDoubleFFTFilterState& state, const float* in, float* out, int32_t n) {
  Run(state, in, out, n);
}

namespace {

// Trades the storage of two arrays of one hop each: a hop moves between them without a copy.
void TradeStorage(YDoubleArray& a, YDoubleArray& b) {
  std::swap(a.data, b.data);
  std::swap(a.capacity, b.capacity);
  std::swap(a.count, b.count);
}

// A new stream's first hop reads out silence; a tail whose place kept a hop of input is
// cleared with it.
void StartOver(YDoubleFFTFilterState& state, int32_t hop) {
  state.reset = false;
  state.position = 0;
  // After two deferred hops the tail's storage holds input samples, which would otherwise be added
  // to the output as if they were a tail. With one deferred hop it still holds a real tail.
  if (state.deferred >= 2) std::fill(state.tail.data, state.tail.data + hop, 0.0);
  state.deferred = 0;
  std::fill(state.ring.data, state.ring.data + hop, 0.0);
}

}  // namespace

template <typename Sample>
void YDoubleFFTFilter::Run(YDoubleFFTFilterState& state, const Sample* in, Sample* out, int32_t n) {
  const int32_t f = fftSize;
  const int32_t hop = f / 2;
  if (state.tail.count < hop || state.ring.count < hop) PrepareState(state);
  YDoubleFFTScratch* room = scratch.get();
  // The scratch may have been prepared for another size by a filter that shares it, so this is
  // checked on each call.
  if (hop < 1 || room == nullptr || room->fft.size != f || room->block.count < f || spectrum == nullptr) {
    // Not prepared for this kernel: silence rather than a transform of the wrong size.
    if (n > 0) std::fill(out, out + n, Sample(0));
    return;
  }
  if (state.reset || state.position >= hop) StartOver(state, hop);
  // Has to come before the first TradeSlot: after a Hold, the ring from the position on does not
  // contain output yet.
  if (state.deferred > 0) Resume(state, *room);
  for (int32_t done = 0; done < n;) {
    const int32_t m = std::min(n - done, hop - state.position);
    // The ring serves two hops at once: places before the position hold new input, the places from
    // it on hold output still to be read. Output thus lags the input by one hop. With a hop of 4,
    // position 3 and n = 6, the parts are 1, 4 and 1 samples, with a convolution after each of the
    // first two.
    TradeSlot(state.ring.data + state.position, in + done, out + done, m);
    done += m;
    state.position += m;
    if (state.position < hop) break;
    // A full hop is convolved at once, even when the call ends here. So the ring has output ready
    // and the position is below the hop whenever Run returns.
    state.position = 0;
    // Hold refuses while this count is above zero, and only full hops that go through here lower
    // it.
    if (state.loud > 0) --state.loud;
    Convolve(state, *room);
  }
}

bool YDoubleFFTFilter::Hold(YDoubleFFTFilterState& state, const float* in, int32_t n) {
  const int32_t f = fftSize;
  const int32_t hop = f / 2;
  const YDoubleFFTScratch* room = scratch.get();
  // Takes input without giving output or running a transform. False means that nothing was
  // consumed, and the caller has to use Process for these samples instead.
  if (hop < 1 || room == nullptr || room->fft.size != f || room->block.count < f || spectrum == nullptr ||
      state.tail.count < hop || state.ring.count < hop || state.held.count < hop || state.loud > 0) {
    return false;
  }
  if (state.reset || state.position >= hop) StartOver(state, hop);
  for (int32_t done = 0; done < n;) {
    const int32_t m = std::min(n - done, hop - state.position);
    // The places the input takes held output of the hop before, which nobody reads now.
    double* slot = state.ring.data + state.position;
    const float* x = in + done;
    int32_t i = 0;
    for (; i + 4 <= m; i += 4) {
      const __m128 v = _mm_loadu_ps(x + i);
      _mm_storeu_pd(slot + i, _mm_cvtps_pd(v));
      _mm_storeu_pd(slot + i + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
    }
    for (; i < m; ++i) slot[i] = x[i];
    done += m;
    state.position += m;
    if (state.position < hop) break;
    state.position = 0;
    // The hop is kept for the transform a later Process makes. Of the hops put off only the
    // last two reach the output from here on: the one kept before moves to the tail's place,
    // whose tail reaches only the hop nobody read.
    if (state.deferred >= 1) TradeStorage(state.tail, state.held);
    TradeStorage(state.ring, state.held);
    state.deferred = std::min(state.deferred + 1, 2);
  }
  return true;
}

void YDoubleFFTFilter::Settle(YDoubleFFTFilterState& state) {
  const int32_t hop = fftSize / 2;
  YDoubleFFTScratch* room = scratch.get();
  // Does the work now that the next Process would start with. The deferred hops are convolved with
  // the present kernel, so a kernel prepared after this call applies only to later hops.
  if (state.deferred == 0 || state.reset || state.position >= hop || room == nullptr || room->fft.size != fftSize ||
      room->block.count < fftSize || spectrum == nullptr) {
    return;
  }
  Resume(state, *room);
}

void YDoubleFFTFilter::Resume(YDoubleFFTFilterState& state, YDoubleFFTScratch& room) {
  const int32_t hop = fftSize / 2;
  double* tail = state.tail.data;
  const double* block = room.block.data;
  // With one deferred hop the tail is still the real one and is added as it is. With two it holds
  // the older hop's input, which is turned into its tail first, so two convolutions catch up
  // however many hops were held.
  if (state.deferred >= 2) {
    // The tail the hop before the newest left, as its own transform would have made it.
    ConvolveHop(tail, room);
    std::memcpy(tail, block + hop, static_cast<size_t>(hop) * sizeof(double));
  }
  ConvolveHop(state.held.data, room);
  // As Convolve's pass, but the places before the position hold input of the hop being
  // collected, which stays.
  double* ring = state.ring.data;
  const double* next = block + hop;
  // With a hop of 4 and position 1, ring[0] is input already collected and only places 1 to 3 get
  // output. The output for place 0 fell due during Hold, when nobody read it.
  for (int32_t i = state.position; i < hop; ++i) ring[i] = block[i] + tail[i];
  std::memcpy(tail, next, static_cast<size_t>(hop) * sizeof(double));
  state.deferred = 0;
}

namespace {

// The last bins of a spectrum whose products come from the product kernel itself.
constexpr int32_t kEdgeBins = 7;

}  // namespace

void YDoubleFFTFilter::Convolve(YDoubleFFTFilterState& state, YDoubleFFTScratch& room) {
  const int32_t hop = fftSize / 2;
  double* ring = state.ring.data;
  const double* block = room.block.data;
  // Leaves the result in the scratch block and only reads the ring, which can therefore take the
  // output below.
  ConvolveHop(ring, room);
  // The hop's output is its first half plus the last hop's tail, and its second half the next
  // tail: one pass over both.
  double* tail = state.tail.data;
  const double* next = block + hop;
  int32_t i = 0;
  for (; i + 4 <= hop; i += 4) {
    const __m128d low = _mm_add_pd(_mm_loadu_pd(block + i), _mm_loadu_pd(tail + i));
    const __m128d high = _mm_add_pd(_mm_loadu_pd(block + i + 2), _mm_loadu_pd(tail + i + 2));
    _mm_storeu_pd(ring + i, low);
    _mm_storeu_pd(ring + i + 2, high);
    // The old tail value was loaded above, before the new one takes its place.
    _mm_storeu_pd(tail + i, _mm_loadu_pd(next + i));
    _mm_storeu_pd(tail + i + 2, _mm_loadu_pd(next + i + 2));
  }
  for (; i + 2 <= hop; i += 2) {
    _mm_storeu_pd(ring + i, _mm_add_pd(_mm_loadu_pd(block + i), _mm_loadu_pd(tail + i)));
    _mm_storeu_pd(tail + i, _mm_loadu_pd(next + i));
  }
  for (; i < hop; ++i) {
    ring[i] = block[i] + tail[i];
    tail[i] = next[i];
  }
}

void YDoubleFFTFilter::ConvolveHop(const double* ring, YDoubleFFTScratch& room) {
  const int32_t f = fftSize;
  const int32_t hop = f / 2;
  double* block = room.block.data;
  // The same samples through the same transform in the same block give the same bits.
  // The plan follows the alignment of the block it runs in, which the remembered blocks share.
  const double* transformed = room.Recall(ring, hop);
  if (transformed == nullptr) {
    // The transform runs directly in the remembered entry when there is one, which saves a copy,
    // and in the shared block otherwise.
    double* into = room.Keep(ring, hop);
    if (into == nullptr) into = block;
    std::memcpy(into, ring, static_cast<size_t>(hop) * sizeof(double));
    // The zero half leaves room for the kernel's ringing, which becomes the next tail.
    std::fill(into + hop, into + f, 0.0);
    room.fft.Forward(into);
    transformed = into;
  }
  const double* h = spectrum->values.data;
  if (hop < 2 * kEdgeBins + 2) {
    // The product is formed in place, so a remembered spectrum is copied first; otherwise the next
    // filter to recall it would get this filter's product.
    if (transformed != block) std::memcpy(block, transformed, static_cast<size_t>(f) * sizeof(double));
    MultiplyPackedSpectraDouble(block, h, hop);
    room.fft.Inverse(block);
  } else {
    // The product rides on the way into the inverse, except at the spectrum's ends: the
    // product's build of the chosen width forms its last bins in steps of their own (fused
    // ones in some builds), and a product of eight bins, the last seven among them, is one
    // whose last seven go the same way for every width that divides eight.
    alignas(32) double edge[2 * kEdgeBins + 2];
    alignas(32) double edgeKernel[2 * kEdgeBins + 2];
    // Values lie in pairs per bin. For a hop of 8192 this is 2*8185 = 16370, and the 14 values
    // from there end exactly at 16384. The first pair, which holds two real values, goes along as
    // the eighth bin. Smaller hops took the branch above, so the two ends never overlap.
    const size_t tail = 2 * static_cast<size_t>(hop - kEdgeBins);
    for (const auto [to, from] : {std::pair{edge, transformed}, std::pair{edgeKernel, h}}) {
      to[0] = from[0];
      to[1] = from[1];
      std::memcpy(to + 2, from + tail, 2 * kEdgeBins * sizeof(double));
    }
    MultiplyPackedSpectraDouble(edge, edgeKernel, kEdgeBins + 1);
    platform::FftInversePackedProduct(transformed, h, edge, kEdgeBins, block, room.fft.setup, room.fft.workBuffer);
  }
}

// ---- YLinearPhaseFilterBank ----

void YLinearPhaseFilterBank::Design(int32_t bands, YCrossoverFilterBank& bank, int32_t k) {
  bandCount = bands;
  if (bands < 2) return;
  if (k >= 3) {
    int32_t p = 1;
    while (p < k) p <<= 1;
    k = p;
  }
  while (static_cast<int32_t>(filters.size()) < bands) {
    filters.push_back(std::make_unique<YDoubleFFTFilter>());
  }
  filters.resize(static_cast<size_t>(bands));
  // One record serves all bands without clearing: a band uses only its own rows, so each impulse
  // response starts from zero state.
  YCrossoverBand record;
  YDoubleArray impulse;
  impulse.SetCapacity(k);
  impulse.count = k;
  designFFT.SetSize(k);
  for (int32_t i = 0; i < bands; ++i) {
    YDoubleFFTFilter& filter = *filters[i];
    filter.SetKernelLength(k);
    double* h = filter.kernel.data;
    std::fill(impulse.data, impulse.data + k, 0.0);
    impulse.data[0] = 1.0;
    bank.ProcessBandMagnitude(record, i, impulse.data, h, k);
    if (k >= 4) {
      designFFT.Forward(h);
      for (int32_t b = 1; b < k / 2; ++b) {
        // The magnitude replaces the complex bin, which removes the phase. The loop starts at 1
        // because the first pair holds two real values that share no bin and must not be combined.
        h[2 * b] = std::hypot(h[2 * b], h[2 * b + 1]);
        h[2 * b + 1] = 0.0;
      }
      designFFT.Inverse(h);
      // A spectrum without phase gives a response centred on sample 0, with its left half wrapped
      // to the end. Swapping the halves puts the centre at k/2, so all bands get the same delay
      // and stay aligned when they are summed.
      YVectorKernels::SwapDouble(h, h + k / 2, k / 2);
    }
    filter.ShareScratch(scratch);
    filter.PrepareKernel();
  }
}

// ---- YAlgorithmCrossover ----

void YAlgorithmCrossover::SetParameters(YString text) {
  constexpr int32_t kWhole = std::numeric_limits<int32_t>::max();
  // Cuts the next field off the front of text. It returns true if a separator followed, so the
  // last field comes with false.
  const auto next = [&](YString& field) {
    for (int32_t i = 0; i < text.GetLength(); ++i) {
      if (text.GetAt(i) == u';') {
        field = text.Mid(0, i);
        text = text.Mid(i + 1, kWhole);
        return true;
      }
    }
    field = text;
    text = YString();
    return false;
  };
  YString field;
  bool more = next(field);
  const int32_t slope = std::min(ReadInteger(field, 120), 120);
  // Low slopes snap to the smallest one of the mode: 12 for linear phase, 6 otherwise. The upper
  // end is 120.
  Slope = linearPhase ? (slope < 13 ? 12 : slope) : (slope < 7 ? 6 : slope);
  if (!more) return;
  if (linearPhase) {
    more = next(field);
    const int32_t length = std::min(ReadInteger(field, 8192), 8192);
    FilterLength = length <= 64 ? 64 : length;
    if (!more) return;
  }
  for (int32_t i = 0; i < kMaxSplits; ++i) {
    more = next(field);
    // A separator at the very end adds no split: "24;500;" sets only the first one. Splits that
    // are not given keep their value, and Update fills in those that are negative.
    if (field.IsEmpty() && !more) return;
    SplitFrequencies[i] = std::clamp(ReadNumber(field), 20.0, 20000.0);
    if (!more) return;
  }
}

// Children beyond the 32nd get no band and are not run by the banded paths.
int32_t YAlgorithmCrossover::BandCount() const { return std::min(children.count, 32); }

void YAlgorithmCrossover::Reset() {
  ResetChildren();
  for (int32_t c = 0; c < bands.GetCount(); ++c) {
    if (YCrossoverBand* record = bands.Get(c)) {
      const int32_t n = record->bandCount;
      // SetBandCount does nothing for an equal count, so setting zero first forces it to clear the
      // states.
      record->bandCount = 0;
      record->SetBandCount(n);
    }
  }
  for (int32_t c = 0; c < firStates.GetCount(); ++c) {
    if (auto* states = firStates.Get(c)) {
      for (auto& state : *states) state->Clear();
    }
  }
}

int32_t YAlgorithmCrossover::GetLatency(int32_t) {
  if (!linearPhase || firBank.filters.empty()) return 0;
  // All filters are designed with the same kernel length, so the first one speaks for all. Until
  // an Update with two or more children has designed them, the latency is 0.
  return firBank.filters[0]->GetLatency();
}

void YAlgorithmCrossover::Update(int32_t channel, YAlgorithmChannelState& state) {
  YAlgorithmSerial::Update(channel, state);
  const int32_t b = BandCount();
  EnsureScratch(scratch, (channel + 1) * 2 * kAlgorithmChunk);
  bandBlocks.Ensure(channel);
  sums.Ensure(channel);
  inputs.Ensure(channel);
  // Growing the scratch may move it, so the pointers of the earlier channels are set again too.
  // Each channel has two chunks, the band first and the sum after it.
  for (int32_t c = 0; c <= channel; ++c) {
    bandBlocks[c] = scratch.data + c * 2 * kAlgorithmChunk;
    sums[c] = bandBlocks[c] + kAlgorithmChunk;
  }
  if (b < 2) return;
  for (int32_t i = 0; i <= b - 2; ++i) {
    if (SplitFrequencies[i] >= 0) continue;
    const double c0 = i > 0 ? std::log10(SplitFrequencies[i - 1]) : kLog20;
    for (int32_t j = i; j <= b - 2; ++j) {
      // Spreads the missing splits evenly in log frequency between the last given split, or 20 Hz,
      // and 20 kHz. Three bands with only 200 Hz given get 2000 Hz as the second split; four bands
      // with none given get about 112, 632 and 3557 Hz. The results are stored and count as given
      // from then on.
      SplitFrequencies[j] = std::pow(10.0, c0 + (j - i + 1) * (kLog20000 - c0) / (b - i));
    }
    break;
  }
  // Slopes round down to an available order: 6 gives code 0, 12 to 23 code 2, 24 to 47 code 3 and
  // 120 code 7.
  const int32_t code = Slope < 12 ? 0 : Slope < 24 ? 2 : Slope / 24 + 2;
  const double rate = state.settings.SampleRate;
  bank.Setup(b, SplitFrequencies, rate, code);
  if (!linearPhase) {
    YCrossoverBand& record = bands.Ensure(channel);
    record.SetBandCount(b);
    // Sized here for the largest chunk, so ProcessBand does not have to grow it while audio runs.
    if (record.carry.count < kAlgorithmChunk) {
      record.carry.SetCapacity(kAlgorithmChunk);
      record.carry.count = kAlgorithmChunk;
    }
    return;
  }
  // FilterLength is meant for 48 kHz and scales with the rate, so the kernel covers about the same
  // time: 8192 becomes 16384 at 96 kHz. At 44.1 kHz it scales to 7526, whose nearest power of two
  // is 8192 again.
  const int32_t k = NearestPowerOfTwo(std::nearbyint(rate / 48000.0 * FilterLength));
  // The kernels are shared by the channels, so the costly design runs for the first channel
  // updated and the others find it unchanged. A new setting that affects the kernels has to be
  // added to this comparison.
  const bool same = designedBands == b && designedRate == rate && designedLength == k &&
                    designedOrder == code &&
                    std::equal(SplitFrequencies, SplitFrequencies + b - 1, designedSplits);
  if (!same) {
    firBank.Design(b, bank, k);
    designedBands = b;
    designedRate = rate;
    designedLength = k;
    designedOrder = code;
    std::copy(SplitFrequencies, SplitFrequencies + b - 1, designedSplits);
  }
  auto& states = firStates.Ensure(channel);
  while (static_cast<int32_t>(states.size()) < b) states.push_back(std::make_unique<YDoubleFFTFilterState>());
  states.resize(static_cast<size_t>(b));
  for (int32_t i = 0; i < b; ++i) firBank.filters[i]->PrepareState(*states[i]);
}

void YAlgorithmCrossover::Band(int32_t channel, int32_t i, const double* x, double* y,
                               float* band, int32_t k) {
  if (linearPhase) {
    // x and y are separate buffers, so x survives and the next band starts from the same input.
    firBank.filters[i]->Process(*(*firStates.Get(channel))[i], x, y, k);
  } else {
    bank.ProcessBand(*bands.Get(channel), i, x, y, k);
  }
  ToFloat(y, band, k);
}

void YAlgorithmCrossover::ProcessChannel(int32_t channel, const float* in, float* out,
                                         int32_t samples) {
  const int32_t e = children.count;
  if (e == 0) {
    CopyBlock(in, out, samples);
    return;
  }
  const int32_t b = BandCount();
  const bool ready = linearPhase ? firStates.Get(channel) != nullptr &&
                                       static_cast<int32_t>(firStates.Get(channel)->size()) == b &&
                                       firBank.bandCount == b
                                 : bands.Get(channel) != nullptr && bank.bandCount == b;
  // With one child, or before Update has set up this channel for the present number of bands, the
  // first child gets the whole signal unsplit.
  if (e == 1 || !ready) {
    children[0]->ProcessChannel(channel, in, out, samples);
    return;
  }
  alignas(32) double x[kAlgorithmChunk];
  alignas(32) double y[kAlgorithmChunk];
  alignas(32) float band[kAlgorithmChunk];
  alignas(32) float sum[kAlgorithmChunk];
  for (int32_t done = 0; done < samples;) {
    const int32_t k = std::min(kAlgorithmChunk, samples - done);
    ToDouble(in + done, x, k);
    for (int32_t i = 0; i < b; ++i) {
      Band(channel, i, x, y, band, k);
      if (i == 0) {
        // The first child writes straight into the sum, so the sum needs no clearing.
        children[0]->ProcessChannel(channel, band, sum, k);
      } else {
        children[i]->ProcessChannel(channel, band, band, k);
        AddTo(sum, band, k);
      }
    }
    CopyBlock(sum, out + done, k);
    done += k;
  }
}

void YAlgorithmCrossover::ProcessChannels(const float* const* ins, float* const* outs,
                                          int32_t samples, int32_t channels) {
  const int32_t e = children.count;
  // The joint path does not repeat ProcessChannel's readiness check. It relies on Update having
  // run for all these channels with the present children.
  if (!AllChannels || e == 0 || channels > bandBlocks.GetCount()) {
    ProcessChannelsPerChannel(ins, outs, samples, channels);
    return;
  }
  if (e == 1) {
    children[0]->ProcessChannels(ins, outs, samples, channels);
    return;
  }
  const int32_t b = BandCount();
  alignas(32) double x[kAlgorithmChunk];
  alignas(32) double y[kAlgorithmChunk];
  for (int32_t done = 0; done < samples;) {
    const int32_t k = std::min(kAlgorithmChunk, samples - done);
    for (int32_t i = 0; i < b; ++i) {
      // All channels get band i before child i runs, as the child takes them together. The carry
      // belongs to the channel's own record, so switching between channels does not disturb the
      // order of bands.
      for (int32_t c = 0; c < channels; ++c) {
        ToDouble(ins[c] + done, x, k);
        Band(c, i, x, y, bandBlocks[c], k);
      }
      if (i == 0) {
        children[0]->ProcessChannels(&bandBlocks[0], &sums[0], k, channels);
      } else {
        children[i]->ProcessChannels(&bandBlocks[0], &bandBlocks[0], k, channels);
        for (int32_t c = 0; c < channels; ++c) AddTo(sums[c], bandBlocks[c], k);
      }
    }
    // Output is written only after the last band, because the input is read again for each band
    // and outs may be the same buffers as ins.
    for (int32_t c = 0; c < channels; ++c) CopyBlock(sums[c], outs[c] + done, k);
    done += k;
  }
}
