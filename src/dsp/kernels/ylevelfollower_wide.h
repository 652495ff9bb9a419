// The wide form of the level followers' paired ballistics (the dynamics module's two level
// followers, "Fast" both ways): the linear attack and the logarithmic release of two chains,
// stepped side by side so that the exponential or logarithm one chain waits on overlaps the
// other's steps. Included inside a wide build's namespace after the lane policies.
//
// The products and sums round as the baseline's do (the kernels are built without
// contraction); e^x and ln x come from the approximations below (within a few units in the last
// place), taken where the baseline calls the runtime's. After a release the choice of the next step
// (e^L < X) is read from L beside ln X where the two are clearly apart, so that it need not
// wait for e^L; only where they are close is it taken from the level itself. (Leaving the
// releases' e^L to a pass over four lanes, as the detector's own loop does, saves nothing
// here: the release-time function cuts the steps into runs of sixteen.)
#pragma once

namespace {

// e^x and ln x through tables of 128 entries (2^(j/128), and the reciprocals and logarithms of
// the centres of 128 mantissa intervals) and short polynomials of the small remainders: some
// two units in the last place, with no division and no test for special values, which the
// chains never meet (every ln x they take is of a level plus 1e-15, every e^x of a logarithm
// above -710 and below the logarithm of the largest float).
struct LevelFollowerTables {
  double powers[128];
  double reciprocals[128];
  double logarithms[128];
};

constexpr LevelFollowerTables MakeLevelFollowerTables() {
  LevelFollowerTables t{};
  for (int32_t j = 0; j < 128; ++j) {
    t.powers[j] = __builtin_exp2(j / 128.0);
    t.reciprocals[j] = 1.0 / (1.0 + (j + 0.5) / 128.0);
    t.logarithms[j] = -__builtin_log(t.reciprocals[j]);
  }
  return t;
}

inline constexpr LevelFollowerTables kLevelFollowerTables = MakeLevelFollowerTables();

struct LevelFollowerChain {
  // ln X from the float logarithms is within 1e-5 of the true one for inputs of at least
  // 1e-9 (the offset of 1e-15 included); below, the choice is taken from the level.
  static constexpr double kMargin = 1e-4;
  static constexpr float kSmallestCompared = 1e-9f;

  // x = (128 k + j) ln 2 / 128 + r, |r| <= ln 2 / 256: e^x = 2^k 2^(j/128) e^r.
  static inline __attribute__((always_inline)) double Exp(double x) {
    const double n = __builtin_nearbyint(x * 184.6649652337873);
    const double r = __builtin_fma(-n, 1.4286068203094173e-06 / 128.0,
                                   __builtin_fma(-n, 0.693145751953125 / 128.0, x));
    const int64_t whole = static_cast<int64_t>(n);
    const uint64_t bits = __builtin_bit_cast(uint64_t, kLevelFollowerTables.powers[whole & 127]) +
                          (static_cast<uint64_t>(whole >> 7) << 52);
    const double scale = __builtin_bit_cast(double, bits);
    const double r2 = r * r;
    const double high = __builtin_fma(r, 1.0 / 120.0, 1.0 / 24.0);
    const double low = __builtin_fma(r, 1.0 / 6.0, 0.5);
    const double p = __builtin_fma(r2, __builtin_fma(r2, high, low), r);
    return __builtin_fma(scale, p, scale);
  }
  // x = 2^k m, m in [1, 2) within the interval j of centre c: ln x = k ln 2 + ln c + ln(1 + r)
  // with r = m / c - 1, |r| < 1 / 256.
  static inline __attribute__((always_inline)) double Log(double x) {
    const uint64_t bits = __builtin_bit_cast(uint64_t, x);
    const double k = static_cast<double>(static_cast<int64_t>(bits >> 52) - 1023);
    const int32_t j = static_cast<int32_t>((bits >> 45) & 127);
    const double m =
        __builtin_bit_cast(double, (bits & 0x000FFFFFFFFFFFFFULL) | 0x3FF0000000000000ULL);
    const double r = __builtin_fma(m, kLevelFollowerTables.reciprocals[j], -1.0);
    const double r2 = r * r;
    // ln(1 + r) = r - r^2/2 + r^3/3 - r^4/4 + r^5/5 - r^6/6
    const double a = __builtin_fma(r, 1.0 / 3.0, -0.5);
    const double b = __builtin_fma(r, 1.0 / 5.0, -0.25);
    const double c = __builtin_fma(r2, -1.0 / 6.0, b);
    const double p = __builtin_fma(r2, __builtin_fma(r2, c, a), r);
    const double head =
        __builtin_fma(k, 0.693147180369123816490, kLevelFollowerTables.logarithms[j]);
    return head + __builtin_fma(k, 1.90821492927058770002e-10, p);
  }

  inline __attribute__((always_inline)) void Step(float* v, const float* logs, int32_t i) {
    const float x = v[i];
    const double X = x;
    bool attack;
    if (fell && x >= kSmallestCompared && L < static_cast<double>(logs[i]) - kMargin) {
      attack = true;
    } else if (fell && x >= kSmallestCompared && L > static_cast<double>(logs[i]) + kMargin) {
      attack = false;
    } else {
      attack = h < X;
    }
    if (attack) {
      h = (h - X) * attackCoefficient + X;
      stale = true;
      fell = false;
    } else {
      if (stale) {
        L = Log(h + 1e-15);
        stale = false;
      }
      const double lx = logs[i];
      L = (L - lx) * releaseCoefficient + lx;
      h = Exp(L);
      fell = true;
    }
    v[i] = static_cast<float>(h);
  }

  double h = 0.0;
  double L = 0.0;
  double attackCoefficient = 0.0;
  double releaseCoefficient = 0.0;
  bool stale = true;
  // whether the last step released (L is then the level's logarithm)
  bool fell = false;
};

void LevelFollowerPairSteps(float* a, float* b, const float* logA, const float* logB,
                            double* chains, int32_t n) {
  if (n <= 0) return;
  LevelFollowerChain ca;
  LevelFollowerChain cb;
  ca.h = chains[0];
  cb.h = chains[1];
  ca.L = chains[2];
  cb.L = chains[3];
  ca.stale = ca.L != ca.L;
  cb.stale = cb.L != cb.L;
  ca.attackCoefficient = chains[4];
  cb.attackCoefficient = chains[5];
  ca.releaseCoefficient = chains[6];
  cb.releaseCoefficient = chains[7];
  for (int32_t i = 0; i < n; ++i) {
    ca.Step(a, logA, i);
    cb.Step(b, logB, i);
  }
  chains[0] = ca.h;
  chains[1] = cb.h;
  chains[2] = ca.stale ? __builtin_nan("") : ca.L;
  chains[3] = cb.stale ? __builtin_nan("") : cb.L;
}

}  // namespace
