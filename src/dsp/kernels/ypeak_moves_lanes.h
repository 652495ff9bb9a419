// The steps of PeakMoves (ypeak_moves.h) over a lanes policy, shared by its builds: the
// baseline takes a group of four partials as two pairs of SSE2 lanes, the AVX2 build in one
// register, the AVX-512 build two groups in one register and a last group as the AVX2 build
// takes it. Each lane takes the transformer's partial loop's steps in their order, its checks as
// masks and its whole numbers as doubles (where a partial is kept each lies well within 2^31,
// and the doubles' sums, differences, comparisons, smaller and larger of two are those of the
// ints exactly), so every width gives the same moves. Included inside the build's namespace.
//
// The policy L gives V (L::kLanes doubles), Set, Add, Sub, Mul, Div, Min, Max (the second operand
// where either is a NaN, as the instructions give it), And, Or, AndNot, Xor, Abs, Choose (mask,
// yes, no), the comparisons Ge, Gt, Lt, Le, Eq (false where unordered), NotGt and NotEq (true
// where unordered), Round (the nearest whole number, ties to even, for magnitudes below 2^51),
// Mask (the lanes' sign bits), Load, Ints (kLanes ints as doubles), Floats (kLanes floats as
// doubles), Gather (base at the lanes' whole numbers), StoreInts (truncated),
// Halves (the truncated count of a whole number of half turns below 2^30 and its turns,
// (count + 1) / 2), Draws (the lanes' generator values less 2^31 as doubles, exactly, and where
// each is the largest) and Append (the moves of a group whose lanes all move, in order, their
// bins as whole doubles). The comparisons' results, the masks M, are vectors of whole lanes or a
// policy's own mask type, which And, Or, AndNot, Xor, Choose and Mask then take, And also with
// a vector (the vector where the mask is set, else +0).
#pragma once

namespace {

#include "dsp/kernels/ywrap_turns.h"

// A partial's factor from its generator value r: 1 + (a signed draw in [-1, 1)) x variation,
// the largest value drawn as -1.
inline double Factor(uint32_t r, double variation) {
  return 1 + (r == 4294967295u ? -1.0 : r * (1.0 / 2147483648.0) - 1.0) * variation;
}

template <typename L>
struct PeakMoveLanes {
  using V = typename L::V;
  using M = decltype(L::Ge(L::Set(0.0), L::Set(0.0)));
  static constexpr int32_t kLanes = L::kLanes;
  static constexpr int32_t kAll = (1 << kLanes) - 1;

  // The frame's constants.
  struct Frame {
    M aboveKept;
    V zero, one, ten, highestTarget, amount, ratio, offset, perHz, spreadBound, quarter, farthest,
        nearest, width, advance, half, variation, perHalfTurn, tiny, most, turn, drawScale, minusOne;
    double variationValue, amountValue, ratioValue, offsetValue;
    bool varied;
    explicit Frame(const double* record) {
      using namespace ypeakmoves;
      zero = L::Set(0.0);
      one = L::Set(1.0);
      ten = L::Set(10.0);
      highestTarget = L::Set(20000.0);
      aboveKept = L::Ge(L::Set(record[kKeepAbove]), one);
      amount = L::Set(record[kAmount]);
      ratio = L::Set(record[kRatio]);
      offset = L::Set(record[kOffset]);
      perHz = L::Set(record[kPerHz]);
      spreadBound = L::Set(record[kSpread]);
      quarter = L::Set(0.25);
      farthest = L::Set(1e9);
      nearest = L::Set(-1e9);
      width = L::Set(record[kWidth]);
      advance = L::Set(record[kAdvance]);
      half = L::Set(record[kHalf]);
      variationValue = record[kVariation];
      amountValue = record[kAmount];
      ratioValue = record[kRatio];
      offsetValue = record[kOffset];
      variation = L::Set(variationValue);
      perHalfTurn = L::Set(1 / 3.14159265358979323846);
      tiny = L::Set(0x1p-50);
      most = L::Set(0x1p30);
      turn = L::Set(2 * 3.14159265358979323846);
      drawScale = L::Set(1.0 / 2147483648.0);
      minusOne = L::Set(-1.0);
      varied = record[kVaried] > 0.5;
    }
  };

  // One step's partials up to their targets.
  struct Targets {
    V K, lo, hi, f, T;
    M reaches;
  };

  // RoundToEven's sum and difference.
  static V Rounded(V x) {
    const V shift = L::Set(6755399441055744.0);
    return L::Sub(L::Add(x, shift), shift);
  }

  // Wrapped turns less the peaks' phases, WrapToPi(x) - less: the lanes whose half turns lie
  // below 2^30 and away from a whole number take the quick form in vectors, with the same steps;
  // the rest WrapToPi itself.
  __attribute__((always_inline)) static V WrapLess(const Frame& c, V x, V less) {
    const V q = L::Mul(L::Abs(x), c.perHalfTurn);
    const M inRange = L::Lt(q, c.most);
    // Out of range the count is not used: the lane goes the scalar way.
    V whole;
    V turns;
    L::Halves(L::And(inRange, q), whole, turns);
    const V margin = L::Mul(q, c.tiny);
    const M quick = L::And(L::And(L::Gt(L::Sub(q, whole), margin), L::Gt(L::Sub(L::Add(whole, c.one), q), margin)), inRange);
    const V step = L::Mul(c.turn, turns);
    const V wrapped = L::Sub(L::Choose(L::Gt(x, c.zero), L::Sub(x, step), L::Add(x, step)), less);
    const int32_t fast = L::Mask(quick);
    if (fast == kAll) return wrapped;
    alignas(32) double lanes[kLanes];
    alignas(32) double turned[kLanes];
    alignas(32) double phases[kLanes];
    L::Store(lanes, wrapped);
    L::Store(turned, x);
    L::Store(phases, less);
    for (int32_t k = 0; k < kLanes; ++k) {
      if (!(fast >> k & 1)) lanes[k] = WrapToPi(turned[k]) - phases[k];
    }
    return L::Load(lanes);
  }

  // The targets of partials i .. i + kLanes - 1, taking their factors from draws[drawn] on; a
  // lane whose target the runtime's functions must form takes its mapped frequency from the
  // caller's mapping, and the rest of its steps from there as the one-by-one loop takes them.
  template <bool kVaried>
  __attribute__((always_inline)) static void TargetsOf(const Frame& c, Targets& t, const int32_t* peaks, const int32_t* bounds,
                        const double* frequencies, const double* targets, const uint32_t* draws, int32_t& drawn,
                        YPeakMapping mapping, void* context, int32_t i) {
    t.K = L::Ints(peaks + i);
    t.lo = L::Ints(bounds + i);
    t.hi = L::Ints(bounds + i + 1);
    const V f = L::Load(frequencies + i);
    t.f = f;
    const M atLeastTen = L::Ge(f, c.ten);
    const M notAbove = L::NotGt(f, c.highestTarget);
    t.reaches = L::And(atLeastTen, L::Or(c.aboveKept, notAbove));
    const M fromBlock = L::And(atLeastTen, notAbove);
    const V g = L::Load(targets + i);
    const V F = L::Choose(fromBlock, L::Add(f, L::Mul(L::Sub(g, f), c.amount)), f);
    V factor = c.one;
    if (kVaried) {
      const int32_t takes = L::Mask(t.reaches);
      if (takes == kAll) {
        // r less 2^31 times 2^-31 is r / 2^31 - 1 exactly, as Factor forms it; the largest
        // draw chosen apart.
        V x;
        M top;
        L::Draws(draws + drawn, x, top);
        const V u = L::Mul(x, c.drawScale);
        factor = L::Add(c.one, L::Mul(L::Choose(top, c.minusOne, u), c.variation));
        drawn += kLanes;
      } else {
        alignas(32) double lanes[kLanes];
        for (int32_t k = 0; k < kLanes; ++k) {
          const int32_t take = takes >> k & 1;
          lanes[k] = take ? Factor(draws[drawn], c.variationValue) : 1.0;
          drawn += take;
        }
        factor = L::Load(lanes);
      }
    }
    const auto targetOf = [&](V G) { return L::Add(L::Mul(kVaried ? L::Mul(G, factor) : G, c.ratio), c.offset); };
    t.T = targetOf(F);
    // SameWholeNumbers at both ends of the spread, its ratios only where a lane needs them.
    const V spread = L::Mul(c.spreadBound, L::Add(L::Abs(g), L::Abs(F)));
    const V a = targetOf(L::Sub(F, spread));
    const V b = targetOf(L::Add(F, spread));
    const M differ =
        L::Or(L::Or(L::Xor(L::Ge(a, c.one), L::Ge(b, c.one)), L::Xor(L::Gt(a, c.highestTarget), L::Gt(b, c.highestTarget))),
              L::Or(L::Xor(L::Ge(L::Mul(a, c.perHz), c.one), L::Ge(L::Mul(b, c.perHz), c.one)),
                    L::NotEq(Rounded(L::Mul(L::Sub(a, f), c.perHz)), Rounded(L::Mul(L::Sub(b, f), c.perHz)))));
    M wrong = L::And(fromBlock, differ);
    const M unsure = L::AndNot(differ, L::And(fromBlock, L::Gt(f, a)));
    if (L::Mask(unsure)) {
      const V low = L::Sub(t.lo, t.K);
      const V high = L::Sub(t.hi, t.K);
      const V reach = L::Max(L::Max(L::Abs(low), L::Abs(high)), c.one);
      M settled = L::And(L::Le(a, b), L::Le(L::Mul(L::Sub(f, a), reach), L::Mul(c.quarter, f)));
      if (L::Mask(L::AndNot(settled, unsure))) {
        const V rhoA = L::Div(a, f);
        const V rhoB = L::Choose(L::Gt(f, b), L::Div(b, f), c.one);
        settled = L::Or(settled, L::And(L::Eq(Rounded(L::Mul(low, rhoA)), Rounded(L::Mul(low, rhoB))),
                                        L::Eq(Rounded(L::Mul(high, rhoA)), Rounded(L::Mul(high, rhoB)))));
      }
      wrong = L::Or(wrong, L::AndNot(settled, unsure));
    }
    if (const int32_t again = L::Mask(wrong)) {
      alignas(32) double lanes[kLanes];
      alignas(32) double frequencyLanes[kLanes];
      alignas(32) double factorLanes[kLanes];
      L::Store(lanes, t.T);
      L::Store(frequencyLanes, f);
      L::Store(factorLanes, factor);
      Retarget(c, lanes, frequencyLanes, factorLanes, again, mapping, context);
      t.T = L::Load(lanes);
    }
  }

  // The targets of the lanes again formed from the mapping. Apart from the lanes' steps, as it
  // is rarely taken and its calls would make the loop keep its constants in memory.
  __attribute__((noinline, cold)) static void Retarget(const Frame& c, double* lanes, const double* frequencies,
                                                       const double* factors, int32_t again, YPeakMapping mapping,
                                                       void* context) {
    for (int32_t j = 0; j < kLanes; ++j) {
      if (!(again >> j & 1)) continue;
      const double G = frequencies[j] + (mapping(context, frequencies[j]) - frequencies[j]) * c.amountValue;
      lanes[j] = (c.varied ? G * factors[j] : G) * c.ratioValue + c.offsetValue;
    }
  }

  // The moves of partials i .. i + kLanes - 1 from their targets, appended from moveCount on.
  __attribute__((always_inline)) static void MovesOf(const Frame& c, const Targets& t, int32_t* moveBins, double* moveLevels, double* moveTurns,
                      int32_t& moveCount, const double* levels, const double* previous, const float* phases,
                      int32_t i) {
    const V K = t.K;
    const V lo = t.lo;
    const V hi = t.hi;
    const V f = t.f;
    const V T = t.T;
    const M targetKept = L::And(L::And(t.reaches, L::Ge(T, c.one)),
                                L::And(L::Or(c.aboveKept, L::NotGt(T, c.highestTarget)), L::Ge(L::Mul(T, c.perHz), c.one)));
    const V d = L::Round(L::Max(L::Min(L::Mul(L::Sub(T, f), c.perHz), c.farthest), c.nearest));
    const V U = L::Add(K, d);
    M kept = L::And(L::And(targetKept, L::Ge(U, c.one)), L::And(L::Gt(L::Add(hi, d), c.zero), L::Lt(U, c.half)));
    V W = L::Add(lo, d);
    V Vs = lo;
    V S = hi;
    // Downwards the region narrows with the ratio.
    const M narrows = L::Gt(f, T);
    if (L::Mask(narrows)) {
      // A lane that keeps its target narrows by a ratio below 1, so the products lie within N / 2.
      const V rho = L::Div(T, L::Max(f, c.one));
      const V narrowW = L::Add(U, L::Round(L::Mul(L::Sub(lo, K), rho)));
      W = L::Choose(narrows, narrowW, W);
      Vs = L::Choose(narrows, L::Sub(narrowW, d), Vs);
      S = L::Choose(narrows, L::Add(K, L::Round(L::Mul(L::Sub(hi, K), rho))), S);
    }
    S = L::Min(S, L::Sub(c.half, d));
    // W >= 2 ? W : 1, for a whole number W.
    const V t0 = L::Max(W, c.one);
    const V s0 = L::Choose(L::Gt(W, c.zero), Vs, L::Add(L::Sub(Vs, W), c.one));
    const V first = L::Max(L::Max(c.zero, L::Sub(c.one, s0)), L::Sub(c.one, t0));
    const V end = L::Min(L::Min(L::Sub(S, s0), L::Sub(c.half, s0)), L::Sub(c.half, t0));
    kept = L::And(kept, L::And(L::Lt(s0, S), L::Gt(end, first)));
    const int32_t moves = L::Mask(kept);
    if (moves == 0) return;
    const V turned = L::Mul(L::Add(U, L::Mul(L::Sub(T, L::Mul(U, c.width)), c.perHz)), c.advance);
    const V to = L::Add(t0, first);
    const V from = L::Add(s0, first);
    const V length = L::Sub(end, first);
    if (moves == kAll) {
      L::Append(moveBins + 3 * moveCount, moveLevels + moveCount, moveTurns + moveCount, to, from, length, levels + i,
                WrapLess(c, L::Add(turned, L::Gather(previous, U)), L::Floats(phases + i)));
      moveCount += kLanes;
      return;
    }
    alignas(32) int32_t moved[kLanes];
    L::StoreInts(moved, U);
    alignas(32) int32_t toBins[kLanes];
    alignas(32) int32_t fromBins[kLanes];
    alignas(32) int32_t counts[kLanes];
    L::StoreInts(toBins, to);
    L::StoreInts(fromBins, from);
    L::StoreInts(counts, length);
    alignas(32) double turns[kLanes];
    L::Store(turns, turned);
    for (int32_t j = 0; j < kLanes; ++j) {
      if (!(moves >> j & 1)) continue;
      moveBins[3 * moveCount] = toBins[j];
      moveBins[3 * moveCount + 1] = fromBins[j];
      moveBins[3 * moveCount + 2] = counts[j];
      moveLevels[moveCount] = levels[i + j];
      moveTurns[moveCount] = WrapToPi(turns[j] + previous[moved[j]]) - phases[i + j];
      ++moveCount;
    }
  }

  // The groups of four from i while one fits below end (for lanes wider than a group, the
  // groups of kLanes), with or without factors; returns where they end.
  template <bool kVaried>
  __attribute__((always_inline)) static int32_t Groups(const Frame& c, int32_t* moves, double* moveLevels, double* moveTurns, int32_t& moveCount,
                        int32_t& drawn, const int32_t* peaks, const int32_t* bounds, const double* frequencies,
                        const double* targets, const double* levels, const uint32_t* draws, const double* previous,
                        const float* phases, YPeakMapping mapping, void* context, int32_t i, int32_t end) {
    constexpr int32_t kStep = kLanes > ypeakmoves::kGroup ? kLanes : ypeakmoves::kGroup;
    constexpr int32_t kSteps = kStep / kLanes;
    static_assert(kSteps * kLanes == kStep && kStep % ypeakmoves::kGroup == 0);
    for (; i + kStep <= end; i += kStep) {
      for (int32_t s = 0; s < kSteps; ++s) {
        Targets t;
        TargetsOf<kVaried>(c, t, peaks, bounds, frequencies, targets, draws, drawn, mapping, context, i + s * kLanes);
        MovesOf(c, t, moves, moveLevels, moveTurns, moveCount, levels, previous, phases, i + s * kLanes);
      }
    }
    return i;
  }

  // The kernel: groups of four (of kLanes, where wider) from first while one fits below end;
  // returns where they end.
  static int32_t Run(int32_t* moves, double* values, int32_t* counts, const int32_t* peaks, const int32_t* bounds,
                     const double* frequencies, const double* targets, const double* levels, const uint32_t* draws,
                     const double* previous, const float* phases, const double* record, YPeakMapping mapping,
                     void* context, int32_t first, int32_t end) {
    const Frame c(record);
    double* moveLevels = values;
    double* moveTurns = values + static_cast<int64_t>(record[ypeakmoves::kRoom]);
    int32_t moveCount = counts[0];
    int32_t drawn = counts[1];
    const auto groups = [&](auto varied) {
      return Groups<decltype(varied)::value>(c, moves, moveLevels, moveTurns, moveCount, drawn, peaks, bounds,
                                             frequencies, targets, levels, draws, previous, phases, mapping, context,
                                             first, end);
    };
    const int32_t i = c.varied ? groups(std::true_type{}) : groups(std::false_type{});
    counts[0] = moveCount;
    counts[1] = drawn;
    return i;
  }
};

}  // namespace
