// The width-generic builds of the biquad and IIR filter family, written over the filter lane
// policy (FilterLanes, four doubles) and included inside a wide build's namespace after it.
//
// One section, one merged pair and the one-pole smoother run four samples per step: the
// four outputs of a group come from the history before the group through the block matrix
// (ybiquad_common.h), one chain of fused multiply-adds per group instead of four dependent
// steps. A cascade of three or more units (sections, or merged pairs) runs its units side by
// side instead, one unit per lane, each step advancing every unit by one sample from the
// output the unit before produced one or more steps before (see LaneCascade), so no unit waits
// on its own recurrence for more than one multiply-add. Short blocks and the samples that do
// not fill a group run the baseline build's plain recurrences.
//
// The limit is the baseline build's: every output of a section is held to +-100000 (a NaN
// becomes +100000) before it is stored and fed back, and a merged pair whose output has to be
// held restarts from silence. A group or step with a value beyond the limit is rare, so it is
// found by one test of the whole group or step and then redone sample by sample (or lane by
// lane) with exactly those rules.
#pragma once

#include <type_traits>
#include <utility>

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

// One section's run: its four-sample groups through the block matrix from the history before
// them (once the run is long enough), then the plain recurrence for the rest. Several
// independent sections can interleave their groups in one loop, each computing exactly what it
// computes alone.
struct SectionGroups {
  SectionCoefficients k;
  double y1, x1, y2, x2;
  FV r0, r1, r2, r3, r4, r5, b0, b1, b2, px, py;

  inline __attribute__((always_inline)) SectionGroups(const YBiquad& filter, const YBiquadState& state)
      : k(filter), y1(state.y1), x1(state.x1), y2(state.y2), x2(state.x2) {}

  // Before the groups of a run of at least eight samples.
  inline __attribute__((always_inline)) void Open(YBiquad* filter) {
    if (filter->matrix == nullptr || filter->dirty != 0) YVectorKernels::ComputeBiquadMatrix(filter);
    const double* const m = filter->matrix;
    r0 = FL::Load(m);
    r1 = FL::Load(m + 4);
    r2 = FL::Load(m + 8);
    r3 = FL::Load(m + 12);
    r4 = FL::Load(m + 16);
    r5 = FL::Load(m + 20);
    b0 = FL::Set(k.b0);
    b1 = FL::Set(k.b1);
    b2 = FL::Set(k.b2);
    px = FL::Set(0.0, 0.0, x2, x1);
    py = FL::Set(0.0, 0.0, y2, y1);
  }

  // The outputs of the next four inputs x before the limit.
  inline __attribute__((always_inline)) FV Sums(FV x) const {
    // The feed-forward sums w[n] .. w[n+3] depend on the inputs only; the history before the
    // group enters last, so one group waits on the one before through two steps.
    const FV w = FL::MulAdd(b2, FL::Back2(px, x), FL::MulAdd(b1, FL::Back1(px, x), FL::Mul(b0, x)));
    FV rest = FL::Mul(r2, FL::Broadcast<0>(w));
    rest = FL::MulAdd(r3, FL::Broadcast<1>(w), rest);
    rest = FL::MulAdd(r4, FL::Broadcast<2>(w), rest);
    rest = FL::MulAdd(r5, FL::Broadcast<3>(w), rest);
    return FL::Add(FL::MulAdd(r0, FL::Broadcast<2>(py), rest), FL::Mul(r1, FL::Broadcast<3>(py)));
  }

  // Sums' outputs y of the inputs x, or the group redone sample by sample where they met the
  // limit.
  inline __attribute__((always_inline)) FV Limited(FV x, FV y) const {
    return FL::AllWithin(y, FL::Set(kLimit)) ? y : SectionGroupLimited(k, x, px, py);
  }

  // The history after the group of inputs x and outputs y.
  inline __attribute__((always_inline)) void Take(FV x, FV y) {
    px = x;
    py = y;
  }

  // The outputs of the next four inputs x.
  inline __attribute__((always_inline)) FV Group(FV x) {
    FV y = Sums(x);
    if (__builtin_expect(!FL::AllWithin(y, FL::Set(kLimit)), 0)) y = SectionGroupLimited(k, x, px, py);
    Take(x, y);
    return y;
  }

  // After the groups: the history they leave.
  inline __attribute__((always_inline)) void Close() {
    alignas(32) double hx[4], hy[4];
    FL::ToArray(hx, px);
    FL::ToArray(hy, py);
    x1 = hx[3];
    x2 = hx[2];
    y1 = hy[3];
    y2 = hy[2];
  }

  // The plain recurrence over samples from .. count - 1.
  template <typename Sample>
  inline __attribute__((always_inline)) void Plain(const Sample* in, Sample* out, int32_t from, int32_t count) {
    for (int32_t i = from; i < count; ++i) {
      const double x = static_cast<double>(in[i]);
      const double y = SectionOutput(k.b0, k.fa1, k.b1, k.fa2, k.b2, x, y1, x1, y2, x2);
      out[i] = static_cast<Sample>(y);
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
    }
  }

  inline __attribute__((always_inline)) void Store(YBiquadState* state) const {
    state->y1 = y1;
    state->x1 = x1;
    state->y2 = y2;
    state->x2 = x2;
  }
};

template <typename Sample>
void RunSection(YBiquad* filter, YBiquadState* state, const Sample* in, Sample* out, int32_t count) {
  if (count <= 0) return;
  SectionGroups section(*filter, *state);
  int32_t i = 0;
  if (count >= 8) {
    section.Open(filter);
    const int32_t blocked = count & ~3;
    for (; i < blocked; i += 4) FL::Store(out + i, section.Group(FL::Load(in + i)));
    section.Close();
  }
  section.Plain(in, out, i, count);
  section.Store(state);
}

// ---- a merged pair ----

// A pair's four-sample groups through the pair matrix, one group after another: the matrix,
// the coefficients (b0 .. b4, fa1 .. fa4) and the four inputs and outputs before the next group
// (lanes 0 .. 3: four, three, two and one samples before it). The matrix rows are read from
// memory at each group and the rare limited group runs out of line, so that only px and py
// need registers beside the loop the groups run in.
struct PairGroups {
  const double* m;
  const double* k;
  FV px, py;

  // h: x1 .. x4, y1 .. y4.
  inline __attribute__((always_inline)) PairGroups(const double* matrix, const double* coefficients,
                                                   const double* h)
      : m(matrix),
        k(coefficients),
        px(FL::Set(h[3], h[2], h[1], h[0])),
        py(FL::Set(h[7], h[6], h[5], h[4])) {}

  inline __attribute__((always_inline)) void History(double* h) const {
    alignas(32) double hx[4], hy[4];
    FL::ToArray(hx, px);
    FL::ToArray(hy, py);
    for (int32_t s = 0; s < 4; ++s) {
      h[s] = hx[3 - s];
      h[4 + s] = hy[3 - s];
    }
  }

  // The outputs of the group of inputs x, unlimited.
  inline __attribute__((always_inline)) FV Sums(FV x) const {
    const auto row = [this](int32_t r) __attribute__((always_inline)) { return FL::Load(m + 4 * r); };
    FV rest = FL::Mul(row(0), FL::Broadcast<3>(px));
    rest = FL::MulAdd(row(1), FL::Broadcast<2>(px), rest);
    rest = FL::MulAdd(row(2), FL::Broadcast<1>(px), rest);
    rest = FL::MulAdd(row(3), FL::Broadcast<0>(px), rest);
    rest = FL::MulAdd(row(4), FL::Broadcast<0>(x), rest);
    rest = FL::MulAdd(row(5), FL::Broadcast<1>(x), rest);
    rest = FL::MulAdd(row(6), FL::Broadcast<2>(x), rest);
    rest = FL::MulAdd(row(7), FL::Broadcast<3>(x), rest);
    FV a = FL::MulAdd(row(11), FL::Broadcast<0>(py), rest);
    a = FL::MulAdd(row(10), FL::Broadcast<1>(py), a);
    const FV b = FL::MulAdd(row(9), FL::Broadcast<2>(py), FL::Mul(row(8), FL::Broadcast<3>(py)));
    return FL::Add(a, b);
  }

  // The outputs of the group of inputs x.
  inline __attribute__((always_inline)) FV Group(FV x) {
    const FV y = Sums(x);
    if (__builtin_expect(!FL::AllWithin(y, FL::Set(kLimit)), 0)) {
      alignas(32) double io[12];
      FL::ToArray(io, x);
      FL::ToArray(io + 4, px);
      FL::ToArray(io + 8, py);
      Limited(k, io);
      px = FL::Load(io + 4);
      py = FL::Load(io + 8);
      return FL::Load(io);
    }
    px = x;
    py = y;
    return y;
  }

  // A group whose outputs met the limit, once more sample by sample: io holds the inputs, px
  // and py, and takes the outputs and the new px and py.
  __attribute__((noinline, cold)) static void Limited(const double* k, double* io) {
    double history[8] = {io[7], io[6], io[5], io[4], io[11], io[10], io[9], io[8]};
    for (int32_t s = 0; s < 4; ++s) io[s] = PairStep(k, io[s], history);
    for (int32_t s = 0; s < 4; ++s) {
      io[7 - s] = history[s];
      io[11 - s] = history[4 + s];
    }
  }
};

// A pair's nine coefficients in the order PairStep and PairGroups read them: b0 .. b4,
// fa1 .. fa4.
inline void PairCoefficients(const YBiquadCombined& section, double* k) {
  const double c[9] = {section.b0,  section.b1,  section.b2,  section.b3, section.b4,
                       section.fa1, section.fa2, section.fa3, section.fa4};
  for (int32_t j = 0; j < 9; ++j) k[j] = c[j];
}

// The merged pair of stages first and first + 1 as the stages hold it: its section (brought
// up to date), coefficients and history (x1 .. x4, y1 .. y4).
struct GatheredPair {
  YBiquadCombined* section;
  double k[9];
  double h[8];
};
template <typename Stages>
GatheredPair GatherStages(const Stages& stages, int32_t first) {
  YBiquadState* const s = stages.State(first);
  YBiquadState* const s2 = stages.State(first + 1);
  GatheredPair pair;
  pair.section = stages.Filter(first)->GetCombined(stages.Filter(first + 1), s, s2);
  PairCoefficients(*pair.section, pair.k);
  const YBiquadPairState p = GatherPair(*s, *s2);
  const double h[8] = {p.x1, p.x2, p.x3, p.x4, p.y1, p.y2, p.y3, p.y4};
  for (int32_t j = 0; j < 8; ++j) pair.h[j] = h[j];
  return pair;
}

// The pair in place, four samples per group through the pair matrix. h: x1 .. x4, y1 .. y4.
void RunPairGroups(const YBiquadCombined& section, const double* m, double* h, double* buffer,
                   int32_t count) {
  double k[9];
  PairCoefficients(section, k);
  int32_t i = 0;
  if (count >= 4) {
    PairGroups groups(m, k, h);
    const int32_t blocked = count & ~3;
    for (; i < blocked; i += 4) FL::Store(buffer + i, groups.Group(FL::Load(buffer + i)));
    groups.History(h);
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

// Units side by side in R registers of four lanes, each unit a recurrence of kOrder (2: single
// sections; 4: merged pairs, with a last single section as a fourth-order unit whose third
// and fourth coefficients are 0). Unit u runs in register u % R, lane u / R, so that a unit in
// register r > 0 takes the output of the same lane of register r - 1 one step before, and one
// in register 0 the output of the lane below in register R - 1 kLag steps before (the one lane
// move of a step): lane l of register r filters sample t - (r + l (R + kLag - 1)) at step t.
// The lag is 2, but 4 beside a folded pair (see FoldedSteps), whose steps take their next
// inputs a step early.
// The units are padded with exact pass-through units (b0 = 1, every other coefficient 0) to a
// multiple of R, so the last one always sits in register R - 1.
//
// A unit keeps its newest output y1 and kOrder partial sums: before a step, q[j] holds the
// terms that the inputs and outputs so far give of the output j steps later (q[0]: this
// step's), but for the newest output's and, in q[0], the step's own input's:
//   y = fa1 y1 + (b0 x + q[0]),  q[j] = fa(j+2) y1 + (b(j+1) x + q[j+1]),  q[kOrder-1] = b(kOrder) x.
// A step then waits on one multiply-add after the unit's output of the step before and two
// after its input; a section sums its terms oldest first (b2 x2, b1 x1, fa2 y2, b0 x, fa1 y1);
// and kOrder partial sums take the place of 2 kOrder history values, so that the state of ten
// sections fits in the sixteen registers of AVX2 beside the coefficients read from memory.
// The histories that the stages keep are rebuilt at the end of a block from the outputs of
// its last steps.
//
// With kFold, one merged pair more follows the lanes' last unit (register R - 1, lane 3, no
// padding): four merged pairs fill a register, and a fifth in a register of its own would
// leave most of its lanes idle and double the multiply-adds of a step. It runs instead in
// four-sample groups through its pair matrix (PairGroups), one group every four steps of the
// lanes on their last four outputs, so that its recurrence overlaps theirs; samples that do
// not fill a group run its plain recurrence (PairStep).
//
// With kPair, the units are two cascades of 2 R sections each, one per channel of a stereo
// pair: the second channel's first unit (unit 2 R, register 0, lane 2) takes that channel's
// sample instead of the output below it, so both channels share every step. Each unit does
// the arithmetic it does in a cascade of its own (whose 2 R units leave no padding either),
// so both outputs are those of two separate runs, bit for bit.
template <int32_t kOrder, int32_t R, bool kFold = false, bool kPair = false>
struct LaneCascade {
  static_assert(!kFold || kOrder == 4, "only a merged pair is folded");
  static_assert(!kPair || (kOrder == 2 && !kFold), "only single sections run as a pair");
  static constexpr int32_t kSlots = 4 * R;
  static constexpr int32_t kLag = kFold ? 4 : 2;
  static constexpr int32_t kSpacing = R + kLag - 1;  // the steps between two lanes of a register
  // The steps whose outputs a block keeps for its histories: the last kOrder samples of each
  // unit, which the last unit reaches R - 1 + 3 kSpacing steps after the first.
  static constexpr int32_t kTail = kOrder + (R - 1) + 3 * kSpacing;
  // With kPair: the second channel's first slot, and the first channel's last one.
  static constexpr int32_t kSecondSlot = 2;
  static constexpr int32_t kFirstLastSlot = 4 * (R - 1) + 1;

  FV b[R][kOrder + 1];
  FV fa[R][kOrder + 1];  // fa[r][0] is not used
  FV y[R];               // each unit's newest output
  FV q[R][kOrder];
  FV back[kLag - 1];     // register R - 1's outputs one and more steps before its newest; the
                         // oldest is register 0's next input
  FV restarts[R];        // lanes of merged pairs: a limited output restarts them from silence
  FV restartLanes[R];    // the lanes that restarted at the step before
  bool restartPending;
  int32_t slowSteps;     // steps that Run takes one by one before Busy runs again
  // The folded pair: its coefficients (b0 .. b4, fa1 .. fa4), history (x1 .. x4, y1 .. y4) and
  // matrix, built into `local` when another thread holds the pair's lock.
  struct Fold {
    const double* matrix;
    double k[9];
    double h[8];
    double local[YBiquadCombined::kMatrixDoubles + 4];
  } fold;
  int32_t units;         // the units, padding included
  int32_t real;          // the units of the cascade
  // The histories (x1 .. xk, y1 .. yk by slot 4 r + l) from the stages, and after a block the
  // ones the stages store; and the last sample at which each slot restarted (or -1).
  double hx[kOrder][kSlots];
  double hy[kOrder][kSlots];
  int64_t restartSample[kSlots];

  static int32_t Slot(int32_t u) { return 4 * (u % R) + u / R; }
  static int32_t Delay(int32_t slot) { return slot / 4 + (slot % 4) * kSpacing; }

  // The output of a step from the input, the own newest output and the partial sums; then
  // the partial sums moved on by one step.
  static inline __attribute__((always_inline)) FV Output(const FV* kb, const FV* kfa, const FV* s, FV in,
                                                         FV own) {
    return FL::MulAdd(kfa[1], own, FL::MulAdd(kb[0], in, s[0]));
  }
  static inline __attribute__((always_inline)) void Advance(const FV* kb, const FV* kfa, FV* s, FV in, FV own) {
    #pragma GCC unroll 4
    for (int32_t j = 0; j + 1 < kOrder; ++j) s[j] = FL::MulAdd(kfa[j + 2], own, FL::MulAdd(kb[j + 1], in, s[j + 1]));
    s[kOrder - 1] = FL::Mul(kb[kOrder], in);
  }

  template <typename Stages>
  void Load(const Stages& stages, const Unit* list, int32_t count) {
    // With kPair, every slot holds a single section (4 R units, none padded or merged), so
    // the loads below write every entry that is read: nothing to clear first.
    double kb[kOrder + 1][kSlots], kfa[kOrder + 1][kSlots], merged[kSlots];
    if constexpr (!kPair) {
      for (int32_t j = 0; j <= kOrder; ++j) {
        for (int32_t s = 0; s < kSlots; ++s) kb[j][s] = kfa[j][s] = 0.0;
      }
      for (int32_t s = 0; s < kSlots; ++s) merged[s] = 0.0;
      for (int32_t j = 0; j < kOrder; ++j) {
        for (int32_t s = 0; s < kSlots; ++s) hx[j][s] = hy[j][s] = 0.0;
      }
    }
    real = count;
    units = (count + R - 1) / R * R;
    const auto load = [&](int32_t u) __attribute__((always_inline)) {
      const int32_t slot = Slot(u);
      restartSample[slot] = -1;
      // (One register is never padded; saying so spares a false array-bounds warning.)
      if (R > 1 && u >= count) {
        kb[0][slot] = 1.0;
        return;
      }
      const Unit& unit = list[u];
      YBiquadState* const s = stages.State(unit.first);
      if (unit.merged) {
        const GatheredPair pair = GatherStages(stages, unit.first);
        const double* const k = pair.k;
        const double* const h = pair.h;
        for (int32_t j = 0; j < kOrder; ++j) {
          kb[j + 1][slot] = k[j + 1];
          kfa[j + 1][slot] = k[5 + j];
          hx[j][slot] = h[j];
          hy[j][slot] = h[4 + j];
        }
        kb[0][slot] = k[0];
        merged[slot] = __builtin_bit_cast(double, ~uint64_t{0});
      } else {
        const YBiquad& f = *stages.Filter(unit.first);
        kb[0][slot] = f.b0;
        kb[1][slot] = f.b1;
        kb[2][slot] = f.b2;
        kfa[1][slot] = f.fa1;
        kfa[2][slot] = f.fa2;
        hx[0][slot] = s->x1;
        hx[1][slot] = s->x2;
        hy[0][slot] = s->y1;
        hy[1][slot] = s->y2;
      }
    };
    if constexpr (kOrder == 2) {
      // Single sections: the loop written out, each unit's slot known at compile time (the
      // divisions of Slot cost more than the copies).
      #pragma GCC unroll 16
      for (int32_t u = 0; u < kSlots; ++u) {
        if (!kPair && u >= units) break;
        load(u);
      }
    } else {
      for (int32_t u = 0; u < units; ++u) load(u);
    }
    for (int32_t r = 0; r < R; ++r) {
      for (int32_t j = 0; j <= kOrder; ++j) {
        b[r][j] = FL::Load(&kb[j][4 * r]);
        fa[r][j] = j == 0 ? FL::Zero() : FL::Load(&kfa[j][4 * r]);
      }
      // The partial sums from the history, by the steps that took its inputs, oldest first.
      for (int32_t j = 0; j < kOrder; ++j) q[r][j] = FL::Zero();
      for (int32_t k = kOrder; k >= 1; --k) {
        const FV own = k < kOrder ? FL::Load(&hy[k][4 * r]) : FL::Zero();
        Advance(b[r], fa[r], q[r], FL::Load(&hx[k - 1][4 * r]), own);
      }
      y[r] = FL::Load(&hy[0][4 * r]);
      restarts[r] = kPair ? FL::Zero() : FL::Load(&merged[4 * r]);
      restartLanes[r] = FL::Zero();
    }
    for (int32_t j = 0; j + 1 < kLag; ++j) back[j] = FL::Zero();
    restartPending = false;
    slowSteps = 0;
  }

  template <typename Stages>
  void LoadFold(const Stages& stages, const Unit& unit) {
    const GatheredPair pair = GatherStages(stages, unit.first);
    fold.matrix = PairMatrix(pair.section, fold.local);
    for (int32_t j = 0; j < 9; ++j) fold.k[j] = pair.k[j];
    for (int32_t j = 0; j < 8; ++j) fold.h[j] = pair.h[j];
  }

  template <typename Stages>
  void StoreFold(const Stages& stages, const Unit& unit) const {
    const double* const h = fold.h;
    ScatterPair(YBiquadPairState{h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7]}, stages.State(unit.first),
                stages.State(unit.first + 1));
  }

  template <typename Stages>
  void Store(const Stages& stages, const Unit* list, int32_t count) const {
    const auto store = [&](int32_t u) __attribute__((always_inline)) {
      const int32_t slot = Slot(u);
      YBiquadState* const s = stages.State(list[u].first);
      if constexpr (kOrder == 4) {
        if (list[u].merged) {
          const YBiquadPairState p{hx[0][slot], hx[1][slot], hx[2][slot], hx[3][slot],
                                   hy[0][slot], hy[1][slot], hy[2][slot], hy[3][slot]};
          ScatterPair(p, s, stages.State(list[u].first + 1));
          return;
        }
      }
      s->x1 = hx[0][slot];
      s->x2 = hx[1][slot];
      s->y1 = hy[0][slot];
      s->y2 = hy[1][slot];
    };
    if constexpr (kOrder == 2) {
      // (Written out as in Load.)
      #pragma GCC unroll 16
      for (int32_t u = 0; u < kSlots; ++u) {
        if (!kPair && u >= count) break;
        store(u);
      }
    } else {
      for (int32_t u = 0; u < count; ++u) store(u);
    }
  }

  // Every lane's inputs: register 0 the sample and the lanes below in register R - 1 kLag
  // steps back, the others the register below one step back.
  inline __attribute__((always_inline)) static void Inputs(FV sample, FV second, FV below, const FV* newest,
                                                          FV* in) {
    in[0] = FL::Blend0(FL::Rotated(below), sample);
    if constexpr (kPair) in[0] = FL::Select(SecondLane(), second, in[0]);
    #pragma GCC unroll 4
    for (int32_t r = 1; r < R; ++r) in[r] = newest[r - 1];
  }

  // The lane of register 0 where the second channel's cascade begins.
  static inline __attribute__((always_inline)) FV SecondLane() {
    alignas(32) static constexpr uint64_t kBits[4] = {0, 0, ~uint64_t{0}, 0};
    return FL::Load(reinterpret_cast<const double*>(kBits));
  }

  // One test for all registers: whether a lane's magnitude may reach the limit (or is NaN),
  // from the largest magnitude pattern of the lanes. Exact, so a step whose values all lie
  // below the limit never takes the slow path; one at exactly the limit takes it for nothing
  // (the limit leaves it as it is).
  static inline __attribute__((always_inline)) bool AnyAtLimit(const FV* outputs) {
    FV bits = FL::MagnitudeBits(outputs[0]);
    #pragma GCC unroll 4
    for (int32_t r = 1; r < R; ++r) bits = FL::LargerBits(bits, FL::MagnitudeBits(outputs[r]));
    return FL::AnyAtLeast(bits, kLimit);
  }

  // The slow path of a step at step t whose outputs met the limit: every output limited, and
  // a merged pair that had to be limited restarts from silence (its partial sums now, its
  // newest output as its own at the next step). Returns whether one restarted.
  inline __attribute__((always_inline)) bool Limited(FV* outputs, FV (*s)[kOrder], const FV* active,
                                                     int64_t t) {
    const FV limit = FL::Set(kLimit);
    bool restarted = false;
    #pragma GCC unroll 4
    for (int32_t r = 0; r < R; ++r) {
      const FV bad = FL::Beyond(outputs[r], limit);
      outputs[r] = FL::Limit(outputs[r], limit, FL::Set(-kLimit));
      if constexpr (kOrder == 4) {
        FV lanes = FL::And(bad, restarts[r]);
        if (active != nullptr) lanes = FL::And(lanes, active[r]);
        restartLanes[r] = lanes;
        if (!FL::Any(lanes)) continue;
        restarted = true;
        #pragma GCC unroll 4
        for (int32_t j = 0; j < kOrder; ++j) s[r][j] = FL::AndNot(lanes, s[r][j]);
        alignas(32) double marks[4];
        FL::ToArray(marks, lanes);
        for (int32_t l = 0; l < 4; ++l) {
          if (__builtin_bit_cast(uint64_t, marks[l]) != 0) restartSample[4 * r + l] = t - Delay(4 * r + l);
        }
      }
    }
    restartPending = restarted;
    return restarted;
  }

  // Register R - 1's outputs before its newest, one step on: `newest` is the one before now.
  static inline __attribute__((always_inline)) void Older(FV* older, FV newest) {
    for (int32_t j = kLag - 2; j > 0; --j) older[j] = older[j - 1];
    older[0] = newest;
  }

  // One step at step t that keeps the state of the lanes outside `active`.
  void Step(FV sample, FV second, const FV* active, FV* outputs, int64_t t) {
    FV own[R];
    #pragma GCC unroll 4
    for (int32_t r = 0; r < R; ++r) own[r] = y[r];
    if (restartPending) {
      for (int32_t r = 0; r < R; ++r) own[r] = FL::AndNot(restartLanes[r], y[r]);
      restartPending = false;
    }
    FV in[R];
    Inputs(sample, second, back[kLag - 2], y, in);
    FV s[R][kOrder];
    #pragma GCC unroll 4
    for (int32_t r = 0; r < R; ++r) {
      outputs[r] = Output(b[r], fa[r], q[r], in[r], own[r]);
      for (int32_t j = 0; j < kOrder; ++j) s[r][j] = q[r][j];
      Advance(b[r], fa[r], s[r], in[r], own[r]);
    }
    if (__builtin_expect(AnyAtLimit(outputs), 0)) Limited(outputs, s, active, t);
    // Unconditionally: an idle lane of register R - 1 still hands on what it produced last.
    Older(back, y[R - 1]);
    #pragma GCC unroll 4
    for (int32_t r = 0; r < R; ++r) {
      y[r] = FL::Select(active[r], outputs[r], y[r]);
      for (int32_t j = 0; j < kOrder; ++j) q[r][j] = FL::Select(active[r], s[r][j], q[r][j]);
    }
  }

  // Busy steps from t (every lane running, no restart due) over run samples, the outputs of
  // register R - 1 into ring (with kFold the folded pair's outputs into folded); stops after a
  // step where a merged pair restarted (with kFold: before a turn that met the limit, see
  // FoldedSteps). Returns the steps done. The state lives in locals, so the compiler can keep
  // it in registers. (A pair of channels runs PairTurns instead.)
  template <typename In>
  int32_t Busy(const In* samples, double* ring, double* folded, int32_t run, int64_t t) {
    // Float samples become doubles first, four at a time, so that a step reads its sample
    // with one broadcast. FoldedSteps reads one sample past the run (Run leaves the last
    // kOrder samples of a block to Step, so it is there).
    constexpr int32_t kAhead = kFold ? 1 : 0;
    alignas(32) double converted[kChunk + kAhead];
    const double* source = converted;
    if constexpr (sizeof(In) == sizeof(double)) {
      source = samples;
    } else {
      int32_t i = 0;
      for (; i + 4 <= run + kAhead; i += 4) FL::Store(converted + i, FL::Load(samples + i));
      for (; i < run + kAhead; ++i) converted[i] = static_cast<double>(samples[i]);
    }
    if constexpr (kFold) {
      return FoldedSteps(source, folded, run);
    } else if constexpr (kOrder == 2) {
      return RingSteps(source, ring, run, t);
    } else {
      return PlainSteps(source, ring, run, t);
    }
  }

  // The steps of Busy over doubles, each value moved back into its place after a step. Merged
  // pairs in two or more registers run this way: with the ring below their state no longer
  // fits the AVX2 registers and the steps ran slower.
  inline __attribute__((always_inline)) int32_t PlainSteps(const double* source, double* ring, int32_t run,
                                                          int64_t t) {
    FV newest[R], s[R][kOrder];
    FV older[kLag - 1];
    for (int32_t j = 0; j + 1 < kLag; ++j) older[j] = back[j];
    #pragma GCC unroll 4
    for (int32_t r = 0; r < R; ++r) {
      newest[r] = y[r];
      for (int32_t j = 0; j < kOrder; ++j) s[r][j] = q[r][j];
    }
    int32_t k = 0;
    while (k < run) {
      FV in[R], outputs[R];
      Inputs(FL::Broadcast(source + k), FL::Zero(), older[kLag - 2], newest, in);
      #pragma GCC unroll 4
      for (int32_t r = 0; r < R; ++r) {
        outputs[r] = Output(b[r], fa[r], s[r], in[r], newest[r]);
        Advance(b[r], fa[r], s[r], in[r], newest[r]);
      }
      bool restarted = false;
      if (__builtin_expect(AnyAtLimit(outputs), 0)) restarted = Limited(outputs, s, nullptr, t + k);
      Older(older, newest[R - 1]);
      #pragma GCC unroll 4
      for (int32_t r = 0; r < R; ++r) newest[r] = outputs[r];
      FL::ToArray(ring + 4 * k, outputs[R - 1]);
      ++k;
      if (__builtin_expect(restarted, 0)) break;
    }
    for (int32_t j = 0; j + 1 < kLag; ++j) back[j] = older[j];
    #pragma GCC unroll 4
    for (int32_t r = 0; r < R; ++r) {
      y[r] = newest[r];
      for (int32_t j = 0; j < kOrder; ++j) q[r][j] = s[r][j];
    }
    return k;
  }

  // The steps of Busy with a folded pair (one register, R == 1), in turns of eight. A step's
  // output waits on one multiply-add after the newest output, but through the partial sums
  // also on two after the output before it (q[0] takes fa2 y1 one step, the next output adds
  // b0 x to it and then fa1 y1), which would hold a single register to three multiply-adds per
  // two steps. These steps therefore add the next step's input to the first partial sum one
  // step early (its lanes come from outputs four steps back, kLag, and the sample), which
  // leaves two multiply-adds per two steps on every chain; the same sums, in another order.
  // The state then is the newest output Y, p = b0 x + q[0] (P), q[1] .. q[3], the step's input
  // X and the two outputs before Y (O1, O2): eight values that a step passes on along one
  // cycle (Y to O1 to O2 to X to q[3] to q[2] to q[1] to P to Y), so at ring phase f they sit
  // at v[f] (Y), v[f + 1] (P), v[f + 2 .. f + 4] (q[1] .. q[3]), v[f + 5] (X), v[f + 6] (O2) and
  // v[f + 7] (O1), modulo 8, and a turn of eight steps leaves every value in its place without
  // register copies. After every fourth step the last unit's four newest outputs make the
  // folded pair's next group. A turn in which an output meets the limit is given up: the state
  // goes back to where the turn began, and Run takes the turn's steps one by one (slowSteps),
  // where the limit and the restarts follow their rules; Run takes the steps after the last
  // whole turn one by one too.
  static constexpr int32_t kTurn = 8;

  // One step at phase F; `next` is the sample of the step after it. The output's magnitude
  // goes into `largest` (see AnyAtLimit): a turn is tested once, at its end, since an output
  // beyond the limit only spoils the rest of a turn that is given up anyway. The turn's last
  // step also gives q[0] as Step would sum it (into q0), so that the state a turn leaves holds
  // no difference taken back out of p.
  template <int32_t F>
  inline __attribute__((always_inline)) void FoldStep(FV* v, const double* next, FV* group, FV* largest,
                                                      FV* q0) {
    const auto at = [&](int32_t i) -> FV& { return v[(F + i) % kTurn]; };
    const FV* const kb = b[0];
    const FV* const kfa = fa[0];
    const FV y1 = at(0), x = at(5);
    const FV out = FL::MulAdd(kfa[1], y1, at(1));
    const FV xn = FL::Blend0(FL::Rotated(at(6)), FL::Broadcast(next));
    const FV partial = FL::MulAdd(kb[1], x, at(2));
    const FV p = FL::MulAdd(kfa[2], y1, FL::MulAdd(kb[0], xn, partial));
    if constexpr (F == kTurn - 1) *q0 = FL::MulAdd(kfa[2], y1, partial);
    const FV q1 = FL::MulAdd(kfa[3], y1, FL::MulAdd(kb[2], x, at(3)));
    const FV q2 = FL::MulAdd(kfa[4], y1, FL::MulAdd(kb[3], x, at(4)));
    const FV q3 = FL::Mul(kb[4], x);
    *largest = F == 0 ? FL::MagnitudeBits(out) : FL::LargerBits(*largest, FL::MagnitudeBits(out));
    // The four newest outputs, oldest first: O2, O1, Y and this step's.
    if constexpr ((F & 3) == 3) *group = FL::LastLanes(at(6), at(7), y1, out);
    at(1) = out;
    at(2) = p;
    at(3) = q1;
    at(4) = q2;
    at(5) = q3;
    at(6) = xn;
  }

  // The ring at phase 0 from the state Step keeps, and back (q[0] kept apart).
  inline __attribute__((always_inline)) void ToRing(FV* v, const double* sample) const {
    v[0] = y[0];
    v[5] = FL::Blend0(FL::Rotated(back[2]), FL::Broadcast(sample));
    v[1] = FL::MulAdd(b[0][0], v[5], q[0][0]);
    for (int32_t j = 1; j < kOrder; ++j) v[1 + j] = q[0][j];
    v[6] = back[1];
    v[7] = back[0];
  }
  inline __attribute__((always_inline)) void FromRing(const FV* v, FV q0) {
    y[0] = v[0];
    q[0][0] = q0;
    for (int32_t j = 1; j < kOrder; ++j) q[0][j] = v[1 + j];
    back[0] = v[7];
    back[1] = v[6];
    // The inputs' lanes 1 .. 3 are lanes 0 .. 2 of the outputs four steps back, the lanes
    // that the next input takes from them (lane 3 is never read).
    back[2] = FL::RotatedBack(v[5]);
  }

  // Whole turns over source (which holds a sample more than run: each step reads the next).
  inline __attribute__((always_inline)) int32_t FoldedSteps(const double* source, double* folded,
                                                           int32_t run) {
    static_assert(R == 1 && kOrder == 4 && kLag == 4, "one register of merged pairs, inputs four steps back");
    PairGroups groups(fold.matrix, fold.k, fold.h);
    FV v[kTurn];
    ToRing(v, source);
    // q[0] where the ring stands, and as the turn under way leaves it.
    FV q0 = q[0][0], q0next = q0;
    // Each place named at compile time, so that the ring stays in registers.
    const auto places = [&]<int32_t... I>(std::integer_sequence<int32_t, I...>, auto each)
                            __attribute__((always_inline)) {
      (each(std::integral_constant<int32_t, I>{}), ...);
    };
    int32_t k = 0;
    // Whether the turn's outputs all stayed below the limit.
    const auto turn = [&]<int32_t... F>(std::integer_sequence<int32_t, F...>) __attribute__((always_inline)) {
      FV largest;
      const auto one = [&](auto phase) __attribute__((always_inline)) {
        constexpr int32_t f = decltype(phase)::value;
        FV group;
        FoldStep<f>(v, source + k + f + 1, &group, &largest, &q0next);
        if constexpr ((f & 3) == 3) {
          // Unlimited, so that no call in the loop holds the ring: a group that met the limit
          // gives the turn up as a lane's output does.
          const FV sums = groups.Sums(group);
          largest = FL::LargerBits(largest, FL::MagnitudeBits(sums));
          groups.px = group;
          groups.py = sums;
          FL::Store(folded + k + f - 3, sums);
        }
      };
      (one(std::integral_constant<int32_t, F>{}), ...);
      return !FL::AnyAtLeast(largest, kLimit);
    };
    while (k + kTurn <= run) {
      // Where the turn begins, for a turn given up.
      alignas(32) double saved[kTurn][4];
      places(std::make_integer_sequence<int32_t, kTurn>{},
             [&](auto i) __attribute__((always_inline)) { FL::ToArray(saved[i], v[i]); });
      const FV px = groups.px, py = groups.py;
      if (__builtin_expect(!turn(std::make_integer_sequence<int32_t, kTurn>{}), 0)) {
        places(std::make_integer_sequence<int32_t, kTurn>{},
               [&](auto i) __attribute__((always_inline)) { v[i] = FL::Load(saved[i]); });
        groups.px = px;
        groups.py = py;
        slowSteps = kTurn;
        break;
      }
      q0 = q0next;
      k += kTurn;
    }
    groups.History(fold.h);
    FromRing(v, q0);
    return k;
  }

  // The steps of Busy over doubles with each register's state in a ring. A step turns each
  // partial sum into the next one in place (a multiply-add accumulates into its addend), so
  // the values move one place along: q[1] becomes q[0], q[0] the output, and the oldest output
  // kept (kLag steps old) makes room for the last partial sum. Instead of moving them back, the
  // ring's start moves on one place a step, and kRing steps are written out with the places fixed
  // at compile time, which spares most of the register copies of a step (single sections ran
  // about a tenth faster).
  static constexpr int32_t kRing = kOrder + kLag;

  inline __attribute__((always_inline)) int32_t RingSteps(const double* source, double* ring, int32_t run,
                                                         int64_t t) {
    // At phase p, v[r][p] is the newest output, v[r][p + 1 + j] partial sum j and v[r][p - 1 - j]
    // (only read in register R - 1) the outputs before it, positions modulo kRing.
    FV v[R][kRing];
    #pragma GCC unroll 4
    for (int32_t r = 0; r < R; ++r) {
      v[r][0] = y[r];
      for (int32_t j = 0; j < kOrder; ++j) v[r][1 + j] = q[r][j];
      for (int32_t j = 0; j + 1 < kLag; ++j) v[r][kRing - 1 - j] = back[j];
    }
    int32_t k = 0;
    const auto finish = [&](auto phase) __attribute__((always_inline)) {
      constexpr int32_t p = decltype(phase)::value % kRing;
      #pragma GCC unroll 4
      for (int32_t r = 0; r < R; ++r) {
        y[r] = v[r][p];
        for (int32_t j = 0; j < kOrder; ++j) q[r][j] = v[r][(p + 1 + j) % kRing];
      }
      for (int32_t j = 0; j + 1 < kLag; ++j) back[j] = v[R - 1][(p + kRing - 1 - j) % kRing];
    };
    // One step at phase p; true when the run ends (the state then written back).
    const auto step = [&](auto phase) __attribute__((always_inline)) {
      constexpr int32_t p = decltype(phase)::value;
      if (k >= run) {
        finish(std::integral_constant<int32_t, p>{});
        return true;
      }
      FV in[R], outputs[R], s[R][kOrder];
      in[0] = FL::Blend0(FL::Rotated(v[R - 1][(p + kRing - (kLag - 1)) % kRing]), FL::Broadcast(source + k));
      #pragma GCC unroll 4
      for (int32_t r = 1; r < R; ++r) in[r] = v[r - 1][p];
      #pragma GCC unroll 4
      for (int32_t r = 0; r < R; ++r) {
        for (int32_t j = 0; j < kOrder; ++j) s[r][j] = v[r][(p + 1 + j) % kRing];
        outputs[r] = Output(b[r], fa[r], s[r], in[r], v[r][p]);
        Advance(b[r], fa[r], s[r], in[r], v[r][p]);
      }
      bool restarted = false;
      if (__builtin_expect(AnyAtLimit(outputs), 0)) restarted = Limited(outputs, s, nullptr, t + k);
      #pragma GCC unroll 4
      for (int32_t r = 0; r < R; ++r) {
        v[r][(p + 1) % kRing] = outputs[r];
        for (int32_t j = 0; j < kOrder; ++j) v[r][(p + 2 + j) % kRing] = s[r][j];
      }
      FL::ToArray(ring + 4 * k, outputs[R - 1]);
      ++k;
      if (__builtin_expect(restarted, 0)) {
        finish(std::integral_constant<int32_t, p + 1>{});
        return true;
      }
      return false;
    };
    const auto steps = [&]<int32_t... P>(std::integer_sequence<int32_t, P...>) __attribute__((always_inline)) {
      return (step(std::integral_constant<int32_t, P>{}) || ...);
    };
    while (!steps(std::make_integer_sequence<int32_t, kRing>{})) {
    }
    return k;
  }

  // The busy steps of a pair of channels run in whole turns of the ring (kRing steps, after
  // which every value is back in its place). Instead of a broadcast and a blend of each
  // channel's sample at every step, a turn reads four samples of each channel at once and one
  // shuffle a step sets both beside the lanes that register 0 takes from below; and instead of
  // passing through a buffer, the outputs of both channels' last units (lanes 1 and 3 of
  // register R - 1) go out four at a time, transposed in registers.
  //
  // The ring and the coefficients of the turns, in locals: the stores of outputs might
  // otherwise write the members, for all the compiler knows, and it read them anew at every
  // turn.
  //
  // A turn's steps hold every output to the limit, without a test: single sections never
  // restart, so the limit is all that the slow path of a step would do, and it leaves an output
  // within the limit as it is. The test (AnyAtLimit) and its branch at every step cost more than
  // the limit's two instructions a register, although the limit adds two cycles to every
  // recurrence a step waits on. (A stereo pair's six sections a channel ran about a twentieth
  // faster.)
  struct Turns {
    FV kb[R][kOrder + 1], kfa[R][kOrder + 1];
    FV v[R][kRing];

    inline __attribute__((always_inline)) explicit Turns(const LaneCascade& lanes) {
      #pragma GCC unroll 4
      for (int32_t r = 0; r < R; ++r) {
        for (int32_t j = 0; j <= kOrder; ++j) {
          kb[r][j] = lanes.b[r][j];
          kfa[r][j] = lanes.fa[r][j];
        }
        v[r][0] = lanes.y[r];
        for (int32_t j = 0; j < kOrder; ++j) v[r][1 + j] = lanes.q[r][j];
      }
      v[R - 1][kRing - 1] = lanes.back[0];
    }

    // The state after whole turns, back in the members.
    inline __attribute__((always_inline)) void Give(LaneCascade& lanes) const {
      #pragma GCC unroll 4
      for (int32_t r = 0; r < R; ++r) {
        lanes.y[r] = v[r][0];
        for (int32_t j = 0; j < kOrder; ++j) lanes.q[r][j] = v[r][1 + j];
      }
      lanes.back[0] = v[R - 1][kRing - 1];
    }

    // One step at phase p on samples whose halves hold the step's samples of both channels,
    // into outputs.
    template <int32_t p>
    inline __attribute__((always_inline)) void Step(FV samples, FV* outputs) {
      FV in[R], s[R][kOrder];
      in[0] = FL::BesideEven<(p & 1) != 0>(samples, v[R - 1][(p + kRing - 1) % kRing]);
      #pragma GCC unroll 4
      for (int32_t r = 1; r < R; ++r) in[r] = v[r - 1][p];
      #pragma GCC unroll 4
      for (int32_t r = 0; r < R; ++r) {
        for (int32_t j = 0; j < kOrder; ++j) s[r][j] = v[r][(p + 1 + j) % kRing];
        outputs[r] = Output(kb[r], kfa[r], s[r], in[r], v[r][p]);
        Advance(kb[r], kfa[r], s[r], in[r], v[r][p]);
      }
      #pragma GCC unroll 4
      for (int32_t r = 0; r < R; ++r) outputs[r] = FL::Limit(outputs[r], FL::Set(kLimit), FL::Set(-kLimit));
      #pragma GCC unroll 4
      for (int32_t r = 0; r < R; ++r) {
        v[r][(p + 1) % kRing] = outputs[r];
        for (int32_t j = 0; j < kOrder; ++j) v[r][(p + 2 + j) % kRing] = s[r][j];
      }
    }

    // The turn on the turn's four samples of each channel; writes the channels' four outputs.
    // `before` runs ahead of each step with its phase, `after` after it with the phase and the
    // step's outputs.
    template <typename Out, typename Before, typename After>
    inline __attribute__((always_inline)) void Turn(FV firsts, FV seconds, Out* firstOut, Out* secondOut,
                                                    Before before, After after) {
      const FV early = FL::LowHalves(firsts, seconds);
      const FV late = FL::HighHalves(firsts, seconds);
      FV o[4][R];
      const auto step = [&](auto phase, FV samples) __attribute__((always_inline)) {
        constexpr int32_t p = decltype(phase)::value;
        before(phase);
        Step<p>(samples, o[p]);
        after(phase, static_cast<const FV*>(o[p]));
      };
      step(std::integral_constant<int32_t, 0>{}, early);
      step(std::integral_constant<int32_t, 1>{}, early);
      const FV pairs = FL::OddLanes(o[0][R - 1], o[1][R - 1]);
      step(std::integral_constant<int32_t, 2>{}, late);
      step(std::integral_constant<int32_t, 3>{}, late);
      const FV morePairs = FL::OddLanes(o[2][R - 1], o[3][R - 1]);
      FL::Store(firstOut, FL::LowHalves(pairs, morePairs));
      FL::Store(secondOut, FL::HighHalves(pairs, morePairs));
    }
  };

  // The busy turns: firsts and seconds are the channels' samples of the steps, firstOut and
  // secondOut their outputs of the steps. Returns the steps done: the run's whole turns.
  template <typename In, typename Out>
  __attribute__((noinline)) int32_t PairTurns(const In* firsts, const In* seconds, Out* firstOut,
                                                         Out* secondOut, int32_t run) {
    static_assert(kPair && kRing == 4 && kLag == 2, "two-lane turns of four steps");
    Turns turns(*this);
    int32_t k = 0;
    for (; k + kRing <= run; k += kRing) {
      turns.Turn(FL::Load(firsts + k), FL::Load(seconds + k), firstOut + k, secondOut + k,
                 [](auto) __attribute__((always_inline)) {}, [](auto, const FV*) __attribute__((always_inline)) {});
    }
    turns.Give(*this);
    return k;
  }

  // The steps of a pair of channels up to the first whole turn after the last unit has
  // started (kHead), in turns too, written out with each step known at compile time. A lane
  // computes from whatever reaches it before its unit starts; at the step where the unit
  // starts, its newest output and partial sums become those of the history again (a unit's
  // input then is the unit before's output of the same sample, which has started already), so
  // every unit does what Step does from its first sample on. The block has at least kHead +
  // kOrder samples.
  static constexpr int32_t kLastDelay = (R - 1) + 3 * kSpacing;
  static constexpr int32_t kHead = (kLastDelay + kRing - 1) / kRing * kRing;

  // The lanes of register kReg whose unit starts at step kStep.
  template <int32_t kStep, int32_t kReg>
  struct Starting {
    static constexpr bool At(int32_t lane) { return kReg + lane * kSpacing == kStep; }
    static constexpr bool kAny = At(0) || At(1) || At(2) || At(3);
    alignas(32) static constexpr uint64_t kBits[4] = {At(0) ? ~uint64_t{0} : 0, At(1) ? ~uint64_t{0} : 0,
                                                      At(2) ? ~uint64_t{0} : 0, At(3) ? ~uint64_t{0} : 0};
  };

  template <typename In, typename Out>
  __attribute__((noinline)) void HeadTurns(const In* in, Out* out, const In* in2, Out* out2) {
    static_assert(kPair && kRing == 4 && kLag == 2, "two-lane turns of four steps");
    constexpr int32_t kSecondDelay = kSpacing * kSecondSlot;  // Delay(kSecondSlot)
    constexpr int32_t kFirstDelay = (R - 1) + kSpacing;       // Delay(kFirstLastSlot)
    // The second channel's samples of the steps (its unit starts at kSecondDelay; the samples
    // before only reach idle lanes), and both channels' outputs of the steps, which go out
    // after the turns (in place, the turns read the first channel's samples first).
    alignas(32) In seconds[kHead] = {};
    for (int32_t i = kSecondDelay; i < kHead; ++i) seconds[i] = in2[i - kSecondDelay];
    alignas(32) Out firstOuts[kHead], secondOuts[kHead];
    FV start[R][kOrder + 1];
    #pragma GCC unroll 4
    for (int32_t r = 0; r < R; ++r) {
      start[r][0] = y[r];
      for (int32_t j = 0; j < kOrder; ++j) start[r][1 + j] = q[r][j];
    }
    Turns turns(*this);
    const auto turn = [&](auto turnTag) __attribute__((always_inline)) {
      constexpr int32_t k = decltype(turnTag)::value * kRing;
      const auto before = [&](auto phase) __attribute__((always_inline)) {
        constexpr int32_t p = decltype(phase)::value;
        const auto each = [&]<int32_t... r>(std::integer_sequence<int32_t, r...>) __attribute__((always_inline)) {
          const auto one = [&](auto reg) __attribute__((always_inline)) {
            using Lanes = Starting<k + p, decltype(reg)::value>;
            if constexpr (Lanes::kAny) {
              constexpr int32_t kReg = decltype(reg)::value;
              const FV lanes = FL::Load(reinterpret_cast<const double*>(Lanes::kBits));
              for (int32_t j = 0; j <= kOrder; ++j) {
                FV& place = turns.v[kReg][(p + j) % kRing];
                place = FL::Select(lanes, start[kReg][j], place);
              }
            }
          };
          (one(std::integral_constant<int32_t, r>{}), ...);
        };
        each(std::make_integer_sequence<int32_t, R>{});
      };
      turns.Turn(FL::Load(in + k), FL::Load(seconds + k), firstOuts + k, secondOuts + k, before,
                 [](auto, const FV*) __attribute__((always_inline)) {});
    };
    [&]<int32_t... T>(std::integer_sequence<int32_t, T...>) __attribute__((always_inline)) {
      (turn(std::integral_constant<int32_t, T>{}), ...);
    }(std::make_integer_sequence<int32_t, kHead / kRing>{});
    turns.Give(*this);
    for (int32_t i = kFirstDelay; i < kHead; ++i) out[i - kFirstDelay] = firstOuts[i];
    for (int32_t i = kLastDelay; i < kHead; ++i) out2[i - kLastDelay] = secondOuts[i];
  }

  // The steps of a pair of channels from step t, where at most kRing - 1 steps are left
  // before tailStart, to the block's last step, in turns too: on copies of the samples that
  // the steps still read, zeros after the block's end (lanes past it need no keeping, as
  // Run's steps one by one find), into copies of the outputs that go out after the turns;
  // every step's outputs of every register recorded from row 0 of rows (the steps past the
  // last one of the block, to the end of the last turn, give outputs no one reads). Returns
  // the steps from t to tailStart.
  template <typename In, typename Out>
  __attribute__((noinline)) int32_t EndTurns(const In* in, Out* out, const In* in2, Out* out2, int32_t n,
                                                        int64_t t, double* rows) {
    static_assert(kPair && kRing == 4 && kLag == 2, "two-lane turns of four steps");
    constexpr int32_t kSecondDelay = kSpacing * kSecondSlot;
    constexpr int32_t kFirstDelay = (R - 1) + kSpacing;
    constexpr int32_t kRoom = kTail + kRing;
    const int32_t early = static_cast<int32_t>(n - kOrder - t);  // steps before tailStart
    const int32_t count = early + kTail;                         // steps to the block's end
    const int32_t from = static_cast<int32_t>(t);
    alignas(32) In firsts[kRoom] = {};
    alignas(32) In seconds[kRoom] = {};
    for (int32_t i = 0; i < n - from; ++i) firsts[i] = in[from + i];
    for (int32_t i = 0; i < n - from + kSecondDelay; ++i) seconds[i] = in2[from - kSecondDelay + i];
    alignas(32) Out firstOuts[kRoom], secondOuts[kRoom];
    Turns turns(*this);
    for (int32_t k = 0; k < count; k += kRing) {
      double* const row = rows + k * kSlots;
      const auto record = [&](auto phase, const FV* outputs) __attribute__((always_inline)) {
        constexpr int32_t p = decltype(phase)::value;
        #pragma GCC unroll 4
        for (int32_t r = 0; r < R; ++r) FL::ToArray(row + p * kSlots + 4 * r, outputs[r]);
      };
      turns.Turn(FL::Load(firsts + k), FL::Load(seconds + k), firstOuts + k, secondOuts + k,
                 [](auto) __attribute__((always_inline)) {}, record);
    }
    for (int32_t i = 0; i < n + kFirstDelay - from; ++i) out[from - kFirstDelay + i] = firstOuts[i];
    for (int32_t i = 0; i < count; ++i) out2[from - kLastDelay + i] = secondOuts[i];
    return early;
  }

  // n samples from in to out (they may be the same block): n + the last unit's delay steps,
  // those at the start and the end with some lanes idle, and the last kOrder steps of the
  // first unit and everything after them recorded for the histories.
  // With kPair, in2 and out2 are the second channel's (in and out the first's), and the last
  // unit's outputs are those of the second channel.
  template <typename In, typename Out>
  void Run(const In* in, Out* out, int32_t n, const In* in2 = nullptr, Out* out2 = nullptr) {
    // The fewest steps that Busy runs: a folded pair's turn.
    constexpr int32_t kLeast = kFold ? kTurn : 1;
    const int32_t outputLane = (units - 1) / R;
    const int32_t delay = Delay(Slot(units - 1));
    const int64_t steps = int64_t{n} + delay;
    const int64_t tailStart = n > kOrder ? n - kOrder : 0;
    // The first unit's newest inputs, before an in-place block overwrites them.
    double inputs[kOrder] = {};
    for (int32_t j = 0; j < kOrder && j < n; ++j) inputs[j] = static_cast<double>(in[n - 1 - j]);
    Out* const last = kPair ? out2 : out;
    // With kPair: the steps by which the second channel's samples and the first channel's
    // outputs lag behind the step.
    const int32_t secondDelay = kPair ? Delay(kSecondSlot) : 0;
    const int32_t firstDelay = kPair ? Delay(kFirstLastSlot) : 0;
    double secondInputs[kOrder] = {};
    if constexpr (kPair) {
      for (int32_t j = 0; j < kOrder && j < n; ++j) secondInputs[j] = static_cast<double>(in2[n - 1 - j]);
    }
    // (With kPair, room for the rows that EndTurns records before tailStart and after the
    // block's end.)
    alignas(32) double tailRows[(kTail + (kPair ? kRing : 0)) * kSlots];
    double* tail = tailRows;
    alignas(32) double ring[kPair ? 1 : 4 * kChunk];
    alignas(32) double folded[kFold ? kChunk : 1];
    FV outputs[R];
    int64_t t = 0;
    // With single sections, the steps before every lane has started and those after the
    // last busy one run on a copy of the state in locals, which the compiler keeps in
    // registers where it kept the members in memory.
    struct Local {
      FV newest[R], sums[R][kOrder], older[kLag - 1];
      inline __attribute__((always_inline)) void Take(const LaneCascade& lanes) {
        #pragma GCC unroll 4
        for (int32_t r = 0; r < R; ++r) {
          newest[r] = lanes.y[r];
          for (int32_t j = 0; j < kOrder; ++j) sums[r][j] = lanes.q[r][j];
        }
        for (int32_t j = 0; j + 1 < kLag; ++j) older[j] = lanes.back[j];
      }
      inline __attribute__((always_inline)) void Give(LaneCascade& lanes) const {
        #pragma GCC unroll 4
        for (int32_t r = 0; r < R; ++r) {
          lanes.y[r] = newest[r];
          for (int32_t j = 0; j < kOrder; ++j) lanes.q[r][j] = sums[r][j];
        }
        for (int32_t j = 0; j + 1 < kLag; ++j) lanes.back[j] = older[j];
      }
    } local;
    // Step t on the locals, as Step works it out; with keepTag true the lanes outside the
    // block's steps keep their state (Step's active lanes), else every lane moves on.
    const auto localStep = [&](int64_t step, auto keepTag) __attribute__((always_inline)) {
      constexpr bool kKeep = decltype(keepTag)::value;
      FV second = FL::Zero();
      if constexpr (kPair) {
        if (step >= secondDelay && step - secondDelay < n) second = FL::Broadcast(in2 + (step - secondDelay));
      }
      FV active[R];
      if constexpr (kKeep) {
        for (int32_t r = 0; r < R; ++r) active[r] = FL::LanesWithin(step - r, 0, n, kSpacing);
      }
      FV entering[R], s[R][kOrder];
      Inputs(step < n ? FL::Broadcast(in + step) : FL::Zero(), second, local.older[kLag - 2], local.newest,
             entering);
      #pragma GCC unroll 4
      for (int32_t r = 0; r < R; ++r) {
        outputs[r] = Output(b[r], fa[r], local.sums[r], entering[r], local.newest[r]);
        for (int32_t j = 0; j < kOrder; ++j) s[r][j] = local.sums[r][j];
        Advance(b[r], fa[r], s[r], entering[r], local.newest[r]);
      }
      if (__builtin_expect(AnyAtLimit(outputs), 0)) Limited(outputs, s, kKeep ? active : nullptr, step);
      Older(local.older, local.newest[R - 1]);
      #pragma GCC unroll 4
      for (int32_t r = 0; r < R; ++r) {
        if constexpr (kKeep) {
          local.newest[r] = FL::Select(active[r], outputs[r], local.newest[r]);
          for (int32_t j = 0; j < kOrder; ++j) local.sums[r][j] = FL::Select(active[r], s[r][j], local.sums[r][j]);
        } else {
          local.newest[r] = outputs[r];
          for (int32_t j = 0; j < kOrder; ++j) local.sums[r][j] = s[r][j];
        }
      }
      if (step >= tailStart) {
        #pragma GCC unroll 4
        for (int32_t r = 0; r < R; ++r) FL::ToArray(tail + (step - tailStart) * kSlots + 4 * r, outputs[r]);
      }
      if (step >= delay) FL::StoreLane(last + (step - delay), outputs[R - 1], outputLane);
      if constexpr (kPair) {
        if (step >= firstDelay && step - firstDelay < n) FL::StoreLane(out + (step - firstDelay), outputs[R - 1], 1);
      }
    };
    if constexpr (kPair) {
      if (n >= kHead + kOrder) {
        HeadTurns(in, out, in2, out2);
        t = kHead;
      }
    }
    if constexpr (kOrder == 2 && !kFold) {
      if (t < delay) {
        local.Take(*this);
        for (; t < delay && t < steps; ++t) localStep(t, std::true_type{});
        local.Give(*this);
      }
    }
    while (t < steps) {
      if constexpr (kPair) {
        if (t >= delay && t <= tailStart) {
          // (A block in place: a turn reads its samples before it writes outputs, which are
          // those of samples firstDelay and more steps older.)
          t += PairTurns(in + t, in2 + (t - secondDelay), out + (t - firstDelay), last + (t - delay),
                         static_cast<int32_t>(tailStart - t));
          tail = tailRows + EndTurns(in, out, in2, out2, n, t, tailRows) * kSlots;
          t = steps;
          break;
        }
      }
      if constexpr (!kPair) {
        if (t >= delay && t + kLeast <= tailStart && !restartPending && slowSteps == 0) {
          while (t + kLeast <= tailStart) {
            const int32_t run = tailStart - t < kChunk ? static_cast<int32_t>(tailStart - t) : kChunk;
            const int32_t done = Busy(in + t, ring, folded, run, t);
            Out* const target = last + (t - delay);
            int32_t j = 0;
            if constexpr (kFold) {
              for (; j + 4 <= done; j += 4) FL::Store(target + j, FL::Load(folded + j));
              for (; j < done; ++j) target[j] = static_cast<Out>(folded[j]);
            } else {
              for (; j + 4 <= done; j += 4) FL::Store(target + j, FL::LaneOfFour(ring + 4 * j, outputLane));
              for (; j < done; ++j) target[j] = static_cast<Out>(ring[4 * j + outputLane]);
            }
            t += done;
            if (restartPending || slowSteps != 0) break;
          }
          continue;
        }
      }
      if (slowSteps > 0) --slowSteps;
      if constexpr (kOrder == 2 && !kFold) {
        if (t >= delay) {
          // Every lane has started, and the lanes past the block's end need no keeping: no
          // lane that is still running reads them (a unit's input is the output of the one
          // before on the same sample), single sections never restart, and the histories come
          // from the outputs recorded in `tail`, not from the state that the steps leave. So
          // every lane moves on.
          local.Take(*this);
          for (; t < steps; ++t) localStep(t, std::false_type{});
          break;
        }
      }
      FV second = FL::Zero();
      if constexpr (kPair) {
        if (t >= secondDelay && t - secondDelay < n) second = FL::Broadcast(in2 + (t - secondDelay));
      }
      FV active[R];
      for (int32_t r = 0; r < R; ++r) active[r] = FL::LanesWithin(t - r, 0, n, kSpacing);
      Step(t < n ? FL::Broadcast(in + t) : FL::Zero(), second, active, outputs, t);
      if (t >= tailStart) {
        for (int32_t r = 0; r < R; ++r) FL::ToArray(tail + (t - tailStart) * kSlots + 4 * r, outputs[r]);
      }
      if (t >= delay) {
        if constexpr (kFold) {
          out[t - delay] = static_cast<Out>(PairStep(fold.k, FL::Lane(outputs[R - 1], 3), fold.h));
        } else {
          FL::StoreLane(last + (t - delay), outputs[R - 1], outputLane);
        }
      }
      if constexpr (kPair) {
        if (t >= firstDelay && t - firstDelay < n) FL::StoreLane(out + (t - firstDelay), outputs[R - 1], 1);
      }
      ++t;
    }
    // The histories the stages keep: each unit's last kOrder inputs (the unit before's
    // outputs) and outputs, older ones from the history before the block, and nothing from
    // before a restart.
    const auto output = [&](int32_t slot, int64_t sample) {
      return tail[(Delay(slot) + sample - tailStart) * kSlots + slot];
    };
    if (n > kOrder) {
      // The common case, with each unit's slot and delay known at compile time: tailStart is
      // n - kOrder, so a slot's output of sample n - 1 - j sits at step Delay(slot) + kOrder
      // - 1 - j of the tail, and no older history is read.
      #pragma GCC unroll 16
      for (int32_t u = 0; u < kSlots; ++u) {
        if (!kPair && u >= real) break;
        const int32_t slot = Slot(u);
        #pragma GCC unroll 4
        for (int32_t j = 0; j < kOrder; ++j) {
          const int32_t age = kOrder - 1 - j;
          const double recorded = tail[(Delay(slot) + age) * kSlots + slot];
          double fed;
          if (u == 0) {
            fed = inputs[j];
          } else if (kPair && u == 2 * R) {
            fed = secondInputs[j];
          } else {
            fed = tail[(Delay(Slot(u - 1)) + age) * kSlots + Slot(u - 1)];
          }
          // (Only merged pairs restart.)
          const bool cleared =
              kOrder == 4 && restartSample[slot] >= 0 && int64_t{n} - 1 - j <= restartSample[slot];
          hx[j][slot] = cleared ? 0.0 : fed;
          hy[j][slot] = cleared ? 0.0 : recorded;
        }
      }
      return;
    }
    double nx[kOrder][kSlots], ny[kOrder][kSlots];
    for (int32_t u = 0; u < real; ++u) {
      const int32_t slot = Slot(u);
      for (int32_t j = 0; j < kOrder; ++j) {
        const int64_t sample = int64_t{n} - 1 - j;
        if (sample >= 0) {
          ny[j][slot] = output(slot, sample);
          if (u == 0) {
            nx[j][slot] = inputs[j];
          } else if (kPair && u == 2 * R) {
            nx[j][slot] = secondInputs[j];
          } else {
            nx[j][slot] = output(Slot(u - 1), sample);
          }
        } else {
          ny[j][slot] = hy[j - n][slot];
          nx[j][slot] = hx[j - n][slot];
        }
        if (restartSample[slot] >= 0 && sample <= restartSample[slot]) nx[j][slot] = ny[j][slot] = 0.0;
      }
    }
    for (int32_t u = 0; u < real; ++u) {
      const int32_t slot = Slot(u);
      for (int32_t j = 0; j < kOrder; ++j) {
        hx[j][slot] = nx[j][slot];
        hy[j][slot] = ny[j][slot];
      }
    }
  }
};

template <int32_t kOrder, int32_t R, bool kFold = false, typename Stages, typename In, typename Out>
void RunLanes(const Stages& stages, const Unit* units, int32_t count, const In* in, Out* out, int32_t n) {
  LaneCascade<kOrder, R, kFold> lanes;
  const int32_t laneUnits = kFold ? count - 1 : count;
  lanes.Load(stages, units, laneUnits);
  if constexpr (kFold) lanes.LoadFold(stages, units[count - 1]);
  lanes.Run(in, out, n);
  lanes.Store(stages, units, laneUnits);
  if constexpr (kFold) lanes.StoreFold(stages, units[count - 1]);
}

template <int32_t kOrder, typename Stages, typename In, typename Out>
void RunLaneGroup(const Stages& stages, const Unit* units, int32_t count, const In* in, Out* out,
                  int32_t n) {
  if constexpr (kOrder == 4) {
    // Five merged pairs (ten sections, the oversampler's cascade): the fifth is folded in
    // rather than given a register.
    if (count == 5 && units[4].merged) {
      RunLanes<4, 1, true>(stages, units, count, in, out, n);
      return;
    }
  }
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
// (Four at a time: the compiler left the plain loops scalar, a conversion and a store a sample.)
inline void ToDouble(const float* in, double* out, int32_t count) {
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) FL::Store(out + i, FL::Load(in + i));
  for (; i < count; ++i) out[i] = static_cast<double>(in[i]);
}
inline void FromDouble(const double* in, double* out, int32_t count) {
  for (int32_t i = 0; i < count; ++i) out[i] = in[i];
}
inline void FromDouble(const double* in, float* out, int32_t count) {
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) FL::Store(out + i, FL::Load(in + i));
  for (; i < count; ++i) out[i] = static_cast<float>(in[i]);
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

#if defined(OMBRIVOX_FILTER_PAIR_LANES)
// RunUnitsPair's groups from sample 0 to blocked with both channels' group of a unit in one
// register (FilterPairLanes), on the units' opened groups sa and sb, whose histories it
// leaves for their Close. Each half computes what SectionGroups computes for its channel, in
// the same order; the rare group at the limit is redone channel by channel as there.
template <int32_t kUnits, typename Sample>
inline __attribute__((always_inline)) void JoinedGroups(SectionGroups* sa, SectionGroups* sb, const Sample* x0,
                                                        const Sample* z0, Sample* x1, Sample* z1, int32_t blocked) {
  using PL = FilterPairLanes;
  using PV = PL::V;
  struct Joined {
    PV r0, r1, r2, r3, r4, r5, b0, b1, b2, px, py;
  } g[kUnits];
  #pragma GCC unroll 2
  for (int32_t u = 0; u < kUnits; ++u) {
    const SectionGroups& a = sa[u];
    const SectionGroups& b = sb[u];
    g[u] = {PL::Join(a.r0, b.r0), PL::Join(a.r1, b.r1), PL::Join(a.r2, b.r2), PL::Join(a.r3, b.r3),
            PL::Join(a.r4, b.r4), PL::Join(a.r5, b.r5), PL::Join(a.b0, b.b0), PL::Join(a.b1, b.b1),
            PL::Join(a.b2, b.b2), PL::Join(a.px, b.px), PL::Join(a.py, b.py)};
  }
  // The feed-forward part of unit u's group on inputs x after px, which no recurrence waits
  // on; then the group's outputs from it and the history of outputs.
  const auto feed = [&](int32_t u, PV px, PV x) __attribute__((always_inline)) {
    const Joined& k = g[u];
    const PV w = PL::MulAdd(k.b2, PL::Back2(px, x), PL::MulAdd(k.b1, PL::Back1(px, x), PL::Mul(k.b0, x)));
    PV rest = PL::Mul(k.r2, PL::Broadcast<0>(w));
    rest = PL::MulAdd(k.r3, PL::Broadcast<1>(w), rest);
    rest = PL::MulAdd(k.r4, PL::Broadcast<2>(w), rest);
    return PL::MulAdd(k.r5, PL::Broadcast<3>(w), rest);
  };
  const auto finish = [&](int32_t u, PV px, PV x, PV rest) __attribute__((always_inline)) {
    Joined& k = g[u];
    PV y = PL::Add(PL::MulAdd(k.r0, PL::Broadcast<2>(k.py), rest), PL::Mul(k.r1, PL::Broadcast<3>(k.py)));
    if (__builtin_expect(PL::AnyAtLeast(PL::MagnitudeBits(y), kLimit), 0)) {
      sa[u].Take(PL::First(px), PL::First(k.py));
      sb[u].Take(PL::Second(px), PL::Second(k.py));
      y = PL::Join(sa[u].Limited(PL::First(x), PL::First(y)), sb[u].Limited(PL::Second(x), PL::Second(y)));
    }
    k.py = y;
    return y;
  };
  const auto unitGroup = [&](int32_t u, PV x) __attribute__((always_inline)) {
    const PV px = g[u].px;
    g[u].px = x;
    return finish(u, px, x, feed(u, px, x));
  };
  if constexpr (kUnits == 2) {
    // The first unit's feed-forward parts of the whole run first, at the processor's
    // throughput: in one loop with the sums, their long way from each group's inputs to its
    // outputs held the steps of both recurrences back. (A single unit's loop waits on its one
    // recurrence either way, and ran slower in two.)
    PV inputs[kChunk / 4 + 1];
    PV rests[kChunk / 4];
    inputs[0] = g[0].px;
    for (int32_t i = 0; i < blocked; i += 4) {
      const PV x = PL::Load(x0 + i, z0 + i);
      inputs[i / 4 + 1] = x;
      rests[i / 4] = feed(0, inputs[i / 4], x);
    }
    g[0].px = inputs[blocked / 4];
    const auto lead = [&](int32_t i) __attribute__((always_inline)) {
      return finish(0, inputs[i / 4], inputs[i / 4 + 1], rests[i / 4]);
    };
    // The second unit a group behind the first, so that its group (which waits on the first
    // unit's outputs of that group through every step of its sums) runs beside the first
    // unit's next one.
    PV p = lead(0);
    int32_t i = 4;
    for (; i + 4 < blocked; i += 8) {
      const PV n = lead(i);
      PL::Store(x1 + i - 4, z1 + i - 4, unitGroup(1, p));
      p = lead(i + 4);
      PL::Store(x1 + i, z1 + i, unitGroup(1, n));
    }
    if (i < blocked) {
      const PV n = lead(i);
      PL::Store(x1 + i - 4, z1 + i - 4, unitGroup(1, p));
      PL::Store(x1 + i, z1 + i, unitGroup(1, n));
    } else {
      PL::Store(x1 + i - 4, z1 + i - 4, unitGroup(1, p));
    }
  } else {
    for (int32_t i = 0; i < blocked; i += 4) PL::Store(x1 + i, z1 + i, unitGroup(0, PL::Load(x0 + i, z0 + i)));
  }
  #pragma GCC unroll 2
  for (int32_t u = 0; u < kUnits; ++u) {
    sa[u].Take(PL::First(g[u].px), PL::First(g[u].py));
    sb[u].Take(PL::Second(g[u].px), PL::Second(g[u].py));
  }
}
#endif

#if !defined(OMBRIVOX_FILTER_PAIR_LANES)
// RunUnitsPair's groups of one unit of both channels from sample 0 to blocked (at most a
// chunk), on the unit's opened groups a and b, whose histories it leaves for their Close.
// Each group's arithmetic is SectionGroups::Sums', in its order; only where the values come
// from differs. In one loop, a group's feed-forward sums took six lane moves a channel (its
// inputs one and two back, w's four lanes broadcast) and the recurrence two more, all on the
// shuffle unit, which held the loop at its throughput (about 35 cycles a group of both
// channels where their recurrences take 14). Here each channel's inputs lie in a row of
// doubles after the history (xa, xb: x[n-2] and x[n-1] at 2 and 3, the inputs from 4), so
// that the samples one and two back are plain loads; the feed-forward sums of the whole run
// come first, at the processor's throughput, their lanes broadcast from memory (loads, not
// moves); and the recurrence carries y's lanes 2 and 3 broadcast in whole registers, each lane
// computed from broadcast values exactly as y's own lane is (a multiply-add and a product,
// then their sum), so that no lane move waits on it. The outputs go to out (floats or the
// next unit's row of doubles), after every input was read.
template <typename Out>
inline __attribute__((always_inline)) void UnitRuns(SectionGroups& a, SectionGroups& b, const double* xa,
                                                    const double* xb, Out* outA, Out* outB, int32_t blocked) {
  alignas(32) double wa[kChunk];
  alignas(32) double wb[kChunk];
  const auto feed = [](const SectionGroups& k, const double* x, double* w, int32_t at) __attribute__((always_inline)) {
    FL::Store(w + at, FL::MulAdd(k.b2, FL::Load(x + at + 2),
                                 FL::MulAdd(k.b1, FL::Load(x + at + 3), FL::Mul(k.b0, FL::Load(x + at + 4)))));
  };
  for (int32_t i = 0; i < blocked; i += 4) {
    feed(a, xa, wa, i);
    feed(b, xb, wb, i);
  }
  // The sums of the w's go over them in place.
  const auto rest = [](const SectionGroups& k, double* w, int32_t at) __attribute__((always_inline)) {
    FV sum = FL::Mul(k.r2, FL::Set(w[at]));
    sum = FL::MulAdd(k.r3, FL::Set(w[at + 1]), sum);
    sum = FL::MulAdd(k.r4, FL::Set(w[at + 2]), sum);
    FL::Store(w + at, FL::MulAdd(k.r5, FL::Set(w[at + 3]), sum));
  };
  for (int32_t i = 0; i < blocked; i += 4) {
    rest(a, wa, i);
    rest(b, wb, i);
  }
  // Lanes 2 and 3 of r0 and r1, each in every lane.
  const FV a02 = FL::Broadcast<2>(a.r0), a03 = FL::Broadcast<3>(a.r0);
  const FV a12 = FL::Broadcast<2>(a.r1), a13 = FL::Broadcast<3>(a.r1);
  const FV b02 = FL::Broadcast<2>(b.r0), b03 = FL::Broadcast<3>(b.r0);
  const FV b12 = FL::Broadcast<2>(b.r1), b13 = FL::Broadcast<3>(b.r1);
  FV a2 = FL::Broadcast<2>(a.py), a3 = FL::Broadcast<3>(a.py);
  FV b2 = FL::Broadcast<2>(b.py), b3 = FL::Broadcast<3>(b.py);
  FV ya = a.py;
  FV yb = b.py;
  for (int32_t i = 0; i < blocked; i += 4) {
    const FV pya = ya;
    const FV pyb = yb;
    ya = FL::Add(FL::MulAdd(a.r0, a2, FL::Load(wa + i)), FL::Mul(a.r1, a3));
    yb = FL::Add(FL::MulAdd(b.r0, b2, FL::Load(wb + i)), FL::Mul(b.r1, b3));
    const FV na2 = FL::Add(FL::MulAdd(a02, a2, FL::Set(wa[i + 2])), FL::Mul(a12, a3));
    const FV na3 = FL::Add(FL::MulAdd(a03, a2, FL::Set(wa[i + 3])), FL::Mul(a13, a3));
    const FV nb2 = FL::Add(FL::MulAdd(b02, b2, FL::Set(wb[i + 2])), FL::Mul(b12, b3));
    const FV nb3 = FL::Add(FL::MulAdd(b03, b2, FL::Set(wb[i + 3])), FL::Mul(b13, b3));
    a2 = na2;
    a3 = na3;
    b2 = nb2;
    b3 = nb3;
    // One test of both channels' groups for the rare one at the limit (and those exactly at
    // it, which Limited leaves as they are), redone from the history as SectionGroups does.
    const FV bits = FL::LargerBits(FL::MagnitudeBits(ya), FL::MagnitudeBits(yb));
    if (__builtin_expect(FL::AnyAtLeast(bits, kLimit), 0)) {
      a.Take(FL::Load(xa + i), pya);
      ya = a.Limited(FL::Load(xa + i + 4), ya);
      b.Take(FL::Load(xb + i), pyb);
      yb = b.Limited(FL::Load(xb + i + 4), yb);
      a2 = FL::Broadcast<2>(ya);
      a3 = FL::Broadcast<3>(ya);
      b2 = FL::Broadcast<2>(yb);
      b3 = FL::Broadcast<3>(yb);
    }
    FL::Store(outA + i, ya);
    FL::Store(outB + i, yb);
  }
  a.Take(FL::Load(xa + blocked), ya);
  b.Take(FL::Load(xb + blocked), yb);
}

// RunUnitsPair's groups of kUnits (one or two) units through UnitRuns, unit after unit: the
// channels' inputs converted into rows first, a first unit's outputs into the second's rows
// (unrounded, as the groups in one loop pass them).
template <int32_t kUnits, typename Sample>
inline __attribute__((always_inline)) void RowGroups(SectionGroups* sa, SectionGroups* sb, const Sample* x0,
                                                     const Sample* z0, Sample* x1, Sample* z1, int32_t blocked) {
  alignas(32) double xa[kChunk + 4];
  alignas(32) double xb[kChunk + 4];
  FL::Store(xa, sa[0].px);
  FL::Store(xb, sb[0].px);
  ToDouble(x0, xa + 4, blocked);
  ToDouble(z0, xb + 4, blocked);
  if constexpr (kUnits == 1) {
    UnitRuns(sa[0], sb[0], xa, xb, x1, z1, blocked);
  } else {
    alignas(32) double ya[kChunk + 4];
    alignas(32) double yb[kChunk + 4];
    FL::Store(ya, sa[1].px);
    FL::Store(yb, sb[1].px);
    UnitRuns(sa[0], sb[0], xa, xb, ya + 4, yb + 4, blocked);
    UnitRuns(sa[1], sb[1], ya, yb, x1, z1, blocked);
  }
}
#endif

// RunUnits for two channels of kUnits single sections each, the first channel's stages in
// first and the second's in second, on four buffers apart and states apart: the channels'
// sections (each a chain of its own from group to group) share their loops over the groups
// (JoinedGroups in one register, or RowGroups unit after unit), so that each chain runs while
// the other waits on its own, and each does what it does alone. The samples after the last
// group (at most seven of a chunk) pass through a buffer of doubles, where each section's
// output reaches the next one unrounded.
template <int32_t kUnits, typename Stages, typename Sample>
void RunUnitsPair(const Stages& first, const Stages& second, const Sample* in, Sample* out, const Sample* pairedIn,
                  Sample* pairedOut, int32_t n) {
  // Chunks as RunUnits takes them: a short last chunk runs the plain recurrences, as there.
  for (int32_t done = 0; done < n; done += kChunk) {
    const int32_t chunk = n - done < kChunk ? n - done : kChunk;
    // (With one unit the second entries repeat the first and stay unused.)
    SectionGroups sa[2] = {SectionGroups(*first.Filter(0), *first.State(0)),
                           SectionGroups(*first.Filter(kUnits - 1), *first.State(kUnits - 1))};
    SectionGroups sb[2] = {SectionGroups(*second.Filter(0), *second.State(0)),
                           SectionGroups(*second.Filter(kUnits - 1), *second.State(kUnits - 1))};
    const Sample* const x0 = in + done;
    const Sample* const z0 = pairedIn + done;
    Sample* const x1 = out + done;
    Sample* const z1 = pairedOut + done;
    int32_t i = 0;
    if (chunk >= 8) {
      for (int32_t u = 0; u < kUnits; ++u) {
        sa[u].Open(first.Filter(u));
        sb[u].Open(second.Filter(u));
      }
      const int32_t blocked = chunk & ~3;
#if defined(OMBRIVOX_FILTER_PAIR_LANES)
      JoinedGroups<kUnits>(sa, sb, x0, z0, x1, z1, blocked);
#else
      RowGroups<kUnits>(sa, sb, x0, z0, x1, z1, blocked);
#endif
      i = blocked;
      for (int32_t u = 0; u < kUnits; ++u) {
        sa[u].Close();
        sb[u].Close();
      }
    }
    const int32_t rest = chunk - i;
    alignas(32) double a[8];
    alignas(32) double b[8];
    ToDouble(x0 + i, a, rest);
    ToDouble(z0 + i, b, rest);
    for (int32_t u = 0; u < kUnits; ++u) {
      sa[u].Plain(static_cast<const double*>(a), a, 0, rest);
      sa[u].Store(first.State(u));
      sb[u].Plain(static_cast<const double*>(b), b, 0, rest);
      sb[u].Store(second.State(u));
    }
    FromDouble(a, x1 + i, rest);
    FromDouble(b, z1 + i, rest);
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

// Two channels' stages as one cascade's: the first channel's kHalf, then the second's. (A
// view rather than copied lists, so that the lanes' loads, written out with each stage known
// at compile time, go straight to the channel's own.)
template <typename Stages, int32_t kHalf>
struct PairedStages {
  const Stages& first;
  const Stages& second;
  YBiquad* Filter(int32_t k) const { return k < kHalf ? first.Filter(k) : second.Filter(k - kHalf); }
  YBiquadState* State(int32_t k) const { return k < kHalf ? first.State(k) : second.State(k - kHalf); }
};

// Units 0 .. 15 as single sections, stage k in unit k.
constexpr Unit kSingleUnits[kMaxLaneUnits] = {{0, false},  {1, false},  {2, false},  {3, false},
                                              {4, false},  {5, false},  {6, false},  {7, false},
                                              {8, false},  {9, false},  {10, false}, {11, false},
                                              {12, false}, {13, false}, {14, false}, {15, false}};

// The two channels' 2 R sections each (units 0 .. 4 R - 1 of stages) side by side.
template <int32_t R, typename Stages, typename Sample>
void RunPairLanes(const Stages& stages, const Unit* units, const Sample* in, Sample* out, const Sample* pairedIn,
                  Sample* pairedOut, int32_t n) {
  LaneCascade<2, R, false, true> lanes;
  lanes.Load(stages, units, 4 * R);
  lanes.Run(in, out, n, pairedIn, pairedOut);
  lanes.Store(stages, units, 4 * R);
}

// Two channels' cascades of the same stage count, the first channel's stages in first and the
// second's in second. Four, six or eight single sections each run side by side in one lane
// cascade (see LaneCascade's kPair), one or two share their groups' loop (RunUnitsPair); every
// other cascade runs channel after channel.
template <typename Sample, typename Stages>
void RunCascadePair(const Stages& first, const Stages& second, int32_t stageCount, const Sample* in, Sample* out,
                    const Sample* pairedIn, Sample* pairedOut, int32_t n, bool allowPairing) {
  if (n <= 0) return;
  const bool merges = allowPairing && stageCount > 0 && (first.Filter(0)->pairing != 0 || second.Filter(0)->pairing != 0);
  if (!merges && (stageCount == 1 || stageCount == 2)) {
    // Channel after channel where one channel's block or state is the other's.
    bool apart = in != pairedIn && in != pairedOut && out != pairedIn && out != pairedOut;
    for (int32_t k = 0; apart && k < stageCount; ++k) {
      for (int32_t j = 0; apart && j < stageCount; ++j) apart = first.State(k) != second.State(j);
    }
    if (apart) {
      if (stageCount == 1) {
        RunUnitsPair<1>(first, second, in, out, pairedIn, pairedOut, n);
      } else {
        RunUnitsPair<2>(first, second, in, out, pairedIn, pairedOut, n);
      }
      return;
    }
  }
  if (merges || (stageCount != 4 && stageCount != 6 && stageCount != 8)) {
    RunCascade(first, stageCount, in, out, n, allowPairing);
    RunCascade(second, stageCount, pairedIn, pairedOut, n, allowPairing);
    return;
  }
  if (stageCount == 4) {
    RunPairLanes<2>(PairedStages<Stages, 4>{first, second}, kSingleUnits, in, out, pairedIn, pairedOut, n);
  } else if (stageCount == 6) {
    RunPairLanes<3>(PairedStages<Stages, 6>{first, second}, kSingleUnits, in, out, pairedIn, pairedOut, n);
  } else {
    RunPairLanes<4>(PairedStages<Stages, 8>{first, second}, kSingleUnits, in, out, pairedIn, pairedOut, n);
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

void ProcessBiquadCascadeIndirectPair(YBiquad* const* filters, YBiquadState* const* states,
                                      YBiquadState* const* pairedStates, int32_t stageCount, const float* in,
                                      float* out, const float* pairedIn, float* pairedOut, int32_t count,
                                      bool allowPairing) {
  RunCascadePair(IndirectStages{filters, states}, IndirectStages{filters, pairedStates}, stageCount, in, out,
                 pairedIn, pairedOut, count, allowPairing);
}

void ProcessBiquadCascadeIndirectDouble(YBiquad* const* filters, YBiquadState* const* states,
                                        int32_t stageCount, const double* in, double* out,
                                        int32_t count, bool allowPairing) {
  RunCascade(IndirectStages{filters, states}, stageCount, in, out, count, allowPairing);
}
