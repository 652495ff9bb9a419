// The width-generic builds of the biquad and IIR filter family, written over the filter lane
// policy (FilterLanes, four doubles) and included inside a wide build's namespace after it.
//
// One section, one merged pair and the one-pole smoother run four samples per step: the
// four outputs of a group come from the history before the group through the block matrix
// (ybiquad_common.h), one chain of fused multiply-adds per group instead of four dependent
// steps. A cascade of three or more units (sections, or merged pairs) runs its units side by
// side instead, one unit per lane: at step t lane j filters sample t - 2j (merged pairs:
// t - j), whose input lane j - 1 produced two steps (one step) before, so every step advances
// every unit by one sample and no unit waits on its own recurrence for more than one step. Short blocks and the samples that do
// not fill a group run the baseline build's plain recurrences.
//
// The limit is the baseline build's: every output of a section is held to +-100000 (a NaN
// becomes +100000) before it is stored and fed back, and a merged pair whose output has to be
// held restarts from silence. A group or step with a value beyond the limit is rare, so it is
// found by one test of the whole group and then redone sample by sample (or lane by lane)
// with exactly those rules.
#pragma once

#include "dsp/kernels/ybiquad_common.h"

namespace {

using FL = FilterLanes;
using FV = FilterLanes::V;

// Cascade chunks of the unit-by-unit path: doubles per scratch buffer.
constexpr int32_t kChunk = 256;
// The most units that run side by side: four registers of four lanes.
constexpr int32_t kMaxLaneUnits = 16;

// ---- one section ----

struct SectionCoefficients {
  double b0, fa1, b1, fa2, b2;
  explicit SectionCoefficients(const YBiquad& f) : b0(f.b0), fa1(f.fa1), b1(f.b1), fa2(f.fa2), b2(f.b2) {}
};

// A group whose outputs met the limit, once more one sample at a time from the history
// before it: px and py hold x[n-2], x[n-1] and y[n-2], y[n-1] in lanes 2 and 3.
inline FV SectionGroupLimited(const SectionCoefficients& k, FV x, FV px, FV py) {
  alignas(32) double in[4], hx[4], hy[4], y[4];
  FL::ToArray(in, x);
  FL::ToArray(hx, px);
  FL::ToArray(hy, py);
  double x1 = hx[3], x2 = hx[2], y1 = hy[3], y2 = hy[2];
  for (int32_t i = 0; i < 4; ++i) {
    y[i] = SectionOutput(k.b0, k.fa1, k.b1, k.fa2, k.b2, in[i], y1, x1, y2, x2);
    x2 = x1;
    x1 = in[i];
    y2 = y1;
    y1 = y[i];
  }
  return FL::Load(y);
}

template <typename Sample>
void RunSection(YBiquad* filter, YBiquadState* state, const Sample* in, Sample* out, int32_t count) {
  if (count <= 0) return;
  const SectionCoefficients k(*filter);
  double y1 = state->y1, x1 = state->x1, y2 = state->y2, x2 = state->x2;
  int32_t i = 0;
  if (count >= 8) {
    if (filter->matrix == nullptr || filter->dirty != 0) YVectorKernels::ComputeBiquadMatrix(filter);
    const double* const m = filter->matrix;
    const FV r0 = FL::Load(m), r1 = FL::Load(m + 4), r2 = FL::Load(m + 8);
    const FV r3 = FL::Load(m + 12), r4 = FL::Load(m + 16), r5 = FL::Load(m + 20);
    const FV b0 = FL::Set(k.b0), b1 = FL::Set(k.b1), b2 = FL::Set(k.b2);
    const FV limit = FL::Set(kLimit);
    FV px = FL::Set(0.0, 0.0, x2, x1);
    FV py = FL::Set(0.0, 0.0, y2, y1);
    const int32_t blocked = count & ~3;
    for (; i < blocked; i += 4) {
      const FV x = FL::Load(in + i);
      // The feed-forward sums w[n] .. w[n+3] depend on the inputs only; the history before the
      // group enters last, so one group waits on the one before through two steps.
      const FV w = FL::MulAdd(b2, FL::Back2(px, x), FL::MulAdd(b1, FL::Back1(px, x), FL::Mul(b0, x)));
      FV rest = FL::Mul(r2, FL::Broadcast<0>(w));
      rest = FL::MulAdd(r3, FL::Broadcast<1>(w), rest);
      rest = FL::MulAdd(r4, FL::Broadcast<2>(w), rest);
      rest = FL::MulAdd(r5, FL::Broadcast<3>(w), rest);
      FV y = FL::Add(FL::MulAdd(r0, FL::Broadcast<2>(py), rest), FL::Mul(r1, FL::Broadcast<3>(py)));
      if (__builtin_expect(!FL::AllWithin(y, limit), 0)) y = SectionGroupLimited(k, x, px, py);
      FL::Store(out + i, y);
      px = x;
      py = y;
    }
    alignas(32) double hx[4], hy[4];
    FL::ToArray(hx, px);
    FL::ToArray(hy, py);
    x1 = hx[3];
    x2 = hx[2];
    y1 = hy[3];
    y2 = hy[2];
  }
  for (; i < count; ++i) {
    const double x = static_cast<double>(in[i]);
    const double y = SectionOutput(k.b0, k.fa1, k.b1, k.fa2, k.b2, x, y1, x1, y2, x2);
    out[i] = static_cast<Sample>(y);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
  }
  state->y1 = y1;
  state->x1 = x1;
  state->y2 = y2;
  state->x2 = x2;
}

// ---- a merged pair ----

// The pair in place, four samples per group through the pair matrix. h: x1 .. x4, y1 .. y4.
void RunPairGroups(const YBiquadCombined& section, const double* m, double* h, double* buffer,
                   int32_t count) {
  const double k[9] = {section.b0,  section.b1,  section.b2,  section.b3, section.b4,
                       section.fa1, section.fa2, section.fa3, section.fa4};
  int32_t i = 0;
  if (count >= 4) {
    FV rows[12];
    for (int32_t r = 0; r < 12; ++r) rows[r] = FL::Load(m + 4 * r);
    const FV limit = FL::Set(kLimit);
    // Lanes 0 .. 3: the samples four, three, two and one before the group.
    FV px = FL::Set(h[3], h[2], h[1], h[0]);
    FV py = FL::Set(h[7], h[6], h[5], h[4]);
    const int32_t blocked = count & ~3;
    for (; i < blocked; i += 4) {
      const FV x = FL::Load(buffer + i);
      FV rest = FL::Mul(rows[0], FL::Broadcast<3>(px));
      rest = FL::MulAdd(rows[1], FL::Broadcast<2>(px), rest);
      rest = FL::MulAdd(rows[2], FL::Broadcast<1>(px), rest);
      rest = FL::MulAdd(rows[3], FL::Broadcast<0>(px), rest);
      rest = FL::MulAdd(rows[4], FL::Broadcast<0>(x), rest);
      rest = FL::MulAdd(rows[5], FL::Broadcast<1>(x), rest);
      rest = FL::MulAdd(rows[6], FL::Broadcast<2>(x), rest);
      rest = FL::MulAdd(rows[7], FL::Broadcast<3>(x), rest);
      FV a = FL::MulAdd(rows[11], FL::Broadcast<0>(py), rest);
      a = FL::MulAdd(rows[10], FL::Broadcast<1>(py), a);
      const FV b = FL::MulAdd(rows[9], FL::Broadcast<2>(py), FL::Mul(rows[8], FL::Broadcast<3>(py)));
      FV y = FL::Add(a, b);
      if (__builtin_expect(!FL::AllWithin(y, limit), 0)) {
        alignas(32) double in[4], hx[4], hy[4], limited[4];
        FL::ToArray(in, x);
        FL::ToArray(hx, px);
        FL::ToArray(hy, py);
        double history[8] = {hx[3], hx[2], hx[1], hx[0], hy[3], hy[2], hy[1], hy[0]};
        for (int32_t s = 0; s < 4; ++s) limited[s] = PairStep(k, in[s], history);
        y = FL::Load(limited);
        FL::Store(buffer + i, y);
        px = FL::Set(history[3], history[2], history[1], history[0]);
        py = FL::Set(history[7], history[6], history[5], history[4]);
        continue;
      }
      FL::Store(buffer + i, y);
      px = x;
      py = y;
    }
    alignas(32) double hx[4], hy[4];
    FL::ToArray(hx, px);
    FL::ToArray(hy, py);
    for (int32_t s = 0; s < 4; ++s) {
      h[s] = hx[3 - s];
      h[4 + s] = hy[3 - s];
    }
  }
  for (; i < count; ++i) buffer[i] = PairStep(k, buffer[i], h);
}

// The pair's matrix: rebuilt under the pair's lock when the coefficients changed, or, while
// another thread holds the lock, built into `local` for this call only (the audio thread
// never waits).
const double* PairMatrix(YBiquadCombined* section, double* local) {
  if (section->changed == 0 && section->matrix != nullptr) return section->matrix;
  if (TryLockCombined(section)) {
    if (section->changed != 0 || section->matrix == nullptr) YVectorKernels::ComputeCombinedMatrix(section);
    const double* const m = section->matrix;
    UnlockCombined(section);
    return m;
  }
  double* const m = AlignedMatrix(local);
  BuildPairMatrix(*section, m);
  return m;
}

void RunPair(YBiquadCombined* section, YBiquadPairState* state, double* buffer, int32_t count) {
  if (count <= 0) return;
  double local[YBiquadCombined::kMatrixDoubles + 4];
  const double* const m = count >= 4 ? PairMatrix(section, local) : nullptr;
  double h[8] = {state->x1, state->x2, state->x3, state->x4,
                 state->y1, state->y2, state->y3, state->y4};
  RunPairGroups(*section, m, h, buffer, count);
  *state = YBiquadPairState{h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7]};
}

// ---- the one-pole smoother ----

double RunOnePole(float* out, const float* in, int32_t count, double gain, double a, double state) {
  if (count <= 0) return state;
  double y = state;
  int32_t i = 0;
  if (count >= 4) {
    // y[n+k] = a^(k+1) s + sum over j <= k of g a^(k-j) x[n+j].
    const double a2 = a * a, a3 = a2 * a, a4 = a3 * a;
    const FV powers = FL::Set(a, a2, a3, a4);
    const FV c0 = FL::Set(gain, gain * a, gain * a2, gain * a3);
    const FV c1 = FL::Set(0.0, gain, gain * a, gain * a2);
    const FV c2 = FL::Set(0.0, 0.0, gain, gain * a);
    const FV c3 = FL::Set(0.0, 0.0, 0.0, gain);
    const FV largest = FL::Set(1.7976931348623157e308);
    FV s = FL::Set(y);
    const int32_t blocked = count & ~3;
    for (; i < blocked; i += 4) {
      const FV x = FL::Load(in + i);
      FV rest = FL::Mul(c0, FL::Broadcast<0>(x));
      rest = FL::MulAdd(c1, FL::Broadcast<1>(x), rest);
      rest = FL::MulAdd(c2, FL::Broadcast<2>(x), rest);
      rest = FL::MulAdd(c3, FL::Broadcast<3>(x), rest);
      FV v = FL::MulAdd(powers, s, rest);
      if (__builtin_expect(!FL::AllWithin(v, largest), 0)) {
        // A NaN or infinity restarts the smoother from 0, sample by sample as the baseline.
        double t = FL::Lane(s, 0);
        alignas(32) double values[4];
        for (int32_t j = 0; j < 4; ++j) {
          t = a * t + gain * static_cast<double>(in[i + j]);
          if (!(__builtin_fabs(t) <= 1.7976931348623157e308)) t = 0.0;
          values[j] = t;
        }
        v = FL::Load(values);
      }
      FL::Store(out + i, v);
      s = FL::Broadcast<3>(v);
    }
    y = FL::Lane(s, 0);
  }
  for (; i < count; ++i) {
    y = a * y + gain * static_cast<double>(in[i]);
    if (__builtin_expect(!(__builtin_fabs(y) <= 1.7976931348623157e308), 0)) y = 0.0;
    out[i] = static_cast<float>(y);
  }
  return y;
}

// ---- cascades ----

// One unit of a cascade: a section (stage `first`) or the merged pair of stages first and
// first + 1.
struct Unit {
  int32_t first;
  bool merged;
};

// Units side by side, R registers of four lanes, each unit a recurrence of kOrder (2: single
// sections; 4: merged pairs, with a last single section as a fourth-order unit whose third
// and fourth coefficients are 0).
//
// Sections run two steps apart (lane j filters sample t - 2j at step t, from the output that
// lane j - 1 produced two steps before): a unit's input is then ready long before the step,
// and the only dependence from step to step is the unit's own newest output, one multiply-add.
// One step apart, each step would wait on the lane below as well (a lane move and a
// multiply-add more). Merged pairs stay one step apart, as their restart after a limited
// output is timed to the lane above taking that output one step later.
// A single section's output in the lanes, its terms in the order their values become ready:
// the input two steps back (x1), then one step back (x0), the output two steps back (y1), the
// new input (that output, moved up one lane: ready a lane move after it) and last the newest
// output (y0), so that each value joins the chain of multiply-adds as late as it can. With the
// new input first, every step would wait on five dependent steps after the output two steps
// back, twice the time the arithmetic takes.
inline __attribute__((always_inline)) FV SectionTerms(const FV* b, const FV* fa, FV in, FV x0,
                                                      FV x1, FV y0, FV y1) {
  FV acc = FL::Mul(b[2], x1);
  acc = FL::MulAdd(b[1], x0, acc);
  acc = FL::MulAdd(fa[2], y1, acc);
  acc = FL::MulAdd(b[0], in, acc);
  return FL::MulAdd(fa[1], y0, acc);
}

template <int32_t kOrder, int32_t R>
struct LaneCascade {
  static constexpr int32_t kLag = kOrder == 2 ? 2 : 1;

  FV b[R][kOrder + 1];
  FV fa[R][kOrder + 1];  // fa[r][0] is not used
  FV x[R][kOrder];       // x[r][j]: input j + 1 samples back
  FV y[R][kOrder];
  FV restarts[R];        // lanes of merged pairs: a limited output restarts them from silence
  FV restartLanes[R];    // the lanes whose restart is due before the next step
  // Two steps apart: the outputs of the last two steps, every lane shifted on every step
  // (idle lanes hold their history, but the lane above still takes what they produced).
  FV feed[R][2];
  bool restartPending;
  int32_t last;          // the lane of the last unit

  template <typename Stages>
  void Load(const Stages& stages, const Unit* units, int32_t count) {
    double kb[kOrder + 1][4 * R] = {}, kfa[kOrder + 1][4 * R] = {};
    double hx[kOrder][4 * R] = {}, hy[kOrder][4 * R] = {}, merged[4 * R] = {};
    for (int32_t u = 0; u < count; ++u) {
      const Unit& unit = units[u];
      YBiquadState* const s = stages.State(unit.first);
      if (unit.merged) {
        YBiquadState* const s2 = stages.State(unit.first + 1);
        const YBiquadCombined& c = *stages.Filter(unit.first)->GetCombined(stages.Filter(unit.first + 1), s, s2);
        const double k[9] = {c.b0, c.b1, c.b2, c.b3, c.b4, c.fa1, c.fa2, c.fa3, c.fa4};
        const YBiquadPairState p = GatherPair(*s, *s2);
        const double h[8] = {p.x1, p.x2, p.x3, p.x4, p.y1, p.y2, p.y3, p.y4};
        for (int32_t j = 0; j < kOrder; ++j) {
          kb[j + 1][u] = k[j + 1];
          kfa[j + 1][u] = k[5 + j];
          hx[j][u] = h[j];
          hy[j][u] = h[4 + j];
        }
        kb[0][u] = k[0];
        merged[u] = __builtin_bit_cast(double, ~uint64_t{0});
      } else {
        const YBiquad& f = *stages.Filter(unit.first);
        kb[0][u] = f.b0;
        kb[1][u] = f.b1;
        kb[2][u] = f.b2;
        kfa[1][u] = f.fa1;
        kfa[2][u] = f.fa2;
        hx[0][u] = s->x1;
        hx[1][u] = s->x2;
        hy[0][u] = s->y1;
        hy[1][u] = s->y2;
      }
    }
    for (int32_t r = 0; r < R; ++r) {
      for (int32_t j = 0; j <= kOrder; ++j) {
        b[r][j] = FL::Load(&kb[j][4 * r]);
        fa[r][j] = FL::Load(&kfa[j][4 * r]);
      }
      for (int32_t j = 0; j < kOrder; ++j) {
        x[r][j] = FL::Load(&hx[j][4 * r]);
        y[r][j] = FL::Load(&hy[j][4 * r]);
      }
      restarts[r] = FL::Load(&merged[4 * r]);
      restartLanes[r] = FL::Zero();
      feed[r][0] = y[r][0];
      feed[r][1] = y[r][1];
    }
    restartPending = false;
    last = count - 1;
  }

  template <typename Stages>
  void Store(const Stages& stages, const Unit* units, int32_t count) {
    ApplyRestarts();
    double hx[kOrder][4 * R], hy[kOrder][4 * R];
    for (int32_t r = 0; r < R; ++r) {
      for (int32_t j = 0; j < kOrder; ++j) {
        FL::ToArray(&hx[j][4 * r], x[r][j]);
        FL::ToArray(&hy[j][4 * r], y[r][j]);
      }
    }
    for (int32_t u = 0; u < count; ++u) {
      YBiquadState* const s = stages.State(units[u].first);
      if constexpr (kOrder == 4) {
        if (units[u].merged) {
          const YBiquadPairState p{hx[0][u], hx[1][u], hx[2][u], hx[3][u],
                                   hy[0][u], hy[1][u], hy[2][u], hy[3][u]};
          ScatterPair(p, s, stages.State(units[u].first + 1));
          continue;
        }
      }
      {
        s->x1 = hx[0][u];
        s->x2 = hx[1][u];
        s->y1 = hy[0][u];
        s->y2 = hy[1][u];
      }
    }
  }

  // A merged pair's history restarts from silence after its output was limited: one step
  // later, once the lanes above have taken the limited output as their input.
  inline __attribute__((always_inline)) void ApplyRestarts() {
    if constexpr (kOrder == 4) {
      if (__builtin_expect(restartPending, 0)) {
        #pragma GCC unroll 4
        for (int32_t r = 0; r < R; ++r) {
          #pragma GCC unroll 4
          for (int32_t j = 0; j < kOrder; ++j) {
            x[r][j] = FL::AndNot(restartLanes[r], x[r][j]);
            y[r][j] = FL::AndNot(restartLanes[r], y[r][j]);
          }
        }
        restartPending = false;
      }
    }
  }

  // One step: lane 0 takes `input`, every other lane the output of the lane below it from
  // the step before. kMasked keeps the history of the lanes outside `active`.
  template <bool kMasked>
  inline __attribute__((always_inline)) void Step(FV input, const FV* active, FV* outputs) {
    // Each lane's input: the output of the lane below kLag steps back (lane 0: the sample).
    FV rotated[R];
    #pragma GCC unroll 4
    for (int32_t r = 0; r < R; ++r) {
      const FV below = kLag == 1 ? y[r][0] : kMasked ? feed[r][1] : y[r][1];
      rotated[r] = FL::Rotated(below);
    }
    FV in[R];
    in[0] = FL::Blend0(rotated[0], input);
    #pragma GCC unroll 4
    for (int32_t r = 1; r < R; ++r) in[r] = FL::Blend0(rotated[r], rotated[r - 1]);
    ApplyRestarts();
    const FV limit = FL::Set(kLimit);
    #pragma GCC unroll 4
    for (int32_t r = 0; r < R; ++r) {
      if constexpr (kLag == 2) {
        // The terms in the order their values become ready (see SectionTerms).
        outputs[r] = SectionTerms(b[r], fa[r], in[r], x[r][0], x[r][1], y[r][0], y[r][1]);
      } else {
        // The oldest terms first; the newest output and the input, which the step before has
        // just produced, last.
        FV acc = FL::Mul(fa[r][kOrder], y[r][kOrder - 1]);
        acc = FL::MulAdd(b[r][kOrder], x[r][kOrder - 1], acc);
        #pragma GCC unroll 4
        for (int32_t j = kOrder - 1; j >= 1; --j) {
          acc = FL::MulAdd(b[r][j], x[r][j - 1], acc);
          acc = FL::MulAdd(fa[r][j], y[r][j - 1], acc);
        }
        outputs[r] = FL::MulAdd(b[r][0], in[r], acc);
      }
    }
    // One test for all registers: the bit patterns of non-negative doubles order like the
    // numbers, so the OR of the lanes' patterns is at least the largest of them (and NaN or
    // infinity where one of them is); a lane near the limit can take the exact path for
    // nothing, which only costs time.
    FV any = outputs[0];
    #pragma GCC unroll 4
    for (int32_t r = 1; r < R; ++r) any = FL::Or(any, outputs[r]);
    if (__builtin_expect(FL::Any(FL::Beyond(any, limit)), 0)) {
      #pragma GCC unroll 4
      for (int32_t r = 0; r < R; ++r) {
        const FV bad = FL::Beyond(outputs[r], limit);
        outputs[r] = FL::Limit(outputs[r], limit, FL::Set(-kLimit));
        if constexpr (kOrder == 4) {
          restartLanes[r] = FL::And(bad, restarts[r]);
          if constexpr (kMasked) restartLanes[r] = FL::And(restartLanes[r], active[r]);
          restartPending = true;
        }
      }
    }
    if constexpr (kLag == 2 && kMasked) {
      #pragma GCC unroll 4
      for (int32_t r = 0; r < R; ++r) {
        feed[r][1] = feed[r][0];
        feed[r][0] = outputs[r];
      }
    }
    #pragma GCC unroll 4
    for (int32_t r = 0; r < R; ++r) {
      #pragma GCC unroll 4
      for (int32_t j = kOrder - 1; j >= 0; --j) {
        const FV nx = j == 0 ? in[r] : x[r][j - 1];
        const FV ny = j == 0 ? outputs[r] : y[r][j - 1];
        if constexpr (kMasked) {
          x[r][j] = FL::Select(active[r], nx, x[r][j]);
          y[r][j] = FL::Select(active[r], ny, y[r][j]);
        } else {
          x[r][j] = nx;
          y[r][j] = ny;
        }
      }
    }
  }

  // One busy step of single sections from the history (x0, x1, y0, y1: one and two steps
  // back) into the lanes' new input and output, as Step<false> computes them.
  static inline __attribute__((always_inline)) void SectionStep(
      const LaneCascade& c, FV input, const FV (&x0)[R], const FV (&x1)[R], const FV (&y0)[R],
      const FV (&y1)[R], FV (&in)[R], FV (&out)[R]) {
    FV rotated[R];
    #pragma GCC unroll 4
    for (int32_t r = 0; r < R; ++r) rotated[r] = FL::Rotated(y1[r]);
    in[0] = FL::Blend0(rotated[0], input);
    #pragma GCC unroll 4
    for (int32_t r = 1; r < R; ++r) in[r] = FL::Blend0(rotated[r], rotated[r - 1]);
    #pragma GCC unroll 4
    for (int32_t r = 0; r < R; ++r) {
      out[r] = SectionTerms(c.b[r], c.fa[r], in[r], x0[r], x1[r], y0[r], y1[r]);
    }
    FV any = out[0];
    #pragma GCC unroll 4
    for (int32_t r = 1; r < R; ++r) any = FL::Or(any, out[r]);
    const FV limit = FL::Set(kLimit);
    if (__builtin_expect(FL::Any(FL::Beyond(any, limit)), 0)) {
      #pragma GCC unroll 4
      for (int32_t r = 0; r < R; ++r) out[r] = FL::Limit(out[r], limit, FL::Set(-kLimit));
    }
  }

  // The busy steps of single sections three at a time, the history in three sets of
  // registers whose roles rotate (each step writes the set that has just fallen two steps
  // back), so that no step moves a register: at two steps per pass every step would copy the
  // history on. The last register's outputs go to ring. Returns the steps done.
  template <typename In>
  inline int32_t BusySections(const In* samples, double* ring, int32_t run) {
    // Float samples become doubles first, four at a time, so that a step reads its sample
    // with one broadcast.
    alignas(32) double converted[kChunk];
    const double* in = converted;
    if constexpr (sizeof(In) == sizeof(double)) {
      in = samples;
    } else {
      int32_t i = 0;
      for (; i + 4 <= run; i += 4) FL::Store(converted + i, FL::Load(samples + i));
      for (; i < run; ++i) converted[i] = static_cast<double>(samples[i]);
    }
    FV xa[R], xb[R], xc[R], ya[R], yb[R], yc[R];
    #pragma GCC unroll 4
    for (int32_t r = 0; r < R; ++r) {
      xa[r] = x[r][0];
      xb[r] = x[r][1];
      ya[r] = y[r][0];
      yb[r] = y[r][1];
    }
    int32_t k = 0;
    for (; k + 3 <= run; k += 3) {
      SectionStep(*this, FL::Broadcast(in + k), xa, xb, ya, yb, xc, yc);
      FL::ToArray(ring + 4 * k, yc[R - 1]);
      SectionStep(*this, FL::Broadcast(in + k + 1), xc, xa, yc, ya, xb, yb);
      FL::ToArray(ring + 4 * (k + 1), yb[R - 1]);
      SectionStep(*this, FL::Broadcast(in + k + 2), xb, xc, yb, yc, xa, ya);
      FL::ToArray(ring + 4 * (k + 2), ya[R - 1]);
    }
    #pragma GCC unroll 4
    for (int32_t r = 0; r < R; ++r) {
      x[r][0] = xa[r];
      x[r][1] = xb[r];
      y[r][0] = ya[r];
      y[r][1] = yb[r];
    }
    return k;
  }

  // n samples from in to out (they may be the same block): n + kLag last steps, the first
  // and last kLag last of them with some lanes idle.
  template <typename In, typename Out>
  void Run(const In* in, Out* out, int32_t n) {
    const int32_t outputRegister = last / 4;
    const int32_t outputLane = last % 4;
    const int32_t delay = kLag * last;
    const int64_t steps = int64_t{n} + delay;
    FV outputs[R];
    alignas(32) double ring[4 * kChunk];
    int64_t t = 0;
    while (t < steps) {
      if (t >= delay && t < n) {
        // Every lane busy: on a copy whose address never escapes, so that the compiler can
        // keep the history in registers. The last register's outputs go to a ring, whose
        // lane of the last unit is copied out after each run of steps.
        LaneCascade busy = *this;
        while (t < n) {
          const int32_t run = n - t < kChunk ? static_cast<int32_t>(n - t) : kChunk;
          int32_t k = 0;
          if constexpr (kOrder == 2) k = busy.BusySections(in + t, ring, run);
          #pragma GCC unroll 2
          for (; k < run; ++k) {
            busy.template Step<false>(FL::Broadcast(in + t + k), nullptr, outputs);
            FL::ToArray(ring + 4 * k, outputs[R - 1]);
          }
          Out* const target = out + (t - delay);
          for (int32_t i = 0; i < run; ++i) target[i] = static_cast<Out>(ring[4 * i + outputLane]);
          t += run;
        }
        *this = busy;
        // Every lane ran the last two steps, so its history holds what it produced.
        for (int32_t r = 0; r < R; ++r) {
          feed[r][0] = y[r][0];
          feed[r][1] = y[r][1];
        }
        continue;
      }
      FV active[R];
      for (int32_t r = 0; r < R; ++r) active[r] = FL::LanesWithin(t - kLag * 4 * r, 0, n, kLag);
      Step<true>(t < n ? FL::Broadcast(in + t) : FL::Zero(), active, outputs);
      if (t >= delay) FL::StoreLane(out + (t - delay), outputs[outputRegister], outputLane);
      ++t;
    }
  }
};

template <int32_t kOrder, int32_t R, typename Stages, typename In, typename Out>
void RunLanes(const Stages& stages, const Unit* units, int32_t count, const In* in, Out* out, int32_t n) {
  LaneCascade<kOrder, R> lanes;
  lanes.Load(stages, units, count);
  lanes.Run(in, out, n);
  lanes.Store(stages, units, count);
}

template <int32_t kOrder, typename Stages, typename In, typename Out>
void RunLaneGroup(const Stages& stages, const Unit* units, int32_t count, const In* in, Out* out,
                  int32_t n) {
  switch ((count + 3) / 4) {
    case 1:
      RunLanes<kOrder, 1>(stages, units, count, in, out, n);
      break;
    case 2:
      RunLanes<kOrder, 2>(stages, units, count, in, out, n);
      break;
    case 3:
      RunLanes<kOrder, 3>(stages, units, count, in, out, n);
      break;
    default:
      RunLanes<kOrder, 4>(stages, units, count, in, out, n);
      break;
  }
}

inline void ToDouble(const double* in, double* out, int32_t count) {
  for (int32_t i = 0; i < count; ++i) out[i] = in[i];
}
inline void ToDouble(const float* in, double* out, int32_t count) {
  for (int32_t i = 0; i < count; ++i) out[i] = static_cast<double>(in[i]);
}
inline void FromDouble(const double* in, double* out, int32_t count) {
  for (int32_t i = 0; i < count; ++i) out[i] = in[i];
}
inline void FromDouble(const double* in, float* out, int32_t count) {
  for (int32_t i = 0; i < count; ++i) out[i] = static_cast<float>(in[i]);
}

// One or two units: unit after unit over a chunk of doubles, each at its own four-sample
// groups, in place.
template <typename Stages, typename Sample>
void RunUnits(const Stages& stages, const Unit* units, int32_t count, const Sample* in, Sample* out,
              int32_t n) {
  alignas(32) double buffer[kChunk];
  for (int32_t done = 0; done < n; done += kChunk) {
    const int32_t chunk = n - done < kChunk ? n - done : kChunk;
    ToDouble(in + done, buffer, chunk);
    for (int32_t u = 0; u < count; ++u) {
      const int32_t k = units[u].first;
      if (units[u].merged) {
        YBiquadState* const first = stages.State(k);
        YBiquadState* const second = stages.State(k + 1);
        YBiquadCombined* const section = stages.Filter(k)->GetCombined(stages.Filter(k + 1), first, second);
        YBiquadPairState pair = GatherPair(*first, *second);
        RunPair(section, &pair, buffer, chunk);
        ScatterPair(pair, first, second);
      } else {
        RunSection(stages.Filter(k), stages.State(k), static_cast<const double*>(buffer), buffer, chunk);
      }
    }
    FromDouble(buffer, out + done, chunk);
  }
}

template <typename Sample, typename Stages>
void RunCascade(const Stages& stages, int32_t stageCount, const Sample* in, Sample* out, int32_t n,
                bool allowPairing) {
  if (n <= 0) return;
  if (stageCount <= 0) {
    if (in != out) memmove(out, in, static_cast<size_t>(n) * sizeof(Sample));
    return;
  }
  const bool pairing = allowPairing && stages.Filter(0)->pairing != 0;
  // The units in groups of at most kMaxLaneUnits; the first group reads in, the later ones
  // work on out in place.
  for (int32_t k = 0; k < stageCount;) {
    Unit units[kMaxLaneUnits] = {};
    int32_t count = 0;
    bool merged = false;
    for (; k < stageCount && count < kMaxLaneUnits; ++count) {
      units[count].first = k;
      units[count].merged = pairing && k + 1 < stageCount;
      merged = merged || units[count].merged;
      k += units[count].merged ? 2 : 1;
    }
    const Sample* const source = units[0].first == 0 ? in : out;
    if (count <= 2) {
      RunUnits(stages, units, count, source, out, n);
    } else if (merged) {
      RunLaneGroup<4>(stages, units, count, source, out, n);
    } else {
      RunLaneGroup<2>(stages, units, count, source, out, n);
    }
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

void ProcessBiquad(YBiquad* filter, YBiquadState* state, const float* in, float* out, int32_t count) {
  RunSection(filter, state, in, out, count);
}

double OnePoleSmooth(float* out, const float* in, int32_t count, double gain, double coefficient,
                     double state) {
  return RunOnePole(out, in, count, gain, coefficient, state);
}

void ProcessBiquadPair(YBiquadCombined* section, YBiquadPairState* state, double* buffer, int32_t count) {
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

void ProcessBiquadCascade(YBiquad* filters, YBiquadState* states, int32_t stageCount, const float* in,
                          float* out, int32_t count, bool allowPairing) {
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

void ProcessBiquadCascadeIndirectDouble(YBiquad* const* filters, YBiquadState* const* states,
                                        int32_t stageCount, const double* in, double* out,
                                        int32_t count, bool allowPairing) {
  RunCascade(IndirectStages{filters, states}, stageCount, in, out, count, allowPairing);
}
