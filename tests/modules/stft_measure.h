#pragma once
// Measuring what the spectral modules do to a signal: the frequency and amplitude of a
// component by a Hann-windowed DFT refined around its peak, and running a module over a
// whole signal in blocks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "module_rig.h"

namespace spectraltest {

constexpr double kPi = 3.14159265358979323846;

// |X(f)| of x[begin .. begin+length) under a Hann window, scaled so that a sine of amplitude
// A at f reads A.
inline double AmplitudeAt(const std::vector<float>& x, size_t begin, size_t length, double f, double rate) {
  // The window and the probe turn as phasors, renormalised now and then.
  double re = 0, im = 0, sum = 0;
  const double w = 2 * kPi * f / rate, u = 2 * kPi / length;
  double pr = 1, pi = 0, wr = std::cos(u * 0.5), wi = std::sin(u * 0.5);
  const double cr = std::cos(w), ci = -std::sin(w), ur = std::cos(u), ui = std::sin(u);
  for (size_t i = 0; i < length; ++i) {
    const double win = 0.5 - 0.5 * wr;
    const double v = x[begin + i] * win;
    re += v * pr;
    im += v * pi;
    sum += win;
    const double nr = pr * cr - pi * ci, ni = pr * ci + pi * cr;
    const double mr = wr * ur - wi * ui, mi = wr * ui + wi * ur;
    pr = nr, pi = ni, wr = mr, wi = mi;
    if ((i & 1023) == 1023) {
      const double g = 1 / std::hypot(pr, pi), h = 1 / std::hypot(wr, wi);
      pr *= g, pi *= g, wr *= h, wi *= h;
    }
  }
  return 2 * std::sqrt(re * re + im * im) / sum;
}

// The frequency of the strongest component between lo and hi Hz: a coarse scan, then a
// golden-section search of the peak.
inline double PeakFrequency(const std::vector<float>& x, size_t begin, size_t length, double lo, double hi,
                            double rate) {
  const double step = rate / length;
  double best = lo, bestAmplitude = -1;
  for (double f = lo; f <= hi; f += step) {
    const double a = AmplitudeAt(x, begin, length, f, rate);
    if (a > bestAmplitude) {
      bestAmplitude = a;
      best = f;
    }
  }
  double a = best - step, b = best + step;
  const double g = (std::sqrt(5.0) - 1) / 2;
  for (int32_t i = 0; i < 30; ++i) {
    const double c = b - g * (b - a), d = a + g * (b - a);
    if (AmplitudeAt(x, begin, length, c, rate) > AmplitudeAt(x, begin, length, d, rate)) {
      b = d;
    } else {
      a = c;
    }
  }
  return (a + b) / 2;
}

inline double Cents(double measured, double target) { return 1200 * std::log2(measured / target); }

// The whole signal through the rig's module in blocks of block samples, channel 0 of bus 0
// (and channel 1 the same signal, or right when given); returns channel 0 of the output.
inline std::vector<float> RunModule(moduletest::ModuleRig& rig, const std::vector<float>& left, int32_t block,
                              const std::vector<float>* right = nullptr, const std::vector<float>* side = nullptr,
                              std::vector<float>* rightOut = nullptr) {
  std::vector<float> out(left.size(), 0.0f);
  if (rightOut != nullptr) rightOut->assign(left.size(), 0.0f);
  const int32_t buses = std::max(rig.plugin->InputBusCount, 1);
  for (size_t done = 0; done < left.size(); done += static_cast<size_t>(block)) {
    const int32_t n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), left.size() - done));
    moduletest::ModuleRig::Buses in(buses, n), o(std::max(rig.plugin->OutputBusCount, 1), n);
    for (int32_t i = 0; i < n; ++i) {
      in[0][i] = left[done + i];
      in[1][i] = right != nullptr ? (*right)[done + i] : left[done + i];
      if (buses > 1 && side != nullptr) in[2][i] = in[3][i] = (*side)[done + i];
    }
    rig.Process(in.Get(), o.Get(), n);
    std::copy(o[0].begin(), o[0].end(), out.begin() + static_cast<std::ptrdiff_t>(done));
    if (rightOut != nullptr) std::copy(o[1].begin(), o[1].end(), rightOut->begin() + static_cast<std::ptrdiff_t>(done));
  }
  return out;
}

inline std::vector<float> Sine(double f, double amplitude, size_t length, double rate) {
  std::vector<float> x(length);
  for (size_t i = 0; i < length; ++i) x[i] = static_cast<float>(amplitude * std::sin(2 * kPi * f * i / rate));
  return x;
}

// A band-limited sawtooth: every harmonic below 20 kHz at 1/k.
inline std::vector<float> Sawtooth(double f, double amplitude, size_t length, double rate) {
  std::vector<float> x(length, 0.0f);
  for (int32_t k = 1; k * f < std::min(20000.0, rate / 2); ++k) {
    for (size_t i = 0; i < length; ++i) x[i] += static_cast<float>(amplitude / k * std::sin(2 * kPi * k * f * i / rate));
  }
  return x;
}

// Uniform noise in [-amplitude, amplitude) from a fixed seed.
inline std::vector<float> Noise(double amplitude, size_t length, uint32_t seed = 99) {
  std::vector<float> x(length);
  for (float& v : x) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(amplitude * (static_cast<double>(seed >> 8) / (1 << 23) - 1.0));
  }
  return x;
}

}  // namespace spectraltest
