#include "dsp/ysignalwindow.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <numbers>
#include <vector>

#include "core/yexception.h"

namespace {

// Count n with the capacity refitted to it in both directions; new values are not set.
void ResizeFitted(YFloatArray& array, int32_t n) {
  if (n < 0) n = 0;
  if (array.count > n) array.count = n;
  array.SetCapacity(YFloatArray::FittedCapacity(n));
  array.count = n;
}

double KaiserBeta(double attenuation) {
  return attenuation < 20.0 ? 0.0 : 0.1102 * attenuation - 0.95874;
}

// The value of type at n of N (N >= 2) for the types computed directly.
double Value(int32_t type, int32_t n, int32_t N, double beta, double i0Beta) {
  const double pi = std::numbers::pi;
  const double last = static_cast<double>(N - 1);
  const double x = static_cast<double>(n);
  switch (type) {
    case kWindowHamming:
      return 0.53836 - 0.46164 * std::cos(2.0 * pi * x / last);
    case kWindowSine:
      return std::sin(pi * x / last);
    case kWindowSinc: {
      const double t = 2.0 * x / last - 1.0;
      return std::abs(t) < 1e-10 ? 1.0 : std::sin(t) / t;
    }
    case kWindowGaussian: {
      const double t = (x - last / 2.0) * 5.0 / last;
      return std::exp(-0.5 * t * t);
    }
    case kWindowKaiser: {
      // The centre N/2 is taken as an integer: for odd N this is the middle sample, so the
      // odd-length kernels of the linear-phase filters stay symmetric.
      const double d = static_cast<double>(n - N / 2);
      const double size = static_cast<double>(N);
      const double r = 1.0 - 4.0 * d * d / (size * size);
      return BesselI0(beta * std::sqrt(std::max(0.0, r))) / i0Beta;
    }
    default:
      return 1.0;
  }
}

// The in-place windows of the signal kit: they multiply what is there and leave a length
// below 3 untouched.
void ApplyKitWindow(float* w, int32_t type, int32_t N) {
  if (N < 3) return;
  const double pi = std::numbers::pi;
  const double last = static_cast<double>(N - 1);
  for (int32_t n = 0; n < N; ++n) {
    const double x = static_cast<double>(n);
    double v;
    if (type == kWindowHann) {
      v = 0.5 - 0.5 * std::cos(2.0 * pi * x / last);
    } else if (type == kWindowBlackman) {
      v = 0.42 - 0.5 * std::cos(2.0 * pi * x / last) + 0.08 * std::cos(4.0 * pi * x / last);
    } else {
      v = x <= last / 2.0 ? 2.0 * x / last : 2.0 - 2.0 * x / last;
    }
    w[n] = static_cast<float>(static_cast<double>(w[n]) * v);
  }
}

// Windows made before, by their length, type, form and parameter. Every spectral module of
// every mode's chain and of every further instance makes the same few long windows at its
// set-up, each a cosine or a Bessel series per value: a copy of one made before gives the same
// values for a small part of the cost. Windows too short to matter are not kept, and the
// oldest go once the kept ones pass a bound.
struct KeptWindow {
  int32_t length;
  int32_t type;
  bool complementary;
  double parameter;
  std::vector<float> values;
  float sum;
  float sumOfSquares;
};

struct KeptWindows {
  static constexpr int32_t kShortest = 256;
  static constexpr size_t kMostValues = size_t{1} << 18;
  std::mutex lock;
  std::deque<KeptWindow> windows;
  size_t values = 0;

  const KeptWindow* Find(int32_t n, int32_t type, bool complementary, double parameter) const {
    for (const KeptWindow& w : windows) {
      if (w.length == n && w.type == type && w.complementary == complementary &&
          std::memcmp(&w.parameter, &parameter, sizeof parameter) == 0) {
        return &w;
      }
    }
    return nullptr;
  }
  void Keep(KeptWindow window) {
    values += window.values.size();
    windows.push_back(std::move(window));
    while (values > kMostValues && windows.size() > 1) {
      values -= windows.front().values.size();
      windows.pop_front();
    }
  }
};

KeptWindows& Kept() {
  static KeptWindows kept;
  return kept;
}

}  // namespace

void YSignalWindow::Create(int32_t n, int32_t newType, bool complementary) {
  sum = 0.0f;
  type = newType;
  length = n;
  ResizeFitted(coefficients, n);
  if (n < 1) return;
  if (newType < kWindowRectangular || newType > kWindowKaiser) {
    ThrowYException("Unknown signal window type.", kErrorGeneral);
  }
  float* w = coefficients.data;
  const bool keep = n >= KeptWindows::kShortest;
  if (keep) {
    KeptWindows& kept = Kept();
    const std::lock_guard<std::mutex> hold(kept.lock);
    if (const KeptWindow* known = kept.Find(n, newType, complementary, parameter)) {
      std::memcpy(w, known->values.data(), static_cast<size_t>(n) * sizeof(float));
      sum = known->sum;
      sumOfSquares = known->sumOfSquares;
      return;
    }
  }
  if (n == 1) {
    // Types whose formula divides by N - 1 would give 0/0 here.
    w[0] = 1.0f;
  } else if (newType == kWindowRectangular || newType == kWindowHann ||
             newType == kWindowBlackman || newType == kWindowBartlett) {
    std::fill(w, w + n, 1.0f);
    if (newType != kWindowRectangular) ApplyKitWindow(w, newType, n);
  } else {
    const double beta = KaiserBeta(parameter);
    const double i0Beta = newType == kWindowKaiser ? BesselI0(beta) : 1.0;
    for (int32_t i = 0; i < n; ++i) w[i] = static_cast<float>(Value(newType, i, n, beta, i0Beta));
  }
  if (complementary) {
    const int32_t half = n / 2;
    for (int32_t i = 0; i < half; ++i) w[i] = 1.0f - w[i + half];
  }
  double total = 0.0;
  double squares = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const double v = w[i];
    total += v;
    squares += v * v;
  }
  sum = static_cast<float>(total);
  sumOfSquares = static_cast<float>(squares);
  if (keep) {
    KeptWindows& kept = Kept();
    const std::lock_guard<std::mutex> hold(kept.lock);
    if (kept.Find(n, newType, complementary, parameter) == nullptr) {
      kept.Keep(KeptWindow{n, newType, complementary, parameter, std::vector<float>(w, w + n), sum, sumOfSquares});
    }
  }
}

void YSignalWindow::Ensure(int32_t n, int32_t newType, bool complementary) {
  if (newType != type || n != length) Create(n, newType, complementary);
}

double BesselI0(double x) {
  const double half = x / 2.0;
  double sum = 1.0;
  double power = 1.0;  // (x/2)^k / k!
  for (int32_t k = 1; k <= 25; ++k) {
    power *= half / static_cast<double>(k);
    const double term = power * power;
    sum += term;
    if (term < 1e-8 * sum) break;
  }
  return sum;
}

int32_t SamplesIn10ms(double sampleRate) {
  return _mm_cvttsd_si32(_mm_set_sd(std::ceil(sampleRate * 0.01)));
}
