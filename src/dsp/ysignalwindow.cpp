#include "dsp/ysignalwindow.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <numbers>

#include "core/yexception.h"

namespace {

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
// set-up, each a cosine or a Bessel series per value, and never writes them: they all hold the
// one copy (less to make, and far less resident memory). Windows too short to matter are not
// shared, and the oldest leave the list once the listed ones pass a bound; a window that left
// it lives on while some window still holds it.
struct KeptWindow {
  int32_t length = 0;
  int32_t type = 0;
  bool complementary = false;
  double parameter = 0.0;
  YFloatArray values;
  float sum = 0.0f;
  float sumOfSquares = 0.0f;
};

struct KeptWindows {
  static constexpr int32_t kShortest = 256;
  static constexpr size_t kMostValues = size_t{1} << 18;
  std::mutex lock;
  std::deque<std::shared_ptr<const KeptWindow>> windows;
  size_t values = 0;

  std::shared_ptr<const KeptWindow> Find(int32_t n, int32_t type, bool complementary, double parameter) const {
    for (const std::shared_ptr<const KeptWindow>& w : windows) {
      if (w->length == n && w->type == type && w->complementary == complementary &&
          std::memcmp(&w->parameter, &parameter, sizeof parameter) == 0) {
        return w;
      }
    }
    return nullptr;
  }
  void Keep(std::shared_ptr<const KeptWindow> window) {
    values += static_cast<size_t>(window->length);
    windows.push_back(std::move(window));
    while (values > kMostValues && windows.size() > 1) {
      values -= static_cast<size_t>(windows.front()->length);
      windows.pop_front();
    }
  }
};

KeptWindows& Kept() {
  static KeptWindows kept;
  return kept;
}

}  // namespace

float* YWindowCoefficients::UseOwn(int32_t n) {
  shared.reset();
  if (n < 0) n = 0;
  if (own.count > n) own.count = n;
  own.SetCapacity(YFloatArray::FittedCapacity(n));
  own.count = n;
  data = own.data;
  count = n;
  capacity = own.capacity;
  return own.data;
}

void YWindowCoefficients::UseShared(std::shared_ptr<const void> holder, const float* values, int32_t n) {
  own.Free();
  shared = std::move(holder);
  data = values;
  count = n;
  capacity = n;
}

void YWindowCoefficients::Free() {
  own.Free();
  shared.reset();
  data = nullptr;
  count = 0;
  capacity = 0;
}

void YSignalWindow::Create(int32_t n, int32_t newType, bool complementary) {
  sum = 0.0f;
  type = newType;
  length = n;
  const bool known = newType >= kWindowRectangular && newType <= kWindowKaiser;
  const bool keep = known && n >= KeptWindows::kShortest;
  std::shared_ptr<KeptWindow> made;
  float* w = nullptr;
  if (keep) {
    KeptWindows& kept = Kept();
    {
      const std::lock_guard<std::mutex> hold(kept.lock);
      if (std::shared_ptr<const KeptWindow> found = kept.Find(n, newType, complementary, parameter)) {
        sum = found->sum;
        sumOfSquares = found->sumOfSquares;
        const float* values = found->values.data;
        coefficients.UseShared(std::move(found), values, n);
        return;
      }
    }
    made = std::make_shared<KeptWindow>();
    made->values.SetCapacity(n);
    made->values.count = n;
    w = made->values.data;
  } else {
    w = coefficients.UseOwn(n);
    if (n < 1) return;
    if (!known) ThrowYException("Unknown signal window type.", kErrorGeneral);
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
    made->length = n;
    made->type = newType;
    made->complementary = complementary;
    made->parameter = parameter;
    made->sum = sum;
    made->sumOfSquares = sumOfSquares;
    KeptWindows& kept = Kept();
    std::shared_ptr<const KeptWindow> use;
    {
      const std::lock_guard<std::mutex> hold(kept.lock);
      // Another thread may have listed the same window meanwhile: its values are these.
      use = kept.Find(n, newType, complementary, parameter);
      if (use == nullptr) {
        use = made;
        kept.Keep(use);
      }
    }
    const float* values = use->values.data;
    coefficients.UseShared(std::move(use), values, n);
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
