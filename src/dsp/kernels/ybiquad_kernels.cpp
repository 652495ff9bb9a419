// Baseline (SSE2) builds of the biquad and IIR filter family.
//
// Every output of a section passes the limit of +-100000 before it is written and kept as
// state (min with the top, then max with the bottom, in the x86 operand order, so a NaN comes
// out as +100000): an overdriven or unstable section, or a NaN or infinity at the input, never
// leaves a non-finite value in a state; a non-finite input leaves the input history after two
// samples, and the limited output history decays like any other. The limit test is a
// predicted branch rather than the min and max themselves, which keeps it off the
// recurrence's dependency chain; the values are those of the plain min and max.
//
// A merged pair's outputs are limited the same way. A fourth-order direct form whose outputs
// are held at the limit can lock into an oscillation between +-100000 for good (one spike of
// 1e7 into a merged 4th-order Butterworth low-pass does it), so when a pair's output has to
// be limited, the pair restarts from silence: its eight history values become 0.
//
// The one-pole smoother has no limit; it restarts from 0 when its value stops being finite.
#include "dsp/kernels/ybiquad_kernels.h"

#include <emmintrin.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/kernels/ykernels.h"
#include "dsp/ybiquad.h"

namespace ykernels::baseline {
#include "dsp/kernels/ybiquad_common.h"

namespace {

// The cascades' chunk: scratch buffers of this many doubles, with room in front.
constexpr int32_t kChunk = 256;
constexpr int32_t kFront = 4;  // 32 bytes, so the buffer proper stays aligned

// ---- the limit ----

inline __m128d Limit2(__m128d y) {
  return _mm_max_pd(_mm_min_pd(y, _mm_set1_pd(kLimit)), _mm_set1_pd(-kLimit));
}

inline __m128d Limited2(__m128d y) {
  const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), y);
  if (__builtin_expect(_mm_movemask_pd(_mm_cmple_pd(magnitude, _mm_set1_pd(kLimit))) != 3, 0)) {
    return Limit2(y);
  }
  return y;
}

// ---- samples in and out, two at a time as doubles ----

inline __m128d Load2(const double* p) { return _mm_loadu_pd(p); }
inline __m128d Load2(const float* p) {
  return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
inline void Store2(double* p, __m128d v) { _mm_storeu_pd(p, v); }
inline void Store2(float* p, __m128d v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(_mm_cvtpd_ps(v)));
}

inline __m128d Low(__m128d v) { return _mm_unpacklo_pd(v, v); }
inline __m128d High(__m128d v) { return _mm_unpackhi_pd(v, v); }
inline __m128d Swap(__m128d v) { return _mm_shuffle_pd(v, v, 1); }

// ---- one section ----

// The section recurrence, two outputs per step from the history at the start of the step:
//   y[n]   = b0 x[n] + b1 x1 + b2 x2 + fa1 y1 + fa2 y2
//   y[n+1] = b0 x[n+1] + (b1 + fa1 b0) x[n] + (b2 + fa1 b1) x1 + fa1 b2 x2
//            + (fa1^2 + fa2) y1 + fa1 fa2 y2
// and a lone last sample by the plain recurrence. In and out may be the same buffer.
template <typename Sample>
void RunSection(const YBiquad* filter, YBiquadState* state, const Sample* in, Sample* out,
                int32_t count) {
  if (count <= 0) return;
  const double b0 = filter->b0;
  const double fa1 = filter->fa1;
  const double b1 = filter->b1;
  const double fa2 = filter->fa2;
  const double b2 = filter->b2;
  // Lanes: (y[n], y[n+1]). The histories are kept as (older, newer) pairs.
  const __m128d kXa = _mm_setr_pd(b0, b1 + fa1 * b0);
  const __m128d kXb = _mm_setr_pd(0.0, b0);
  const __m128d kX1 = _mm_setr_pd(b1, b2 + fa1 * b1);
  const __m128d kX2 = _mm_setr_pd(b2, fa1 * b2);
  // (older, newer) output pair times these, plus the swapped pair times the next, gives the
  // feedback of both outputs.
  const __m128d kYStraight = _mm_setr_pd(fa2, fa1 * fa1 + fa2);
  const __m128d kYSwapped = _mm_setr_pd(fa1, fa1 * fa2);
  __m128d x = _mm_setr_pd(state->x2, state->x1);
  __m128d y = _mm_setr_pd(state->y2, state->y1);
  int32_t i = 0;
  for (; i + 2 <= count; i += 2) {
    const __m128d xn = Load2(in + i);
    const __m128d feedForward =
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(Low(xn), kXa), _mm_mul_pd(High(xn), kXb)),
                   _mm_add_pd(_mm_mul_pd(High(x), kX1), _mm_mul_pd(Low(x), kX2)));
    const __m128d straight = _mm_add_pd(_mm_mul_pd(y, kYStraight), feedForward);
    y = Limited2(_mm_add_pd(straight, _mm_mul_pd(Swap(y), kYSwapped)));
    Store2(out + i, y);
    x = xn;
  }
  double x1 = _mm_cvtsd_f64(High(x));
  double x2 = _mm_cvtsd_f64(x);
  double y1 = _mm_cvtsd_f64(High(y));
  double y2 = _mm_cvtsd_f64(y);
  if (i < count) {
    const double xn = static_cast<double>(in[i]);
    const double yn = SectionOutput(b0, fa1, b1, fa2, b2, xn, y1, x1, y2, x2);
    out[i] = static_cast<Sample>(yn);
    x2 = x1;
    x1 = xn;
    y2 = y1;
    y1 = yn;
  }
  state->y1 = y1;
  state->x1 = x1;
  state->y2 = y2;
  state->x2 = x2;
}

// ---- a merged pair ----

// The fourth-order recurrence one sample at a time, in place.
void RunPair(const YBiquadCombined* section, YBiquadPairState* state, double* buffer,
             int32_t count) {
  if (count <= 0) return;
  const double k[9] = {section->b0,  section->b1,  section->b2,  section->b3, section->b4,
                       section->fa1, section->fa2, section->fa3, section->fa4};
  double h[8] = {state->x1, state->x2, state->x3, state->x4,
                 state->y1, state->y2, state->y3, state->y4};
  for (int32_t i = 0; i < count; ++i) buffer[i] = PairStep(k, buffer[i], h);
  *state = YBiquadPairState{h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7]};
}

// ---- cascades ----

void ToDouble(const double* in, double* out, int32_t count) {
  std::memcpy(out, in, static_cast<size_t>(count) * sizeof(double));
}

void ToDouble(const float* in, double* out, int32_t count) {
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128 v = _mm_loadu_ps(in + i);
    _mm_store_pd(out + i, _mm_cvtps_pd(v));
    _mm_store_pd(out + i + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
  }
  for (; i < count; ++i) out[i] = static_cast<double>(in[i]);
}

void FromDouble(const double* in, double* out, int32_t count) {
  std::memcpy(out, in, static_cast<size_t>(count) * sizeof(double));
}

void FromDouble(const double* in, float* out, int32_t count) {
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128 low = _mm_cvtpd_ps(_mm_load_pd(in + i));
    const __m128 high = _mm_cvtpd_ps(_mm_load_pd(in + i + 2));
    _mm_storeu_ps(out + i, _mm_movelh_ps(low, high));
  }
  for (; i < count; ++i) out[i] = static_cast<float>(in[i]);
}

// One stage of a short-path group: a single section or a merged pair, with its own copy of
// the coefficients and the running history while the group's samples pass.
struct ShortStage {
  bool merged;
  // Single: b0, b1, b2, fa1, fa2. Merged: b0 .. b4, fa1 .. fa4.
  double k[9];
  // Single: x1, x2, y1, y2. Merged: x1 .. x4, y1 .. y4.
  double h[8];
  YBiquadState* first;
  YBiquadState* second;

  void LoadSingle(const YBiquad* filter, YBiquadState* state) {
    merged = false;
    k[0] = filter->b0;
    k[1] = filter->b1;
    k[2] = filter->b2;
    k[3] = filter->fa1;
    k[4] = filter->fa2;
    h[0] = state->x1;
    h[1] = state->x2;
    h[2] = state->y1;
    h[3] = state->y2;
    first = state;
    second = nullptr;
  }

  void LoadPair(const YBiquadCombined* section, YBiquadState* a, YBiquadState* b) {
    merged = true;
    const double coefficients[9] = {section->b0,  section->b1,  section->b2,
                                    section->b3,  section->b4,  section->fa1,
                                    section->fa2, section->fa3, section->fa4};
    std::memcpy(k, coefficients, sizeof(k));
    const YBiquadPairState pair = GatherPair(*a, *b);
    const double history[8] = {pair.x1, pair.x2, pair.x3, pair.x4,
                               pair.y1, pair.y2, pair.y3, pair.y4};
    std::memcpy(h, history, sizeof(h));
    first = a;
    second = b;
  }

  double Step(double x) {
    if (!merged) {
      const double y = SectionOutput(k[0], k[3], k[1], k[4], k[2], x, h[2], h[0], h[3], h[1]);
      h[1] = h[0];
      h[0] = x;
      h[3] = h[2];
      h[2] = y;
      return y;
    }
    return PairStep(k, x, h);
  }

  void Store() const {
    if (!merged) {
      first->x1 = h[0];
      first->x2 = h[1];
      first->y1 = h[2];
      first->y2 = h[3];
      return;
    }
    ScatterPair({h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7]}, first, second);
  }
};

// Blocks below 8 samples and the 1 to 3 samples after the chunks: the stages in groups of
// four, each sample through a whole group at once. The first group reads in, every later one
// works on out in place.
template <typename Sample, typename Stages>
void RunShort(const Stages& stages, int32_t stageCount, const Sample* in, Sample* out,
              int32_t count, bool pairing) {
  for (int32_t g = 0; g < stageCount; g += 4) {
    const int32_t size = stageCount - g < 4 ? stageCount - g : 4;
    const Sample* source = g == 0 ? in : out;
    if (size == 1) {
      RunSection(stages.Filter(g), stages.State(g), source, out, count);
      continue;
    }
    ShortStage group[4];
    int32_t units = 0;
    for (int32_t k = g; k < g + size;) {
      if (pairing && k + 1 < g + size) {
        YBiquadCombined* section =
            stages.Filter(k)->GetCombined(stages.Filter(k + 1), stages.State(k), stages.State(k + 1));
        group[units++].LoadPair(section, stages.State(k), stages.State(k + 1));
        k += 2;
      } else {
        group[units++].LoadSingle(stages.Filter(k), stages.State(k));
        k += 1;
      }
    }
    for (int32_t i = 0; i < count; ++i) {
      double v = static_cast<double>(source[i]);
      for (int32_t u = 0; u < units; ++u) v = group[u].Step(v);
      out[i] = static_cast<Sample>(v);
    }
    for (int32_t u = 0; u < units; ++u) group[u].Store();
  }
}

template <typename Sample, typename Stages>
void RunCascade(const Stages& stages, int32_t stageCount, const Sample* in, Sample* out,
                int32_t count, bool allowPairing) {
  if (count <= 0) return;
  if (stageCount <= 0) {
    if (in != out) std::memmove(out, in, static_cast<size_t>(count) * sizeof(Sample));
    return;
  }
  const bool pairing = allowPairing && stages.Filter(0)->pairing != 0;
  const int32_t blocked = count >= 8 ? count & ~3 : 0;
  alignas(32) double areaA[kFront + kChunk];
  alignas(32) double areaB[kFront + kChunk];
  double* const bufferA = areaA + kFront;
  double* const bufferB = areaB + kFront;
  for (int32_t done = 0; done < blocked; done += kChunk) {
    const int32_t chunk = blocked - done < kChunk ? blocked - done : kChunk;
    ToDouble(in + done, bufferA, chunk);
    double* current = bufferA;
    double* other = bufferB;
    int32_t k = 0;
    if (pairing) {
      for (; k + 1 < stageCount; k += 2) {
        YBiquadState* first = stages.State(k);
        YBiquadState* second = stages.State(k + 1);
        YBiquadCombined* section = stages.Filter(k)->GetCombined(stages.Filter(k + 1), first, second);
        YBiquadPairState pair = GatherPair(*first, *second);
        // In place in the current buffer: the same result as a copy into the other one.
        RunPair(section, &pair, current, chunk);
        ScatterPair(pair, first, second);
      }
    }
    for (; k < stageCount; ++k) {
      RunSection(stages.Filter(k), stages.State(k), static_cast<const double*>(current), other,
                 chunk);
      double* const t = current;
      current = other;
      other = t;
    }
    FromDouble(current, out + done, chunk);
  }
  if (blocked < count) {
    RunShort(stages, stageCount, in + blocked, out + blocked, count - blocked, pairing);
  }
}

}  // namespace

void ProcessBiquadDouble(YBiquad* filter, YBiquadState* state, const double* in, double* out,
                         int32_t count) {
  RunSection(filter, state, in, out, count);
}

void ProcessBiquadStage(YBiquad* filter, YBiquadState* state, const double* in, double* out,
                        int32_t count) {
  RunSection(filter, state, in, out, count);
}

void ProcessBiquad(YBiquad* filter, YBiquadState* state, const float* in, float* out,
                   int32_t count) {
  RunSection(filter, state, in, out, count);
}

double OnePoleSmooth(float* out, const float* in, int32_t count, double gain, double coefficient,
                     double state) {
  if (count <= 0) return state;
  double y = state;
  for (int32_t i = 0; i < count; ++i) {
    y = coefficient * y + gain * static_cast<double>(in[i]);
    // A NaN or infinity would otherwise stay in the detector's state for good.
    if (__builtin_expect(!(std::fabs(y) <= DBL_MAX), 0)) y = 0.0;
    out[i] = static_cast<float>(y);
  }
  return y;
}

void ProcessBiquadPair(YBiquadCombined* section, YBiquadPairState* state, double* buffer,
                       int32_t count) {
  RunPair(section, state, buffer, count);
}

void CombineBiquads(YBiquadCombined* section, const YBiquad* first, const YBiquad* second) {
  CombineSections(section, *first, *second);
}

void ComputeBiquadMatrix(YBiquad* filter) {
  double* const matrix = AlignedMatrix(filter->matrixArea);
  BuildSectionMatrix(filter->fa1, filter->fa2, matrix);
  filter->matrix = matrix;
  filter->dirty = 0;
}

void ComputeCombinedMatrix(YBiquadCombined* section) {
  double* const matrix = AlignedMatrix(section->matrixArea);
  BuildPairMatrix(*section, matrix);
  section->matrix = matrix;
  section->changed = 0;
}

void ProcessBiquadCascade(YBiquad* filters, YBiquadState* states, int32_t stageCount,
                          const float* in, float* out, int32_t count, bool allowPairing) {
  RunCascade(DirectStages{filters, states}, stageCount, in, out, count, allowPairing);
}

void ProcessBiquadCascadeIndirect(YBiquad* const* filters, YBiquadState* const* states,
                                  int32_t stageCount, const float* in, float* out, int32_t count,
                                  bool allowPairing) {
  RunCascade(IndirectStages{filters, states}, stageCount, in, out, count, allowPairing);
}

void ProcessBiquadCascadeDouble(YBiquad* filters, YBiquadState* states, int32_t stageCount,
                                const double* in, double* out, int32_t count, bool allowPairing) {
  RunCascade(DirectStages{filters, states}, stageCount, in, out, count, allowPairing);
}

// Channel after channel: a section's two lanes already hold two samples of one channel.
void ProcessBiquadCascadeIndirectPair(YBiquad* const* filters, YBiquadState* const* states,
                                      YBiquadState* const* pairedStates, int32_t stageCount,
                                      const float* in, float* out, const float* pairedIn,
                                      float* pairedOut, int32_t count, bool allowPairing) {
  RunCascade(IndirectStages{filters, states}, stageCount, in, out, count, allowPairing);
  RunCascade(IndirectStages{filters, pairedStates}, stageCount, pairedIn, pairedOut, count,
             allowPairing);
}

void ProcessBiquadCascadeIndirectDouble(YBiquad* const* filters, YBiquadState* const* states,
                                        int32_t stageCount, const double* in, double* out,
                                        int32_t count, bool allowPairing) {
  RunCascade(IndirectStages{filters, states}, stageCount, in, out, count, allowPairing);
}

}  // namespace ykernels::baseline

// The pair lock for the wide builds, which must not expand the lock's inline code under their
// own instruction sets: one attempt, never a wait (the filters run on the audio thread).
namespace ykernels {

bool TryLockCombined(YBiquadCombined* section) {
  return platform::TryAcquireSRWLockExclusive(&section->lock);
}

void UnlockCombined(YBiquadCombined* section) {
  YSRWLock* slot = &section->lock;
  ReleaseSRWLockGuard(&slot);
}

}  // namespace ykernels
