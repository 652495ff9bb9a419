// The wide build of the transformer's move list kernel against its baseline build (harness:
// ywide_kernel_harness.h), to the bit: the moves with their wrapped turns, the draws taken, and
// the targets formed again through the caller's mapping. The frames hold partials below 10 Hz, above 20 kHz and at
// NaN frequencies, regions that narrow and widen, moves off either end of the frame, targets
// with and without a factor, and (in the variants with a wide spread) groups that come back.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "dsp/kernels/ypeak_moves.h"
#include "dsp/kernels/ywide_kernel_harness.h"

namespace {

using widetest::Arena;
using widetest::Call;
using widetest::Exact;
using widetest::Fill;

// One frame of c.n partials and the kernel's call over it; variant bit 0 varies the targets by
// factors, bit 1 keeps partials above 20 kHz, widens the targets' spread so that one target in
// a few is formed again through the mapping, and takes some of the phases the moves reach past
// 2^30 half turns (where the turns are wrapped one by one), bit 2 puts NaNs and infinities
// among the frequencies.
template <typename Kernel>
int32_t RunFrame(Kernel kernel, Arena& m, const Call& c) {
  const int32_t count = c.n;
  const bool varied = (c.variant & 1) != 0;
  const bool wide = (c.variant & 2) != 0;
  const bool specials = (c.variant & 4) != 0;
  int32_t* peaks = m.Block<int32_t>(count + 4, Fill::Zero);
  int32_t* bounds = m.Block<int32_t>(count + 5, Fill::Zero);
  // Peaks three to seven bins apart, bounds between each two.
  const int32_t* steps = m.Block<int32_t>(count + 1, Fill::Noise, 3.0, 8.0);
  int32_t k = 2;
  bounds[0] = 1;
  for (int32_t i = 0; i < count; ++i) {
    peaks[i] = k;
    k += steps[i];
    bounds[i + 1] = peaks[i] + 1 + (k - peaks[i] - 2) / 2;
  }
  const int32_t half = k + 2;
  bounds[count] = half;
  // The top partials lie at about 26 kHz.
  const double width = 26000.0 / half;
  double* frequency = m.Block<double>(half, Fill::Noise, -0.5, 0.5);
  for (int32_t j = 0; j < half; ++j) frequency[j] = (j + frequency[j]) * width;
  frequency[peaks[0]] = 4.0;
  if (specials) {
    const double* picks = m.Block<double>(count, Fill::Noise, 0.0, 1.0);
    for (int32_t i = 0; i < count; ++i) {
      if (picks[i] < 0.08) frequency[peaks[i]] = std::numeric_limits<double>::quiet_NaN();
      if (picks[i] > 0.96) frequency[peaks[i]] = picks[i] > 0.98 ? std::numeric_limits<double>::infinity() : -30.0;
    }
  }
  // The partials' frequencies in their order, and their targets: the frequency moved by up to
  // a third either way, some almost in place.
  double* frequencies = m.Block<double>(count + 4, Fill::Zero);
  const double* shifts = m.Block<double>(count + 4, Fill::Noise, -0.33, 0.33);
  double* targets = m.Block<double>(count + 4, Fill::Zero);
  for (int32_t i = 0; i < count; ++i) {
    const double f = frequency[peaks[i]];
    frequencies[i] = f;
    targets[i] = f * (1 + (i % 5 == 0 ? shifts[i] * 1e-3 : shifts[i]));
  }
  const double* levels = m.Block<double>(count + 4, Fill::Noise, 0.0, 2.0);
  // The generator's values, the largest among them now and then.
  uint32_t* draws = m.Block<uint32_t>(count + 4, Fill::Noise, 0.0, 4294967295.0);
  for (int32_t i = 0; i < count; i += 9) draws[i] = 4294967295u;
  double* previous = m.Block<double>(half, Fill::Noise, -30.0, 30.0);
  if (wide) {
    for (int32_t j = 0; j < half; j += 5) previous[j] = (j % 2 == 0 ? 1e10 : -1e10) * (j + 1);
  }
  // The peaks' phases in their order.
  const float* phases = m.Block<float>(count + 4, Fill::Noise, -3.2, 3.2);
  double* record = m.Block<double>(ypeakmoves::kRecordSize, Fill::Zero);
  record[ypeakmoves::kAmount] = m.Scalar(0.3, 1.0);
  record[ypeakmoves::kRatio] = c.n % 2 == 0 ? m.Scalar(0.45, 1.0) : m.Scalar(1.0, 2.2);
  record[ypeakmoves::kOffset] = m.Scalar(-60.0, 60.0);
  record[ypeakmoves::kPerHz] = 1 / width;
  record[ypeakmoves::kSpread] = wide ? 2e-3 : 1e-13;
  record[ypeakmoves::kWidth] = width;
  record[ypeakmoves::kAdvance] = m.Scalar(0.5, 3.0);
  record[ypeakmoves::kHalf] = half;
  record[ypeakmoves::kKeepAbove] = wide ? 1.0 : 0.0;
  record[ypeakmoves::kVaried] = varied ? 1.0 : 0.0;
  record[ypeakmoves::kVariation] = m.Scalar(0.05, 0.6);
  const int32_t room = count + 4;
  int32_t* moves = m.Block<int32_t>(3 * room, Fill::Zero);
  double* values = m.Block<double>(2 * room, Fill::Zero);
  int32_t* counts = m.Block<int32_t>(2, Fill::Zero);
  record[ypeakmoves::kRoom] = room;
  // The mapping counts its calls, which both builds must make alike.
  struct Mapped {
    int32_t calls = 0;
  } mapped;
  const YPeakMapping mapping = [](void* context, double f) {
    ++static_cast<Mapped*>(context)->calls;
    return f * 1.25 + 7;
  };
  const int32_t next = kernel(moves, values, counts, peaks, bounds, frequencies, targets, levels, draws, previous, phases,
                              record, mapping, &mapped, 0, count & ~(ypeakmoves::kGroup - 1));
  return mapped.calls * 65536 + next;
}

const widetest::WideCase kCases[] = {
    YWIDE_CASE(PeakMoves, Exact(), ({.variants = {0, 1, 2, 3, 4, 5, 6, 7}}),
               [](auto kernel, Arena& m, const Call& c) { return RunFrame(kernel, m, c); }),
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(PeakMoves, WideKernelTest, ::testing::ValuesIn(kCases), widetest::CaseName);
