// The morph's frame routine: conditioning of A and B, the product of A's fine structure with
// B's envelope, the output conditioning, the level match and the mix.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "dsp/kernels/ykernels.h"
#include "dsp/yblockmath.h"
#include "modules/ymodulefactory.h"
#include "modules/ymorph.h"

namespace {

struct Follower {
  bool active = false;
  float attack = 0;
  float release = 0;
};

// The followers' coefficients: exp(-1 / (t fps)), 0 for a time too short to follow.
Follower MakeFollower(double attack, double release, double follow, double fps) {
  Follower f;
  const float a = static_cast<float>(attack * follow);
  const float d = static_cast<float>(release * follow);
  f.active = a > 1e-10f || d > 1e-10f;
  if (!f.active) return f;
  const double af = a * fps, df = d * fps;
  f.attack = std::fabs(af) < 1e-10 ? 0.0f : static_cast<float>(std::exp(-1.0 / af));
  f.release = std::fabs(df) < 1e-10 ? 0.0f : static_cast<float>(std::exp(-1.0 / df));
  return f;
}

void Follow(float* m, float* state, int32_t bins, const Follower& f) {
  for (int32_t i = 0; i < bins; ++i) {
    const float k = state[i] < m[i] ? f.attack : f.release;
    const float y = (state[i] - m[i]) * k + m[i];
    state[i] = y;
    m[i] = y;
  }
}

void Compress(float* m, int32_t bins, const YMorphCompressionCurve& curve) {
  float most = 0;
  for (int32_t i = 0; i < bins; ++i) most = std::max(most, m[i]);
  const double p = std::max(static_cast<double>(most), 0.0001);
  for (int32_t i = 0; i < bins; ++i) {
    const double c = curve(std::sqrt(m[i] / p));
    m[i] = static_cast<float>(c * c * p);
  }
}

void Scale(float* m, int32_t bins, double g) {
  if (g == 1) return;
  const float f = static_cast<float>(g);
  for (int32_t i = 0; i < bins; ++i) m[i] *= f;
}

// The whole frame three dB down for every dB its loudest bin lies below the threshold.
void Gate(float* m, int32_t bins, bool on, double threshold) {
  if (!on) return;
  float most = 0;
  for (int32_t i = 0; i < bins; ++i) most = std::max(most, m[i]);
  const double level = 20 * std::log10(std::max(static_cast<double>(most), 1e-10));
  if (level < threshold) Scale(m, bins, std::exp((level - threshold) * 0.34538776394910686));
}

void Flatten(float* m, float* work, int32_t bins, int32_t width, double amount, double floor) {
  YMorph::BoxMean(work, m, bins, width, true);
  for (int32_t i = 0; i < bins; ++i) {
    const double e = std::max(static_cast<double>(work[i]), floor);
    m[i] = static_cast<float>(amount * m[i] / e + (1 - amount) * m[i]);
  }
}

void Octaves(float* m, int32_t bins, double depth, double threshold) {
  for (int32_t i = 0; i < bins / 2; ++i) {
    if (m[i] >= threshold) m[2 * i] = std::max(m[2 * i], static_cast<float>(depth * m[i]));
  }
}

// The bins' magnitudes, a bin whose squares overflow the floats through the runtime's hypot.
void Magnitudes(float* m, const float* pairs, int32_t bins) {
  PairMagnitudes(m, pairs, bins);
  for (int32_t i = 0; i < bins; ++i) {
    if (!(m[i] <= FLT_MAX)) m[i] = std::hypot(pairs[2 * i], pairs[2 * i + 1]);
  }
}

double AccurateSum(const float* m, int32_t bins) {
  double sum = 0;
  for (int32_t i = 0; i < bins; ++i) sum += m[i];
  return sum;
}

}  // namespace

void YMorph::ProcessSpectrum(float* const* inputSpectra, float* const* outputSpectra, int32_t n) {
  const int32_t channels = ProcessChannelCount;
  const int32_t stride = std::max(ChannelStride, 1);
  const int32_t M = n / 2;
  const bool hasSide = InputBusCount >= 2;
  evaluatorA.Update(CurveA, false, false);
  evaluatorB.Update(CurveB, false, false);
  if (n != FrameSize || M < 1 || scratch.count < 5 * M + n ||
      FollowerA.smoothed.size() < static_cast<size_t>(channels)) {
    // Not set up for this frame size: the frame passes unchanged.
    for (int32_t c = 0; c < channels; ++c) {
      if (inputSpectra[c] != outputSpectra[c]) std::memcpy(outputSpectra[c], inputSpectra[c], sizeof(float) * n);
    }
    return;
  }
  float* mA = scratch.data;
  float* ownA = mA + M;
  float* mB = ownA + M;
  float* work = mB + M;
  float* silence = work + 2 * M;
  std::fill(silence, silence + n, 0.0f);
  auto sideChannel = [&](int32_t c) -> const float* {
    return hasSide && inputSpectra[stride + c] != nullptr ? inputSpectra[stride + c] : silence;
  };

  if (A.solo.IsOn() || B.solo.IsOn()) {
    for (int32_t c = 0; c < channels; ++c) {
      const float* source = A.solo.IsOn() ? inputSpectra[c] : sideChannel(c);
      if (source != outputSpectra[c]) std::memmove(outputSpectra[c], source, sizeof(float) * n);
    }
    return;
  }

  const double rate = SampleRate > 0 ? SampleRate : 48000;
  const double r = std::clamp(Processing(Ratio), 0.0, 1.0);
  const double s = std::min(1.0, 48000 / rate);
  const double x = 1 - r;
  const double follow = FollowRatio.IsOn() ? std::sqrt(std::max(0.0, 1 - 2 * std::fabs(0.5 - r))) : 1.0;
  const double gOut = std::pow(10.0, Processing(GainOut) / 20);
  const double formant = std::exp2(-Processing(FormantShift) / 12);
  const double gA = std::pow(10.0, Processing(A.gain) / 20);
  const double gB = std::pow(10.0, Processing(B.gain) / 20);
  auto gateThreshold = [&](const YDecibelParameter& gate, bool& on) {
    const double g = Processing(gate);
    on = g > -100 + 1e-10;
    return 20 * std::log10(std::max(1e-10, std::pow(10.0, g / 20) * M));
  };
  bool gateA = false, gateB = false;
  const double TA = gateThreshold(A.gate, gateA);
  const double TB = gateThreshold(B.gate, gateB);
  YMorphCompressionCurve curveA, curveB, curveOut;
  PrepareSide(curveA, Processing(A.compression), follow);
  PrepareSide(curveB, Processing(B.compression), follow);
  PrepareSide(curveOut, Processing(CompressionOut), follow);
  Whitening.amount = Processing(B.shaping) * follow;
  Whitening.active = Whitening.amount > 1e-10;
  Whitening.floor = std::pow(10.0, Processing(B.shapingThreshold) / 20);
  const double cA = evaluatorA.GetValue(x);
  const double cB = evaluatorB.GetValue(x);
  const double p = 1.6 * cB * cB * cB - 2 * cB * cB + 1.4 * cB;
  auto width = [&](double v) {
    const double w = std::nearbyint(v * s * M);
    return static_cast<int32_t>(std::clamp(w == w ? w : 1.0, 1.0, static_cast<double>(M)));
  };
  const int32_t widthA = width(cA * cA * cA * cA);
  const int32_t widthB = width(p * p * p * p);
  const int32_t widthOut = width(0.1);
  const double FA = Processing(A.shaping);
  const double zA = std::pow(10.0, Processing(A.shapingThreshold) / 20);
  const double FO = Processing(FlatteningOut);
  const double zO = std::pow(10.0, Processing(FlatteningThresholdOut) / 20);
  const double dr = std::max(Processing(DryRange), 1e-5);
  const double dA = std::max(0.0, 1 - r / dr);
  const double dB = std::max(0.0, 1 - (1 - r) / dr);
  const double tA = Processing(A.tone) * follow;
  const double tB = Processing(B.tone) * follow;
  const double hA = Processing(A.harmonics) * follow;
  const double hB = Processing(B.harmonics) * follow;
  const bool octavesA = hA > 1e-10 && n >= 4;
  const bool octavesB = hB > 1e-10 && n >= 4;
  const double thetaA = std::pow(10.0, Processing(A.harmonicsThreshold) / 20) * M;
  const double thetaB = std::pow(10.0, Processing(B.harmonicsThreshold) / 20) * M;
  const double fps = FramesPerSecond;
  const Follower followA = MakeFollower(Processing(A.attack), Processing(A.release), follow, fps);
  const Follower followB = MakeFollower(Processing(B.attack), Processing(B.release), follow, fps);
  const Follower followOut = MakeFollower(Processing(AttackOut), Processing(ReleaseOut), follow, fps);
  for (auto [state, f] : {std::pair{&FollowerA, &followA}, {&FollowerB, &followB}, {&FollowerOut, &followOut}}) {
    state->active = f->active;
    state->attack = f->attack;
    state->release = f->release;
  }
  const float gDryA = static_cast<float>((Processing(DryA) * Processing(DryA) + dA) * gOut);
  const float gDryB = static_cast<float>((Processing(DryB) * Processing(DryB) + dB) * gOut);
  const float gWet = static_cast<float>(std::max(0.0, Processing(Wet) * Processing(Wet) - std::max(dA, dB)) * gOut);
  const float lambda = static_cast<float>(M * std::pow(10.0, -Processing(AutoLevelLimit) / 20));
  const double whiteningK = std::fabs(fps) < 1e-10 ? 0.0 : std::exp(-1.0 / fps);

  const bool lr = LREncoding.IsOn() && channels >= 2;
  for (int32_t c = 0; c < channels; ++c) {
    const float* main = inputSpectra[c];
    const float* side = sideChannel(c);
    const float* a = SwapAB.IsOn() ? side : main;
    const float* b = MainInputOnly.IsOn() ? a : (SwapAB.IsOn() ? main : side);
    if (lr) {
      a = inputSpectra[0];
      b = inputSpectra[1];
    }
    float* out = outputSpectra[c];
    if (a == nullptr || b == nullptr || out == nullptr) continue;

    // A's own magnitudes stay in ownA: the output takes A's phases as A's bins scaled by the new
    // magnitude over the old, which costs a division where the angle and its cosine and sine
    // cost three of the runtime's calls per bin.
    Magnitudes(mA, a, M);
    Magnitudes(mB, b, M);
    std::memcpy(ownA, mA, sizeof(float) * M);
    if (std::fabs(gA - 1) >= 1e-10) Scale(mA, M, gA);
    Gate(mA, M, gateA, TA);
    if (std::fabs(gB - 1) >= 1e-10) Scale(mB, M, gB);
    Gate(mB, M, gateB, TB);
    double reference = 0;
    double powerA = 0, powerB = 0;
    for (int32_t i = 0; i < M; ++i) {
      reference += std::max(mA[i], mB[i]);
      powerA += static_cast<double>(mA[i]) * mA[i];
      powerB += static_cast<double>(mB[i]) * mB[i];
    }
    reference = std::max(reference, static_cast<double>(lambda));
    if (!std::isfinite(reference)) {
      // A NaN or an infinity in an input would stay in the followers and the whitening for
      // good: this channel's states start again from silence and the frame is silent.
      for (YMorphFollowerState* state : {&FollowerA, &FollowerB, &FollowerOut}) {
        YFloatArray& v = *state->smoothed[static_cast<size_t>(c)];
        std::fill(v.begin(), v.end(), 0.0f);
      }
      YDoubleArray& q = *Whitening.averages[static_cast<size_t>(c)];
      std::fill(q.begin(), q.end(), 0.0);
      std::fill(out, out + n, 0.0f);
      continue;
    }

    // Side A: tilt, compression, flattening, octaves, follower.
    if (std::fabs(tA) >= 1e-10) YVectorKernels::SpectralTilt(mA, mA, M, tA, rate);
    if (curveA.active && n > 1) Compress(mA, M, curveA);
    if (FA > 1e-10 && n > 1) Flatten(mA, work, M, widthA, FA, zA * M);
    if (octavesA) Octaves(mA, M, hA, thetaA);
    if (followA.active && n > 1) Follow(mA, FollowerA.smoothed[static_cast<size_t>(c)]->data, M, followA);

    // Side B: tilt, compression, the smoothing that makes its envelope, whitening, octaves,
    // follower.
    if (std::fabs(tB) >= 1e-10) YVectorKernels::SpectralTilt(mB, mB, M, tB, rate);
    if (curveB.active && n > 1) Compress(mB, M, curveB);
    BoxMean(work, mB, M, widthB, true);
    std::memcpy(mB, work, sizeof(float) * M);
    if (Whitening.active && n > 1) {
      double* q = Whitening.averages[static_cast<size_t>(c)]->data;
      const double floor = Whitening.floor * M;
      const double w = Whitening.amount;
      for (int32_t i = 0; i < M; ++i) {
        const float power = mB[i] * mB[i];
        q[i] = (q[i] - power) * whiteningK + power;
        const double rho = std::max(std::sqrt(q[i]), floor);
        mB[i] = static_cast<float>((mB[i] / rho - mB[i]) * w + mB[i]);
      }
    }
    if (octavesB) Octaves(mB, M, hB, thetaB);
    if (followB.active && n > 1) Follow(mB, FollowerB.smoothed[static_cast<size_t>(c)]->data, M, followB);

    // A's fine structure times B's envelope, read at the formant-shifted bin.
    if (std::fabs(formant - 1) < 1e-10) {
      for (int32_t i = 0; i < M; ++i) mA[i] *= mB[i];
    } else {
      mA[0] *= mB[0];
      if (n >= 4) {
        for (int32_t i = 1; i < M; ++i) {
          const double q = i * formant;
          const int32_t j = static_cast<int32_t>(q);
          if (j >= M - 1) {
            for (int32_t k = i; k < M; ++k) mA[k] *= mB[M - 1];
            break;
          }
          const float t = static_cast<float>(q - j);
          mA[i] *= mB[j] + (mB[j + 1] - mB[j]) * t;
        }
      }
    }

    // The output: flattening, compression, follower, then the level of the inputs.
    if (FO > 1e-10 && n > 1) Flatten(mA, work, M, widthOut, FO, zO * M);
    if (curveOut.active && n > 1) Compress(mA, M, curveOut);
    if (followOut.active && n > 1) Follow(mA, FollowerOut.smoothed[static_cast<size_t>(c)]->data, M, followOut);
    const double sum = std::max(AccurateSum(mA, M), static_cast<double>(lambda));
    // The summed magnitudes of the larger input at each bin exceed either input's own where
    // the two fill different bins (a noise between a chord's partials), and the same sum
    // spread over the morph's denser spectrum carries more power still: the level is held to
    // the power of the louder input, which it went 4 to 8 dB past.
    double level = reference / sum;
    double power = 0;
    for (int32_t i = 0; i < M; ++i) power += static_cast<double>(mA[i]) * mA[i];
    const double louder = std::max(powerA, powerB);
    if (power * level * level > louder && power > 0) level = std::sqrt(louder / power);
    Scale(mA, M, level);

    // A and B are read before the output is written, in case the output is one of them.
    float* dryA = work;
    float* dryB = silence;
    const bool aliased = a == out || b == out;
    if (aliased) {
      std::memcpy(dryA, a, sizeof(float) * n);
      std::memcpy(dryB, b, sizeof(float) * n);
      a = dryA;
      b = dryB;
    }
    // mB, read no more, takes the gains. A bin of A with no magnitude to scale (zero, or too
    // small for its squares) takes its angle's cosine and sine instead, as the angle of zero.
    float* gain = mB;
    bool angles = false;
    for (int32_t i = 0; i < M; ++i) {
      const bool scalable = ownA[i] >= FLT_MIN;
      gain[i] = scalable ? mA[i] / ownA[i] * gWet : 0.0f;
      angles |= !scalable;
    }
    ScalePairs(out, a, gain, M);
    if (angles) {
      for (int32_t i = 0; i < M; ++i) {
        if (ownA[i] >= FLT_MIN) continue;
        const float angle = std::atan2(a[2 * i + 1], a[2 * i]);
        out[2 * i] = mA[i] * std::cos(angle) * gWet;
        out[2 * i + 1] = mA[i] * std::sin(angle) * gWet;
      }
    }
    // Value 0 carries bin 0 and bin N/2, which have no phase of their own to follow: A's sign
    // there under B's level put an offset of up to -20 dBFS on the morph, so they stay out
    // of it.
    out[0] = out[1] = 0.0f;
    if (gDryA != 0) YVectorKernels::MultiplyAdd(out, a, n, gDryA);
    if (gDryB != 0) YVectorKernels::MultiplyAdd(out, b, n, gDryB);
    if (aliased) std::fill(silence, silence + n, 0.0f);
  }
}
