// Mixing, mid/side, modulation-combine and stereo kernels through the kernel table, each
// beside a plain loop of the same formula built with this file's flags.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_util.h"
#include "dsp/kernels/ykernels.h"

namespace {

// A power of two, so dividing by it to get the ramp steps below adds no rounding. One float array
// of this length takes 4 KiB.
constexpr int32_t kBlock = 1024;

// Values in -1..1, none of them denormal.
std::vector<float> Signal(uint32_t seed) { return benchutil::Noise<float>(kBlock, seed); }

// The outputs start as noise too, because ModulateMax reads its output array as an input.
struct Buffers {
  std::vector<float> a = Signal(1), b = Signal(2), c = Signal(3), d = Signal(4);
  std::vector<float> out0 = Signal(5), out1 = Signal(6);
};

// Taking both output pointers keeps the compiler from dropping the stores. Items are samples per
// channel, not counted twice for stereo.
void Finish(benchmark::State& state, Buffers& buffers) {
  benchmark::DoNotOptimize(buffers.out0.data());
  benchmark::DoNotOptimize(buffers.out1.data());
  state.SetItemsProcessed(state.iterations() * kBlock);
}

// ---- plain loops (kept out of line, so the arrays may alias as they may for the kernels) ----

[[gnu::noinline]] void PlainCopyScaledToPair(float* out0, float* out1, const float* x, int32_t n, float g) {
  for (int32_t i = 0; i < n; ++i) out0[i] = out1[i] = x[i] * g;
}

[[gnu::noinline]] void PlainMixTwo(float* out, const float* a, const float* b, int32_t n, float ga, float gb) {
  for (int32_t i = 0; i < n; ++i) out[i] = b[i] * gb + a[i] * ga;
}

// Computes each gain as start plus i times step in double and only then narrows it, so rounding
// does not build up along the block.
[[gnu::noinline]] void PlainMixTwoRamp(float* out, const float* a, const float* b, int32_t n, double ga,
                                       double dga, double gb, double dgb) {
  for (int32_t i = 0; i < n; ++i) {
    out[i] = static_cast<float>(gb + i * dgb) * b[i] + static_cast<float>(ga + i * dga) * a[i];
  }
}

[[gnu::noinline]] void PlainEncodeMidSide(float* mid, float* side, const float* l, const float* r, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const float left = l[i];
    const float right = r[i];
    mid[i] = (right + left) * 0.5f;
    side[i] = (left - right) * 0.5f;
  }
}

// Moves y towards the larger of s and y by the fraction d, and leaves it alone where s is not
// larger. With d = 0.5, y = 0.2 and s = 0.6 give 0.4, and a second call on the same array gives
// 0.5.
[[gnu::noinline]] void PlainModulateMax(float* y, const float* s, int32_t n, float d) {
  for (int32_t i = 0; i < n; ++i) {
    const float m = s[i] > y[i] ? s[i] : y[i];
    y[i] = (m - y[i]) * d + y[i];
  }
}

// Turns one channel down and adds what it loses to the other, for b from -1 to 1. With g = 1 and b
// = 0.4, the left output is 0.6 of left, and the right output is right plus 0.4 of left. At b = 0
// both channels just get g.
[[gnu::noinline]] void PlainBalance(float* outL, float* outR, const float* inL, const float* inR, int32_t n,
                                    float g, float b) {
  const bool left = b < 0;
  const float ll = left ? g : (1 - b) * g, lr = left ? -b * g : 0;
  const float rl = left ? 0 : b * g, rr = left ? (1 + b) * g : g;
  for (int32_t i = 0; i < n; ++i) {
    const float l = inL[i];
    const float r = inR[i];
    outL[i] = ll * l + lr * r;
    outR[i] = rl * l + rr * r;
  }
}

[[gnu::noinline]] void PlainBalanceRamp(float* outL, float* outR, const float* inL, const float* inR, int32_t n,
                                        float g0, float dg, float b0, float db) {
  for (int32_t i = 0; i < n; ++i) {
    const float g = g0 + static_cast<float>(i) * dg;
    const float b = b0 + static_cast<float>(i) * db;
    // The side is chosen per sample because b may change sign within the block. Both formulas
    // agree at b = 0, so the crossing makes no step.
    const bool left = b < 0;
    const float ll = left ? g : (1 - b) * g, lr = left ? -b * g : 0;
    const float rl = left ? 0 : b * g, rr = left ? (1 + b) * g : g;
    const float l = inL[i];
    const float r = inR[i];
    outL[i] = ll * l + lr * r;
    outR[i] = rl * l + rr * r;
  }
}

[[gnu::noinline]] void PlainWidth(float* outL, float* outR, const float* inL, const float* inR, int32_t n,
                                  float w) {
  // Scales so that a * a + d * d is 1 at every width. Width 1 gives a = 0 and d = 1, the unchanged
  // signal; width 0 gives about 0.707 for both, the same mix on each side; width 1.4 gives about
  // -0.164 and 0.986. The root's argument is at least 0.5, so the division never meets zero.
  const float k = 0.5f / std::sqrt(0.5f * w * w + 0.5f);
  const float a = (1 - w) * k, d = (1 + w) * k;
  for (int32_t i = 0; i < n; ++i) {
    const float l = inL[i];
    const float r = inR[i];
    outL[i] = r * a + l * d;
    outR[i] = r * d + l * a;
  }
}

[[gnu::noinline]] void PlainWidthRamp(float* outL, float* outR, const float* inL, const float* inR, int32_t n,
                                      double w0, double dw) {
  for (int32_t i = 0; i < n; ++i) {
    const double w = w0 + i * dw;
    // The scale is rounded to float before it multiplies the double terms, and this rounding is
    // part of the formula. Root and division run for each sample, since the width changes with
    // each one.
    const double k = static_cast<float>(0.5 / std::sqrt(w * w * 0.5 + 0.5));
    const float a = static_cast<float>((1 - w) * k), d = static_cast<float>((1 + w) * k);
    const float l = inL[i];
    const float r = inR[i];
    outL[i] = r * a + l * d;
    outR[i] = r * d + l * a;
  }
}

// Each call over the shared buffers, under its name: the table kernel and the plain loop of
// each formula side by side.
constexpr double kMixStep = 0.5 / kBlock;
// Takes the balance from -0.4 to just under 0.4 over a block, reaching 0 at sample 512, so each
// side's formula serves half of the block.
constexpr float kBalanceStep = 0.8f / kBlock;
// Takes the width from 1.0 to just under 1.5 over a block.
constexpr double kWidthStep = 0.5 / kBlock;

// One signature serves all the calls, so a lambda ignores the arrays its kernel does not need. The
// lambdas capture nothing, which is what lets them convert to plain function pointers.
const struct {
  const char* name;
  // The outputs, then the inputs.
  void (*call)(float*, float*, const float*, const float*);
} kCalls[] = {
    // mixing
    {"BM_MixingCopyScaledToPair_Table",
     [](auto o0, auto o1, auto a, auto) { YVectorKernels::CopyScaledToPair(o0, o1, a, kBlock, 0.7f); }},
    {"BM_MixingCopyScaledToPair_Plain",
     [](auto o0, auto o1, auto a, auto) { PlainCopyScaledToPair(o0, o1, a, kBlock, 0.7f); }},
    {"BM_MixingMixTwo_Table",
     [](auto o0, auto, auto a, auto b) { YVectorKernels::MixTwo(o0, a, b, kBlock, 0.3f, 0.7f); }},
    {"BM_MixingMixTwo_Plain", [](auto o0, auto, auto a, auto b) { PlainMixTwo(o0, a, b, kBlock, 0.3f, 0.7f); }},
    {"BM_MixingMixTwoRamp_Table",
     [](auto o0, auto, auto a, auto b) {
       // A crossfade: the gains start at 0.8 and 0.2, meet the values 0.55 and 0.45 at sample 512,
       // and always add up to 1.
       YVectorKernels::MixTwoRamp(o0, a, b, kBlock, 0.8, -kMixStep, 0.2, kMixStep);
     }},
    {"BM_MixingMixTwoRamp_Plain",
     [](auto o0, auto, auto a, auto b) { PlainMixTwoRamp(o0, a, b, kBlock, 0.8, -kMixStep, 0.2, kMixStep); }},
    {"BM_MixingEncodeMidSide_Table",
     [](auto o0, auto o1, auto a, auto b) { YVectorKernels::EncodeMidSide(o0, o1, a, b, kBlock); }},
    {"BM_MixingEncodeMidSide_Plain",
     [](auto o0, auto o1, auto a, auto b) { PlainEncodeMidSide(o0, o1, a, b, kBlock); }},
    {"BM_MixingModulateMax_Table",
     [](auto o0, auto, auto a, auto) { YVectorKernels::ModulateMax(o0, a, kBlock, 0.5f); }},
    {"BM_MixingModulateMax_Plain", [](auto o0, auto, auto a, auto) { PlainModulateMax(o0, a, kBlock, 0.5f); }},
    // stereo
    {"BM_StereoBalance_Table",
     [](auto o0, auto o1, auto a, auto b) {
       YVectorKernels::Balance(o0, o1, a, b, kBlock, 1.0f, 0.4f, false, nullptr);
     }},
    {"BM_StereoBalance_Plain",
     [](auto o0, auto o1, auto a, auto b) { PlainBalance(o0, o1, a, b, kBlock, 1.0f, 0.4f); }},
    {"BM_StereoBalanceRamp_Table",
     [](auto o0, auto o1, auto a, auto b) {
       YVectorKernels::BalanceRamp(o0, o1, a, b, kBlock, 1.0f, 0.0f, -0.4f, kBalanceStep, false, nullptr);
     }},
    {"BM_StereoBalanceRamp_Plain",
     [](auto o0, auto o1, auto a, auto b) { PlainBalanceRamp(o0, o1, a, b, kBlock, 1.0f, 0.0f, -0.4f, kBalanceStep); }},
    {"BM_StereoWidth_Table",
     [](auto o0, auto o1, auto a, auto b) { YVectorKernels::Width(o0, o1, a, b, kBlock, 1.4f, true); }},
    {"BM_StereoWidth_Plain", [](auto o0, auto o1, auto a, auto b) { PlainWidth(o0, o1, a, b, kBlock, 1.4f); }},
    {"BM_StereoWidthRamp_Table",
     [](auto o0, auto o1, auto a, auto b) { YVectorKernels::WidthRamp(o0, o1, a, b, kBlock, 1.0, kWidthStep, true); }},
    {"BM_StereoWidthRamp_Plain",
     [](auto o0, auto o1, auto a, auto b) { PlainWidthRamp(o0, o1, a, b, kBlock, 1.0, kWidthStep); }},
};

// Makes fresh buffers for each run, so no benchmark sees another's output. Table and plain
// versions go through the same kind of pointer call and bear the same overhead.
void TimeCall(benchmark::State& state, void (*call)(float*, float*, const float*, const float*)) {
  Buffers x;
  for (auto _ : state) call(x.out0.data(), x.out1.data(), x.a.data(), x.b.data());
  Finish(state, x);
}

// Registers during static initialization, before main runs the benchmarks. It has to stay below
// kCalls, which it reads.
const bool kRegistered = [] {
  for (const auto& c : kCalls) benchmark::RegisterBenchmark(c.name, TimeCall, c.call);
  return true;
}();

}  // namespace
