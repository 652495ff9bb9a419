// Mixing, mid/side, modulation-combine and stereo kernels through the kernel table, each
// beside a plain loop of the same formula built with this file's flags.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "dsp/kernels/ykernels.h"

namespace {

constexpr int32_t kBlock = 1024;

// Values in -1..1, none of them denormal.
std::vector<float> Signal(uint32_t seed) {
  std::vector<float> values(kBlock);
  for (float& v : values) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
  }
  return values;
}

struct Buffers {
  std::vector<float> a = Signal(1), b = Signal(2), c = Signal(3), d = Signal(4);
  std::vector<float> out0 = Signal(5), out1 = Signal(6);
};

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

[[gnu::noinline]] void PlainModulateMax(float* y, const float* s, int32_t n, float d) {
  for (int32_t i = 0; i < n; ++i) {
    const float m = s[i] > y[i] ? s[i] : y[i];
    y[i] = (m - y[i]) * d + y[i];
  }
}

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
    const double k = static_cast<float>(0.5 / std::sqrt(w * w * 0.5 + 0.5));
    const float a = static_cast<float>((1 - w) * k), d = static_cast<float>((1 + w) * k);
    const float l = inL[i];
    const float r = inR[i];
    outL[i] = r * a + l * d;
    outR[i] = r * d + l * a;
  }
}

// ---- mixing ----

void BM_MixingCopyScaledToPair_Table(benchmark::State& state) {
  Buffers x;
  for (auto _ : state) YVectorKernels::CopyScaledToPair(x.out0.data(), x.out1.data(), x.a.data(), kBlock, 0.7f);
  Finish(state, x);
}
BENCHMARK(BM_MixingCopyScaledToPair_Table);

void BM_MixingCopyScaledToPair_Plain(benchmark::State& state) {
  Buffers x;
  for (auto _ : state) PlainCopyScaledToPair(x.out0.data(), x.out1.data(), x.a.data(), kBlock, 0.7f);
  Finish(state, x);
}
BENCHMARK(BM_MixingCopyScaledToPair_Plain);

void BM_MixingMixTwo_Table(benchmark::State& state) {
  Buffers x;
  for (auto _ : state) YVectorKernels::MixTwo(x.out0.data(), x.a.data(), x.b.data(), kBlock, 0.3f, 0.7f);
  Finish(state, x);
}
BENCHMARK(BM_MixingMixTwo_Table);

void BM_MixingMixTwo_Plain(benchmark::State& state) {
  Buffers x;
  for (auto _ : state) PlainMixTwo(x.out0.data(), x.a.data(), x.b.data(), kBlock, 0.3f, 0.7f);
  Finish(state, x);
}
BENCHMARK(BM_MixingMixTwo_Plain);

void BM_MixingMixTwoRamp_Table(benchmark::State& state) {
  Buffers x;
  const double dm = 0.5 / kBlock;
  for (auto _ : state) {
    YVectorKernels::MixTwoRamp(x.out0.data(), x.a.data(), x.b.data(), kBlock, 0.8, -dm, 0.2, dm);
  }
  Finish(state, x);
}
BENCHMARK(BM_MixingMixTwoRamp_Table);

void BM_MixingMixTwoRamp_Plain(benchmark::State& state) {
  Buffers x;
  const double dm = 0.5 / kBlock;
  for (auto _ : state) PlainMixTwoRamp(x.out0.data(), x.a.data(), x.b.data(), kBlock, 0.8, -dm, 0.2, dm);
  Finish(state, x);
}
BENCHMARK(BM_MixingMixTwoRamp_Plain);

void BM_MixingEncodeMidSide_Table(benchmark::State& state) {
  Buffers x;
  for (auto _ : state) YVectorKernels::EncodeMidSide(x.out0.data(), x.out1.data(), x.a.data(), x.b.data(), kBlock);
  Finish(state, x);
}
BENCHMARK(BM_MixingEncodeMidSide_Table);

void BM_MixingEncodeMidSide_Plain(benchmark::State& state) {
  Buffers x;
  for (auto _ : state) PlainEncodeMidSide(x.out0.data(), x.out1.data(), x.a.data(), x.b.data(), kBlock);
  Finish(state, x);
}
BENCHMARK(BM_MixingEncodeMidSide_Plain);

void BM_MixingModulateMax_Table(benchmark::State& state) {
  Buffers x;
  for (auto _ : state) YVectorKernels::ModulateMax(x.out0.data(), x.a.data(), kBlock, 0.5f);
  Finish(state, x);
}
BENCHMARK(BM_MixingModulateMax_Table);

void BM_MixingModulateMax_Plain(benchmark::State& state) {
  Buffers x;
  for (auto _ : state) PlainModulateMax(x.out0.data(), x.a.data(), kBlock, 0.5f);
  Finish(state, x);
}
BENCHMARK(BM_MixingModulateMax_Plain);

// ---- stereo ----

void BM_StereoBalance_Table(benchmark::State& state) {
  Buffers x;
  for (auto _ : state) {
    YVectorKernels::Balance(x.out0.data(), x.out1.data(), x.a.data(), x.b.data(), kBlock, 1.0f, 0.4f, false,
                            nullptr);
  }
  Finish(state, x);
}
BENCHMARK(BM_StereoBalance_Table);

void BM_StereoBalance_Plain(benchmark::State& state) {
  Buffers x;
  for (auto _ : state) PlainBalance(x.out0.data(), x.out1.data(), x.a.data(), x.b.data(), kBlock, 1.0f, 0.4f);
  Finish(state, x);
}
BENCHMARK(BM_StereoBalance_Plain);

void BM_StereoBalanceRamp_Table(benchmark::State& state) {
  Buffers x;
  const float db = 0.8f / kBlock;
  for (auto _ : state) {
    YVectorKernels::BalanceRamp(x.out0.data(), x.out1.data(), x.a.data(), x.b.data(), kBlock, 1.0f, 0.0f, -0.4f,
                                db, false, nullptr);
  }
  Finish(state, x);
}
BENCHMARK(BM_StereoBalanceRamp_Table);

void BM_StereoBalanceRamp_Plain(benchmark::State& state) {
  Buffers x;
  const float db = 0.8f / kBlock;
  for (auto _ : state) {
    PlainBalanceRamp(x.out0.data(), x.out1.data(), x.a.data(), x.b.data(), kBlock, 1.0f, 0.0f, -0.4f, db);
  }
  Finish(state, x);
}
BENCHMARK(BM_StereoBalanceRamp_Plain);

void BM_StereoWidth_Table(benchmark::State& state) {
  Buffers x;
  for (auto _ : state) {
    YVectorKernels::Width(x.out0.data(), x.out1.data(), x.a.data(), x.b.data(), kBlock, 1.4f, true);
  }
  Finish(state, x);
}
BENCHMARK(BM_StereoWidth_Table);

void BM_StereoWidth_Plain(benchmark::State& state) {
  Buffers x;
  for (auto _ : state) PlainWidth(x.out0.data(), x.out1.data(), x.a.data(), x.b.data(), kBlock, 1.4f);
  Finish(state, x);
}
BENCHMARK(BM_StereoWidth_Plain);

void BM_StereoWidthRamp_Table(benchmark::State& state) {
  Buffers x;
  const double dw = 0.5 / kBlock;
  for (auto _ : state) {
    YVectorKernels::WidthRamp(x.out0.data(), x.out1.data(), x.a.data(), x.b.data(), kBlock, 1.0, dw, true);
  }
  Finish(state, x);
}
BENCHMARK(BM_StereoWidthRamp_Table);

void BM_StereoWidthRamp_Plain(benchmark::State& state) {
  Buffers x;
  const double dw = 0.5 / kBlock;
  for (auto _ : state) PlainWidthRamp(x.out0.data(), x.out1.data(), x.a.data(), x.b.data(), kBlock, 1.0, dw);
  Finish(state, x);
}
BENCHMARK(BM_StereoWidthRamp_Plain);

}  // namespace
